#ifndef MV_SOURCE_H
#define MV_SOURCE_H

#include <cmath>
#include <type_traits>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"

// Source-term helpers shared by the flow models and the frame.
class mvSource {
 public:
  mvSource() = default;
  ~mvSource() = default;

  // Implicit friction decay factor of a velocity component over dt for depth h and the speed u
  // the flow has when friction acts (after the flux step); 0 on a dry cell (h <= 1e-16) and, for
  // Chezy and Strickler, a coefficient <= 1e-16. It is the factor of the implicit step
  // u_new = u - dt R |u_new| u_new, R the law's resistance (g n^2 h^(-4/3), g / (C^2 h),
  // g / (K^2 h^(4/3))): never reversing, stable at any step, and a uniform flow, which the flux
  // step speeds up by g S dt, ends the step where it began exactly at its normal depth, whatever
  // the step. (exp(-R u dt) took the speed the flux step had just raised: uniform flows settled
  // deeper, by 1.6 % on a 1 % slope at cfl_max 0.9, by a quarter of that at a quarter of the step.)
  static double frictionChezy1D(const double& c, const double& h, const double& u, const double& dt);
  static double frictionManning1D(const double& n, const double& h, const double& u, const double& dt);
  static double frictionStrickler1D(const double& k, const double& h, const double& u, const double& dt);
  // The same, given the law's power of the depth: p = powerOfDepth<Law>(h) (h^(-4/3) for Manning and
  // Strickler, unread by Chezy), the same values.
  struct Chezy;
  struct Manning;
  struct Strickler;
  template <class Law>
  static double powerOfDepth(double h);
  static double frictionChezy1D(const double& c, const double& h, const double& u, const double& dt, double p);
  static double frictionManning1D(const double& n, const double& h, const double& u, const double& dt, double p);
  static double frictionStrickler1D(const double& k, const double& h, const double& u, const double& dt, double p);
  // The factor f of the implicit step for x = R u dt: f = 1 - x f^2, 2 / (1 + sqrt(1 + 4x)).
  static double frictionImplicitDecay(double x);

  // One step of the curve-number runoff balance of a cell: ia initial abstraction, s maximum
  // retention, p rain rate; a (abstraction so far) and f (retention so far) are updated.
  // Returns the runoff rate of the step.
  static double runoffScs(const double& dt, const double& ia, const double& s, const double& p, double& a, double& f);

  // Wind speed and bearing (degrees, clockwise from +y, where the wind comes from) to x and y
  // components.
  static void windConvertFromPolarToCartesian(const std::vector<double>& norm, const std::vector<double>& angle,
                                              std::vector<double>& x, std::vector<double>& y);

 private:
  // h^(-4/3). KEEP: as exp(log(h) * -1.3333333333333333), not pow: the friction laws are computed
  // so, and the stored results rest on that rounding.
  static double powMinusFourThirds(double h) { return std::exp(std::log(h) * -1.3333333333333333); }
};

// The friction laws are defined here, so that the cell loop of the friction step inlines the one it
// takes (out of line, each cell paid a call and the spills around it).
struct mvSource::Chezy {};
struct mvSource::Manning {};
struct mvSource::Strickler {};
template <class Law>
inline double mvSource::powerOfDepth(double h) {
  if constexpr (std::is_same_v<Law, Chezy>) return h;
  else
    return powMinusFourThirds(h);
}

inline double mvSource::frictionImplicitDecay(double x) { return 2.0 / (1.0 + std::sqrt(1.0 + 4.0 * x)); }

inline double mvSource::frictionChezy1D(const double& c, const double& h, const double& u, const double& dt, double) {
  if (h <= mvConstants::eps || c <= mvConstants::eps) return 0.0;
  return frictionImplicitDecay(mvConstants::g * u / c / c / h * dt);
}
inline double mvSource::frictionChezy1D(const double& c, const double& h, const double& u, const double& dt) {
  return frictionChezy1D(c, h, u, dt, h);
}

inline double mvSource::frictionManning1D(const double& n, const double& h, const double& u, const double& dt,
                                          double p) {
  if (h <= mvConstants::eps) return 0.0;
  return frictionImplicitDecay(mvConstants::g * u * n * n * p * dt);
}
inline double mvSource::frictionManning1D(const double& n, const double& h, const double& u, const double& dt) {
  if (h <= mvConstants::eps) return 0.0;
  return frictionManning1D(n, h, u, dt, powMinusFourThirds(h));
}

inline double mvSource::frictionStrickler1D(const double& k, const double& h, const double& u, const double& dt,
                                            double p) {
  if (h <= mvConstants::eps || k <= mvConstants::eps) return 0.0;
  return frictionImplicitDecay(mvConstants::g * u / k / k * p * dt);
}
inline double mvSource::frictionStrickler1D(const double& k, const double& h, const double& u, const double& dt) {
  if (h <= mvConstants::eps || k <= mvConstants::eps) return 0.0;
  return frictionStrickler1D(k, h, u, dt, powMinusFourThirds(h));
}

#endif
