#ifndef MV_SWES_KERNELS_H
#define MV_SWES_KERNELS_H

// The kernels that are the shallow-water model's own: edge states, Riemann solver and boundary
// flux, as plain functions of one edge's sides (mvEdgeSides.h) that the shared edge loops call
// (the shared finite-volume kernels are in mvFiniteVolume.h). They allocate nothing, call
// nothing virtual and compare no text. Terms are summed in a fixed order, since the rounding of
// the results depends on it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvSwesKernels {

using mvFiniteVolume::eps;
using mvFiniteVolume::g;
using mvFiniteVolume::half_g;
namespace V = mvModelViews;

inline double lambdaMinus(const double& u, const double& c) { return u - c; }
inline double lambdaPlus(const double& u, const double& c) { return u + c; }
inline double specificForce(const double& u, const double& h) { return h * u * u + half_g * h * h; }
inline double hypHCritical(const double& q) { return std::pow(q * q / g, 0.3333333333333333); }

// ---------------------------------------------------------------------------------------------
// Edge states

using mvEdgeSides::Side;

// First-order side of cell values (h, q, r, zb) and celerity c = sqrt(g h) seen from an edge of
// normal (nx, ny).
[[gnu::always_inline]] inline Side sideState(double h, double c, double q, double r, double zb, double nx, double ny) {
  Side s;
  s.h = h;
  s.eta = h + zb;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  const double u = s.qn / std::max(eps, h);
  s.lm = lambdaMinus(u, c);
  s.lp = lambdaPlus(u, c);
  s.lmax = lambdaPlus(std::fabs(u), c);
  return s;
}

// First-order side of an internal edge: as sideState, with the cell's 1 / max(eps, h) formed once
// per cell (each cell has several edges), and the side's velocities for the Riemann solver.
[[gnu::always_inline]] inline Side internalSide(double h, double c, double inv_h, double q, double r, double zb,
                                                double nx, double ny) {
  Side s = mvEdgeSides::sideWithVelocities(h, inv_h, q, r, zb, nx, ny);
  s.lm = lambdaMinus(s.u, c);
  s.lp = lambdaPlus(s.u, c);
  s.lmax = lambdaPlus(std::fabs(s.u), c);
  return s;
}

// sqrt(g h) and 1 / max(eps, h) of every cell (the layer's pass, shared with the other models).
using mvFiniteVolume::cellCeleritiesAndInverses;

// Boundary-edge states (the same under both reconstructions). `celerity` holds sqrt(g h) of
// every cell, or is null: each side then takes its own root.
inline void boundaryStates(const V::Mesh& m, const V::CellState& s, const V::BoundaryStates& out,
                           const double* celerity = nullptr) {
  const double *h = s.h.data(), *q = s.q.data(), *r = s.r.data(), *zb = m.cell_zb.data();
  const double *nx = m.edge_bnd_norm_x.data(), *ny = m.edge_bnd_norm_y.data();
  mvEdgeSides::boundaryStates(m, out, [&](std::uint64_t i, std::uint64_t c) {
    const double cel = celerity != nullptr ? celerity[c] : std::sqrt(g * h[c]);
    return sideState(h[c], cel, q[c], r[c], zb[c], nx[i], ny[i]);
  });
}

