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

using mvEdgeSides::EdgeFlux;
using mvEdgeSides::Fault;
using mvEdgeSides::Side;

// A side in the edge frame of depth h, level eta, normal and tangential discharges qn, rt and
// celerity c: its speeds are lambdaMinus(c) and lambdaPlus(c), its wave speed c.
inline Side side(double h, double eta, double qn, double rt, double c) {
  return {h, eta, qn, rt, lambdaMinus(c), lambdaPlus(c), c};
}

// First-order side: the cell's own values and its celerity c = sqrt(g h).
[[gnu::always_inline]] inline Side cellSide(double h, double c, double q, double r, double zb, double nx, double ny) {
  return side(h, h + zb, nx * q + ny * r, nx * r - ny * q, c);
}

// First-order side of an internal edge: as cellSide, with its normal velocity from the cell's
// 1 / max(1e-16, h), formed once per cell (each cell has several edges), which the Riemann solver
// reads where the edge's step hides a side; no tangential velocity (the solver reads none).
[[gnu::always_inline]] inline Side internalCellSide(double h, double c, double inv_h, double q, double r, double zb,
                                                    double nx, double ny) {
  Side s = cellSide(h, c, q, r, zb, nx, ny);
  s.u = s.qn * inv_h;
  return s;
}

// The first-order sides of cells c0 and c1 in the two lanes of a pair, at normals (nx, ny) in
// lanes: on each lane the operations of internalCellSide. Both sides of one edge (its normal in
// both lanes), or one side of each of two edges.
[[gnu::always_inline]] inline mvEdgeSides::LaneSide sidesInLanes(const double* h, const double* celerity,
                                                                 const double* inv_h, const double* q, const double* r,
                                                                 const double* zb, std::uint64_t c0, std::uint64_t c1,
                                                                 mvEdgeSides::lanes::Pair nx,
                                                                 mvEdgeSides::lanes::Pair ny) {
  using mvEdgeSides::lanes::Pair;
  const Pair hh{h[c0], h[c1]}, qq{q[c0], q[c1]}, rr{r[c0], r[c1]}, c{celerity[c0], celerity[c1]};
  const Pair qn = nx * qq + ny * rr, rt = nx * rr - ny * qq, inv{inv_h[c0], inv_h[c1]};
  return {hh, hh + Pair{zb[c0], zb[c1]}, qn, rt, -c, c, c, qn * inv, Pair{0.0, 0.0}};
}

// Second-order side of an internal edge. The depth is the mean of the limited free surface
// minus the bottom at two points: the edge midpoint, and the point half a step of the cell's
// celerity away from it into the cell (the left cell's wave +c travels to the edge, the right
// one's -c does); dt is the step of the previous iteration. The discharges keep the cell's
// velocities on the rebuilt depth. `cel` and `inv_h` are sqrt(g h) and 1 / h of the cell's depth
// floored at 1e-16 (formed once per cell). The side's tangential velocity (which the model's
// Riemann solver does not read) is the cell's; below 1e-16 it goes with the depth, as a division
// by the floored depth gives it.
[[gnu::always_inline]] inline Side musclEvrSide(bool left, const mvEdgeSides::CellSurface& c,
                                                const mvEdgeSides::EdgeFrame& e, double dt, double cel, double inv_h) {
  const double toward = left ? 1.0 : -1.0;
  const double dx = e.xm - c.xg, dy = e.ym - c.yg;
  const double reach = toward * cel * 0.5 * dt;
  const double at_mid = c.eta + c.slope_x * dx + c.slope_y * dy - c.zb;
  const double inside = c.eta + c.slope_x * (dx - reach * e.nx) + c.slope_y * (dy - reach * e.ny) - c.zb;
  const double h_edge = ((inside > 0.0 ? inside : 0.0) + (at_mid > 0.0 ? at_mid : 0.0)) * 0.5;
  const double un = (e.nx * c.q + e.ny * c.r) * inv_h;
  const double ut = (e.nx * c.r - e.ny * c.q) * inv_h;
  Side s = side(h_edge, c.zb + h_edge, un * h_edge, h_edge * ut, std::sqrt(g * h_edge));
  s.u = un * (h_edge > dry ? 1.0 : h_edge * (1.0 / dry));
  return s;
}

