#ifndef MV_RAIN_POROSITY_H
#define MV_RAIN_POROSITY_H

// Rain on the whole cell area of the porosity models (option "everywhere"): what falls on the
// cell gathers in its open fraction.

#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvSourceSteps.h"

namespace mvRainPorosity {

// Rain over dt that falls on the whole cell and gathers in its open fraction: the depth grows by
// the rain depth over the porosity (reduced by `runoff_param` as the option says). A solid cell
// (porosity at most 1e-16) gets no rain. A negative rain depth is removed by the drying rule,
// divided by the porosity except under "runoff_coefficient". Not for "scs".
inline void rainEverywhere(mvSourceSteps::RunoffKind kind, std::uint64_t cell_nb, const std::vector<double>& rain_rate,
                           const std::vector<std::uint64_t>& station_code, double dt,
                           const std::vector<double>& runoff_param, const std::vector<double>& porosity,
                           std::vector<double>& h, std::vector<double>& q, std::vector<double>& r) {
  using mvSourceSteps::RunoffKind;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double R = mvSourceSteps::stationValue(rain_rate, station_code[i]) * dt;
    const double phi = porosity[i];
    double X = 0.0;  // a change the drying rule takes
    if (!(phi > 1e-16)) {
      X = 0.0;
    } else if (kind == RunoffKind::runoffCoefficient && R < 0.0) {
      X = R;
    } else {
      const double I = R / phi;
      if (I > 0.0) {
        if (kind == RunoffKind::infiltrationCoefficient)
          h[i] = I * (1 - runoff_param[i]) + h[i];
        else if (kind == RunoffKind::runoffCoefficient)
          h[i] = I * runoff_param[i] + h[i];
        else
          h[i] = I + h[i];
        continue;
      }
      X = I;
    }
    mvSourceSteps::dryingRule(X, h[i], q[i], r[i]);
  }
}

}  // namespace mvRainPorosity

#endif
