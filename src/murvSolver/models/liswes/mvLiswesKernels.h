#ifndef MV_LISWES_KERNELS_H
#define MV_LISWES_KERNELS_H

// The physics of the local-inertia model, edge by edge: the waves are -c and +c whatever the
// flow does, and the momentum crossing an edge is the pressure alone. The Riemann solver judges
// a side dry by the fixed bound 1e-16 (not h_min), and a side that holds no more than that gives
// no water: where a flux would empty it, the edge is a wall for the other side. Plain functions
// of doubles; boundary types come in as an enumeration decided at set-up.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mvLiswesKernels {

constexpr double g = 9.81;
constexpr double half_g = 4.905;
constexpr double dry = 1e-16;  // depth at or below which a side holds no water

inline double lambdaMinus(const double& c) { return -c; }
inline double lambdaPlus(const double& c) { return c; }
inline double specificForce(const double& h) { return half_g * h * h; }
inline double hypHCritical(const double& q) { return std::pow(q * q / g, 0.3333333333333333); }

// One side of an edge in the edge frame: depth, surface level, normal and tangential discharge,
// and the celerity c (its speeds are lambdaMinus(c) and lambdaPlus(c), its wave speed c).
struct EdgeSide {
  double h, eta, qn, rt, c;
};

// First-order side: the cell's own values.
inline EdgeSide cellSide(double h, double q, double r, double zb, double nx, double ny) {
  return {h, h + zb, nx * q + ny * r, nx * r - ny * q, std::sqrt(g * h)};
}