// MUSCL-EVR side state: the depth is rebuilt from the limited free surface (eta + slopes) at
// the points reached from the edge midpoint, half a step back along the two characteristics.
// Only speeds that carry the cell's state toward the edge shift the point. `cel` and `inv_hp` are
// sqrt(g hp) and 1 / hp of the cell's depth floored at eps, hp (formed once per cell). The side's
// velocities are the cell's: its discharges are the cell's velocities times the rebuilt depth;
// below eps they go with the depth, as a division by the floored depth gives them.
[[gnu::always_inline]] inline Side musclEvrSide(bool left, const mvEdgeSides::CellSurface& c,
                                                const mvEdgeSides::EdgeFrame& e, double dt, double cel, double inv_hp) {
  const double un = (e.nx * c.q + e.ny * c.r) * inv_hp;
  const double ut = (e.nx * c.r - e.ny * c.q) * inv_hp;
  const double lm = lambdaMinus(un, cel);
  const double lp = lambdaPlus(un, cel);
  const double dm = (left ? std::max(0.0, lm) : std::min(0.0, lm)) * 0.5 * dt;
  const double dp = (left ? std::max(0.0, lp) : std::min(0.0, lp)) * 0.5 * dt;
  const double depth_p =
      std::max(0.0, c.eta + c.slope_x * (e.xm - c.xg - dp * e.nx) + c.slope_y * (e.ym - c.yg - dp * e.ny) - c.zb);
  const double depth_m =
      std::max(0.0, c.eta + c.slope_x * (e.xm - c.xg - dm * e.nx) + c.slope_y * (e.ym - c.yg - dm * e.ny) - c.zb);
  Side s;
  s.h = (depth_p + depth_m) * 0.5;
  s.eta = c.zb + s.h;
  s.qn = un * s.h;
  s.rt = s.h * ut;
  const double thin = s.h < eps ? s.h * (1.0 / eps) : 1.0;
  s.u = un * thin;
  s.vt = ut * thin;
  const double cs = std::sqrt(g * s.h);
  s.lm = lambdaMinus(s.u, cs);
  s.lp = lambdaPlus(s.u, cs);
  s.lmax = lambdaPlus(std::fabs(s.u), cs);
  return s;
}

// Both sides of an internal edge at once, left cell a in lane 0 and right cell b in lane 1: on
// each lane the operations of internalSide (first order) or musclEvrSide (second order), in the
// same order, so that each side is theirs to the last bit with half the operations.
[[gnu::always_inline]] inline mvEdgeSides::Sides sidesOfLanes(mvEdgeSides::lanes::Pair h, mvEdgeSides::lanes::Pair eta,
                                                              mvEdgeSides::lanes::Pair qn, mvEdgeSides::lanes::Pair rt,
                                                              mvEdgeSides::lanes::Pair u, mvEdgeSides::lanes::Pair vt,
                                                              mvEdgeSides::lanes::Pair c) {
  using namespace mvEdgeSides::lanes;
  const Pair lm = u - c, lp = u + c, lmax = magnitude(u) + c;
  return {Side{h[0], eta[0], qn[0], rt[0], lm[0], lp[0], lmax[0], u[0], vt[0]},
          Side{h[1], eta[1], qn[1], rt[1], lm[1], lp[1], lmax[1], u[1], vt[1]}};
}

[[gnu::always_inline]] inline mvEdgeSides::Sides internalSides(const double* h, const double* c, const double* inv_h,
                                                               const double* q, const double* r, const double* zb,
                                                               std::uint64_t a, std::uint64_t b, double nx, double ny) {
  using mvEdgeSides::lanes::Pair;
  const Pair hh{h[a], h[b]}, qq{q[a], q[b]}, rr{r[a], r[b]}, inv{inv_h[a], inv_h[b]};
  const Pair qn = nx * qq + ny * rr;
  const Pair rt = nx * rr - ny * qq;
  return sidesOfLanes(hh, hh + Pair{zb[a], zb[b]}, qn, rt, qn * inv, rt * inv, Pair{c[a], c[b]});
}

