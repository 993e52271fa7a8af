#ifndef MV_DIP_KERNELS_H
#define MV_DIP_KERNELS_H

// The kernels of the dual-integral-porosity model that are its own: the edge states with the
// porosity-dependent wave speeds, the Riemann solver that knows a cell porosity on each side
// and an edge porosity between them, and the boundary fluxes. Plain functions over values; they allocate nothing and
// compare no text (boundary types become BcKind at set-up).
//
// Porosities at or below phi_min block the flow: such an edge is a wall with no wave speed
// and such a cell is never changed by the edge terms, so fully built-over cells and closed
// edges cost nothing and pass no water.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvEdgeSides.h"

namespace mvDipKernels {

using mvConstants::eps;
using mvConstants::g;
using mvConstants::half_g;

// Porosities seen by one side of an edge: its cell's Boussinesq coefficient and porosity, and
// the edge porosity.
struct Medium {
  double beta, phiG, phiW;
};

inline bool closed(const Medium& m, double phi_min) { return m.phiG <= phi_min || m.phiW <= phi_min; }

// Wave speeds of a state of squared celerity c2 and normal velocity u seen through an edge:
// the cell's discharge is carried by the edge porosity, so the speeds grow with
// R = phiW / phiG; they are R beta u -/+ speedRoot.
inline double porosityRatio(const Medium& m) { return m.phiW / std::max(eps, m.phiG); }
inline double speedRoot(const Medium& m, double c2, double u) {
  const double R = porosityRatio(m);
  return std::sqrt(m.beta * (R * m.beta - 1.0) * R * u * u + c2 / std::max(eps, R));
}
inline double lambdaMinus(const Medium& m, double c, double u) {
  return porosityRatio(m) * m.beta * u - speedRoot(m, c * c, u);
}
inline double lambdaPlus(const Medium& m, double c, double u) {
  return porosityRatio(m) * m.beta * u + speedRoot(m, c * c, u);
}

// Momentum flux plus pressure of one side through the open part of the edge. The caller
// guarantees phiG >= 1e-16 (edgePorosityTooSmall).
inline bool edgePorosityTooSmall(double phiG) { return phiG < eps; }
inline double specificForce(const Medium& m, double h, double u) {
  const double R = m.phiW / m.phiG;
  return m.phiG * (m.beta * R * R * h * u * u + half_g * h * h);
}

// Critical depths of the discharge boundary types (cube root as exp(ln x / 3): 0 gives 0).
inline double cubeRoot(double x) { return std::exp(std::log(x) / 3.0); }
inline double hypHCriticalPhiq(double value, double phiG, double phiW) {
  const double a = value * phiW / std::max(eps, phiG);
  return cubeRoot(a * a / g);
}
inline double hypHCriticalPhiWq(double value, double phiG) {
  const double a = value / std::max(eps, phiG);
  return cubeRoot(a * a / g);
}

// ---------------------------------------------------------------------------------------------
// Edge states

using mvEdgeSides::BoundaryFlux;
using mvEdgeSides::EdgeFlux;
using mvEdgeSides::Fault;
using mvEdgeSides::Side;

// Speeds of a side (and the larger in magnitude); none through a closed edge or out of a
// blocked cell.
inline void sideSpeeds(const Medium& m, double phi_min, double h, double u, Side& s) {
  if (closed(m, phi_min)) {
    s.lm = s.lp = s.lmax = 0.0;
    return;
  }
  // lambdaMinus and lambdaPlus with one square root
  const double mid = porosityRatio(m) * m.beta * u;
  const double root = speedRoot(m, g * h, u);
  s.lm = mid - root;
  s.lp = mid + root;
  s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp));
}

// First-order state: the cell's own values in the edge frame (normal nx, ny).
inline Side firstOrderSide(double h, double q, double r, double zb, double nx, double ny, const Medium& m,
                           double phi_min) {
  Side s;
  s.h = h;
  s.eta = h + zb;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  sideSpeeds(m, phi_min, h, s.qn / std::max(eps, h), s);
  return s;
}

// First-order state of an internal edge: as firstOrderSide, with the cell's 1 / max(eps, h)
// formed once per cell (each cell has several edges), and the side's velocities for the Riemann
// solver.
[[gnu::always_inline]] inline Side internalSide(double h, double inv_h, double q, double r, double zb, double nx,
                                                double ny, const Medium& m, double phi_min) {
  Side s = mvEdgeSides::sideWithVelocities(h, inv_h, q, r, zb, nx, ny);
  sideSpeeds(m, phi_min, h, s.u, s);
  return s;
}

// The first-order sides in two lanes: what they read of the cells (depth, 1 / max(eps, h),
// discharges, bottom, Boussinesq coefficient, porosity) and of the internal edges (normal,
// porosity), taken out of the model's arrays once (before the sweep).
struct FirstOrderArrays {
  const double *h, *inv_h, *q, *r, *zb, *beta, *phiW;
  const double *nx, *ny, *phiG;
  double phi_min;
};

