#ifndef MV_TERM_RUNOFF_H
#define MV_TERM_RUNOFF_H

// Rain and runoff (model_runoff: full_rainfall, runoff_coefficient, infiltration_coefficient,
// scs): the rain stations and the map of the option, the rain of each station at the middle of
// the step, added on the water of each cell or, where the model's rain falls on the whole cell,
// gathered in its open fraction (mvPorosityModel::rainEverywhere); "scs" goes through the
// curve-number balance of every cell, whose state a continued run rebuilds from the rain before
// t_0.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/common/mvSourceTerm.h"
#include "murvSolver/models/mvParent.h"

class mvTermRunoff : public mvSourceTerm {
 public:
  static std::unique_ptr<mvSourceTerm> make(const mvRunParameters& run) {
    if (run.model_runoff == "none") return nullptr;
    auto term = std::make_unique<mvTermRunoff>();
    mvSourceSteps::runoffKindFromText(run.model_runoff, term->kind);
    return term;
  }

  mvSourceSteps::RunoffKind kind = mvSourceSteps::RunoffKind::fullRainfall;
  std::vector<double> runoff_param;  // the coefficient of each cell
  std::vector<double> scs_I_a, scs_S;
  // Running curve-number state of every cell: initial abstraction filled so far and cumulative
  // retention, both 0 at the start of the run.
  std::vector<double> scs_abstraction, scs_retention;
  // The rate of every station at the middle of the last step (empty before the first step and
  // where the rain falls nowhere).
  std::vector<double> rain;

  int rank() const override { return 30; }

  void readMaps(const Model& m) override {
    readOptionMap(m);
    m.frame.setPrecipitationStationCodes();
    m.frame.setPrecipitationTimeSeriesTable();
  }

  // The map of the option, without the stations.
  void readOptionMap(const Model& m) {
    logInfo() << "\n \n";
    logInfo() << std::string(m.texts.name) + "::init - reading runoff parameter map";
    std::vector<std::vector<double>> values;
    const std::string& option = m.run.model_runoff;
    if (option == "full_rainfall") {
    } else if (option == "infiltration_coefficient") {
      mvSourceTermMaps::read(m, mvFile::input_runoff_infiltration_coefficient_map, 1, values);
      runoff_param = values[0];
    } else if (option == "runoff_coefficient") {
      mvSourceTermMaps::read(m, mvFile::input_runoff_runoff_coefficient_map, 1, values);
      runoff_param = values[0];
    } else if (option == "scs") {
      mvSourceTermMaps::read(m, mvFile::input_runoff_scs_parameter_map, 2, values, mvIO::MapColumns::scs);
      scs_I_a = values[0];
      scs_S = values[1];
      // the curve-number balance of every cell starts empty
      scs_abstraction.assign(m.cellNb(), 0.0);
      scs_retention.assign(m.cellNb(), 0.0);
    } else {
      logError() << "Runoff model not handled = " << option;
      logFatal(m.texts.runoff_option);
    }
    logInfo() << "             - Runoff parameter map read \n";
  }

  // A hot start under "scs": the curve-number state the earlier run left in every cell, rebuilt
  // from the rain of its station between the earlier run's start and t_0.
  void carryIntoHotStart(const Model& m) override {
    if (kind != mvSourceSteps::RunoffKind::scs) return;
    // The earlier run stored its first result map at its start, and the maps up to t_0 stay in
    // output\ (the hot-start map was copied from there): the earliest dates the rain it took.
    const double t_0 = m.run.t_0;
    double from = t_0;
    bool dated = false;
    std::vector<std::string> names;
    if (mvPlatform::listDirectory(m.io->absolutePath(mvFile::output_folder), names))
      for (const std::string& name : names)
        if (mvIO::isResultMapName(name, "ResultHydro_p") || mvIO::isResultMapName(name, "ResultTime_p")) {
          const double time = mvIO::timeFromFileName(name);
          if (time <= t_0 && (!dated || time < from)) from = time;
          dated = dated || time <= t_0;
        }
    if (!dated) {
      logWarn() << "Hot start: no result map of the earlier run in" << mvFile::output_folder
                << "dates its start: the curve-number runoff ('scs') starts anew at t_0 =" << t_0
                << "s, as if no rain had fallen before (the initial abstraction is taken again)";
      return;
    }
    std::vector<std::vector<double>> depths(m.rain.x.size());
    for (std::size_t k = 0; k < depths.size(); ++k)
      mvSourceSteps::rainDepthsBySign(m.rain.time, m.rain.x[k], from, t_0, depths[k]);
    mvSourceSteps::scsStateAfterRain(m.cellNb(), depths, m.rain.code, scs_I_a, scs_S, scs_abstraction, scs_retention);
    logInfo() << "Hot start: the curve-number runoff ('scs') goes on from the rain of" << from << "s to t_0 =" << t_0
              << "s (the earlier run's first result map in" << mvFile::output_folder << "dates its start)";
  }