// The first-order sides of two edges at once (edge i of cells a0 | b0 in lane 0, edge i + 1 of cells
// a1 | b1 in lane 1): on each lane the operations of internalSide.
[[gnu::always_inline]] inline mvEdgeSides::LaneSide sidesOfTwoEdges(const double* h, const double* c,
                                                                    const double* inv_h, const double* q,
                                                                    const double* r, const double* zb, std::uint64_t c0,
                                                                    std::uint64_t c1, mvEdgeSides::lanes::Pair nx,
                                                                    mvEdgeSides::lanes::Pair ny) {
  using mvEdgeSides::lanes::Pair;
  const Pair hh{h[c0], h[c1]}, qq{q[c0], q[c1]}, rr{r[c0], r[c1]}, inv{inv_h[c0], inv_h[c1]}, cc{c[c0], c[c1]};
  const Pair qn = nx * qq + ny * rr;
  const Pair rt = nx * rr - ny * qq;
  const Pair u = qn * inv;
  return {hh, hh + Pair{zb[c0], zb[c1]}, qn, rt, u - cc, u + cc, mvEdgeSides::lanes::magnitude(u) + cc, u, rt * inv};
}

[[gnu::always_inline]] inline mvEdgeSides::LaneSides internalSidesOfTwoEdges(
    const double* h, const double* c, const double* inv_h, const double* q, const double* r, const double* zb,
    const double* nx, const double* ny, std::uint64_t i, std::uint64_t a0, std::uint64_t b0, std::uint64_t a1,
    std::uint64_t b1) {
  using namespace mvEdgeSides::lanes;
  const Pair nxs = load(nx + i), nys = load(ny + i);
  return {sidesOfTwoEdges(h, c, inv_h, q, r, zb, a0, a1, nxs, nys),
          sidesOfTwoEdges(h, c, inv_h, q, r, zb, b0, b1, nxs, nys)};
}

[[gnu::always_inline]] inline mvEdgeSides::Sides musclEvrSides(const mvEdgeSides::CellSurface& a,
                                                               const mvEdgeSides::CellSurface& b,
                                                               const mvEdgeSides::EdgeFrame& e, double dt,
                                                               const double* cel, const double* inv_hp,
                                                               std::uint64_t ca, std::uint64_t cb) {
  using namespace mvEdgeSides::lanes;
  const Pair q{a.q, b.q}, r{a.r, b.r}, c{cel[ca], cel[cb]}, inv{inv_hp[ca], inv_hp[cb]};
  const Pair un = (e.nx * q + e.ny * r) * inv;
  const Pair ut = (e.nx * r - e.ny * q) * inv;
  const Pair lm = un - c, lp = un + c;
  // the left side takes the speeds toward the edge that are positive, the right side the negative
  const Pair zero = both(0.0);
  const Pair to_m{largest(zero, lm)[0], smallest(zero, lm)[1]};
  const Pair to_p{largest(zero, lp)[0], smallest(zero, lp)[1]};
  const Pair dm = to_m * 0.5 * dt;
  const Pair dp = to_p * 0.5 * dt;
  const Pair eta{a.eta, b.eta}, sx{a.slope_x, b.slope_x}, sy{a.slope_y, b.slope_y}, xg{a.xg, b.xg}, yg{a.yg, b.yg},
      zb{a.zb, b.zb};
  const Pair depth_p = largest(zero, eta + sx * (e.xm - xg - dp * e.nx) + sy * (e.ym - yg - dp * e.ny) - zb);
  const Pair depth_m = largest(zero, eta + sx * (e.xm - xg - dm * e.nx) + sy * (e.ym - yg - dm * e.ny) - zb);
  const Pair h = (depth_p + depth_m) * 0.5;
  const Pair thin = h < both(eps) ? h * (1.0 / eps) : both(1.0);
  const Pair gh = g * h;
  return sidesOfLanes(h, zb + h, un * h, h * ut, un * thin, ut * thin, root(gh));
}

