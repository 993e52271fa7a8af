#include "murvSolver/models/common/mvSource.h"

#include <algorithm>
#include <cmath>

#include "murvSolver/models/common/mvConstants.h"

double mvSource::runoffScs(const double& dt, const double& ia, const double& s, const double& p, double& a, double& f) {
  // max(0, x) in this order also turns a result that is not a number into 0.
  const double filled = std::max(0.0, dt * p + a);
  a = std::min(ia, filled);
  const double excess = std::max(0.0, filled - ia) / dt;
  const double sSafe = std::max(mvConstants::eps, s);
  const double fNew = s * (1.0 - 1.0 / (1.0 / std::max(1.0 - f / sSafe, mvConstants::eps) + dt * excess / sSafe));
  const double runoff = (f - fNew) / dt + excess;
  f = fNew;
  return runoff;
}
