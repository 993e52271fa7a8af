#include <cmath>
#include <string>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvSource.h"
#include "murvSolver/models/mvParent.h"

namespace {

constexpr const char* unit_path = "src\\murvSolver\\models\\mvParent";
constexpr mvSourceLoc loc_rain_codes{unit_path, "setPrecipitationStationCodes", 59};
constexpr mvSourceLoc loc_wind_codes{unit_path, "setWindStationCodes", 63};
constexpr mvSourceLoc loc_rain_series{unit_path, "setPrecipitationTimeSeriesTable", 69};
constexpr mvSourceLoc loc_wind_series{unit_path, "setWindVelocityTimeSeriesTables", 83};

// Reads a station-code map: one whole, non-negative number per cell. Larger values than a
// double holds exactly cannot be a station number either.
void readStationCodes(mvIO* io, const std::string& file, std::uint64_t cell_nb, std::vector<std::uint64_t>& codes,
                      const char* kind, const mvSourceLoc& loc) {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(file), 1, cell_nb, names, values);
  codes.assign(cell_nb, 0);
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    const double v = values[0][c];
    double whole = 0.0;
    const double fraction = std::modf(v, &whole);
    if (!std::isfinite(v) || std::fabs(fraction) > 1e-16 || v < 0.0 || v > 9007199254740992.0) {
      logError() << std::string("Non-integer/negative ") + kind + " code read for cell " << c << " - value = " << v;
      logFatal(loc);
    }
    codes[c] = static_cast<std::uint64_t>(v);
  }
}

// Every cell's station must be one of the file's: codes count the stations from 1. Cells of
// code 0 are left to the model's station check, which lists all of them in one report.
void checkStationCodes(const std::vector<std::uint64_t>& codes, std::uint64_t stations, const std::string& path,
                       const mvSourceLoc& loc) {
  for (std::uint64_t c = 0; c < codes.size(); ++c) {
    if (codes[c] <= stations) continue;
    logError() << "Station code out of range for cell " << c << " - value = " << codes[c];
    logError() << "  Station codes count the stations of" << path << "from 1 to" << stations;
    logFatal(loc);
  }
}

// A station series without any data line gives no value at any time.
void checkHasData(const std::vector<double>& times, const std::string& path, const mvSourceLoc& loc) {
  if (!times.empty()) return;
  logError() << "The file " << path << " does not contain any data line";
  logFatal(loc);
}

// A rain rate above 1e-3 m/s (3,600 mm/h; the heaviest minute ever recorded is about 5e-4 m/s)
// is a rate written in another unit: 15 for 15 mm/h puts 15 m of water on a cell every second.
// One warning names the file, the lines of the first such rates and the unit the file takes.
void warnImplausibleRainRates(const std::vector<std::vector<double>>& rates, const std::string& path) {
  constexpr double plausible = 1e-3;  // m/s
  constexpr std::size_t named = 5;
  struct Rate {
    std::uint64_t record, station;
    double value;
  };
  std::vector<Rate> first;
  std::uint64_t count = 0;
  const std::uint64_t records = rates.empty() ? 0 : rates[0].size();
  for (std::uint64_t k = 0; k < records; ++k)
    for (std::uint64_t s = 0; s < rates.size(); ++s) {
      // a negative rate removes water: one of -15 is the same slip
      if (!(std::fabs(rates[s][k]) > plausible)) continue;
      if (++count <= named) first.push_back({k, s, rates[s][k]});
    }
  if (count == 0) return;
  const std::string& file = mvFile::input_precipitation_time_series;
  logWarn() << static_cast<unsigned long long>(count) << "rain rate(s) of" << file
            << "exceed 0.001 m/s in size (3600 mm/h; the heaviest minute ever recorded is about 0.0005 m/s): the file "
               "takes rates in metres of water per second (m/s), so a rate in mm/h must be divided by 3600000 "
               "(15 mm/h is 4.17e-06 m/s)";
  for (std::size_t k = 0; k < first.size(); ++k)
    logEmpt() << "  line" << static_cast<unsigned long long>(mvIO::stationSeriesLine(path, first[k].record)) << "of"
              << file + ", station" << static_cast<unsigned long long>(first[k].station + 1) << ":" << first[k].value
              << "m/s";
}

}  // namespace

void mvParent::setPrecipitationStationCodes() {
  readStationCodes(io, mvFile::input_precipitation_stations, cell_nb, precipitation_station_code, "precipitation",
                   loc_rain_codes);
}

void mvParent::setWindStationCodes() {
  readStationCodes(io, mvFile::input_wind_stations, cell_nb, wind_station_code, "wind", loc_wind_codes);
}

void mvParent::setPrecipitationTimeSeriesTable() {
  const std::string path = io->absolutePath(mvFile::input_precipitation_time_series);
  mvIO::readTimeSeriesScalarFile(path, precipitation_time, precipitation_rate);
  checkHasData(precipitation_time, path, loc_rain_series);
  checkStationCodes(precipitation_station_code, precipitation_rate.size(), path, loc_rain_series);
  warnImplausibleRainRates(precipitation_rate, path);
  for (double t : precipitation_time) logInfo() << "    " << mvString::timeText(t);
  for (std::size_t s = 0; s < precipitation_rate.size(); ++s) {
    logInfo() << "  Station " << static_cast<unsigned long long>(s);
    // the echo counts from 0; the maps and the series count stations from 1
    logInfo() << "    (station code " + std::to_string(s + 1) + " of " + mvFile::input_precipitation_stations +
                     ", column " + std::to_string(s + 2) + " of " + mvFile::input_precipitation_time_series + ")";
    for (double r : precipitation_rate[s]) logInfo() << "    precip. rate = " << r;
  }
}

void mvParent::setWindVelocityTimeSeriesTables() {
  const std::string path = io->absolutePath(mvFile::input_wind_time_series);
  std::vector<std::vector<double>> speeds;
  std::vector<std::vector<double>> directions;
  mvIO::readTimeSeries2dVectorFile(path, wind_time, speeds, directions);
  checkHasData(wind_time, path, loc_wind_series);
  checkStationCodes(wind_station_code, speeds.size(), path, loc_wind_series);
  wind_velocity_x.resize(speeds.size());
  wind_velocity_y.resize(speeds.size());
  logInfo() << "setWindVelocityTimeSeries() - calling mvSource::windConvertFromPolarToCartesian";
  for (std::size_t k = 0; k < speeds.size(); ++k)
    mvSource::windConvertFromPolarToCartesian(speeds[k], directions[k], wind_velocity_x[k], wind_velocity_y[k]);
}