// The MUSCL-EVR sides of two edges at once, edge i in lane 0 and edge i + 1 in lane 1, all left sides
// (`left`) or all right sides of cells c0 and c1: on each lane the operations of musclEvrSide.
template <bool left>
[[gnu::always_inline]] inline mvEdgeSides::LaneSide musclEvrSidesOfTwoEdges(const mvEdgeSides::MusclSurfaces& s,
                                                                            std::uint64_t i, std::uint64_t c0,
                                                                            std::uint64_t c1, double dt,
                                                                            const double* cel, const double* inv_hp) {
  using namespace mvEdgeSides::lanes;
  const Pair nx = load(s.nx + i), ny = load(s.ny + i);
  const Pair q{s.q[c0], s.q[c1]}, r{s.r[c0], s.r[c1]}, c{cel[c0], cel[c1]}, inv{inv_hp[c0], inv_hp[c1]};
  const Pair un = (nx * q + ny * r) * inv;
  const Pair ut = (nx * r - ny * q) * inv;
  const mvEdgeSides::MusclDepths d = mvEdgeSides::musclDepthsOfTwoEdges<left>(s, i, c0, c1, dt, un - c, un + c);
  const Pair h = d.h, zb = d.zb;
  const Pair thin = h < both(eps) ? h * (1.0 / eps) : both(1.0);
  const Pair gh = g * h;
  const Pair cs = root(gh);
  const Pair u = un * thin;
  return {h, zb + h, un * h, h * ut, u - cs, u + cs, magnitude(u) + cs, u, ut * thin};
}

