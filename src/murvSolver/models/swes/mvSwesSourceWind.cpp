// Wind stress on the water surface of the shallow-water model.

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/swes/mvSwes.h"

namespace {

// Source location handed to logFatal when wind_kind is not smithBanke.
constexpr mvSourceLoc loc_wind{"src/murvSolver/models/swes/mvSwesSourceWind", "sourceWind", 42};

}  // namespace

void mvSwes::sourceWind() {
  // every station's wind at the middle of the step
  const std::uint64_t stations = wind_velocity_x.size();
  work_wind_x.resize(stations);
  work_wind_y.resize(stations);
  // Each station is sampled at the middle of the step: t = 100 and dt = 10 give t_mid = 105.
  const double t_mid = t + 0.5 * dt;
  for (std::uint64_t k = 0; k < stations; ++k) {
    work_wind_x[k] = interpolateTimeSeries(wind_time, wind_velocity_x[k], t_mid);
    work_wind_y[k] = interpolateTimeSeries(wind_time, wind_velocity_y[k], t_mid);
  }
  // smithBanke is the only kind handled; any other kind logs model_wind and calls logFatal.
  if (wind_kind == WindKind::smithBanke) {
    sourceWindSmithBanke(work_wind_x, work_wind_y);
    return;
  }
  logError() << "Wind model unknown : " << model_wind;
  logFatal(loc_wind);
}

void mvSwes::sourceWindSmithBanke(const std::vector<double>& wind_x, const std::vector<double>& wind_y) {
  // Uses the model's dt rather than a step argument.
  mvSourceSteps::windSmithBanke(cell_nb, h_min, dt, wind_station_code, wind_x, wind_y, h, q, r);
}