// The MUSCL-EVR sides of two edges at once, edge i in lane 0 and edge i + 1 in lane 1, all left
// sides (`left`) or all right sides, of cells c0 and c1: on each lane the operations of
// musclEvrSide.
template <bool left>
[[gnu::always_inline]] inline mvEdgeSides::LaneSide musclEvrSidesOfTwoEdges(const mvEdgeSides::MusclSurfaces& s,
                                                                            std::uint64_t i, std::uint64_t c0,
                                                                            std::uint64_t c1, double dt,
                                                                            const double* cel, const double* inv_h) {
  using namespace mvEdgeSides::lanes;
  const double toward = left ? 1.0 : -1.0;
  const Pair nx = load(s.nx + i), ny = load(s.ny + i), xm = load(s.xm + i), ym = load(s.ym + i);
  const Pair q{s.q[c0], s.q[c1]}, r{s.r[c0], s.r[c1]}, c{cel[c0], cel[c1]}, inv{inv_h[c0], inv_h[c1]};
  const Pair eta{s.eta[c0], s.eta[c1]}, sx{s.sx[c0], s.sx[c1]}, sy{s.sy[c0], s.sy[c1]}, xg{s.xg[c0], s.xg[c1]},
      yg{s.yg[c0], s.yg[c1]}, zb{s.zb[c0], s.zb[c1]};
  const Pair dx = xm - xg, dy = ym - yg;
  const Pair reach = toward * c * 0.5 * dt;
  const Pair at_mid = eta + sx * dx + sy * dy - zb;
  const Pair inside = eta + sx * (dx - reach * nx) + sy * (dy - reach * ny) - zb;
  const Pair zero = both(0.0);
  const Pair h = (largest(zero, inside) + largest(zero, at_mid)) * 0.5;
  const Pair un = (nx * q + ny * r) * inv;
  const Pair ut = (nx * r - ny * q) * inv;
  const Pair celerity = root(g * h);
  const Pair thin = h > both(dry) ? both(1.0) : h * (1.0 / dry);
  return {h, zb + h, un * h, h * ut, -celerity, celerity, celerity, un * thin, zero};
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

// The right side is a dry step that the left water does not reach: only the left cell feels it,
// with the pressure of the reflection of its water (mvEdgeSides::reflectionPressure). The
// rarefaction's pressure, c*^4 / 2g with c* = c + u/2, grows with the fourth power of the speed
// into the wall and threw a film of 1 mm running at 2 m/s against a dry step back at 14 m/s.
[[gnu::noinline, gnu::cold]] inline EdgeFlux leftWall(double hL, double qL) {
  return {0.0, 0.0, 0.0, -mvEdgeSides::reflectionPressure(hL, qL / (hL > dry ? hL : dry)), 0.0};
}

// The mirror case: the left side is the dry step.
[[gnu::noinline, gnu::cold]] inline EdgeFlux rightWall(double hR, double qR) {
  return {0.0, 0.0, 0.0, 0.0, mvEdgeSides::reflectionPressure(hR, -qR / (hR > dry ? hR : dry))};
}

// The fluxes hypHllc gives for the case the states select (none for `impossible`), built in a
// value of their own: written through the caller's reference, they would be stored and read
// back around every read of the sides.
// sL, sR bound the waves of both sides and 0; the momentum flux of a side is 4.905 h^2. A side
// holds no water when its depth is at or below 1e-16, or when its cell is dry (`holdsL`,
// `holdsR` false). A second-order side of a dry cell may show the neighbours' surface above its
// bottom, and a film of a few h_min on a high bottom would be drained by the level difference
// far beyond what it holds; neither has water to give.
[[gnu::always_inline]] inline EdgeFlux hllcFluxes(RiemannCase kind, const mvEdgeSides::FluxSide& L,
                                                  const mvEdgeSides::FluxSide& R, bool holdsL, bool holdsR) {
  const double hL = L.eta - L.z;
  const double hR = R.eta - R.z;
  if (kind == RiemannCase::leftWall) return leftWall(hL, L.qn);
  if (kind == RiemannCase::rightWall) return rightWall(hR, R.qn);
  if (kind != RiemannCase::general) return {0.0, 0.0, 0.0, 0.0, 0.0};
  double sL = std::min(std::min(R.lm, 0.0), L.lm);
  double sR = std::max(std::max(R.lp, 0.0), L.lp);
  // where a level stands below the other side's bottom, the sides over the edge's higher bottom,
  // with their velocities (mvEdgeSides::starDepths); a side that holds no water there (1e-16 or
  // less) takes the other's as a dry bed, whose front runs at 2c (the model's waves do not take
  // the velocity)
  const bool hidden = mvEdgeSides::stepHidesASide(L.eta, L.z, R.eta, R.z);
  mvEdgeSides::StarDepths hs{hL, hR};
  if (hidden) {
    hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
    if (!(hs.L > dry)) sL = std::min(sL, 2.0 * R.lm);
    if (!(hs.R > dry)) sR = std::max(sR, 2.0 * L.lp);
  }
  // one division for the three quotients by sR - sL
  const double inv_D = 1.0 / (sR - sL > dry ? sR - sL : dry);
  EdgeFlux f;
  f.F1 = hidden ? (hs.L * L.u * sR - hs.R * R.u * sL + (hs.R - hs.L) * sL * sR) * inv_D
                : (L.qn * sR - R.qn * sL + (R.eta - L.eta) * sL * sR) * inv_D;
  // a side that holds no water gives none: the edge then stands as a wall for the other side
  if (f.F1 > 0.0 && !(holdsL && hL > dry)) return rightWall(hR, R.qn);
  if (f.F1 < 0.0 && !(holdsR && hR > dry)) return leftWall(hL, L.qn);
  if (!hidden) {
    const double P = g * (0.5 * (hR * hR - hL * hL) + 0.5 * (hL + hR) * (L.eta - R.eta)) * inv_D;
    f.S2_L = -sL * P;
    f.S2_R = sR * P;
    f.F2 = ((specificForce(hL) + f.S2_L) * sR - (specificForce(hR) - f.S2_R) * sL + sL * sR * (R.qn - L.qn)) * inv_D;
  } else {
    // each cell takes the pressure of its depth below the edge's bottom
    f.S2_L = -mvEdgeSides::hiddenPressure(hL, hs.L);
    f.S2_R = mvEdgeSides::hiddenPressure(hR, hs.R);
    f.F2 = (specificForce(hs.L) * sR - specificForce(hs.R) * sL + sL * sR * (hs.R * R.u - hs.L * L.u)) * inv_D;
  }
  // the tangential discharge has no flux of its own (no advection), only the waves' smoothing
  // of its jump, as the normal one has in F2, so that what crosses an edge does not depend on how
  // the edge lies. Carried with the mass flux, it crossed the edges oblique to the flow and not
  // those along it, and triangles split a uniform river into cells of 0.4 and 7 times its
  // discharge. (Written so that equal sides give +0.)
  f.F3 = (L.rt - R.rt) * -sL * sR * inv_D;
  return f;
}

// Fluxes of one internal edge for the case the states select; the fault impossibleCase (no
// fluxes) where they select none.
[[gnu::always_inline]] inline Fault hypHllc(RiemannCase kind, const mvEdgeSides::FluxSide& L,
                                            const mvEdgeSides::FluxSide& R, EdgeFlux& f, bool holdsL = true,
                                            bool holdsR = true) {
  f = hllcFluxes(kind, L, R, holdsL, holdsR);
  return kind == RiemannCase::impossible ? Fault::impossibleCase : Fault::none;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// Flux through one boundary edge (normal into the domain, F1 > 0 an inflow) of inner side `in`,
// for a condition of kind `kind` and value `value`. Refused: a Froude number outside [0, 1], the
// types "rc1" and "rc2" this model does not offer (notImplemented), and any other type (the
// rating curves among them).
inline Fault hypBoundaryFlux(const mvEdgeSides::FluxSide& in, mvBcKind kind, double value, double h_min,
                             mvEdgeSides::BoundaryFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0};
  const double zb = in.z;
  double hb = in.eta - zb, qn = in.qn, qt = in.rt;
  if (hb < h_min) {
    hb = 0.0;
    qn = 0.0;
    qt = 0.0;
  }
  const double c = in.lp > 0.0 ? in.lp : 0.0;
  const double p_in = specificForce(hb);
  assumeBcKind(kind);
  switch (kind) {
    case bcFr: {
      if (!(value >= 0.0 && value <= 1.0)) return Fault::froudeOutOfRange;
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
      // (a wall, q 0 of either sign, takes no root: the root of 0 is +0)
      const double w_crit = value > 0.0 ? 2.0 * std::pow(g * value, 0.3333333333333333) : 0.0;
      f.F2 = (w_crit > c ? w_crit : c) * (value - qn) + p_in;
      break;
    }
    case bcRc1:
    case bcRc2:
      return Fault::notImplemented;
    case bcInterp:
    case bcPowerLaw:
    case bcPhiWq:
    case bcUnknown:
      return mvEdgeSides::refusedType();
  }
  // a dry inner cell lets no water out: the edge closes, as a wall
  if (f.F1 < 0.0 && !(hb > h_min && hb > dry)) {
    f.F1 = 0.0;
    f.F2 = p_in;
  }
  f.F3 = f.F1 <= 0.0 ? f.F1 * qt / (hb > dry ? hb : dry) : 0.0;
  return Fault::none;
}

// ---------------------------------------------------------------------------------------------
// The edge states

// Inner side of every boundary edge, the same under both reconstructions. `celerity` holds
// sqrt(g h) of every cell, or is null: each side then takes its own root.
inline void boundaryStates(const V::Mesh& m, const V::CellState& s, const V::BoundaryStates& out,
                           const double* celerity = nullptr) {
  mvEdgeSides::boundaryStates(m, out, [&](std::uint64_t i, std::uint64_t c) {
    const double cel = celerity != nullptr ? celerity[c] : std::sqrt(g * s.h[c]);
    return cellSide(s.h[c], cel, s.q[c], s.r[c], m.cell_zb[c], m.edge_bnd_norm_x[i], m.edge_bnd_norm_y[i]);
  });
}

// A second-order side of a cell at or below h_min that holds `held`, shallower than the side: its
// discharges and velocities in the depth the cell holds, the rest of the side at rest. Its surface
// there is its neighbours' level, and a film of round-off depth, whose speed is bounded only by
// the fastest wet water, put that speed into a side as deep as they are.
[[gnu::noinline, gnu::cold]] inline mvEdgeSides::FluxSide inHeldDepth(mvEdgeSides::FluxSide s, double held) {
  const double share = std::max(0.0, held) / s.h;
  s.qn *= share;
  s.rt *= share;
  s.u *= share;
  s.vt *= share;
  return s;
}

// The flux of an internal edge with a side above h_min (the shared loop skips the others): a
// cell at or below h_min gives no water. With first-order sides a side's depth is its cell's
// depth; with second-order ones `cell_h` (the cell depths) tells which cells are dry, and such a
// cell's side carries its velocities in no more than the cell's depth (inHeldDepth).
[[gnu::always_inline]] inline Fault internalFlux(const mvEdgeSides::FluxSide& L, const mvEdgeSides::FluxSide& R,
                                                 const double* cell_h, double h_min, EdgeFlux& f) {
  const RiemannCase kind = riemannCase(L.z, R.z, L.eta, R.eta);
  if (kind == RiemannCase::impossible) return Fault::impossibleCase;
  if (cell_h == nullptr) return hypHllc(kind, L, R, f, L.eta - L.z > h_min, R.eta - R.z > h_min);
  const double held_L = cell_h[L.cell], held_R = cell_h[R.cell];
  const bool holdsL = held_L > h_min, holdsR = held_R > h_min;
  const bool fullL = holdsL || !(held_L < L.h), fullR = holdsR || !(held_R < R.h);
  if (fullL && fullR) return hypHllc(kind, L, R, f, holdsL, holdsR);
  return hypHllc(kind, fullL ? L : inHeldDepth(L, held_L), fullR ? R : inHeldDepth(R, held_R), f, holdsL, holdsR);
}

// The lanes of two edges (edge i in lane 0, edge i + 1 in lane 1) whose fluxes the general case
// of the solver of two edges gives: both sides above the dry bound (h_min may be below it), no
// level below the other side's bottom, and (second-order sides: `cell_h`, the cells' depths) both
// cells above h_min. A side of a dry cell may show water under second-order sides, and its cell
// gives none. Few edges of a flood are other.
[[gnu::always_inline]] inline mvEdgeSides::lanes::Mask generalLanes(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells, const double* cell_h, double h_min) {
  using namespace mvEdgeSides::lanes;
  const Pair hL = L.eta - z_l, hR = R.eta - z_r;
  // (the lanes' own comparisons: the compiler's, combined, were taken lane by lane through booleans)
  Mask general = less(both(dry), hL) & less(both(dry), hR) & ~mvEdgeSides::stepHidesASide(L.eta, z_l, R.eta, z_r);
  if (cell_h != nullptr) {
    const Pair cell_l{cell_h[cells.l0], cell_h[cells.l1]}, cell_r{cell_h[cells.r0], cell_h[cells.r1]};
    general &= less(both(h_min), cell_l) & less(both(h_min), cell_r);
  }
  return general;
}

// The general case of hypHllc on each lane (the same operations, the same values), of the sides' discharges
// qn_l, rt_l, qn_r, rt_r (the sides' own, or those a dry cell holds: hllcFluxesBesideDryCells).
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux generalFluxesOfDischarges(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, mvEdgeSides::lanes::Pair qn_l, mvEdgeSides::lanes::Pair rt_l,
    mvEdgeSides::lanes::Pair qn_r, mvEdgeSides::lanes::Pair rt_r) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0);
  const Pair hL = L.eta - z_l;
  const Pair hR = R.eta - z_r;
  const Pair sL = smallest(smallest(R.lm, zero), L.lm);
  const Pair sR = largest(largest(R.lp, zero), L.lp);
  const Pair inv_D = both(1.0) / largest(both(dry), sR - sL);
  mvEdgeSides::LaneFlux f;
  f.F1 = (qn_l * sR - qn_r * sL + (R.eta - L.eta) * sL * sR) * inv_D;
  const Pair P = g * (0.5 * (hR * hR - hL * hL) + 0.5 * (hL + hR) * (L.eta - R.eta)) * inv_D;
  f.S2_L = -sL * P;
  f.S2_R = sR * P;
  f.F2 = ((half_g * hL * hL + f.S2_L) * sR - (half_g * hR * hR - f.S2_R) * sL + sL * sR * (qn_r - qn_l)) * inv_D;
  f.F3 = (rt_l - rt_r) * -sL * sR * inv_D;
  return f;
}