// The Medium of two sides in lanes as sideSpeeds reads it: the coefficient, the porosity ratio
// R = phiW / max(eps, phiG), R beta, R floored at eps, and where the side is closed.
struct LaneMedium {
  mvEdgeSides::lanes::Pair beta, R, Rb, R_floor;
  mvEdgeSides::lanes::Mask closed;
};
// (pm: phi_min in both lanes; the first-order sides spread phi_min here, which costs the sweep beside
// dry cells fewer instructions than spreading it before)
[[gnu::always_inline]] inline LaneMedium laneMedium(mvEdgeSides::lanes::Pair beta, mvEdgeSides::lanes::Pair phiW,
                                                    mvEdgeSides::lanes::Pair phiG, mvEdgeSides::lanes::Pair pm) {
  using namespace mvEdgeSides::lanes;
  const Pair R = phiW / largest(both(eps), phiG);
  return {beta, R, R * beta, largest(both(eps), R), (phiG <= pm) | (phiW <= pm)};
}
[[gnu::always_inline]] inline LaneMedium laneMedium(mvEdgeSides::lanes::Pair beta, mvEdgeSides::lanes::Pair phiW,
                                                    mvEdgeSides::lanes::Pair phiG, double phi_min) {
  using namespace mvEdgeSides::lanes;
  const Pair R = phiW / largest(both(eps), phiG);
  const Pair pm = both(phi_min);
  return {beta, R, R * beta, largest(both(eps), R), (phiG <= pm) | (phiW <= pm)};
}
// sideSpeeds of depth h and normal velocity u on each lane: its operations in its order (one
// square root for both speeds), a closed side's speeds 0 chosen per lane.
struct LaneSpeeds {
  mvEdgeSides::lanes::Pair lm, lp, lmax;
};
[[gnu::always_inline]] inline LaneSpeeds laneSpeeds(const LaneMedium& m, mvEdgeSides::lanes::Pair h,
                                                    mvEdgeSides::lanes::Pair u) {
  using namespace mvEdgeSides::lanes;
  const Pair mid = m.Rb * u;
  const Pair speed_root = root(m.beta * (m.Rb - 1.0) * m.R * u * u + g * h / m.R_floor);
  const Pair lm = mid - speed_root, lp = mid + speed_root;
  const Pair lmax = largest(magnitude(lm), magnitude(lp));
  const Pair zero = both(0.0);
  return {m.closed ? zero : lm, m.closed ? zero : lp, m.closed ? zero : lmax};
}

// internalSide of cell c0 in lane 0 and of cell c1 in lane 1, at edges of normals (nx, ny) and
// porosities phiG: its operations in its order on each lane, a closed side's speeds chosen per
// lane, so that each lane is internalSide's to the last bit.
[[gnu::always_inline]] inline mvEdgeSides::LaneSide sidesInLanes(const FirstOrderArrays& a, std::uint64_t c0,
                                                                 std::uint64_t c1, mvEdgeSides::lanes::Pair nx,
                                                                 mvEdgeSides::lanes::Pair ny,
                                                                 mvEdgeSides::lanes::Pair phiG) {
  using namespace mvEdgeSides::lanes;
  const Pair h{a.h[c0], a.h[c1]}, inv{a.inv_h[c0], a.inv_h[c1]}, q{a.q[c0], a.q[c1]}, r{a.r[c0], a.r[c1]},
      zb{a.zb[c0], a.zb[c1]};
  const Pair qn = nx * q + ny * r;
  const Pair rt = nx * r - ny * q;
  const Pair u = qn * inv;
  const LaneMedium m = laneMedium(Pair{a.beta[c0], a.beta[c1]}, Pair{a.phiW[c0], a.phiW[c1]}, phiG, a.phi_min);
  const LaneSpeeds s = laneSpeeds(m, h, u);
  return {h, h + zb, qn, rt, s.lm, s.lp, s.lmax, u, rt * inv};
}

// Both sides of internal edge i, left cell L in lane 0 and right cell R in lane 1.
[[gnu::always_inline]] inline mvEdgeSides::Sides internalSides(const FirstOrderArrays& a, std::uint64_t i,
                                                               std::uint64_t L, std::uint64_t R) {
  using mvEdgeSides::lanes::both;
  const mvEdgeSides::LaneSide s = sidesInLanes(a, L, R, both(a.nx[i]), both(a.ny[i]), both(a.phiG[i]));
  return {s.lane(0), s.lane(1)};
}

// The sides of edges i (cells L0 | R0) and i + 1 (cells L1 | R1), edge i in lane 0.
[[gnu::always_inline]] inline mvEdgeSides::LaneSides internalSidesOfTwoEdges(const FirstOrderArrays& a, std::uint64_t i,
                                                                             std::uint64_t L0, std::uint64_t R0,
                                                                             std::uint64_t L1, std::uint64_t R1) {
  using namespace mvEdgeSides::lanes;
  const Pair nx = load(a.nx + i), ny = load(a.ny + i), phiG = load(a.phiG + i);
  return {sidesInLanes(a, L0, L1, nx, ny, phiG), sidesInLanes(a, R0, R1, nx, ny, phiG)};
}

