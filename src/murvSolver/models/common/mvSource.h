#ifndef MV_SOURCE_H
#define MV_SOURCE_H

#include <vector>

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
};

#endif
