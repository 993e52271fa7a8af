#ifndef MV_LISWES_KERNELS_H
#define MV_LISWES_KERNELS_H

// The physics of the local-inertia model, edge by edge: the waves are -c and +c whatever the
// flow does, and the momentum crossing an edge is the pressure alone. The Riemann solver picks
// its case by the fixed bound 1e-16 (not h_min). A side that holds no water (1e-16 or less, or a
// cell at or below h_min) gives none: where a flux would draw water out of it, the edge is a wall
// for the other side, so that no cell is emptied below zero and clipped, which would create
// water. Plain functions of doubles and loops over the layer's views; boundary types come in as
// an enumeration decided at set-up.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvLiswesKernels {

namespace V = mvModelViews;
using mvFiniteVolume::g;
using mvFiniteVolume::half_g;
constexpr double dry = mvConstants::eps;  // depth at or below which a side holds no water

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
[[gnu::noinline, gnu::cold]] inline EdgeFlux leftWall(double hL, double qL) {
  return {0.0, 0.0, 0.0, -wallPressure(std::sqrt(g * hL) + 0.5 * qL / (hL > dry ? hL : dry)), 0.0};
}

// The mirror case: the left side is the dry step.
[[gnu::noinline, gnu::cold]] inline EdgeFlux rightWall(double hR, double qR) {
  return {0.0, 0.0, 0.0, 0.0, wallPressure(std::sqrt(g * hR) - 0.5 * qR / (hR > dry ? hR : dry))};
}

// Fluxes of one internal edge for the case the states select (the caller reports `impossible`).
// sL, sR bound the waves of both sides and 0; the momentum flux of a side is 4.905 h^2. A side
// holds no water when its depth is at or below 1e-16, or when its cell is dry (`holdsL`,
// `holdsR` false). A second-order side of a dry cell may show the neighbours' surface above its
// bottom, and a film of a few h_min on a high bottom would be drained by the level difference
// far beyond what it holds; neither has water to give.
inline EdgeFlux hypHllc(RiemannCase kind, double zbL, double zbR, double etaL, double etaR, double qL, double qR,
                        double rL, double rR, double lmL, double lmR, double lpL, double lpR, bool holdsL = true,
                        bool holdsR = true) {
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
  if (f.F1 > 0.0 && !(holdsL && hL > dry)) return rightWall(hR, qR);
  if (f.F1 < 0.0 && !(holdsR && hR > dry)) return leftWall(hL, qL);
  const double P = g * (0.5 * (hR * hR - hL * hL) + 0.5 * (hL + hR) * (etaL - etaR)) / D;
  f.S2L = -sL * P;
  f.S2R = sR * P;
  f.F2 = ((specificForce(hL) + f.S2L) * sR - (specificForce(hR) - f.S2R) * sL + sL * sR * (qR - qL)) / D;
  f.F3 = f.F1 >= 0.0 ? f.F1 * rL / (hL > dry ? hL : dry) : f.F1 * rR / (hR > dry ? hR : dry);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// What stops the run at a boundary edge: a Froude number outside [0, 1], the types "rc1" and
// "rc2" this model does not offer, or any other type (the rating curves among them).
enum class BoundaryFault : std::uint8_t { none, froudeOutOfRange, notImplemented, notHandled };

// Flux through one boundary edge (normal into the domain, F1 > 0 an inflow) of inner bottom zb
// and inner state (eta, qn, qt, lambda+), for a condition of kind `kind` and value `value`.
inline BoundaryFault hypBoundaryFlux(double zb, double eta, double qn, double qt, double lambda_plus, mvBcKind kind,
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
    case bcFr: {
      if (!(value >= 0.0 && value <= 1.0)) return BoundaryFault::froudeOutOfRange;
      const double hh = hb > dry ? hb : dry;
      double x = (qn / hh - 2.0 * std::sqrt(g * hh)) / (-value - 2.0);
      if (x < 0.0) x = 0.0;
      f.F1 = -value * x * x * x / g;
      f.F2 = c * (f.F1 - qn) + p_in;
      break;
    }
    case bcH:
    case bcZ: {
      double d = kind == bcH ? value : value - zb;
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
    case bcQ: {
      f.F1 = value;
      const double w_crit = value < 0.0 ? 0.0 : 2.0 * std::pow(g * value, 0.3333333333333333);
      f.F2 = (w_crit > c ? w_crit : c) * (value - qn) + p_in;
      break;
    }
    case bcRc1:
    case bcRc2:
      return BoundaryFault::notImplemented;
    default:
      return BoundaryFault::notHandled;
  }
  // a dry inner cell lets no water out: the edge closes, as a wall
  if (f.F1 < 0.0 && !(hb > h_min && hb > dry)) {
    f.F1 = 0.0;
    f.F2 = p_in;
  }
  f.F3 = f.F1 <= 0.0 ? f.F1 * qt / (hb > dry ? hb : dry) : 0.0;
  return BoundaryFault::none;
}

// ---------------------------------------------------------------------------------------------
// The kernels over all edges

// A side as the edge-state stores take it: its speeds -c and +c, its wave speed c.
inline mvEdgeSides::Side stored(const EdgeSide& e) {
  return {e.h, e.eta, e.qn, e.rt, lambdaMinus(e.c), lambdaPlus(e.c), e.c};
}

// Inner side of every boundary edge, the same under both reconstructions.
inline void boundaryStates(const V::Mesh& m, const V::CellState& s, const V::BoundaryStates& out) {
  const mvEdgeSides::BoundaryArrays o(out);
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    o.store(i, stored(cellSide(s.h[c], s.q[c], s.r[c], m.cell_zb[c], m.edge_bnd_norm_x[i], m.edge_bnd_norm_y[i])));
  }
}