// Second-order state of one side: the depth read on the limited free surface at the two
// points from which the side's waves reach the edge midpoint in half a step (left side: the
// speeds that move toward the edge are the positive ones, right side the negative ones). Only
// the depth is rebuilt; the side keeps its cell's velocity (below eps it goes with the depth, as a
// division by the floored depth gives it). `inv_hs` is 1 / max(eps, h) of the cell (formed once
// per cell).
[[gnu::always_inline]] inline Side musclEvrSide(bool left, const mvEdgeSides::CellSurface& c,
                                                const mvEdgeSides::EdgeFrame& e, const Medium& m, double dt,
                                                double phi_min, double inv_hs) {
  const double hs = std::max(c.h, eps);
  const double u = (e.nx * c.q + e.ny * c.r) * inv_hs;
  const double v = (e.nx * c.r - e.ny * c.q) * inv_hs;
  Side cell;
  sideSpeeds(m, phi_min, hs, u, cell);
  double depth = 0.0;
  for (const double s0 : {cell.lm, cell.lp}) {
    const double d = (left ? std::max(0.0, s0) : std::min(0.0, s0)) * 0.5 * dt;
    const double A = c.eta + (e.xm - c.xg - d * e.nx) * c.slope_x + (e.ym - c.yg - d * e.ny) * c.slope_y - c.zb;
    depth += std::max(0.0, A);
  }
  Side s;
  s.h = depth / 2.0;
  s.eta = c.zb + s.h;
  s.qn = u * s.h;
  s.rt = v * s.h;
  const double thin = s.h < eps ? s.h * (1.0 / eps) : 1.0;
  s.u = u * thin;
  s.vt = v * thin;
  sideSpeeds(m, phi_min, s.h, s.u, s);
  return s;
}

// What the MUSCL-EVR sides read besides the cells' surfaces (mvEdgeSides::MusclSurfaces): each
// cell's 1 / max(eps, h), Boussinesq coefficient and porosity, and each internal edge's porosity.
struct MusclArrays {
  const double *inv_h, *beta, *phiW, *phiG;
  double phi_min;
};

