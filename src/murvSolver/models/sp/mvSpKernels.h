#ifndef MV_SP_KERNELS_H
#define MV_SP_KERNELS_H

// The kernels of the single-porosity model that differ from the plain shallow-water ones: the
// characteristic speeds with a Boussinesq momentum coefficient beta, the porosity-weighted
// momentum flux, the Riemann solver with solid cells and the boundary fluxes. Every function is
// plain and per edge: it allocates nothing and compares no text.
//
// Depths and discharges are those of the water (not multiplied by the porosity); mass and
// momentum fluxes carry the porosity, and the edge factors of the balance divide by the
// porosity of their cell, so the stored volume is the sum of area x porosity x depth.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/common/mvSourceSteps.h"

namespace mvSpKernels {

namespace V = mvModelViews;
using mvFiniteVolume::eps;
using mvFiniteVolume::g;
using mvFiniteVolume::half_g;

// Speeds of the system (h, beta h u^2 + g h^2 / 2): the eigenvalues beta u -/+ sqrt((beta - 1)
// beta u^2 + c^2), which reduce to u -/+ c for beta = 1.
inline double lambdaMinus(const double& beta, const double& c, const double& u) {
  return beta * u - std::sqrt((beta - 1.0) * beta * u * u + c * c);
}
inline double lambdaPlus(const double& beta, const double& c, const double& u) {
  return std::sqrt((beta - 1.0) * beta * u * u + c * c) + beta * u;
}
// Normal momentum flux of a side, carried by the open fraction phi of the edge.
inline double specificForce(const double& beta, const double& phi, const double& h, const double& u) {
  return (beta * h * u * u + half_g * h * h) * phi;
}
// Critical depth of the unit discharge q spread over the open fraction phi.
inline double hypHCritical(const double& phi, const double& q) {
  return std::exp(std::log(q / std::max(eps, phi) / g) * 0.3333333333333333);
}

// ---------------------------------------------------------------------------------------------
// Edge states

using mvEdgeSides::BoundaryFlux;
using mvEdgeSides::EdgeFlux;
using mvEdgeSides::Fault;
// A cell's state seen from an edge of normal (nx, ny), in the edge frame.
using mvEdgeSides::Side;

// Both speeds of velocity u and celerity c, with one square root (the values of lambdaMinus and
// lambdaPlus).
inline void speeds(double beta, double c, double u, double& lm, double& lp) {
  const double root = std::sqrt((beta - 1.0) * beta * u * u + c * c);
  lm = beta * u - root;
  lp = root + beta * u;
}

// Speeds of an edge state of depth h and normal discharge qn for the coefficient beta.
inline void sideSpeeds(double beta, Side& s) {
  speeds(beta, std::sqrt(g * s.h), s.qn / std::max(eps, s.h), s.lm, s.lp);
  s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp));
}

// Cell values as a first-order edge state.
struct CellState {
  double beta, h, q, r, zb;
};

[[gnu::always_inline]] inline Side sideState(const CellState& cs, double nx, double ny) {
  Side s;
  s.h = cs.h;
  s.eta = cs.h + cs.zb;
  s.qn = nx * cs.q + ny * cs.r;
  s.rt = nx * cs.r - ny * cs.q;
  sideSpeeds(cs.beta, s);
  return s;
}

// First-order side of an internal edge: as sideState, with the cell's celerity c = sqrt(g h) and
// 1 / max(eps, h) formed once per cell (each cell has several edges), and the side's velocities
// for the Riemann solver.
[[gnu::always_inline]] inline Side internalSide(const CellState& cs, double c, double inv_h, double nx, double ny) {
  Side s = mvEdgeSides::sideWithVelocities(cs.h, inv_h, cs.q, cs.r, cs.zb, nx, ny);
  speeds(cs.beta, c, s.u, s.lm, s.lp);
  s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp));
  return s;
}

// The first-order sides of cells c0 and c1 in the two lanes of a pair, at normals (nx, ny) in
// lanes: on each lane the operations of internalSide (celerity, 1 / max(eps, h) and Boussinesq
// coefficient of each cell given). Both sides of one edge (the normal in both lanes), or one side
// of each of two edges.
[[gnu::always_inline]] inline mvEdgeSides::LaneSide sidesInLanes(
    const double* beta, const double* h, const double* celerity, const double* inv_h, const double* q, const double* r,
    const double* zb, std::uint64_t c0, std::uint64_t c1, mvEdgeSides::lanes::Pair nx, mvEdgeSides::lanes::Pair ny) {
  using namespace mvEdgeSides::lanes;
  const Pair hh{h[c0], h[c1]}, qq{q[c0], q[c1]}, rr{r[c0], r[c1]}, inv{inv_h[c0], inv_h[c1]};
  const Pair c{celerity[c0], celerity[c1]}, b{beta[c0], beta[c1]};
  const Pair qn = nx * qq + ny * rr;
  const Pair rt = nx * rr - ny * qq;
  const Pair u = qn * inv;
  const Pair square_root = root((b - 1.0) * b * u * u + c * c);
  const Pair lm = b * u - square_root, lp = square_root + b * u;
  return {hh, hh + Pair{zb[c0], zb[c1]}, qn, rt, lm, lp, largest(magnitude(lm), magnitude(lp)), u, rt * inv};
}