[[gnu::always_inline]] inline mvEdgeSides::LaneSides musclEvrSidesOfTwoEdges(const mvEdgeSides::MusclSurfaces& s,
                                                                             double dt, const double* cel,
                                                                             const double* inv_hp, std::uint64_t i,
                                                                             std::uint64_t a0, std::uint64_t b0,
                                                                             std::uint64_t a1, std::uint64_t b1) {
  return {musclEvrSidesOfTwoEdges<true>(s, i, a0, a1, dt, cel, inv_hp),
          musclEvrSidesOfTwoEdges<false>(s, i, b0, b1, dt, cel, inv_hp)};
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges (HLL type, of the sides over the edge's higher bottom)

// The slowest and the fastest wave speed of an edge (s_L <= 0 <= s_R).
struct WaveSpeeds {
  double s_L, s_R;
};

// The HLL fluxes of two sides under the wave speeds speeds(L, R) gives (a WaveSpeeds): the
// family's one kernel of given speeds, to which hllcFluxes gives the model's speeds and a variant
// others (Rusanov's: -s, s). An edge with both sides at or below h_min passes nothing, and a dry
// side whose bottom the other side's water does not overtop is a wall for that water: no wave
// crosses them, and `speeds` is not asked; the water presses on the wall with the reflection
// pressure of its depth and of its velocity toward the wall (mvEdgeSides::reflectionPressure). The
// fluxes are built in a value of their own: written through the caller's reference, they would be
// stored and read back around every read of the sides.
template <class Speeds>
[[gnu::always_inline]] inline mvEdgeSides::EdgeFlux hllFluxes(const mvEdgeSides::FluxSide& L,
                                                              const mvEdgeSides::FluxSide& R, double h_min,
                                                              Speeds&& speeds) {
  const double h_L = L.eta - L.z;
  const double h_R = R.eta - R.z;
  mvEdgeSides::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
  if (h_L <= h_min && h_R <= h_min) return f;
  // the left cell is a dry step the right water does not overtop: a wall for the right cell
  if (h_L <= h_min && R.eta <= L.z + h_min) {
    f.S2_R = mvEdgeSides::reflectionPressure(h_R, -R.qn / std::max(eps, h_R));
    return f;
  }
  if (h_R <= h_min && L.eta <= R.z + h_min) {
    f.S2_L = -mvEdgeSides::reflectionPressure(h_L, L.qn / std::max(eps, h_L));
    return f;
  }
  const WaveSpeeds s = speeds(L, R);
  if (!mvEdgeSides::stepHidesASide(L.eta, L.z, R.eta, R.z)) {
    // both levels top both bottoms: the flux written on the levels, the bed's force g dz times the
    // mean depth shared by the waves
    const double s_L = s.s_L, s_R = s.s_R;
    // one division for the three quotients by s_R - s_L
    const double inv_D = 1.0 / std::max(eps, s_R - s_L);
    f.F1 = (s_R * L.qn - s_L * R.qn + s_L * s_R * (R.eta - L.eta)) * inv_D;
    const double P = g * ((L.eta - R.eta) * (h_L + h_R) * 0.5 + (h_R * h_R - h_L * h_L) * 0.5) * inv_D;
    f.S2_L = -s_L * P;
    f.S2_R = s_R * P;
    // the sides' velocities, formed with their depths
    // (where the higher cell holds less than the step, of the sides over the higher bottom)
    double dq = R.qn - L.qn;
    if (mvEdgeSides::upperThinnerThanStep(L.eta, L.z, R.eta, R.z)) {
      const mvEdgeSides::StarDepths hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
      dq = hs.R * R.u - hs.L * L.u;
    }
    f.F2 =
        ((specificForce(L.u, h_L) + f.S2_L) * s_R - (specificForce(R.u, h_R) - f.S2_R) * s_L + dq * s_L * s_R) * inv_D;
  } else {
    // a level below the other side's bottom: the sides over the edge's higher bottom, with their
    // velocities (mvEdgeSides::starDepths); a side that holds no more than h_min there takes the
    // other's as a dry bed (mvEdgeSides::dryBedSpeed)
    const mvEdgeSides::StarDepths hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
    const double s_L = hs.L > h_min ? s.s_L : std::min(s.s_L, mvEdgeSides::dryBedSpeed(R.lm, R.u));
    const double s_R = hs.R > h_min ? s.s_R : std::max(s.s_R, mvEdgeSides::dryBedSpeed(L.lp, L.u));
    const double inv_D = 1.0 / std::max(eps, s_R - s_L);
    const double qs_L = hs.L * L.u, qs_R = hs.R * R.u;
    f.F1 = (s_R * qs_L - s_L * qs_R + s_L * s_R * (hs.R - hs.L)) * inv_D;
    f.F2 = (specificForce(L.u, hs.L) * s_R - specificForce(R.u, hs.R) * s_L + (qs_R - qs_L) * s_L * s_R) * inv_D;
    // each cell takes the pressure of its depth below the edge's bottom
    f.S2_L = -mvEdgeSides::hiddenPressure(h_L, hs.L);
    f.S2_R = mvEdgeSides::hiddenPressure(h_R, hs.R);
  }
  // the tangential discharge goes with the mass flux, from its upwind side (a choice of value,
  // not a branch: its sign changes from edge to edge)
  const double vt = f.F1 >= 0.0 ? L.vt : R.vt;
  f.F3 = f.F1 * vt;
  return f;
}

// The model's fluxes: hllFluxes under the slowest and the fastest of the sides' speeds and 0.
[[gnu::always_inline]] inline mvEdgeSides::EdgeFlux hllcFluxes(const mvEdgeSides::FluxSide& L,
                                                               const mvEdgeSides::FluxSide& R, double h_min) {
  return hllFluxes(L, R, h_min, [](const mvEdgeSides::FluxSide& l, const mvEdgeSides::FluxSide& r) {
    return WaveSpeeds{std::min(l.lm, std::min(0.0, r.lm)), std::max(l.lp, std::max(0.0, r.lp))};
  });
}

// hllFluxes of two edges whose four sides hold water above h_min (its HLL case), one edge in each
// lane, each lane to the last bit as hllFluxes under the same speeds. z_l, z_r: the bottoms of the
// left and right cells.
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllFluxesOfTwoEdges(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, mvEdgeSides::lanes::Pair s_L, mvEdgeSides::lanes::Pair s_R, double h_min) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0);
  const Pair h_L = L.eta - z_l;
  const Pair h_R = R.eta - z_r;
  const Pair inv_D = both(1.0) / largest(both(eps), s_R - s_L);
  mvEdgeSides::LaneFlux f;
  f.F1 = (s_R * L.qn - s_L * R.qn + s_L * s_R * (R.eta - L.eta)) * inv_D;
  const Pair P = g * ((L.eta - R.eta) * (h_L + h_R) * 0.5 + (h_R * h_R - h_L * h_L) * 0.5) * inv_D;
  f.S2_L = -s_L * P;
  f.S2_R = s_R * P;
  const Pair force_L = h_L * L.u * L.u + half_g * h_L * h_L;
  const Pair force_R = h_R * R.u * R.u + half_g * h_R * h_R;
  Pair dq = R.qn - L.qn;
  // (a step of the bed that asks the sides over the higher bottom is rare: one test of both cases)
  const Mask thin = mvEdgeSides::upperThinnerThanStep(L.eta, z_l, R.eta, z_r);
  const Mask hidden = mvEdgeSides::stepHidesASide(L.eta, z_l, R.eta, z_r);
  if (__builtin_expect(any(thin | hidden), 0)) {
    const mvEdgeSides::LaneStarDepths hs = mvEdgeSides::starDepths(L.eta, z_l, R.eta, z_r);
    dq = thin ? hs.R * R.u - hs.L * L.u : dq;
    f.F2 = ((force_L + f.S2_L) * s_R - (force_R - f.S2_R) * s_L + dq * s_L * s_R) * inv_D;
    const Pair wet = both(h_min);
    const Pair t_L = hs.L > wet ? s_L : smallest(s_L, mvEdgeSides::dryBedSpeed(R.lm, R.u));
    const Pair t_R = hs.R > wet ? s_R : largest(s_R, mvEdgeSides::dryBedSpeed(L.lp, L.u));
    const Pair inv_E = both(1.0) / largest(both(eps), t_R - t_L);
    const Pair qs_L = hs.L * L.u, qs_R = hs.R * R.u;
    const Pair hforce_L = hs.L * L.u * L.u + half_g * hs.L * hs.L;
    const Pair hforce_R = hs.R * R.u * R.u + half_g * hs.R * hs.R;
    f.F1 = hidden ? (t_R * qs_L - t_L * qs_R + t_L * t_R * (hs.R - hs.L)) * inv_E : f.F1;
    f.F2 = hidden ? (hforce_L * t_R - hforce_R * t_L + (qs_R - qs_L) * t_L * t_R) * inv_E : f.F2;
    f.S2_L = hidden ? -mvEdgeSides::hiddenPressure(h_L, hs.L) : f.S2_L;
    f.S2_R = hidden ? mvEdgeSides::hiddenPressure(h_R, hs.R) : f.S2_R;
  } else {
    f.F2 = ((force_L + f.S2_L) * s_R - (force_R - f.S2_R) * s_L + dq * s_L * s_R) * inv_D;
  }
  f.F3 = f.F1 * (f.F1 >= zero ? L.vt : R.vt);
  return f;
}