// musclEvrSide of two edges at once, edge i in lane 0 and edge i + 1 in lane 1, all left sides
// (`left`) or all right sides, of cells c0 and c1: its operations in its order on each lane, so
// that each lane is musclEvrSide's to the last bit (its depth, max(0, A) per speed summed and
// halved, is the shared one's: the same sum, and a halving is exact either way). dt and pm: the step
// and a.phi_min in both lanes.
template <bool left>
[[gnu::always_inline]] inline mvEdgeSides::LaneSide musclEvrSidesOfTwoEdges(const mvEdgeSides::MusclSurfaces& s,
                                                                            const MusclArrays& a, std::uint64_t i,
                                                                            std::uint64_t c0, std::uint64_t c1,
                                                                            mvEdgeSides::lanes::Pair dt,
                                                                            mvEdgeSides::lanes::Pair pm) {
  using namespace mvEdgeSides::lanes;
  const Pair nx = load(s.nx + i), ny = load(s.ny + i);
  const Pair q{s.q[c0], s.q[c1]}, r{s.r[c0], s.r[c1]}, inv{a.inv_h[c0], a.inv_h[c1]};
  const Pair u = (nx * q + ny * r) * inv;
  const Pair v = (nx * r - ny * q) * inv;
  const LaneMedium m = laneMedium(Pair{a.beta[c0], a.beta[c1]}, Pair{a.phiW[c0], a.phiW[c1]}, load(a.phiG + i), pm);
  const LaneSpeeds cell = laneSpeeds(m, largest(Pair{s.h[c0], s.h[c1]}, both(eps)), u);
  const mvEdgeSides::MusclDepths d = mvEdgeSides::musclDepthsOfTwoEdges<left>(s, i, c0, c1, dt, cell.lm, cell.lp);
  const Pair h = d.h;
  const Pair thin = h < both(eps) ? h * (1.0 / eps) : both(1.0);
  const Pair su = u * thin;
  const LaneSpeeds side = laneSpeeds(m, h, su);
  return {h, d.zb + h, u * h, v * h, side.lm, side.lp, side.lmax, su, v * thin};
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// A cell as the fluxes of its edges take it: its Boussinesq coefficient, porosity and level.
struct DipCell {
  double beta, phiW, level;
};
// A side of an edge with its cell.
using DipSide = mvEdgeSides::SideWith<DipCell>;

// Fluxes of an internal edge of porosity phiG. The fault edgePorosityTooSmall where the general
// flux needs a specific force through an edge porosity below 1e-16; the fluxes are then 0.
[[gnu::always_inline]] inline Fault hypHllc(const DipSide& L, const DipSide& R, double phiG, double h_min,
                                            double phi_min, EdgeFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0, 0.0};
  const double hL = L.eta - L.z;
  const double hR = R.eta - R.z;
  const bool wetL = hL > h_min, wetR = hR > h_min;
  const bool blockedL = L.own.phiW <= phi_min, blockedR = R.own.phiW <= phi_min;
  const bool openL = wetL && !blockedL, openR = wetR && !blockedR;
  // the pressure of a wet side on a wall on its right or on its left: its porosity times the
  // reflection pressure of its depth and of its velocity toward the wall, which stops a flow
  // running into the wall (the hydrostatic pressure of its depth alone let films run on against
  // dry banks)
  const auto wallL = [&] { f.S2_L = -(L.own.phiW * mvEdgeSides::reflectionPressure(hL, L.qn / std::max(eps, hL))); };
  const auto wallR = [&] { f.S2_R = R.own.phiW * mvEdgeSides::reflectionPressure(hR, -R.qn / std::max(eps, hR)); };
  if (!wetL && !wetR) return Fault::none;
  if (phiG <= phi_min) {
    // a closed edge is a wall for the water on each side
    if (openL) wallL();
    if (openR) wallR();
    return Fault::none;
  }
  bool general = false;
  if (openL && openR) {
    general = true;
  } else if (openL) {
    // the right cell is blocked, or dry and porous: water enters it once it tops its bottom
    if (!blockedR && L.eta > R.z + h_min) general = true;
    else
      wallL();
  } else if (openR) {
    // the left cell is blocked, or dry and porous
    if (!blockedL && R.eta > L.z + h_min) general = true;
    else
      wallR();
  }
  if (!general) return Fault::none;
  if (edgePorosityTooSmall(phiG)) return Fault::edgePorosityTooSmall;

  const double hcL = L.own.level - L.z, hcR = R.own.level - R.z;
  if (!mvEdgeSides::stepHidesASide(L.eta, L.z, R.eta, R.z)) {
    // both levels top both bottoms: the flux written on the levels
    const double SL = std::min({0.0, L.lm, R.lm});
    const double SR = std::max({0.0, L.lp, R.lp});
    // one division for the quotients by SR - SL
    const double inv_D = 1.0 / std::max(eps, SR - SL);
    f.F1 = (SR * L.own.phiW * L.qn - SL * R.own.phiW * R.qn + SL * SR * phiG * (R.eta - L.eta)) * inv_D;
    // pressure of the bottom step: each side's water column against the part of the step it faces
    const double dL = std::max(0.0, std::min(R.z, L.own.level) - L.z);
    const double dR = std::max(0.0, std::min(L.z, R.own.level) - R.z);
    const double PL = -0.5 * g * dL * (hcL + std::max(0.0, L.own.level - R.z));
    const double PR = 0.5 * g * dR * (hcR + std::max(0.0, R.own.level - L.z));
    const double P = phiG * (PL + PR);
    // the solid part of the edge pushes back on a cell more porous than the edge
    f.S2_L = -SL * P * inv_D + half_g * hcL * hcL * std::min(0.0, phiG - L.own.phiW);
    f.S2_R = SR * P * inv_D + half_g * hcR * hcR * std::max(0.0, R.own.phiW - phiG);
    // the sides' velocities, formed with their depths
    const double FL = specificForce({L.own.beta, phiG, L.own.phiW}, hL, L.u);
    const double FR = specificForce({R.own.beta, phiG, R.own.phiW}, hR, R.u);
    // (where the higher cell holds less than the step, of the sides over the higher bottom)
    double dq = R.own.phiW * R.qn - L.own.phiW * L.qn;
    if (mvEdgeSides::upperThinnerThanStep(L.eta, L.z, R.eta, R.z)) {
      const mvEdgeSides::StarDepths hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
      dq = R.own.phiW * (hs.R * R.u) - L.own.phiW * (hs.L * L.u);
    }
    f.F2 = (SR * FL - SL * FR + SL * SR * dq) * inv_D;
  } else {
    // a level below the other side's bottom: the sides over the edge's higher bottom, with their
    // velocities (mvEdgeSides::starDepths); a side that holds no more than h_min there takes the
    // other's as a dry bed (mvEdgeSides::dryBedSpeed)
    const mvEdgeSides::StarDepths hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
    const double SL0 = std::min({0.0, L.lm, R.lm});
    const double SR0 = std::max({0.0, L.lp, R.lp});
    const double SL = hs.L > h_min ? SL0 : std::min(SL0, mvEdgeSides::dryBedSpeed(R.lm, R.u));
    const double SR = hs.R > h_min ? SR0 : std::max(SR0, mvEdgeSides::dryBedSpeed(L.lp, L.u));
    const double inv_D = 1.0 / std::max(eps, SR - SL);
    const double qsL = hs.L * L.u, qsR = hs.R * R.u;
    f.F1 = (SR * L.own.phiW * qsL - SL * R.own.phiW * qsR + SL * SR * phiG * (hs.R - hs.L)) * inv_D;
    // each cell takes, through the open part of the edge, the pressure of its depth below the
    // edge's bottom (the bottom step's riser), and the solid part of the edge pushes back on a cell
    // more porous than the edge
    f.S2_L = -(phiG * mvEdgeSides::hiddenPressure(hL, hs.L)) + half_g * hcL * hcL * std::min(0.0, phiG - L.own.phiW);
    f.S2_R = phiG * mvEdgeSides::hiddenPressure(hR, hs.R) + half_g * hcR * hcR * std::max(0.0, R.own.phiW - phiG);
    const double FL = specificForce({L.own.beta, phiG, L.own.phiW}, hs.L, L.u);
    const double FR = specificForce({R.own.beta, phiG, R.own.phiW}, hs.R, R.u);
    f.F2 = (SR * FL - SL * FR + SL * SR * (R.own.phiW * qsR - L.own.phiW * qsL)) * inv_D;
  }
  // the tangential discharge goes with the mass flux, from its upwind side (a choice of values,
  // not a branch: its sign changes from edge to edge)
  const bool from_left = f.F1 >= 0.0;
  const double phiW_up = from_left ? L.own.phiW : R.own.phiW;
  const double vt_up = from_left ? L.vt : R.vt;
  f.F3 = f.F1 * (phiW_up / std::max(eps, phiG)) * vt_up;
  return Fault::none;
}

// What hypHllc reads of the left (or the right) cells of two edges besides their sides, edge i in
// lane 0: Boussinesq coefficients, porosities and levels h + zb (DipCell's; a first-order side's
// level is its cell's, a second-order side's is not).
struct LaneCells {
  mvEdgeSides::lanes::Pair beta, phiW, level;
};