// MUSCL-EVR side: the depth is the mean of the depths read on the limited free surface at the
// two points reached from the edge midpoint half a step back along the characteristics of the
// cell; only speeds that carry the cell's state toward the edge shift the point. `cel` and
// `inv_hp` are sqrt(g hp) and 1 / hp of the cell's depth floored at eps, hp (formed once per
// cell). The side's velocities are the cell's: its discharges are the cell's velocities times the
// rebuilt depth; below eps they go with the depth, as a division by the floored depth gives them.
[[gnu::always_inline]] inline Side musclEvrSide(bool left, double beta, const mvEdgeSides::CellSurface& cs,
                                                const mvEdgeSides::EdgeFrame& e, double dt, double cel, double inv_hp) {
  const double un = (e.nx * cs.q + e.ny * cs.r) * inv_hp;
  const double ut = (e.nx * cs.r - e.ny * cs.q) * inv_hp;
  auto depthAlong = [&](double lambda) {
    const double d = (left ? std::max(0.0, lambda) : std::min(0.0, lambda)) * 0.5 * dt;
    return std::max(0.0,
                    cs.eta + cs.slope_x * (e.xm - cs.xg - d * e.nx) + cs.slope_y * (e.ym - cs.yg - d * e.ny) - cs.zb);
  };
  double lm, lp;
  speeds(beta, cel, un, lm, lp);
  Side s;
  s.h = (depthAlong(lp) + depthAlong(lm)) * 0.5;
  s.eta = cs.zb + s.h;
  s.qn = un * s.h;
  s.rt = s.h * ut;
  const double thin = s.h < eps ? s.h * (1.0 / eps) : 1.0;
  s.u = un * thin;
  s.vt = ut * thin;
  speeds(beta, std::sqrt(g * s.h), s.u, s.lm, s.lp);
  s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp));
  return s;
}

// The MUSCL-EVR sides of two edges at once, edge i in lane 0 and edge i + 1 in lane 1, all left
// sides (`left`) or all right sides, of cells c0 and c1: on each lane the operations of
// musclEvrSide.
template <bool left>
[[gnu::always_inline]] inline mvEdgeSides::LaneSide musclEvrSidesOfTwoEdges(const mvEdgeSides::MusclSurfaces& s,
                                                                            const double* beta, std::uint64_t i,
                                                                            std::uint64_t c0, std::uint64_t c1,
                                                                            mvEdgeSides::lanes::Pair dt,
                                                                            const double* cel, const double* inv_hp) {
  using namespace mvEdgeSides::lanes;
  const Pair nx = load(s.nx + i), ny = load(s.ny + i);
  const Pair q{s.q[c0], s.q[c1]}, r{s.r[c0], s.r[c1]}, c{cel[c0], cel[c1]}, inv{inv_hp[c0], inv_hp[c1]};
  const Pair b{beta[c0], beta[c1]};
  const Pair un = (nx * q + ny * r) * inv;
  const Pair ut = (nx * r - ny * q) * inv;
  // speeds(): the root once for both speeds
  const auto speedsOf = [&b](Pair celerity, Pair u, Pair& lm, Pair& lp) {
    const Pair square_root = root((b - 1.0) * b * u * u + celerity * celerity);
    lm = b * u - square_root;
    lp = square_root + b * u;
  };
  Pair lm, lp;
  speedsOf(c, un, lm, lp);
  const mvEdgeSides::MusclDepths d = mvEdgeSides::musclDepthsOfTwoEdges<left>(s, i, c0, c1, dt, lm, lp);
  const Pair h = d.h, zb = d.zb;
  const Pair thin = h < both(eps) ? h * (1.0 / eps) : both(1.0);
  const Pair u = un * thin;
  speedsOf(root(g * h), u, lm, lp);
  return {h, zb + h, un * h, h * ut, lm, lp, largest(magnitude(lm), magnitude(lp)), u, ut * thin};
}

