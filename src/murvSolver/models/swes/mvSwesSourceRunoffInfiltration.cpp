// Rain from the precipitation stations and infiltration of the shallow-water model.

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/swes/mvSwes.h"

void mvSwes::sourceRunoff() {
  // every station's rate at the middle of the step
  const std::uint64_t stations = precipitation_rate.size();
  work_rain.resize(stations);
  const double t_mid = t + 0.5 * dt;
  for (std::uint64_t k = 0; k < stations; ++k)
    work_rain[k] = interpolateTimeSeries(precipitation_time, precipitation_rate[k], t_mid);
  if (runoff_kind == mvSourceSteps::RunoffKind::scs) {
    mvSourceSteps::scsRunoff(cell_nb, work_rain, precipitation_station_code, dt, scs_I_a, scs_S, scs_abstraction,
                             scs_retention, h, q, r);
  } else {
    mvSourceSteps::rain(runoff_kind, cell_nb, work_rain, precipitation_station_code, dt, runoff_param, h, q, r);
  }
}

void mvSwes::sourceInfiltration() {
  mvSourceSteps::infiltration(infiltration_kind, cell_nb, infiltration_param, dt, h, q, r);
}