// Edges i and i + 1 (porosities phiG[i], phiG[i + 1]) may go in two lanes unless one is open
// (above phi_min) yet too narrow for the specific force: hypHllc's fault there is reported by the
// one-edge sweep.
[[gnu::always_inline]] inline bool pairTakesEdges(const double* phiG, double phi_min, std::uint64_t i) {
  // no porosity is above phi_min and below eps
  if (phi_min >= eps) return true;
  using namespace mvEdgeSides::lanes;
  const Pair p = load(phiG + i);
  return !any(less(both(phi_min), p) & less(p, both(eps)));
}
[[gnu::always_inline]] inline bool pairTakesEdges(const FirstOrderArrays& a, std::uint64_t i) {
  return pairTakesEdges(a.phiG, a.phi_min, i);
}

// The lanes of two edges in lanes (edge i in lane 0) that the general flux of two edges leaves
// to hypHllc: a closed edge (porosities phiG), a blocked cell (cl, cr), a level below the other
// side's bottom, or a higher cell holding less than half the step. (Porosities are numbers: the
// smallest of the three is at most phi_min where one is. An open edge too narrow for the general
// flux, below eps, is no pair's: pairTakesEdges.)
[[gnu::always_inline]] inline mvEdgeSides::lanes::Mask lanesForOneEdge(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const LaneCells& cl, const LaneCells& cr, mvEdgeSides::lanes::Pair phiG,
    mvEdgeSides::lanes::Pair pm) {
  using namespace mvEdgeSides::lanes;
  return lessOrEqual(smallest(phiG, smallest(cl.phiW, cr.phiW)), pm) |
         mvEdgeSides::stepAsksHigherBottom(L.eta, z_l, R.eta, z_r);
}
[[gnu::always_inline]] inline mvEdgeSides::lanes::Mask lanesForOneEdge(const mvEdgeSides::LaneSide& L,
                                                                       const mvEdgeSides::LaneSide& R,
                                                                       mvEdgeSides::lanes::Pair z_l,
                                                                       mvEdgeSides::lanes::Pair z_r,
                                                                       const LaneCells& cl, const LaneCells& cr,
                                                                       mvEdgeSides::lanes::Pair phiG, double phi_min) {
  return lanesForOneEdge(L, R, z_l, z_r, cl, cr, phiG, mvEdgeSides::lanes::both(phi_min));
}

// hypHllc of two edges whose four sides hold water above h_min, edge i in lane 0 and edge i + 1 in
// lane 1 (z_l, z_r: the bottoms of the left and right cells, cl, cr: their coefficients,
// porosities and levels, phiG: the edges' porosities), each lane to the last bit what hypHllc
// gives it where lanesForOneEdge holds on neither: its general flux in lanes, with its operations
// in its order (the sides' depths for the mass and momentum fluxes, the cells' for the pressure of
// the bottom step).
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllcFluxesOfTwoEdges(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const LaneCells& cl, const LaneCells& cr, mvEdgeSides::lanes::Pair phiG) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0);
  const Pair hL = L.eta - z_l;
  const Pair hR = R.eta - z_r;
  // std::min({0, a, b}) and std::max({0, a, b}), taken from the left
  const Pair SL = smallest(smallest(zero, L.lm), R.lm);
  const Pair SR = largest(largest(zero, L.lp), R.lp);
  const Pair inv_D = both(1.0) / largest(both(eps), SR - SL);
  mvEdgeSides::LaneFlux f;
  f.F1 = (SR * cl.phiW * L.qn - SL * cr.phiW * R.qn + SL * SR * phiG * (R.eta - L.eta)) * inv_D;
  const Pair hcL = cl.level - z_l, hcR = cr.level - z_r;
  const Pair dL = largest(zero, smallest(z_r, cl.level) - z_l);
  const Pair dR = largest(zero, smallest(z_l, cr.level) - z_r);
  const Pair PL = -0.5 * g * dL * (hcL + largest(zero, cl.level - z_r));
  const Pair PR = 0.5 * g * dR * (hcR + largest(zero, cr.level - z_l));
  const Pair P = phiG * (PL + PR);
  f.S2_L = -SL * P * inv_D + half_g * hcL * hcL * smallest(zero, phiG - cl.phiW);
  f.S2_R = SR * P * inv_D + half_g * hcR * hcR * largest(zero, cr.phiW - phiG);
  // specificForce of each side; an open edge is at least eps wide, so that phiW / phiG is also
  // the ratio of the tangential flux
  const Pair RL = cl.phiW / phiG, RR = cr.phiW / phiG;
  const Pair FL = phiG * (cl.beta * RL * RL * hL * L.u * L.u + half_g * hL * hL);
  const Pair FR = phiG * (cr.beta * RR * RR * hR * R.u * R.u + half_g * hR * hR);
  f.F2 = (SR * FL - SL * FR + SL * SR * (cr.phiW * R.qn - cl.phiW * L.qn)) * inv_D;
  const auto from_left = f.F1 >= zero;
  f.F3 = f.F1 * (from_left ? RL : RR) * (from_left ? L.vt : R.vt);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// The boundary types the model takes: "h", "z", "q", "phiWq" and "fr".