// Boundary-edge states (the same under both reconstructions), with the beta of the inner cell.
inline void boundaryStates(const V::Mesh& m, const V::CellState& s, const std::vector<double>& beta,
                           const V::BoundaryStates& out) {
  mvEdgeSides::boundaryStates(m, out, [&](std::uint64_t i, std::uint64_t c) {
    return sideState({beta[c], s.h[c], s.q[c], s.r[c], m.cell_zb[c]}, m.edge_bnd_norm_x[i], m.edge_bnd_norm_y[i]);
  });
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// A cell as the fluxes of its edges take it: its Boussinesq coefficient and porosity.
struct PorousCell {
  double beta, phi;
};
// A side of an edge with its cell.
using PorousSide = mvEdgeSides::SideWith<PorousCell>;

// The discharge a side carries into an edge of open fraction phi_m: its cell's porosity times its
// normal discharge, phi qn, through an edge narrower than its cell at most what critical flow of its
// specific energy E = h + u^2 / 2g carries through the edge's open fraction, phi_m sqrt(g)
// (2E/3)^(3/2): the narrowing chokes the flow, and a nearly closed cell is not filled with the
// discharge of the open cells beside it.
inline double sideDischarge(double phi, double phi_m, double h, double qn, double u) {
  const double carried = phi * qn;
  if (!(phi > phi_m)) return carried;
  const double e = (h + u * u * (0.5 / g)) * (2.0 / 3.0);
  const double choke = phi_m * std::sqrt(g) * e * std::sqrt(e);
  return std::max(-choke, std::min(choke, carried));
}

// How much lower a side's level stands in an edge narrower than its cell (open fraction phi_m <
// phi): its discharge phi q through the opening at its specific energy E = h + beta u^2 / 2g, the
// subcritical depth d of d + beta (phi q / phi_m)^2 / (2 g d^2) = E (two Newton steps down from h:
// the function is convex, so they approach it from above), at least critical depth 2E/3 (a choked
// opening). A supercritical side (2E/3 >= h) does not drop.
inline double openingLevelDrop(double phi, double phi_m, double beta, double h, double u) {
  if (!(phi > phi_m)) return 0.0;
  const double head = beta * (u * u) * (0.5 / g);
  const double energy = h + head;
  const double critical = energy * (2.0 / 3.0);
  if (!(critical < h)) return 0.0;
  const double ratio = phi / phi_m;
  const double k = head * (h * h) * (ratio * ratio);
  double d = h;
  for (int i = 0; i < 2; ++i) {
    const double inv = 1.0 / d;
    const double kinetic = k * (inv * inv);
    const double slope = 1.0 - 2.0 * kinetic * inv;
    const double excess = d + kinetic - energy;
    d = slope > 0.0 ? std::max(critical, d - excess / slope) : critical;
  }
  return h - d;
}

// The level difference across an edge of open fraction phi_m of the sides' levels in the opening,
// of the sides' levels lev_L, lev_R and depths h_L, h_R (kept out of line: a uniform stretch does
// not need it).
[[gnu::noinline]] inline double levelInOpening(const PorousSide& L, const PorousSide& R, double lev_L, double lev_R,
                                               double h_L, double h_R, double phi_m) {
  return (lev_R - openingLevelDrop(R.own.phi, phi_m, R.own.beta, h_R, R.u)) -
         (lev_L - openingLevelDrop(L.own.phi, phi_m, L.own.beta, h_L, L.u));
}

// The pressure of a porosity step on the sides of depths h_L, h_R over the edge's bottom (the
// solid part of the edge, 1 - phi_m, against a cell more open than it), over s_R - s_L.
inline double porosityStepPressure(double phi_L, double phi_R, double phi_m, double h_L, double h_R, double inv_D) {
  return half_g * ((phi_R - phi_m) * (h_R * h_R) - (phi_L - phi_m) * (h_L * h_L)) * inv_D;
}

// HLL-type solver of the sides over the edge's higher bottom (mvEdgeSides::starDepths), with the porosities of both
// cells and the open fraction of the edge, `edge_phi(phi_L, phi_R)`, which carries the level difference of the mass
// flux and the pressure of the level difference (taken only where water crosses between two open
// cells); no state makes it fail. The discharge a side carries is its cell's porosity times its
// unit discharge (sideDischarge: choked through a narrower edge), in the mass flux as in the
// momentum flux: a steady flow through cells of different porosities carries phi q from cell to
// cell, so that each cell's q is the discharge its edges carry over its open width (carried
// through the edge's open fraction alone, it made a cell more open than its edges store the
// discharge over their width). A cell at or below phi_min is solid: it closes its edges. A wet
// open cell beside a solid cell, or beside a dry step its water does not overtop, presses on a
// wall: its porosity times the reflection pressure of its depth and of its velocity toward the
// wall, which stops a flow running into the wall (the hydrostatic pressure of its depth alone left
// a film running against a dry bank its speed, and a cell between two walls its discharge). The
// terms of the general case are those of the shallow-water solver in its order, each porosity a
// factor of its own: with porosities and coefficients 1 they are the shallow-water model's to the
// last bit.
template <class EdgePorosity>
[[gnu::always_inline]] inline Fault hypHllcThrough(const PorousSide& L, const PorousSide& R, EdgePorosity&& edge_phi,
                                                   double h_min, double phi_min, EdgeFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0, 0.0};
  const double h_L = std::max(0.0, L.eta - L.z);
  const double h_R = std::max(0.0, R.eta - R.z);
  const bool wet_L = h_L > h_min;
  const bool wet_R = h_R > h_min;
  const bool solid_L = L.own.phi <= phi_min;
  const bool solid_R = R.own.phi <= phi_min;
  // the pressure of a wet side on a wall on its left or on its right
  const auto wall_R = [&] { f.S2_R = R.own.phi * mvEdgeSides::reflectionPressure(h_R, -R.qn / std::max(eps, h_R)); };
  const auto wall_L = [&] { f.S2_L = -(L.own.phi * mvEdgeSides::reflectionPressure(h_L, L.qn / std::max(eps, h_L))); };
  if (!wet_L && !wet_R) return Fault::none;
  if (solid_L && solid_R) return Fault::none;
  if (solid_L) {
    if (wet_R) wall_R();
    return Fault::none;
  }
  if (solid_R) {
    if (wet_L) wall_L();
    return Fault::none;
  }
  if (!wet_L && R.eta <= L.z + h_min) {
    wall_R();
    return Fault::none;
  }
  if (!wet_R && L.eta <= R.z + h_min) {
    wall_L();
    return Fault::none;
  }
  const double phi_m = edge_phi(L.own.phi, R.own.phi);
  // The level difference the mass flux carries is that of the sides' levels in the opening: a
  // side more open than the edge is taken at the level its flow has there (openingLevelDrop), so
  // that a steady flow through cells of different porosities, whose level drops where it speeds
  // up, drives no flux of its own through the level difference. (With the cells' own levels it
  // did, alternating from edge to edge, and the cells of a block array stored up to a third more
  // discharge than their edges carried.) At rest, and where the porosities agree, the levels are
  // the sides'.
  const bool narrowing = L.own.phi != R.own.phi;
  if (!mvEdgeSides::stepHidesASide(L.eta, L.z, R.eta, R.z)) {
    // both levels top both bottoms: the flux written on the levels
    const double s_L = std::min(L.lm, std::min(0.0, R.lm));
    const double s_R = std::max(L.lp, std::max(0.0, R.lp));
    // one division for the three quotients by s_R - s_L
    const double inv_D = 1.0 / std::max(eps, s_R - s_L);
    const double level = narrowing ? levelInOpening(L, R, L.eta, R.eta, h_L, h_R, phi_m) : R.eta - L.eta;
    f.F1 = (s_R * sideDischarge(L.own.phi, phi_m, h_L, L.qn, L.u) -
            s_L * sideDischarge(R.own.phi, phi_m, h_R, R.qn, R.u) + phi_m * (s_L * s_R * level)) *
           inv_D;
    const double P =
        g *
        (phi_m * ((L.eta - R.eta) * (h_L + h_R) * 0.5) + (R.own.phi * (h_R * h_R) - L.own.phi * (h_L * h_L)) * 0.5) *
        inv_D;
    f.S2_L = -s_L * P;
    f.S2_R = s_R * P;
    // the sides' velocities, formed with their depths
    // (where the higher cell holds less than the step, of the sides over the higher bottom)
    double dq = R.own.phi * R.qn - L.own.phi * L.qn;
    if (mvEdgeSides::upperThinnerThanStep(L.eta, L.z, R.eta, R.z)) {
      const mvEdgeSides::StarDepths hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
      dq = R.own.phi * (hs.R * R.u) - L.own.phi * (hs.L * L.u);
    }
    f.F2 = ((specificForce(L.own.beta, L.own.phi, h_L, L.u) + f.S2_L) * s_R -
            (specificForce(R.own.beta, R.own.phi, h_R, R.u) - f.S2_R) * s_L + dq * s_L * s_R) *
           inv_D;
  } else {
    // a level below the other side's bottom: the sides over the edge's higher bottom, with their
    // velocities (mvEdgeSides::starDepths); a side that holds no more than h_min there takes the
    // other's as a dry bed (mvEdgeSides::dryBedSpeed)
    const mvEdgeSides::StarDepths hs = mvEdgeSides::starDepths(L.eta, L.z, R.eta, R.z);
    const double s_L0 = std::min(L.lm, std::min(0.0, R.lm));
    const double s_R0 = std::max(L.lp, std::max(0.0, R.lp));
    const double s_L = hs.L > h_min ? s_L0 : std::min(s_L0, mvEdgeSides::dryBedSpeed(R.lm, R.u));
    const double s_R = hs.R > h_min ? s_R0 : std::max(s_R0, mvEdgeSides::dryBedSpeed(L.lp, L.u));
    const double inv_D = 1.0 / std::max(eps, s_R - s_L);
    const double qs_L = hs.L * L.u, qs_R = hs.R * R.u;
    const double level = narrowing ? levelInOpening(L, R, hs.L, hs.R, hs.L, hs.R, phi_m) : hs.R - hs.L;
    f.F1 = (s_R * sideDischarge(L.own.phi, phi_m, hs.L, qs_L, L.u) -
            s_L * sideDischarge(R.own.phi, phi_m, hs.R, qs_R, R.u) + phi_m * (s_L * s_R * level)) *
           inv_D;
    f.F2 = (specificForce(L.own.beta, L.own.phi, hs.L, L.u) * s_R -
            specificForce(R.own.beta, R.own.phi, hs.R, R.u) * s_L + (R.own.phi * qs_R - L.own.phi * qs_L) * s_L * s_R) *
           inv_D;
    // each cell takes the pressure of its depth below the edge's bottom, and, where the
    // porosities differ, its share of the porosity step's
    f.S2_L = -(L.own.phi * mvEdgeSides::hiddenPressure(h_L, hs.L));
    f.S2_R = R.own.phi * mvEdgeSides::hiddenPressure(h_R, hs.R);
    if (narrowing) {
      const double P = porosityStepPressure(L.own.phi, R.own.phi, phi_m, hs.L, hs.R, inv_D);
      f.S2_L -= s_L * P;
      f.S2_R += s_R * P;
    }
  }
  // the tangential discharge goes with the mass flux, from its upwind side (a choice of values,
  // not a branch: its sign changes from edge to edge)
  const bool from_left = f.F1 >= 0.0;
  const double beta_up = from_left ? L.own.beta : R.own.beta;
  const double vt_up = from_left ? L.vt : R.vt;
  f.F3 = f.F1 * beta_up * vt_up;
  return Fault::none;
}

