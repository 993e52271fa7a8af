#include "murvSolver/models/common/mvSource.h"

#include <algorithm>
#include <cmath>

#include "murvSolver/models/common/mvConstants.h"

namespace {

// h^(-4/3). KEEP: as exp(log(h) * -1.3333333333333333), not pow: the friction laws are computed
// so, and the stored results rest on that rounding.
inline double powMinusFourThirds(double h) { return std::exp(std::log(h) * -1.3333333333333333); }

}  // namespace

double mvSource::frictionImplicitDecay(double x) { return 2.0 / (1.0 + std::sqrt(1.0 + 4.0 * x)); }

double mvSource::frictionChezy1D(const double& c, const double& h, const double& u, const double& dt) {
  if (h <= mvConstants::eps || c <= mvConstants::eps) return 0.0;
  return frictionImplicitDecay(mvConstants::g * u / c / c / h * dt);
}

double mvSource::frictionManning1D(const double& n, const double& h, const double& u, const double& dt) {
  if (h <= mvConstants::eps) return 0.0;
  return frictionImplicitDecay(mvConstants::g * u * n * n * powMinusFourThirds(h) * dt);
}

double mvSource::frictionStrickler1D(const double& k, const double& h, const double& u, const double& dt) {
  if (h <= mvConstants::eps || k <= mvConstants::eps) return 0.0;
  return frictionImplicitDecay(mvConstants::g * u / k / k * powMinusFourThirds(h) * dt);
}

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