[[gnu::always_inline]] inline mvEdgeSides::LaneFlux generalFluxesOfTwoEdges(const mvEdgeSides::LaneSide& L,
                                                                            const mvEdgeSides::LaneSide& R,
                                                                            mvEdgeSides::lanes::Pair z_l,
                                                                            mvEdgeSides::lanes::Pair z_r) {
  return generalFluxesOfDischarges(L, R, z_l, z_r, L.qn, L.rt, R.qn, R.rt);
}

// The fluxes of two edges at once, edge i in lane 0 and edge i + 1 in lane 1, where the four sides
// hold water above h_min (the sweep's pairs): each lane to the last bit what internalFlux (with
// the same `cell_h`) gives its edge. A lane not of the general case (generalLanes) takes
// internalFlux itself: its states are numbers, so it has a case and no fault.
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllcFluxesOfTwoEdges(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells, const double* cell_h, double h_min) {
  const mvEdgeSides::lanes::Mask general = generalLanes(L, R, z_l, z_r, cells, cell_h, h_min);
  mvEdgeSides::LaneFlux f = generalFluxesOfTwoEdges(L, R, z_l, z_r);
  const std::uint64_t left_cell[2] = {cells.l0, cells.l1}, right_cell[2] = {cells.r0, cells.r1};
  for (int k = 0; k < 2; ++k) {
    if (general[k]) continue;
    EdgeFlux one{};
    internalFlux(L.fluxSide(k, left_cell[k], z_l[k]), R.fluxSide(k, right_cell[k], z_r[k]), cell_h, h_min, one);
    f.set(k, one);
  }
  return f;
}