constexpr bool takesBoundaryType(mvBcKind kind) {
  assumeBcKind(kind);
  switch (kind) {
    case bcH:
    case bcZ:
    case bcQ:
    case bcPhiWq:
    case bcFr:
      return true;
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcUnknown:
      return false;
  }
  return false;
}

// The fluxes F1, F2 of a depth D held at a boundary edge of porosity phiG whose inner side, in a
// cell of porosity phiW, is dry or has depth h, normal discharge qn, speed lam >= 0 and specific
// force `force`. A dry inner side has no speed to carry water in, and a held depth feeds at most
// critical flow (see the shallow-water boundary flux): critical inflow through the open part of
// the edge.
[[gnu::always_inline]] inline void heldDepthFlux(double D, double phiG, double phiW, bool dry, double h, double qn,
                                                 double lam, double force, BoundaryFlux& f) {
  const double c = std::sqrt(g * D);
  if (!dry) {
    f.F1 = phiW * (qn + lam * (D - h));
    f.F2 = lam * (f.F1 - phiW * qn) + force;
  }
  if (dry || f.F1 > phiG * D * c) {
    f.F1 = phiG * D * c;
    f.F2 = phiG * (D * c * c + half_g * D * D);
  }
}

// Flux through a boundary edge of porosity phiG with inner side s. F1 counts into the domain and
// is porosity-weighted (the balance divides it by phiW).
inline Fault hypBoundaryFlux(const DipSide& s, double phiG, mvBcKind kind, double value, double h_min, double phi_min,
                             BoundaryFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0};
  if (!takesBoundaryType(kind)) return mvEdgeSides::refusedType();
  const mvEdgeSides::InnerSide in = mvEdgeSides::boundaryInnerSide(s.eta, s.z, s.qn, s.rt, h_min);
  const double h = in.h, qn = in.qn, rt = in.rt, hF = in.h_f;
  const bool dry = s.eta - s.z < h_min;
  if (phiG <= phi_min || s.own.phiW <= phi_min) {
    // a closed boundary edge: the wall holds the water's pressure, nothing passes
    if (s.own.phiW > phi_min) f.F2 = s.own.phiW * half_g * h * h;
    return Fault::none;
  }
  if (edgePorosityTooSmall(phiG)) return Fault::edgePorosityTooSmall;
  const Medium m{s.own.beta, phiG, s.own.phiW};
  const double u = qn / hF;
  const double lam = std::max(0.0, s.lp);
  const double force = specificForce(m, h, u);
  switch (kind) {
    case bcH:
    case bcZ:
      heldDepthFlux(std::max(0.0, kind == bcH ? value : value - s.z), phiG, s.own.phiW, dry, h, qn, lam, force, f);
      break;
    case bcQ:
    case bcPhiWq:
      // the prescribed porosity-weighted discharge, in every state and with its sign
      f.F1 = kind == bcQ ? value * s.own.phiW : value;
      f.F2 = lam * (f.F1 - s.own.phiW * qn) + force;
      break;
    case bcFr: {
      const double c = std::max(0.0, (u - 2.0 * std::sqrt(g * hF)) / (-value - 2.0));
      // an inner flow that leaves the edge at or above its fastest wave speed (lambdaPlus <= 0:
      // beta (R u)^2 >= g h, R u the velocity through the open part of the edge) leaves with its
      // own flux (see the shallow-water boundary flux)
      const double u_edge = porosityRatio(m) * u;
      const bool supercritical = value > 0.0 && u_edge < 0.0 && m.beta * u_edge * u_edge >= g * hF;
      f.F1 = supercritical ? s.own.phiW * qn : -value * c * c * c * s.own.phiW / g;
      f.F2 = lam * (f.F1 - s.own.phiW * qn) + force;
      break;
    }
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcUnknown:
      return mvEdgeSides::refusedType();  // refused above
  }
  f.F3 = f.F1 > 0.0 ? 0.0 : f.F1 * rt / std::max(eps, h);
  f.F2 += std::max(0.0, s.own.phiW - phiG) * 0.5 * g * h * h;
  return Fault::none;
}

// ---------------------------------------------------------------------------------------------
// The bundle the layer's sweep takes (mvFlowModel::sweepKernels)

// What a pass of first-order sides reads, and a pass of MUSCL-EVR sides (the cells' surfaces, the
// arrays of MusclArrays and the step dt the sides are built for), each with the h_min the Riemann
// solver reads; every_pair: phi_min >= eps, no open edge is too narrow for the pairs, which then
// read no porosity of an edge (the first-order pass asks pairTakesEdges: fewer instructions there).
struct FirstOrderPass {
  double h_min;
  FirstOrderArrays a;
};
struct MusclPass {
  mvEdgeSides::MusclSurfaces s;
  MusclArrays a;
  double dt, h_min;
  bool every_pair;
  // dt and phi_min in both lanes, which the pairs read as they are: a scalar of the pass is read
  // again after each pair's stores, and spread to both lanes again
  mvEdgeSides::lanes::Pair dt_lanes, phi_min_lanes;
};
// The pass of MUSCL-EVR sides over surfaces s and arrays a for a step dt.
inline MusclPass musclPass(const mvEdgeSides::MusclSurfaces& s, const MusclArrays& a, double dt, double h_min) {
  using mvEdgeSides::lanes::both;
  return {s, a, dt, h_min, a.phi_min >= eps, both(dt), both(a.phi_min)};
}