// hllcFluxes of two edges whose four sides hold water, as hllFluxesOfTwoEdges under its speeds.
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllcFluxesOfTwoEdges(const mvEdgeSides::LaneSide& L,
                                                                         const mvEdgeSides::LaneSide& R,
                                                                         mvEdgeSides::lanes::Pair z_l,
                                                                         mvEdgeSides::lanes::Pair z_r, double h_min) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0);
  return hllFluxesOfTwoEdges(L, R, z_l, z_r, smallest(L.lm, smallest(zero, R.lm)), largest(L.lp, largest(zero, R.lp)),
                             h_min);
}

// Fluxes of an internal edge; no state makes it fail.
[[gnu::always_inline]] inline mvEdgeSides::Fault hypHllc(const mvEdgeSides::FluxSide& L, const mvEdgeSides::FluxSide& R,
                                                         double h_min, mvEdgeSides::EdgeFlux& f) {
  f = hllcFluxes(L, R, h_min);
  return mvEdgeSides::Fault::none;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// The fluxes F1, F2 of a depth h_star held at a boundary edge whose inner side has depth h, normal
// discharge q_n, speed lambda >= 0 and specific force P0. A held depth feeds at most critical flow:
// the wet formula takes its speed from the inner cell, and into a cell shallower than the held
// depth it would let in more, and more the longer the cell stays shallow, so that the inflow grew
// with every step (and depended on the Courant number and the cell size).
[[gnu::always_inline]] inline void heldDepthFlux(double h_star, double h, double q_n, double lambda, double P0,
                                                 double h_min, double& F1, double& F2) {
  const double c_star = std::sqrt(g * h_star);
  if (h > h_min) {
    F1 = q_n + lambda * (h_star - h);
    F2 = P0 + lambda * (F1 - q_n);
  }
  if (!(h > h_min) || F1 > h_star * c_star) {
    F1 = h_star * c_star;
    F2 = specificForce(c_star, h_star);
  }
}

// Flux through one boundary edge of inner side `in` (bottom, level, discharges, lambda+), for a
// condition of kind `kind` and current value `value`. F1 counts into the domain.
inline mvEdgeSides::Fault hypBoundaryFlux(const mvEdgeSides::FluxSide& side, mvBcKind kind, double value, double h_min,
                                          mvEdgeSides::BoundaryFlux& f) {
  using mvEdgeSides::Fault;
  const double z = side.z;
  const mvEdgeSides::InnerSide in = mvEdgeSides::boundaryInnerSide(side.eta, z, side.qn, side.rt, h_min);
  const double h = in.h, q_n = in.qn, r_t = in.rt, h_f = in.h_f;
  const double u = q_n / h_f;
  const double lambda = std::max(0.0, side.lp);
  const double P0 = specificForce(u, h);
  double F1 = 0.0, F2 = 0.0, F3 = 0.0;
  assumeBcKind(kind);
  switch (kind) {
    case bcH:
    case bcZ:
      heldDepthFlux(kind == bcH ? (value >= 0.0 ? value : 0.0) : std::max(0.0, value - z), h, q_n, lambda, P0, h_min,
                    F1, F2);
      break;
    case bcInterp:
    case bcPowerLaw:
      // As at a critical end: an inner flow that leaves at or above its celerity takes no wave
      // from outside, and leaves with its own flux. The curve's discharge would hold the last
      // cell at the critical depth of its flow, above the normal depth of a steep channel.
      if (h > h_min && -u >= std::sqrt(g * h_f)) {
        F1 = q_n;
        F2 = P0;
        break;
      }
      [[fallthrough]];
    case bcQ: {
      F1 = value;
      // (a wall, value 0 of either sign, has c_c = +0 without the root: pow(+-0, 1/3) is +0)
      const double c_c = value > 0.0 ? std::pow(g * value, 0.3333333333333333) : 0.0;
      F2 = P0 + std::max(2.0 * c_c, lambda) * (value - q_n);
      break;
    }
    case bcFr: {
      if (value < 0.0 || value > 1.0) return Fault::froudeOutOfRange;
      const double c = std::sqrt(g * h_f);
      const double U = std::max(0.0, (u - 2.0 * c) / (-value - 2.0));
      // An inner flow that leaves at or above its celerity takes no wave from outside: it
      // leaves with its own flux. The outgoing invariant would give a boundary celerity far
      // above that of a thin fast front and drain its cell dry. Froude 0 stays a closed end.
      F1 = value > 0.0 && -u >= c ? q_n : U * U / g * (-value * U);
      F2 = P0 + lambda * (F1 - q_n);
      break;
    }
    case bcRc1:
    case bcRc2:
    case bcPhiWq:
    case bcUnknown:
      return mvEdgeSides::refusedType();
  }
  if (F1 > 0.0) F3 = 0.0;
  else
    F3 = F1 * r_t / std::max(eps, h);
  f = {F1, F2, F3, 0.0};
  return Fault::none;
}

// ---------------------------------------------------------------------------------------------
// The bundle the layer's sweep takes (mvFlowModel::sweepKernels)

// The arrays a pass of first-order sides reads (mvEdgeSides'), and those of a pass of MUSCL-EVR
// sides (c, inv_h: sqrt(g h) and 1 / max(eps, h) of every cell; dt the step the sides are built
// for), each with the h_min the Riemann solver reads.
using mvEdgeSides::FirstOrderArrays;
struct MusclArrays {
  mvEdgeSides::MusclSurfaces s;
  double dt;
  const double *c, *inv_h;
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
    return internalSides(a.h, a.c, a.inv_h, a.q, a.r, a.zb, L, R, a.nx[i], a.ny[i]);
  }
  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const MusclArrays& a, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    return musclEvrSides(a.s.cell(L), a.s.cell(R), a.s.edge(i), a.dt, a.c, a.inv_h, L, R);
  }
  template <class Arrays>
  [[gnu::always_inline]] static mvEdgeSides::Fault flux(const Arrays& a, std::uint64_t, const FluxSide& left,
                                                        const FluxSide& right, mvEdgeSides::EdgeFlux& f) {
    return hypHllc(left, right, a.h_min, f);
  }

  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const FirstOrderArrays& a, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    return internalSidesOfTwoEdges(a.h, a.c, a.inv_h, a.q, a.r, a.zb, a.nx, a.ny, i, L0, R0, L1, R1);
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const MusclArrays& a, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    return musclEvrSidesOfTwoEdges(a.s, a.dt, a.c, a.inv_h, i, L0, R0, L1, R1);
  }
  // pairs of edges between empty flat cells, whose sides hold no water (the sides' depths read on
  // the cells' surfaces: mvEdgeSides::emptyFlatCells)
  [[gnu::always_inline]] static bool emptyCells(const MusclArrays& a, std::uint64_t L0, std::uint64_t R0,
                                                std::uint64_t L1, std::uint64_t R1) {
    return mvEdgeSides::emptyFlatCells(a.s, L0, R0, L1, R1);
  }
  // the cells' bottoms the sides read
  static const double* bottoms(const FirstOrderArrays& a) { return a.zb; }
  static const double* bottoms(const MusclArrays& a) { return a.s.zb; }
  template <class Arrays>
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdges(const Arrays& a, std::uint64_t,
                                                                     const LaneSide& left, const LaneSide& right,
                                                                     Pair z_l, Pair z_r, mvEdgeSides::TwoEdgeCells) {
    return hllcFluxesOfTwoEdges(left, right, z_l, z_r, a.h_min);
  }
  // The lanes with a side at or below h_min that hllFluxes takes through its HLL case (neither a
  // wall nor two dry sides), where hllFluxesOfTwoEdges gives its bits: a wet side, and a dry one
  // whose bottom the wet side's level tops by more than h_min (the same comparisons of the same
  // values; a value that is not a number leaves its lane to the one-edge solver).
  template <class Arrays>
  [[gnu::always_inline]] static mvEdgeSides::lanes::Mask lanesBesideDryCells(const Arrays& a, const LaneSide& left,
                                                                             const LaneSide& right, Pair z_l, Pair z_r,
                                                                             const mvEdgeSides::LaneFlux*) {
    using namespace mvEdgeSides::lanes;
    const Pair wet = both(a.h_min), h_L = left.eta - z_l, h_R = right.eta - z_r;
    return (less(wet, h_L) & lessOrEqual(h_R, wet) & less(z_r + wet, left.eta)) |
           (less(wet, h_R) & lessOrEqual(h_L, wet) & less(z_l + wet, right.eta));
  }

  // (a rating curve's discharge is read at the edge's own level)
  static constexpr bool rating_curves_at_level = true;
  [[gnu::always_inline]] static mvEdgeSides::Fault boundaryFlux(const BoundaryArrays& a, std::uint64_t,
                                                                const FluxSide& in, mvBcKind kind, double value,
                                                                mvEdgeSides::BoundaryFlux& f) {
    return hypBoundaryFlux(in, kind, value, a.h_min, f);
  }
};

}  // namespace mvSwesKernels

#endif