// Both sides of every internal edge, each made by side(edge, cell, toward): toward is +1 for the
// left cell and -1 for the right one. The edge's wave speed is the larger celerity.
template <class Side>
inline void internalStates(const V::Mesh& m, const V::InternalStates& out, Side&& side) {
  const mvEdgeSides::InternalArrays o(out);
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i)
    o.store(i, stored(side(i, m.edge_int_cell_l[i], 1.0)), stored(side(i, m.edge_int_cell_r[i], -1.0)));
}

inline void godunovInternalStates(const V::Mesh& m, const V::CellState& s, const V::InternalStates& out) {
  internalStates(m, out, [&](std::uint64_t i, std::uint64_t c, double) {
    return cellSide(s.h[c], s.q[c], s.r[c], m.cell_zb[c], m.edge_int_norm_x[i], m.edge_int_norm_y[i]);
  });
}

// Second-order sides from the cell levels `eta` and their limited slopes, dt being the step of
// the previous iteration.
inline void musclEvrInternalStates(const V::Mesh& m, const V::CellState& s, const std::vector<double>& eta,
                                   const std::vector<double>& slope_x, const std::vector<double>& slope_y, double dt,
                                   const V::InternalStates& out) {
  internalStates(m, out, [&](std::uint64_t i, std::uint64_t c, double toward) {
    return musclEvrSide(toward, s.h[c], s.q[c], s.r[c], m.cell_zb[c], eta[c], slope_x[c], slope_y[c],
                        m.edge_int_xm[i] - m.cell_xg[c], m.edge_int_ym[i] - m.cell_yg[c], m.edge_int_norm_x[i],
                        m.edge_int_norm_y[i], dt);
  });
}

// What stops the run at an internal edge.
enum class FluxFault : std::uint8_t { none, topoDiscretization, impossibleCase, notANumber };

// Fluxes of every internal edge with a side above h_min (the others carry none); a cell at or
// below h_min gives no water. With first-order sides a side's depth is its cell's depth; with
// second-order ones `cell_h` (the cell depths) tells which cells are dry. Returns the first edge
// that stops the run, with `fault` telling why (its fluxes are stored when the mass flux is not
// a number, left at zero otherwise), or edge_int_nb.
inline std::uint64_t internalFluxes(const V::Mesh& m, const std::vector<double>* cell_h, const V::InternalStates& st,
                                    double h_min, bool topo_discontinuous, const V::InternalFluxes& out,
                                    FluxFault& fault) {
  fault = FluxFault::none;
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const std::uint64_t L = m.edge_int_cell_l[i];
    const std::uint64_t R = m.edge_int_cell_r[i];
    const double zbL = m.cell_zb[L];
    const double zbR = m.cell_zb[R];
    const double etaL = st.eta[i].first, etaR = st.eta[i].second;
    EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
    const bool wetL = etaL - zbL > h_min, wetR = etaR - zbR > h_min;
    if (wetL || wetR) {
      const RiemannCase kind = riemannCase(zbL, zbR, etaL, etaR);
      if (!topo_discontinuous) fault = FluxFault::topoDiscretization;
      else if (kind == RiemannCase::impossible) fault = FluxFault::impossibleCase;
      if (fault != FluxFault::none) return i;
      const bool holdsL = cell_h == nullptr ? wetL : (*cell_h)[L] > h_min;
      const bool holdsR = cell_h == nullptr ? wetR : (*cell_h)[R] > h_min;
      f = hypHllc(kind, zbL, zbR, etaL, etaR, st.q_rotated[i].first, st.q_rotated[i].second, st.r_rotated[i].first,
                  st.r_rotated[i].second, st.lambda_minus[i].first, st.lambda_minus[i].second,
                  st.lambda_plus[i].first, st.lambda_plus[i].second, holdsL, holdsR);
    }
    mvEdgeSides::storeInternalFlux(out, i, f.F1, f.F2, f.F3, f.S2L, f.S2R);
    if (std::isnan(f.F1)) {
      fault = FluxFault::notANumber;
      return i;
    }
  }
  return m.edge_int_nb;
}

}  // namespace mvLiswesKernels

#endif
