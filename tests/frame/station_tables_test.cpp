/*
 * Checks how the parent model reads the rain and wind station files for a mesh of two cells. It
 * covers the code of each cell, the times, the series of each station, and the log echo. It also
 * covers the warning for implausible rain rates, the conversion of wind from speed and bearing,
 * and the fatal exits on bad codes or empty series. Each case writes its inputs into a fresh
 * simulation folder and calls the codes setter before the series setter. The series setter is the
 * one that checks the codes against the stations of the series file.
 */
#include <gtest/gtest.h>

#include "common/geometry/mvMesh.h"
#include "frameTestUtil.h"
#include "murvSolver/models/mvParent.h"

namespace {

using frametest::contains;
using frametest::LogCapture;
using frametest::SimFolder;

// Overrides the model's virtual hooks with bodies that do nothing, so a bare parent can be built.
// Its using declarations make the station tables public for the checks.
class StationModel : public mvParent {
 public:
  bool execute() override { return false; }
  void importAttributesFromSolverParam(mvSolverParam*) override {}
  bool init(mvMesh*) override { return false; }
  using mvParent::precipitation_rate;
  using mvParent::precipitation_station_code;
  using mvParent::precipitation_time;
  using mvParent::wind_station_code;
  using mvParent::wind_time;
  using mvParent::wind_velocity_x;
  using mvParent::wind_velocity_y;
};

// Two cells.
void prepareMesh(SimFolder& sim, StationModel& model) {
  // Four nodes of a unit square and two triangles sharing the diagonal from node 1 to node 3, so
  // every code map needs exactly two values, one per cell.
  sim.write("primary_files/mesh.2dm",
            "MESH2D\nND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nE3T 1 1 2 3 1\n"
            "E3T 2 1 3 4 1\n");
  mvMesh mesh(sim.io());
  mesh.importGeometry("primary_files\\mesh.2dm", "", 0);
  model.setIOPointer(sim.io());
  model.setMeshTables(&mesh);
}

// With "Unif 0" the codes come from the Distrib section, `a` for cell 0 and `b` for cell 1. The
// wind case below shows that "Unif 1" instead gives the default code to every cell.
std::string codeMap(const std::string& a, const std::string& b) {
  return "Unif\t0\n==== Default Param\ncode\n1\n==== Distrib\n" + a + "\n" + b + "\n";
}

// A name line, a header, the station count 2, two empty lines, then records of a time and one rate
// in m/s per station.
const char* const rain = "rain\ntime s1 s2\n2\n\n\n0 1e-5 2e-5\n10 3e-5 4e-5\n20 5e-5 6e-5\n";

TEST(StationTables, RainCodesAndSeries) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  StationModel m;
  prepareMesh(sim, m);
  // "2.0" is taken as the integer code 2, as checked below, so only a fractional or negative value
  // is refused.
  sim.write("input/precipitation_station_codes_map.txt", codeMap("2.0", "1"));
  sim.write("input/precipitation_time_series.txt", rain);
  // The log before the setters run, so that only their own output is compared.
  const std::string before = capture.text();
  m.setPrecipitationStationCodes();
  m.setPrecipitationTimeSeriesTable();
  EXPECT_EQ(m.precipitation_station_code, (std::vector<std::uint64_t>{2, 1}));
  EXPECT_EQ(m.precipitation_time, (std::vector<double>{0, 10, 20}));
  ASSERT_EQ(m.precipitation_rate.size(), 2u);
  // The rates are indexed by station, in the column order of the series file, not by cell: index 1
  // is column s2.
  EXPECT_EQ(m.precipitation_rate[1], (std::vector<double>{2e-5, 4e-5, 6e-5}));
  const std::string log = capture.text().substr(before.size());
  // the echo counts the stations from 0, the code map and the series from 1: each says which it is
  EXPECT_TRUE(contains(log,
                       "[Info]      0 \n[Info]      10 \n[Info]      20 \n[Info]   Station  0 \n"
                       "[Info]     (station code 1 of input\\precipitation_station_codes_map.txt, column 2 of "
                       "input\\precipitation_time_series.txt) \n"
                       "[Info]     precip. rate =  1e-05 \n[Info]     precip. rate =  3e-05 \n"
                       "[Info]     precip. rate =  5e-05 \n[Info]   Station  1 \n"
                       "[Info]     (station code 2 of input\\precipitation_station_codes_map.txt, column 3 of "
                       "input\\precipitation_time_series.txt) \n"
                       "[Info]     precip. rate =  2e-05 \n"))
      << log;
  // Station 0 has 3e-5 at t = 10 and 5e-5 at t = 20, so linear interpolation at t = 15 gives 4e-5.
  EXPECT_DOUBLE_EQ(m.interpolateTimeSeries(m.precipitation_time, m.precipitation_rate[0], 15), 4e-5);
}

