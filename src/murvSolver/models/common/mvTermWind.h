#ifndef MV_TERM_WIND_H
#define MV_TERM_WIND_H

// Wind (model_wind: smithbanke): the wind stations, the wind of each station at the middle of the
// step, its stress on the discharges after Smith and Banke (mvSourceSteps::windSmithBanke), over
// the share of each cell's area the model says the wind acts on.

#include <memory>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvSourceTerm.h"
#include "murvSolver/models/mvParent.h"

class mvTermWind : public mvSourceTerm {
 public:
  static std::unique_ptr<mvSourceTerm> make(const mvRunParameters& run) {
    if (run.model_wind == "none") return nullptr;
    auto term = std::make_unique<mvTermWind>();
    term->kind = mvSourceSteps::windKindFromText(run.model_wind);
    return term;
  }

  mvSourceSteps::WindKind kind = mvSourceSteps::WindKind::smithBanke;
  // the wind of every station at the middle of the last step
  std::vector<double> wind_x, wind_y;

  int rank() const override { return 50; }

  void readMaps(const Model& m) override {
    m.frame.setWindStationCodes();
    m.frame.setWindVelocityTimeSeriesTables();
  }

  void check(const Model& m) const override {
    mvSourceTermMaps::sizeCheck("Vector size error: wind_station_code.size(), cell_nb = ", m.wind.code.size(),
                                m.cellNb(), m.texts.consistency);
    mvSourceTermMaps::stationChecks("Wind", m.wind.code, m.wind.time, m, mvFile::input_wind_time_series);
  }

  void writeLogTable(const Model& m) const override {
    logInfo() << std::string(m.texts.logTables()) + " - writeLogWind - model_wind = " << m.run.model_wind;
    mvSourceTermMaps::writeCellTable(m, mvFile::log_wind_file, [&](auto& names, auto& columns) {
      mvModelOutput::addIntegerColumn("wind_station", m.cellNb(), m.wind.code, names, columns);
    });
    logInfo() << std::string(m.texts.logTables()) + " - writeLogWind done";
  }

  void apply(const Model& m, const Step& s) override {
    const std::uint64_t stations = m.wind.x.size();
    wind_x.resize(stations);
    wind_y.resize(stations);
    const double t_mid = s.t + 0.5 * s.dt;
    for (std::uint64_t k = 0; k < stations; ++k) {
      wind_x[k] = m.frame.interpolateTimeSeries(m.wind.time, m.wind.x[k], t_mid);
      wind_y[k] = m.frame.interpolateTimeSeries(m.wind.time, m.wind.y[k], t_mid);
    }
    if (kind != mvSourceSteps::WindKind::smithBanke) {
      logError() << "Wind model unknown : " << m.run.model_wind;
      logFatal(m.texts.wind);
    }
    const std::vector<double>* share = m.wind_share ? m.wind_share() : nullptr;
    mvSourceSteps::windSmithBanke(m.cellNb(), m.run.h_min, s.dt, m.wind.code, wind_x, wind_y, s.state.h, s.state.q,
                                  s.state.r, share);
  }
};

#endif