// The model's solver: an edge is as open as the more closed of its two cells.
[[gnu::always_inline]] inline Fault hypHllc(const PorousSide& L, const PorousSide& R, double h_min, double phi_min,
                                            EdgeFlux& f) {
  return hypHllcThrough(
      L, R, [](double phi_L, double phi_R) { return std::min(phi_L, phi_R); }, h_min, phi_min, f);
}

// openingLevelDrop() on each lane, and the level difference of hypHllcThrough's mass flux it
// gives (kept out of line: a uniform stretch does not need it, and the solver's registers stay its
// own).
[[gnu::noinline]] inline mvEdgeSides::lanes::Pair levelsInOpening(
    mvEdgeSides::lanes::Pair u_L, mvEdgeSides::lanes::Pair u_R, mvEdgeSides::lanes::Pair lev_L,
    mvEdgeSides::lanes::Pair lev_R, mvEdgeSides::lanes::Pair h_L, mvEdgeSides::lanes::Pair h_R,
    mvEdgeSides::lanes::Pair phi_L, mvEdgeSides::lanes::Pair phi_R, mvEdgeSides::lanes::Pair phi_m,
    mvEdgeSides::lanes::Pair beta_L, mvEdgeSides::lanes::Pair beta_R) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0);
  const auto drop = [&phi_m, &zero](Pair phi_side, Pair beta_side, Pair h, Pair u) {
    const Pair head = beta_side * (u * u) * (0.5 / g);
    const Pair energy = h + head;
    const Pair critical = energy * (2.0 / 3.0);
    const Pair ratio = phi_side / phi_m;
    const Pair k = head * (h * h) * (ratio * ratio);
    Pair d = h;
    for (int i = 0; i < 2; ++i) {
      const Pair inv = both(1.0) / d;
      const Pair kinetic = k * (inv * inv);
      const Pair slope = 1.0 - 2.0 * kinetic * inv;
      const Pair excess = d + kinetic - energy;
      d = slope > zero ? largest(critical, d - excess / slope) : critical;
    }
    return ((phi_side > phi_m) & (critical < h)) ? h - d : zero;
  };
  return phi_L != phi_R ? (lev_R - drop(phi_R, beta_R, h_R, u_R)) - (lev_L - drop(phi_L, beta_L, h_L, u_L))
                        : lev_R - lev_L;
}