// A rate above 1e-3 m/s (3,600 mm/h) is one written in another unit: 15 for 15 mm/h in the m/s
// column puts 15 m of water on every cell each second (668 m on a floodplain in 2 minutes). One
// counted warning names the file, the unit it takes and the lines of the first such rates (the
// file's own line numbers: an empty line among the records counts); 1e-3 itself, the heaviest
// rain on record (5e-4) and an ordinary series say nothing.
TEST(StationTables, ImplausibleRainRatesAreWarnedWithTheirLines) {
  struct Case {
    const char* series;
    const char* lines;  // the lines named, or null: no warning
  };
  const Case cases[] = {{"rain\ntime s1 s2\n2\n\n\n0 0 5e-4\n\n60 15 1e-3\n120 0 -0.002\n", "2 rain rate(s)"},
                        {"rain\ntime s1 s2\n2\n\n\n0 1e-3 5e-4\n60 -1e-3 0\n", nullptr},
                        {rain, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.series);
    SimFolder sim;
    LogCapture capture(sim.path() / "x.log");
    StationModel m;
    prepareMesh(sim, m);
    sim.write("input/precipitation_station_codes_map.txt", codeMap("1", "2"));
    sim.write("input/precipitation_time_series.txt", c.series);
    // The warning counter is global, so only its rise during these two calls is compared.
    const int warnings = mvMessage::nb_warn;
    m.setPrecipitationStationCodes();
    m.setPrecipitationTimeSeriesTable();
    const std::string log = capture.text();
    if (c.lines == nullptr) {
      EXPECT_EQ(mvMessage::nb_warn, warnings);
      EXPECT_FALSE(contains(log, "[Warn]")) << log;
      continue;
    }
    EXPECT_EQ(mvMessage::nb_warn, warnings + 1);
    EXPECT_TRUE(contains(log, std::string("[Warn] ") + c.lines +
                                  " of input\\precipitation_time_series.txt exceed 0.001 m/s in size"))
        << log;
    EXPECT_TRUE(contains(log, "takes rates in metres of water per second (m/s)")) << log;
    EXPECT_TRUE(contains(log, "  line 8 of input\\precipitation_time_series.txt, station 1 : 15 m/s")) << log;
    EXPECT_TRUE(contains(log, "  line 9 of input\\precipitation_time_series.txt, station 2 : -0.002 m/s")) << log;
    EXPECT_FALSE(contains(log, "station 2 : 0.001")) << log;
  }
}

TEST(StationTables, WindFromSpeedAndBearing) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  StationModel m;
  prepareMesh(sim, m);
  sim.write("input/wind_station_codes_map.txt", "Unif\t1\n==== Default Param\ncode\n3\n");
  // One record at t = 0 for three stations as speed–bearing pairs. The results give x =
  // -s·sin(bearing) and y = -s·cos(bearing). For example, bearing 90 gives (-10, 0) and bearing
  // 225 gives (7.07, 7.07). The tables are indexed [station][time].
  sim.write("input/wind_time_series.txt", "wind\nh\n3\n\n\n0 10 0 10 90 10 225\n");
  m.setWindStationCodes();
  m.setWindVelocityTimeSeriesTables();
  // Both cells take the default code 3, although the series holds three stations.
  EXPECT_EQ(m.wind_station_code, (std::vector<std::uint64_t>{3, 3}));
  ASSERT_EQ(m.wind_velocity_x.size(), 3u);
  EXPECT_NEAR(m.wind_velocity_x[0][0], 0.0, 1e-12);
  EXPECT_NEAR(m.wind_velocity_y[0][0], -10.0, 1e-12);
  EXPECT_NEAR(m.wind_velocity_x[1][0], -10.0, 1e-12);
  EXPECT_NEAR(m.wind_velocity_y[1][0], 0.0, 1e-12);
  EXPECT_NEAR(m.wind_velocity_x[2][0], 7.0710678118654755, 1e-12);
  EXPECT_NEAR(m.wind_velocity_y[2][0], 7.0710678118654755, 1e-12);
  EXPECT_TRUE(contains(capture.text(),
                       "[Info] setWindVelocityTimeSeries() - calling mvSource::windConvertFromPolarToCartesian \n"));
}