  void check(const Model& m) const override {
    mvSourceTermMaps::sizeCheck("Vector size error: precipitation_station_code.size(), cell_nb = ", m.rain.code.size(),
                                m.cellNb(), m.texts.consistency);
    mvSourceTermMaps::stationChecks("Precipitation", m.rain.code, m.rain.time, m,
                                    mvFile::input_precipitation_time_series);
    const std::string& option = m.run.model_runoff;
    if (option == "infiltration_coefficient" || option == "runoff_coefficient") {
      std::vector<std::uint64_t> cells;
      for (std::uint64_t i = 0; i < m.cellNb(); ++i)
        if (runoff_param[i] < 0 || runoff_param[i] > 1) cells.push_back(i);
      if (!cells.empty()) {
        logError() << "Infiltrataion / runoff coefficient < 0 or > 1 in cells = " << cells;
        logFatal(m.texts.consistency);
      }
    }
    if (option == "scs") {
      std::vector<std::uint64_t> ia, s;
      for (std::uint64_t i = 0; i < m.cellNb(); ++i) {
        if (scs_I_a[i] < 0) ia.push_back(i);
        if (scs_S[i] < 0) s.push_back(i);
      }
      if (!ia.empty()) logError() << "SCS - Ia negative in cells = " << ia;
      if (!s.empty()) logError() << "SCS - S negative in cells = " << s;
      if (!ia.empty() || !s.empty()) logFatal(m.texts.consistency);
    }
  }

  void writeLogTable(const Model& m) const override {
    const std::string& option = m.run.model_runoff;
    logInfo() << std::string(m.texts.logTables()) + " - writeLogRunoff - model_runoff = " << option;
    mvSourceTermMaps::writeCellTable(m, mvFile::log_runoff_file, [&](auto& names, auto& columns) {
      const std::uint64_t n = m.cellNb();
      mvModelOutput::addIntegerColumn("precip_station", n, m.rain.code, names, columns);
      if (option == "infiltration_coefficient" || option == "runoff_coefficient") {
        mvModelOutput::addFixedColumn(option + "_parameter", n, runoff_param, names, columns);
      } else if (option == "scs") {
        mvModelOutput::addFixedColumn("scs_I_a", n, scs_I_a, names, columns);
        mvModelOutput::addFixedColumn("scs_S", n, scs_S, names, columns);
      }
    });
    logInfo() << std::string(m.texts.logTables()) + " - writeLogRunoff done";
  }

  void apply(const Model& m, const Step& s) override {
    if (m.rain_area == RainArea::nowhere) return;
    sampleRain(m, s);
    withTally(m, s, [&](auto tally) { rainOn(m, s, tally); });
  }

  // The rain that fell over the step on every cell of a station where it is positive (the whole
  // cell's area, times its porosity), for the share of the clipping warning.
  void tallyLetIn(const Model& m, double dt, double& let_in) override {
    if (rain.empty()) return;
    if (station_area.size() != rain.size()) {
      const double* phi = m.cellPorosity();
      const double* area = m.mesh.cell_area.data();
      const std::uint64_t* codes = m.rain.code.data();
      const std::uint64_t cells = m.cellNb(), stations = rain.size();
      station_area.assign(stations, 0.0);
      double* sum = station_area.data();
      for (std::uint64_t c = 0; c < cells; ++c) {
        const std::uint64_t code = codes[c];
        if (code >= 1 && code <= stations) sum[code - 1] += area[c] * (phi != nullptr ? phi[c] : 1.0);
      }
    }
    for (std::size_t k = 0; k < rain.size(); ++k)
      if (rain[k] > 0.0) let_in += rain[k] * dt * station_area[k];
  }

 private:
  // The plan area (times porosity) of the cells of each station, summed at the first tally.
  std::vector<double> station_area;

  void sampleRain(const Model& m, const Step& s) {
    const std::uint64_t stations = m.rain.x.size();
    rain.resize(stations);
    const double t_mid = s.t + 0.5 * s.dt;
    for (std::uint64_t k = 0; k < stations; ++k)
      rain[k] = m.frame.interpolateTimeSeries(m.rain.time, m.rain.x[k], t_mid);
  }

  template <class Tally>
  void rainOn(const Model& m, const Step& s, Tally tally) {
    const std::uint64_t n = m.cellNb();
    const mvModelViews::CellState& c = s.state;
    const std::vector<double>* phi = m.rain_area == RainArea::wholeCell ? m.porosity.phi : nullptr;
    if (kind == mvSourceSteps::RunoffKind::scs) {
      mvSourceSteps::scsRunoff(n, rain, m.rain.code, s.dt, scs_I_a, scs_S, scs_abstraction, scs_retention, c.h, c.q,
                               c.r, phi, tally);
    } else if (phi != nullptr) {
      mvPorosityModel::rainEverywhere(kind, n, rain, m.rain.code, s.dt, runoff_param, *phi, c.h, c.q, c.r, tally);
    } else {
      mvSourceSteps::rain(kind, n, rain, m.rain.code, s.dt, runoff_param, c.h, c.q, c.r, tally);
    }
  }
};

#endif