// hllcFluxesOfTwoEdges with its test of the lanes first: where every lane is of the general case
// (almost every pair of a flood) the general fluxes alone, and the lanes' test by one test of their
// bits. (Tested lane by lane after the fluxes were formed, the sweep kept every pair's sides and
// fluxes in memory.)
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllcFluxesOfTwoEdgesGeneralFirst(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells, const double* cell_h, double h_min) {
  if (__builtin_expect(mvEdgeSides::lanes::all(generalLanes(L, R, z_l, z_r, cells, cell_h, h_min)), 1))
    return generalFluxesOfTwoEdges(L, R, z_l, z_r);
  return hllcFluxesOfTwoEdges(L, R, z_l, z_r, cells, cell_h, h_min);
}

// hllcFluxesOfTwoEdges under second-order sides for the sweep's pairs beside dry cells, whose lanes
// may be any numbers: each lane to the last bit what internalFlux gives its edge. A lane beside a
// cell that holds no water keeps the general case in lanes where internalFlux takes it there (no
// level below the other side's bottom, and the mass flux leaving no side that gives no water), on
// the sides as internalFlux carries them (a side deeper than its dry cell holds in that depth:
// inHeldDepth); any other lane takes internalFlux itself.
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllcFluxesBesideDryCells(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells, const double* cell_h, double h_min) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0), none = both(dry), wet = both(h_min);
  const Pair held_l{cell_h[cells.l0], cell_h[cells.l1]}, held_r{cell_h[cells.r0], cell_h[cells.r1]};
  const Mask holdsL = less(wet, held_l), holdsR = less(wet, held_r);
  const Mask fullL = holdsL | ~less(held_l, L.h), fullR = holdsR | ~less(held_r, R.h);
  // (the discharges apart, the sides as they came: a lane left to internalFlux takes those)
  Pair qn_l = L.qn, rt_l = L.rt, qn_r = R.qn, rt_r = R.rt;
  if (!all(fullL & fullR)) {
    // (inHeldDepth's discharges; the general case reads no velocity)
    const Pair share_l = largest(zero, held_l) / L.h, share_r = largest(zero, held_r) / R.h;
    qn_l = select(fullL, qn_l, qn_l * share_l);
    rt_l = select(fullL, rt_l, rt_l * share_l);
    qn_r = select(fullR, qn_r, qn_r * share_r);
    rt_r = select(fullR, rt_r, rt_r * share_r);
  }
  mvEdgeSides::LaneFlux f = generalFluxesOfDischarges(L, R, z_l, z_r, qn_l, rt_l, qn_r, rt_r);
  const Pair hL = L.eta - z_l, hR = R.eta - z_r;
  // (depths that are numbers, no side hidden: the general case; a side gives water where its cell
  // holds some and it stands above the dry bound)
  const Mask givesL = holdsL & less(none, hL), givesR = holdsR & less(none, hR);
  const Mask general = lessOrEqual(hL, hL) & lessOrEqual(hR, hR) &
                       ~mvEdgeSides::stepHidesASide(L.eta, z_l, R.eta, z_r) & ~(less(zero, f.F1) & ~givesL) &
                       ~(less(f.F1, zero) & ~givesR);
  if (!all(general)) {
    const std::uint64_t left_cell[2] = {cells.l0, cells.l1}, right_cell[2] = {cells.r0, cells.r1};
    for (int k = 0; k < 2; ++k) {
      if (general[k]) continue;
      EdgeFlux one{};
      internalFlux(L.fluxSide(k, left_cell[k], z_l[k]), R.fluxSide(k, right_cell[k], z_r[k]), cell_h, h_min, one);
      f.set(k, one);
    }
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
// The bundle the layer's sweep takes (mvFlowModel::sweepKernels)

// The arrays a pass of MUSCL-EVR sides reads (c, inv_h: sqrt(g h) and 1 / max(1e-16, h) of every
// cell; dt the step the sides are built for), with the cells' depths, which tell the solver the
// dry cells under second-order sides, and h_min. A first-order pass reads mvEdgeSides'.
using mvEdgeSides::FirstOrderArrays;
struct MusclArrays {
  mvEdgeSides::MusclSurfaces s;
  double dt;
  const double *c, *inv_h, *cell_h;
  double h_min;
};

// What the boundary flux reads: h_min.
struct BoundaryArrays {
  double h_min;
};

// The model's edge kernels: its sides of each order, its Riemann solver and their twins of two
// edges (the sweep's), and its boundary flux (the boundary loop's). A variant derives from it and
// replaces one (see docs/developing.md).
struct EdgeKernels {
  using TwoLanes = EdgeKernels;
  using FluxSide = mvEdgeSides::FluxSide;
  using LaneSide = mvEdgeSides::LaneSide;
  using Pair = mvEdgeSides::lanes::Pair;

  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const FirstOrderArrays& a, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    using mvEdgeSides::lanes::both;
    const LaneSide s = sidesInLanes(a.h, a.c, a.inv_h, a.q, a.r, a.zb, L, R, both(a.nx[i]), both(a.ny[i]));
    return {s.lane(0), s.lane(1)};
  }
  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const MusclArrays& a, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    return {musclEvrSide(true, a.s.cell(L), a.s.edge(i), a.dt, a.c[L], a.inv_h[L]),
            musclEvrSide(false, a.s.cell(R), a.s.edge(i), a.dt, a.c[R], a.inv_h[R])};
  }
  // (first-order sides: a side's depth is its cell's)
  [[gnu::always_inline]] static Fault flux(const FirstOrderArrays& a, std::uint64_t, const FluxSide& left,
                                           const FluxSide& right, EdgeFlux& f) {
    return internalFlux(left, right, nullptr, a.h_min, f);
  }
  [[gnu::always_inline]] static Fault flux(const MusclArrays& a, std::uint64_t, const FluxSide& left,
                                           const FluxSide& right, EdgeFlux& f) {
    return internalFlux(left, right, a.cell_h, a.h_min, f);
  }

  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const FirstOrderArrays& a, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    using mvEdgeSides::lanes::load;
    const Pair nx = load(a.nx + i), ny = load(a.ny + i);
    return {sidesInLanes(a.h, a.c, a.inv_h, a.q, a.r, a.zb, L0, L1, nx, ny),
            sidesInLanes(a.h, a.c, a.inv_h, a.q, a.r, a.zb, R0, R1, nx, ny)};
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const MusclArrays& a, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    return {musclEvrSidesOfTwoEdges<true>(a.s, i, L0, L1, a.dt, a.c, a.inv_h),
            musclEvrSidesOfTwoEdges<false>(a.s, i, R0, R1, a.dt, a.c, a.inv_h)};
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdges(const FirstOrderArrays& a, std::uint64_t,
                                                                     const LaneSide& left, const LaneSide& right,
                                                                     Pair z_l, Pair z_r,
                                                                     const mvEdgeSides::TwoEdgeCells& cells) {
    return hllcFluxesOfTwoEdgesGeneralFirst(left, right, z_l, z_r, cells, nullptr, a.h_min);
  }
  // The lanes of fluxes f of hllcFluxesOfTwoEdges (first-order sides; null: before them, every lane
  // of numbers) that are internalFlux's to the last bit although a side is at or below h_min: those it gave to
  // internalFlux itself (a side at or below the dry bound, a level below the other side's bottom), and those of its
  // general case unless the mass flux leaves the side at or below h_min (internalFlux then closes
  // the edge, as a wall). Depths that are not numbers leave the lane to the one-edge solver.
  [[gnu::always_inline]] static mvEdgeSides::lanes::Mask lanesBesideDryCells(const FirstOrderArrays& a,
                                                                             const LaneSide& left,
                                                                             const LaneSide& right, Pair z_l, Pair z_r,
                                                                             const mvEdgeSides::LaneFlux* f) {
    using namespace mvEdgeSides::lanes;
    const Pair hL = left.eta - z_l, hR = right.eta - z_r, wet = both(a.h_min), zero = both(0.0);
    const Mask numbers = lessOrEqual(hL, hL) & lessOrEqual(hR, hR);
    const Mask general =
        less(both(dry), hL) & less(both(dry), hR) & ~mvEdgeSides::stepHidesASide(left.eta, z_l, right.eta, z_r);
    if (f == nullptr) return numbers;
    const Mask closes = (lessOrEqual(hL, wet) & less(zero, f->F1)) | (lessOrEqual(hR, wet) & less(f->F1, zero));
    return numbers & ~(general & closes);
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdges(const MusclArrays& a, std::uint64_t,
                                                                     const LaneSide& left, const LaneSide& right,
                                                                     Pair z_l, Pair z_r,
                                                                     const mvEdgeSides::TwoEdgeCells& cells) {
    return hllcFluxesOfTwoEdgesGeneralFirst(left, right, z_l, z_r, cells, a.cell_h, a.h_min);
  }
  // Beside dry cells (the sweep's rest of a run) under second-order sides: every lane of numbers is
  // the one-edge solver's, through the solver of two edges that the rest takes there
  // (hllcFluxesBesideDryCells); depths that are not numbers leave the pair to the one-edge solver,
  // which reports their fault.
  [[gnu::always_inline]] static mvEdgeSides::lanes::Mask lanesBesideDryCells(const MusclArrays&, const LaneSide& left,
                                                                             const LaneSide& right, Pair z_l, Pair z_r,
                                                                             const mvEdgeSides::LaneFlux*) {
    using namespace mvEdgeSides::lanes;
    const Pair hL = left.eta - z_l, hR = right.eta - z_r;
    return lessOrEqual(hL, hL) & lessOrEqual(hR, hR);
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdgesBesideDryCells(
      const MusclArrays& a, std::uint64_t, const LaneSide& left, const LaneSide& right, Pair z_l, Pair z_r,
      const mvEdgeSides::TwoEdgeCells& cells) {
    using namespace mvEdgeSides::lanes;
    // (four cells that hold water: the wet pairs' solver)
    const double* h = a.cell_h;
    const Pair wet = both(a.h_min);
    if (all(less(wet, Pair{h[cells.l0], h[cells.l1]}) & less(wet, Pair{h[cells.r0], h[cells.r1]})))
      return hllcFluxesOfTwoEdgesGeneralFirst(left, right, z_l, z_r, cells, a.cell_h, a.h_min);
    return hllcFluxesBesideDryCells(left, right, z_l, z_r, cells, a.cell_h, a.h_min);
  }

  // the cells' bottoms the sides read (the sweep reads a pair's through the same pointer)
  static const double* bottoms(const FirstOrderArrays& a) { return a.zb; }
  static const double* bottoms(const MusclArrays& a) { return a.s.zb; }

  // (no rating curve is read at a level: those types are not boundaries of this model)
  static constexpr bool rating_curves_at_level = false;
  [[gnu::always_inline]] static Fault boundaryFlux(const BoundaryArrays& a, std::uint64_t, const FluxSide& in,
                                                   mvBcKind kind, double value, mvEdgeSides::BoundaryFlux& f) {
    return hypBoundaryFlux(in, kind, value, a.h_min, f);
  }
};

}  // namespace mvLiswesKernels

#endif