// hypHllc on two edges at once, edge i in lane 0 and edge i + 1 in lane 1, where the four sides
// hold water above h_min (the sweep's pairs), both cells are open (above phi_min), both levels top
// both bottoms and the higher cell holds at least half the step (the general flux: hypHllc itself
// takes the others, EdgeKernels::fluxOfTwoEdges): each lane to the last bit what hypHllc gives its
// edge. The cells' Boussinesq coefficients and porosities are read from `beta` and `phi`.
[[gnu::always_inline]] inline mvEdgeSides::LaneFlux hllcFluxesOfTwoEdges(
    const mvEdgeSides::LaneSide& L, const mvEdgeSides::LaneSide& R, mvEdgeSides::lanes::Pair z_l,
    mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells, const double* beta, const double* phi) {
  using namespace mvEdgeSides::lanes;
  const Pair zero = both(0.0);
  const Pair phi_L{phi[cells.l0], phi[cells.l1]}, phi_R{phi[cells.r0], phi[cells.r1]};
  const Pair beta_L{beta[cells.l0], beta[cells.l1]}, beta_R{beta[cells.r0], beta[cells.r1]};
  const Pair h_L = largest(zero, L.eta - z_l);
  const Pair h_R = largest(zero, R.eta - z_r);
  const Pair s_L = smallest(L.lm, smallest(zero, R.lm));
  const Pair s_R = largest(L.lp, largest(zero, R.lp));
  const Pair inv_D = both(1.0) / largest(both(eps), s_R - s_L);
  const Pair phi_m = smallest(phi_L, phi_R);
  mvEdgeSides::LaneFlux f;
  // sideDischarge() on each lane
  const auto discharge = [&phi_m](Pair phi_side, Pair h, Pair qn, Pair u) {
    const Pair carried = phi_side * qn;
    const Pair e = (h + u * u * (0.5 / g)) * (2.0 / 3.0);
    const Pair choke = phi_m * std::sqrt(g) * e * root(e);
    const Pair bounded = largest(-choke, smallest(choke, carried));
    return phi_side > phi_m ? bounded : carried;
  };
  // (the levels in the opening and the choked discharges only where a lane's porosities differ:
  // in a uniform stretch neither side is wider than the opening, and each carries its own)
  const bool narrows = any(phi_L != phi_R);
  Pair level = R.eta - L.eta;
  Pair discharge_L = phi_L * L.qn, discharge_R = phi_R * R.qn;
  if (narrows) {
    level = levelsInOpening(L.u, R.u, L.eta, R.eta, h_L, h_R, phi_L, phi_R, phi_m, beta_L, beta_R);
    discharge_L = discharge(phi_L, h_L, L.qn, L.u);
    discharge_R = discharge(phi_R, h_R, R.qn, R.u);
  }
  f.F1 = (s_R * discharge_L - s_L * discharge_R + phi_m * (s_L * s_R * level)) * inv_D;
  const Pair P =
      g * (phi_m * ((L.eta - R.eta) * (h_L + h_R) * 0.5) + (phi_R * (h_R * h_R) - phi_L * (h_L * h_L)) * 0.5) * inv_D;
  f.S2_L = -s_L * P;
  f.S2_R = s_R * P;
  const Pair force_L = (beta_L * h_L * L.u * L.u + half_g * h_L * h_L) * phi_L;
  const Pair force_R = (beta_R * h_R * R.u * R.u + half_g * h_R * h_R) * phi_R;
  f.F2 = ((force_L + f.S2_L) * s_R - (force_R - f.S2_R) * s_L + (phi_R * R.qn - phi_L * L.qn) * s_L * s_R) * inv_D;
  const Mask from_left = f.F1 >= zero;
  f.F3 = f.F1 * (from_left ? beta_L : beta_R) * (from_left ? L.vt : R.vt);
  return f;
}

