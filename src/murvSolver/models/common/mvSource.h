#ifndef MV_SOURCE_H
#define MV_SOURCE_H

#include <vector>

// Source-term helpers shared by the flow models and the frame.
class mvSource {
 public:
  mvSource() = default;
  ~mvSource() = default;

  // Implicit friction decay factor of a velocity component over dt for depth h and speed u;
  // 0 on a dry cell (h <= 1e-16) and, for Chezy and Strickler, a coefficient <= 1e-16.
  static double frictionChezy1D(const double& c, const double& h, const double& u, const double& dt);
  static double frictionManning1D(const double& n, const double& h, const double& u, const double& dt);
  static double frictionStrickler1D(const double& k, const double& h, const double& u, const double& dt);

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