// The one-edge solver over the cells' depths h and bottoms zb: a side's cell as the fluxes take it,
// its coefficient, porosity and level h + zb (a second-order side's level is not its cell's).
[[gnu::always_inline]] inline Fault edgeFlux(const double* h, const double* zb, const double* beta, const double* phiW,
                                             const double* phiG, double h_min, double phi_min, std::uint64_t i,
                                             const mvEdgeSides::FluxSide& left, const mvEdgeSides::FluxSide& right,
                                             EdgeFlux& f) {
  const std::uint64_t L = left.cell, R = right.cell;
  return hypHllc(DipSide{left, {beta[L], phiW[L], h[L] + zb[L]}}, DipSide{right, {beta[R], phiW[R], h[R] + zb[R]}},
                 phiG[i], h_min, phi_min, f);
}

// What the boundary flux reads: the cells' Boussinesq coefficients and porosities, the boundary
// edges' porosities, h_min and phi_min.
struct BoundaryArrays {
  const double *beta, *phiW, *phiG;
  double h_min, phi_min;
};

// The model's edge kernels: its sides of each order, its Riemann solver, their twins of two edges
// and the pairs the twin takes (the sweep's), and its boundary flux (the boundary loop's). A
// variant derives from it and replaces one (see docs/developing.md).
struct EdgeKernels {
  using TwoLanes = EdgeKernels;
  using FluxSide = mvEdgeSides::FluxSide;
  using LaneSide = mvEdgeSides::LaneSide;
  using Pair = mvEdgeSides::lanes::Pair;

  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const FirstOrderPass& p, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    return internalSides(p.a, i, L, R);
  }
  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const MusclPass& p, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    const MusclArrays& a = p.a;
    return {musclEvrSide(true, p.s.cell(L), p.s.edge(i), {a.beta[L], a.phiG[i], a.phiW[L]}, p.dt, a.phi_min,
                         a.inv_h[L]),
            musclEvrSide(false, p.s.cell(R), p.s.edge(i), {a.beta[R], a.phiG[i], a.phiW[R]}, p.dt, a.phi_min,
                         a.inv_h[R])};
  }
  [[gnu::always_inline]] static Fault flux(const FirstOrderPass& p, std::uint64_t i, const FluxSide& left,
                                           const FluxSide& right, EdgeFlux& f) {
    const FirstOrderArrays& a = p.a;
    return edgeFlux(a.h, a.zb, a.beta, a.phiW, a.phiG, p.h_min, a.phi_min, i, left, right, f);
  }
  [[gnu::always_inline]] static Fault flux(const MusclPass& p, std::uint64_t i, const FluxSide& left,
                                           const FluxSide& right, EdgeFlux& f) {
    const MusclArrays& a = p.a;
    return edgeFlux(p.s.h, p.s.zb, a.beta, a.phiW, a.phiG, p.h_min, a.phi_min, i, left, right, f);
  }

  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const FirstOrderPass& p, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    return internalSidesOfTwoEdges(p.a, i, L0, R0, L1, R1);
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const MusclPass& p, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    return {musclEvrSidesOfTwoEdges<true>(p.s, p.a, i, L0, L1, p.dt_lanes, p.phi_min_lanes),
            musclEvrSidesOfTwoEdges<false>(p.s, p.a, i, R0, R1, p.dt_lanes, p.phi_min_lanes)};
  }
  // pairs of edges between empty flat cells, whose sides hold no water whatever the cells' and the
  // edges' porosities (the sides' depths are read on the cells' surfaces alone:
  // mvEdgeSides::emptyFlatCells)
  // (tested only after a pair with no wet side: measured, a test of every pair costs more than it
  // saves on half-wet scattered cells)
  static constexpr bool empty_cells_in_runs = true;
  [[gnu::always_inline]] static bool emptyCells(const MusclPass& p, std::uint64_t L0, std::uint64_t R0,
                                                std::uint64_t L1, std::uint64_t R1) {
    return mvEdgeSides::emptyFlatCells(p.s, L0, R0, L1, R1);
  }
  // (a first-order side's level is its cell's)
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdges(const FirstOrderPass& p, std::uint64_t i,
                                                                     const LaneSide& left, const LaneSide& right,
                                                                     Pair z_l, Pair z_r, mvEdgeSides::TwoEdgeCells c) {
    const FirstOrderArrays& a = p.a;
    const LaneCells cl{{a.beta[c.l0], a.beta[c.l1]}, {a.phiW[c.l0], a.phiW[c.l1]}, left.eta};
    const LaneCells cr{{a.beta[c.r0], a.beta[c.r1]}, {a.phiW[c.r0], a.phiW[c.r1]}, right.eta};
    return fluxInLanesOrEdgeByEdge(p, i, left, right, z_l, z_r, c, cl, cr, mvEdgeSides::lanes::load(a.phiG + i),
                                   a.phi_min);
  }
  // (the cells' levels h + zb, which the surfaces hold: a second-order side's differs)
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdges(const MusclPass& p, std::uint64_t i,
                                                                     const LaneSide& left, const LaneSide& right,
                                                                     Pair z_l, Pair z_r, mvEdgeSides::TwoEdgeCells c) {
    const MusclArrays& a = p.a;
    const double* level = p.s.eta;
    const LaneCells cl{{a.beta[c.l0], a.beta[c.l1]}, {a.phiW[c.l0], a.phiW[c.l1]}, {level[c.l0], level[c.l1]}};
    const LaneCells cr{{a.beta[c.r0], a.beta[c.r1]}, {a.phiW[c.r0], a.phiW[c.r1]}, {level[c.r0], level[c.r1]}};
    return fluxInLanesOrEdgeByEdge(p, i, left, right, z_l, z_r, c, cl, cr, mvEdgeSides::lanes::load(a.phiG + i),
                                   p.phi_min_lanes);
  }
  // The general flux of the two edges in lanes, or, where lanesForOneEdge holds on a lane, both
  // edges by the one-edge kernels (edgeByEdge).
  template <class Pass, class Bound>
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxInLanesOrEdgeByEdge(
      const Pass& p, std::uint64_t i, const LaneSide& left, const LaneSide& right, Pair z_l, Pair z_r,
      mvEdgeSides::TwoEdgeCells c, const LaneCells& cl, const LaneCells& cr, Pair phiG, Bound phi_min) {
    mvEdgeSides::LaneFlux f;
    if (!mvEdgeSides::lanes::any(lanesForOneEdge(left, right, z_l, z_r, cl, cr, phiG, phi_min))) {
      const mvEdgeSides::LaneFlux general = hllcFluxesOfTwoEdges(left, right, z_l, z_r, cl, cr, phiG);
      f.F1 = general.F1;
      f.F2 = general.F2;
      f.F3 = general.F3;
      f.S2_L = general.S2_L;
      f.S2_R = general.S2_R;
    } else {
      EdgeFlux e[2];
      edgeByEdge(p, i, c.l0, c.r0, c.l1, c.r1, z_l, z_r, e);
      f.F1 = Pair{e[0].F1, e[1].F1};
      f.F2 = Pair{e[0].F2, e[1].F2};
      f.F3 = Pair{e[0].F3, e[1].F3};
      f.S2_L = Pair{e[0].S2_L, e[1].S2_L};
      f.S2_R = Pair{e[0].S2_R, e[1].S2_R};
    }
    return f;
  }
  // The lanes with a side at or below h_min whose fluxes of two edges are hypHllc's to the last bit,
  // under either order's sides: a dry side whose bottom the other side's level tops by more than
  // h_min (hypHllc's general flux, in lanes or, with a closed edge, a blocked cell or a step that
  // asks the higher bottom in either lane, by edgeByEdge: hypHllc itself; an edge too narrow for the
  // general flux is no pair's).
  template <class Pass>
  [[gnu::always_inline]] static mvEdgeSides::lanes::Mask lanesBesideDryCells(const Pass& p, const LaneSide& left,
                                                                             const LaneSide& right, Pair z_l, Pair z_r,
                                                                             const mvEdgeSides::LaneFlux*) {
    return mvEdgeSides::wetOverDrySide(left.eta, z_l, right.eta, z_r, p.h_min);
  }
  // A pair with a lane the general flux of two edges leaves to hypHllc: both edges by the one-edge
  // kernels (edge i + k in e[k]; a fault dropped: takes keeps the edges that could fault from the
  // pairs), each edge's sides formed again (the same values as the lanes'). Out of line and formed
  // again, so that the sweep keeps no pair's sides or fluxes through a call.
  template <class Pass>
  [[gnu::noinline, gnu::cold]] static void edgeByEdge(const Pass& p, std::uint64_t i, std::uint64_t l0,
                                                      std::uint64_t r0, std::uint64_t l1, std::uint64_t r1, Pair z_l,
                                                      Pair z_r, EdgeFlux* e) {
    for (int k = 0; k < 2; ++k) {
      const std::uint64_t L = k == 0 ? l0 : l1, R = k == 0 ? r0 : r1;
      const mvEdgeSides::Sides s = sides(p, i + k, L, R);
      const Side &sl = s.left, &sr = s.right;
      e[k] = EdgeFlux{};
      flux(p, i + k, FluxSide{L, z_l[k], sl.h, sl.eta, sl.qn, sl.rt, sl.lm, sl.lp, sl.u, sl.vt},
           FluxSide{R, z_r[k], sr.h, sr.eta, sr.qn, sr.rt, sr.lm, sr.lp, sr.u, sr.vt}, e[k]);
    }
  }
  [[gnu::always_inline]] static bool takes(const FirstOrderPass& p, std::uint64_t i) { return pairTakesEdges(p.a, i); }
  [[gnu::always_inline]] static bool takes(const MusclPass& p, std::uint64_t i) {
    return p.every_pair || pairTakesEdges(p.a.phiG, p.a.phi_min, i);
  }

  // (only time series: the model evaluates no rating curve)
  static constexpr bool rating_curves_at_level = false;
  // (the inner side with its cell's coefficient and porosity; a boundary side is first order, its
  // level its cell's)
  [[gnu::always_inline]] static Fault boundaryFlux(const BoundaryArrays& a, std::uint64_t i, const FluxSide& in,
                                                   mvBcKind kind, double value, BoundaryFlux& f) {
    // a Froude number outside [0, 1] is refused as in the other models, closed edge or not
    if (kind == bcFr && !(value >= 0.0 && value <= 1.0)) return Fault::froudeOutOfRange;
    const std::uint64_t c = in.cell;
    return hypBoundaryFlux(DipSide{in, {a.beta[c], a.phiW[c], in.eta}}, a.phiG[i], kind, value, a.h_min, a.phi_min, f);
  }
};

}  // namespace mvDipKernels

#endif