// ---------------------------------------------------------------------------------------------
// The bundle the layer's sweep takes (mvFlowModel::sweepKernels)

// The arrays a pass of first-order sides reads (the cells' depths, sqrt(g h), 1 / max(eps, h),
// discharges, bottoms and Boussinesq coefficients, the edges' normals), and those of a pass of
// MUSCL-EVR sides (c, inv_h: sqrt(g hp) and 1 / hp of every cell; dt the step the sides are built
// for), each with what the Riemann solver reads: the porosities, h_min and phi_min.
struct FirstOrderArrays {
  const double *h, *c, *inv_h, *q, *r, *zb, *nx, *ny, *beta, *phi;
  double h_min, phi_min;
};
struct MusclArrays {
  mvEdgeSides::MusclSurfaces s;
  double dt;
  const double *c, *inv_h, *beta, *phi;
  double h_min, phi_min;
  // dt and phi_min in both lanes (musclArrays), which the pairs read as they are: a scalar of the
  // arrays is read again after each pair's stores, and spread to both lanes again
  mvEdgeSides::lanes::Pair dt_lanes, phi_min_lanes;
};
inline MusclArrays musclArrays(const mvEdgeSides::MusclSurfaces& s, double dt, const double* c, const double* inv_h,
                               const double* beta, const double* phi, double h_min, double phi_min) {
  using mvEdgeSides::lanes::both;
  return {s, dt, c, inv_h, beta, phi, h_min, phi_min, both(dt), both(phi_min)};
}
inline mvEdgeSides::lanes::Pair phiMinLanes(const FirstOrderArrays& a) { return mvEdgeSides::lanes::both(a.phi_min); }
inline mvEdgeSides::lanes::Pair phiMinLanes(const MusclArrays& a) { return a.phi_min_lanes; }

// What the boundary flux reads: the cells' Boussinesq coefficients and porosities, h_min, phi_min.
struct BoundaryArrays {
  const double *beta, *phi;
  double h_min, phi_min;
};
// (the model's boundary flux, below with the boundary fluxes)
inline Fault hypBoundaryFlux(const PorousSide& in, mvBcKind kind, const double& value, double h_min, double phi_min,
                             BoundaryFlux& out);

// The model's edge kernels: its sides of each order, its Riemann solver and their twins of two
// edges (the sweep's), and its boundary flux (the boundary loop's). A variant derives from it and
// replaces one (see docs/developing.md); its kernels take the sides with their cells through
// porous(a, side).
struct EdgeKernels {
  using TwoLanes = EdgeKernels;
  using FluxSide = mvEdgeSides::FluxSide;
  using LaneSide = mvEdgeSides::LaneSide;
  using Pair = mvEdgeSides::lanes::Pair;

  template <class Arrays>
  [[gnu::always_inline]] static PorousSide porous(const Arrays& a, const FluxSide& side) {
    return PorousSide{side, {a.beta[side.cell], a.phi[side.cell]}};
  }