// Second-order side of an internal edge. The depth is the mean of the limited free surface
// (level eta, slopes sx, sy) minus the bottom at two points: the edge midpoint, and the point
// half a step of the cell's celerity away from it into the cell. `toward` is +1 for the left
// cell (its wave +c travels to the edge) and -1 for the right one (its wave -c does); dx, dy go
// from the cell centre to the midpoint; dt is the step of the previous iteration. The discharges
// keep the cell's velocities on the rebuilt depth.
inline EdgeSide musclEvrSide(double toward, double h, double q, double r, double zb, double eta, double sx,
                             double sy, double dx, double dy, double nx, double ny, double dt) {
  const double h_floor = h > dry ? h : dry;
  const double reach = toward * std::sqrt(g * h_floor) * 0.5 * dt;
  const double at_mid = eta + sx * dx + sy * dy - zb;
  const double inside = eta + sx * (dx - reach * nx) + sy * (dy - reach * ny) - zb;
  const double h_edge = ((inside > 0.0 ? inside : 0.0) + (at_mid > 0.0 ? at_mid : 0.0)) * 0.5;
  const double un = (nx * q + ny * r) / h_floor;
  const double ut = (nx * r - ny * q) / h_floor;
  return {h_edge, zb + h_edge, un * h_edge, h_edge * ut, std::sqrt(g * h_edge)};
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// Which formula an edge takes. A depth equal to the dry bound counts as dry, so that every pair
// of depths has a case; only states that are not numbers are left without one.
enum class RiemannCase : std::uint8_t { general, leftWall, rightWall, impossible };

inline RiemannCase riemannCase(double zbL, double zbR, double etaL, double etaR) {
  const double hL = etaL - zbL;
  const double hR = etaR - zbR;
  if (hL > dry) {
    if (hR > dry) return RiemannCase::general;
    if (hR <= dry) return etaL >= zbR ? RiemannCase::general : RiemannCase::leftWall;
  } else if (hL <= dry) {
    if (etaR >= zbL) return RiemannCase::general;
    if (hR > dry) return RiemannCase::rightWall;
    if (hR <= dry) return etaL >= zbR ? RiemannCase::general : RiemannCase::rightWall;
  }
  return RiemannCase::impossible;
}

struct EdgeFlux {
  double F1, F2, F3, S2L, S2R;
};

// Pressure against a wall of a side whose celerity, corrected by the flow running into the
// wall, is c_star: c_star^4 / 2g. A flow that leaves the wall faster than 2c leaves no water
// against it, hence no pressure (not a growing one).
inline double wallPressure(double c_star) {
  const double b = c_star > 0.0 ? c_star : 0.0;
  return 0.5 * (b * b * b * b) / g;
}

// The right side is a dry step that the left water does not reach: only the left cell feels it.
inline EdgeFlux leftWall(double hL, double qL) {
  return {0.0, 0.0, 0.0, -wallPressure(std::sqrt(g * hL) + 0.5 * qL / (hL > dry ? hL : dry)), 0.0};
}

// The mirror case: the left side is the dry step.
inline EdgeFlux rightWall(double hR, double qR) {
  return {0.0, 0.0, 0.0, 0.0, wallPressure(std::sqrt(g * hR) - 0.5 * qR / (hR > dry ? hR : dry))};
}

// Fluxes of one internal edge for the case the states select (the caller reports `impossible`).
// sL, sR bound the waves of both sides and 0; the momentum flux of a side is 4.905 h^2.
inline EdgeFlux hypHllc(RiemannCase kind, double zbL, double zbR, double etaL, double etaR, double qL, double qR,
                        double rL, double rR, double lmL, double lmR, double lpL, double lpR) {
  const double hL = etaL - zbL;
  const double hR = etaR - zbR;
  if (kind == RiemannCase::leftWall) return leftWall(hL, qL);
  if (kind == RiemannCase::rightWall) return rightWall(hR, qR);
  if (kind != RiemannCase::general) return {0.0, 0.0, 0.0, 0.0, 0.0};
  const double sL = std::min(std::min(lmR, 0.0), lmL);
  const double sR = std::max(std::max(lpR, 0.0), lpL);
  const double D = sR - sL > dry ? sR - sL : dry;
  EdgeFlux f;
  f.F1 = (qL * sR - qR * sL + (etaR - etaL) * sL * sR) / D;
  // a side that holds no water gives none: the edge then stands as a wall for the other side
  if (f.F1 > 0.0 && !(hL > dry)) return rightWall(hR, qR);
  if (f.F1 < 0.0 && !(hR > dry)) return leftWall(hL, qL);
  const double P = g * (0.5 * (hR * hR - hL * hL) + 0.5 * (hL + hR) * (etaL - etaR)) / D;
  f.S2L = -sL * P;
  f.S2R = sR * P;
  f.F2 = ((specificForce(hL) + f.S2L) * sR - (specificForce(hR) - f.S2R) * sL + sL * sR * (qR - qL)) / D;
  f.F3 = f.F1 >= 0.0 ? f.F1 * rL / (hL > dry ? hL : dry) : f.F1 * rR / (hR > dry ? hR : dry);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// Boundary types of this model; the rating curves are not among them.
enum class BcKind : std::uint8_t { h, z, q, fr, rc1, rc2, other };
enum class BoundaryFault : std::uint8_t { none, froudeOutOfRange, notImplemented, notHandled };

// Flux through one boundary edge (normal into the domain, F1 > 0 an inflow) of inner bottom zb
// and inner state (eta, qn, qt, lambda+), for a condition of kind `kind` and value `value`.
inline BoundaryFault hypBoundaryFlux(double zb, double eta, double qn, double qt, double lambda_plus, BcKind kind,
                                     double value, double h_min, EdgeFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0, 0.0};
  double hb = eta - zb;
  if (hb < h_min) {
    hb = 0.0;
    qn = 0.0;
    qt = 0.0;
  }
  const double c = lambda_plus > 0.0 ? lambda_plus : 0.0;
  const double p_in = specificForce(hb);
  switch (kind) {
    case BcKind::fr: {
      if (!(value >= 0.0 && value <= 1.0)) return BoundaryFault::froudeOutOfRange;
      const double hh = hb > dry ? hb : dry;
      double x = (qn / hh - 2.0 * std::sqrt(g * hh)) / (-value - 2.0);
      if (x < 0.0) x = 0.0;
      f.F1 = -value * x * x * x / g;
      f.F2 = c * (f.F1 - qn) + p_in;
      break;
    }
    case BcKind::h:
    case BcKind::z: {
      double d = kind == BcKind::h ? value : value - zb;
      if (d < 0.0) d = 0.0;
      if (hb > h_min) {
        f.F1 = qn + c * (d - hb);
        f.F2 = c * (f.F1 - qn) + p_in;
      } else {
        f.F1 = d * std::sqrt(g * d);
        f.F2 = specificForce(d);
      }
      break;
    }
    case BcKind::q: {
      f.F1 = value;
      const double w_crit = value < 0.0 ? 0.0 : 2.0 * std::pow(g * value, 0.3333333333333333);
      f.F2 = (w_crit > c ? w_crit : c) * (value - qn) + p_in;
      break;
    }
    case BcKind::rc1:
    case BcKind::rc2:
      return BoundaryFault::notImplemented;
    default:
      return BoundaryFault::notHandled;
  }
  // an inner side that holds no water lets none out: the edge closes, as a wall
  if (f.F1 < 0.0 && !(hb > dry)) {
    f.F1 = 0.0;
    f.F2 = p_in;
  }
  f.F3 = f.F1 <= 0.0 ? f.F1 * qt / (hb > dry ? hb : dry) : 0.0;
  return BoundaryFault::none;
}

}  // namespace mvLiswesKernels

#endif