enum class Kind { rain, wind };

// The files are written in the parent process. The setters run in a child that must exit with code
// 1, and the empty pattern accepts any stderr. The child writes its log to a file because its
// memory is lost, and the parent then reads that file for each expected fragment.
void expectStationFatal(Kind kind, const std::string& codes, const std::string& series,
                        const std::vector<std::string>& expected) {
  SimFolder sim;
  const bool isRain = kind == Kind::rain;
  sim.write(isRain ? "input/precipitation_station_codes_map.txt" : "input/wind_station_codes_map.txt", codes);
  sim.write(isRain ? "input/precipitation_time_series.txt" : "input/wind_time_series.txt", series);
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        StationModel m;
        prepareMesh(sim, m);
        if (isRain) {
          m.setPrecipitationStationCodes();
          m.setPrecipitationTimeSeriesTable();
        } else {
          m.setWindStationCodes();
          m.setWindVelocityTimeSeriesTables();
        }
      },
      ::testing::ExitedWithCode(1), "");
  const std::string log = murvtest::readFile(logPath);
  for (const std::string& e : expected) EXPECT_TRUE(contains(log, e)) << e << "\n" << log;
}

// The DeathTest suffix makes googletest run these before the other suites.
TEST(StationTablesDeathTest, CodesAndSeriesAreCheckedAtSetUp) {
  const std::string rainFatal = "[Fat.] src\\murvSolver\\models\\mvParent setPrecipitationStationCodes ";
  const std::string windFatal = "[Fat.] src\\murvSolver\\models\\mvParent setWindStationCodes ";
  expectStationFatal(Kind::rain, codeMap("1", "2.5"), rain,
                     {"[Err.] Non-integer/negative precipitation code read for cell  1  - value =  2.5 \n" +
                      rainFatal});
  expectStationFatal(Kind::rain, codeMap("-1", "1"), rain,
                     {"[Err.] Non-integer/negative precipitation code read for cell  0  - value =  -1 \n" + rainFatal});
  // A "nan" or "inf" code fails while the map is being read, before any code check of the model.
  expectStationFatal(Kind::wind, codeMap("1", "nan"), "w\nh\n1\n\n\n0 1 0\n",
                     {"[Err.] line is misformatted: format conversion \n",
                      "[Fat.] src\\common\\mvIO readVectorParameterFile "});
  expectStationFatal(Kind::wind, codeMap("inf", "1"), "w\nh\n1\n\n\n0 1 0\n",
                     {"[Err.] line is misformatted: format conversion \n",
                      "[Fat.] src\\common\\mvIO readVectorParameterFile "});
  // Codes count the stations of the series file from 1.
  expectStationFatal(Kind::rain, codeMap("1", "3"), rain,
                     {"[Err.] Station code out of range for cell  1  - value =  3 \n",
                      "[Fat.] src\\murvSolver\\models\\mvParent setPrecipitationTimeSeriesTable "});
  // cells of code 0 are left to the model's check, which lists every such cell at once
  expectStationFatal(Kind::rain, codeMap("0", "3"), rain,
                     {"[Err.] Station code out of range for cell  1  - value =  3 \n"});
  // The wind series has one station, so code 2 is out of range.
  expectStationFatal(Kind::wind, codeMap("1", "2"), "w\nh\n1\n\n\n0 1 0\n",
                     {"[Err.] Station code out of range for cell  1  - value =  2 \n",
                      "[Fat.] src\\murvSolver\\models\\mvParent setWindVelocityTimeSeriesTables "});
  // A series file without data lines gives no value at any time.
  expectStationFatal(Kind::rain, codeMap("1", "1"), "rain\nh\n2\n\n\n",
                     {"precipitation_time_series.txt  does not contain any data line \n",
                      "[Fat.] src\\murvSolver\\models\\mvParent setPrecipitationTimeSeriesTable "});
  expectStationFatal(Kind::wind, codeMap("1", "1"), "w\nh\n1\n\n\n\n\n",
                     {"wind_time_series.txt  does not contain any data line \n"});
}

}  // namespace