  // (both sides in the two lanes of one pair, as the sides of the sweep's pairs are formed)
  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const FirstOrderArrays& a, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    using mvEdgeSides::lanes::both;
    const LaneSide s = sidesInLanes(a.beta, a.h, a.c, a.inv_h, a.q, a.r, a.zb, L, R, both(a.nx[i]), both(a.ny[i]));
    return mvEdgeSides::Sides{s.lane(0), s.lane(1)};
  }
  [[gnu::always_inline]] static mvEdgeSides::Sides sides(const MusclArrays& a, std::uint64_t i, std::uint64_t L,
                                                         std::uint64_t R) {
    return mvEdgeSides::Sides{musclEvrSide(true, a.beta[L], a.s.cell(L), a.s.edge(i), a.dt, a.c[L], a.inv_h[L]),
                              musclEvrSide(false, a.beta[R], a.s.cell(R), a.s.edge(i), a.dt, a.c[R], a.inv_h[R])};
  }
  template <class Arrays>
  [[gnu::always_inline]] static Fault flux(const Arrays& a, std::uint64_t, const FluxSide& left, const FluxSide& right,
                                           EdgeFlux& f) {
    return hypHllc(porous(a, left), porous(a, right), a.h_min, a.phi_min, f);
  }

  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const FirstOrderArrays& a, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    using mvEdgeSides::lanes::load;
    const Pair nx = load(a.nx + i), ny = load(a.ny + i);
    return mvEdgeSides::LaneSides{sidesInLanes(a.beta, a.h, a.c, a.inv_h, a.q, a.r, a.zb, L0, L1, nx, ny),
                                  sidesInLanes(a.beta, a.h, a.c, a.inv_h, a.q, a.r, a.zb, R0, R1, nx, ny)};
  }
  [[gnu::always_inline]] static mvEdgeSides::LaneSides sidesOfTwoEdges(const MusclArrays& a, std::uint64_t i,
                                                                       std::uint64_t L0, std::uint64_t R0,
                                                                       std::uint64_t L1, std::uint64_t R1) {
    return mvEdgeSides::LaneSides{musclEvrSidesOfTwoEdges<true>(a.s, a.beta, i, L0, L1, a.dt_lanes, a.c, a.inv_h),
                                  musclEvrSidesOfTwoEdges<false>(a.s, a.beta, i, R0, R1, a.dt_lanes, a.c, a.inv_h)};
  }
  // pairs of edges between empty flat cells, whose sides hold no water whatever the porosities (the
  // sides' depths are read on the cells' surfaces alone: mvEdgeSides::emptyFlatCells)
  // (tested only after a pair with no wet side: measured, a test of every pair costs more than it
  // saves on half-wet scattered cells)
  static constexpr bool empty_cells_in_runs = true;
  [[gnu::always_inline]] static bool emptyCells(const MusclArrays& a, std::uint64_t L0, std::uint64_t R0,
                                                std::uint64_t L1, std::uint64_t R1) {
    return mvEdgeSides::emptyFlatCells(a.s, L0, R0, L1, R1);
  }
  // (the general flux in lanes where neither lane has a solid cell, a level below the other side's
  // bottom or a higher cell holding less than half the step; else both edges by hypHllc, edgeByEdge.
  // Porosities are numbers: the smaller of two is at most phi_min where one is. The fluxes are set
  // field by field: a record assigned whole from either branch is kept in memory.)
  template <class Arrays>
  [[gnu::always_inline]] static mvEdgeSides::LaneFlux fluxOfTwoEdges(const Arrays& a, std::uint64_t i,
                                                                     const LaneSide& left, const LaneSide& right,
                                                                     Pair z_l, Pair z_r,
                                                                     const mvEdgeSides::TwoEdgeCells& cells) {
    using namespace mvEdgeSides::lanes;
    const Pair phi_L{a.phi[cells.l0], a.phi[cells.l1]}, phi_R{a.phi[cells.r0], a.phi[cells.r1]};
    const Mask one_edge = lessOrEqual(smallest(phi_L, phi_R), phiMinLanes(a)) |
                          mvEdgeSides::stepAsksHigherBottom(left.eta, z_l, right.eta, z_r);
    mvEdgeSides::LaneFlux f;
    if (!any(one_edge)) {
      const mvEdgeSides::LaneFlux general = hllcFluxesOfTwoEdges(left, right, z_l, z_r, cells, a.beta, a.phi);
      f.F1 = general.F1;
      f.F2 = general.F2;
      f.F3 = general.F3;
      f.S2_L = general.S2_L;
      f.S2_R = general.S2_R;
    } else {
      EdgeFlux e[2];
      edgeByEdge(a, i, cells.l0, cells.r0, cells.l1, cells.r1, z_l, z_r, e);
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
  // h_min (hypHllc's general flux, in lanes or, with a solid cell or a step that asks the higher
  // bottom in either lane, by edgeByEdge: hypHllc itself).
  template <class Arrays>
  [[gnu::always_inline]] static mvEdgeSides::lanes::Mask lanesBesideDryCells(const Arrays& a, const LaneSide& left,
                                                                             const LaneSide& right, Pair z_l, Pair z_r,
                                                                             const mvEdgeSides::LaneFlux*) {
    return mvEdgeSides::wetOverDrySide(left.eta, z_l, right.eta, z_r, a.h_min);
  }
  // A pair with a lane the general flux of two edges leaves to hypHllc: both edges by the one-edge
  // kernels (edge i + k in e[k]), each edge's sides formed again (the same values as the lanes').
  // Out of line and formed again, so that the sweep keeps no pair's sides or fluxes through a call.
  template <class Arrays>
  [[gnu::noinline, gnu::cold]] static void edgeByEdge(const Arrays& a, std::uint64_t i, std::uint64_t l0,
                                                      std::uint64_t r0, std::uint64_t l1, std::uint64_t r1, Pair z_l,
                                                      Pair z_r, EdgeFlux* e) {
    for (int k = 0; k < 2; ++k) {
      const std::uint64_t L = k == 0 ? l0 : l1, R = k == 0 ? r0 : r1;
      const mvEdgeSides::Sides s = sides(a, i + k, L, R);
      const mvEdgeSides::Side &sl = s.left, &sr = s.right;
      e[k] = EdgeFlux{};
      flux(a, i + k, FluxSide{L, z_l[k], sl.h, sl.eta, sl.qn, sl.rt, sl.lm, sl.lp, sl.u, sl.vt},
           FluxSide{R, z_r[k], sr.h, sr.eta, sr.qn, sr.rt, sr.lm, sr.lp, sr.u, sr.vt}, e[k]);
    }
  }

  // (only time series: the model evaluates no rating curve)
  static constexpr bool rating_curves_at_level = false;
  [[gnu::always_inline]] static Fault boundaryFlux(const BoundaryArrays& a, std::uint64_t, const FluxSide& in,
                                                   mvBcKind kind, double value, BoundaryFlux& f) {
    return hypBoundaryFlux(porous(a, in), kind, value, a.h_min, a.phi_min, f);
  }
};

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// Fluxes through a boundary edge (F1 counts into the domain). The model handles the types "h",
// "z", "q" and "fr"; rating curves and every other type are refused. A "q" condition lets in exactly
// its value as mass flux in every state of the inner cell, so that the volume entering is the
// value times the edge length and the time. A solid cell (porosity at or below phi_min) closes its
// boundary edges: what a condition would let in there never reaches the water (its balance factors
// are 0) and must not be counted as entering.
inline Fault hypBoundaryFlux(const PorousSide& in, mvBcKind kind, const double& value, double h_min, double phi_min,
                             BoundaryFlux& out) {
  const mvEdgeSides::InnerSide side = mvEdgeSides::boundaryInnerSide(in.eta, in.z, in.qn, in.rt, h_min);
  const double h = side.h, qn = side.qn, rt = side.rt, h_f = side.h_f;
  const double phi = in.own.phi;
  const double u = qn / h_f;
  const double lambda = std::max(0.0, in.lp);
  const double P0 = specificForce(in.own.beta, phi, h, u);
  out = {0.0, 0.0, 0.0, 0.0};
  switch (kind) {
    case bcH:
    case bcZ: {
      const double h_star = kind == bcH ? (value >= 0.0 ? value : 0.0) : std::max(0.0, value - in.z);
      const double c_star = std::sqrt(g * h_star);
      if (h > h_min) {
        out.F1 = phi * (qn + lambda * (h_star - h));
        out.F2 = P0 + lambda * (out.F1 - phi * qn);
      }
      // a held depth feeds at most critical flow (see the shallow-water boundary flux)
      if (!(h > h_min) || out.F1 > h_star * phi * c_star) {
        out.F1 = h_star * phi * c_star;
        out.F2 = specificForce(in.own.beta, phi, h_star, c_star);
      }
      break;
    }
    case bcQ:
      out.F1 = value;
      out.F2 = P0 + lambda * (out.F1 - phi * qn);
      break;
    case bcFr: {
      if (value < 0.0 || value > 1.0) return Fault::froudeOutOfRange;
      const double c = std::sqrt(g * h_f);
      const double U = std::max(0.0, (u - 2.0 * c) / (-value - 2.0));
      // an inner flow that leaves at or above its fastest wave speed (lambdaPlus <= 0: beta u^2
      // >= c^2) leaves with its own flux (see the shallow-water boundary flux)
      out.F1 = value > 0.0 && u < 0.0 && in.own.beta * u * u >= c * c ? phi * qn : -value * U * phi * U * U / g;
      out.F2 = P0 + lambda * (out.F1 - phi * qn);
      break;
    }
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcPhiWq:
    case bcUnknown:
      return mvEdgeSides::refusedType();
  }
  out.F3 = out.F1 > 0.0 ? 0.0 : out.F1 * rt / std::max(eps, h);
  if (!(phi > phi_min)) out = {0.0, 0.0, 0.0, 0.0};
  return Fault::none;
}

// Rain on the whole cell area, shared with the other porosity models.
using mvPorosityModel::rainEverywhere;

}  // namespace mvSpKernels

#endif
