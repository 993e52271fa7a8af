#ifndef MURV_TEST_ANALYTIC_H
#define MURV_TEST_ANALYTIC_H

// Exact solutions the flow models are checked against, and the gravity they all take.

#include <cmath>

namespace analytic {

// Gravity (m/s2), as every model takes it.
constexpr double g = 9.81;

// Ritter's dam break onto a dry bed, water h0 deep at rest behind the dam: depth and velocity at
// xi = (x - x0) / t, with the dam at x0 removed at t = 0.
inline double ritterDepth(double h0, double xi) {
  const double c0 = std::sqrt(g * h0);
  if (xi <= -c0) return h0;
  if (xi >= 2 * c0) return 0;
  return std::pow(2 * c0 - xi, 2) / (9 * g);
}
inline double ritterVelocity(double h0, double xi) {
  const double c0 = std::sqrt(g * h0);
  if (xi <= -c0 || xi >= 2 * c0) return 0;
  return 2 * (c0 + xi) / 3;
}

// Stoker's dam break over a wet bed (hL > hR > 0, both at rest): the depth of the middle state,
// where the rarefaction u = 2 (cL - cm) meets the shock u = (hm - hR) sqrt(g/2 (hm + hR) / (hm hR)).
inline double stokerMiddleDepth(double hL, double hR) {
  const double cL = std::sqrt(g * hL);
  double lo = hR, hi = hL;
  for (int k = 0; k < 200; ++k) {
    const double hm = 0.5 * (lo + hi);
    const double f = 2 * (cL - std::sqrt(g * hm)) - (hm - hR) * std::sqrt(0.5 * g * (hm + hR) / (hm * hR));
    (f > 0 ? lo : hi) = hm;
  }
  return 0.5 * (lo + hi);
}

// Depth at x and time t of the dam break at x0, hL deep behind it and hR beyond: Stoker's over a
// wet bed (hR > 0), Ritter's over a dry one (hR 0).
inline double damBreakDepth(double hL, double hR, double x0, double x, double t) {
  const double xi = (x - x0) / t;
  if (hR <= 0) return ritterDepth(hL, xi);
  const double cL = std::sqrt(g * hL);
  if (xi <= -cL) return hL;
  const double hm = stokerMiddleDepth(hL, hR), cm = std::sqrt(g * hm), um = 2 * (cL - cm);
  if (xi < um - cm) return std::pow(2 * cL - xi, 2) / (9 * g);
  if (xi < hm * um / (hm - hR)) return hm;  // behind the shock
  return hR;
}

// The same wet-bed dam break without the convective momentum (the local-inertia equations
// h_t + q_x = 0, q_t + (g h^2 / 2)_x = 0): the middle depth, where the rarefaction
// q = 2/3 sqrt(g) (hL^1.5 - h^1.5) meets the shock q = sqrt(g (h + hR) / 2) (h - hR).
inline double localInertiaMiddleDepth(double hL, double hR) {
  double lo = hR, hi = hL;
  for (int k = 0; k < 200; ++k) {
    const double hm = 0.5 * (lo + hi);
    const double f =
        2.0 / 3.0 * std::sqrt(g) * (std::pow(hL, 1.5) - std::pow(hm, 1.5)) - std::sqrt(g * (hm + hR) / 2) * (hm - hR);
    (f > 0 ? lo : hi) = hm;
  }
  return 0.5 * (lo + hi);
}

}  // namespace analytic

#endif
