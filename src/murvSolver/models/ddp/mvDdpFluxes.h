#ifndef MV_DDP_FLUXES_H
#define MV_DDP_FLUXES_H

// Edge kernels of the depth-dependent porosity model: first-order side states with their wave
// speeds, the internal-edge Riemann solver and the boundary fluxes, and the bundle of the internal
// edges' kernels its edge pass takes (EdgeKernels, mvDdpEdges.h). Plain functions over the
// level-table rows of the cells and edges involved: nothing allocates, nothing compares text.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvModelViews.h"
#include "murvSolver/models/ddp/mvDdpLevels.h"

namespace mvDdpFluxes {

using mvDdpLevels::Row;
using mvEdgeSides::BoundaryFlux;
using mvEdgeSides::EdgeFlux;
using mvEdgeSides::Fault;
using mvEdgeSides::Side;

// Level above which the element first holds water (the bottom of its first open layer); the
// top level when every layer is closed.
inline double openBottom(const Row& t) {
  for (std::uint64_t k = 0; k < t.n; ++k)
    if (t.phi[k] > 0.0) return t.z[k];
  return t.z[t.n - 1];
}

// Reference storage of an internal edge: its storage at h_min_ddp above the level where it
// opens, so that an edge closed at its foot (a wall) passes water like an open edge of that
// foot once the water tops it.
inline double referenceStorage(const Row& G, double h_min_ddp) {
  return mvDdpLevels::thetaOfZ(G, openBottom(G) + h_min_ddp);
}

// ---------------------------------------------------------------------------------------------
// Side states

// A side's h is the storage of its cell, its eta the level of the cell.
// Inner side of a boundary edge of normal (nx, ny) for a cell of storage th at level z (its
// zOfTheta) and discharges q, r.
inline Side boundarySide(const Row& W, double th, double z, double q, double r, double nx, double ny, double beta,
                         double h_min);

// Bounds of the cell-to-edge porosity and storage ratios: beside a nearly closed edge the
// ratios, and the wave speeds they scale, would grow without limit.
struct RatioBounds {
  double chi_phi_max, chi_theta_max;
};

// A cell as its sides see it: storage, level, depth above its lowest level and its table read at
// that level; its row (`cells`, `c`) is read only for a side thinner than h_min.
struct CellAtLevel {
  double th, z, depth;
  const mvDdpLevels::AtLevel& at;
  const mvDdpLevels::LevelTables& cells;
  std::uint64_t c;
};

// What a side gives the Riemann solver besides itself: its velocity qn / h, and whether its wave
// speeds are the solver's own for that side (a side with water, not thin, whose edge holds water
// at its level: the same ratios and celerity; the solver still checks the edge's reference storage).
struct SideForSolver {
  double u;
  bool speeds;
};

// One side of an internal edge (edge table G, read at the cell's level: e) for its cell.
[[gnu::always_inline]] inline Side internalSide(const CellAtLevel& w, const Row& G, const mvDdpLevels::AtLevel& e,
                                                double q, double r, double nx, double ny, double beta, double h_min,
                                                const RatioBounds& bounds, SideForSolver& out);

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// Row i of a table, read where it is needed.
struct RowOf {
  const mvDdpLevels::LevelTables* tables;
  std::uint64_t i;
  Row operator()() const { return tables->row(i); }
};

// The tables of an internal edge: the edge itself, its reference storage and its two cells (whose
// rows only the rarer cases read: the solver takes the cells' tables read at their levels), and
// optionally the edge read at the left and right side levels, where the caller has it already.
struct EdgeTables {
  Row G;
  double theta_min;
  RowOf L, R;
  const mvDdpLevels::AtLevel* G_at_L = nullptr;
  const mvDdpLevels::AtLevel* G_at_R = nullptr;
};

// A side as the solver takes it (its eta the level on the edge side, h the storage, qn and rt the
// discharges), with its cell's Boussinesq coefficient and level, and optionally the cell's table
// read at the edge-side level and what the side's own state gave (SideForSolver), with the side's
// speeds, where the caller has them already.
struct LevelCell {
  double beta, level;
  const mvDdpLevels::AtLevel* at_eta = nullptr;
  const SideForSolver* given = nullptr;
  mvDdpLevels::Speeds speeds{0.0, 0.0};
};
using LevelSide = mvEdgeSides::SideWith<LevelCell>;

// The quantities reported when a state falls outside every case of the solver.
struct Impossible {
  double thL, tgL, thRL, thR, tgR, thLR, min_theta;
};

// The slowest and the fastest wave an edge's fluxes take, SL <= 0 <= SR.
struct WaveSpeeds {
  double SL, SR;
};

// The model's solver: hllFluxes under the slowest and the fastest of the two sides' speeds. The
// fault impossibleCase (and `why` filled) for a state that no case covers (a storage that is not
// a number).
[[gnu::always_inline]] inline Fault hypHllc(const EdgeTables& t, const LevelSide& l, const LevelSide& r,
                                            const RatioBounds& bounds, EdgeFlux& f, Impossible& why);

// The HLL family's one solver of given speeds: speeds(left, right) takes each side's speeds
// (mvDdpLevels::Speeds) and gives the WaveSpeeds, asked only where water crosses the edge (an
// edge that passes nothing, or only the walls' pressure, is the solver's own).
template <class SpeedsOf>
[[gnu::always_inline]] inline Fault hllFluxes(const EdgeTables& t, const LevelSide& l, const LevelSide& r,
                                              const RatioBounds& bounds, SpeedsOf&& speeds, EdgeFlux& f,
                                              Impossible& why);

// What the flux formulas read of one side, once the solver has taken its case: the storage th
// of its cell at its level and the velocity u, the discharge Q and velocity-bounded specific
// force M through the edge, the force dF of the cell beyond the edge's, the porosities of cell
// and edge where the water meets, the edge's storage tg, and the tangential discharge rt over
// the side's storage h.
struct SideFlow {
  double th, u, Q, M, dF, phi, pg, tg, rt, h;
};

// The parts of the solver. edgeFlow: both sides' flows, whether each side meets the water at its
// own level (not at the other side's, as an empty side does), the edge-side levels and the rise
// of the levels above the edge's foot from left to right. edgeCase: whether water crosses the
// edge (where it does not, f holds the walls' pressure alone), or the fault impossibleCase.
// sideSpeeds: a side's wave speeds at the edge.
struct EdgeFlow {
  SideFlow l, r;
  bool own_l, own_r;
  double zl, zr, rise;
};
[[gnu::always_inline]] inline EdgeFlow edgeFlow(const EdgeTables& t, const LevelSide& ls, const LevelSide& rs);
[[gnu::always_inline]] inline Fault edgeCase(const EdgeTables& t, const EdgeFlow& e, EdgeFlux& f, bool& crosses,
                                             Impossible& why);
[[gnu::always_inline]] inline mvDdpLevels::Speeds sideSpeeds(const EdgeTables& t, const LevelSide& s,
                                                             const SideFlow& flow, bool own_level,
                                                             const RatioBounds& bounds);
// The HLLC fluxes of an edge from its sides and wave speeds SL <= 0 <= SR; rise is the step of
// the levels above the edge's foot from left to right.
[[gnu::always_inline]] inline void hllcFluxes(const SideFlow& l, const SideFlow& r, double SL, double SR, double rise,
                                              EdgeFlux& f);
// The same with 1 / (SR - SL) and the tangential velocities vl, vr (rt / h of each side) given,
// formed where the caller overlaps them with other work (the SideFlows' rt and h are not read).
[[gnu::always_inline]] inline void hllcFluxes(const SideFlow& l, const SideFlow& r, double SL, double SR,
                                              double inv_width, double vl, double vr, double rise, EdgeFlux& f);

// ---------------------------------------------------------------------------------------------
// The first-order edge pass's common case, both sides at once

// A cell in a first-order step: its level, its table read there and the square of its celerity
// there, and what its sides test of the cell alone, once for all its edges: whether it may be a
// regular side (regularSide), whether its level stands more than h_min above its bottom (an edge
// with such a side passes water) and whether its depth above its lowest level does (its Courant
// sum counts). What the model keeps of the cell besides (CellFlow) is read from its own arrays.
struct CellState {
  double level, c2;
  mvDdpLevels::AtLevel at;
  bool regular, wet, counted;
};

// A cell's storage, discharges and Boussinesq coefficient.
struct CellFlow {
  double th, q, r, beta;
};

// The state of a cell of table w, storage th and bottom zb; its depth above its lowest level in
// `depth`.
inline CellState cellState(const Row& w, double th, double zb, double h_min, double& depth);

// Whether the solver takes the side of cell c as it is, with the side's own speeds (hypHllc's
// first case): the cell holds water in its state and at its level, is not thinner than h_min,
// and its edge, read at its level (g_at), holds water and at least the reference storage.
inline bool regularSide(const CellState& c, const mvDdpLevels::AtLevel& g_at, double theta_min);

// Both sides of an edge side by side, left in lane 0 and right in lane 1: each operation is the
// scalar one on each lane, so that the side formulas of regularEdge give the values of the scalar
// kernels to the last bit with half the operations (the divisions two at a time).
namespace lanes {
using mvEdgeSides::lanes::both;
using mvEdgeSides::lanes::largest;
using mvEdgeSides::lanes::magnitude;
using mvEdgeSides::lanes::Mask;
using mvEdgeSides::lanes::Pair;
using mvEdgeSides::lanes::root;
using mvEdgeSides::lanes::smallest;
// boundedRatio on each lane
inline Pair boundedRatio(Pair a, Pair b, Pair most) {
  const Pair eps = both(mvDdpLevels::eps);
  return smallest(((a == b) & (b >= eps)) ? both(1.0) : a / largest(eps, b), most);
}
}  // namespace lanes

// An internal edge as regularEdge reads it: its lowest level and reference storage, and its
// table read at the left and right cell levels.
struct RegularEdge {
  double zG0, theta_min;
  const mvDdpLevels::AtLevel &gl, &gr;
};
using mvDdpLevels::AtLevel;

// The largest wave speed of an edge of normal (nx, ny) whose sides are both regular
// (regularSide), and with `fluxes` its fluxes: the values of internalSide and hypHllc to the last
// bit, without the cases such sides never take.
[[gnu::always_inline]] inline double regularEdge(const CellState& cl, const CellState& cr, const CellFlow& fl,
                                                 const CellFlow& fr, const RegularEdge& t, double nx, double ny,
                                                 const RatioBounds& bounds, bool fluxes, EdgeFlux& f);

// Whether the solver takes the side of cell c with the side's own state, its speeds its own
// where its edge holds the reference storage (regularSide without that storage): the cell holds
// water in its state and at its level, is not thinner than h_min, and its edge, read at its level
// (g_at), holds water.
inline bool openSide(const CellState& c, const mvDdpLevels::AtLevel& g_at);
// Whether the side of cell c, of depth `depth` above its lowest level, is thinner than h_min while
// the cell and its edge hold water at its level (the cell more than eps): such a side moves
// nothing and its speeds are never its own, yet it meets the other side's water at its own level.
inline bool thinSide(const CellState& c, const mvDdpLevels::AtLevel& g_at, double depth, double h_min);
// A thin side's cell and edge read just above the cell's lowest level, where its largest wave
// speed reads its porosity contrast (internalSide).
struct ThinSide {
  mvDdpLevels::Open cell, edge;
};

// The largest wave speed of an edge of normal (nx, ny) whose sides are each open (openSide) or
// thin (thinSide, given as thin_l or thin_r), and with `fluxes` its fluxes: the values of
// internalSide and hypHllc to the last bit. A side whose edge holds less than the reference
// storage passes that share of its discharge, at the speeds of its contrast with the reference
// storage; a thin side passes nothing, at those speeds.
[[gnu::always_inline]] inline double openEdge(const CellState& cl, const CellState& cr, const CellFlow& fl,
                                              const CellFlow& fr, const RegularEdge& t, const ThinSide* thin_l,
                                              const ThinSide* thin_r, double nx, double ny, const RatioBounds& bounds,
                                              bool fluxes, EdgeFlux& f);

// regularEdge in three steps, for a pass that takes its edges in blocks: the sides up to the
// square of their wave speeds' root (whose divisions need nothing of another edge), the speeds
// from the root, and the fluxes. The same operations in the same order as regularEdge.
// The sides also give what the fluxes divide by the sides alone: the velocity U through the edge
// with its discharge Q, and the tangential velocity v; the speeds give 1 / (SR - SL).
struct RegularSides {
  lanes::Pair u, square, mean, Q, U, v;
};
struct RegularSpeeds {
  double lmax, SL, SR, inv_width;
};
[[gnu::always_inline]] inline RegularSides regularSides(const CellState& cl, const CellState& cr, const CellFlow& fl,
                                                        const CellFlow& fr, const AtLevel& gl, const AtLevel& gr,
                                                        double nx, double ny, const RatioBounds& bounds);
[[gnu::always_inline]] inline RegularSpeeds regularSpeeds(const RegularSides& s);
[[gnu::always_inline]] inline void regularFluxes(const CellState& cl, const CellState& cr, const RegularEdge& t,
                                                 const RegularSides& s, const RegularSpeeds& speeds, EdgeFlux& f);

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// The boundary types the model takes: "h", "z", "q" and "fr".
constexpr bool takesBoundaryType(mvBcKind kind) {
  assumeBcKind(kind);
  switch (kind) {
    case bcH:
    case bcZ:
    case bcQ:
    case bcFr:
      return true;
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcPhiWq:
    case bcUnknown:
      return false;
  }
  return false;
}

// The types that pour water into a dry cell and so bound the time step there: a held depth or
// level, and a discharge (a Froude number only lets water out).
constexpr bool fillsDryCell(mvBcKind kind) {
  assumeBcKind(kind);
  switch (kind) {
    case bcH:
    case bcZ:
    case bcQ:
      return true;
    case bcFr:
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcPhiWq:
    case bcUnknown:
      return false;
  }
  return false;
}

// Flux through a boundary edge (normal into the domain) of the inner cell W of Boussinesq
// coefficient beta and inner side `in` (its eta the cell level). The fault unknownType for a kind
// the model does not handle.
inline Fault hypBoundaryFlux(const Row& W, double beta, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
                             double h_min, BoundaryFlux& f);

// ---------------------------------------------------------------------------------------------
// The boundary kernel of the model's bundle (mvFlowModel::boundaryKernels takes it)

// What the boundary flux reads: the level tables of the cells and of the boundary edges, the
// cells' Boussinesq coefficients and h_min.
struct BoundaryArrays {
  const mvDdpLevels::LevelTables *w, *g_bnd;
  const double* beta;
  double h_min;
};

struct BoundaryKernels {
  // (only time series: the model evaluates no rating curve)
  static constexpr bool rating_curves_at_level = false;
  [[gnu::always_inline]] static Fault boundaryFlux(const BoundaryArrays& a, std::uint64_t i,
                                                   const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
                                                   BoundaryFlux& f) {
    // a Froude number outside [0, 1] is refused as in the other models, closed edge or not
    if (kind == bcFr && !(value >= 0.0 && value <= 1.0)) return Fault::froudeOutOfRange;
    // An edge closed where the water would cross it (a wall of a building standing on the
    // boundary) is a wall whatever its condition: water let in there would fill a closed cell
    // to its roof at once.
    const Row G = a.g_bnd->row(i);
    const bool closed =
        !(mvDdpLevels::phiOfZ(G, std::max(in.eta, G.bottom() + a.h_min)) > 0.0) && takesBoundaryType(kind);
    return hypBoundaryFlux(a.w->row(in.cell), a.beta[in.cell], in, closed ? bcQ : kind, closed ? 0.0 : value, a.h_min,
                           f);
  }
};

// ---------------------------------------------------------------------------------------------
// The bundle of the internal edges' kernels

// What the kernels of the first-order edge pass read: the level tables of the cells (w) and of
// the internal edges (g) with the edges' reference storages, every cell at its level
// (CellState) with its storage, discharges, Boussinesq coefficient, depth above its lowest level
// and bottom, the edges' normals, the ratio bounds, h_min, and where the solver reports the
// quantities of an impossible case.
struct FirstOrderPass {
  const mvDdpLevels::LevelTables &w, &g;
  const double* theta_min;
  const CellState* cells;
  const double *th, *q, *r, *beta, *depth, *zb, *nx, *ny;
  RatioBounds bounds;
  double h_min;
  Impossible* why;
};

// An internal edge as the kernels take it: its index, its left and right cells, and its table
// read at the level of each (one walk, which the pass makes once for the kernels and for its
// test of a regular edge).
struct InternalEdge {
  std::uint64_t i, L, R;
  const mvDdpLevels::AtTwoLevels& g;
};

// Both sides of an edge, each with what it gives the solver besides itself.
struct EdgeSides {
  Side left, right;
  SideForSolver given_left, given_right;
};

// The model's bundle: the boundary flux (BoundaryKernels, the layer's boundary loop takes it) and
// the kernels of the internal edges (mvDdp::internalSidesAndFluxes takes them):
//   sides(a, e) -> EdgeSides                           both sides of edge e
//   flux(a, e, left, right, EdgeFlux& f) -> Fault      the Riemann solver of one edge; left and
//                                                      right are the sides with their cells (the
//                                                      model's is hypHllc over tables(a, e))
// and, where the bundle declares them its own (`using Regular = K;`), the short kernels of an
// edge whose two sides are regular, each value to the last bit what sides and flux give there:
//   regular(a, e) -> bool, regularSides(a, e), regularSpeeds(sides), regularFluxes(a, e, sides,
//   speeds, f), and for an edge whose sides are each open or thin (openSide, thinSide) open(a, e)
//   -> bool and openEdge(a, e, fluxes, f) -> its largest wave speed.
// A variant derives its bundle and replaces one kernel; it inherits `Regular` naming its parent,
// so that every edge takes its sides and its solver.
struct EdgeKernels : BoundaryKernels {
  using Regular = EdgeKernels;

  [[gnu::always_inline]] static EdgeSides sides(const FirstOrderPass& a, const InternalEdge& e) {
    const Row G = a.g.row(e.i);
    const double nx = a.nx[e.i], ny = a.ny[e.i];
    const CellState &cl = a.cells[e.L], &cr = a.cells[e.R];
    EdgeSides s;
    s.left = internalSide({a.th[e.L], cl.level, a.depth[e.L], cl.at, a.w, e.L}, G, e.g.a, a.q[e.L], a.r[e.L], nx, ny,
                          a.beta[e.L], a.h_min, a.bounds, s.given_left);
    s.right = internalSide({a.th[e.R], cr.level, a.depth[e.R], cr.at, a.w, e.R}, G, e.g.b, a.q[e.R], a.r[e.R], nx, ny,
                           a.beta[e.R], a.h_min, a.bounds, s.given_right);
    return s;
  }
  [[gnu::always_inline]] static Fault flux(const FirstOrderPass& a, const InternalEdge& e, const LevelSide& left,
                                           const LevelSide& right, EdgeFlux& f) {
    return hypHllc(tables(a, e), left, right, a.bounds, f, *a.why);
  }
  // the tables of edge e as the solvers take them
  [[gnu::always_inline]] static EdgeTables tables(const FirstOrderPass& a, const InternalEdge& e) {
    return EdgeTables{a.g.row(e.i), a.theta_min[e.i], {&a.w, e.L}, {&a.w, e.R}, &e.g.a, &e.g.b};
  }

  [[gnu::always_inline]] static bool regular(const FirstOrderPass& a, const InternalEdge& e) {
    return regularSide(a.cells[e.L], e.g.a, a.theta_min[e.i]) && regularSide(a.cells[e.R], e.g.b, a.theta_min[e.i]);
  }
  [[gnu::always_inline]] static RegularSides regularSides(const FirstOrderPass& a, const InternalEdge& e) {
    const std::uint64_t L = e.L, R = e.R;
    return mvDdpFluxes::regularSides(a.cells[L], a.cells[R], {a.th[L], a.q[L], a.r[L], a.beta[L]},
                                     {a.th[R], a.q[R], a.r[R], a.beta[R]}, e.g.a, e.g.b, a.nx[e.i], a.ny[e.i],
                                     a.bounds);
  }
  [[gnu::always_inline]] static RegularSpeeds regularSpeeds(const RegularSides& s) {
    return mvDdpFluxes::regularSpeeds(s);
  }
  [[gnu::always_inline]] static void regularFluxes(const FirstOrderPass& a, const InternalEdge& e,
                                                   const RegularSides& s, const RegularSpeeds& speeds, EdgeFlux& f) {
    mvDdpFluxes::regularFluxes(a.cells[e.L], a.cells[e.R], {a.g.row(e.i).bottom(), a.theta_min[e.i], e.g.a, e.g.b}, s,
                               speeds, f);
  }
  [[gnu::always_inline]] static bool open(const FirstOrderPass& a, const InternalEdge& e) {
    const auto either = [&a](std::uint64_t c, const mvDdpLevels::AtLevel& g_at) {
      return openSide(a.cells[c], g_at) || thinSide(a.cells[c], g_at, a.depth[c], a.h_min);
    };
    return either(e.L, e.g.a) && either(e.R, e.g.b);
  }
  [[gnu::always_inline]] static double openEdge(const FirstOrderPass& a, const InternalEdge& e, bool fluxes,
                                                EdgeFlux& f) {
    const std::uint64_t L = e.L, R = e.R;
    const Row G = a.g.row(e.i);
    // (a side of an open edge that is not open is thin)
    const auto thin = [&](std::uint64_t c) {
      const Row W = a.w.row(c);
      const double z = W.bottom() + a.h_min;
      return ThinSide{mvDdpLevels::openOfZ(W, z), mvDdpLevels::openOfZ(G, z)};
    };
    const bool thin_l = !a.cells[L].regular, thin_r = !a.cells[R].regular;
    const ThinSide tl = thin_l ? thin(L) : ThinSide{}, tr = thin_r ? thin(R) : ThinSide{};
    return mvDdpFluxes::openEdge(a.cells[L], a.cells[R], {a.th[L], a.q[L], a.r[L], a.beta[L]},
                                 {a.th[R], a.q[R], a.r[R], a.beta[R]}, {G.bottom(), a.theta_min[e.i], e.g.a, e.g.b},
                                 thin_l ? &tl : nullptr, thin_r ? &tr : nullptr, a.nx[e.i], a.ny[e.i], a.bounds, fluxes,
                                 f);
  }
};

// ---------------------------------------------------------------------------------------------
// The definitions, inline so that the shared edge loops inline the per-edge kernels

// The larger of a side's two speeds in magnitude.
inline void largestSpeed(Side& s) { s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp)); }

// A side of storage th at level z, its discharges q, r turned into the frame of the normal
// (nx, ny); its speeds are the caller's.
inline Side rotated(double th, double z, double q, double r, double nx, double ny) {
  return {th, z, nx * q + ny * r, nx * r - ny * q, 0.0, 0.0, 0.0};
}

// Velocity of discharge q over storage th; none without storage.
inline double velocity(double q, double th) { return th > mvDdpLevels::eps ? q / th : 0.0; }

inline Side boundarySide(const Row& W, double th, double z, double q, double r, double nx, double ny, double beta,
                         double h_min) {
  using namespace mvDdpLevels;
  Side s = rotated(th, z, q, r, nx, ny);
  if (s.eta - W.bottom() < h_min) s.qn = s.rt = 0.0;
  const double phi = phiOfZ(W, s.eta);
  const double u = s.qn / std::max(eps, th);
  const Speeds speeds = waveSpeeds(u, celeritySquared(th, phi), 1.0, 1.0, beta);
  s.lp = speeds.lp;
  s.lm = speeds.lm;
  largestSpeed(s);
  return s;
}

inline Side internalSide(const CellAtLevel& w, const Row& G, const mvDdpLevels::AtLevel& e, double q, double r,
                         double nx, double ny, double beta, double h_min, const RatioBounds& bounds,
                         SideForSolver& out) {
  using namespace mvDdpLevels;
  Side s = rotated(w.th, w.z, q, r, nx, ny);
  double phi = w.at.phi;
  double pg = e.phi;
  double tw = w.at.theta;
  double tg = e.theta;
  double chi_phi = 1.0, chi_theta = 1.0;
  out.speeds = false;
  if (tw * tg > eps) {
    const bool thin = w.depth < h_min;
    out.speeds = !thin && w.th > eps;
    if (thin) {
      // a thin side moves nothing; its porosity contrast is read just above the bottom
      s.qn = s.rt = 0.0;
      const Row W = w.cells.row(w.c);
      const double z_thin = W.bottom() + h_min;
      const Open cell_thin = openOfZ(W, z_thin), edge_thin = openOfZ(G, z_thin);
      phi = cell_thin.phi;
      pg = edge_thin.phi;
      tw = cell_thin.theta;
      tg = edge_thin.theta;
    }
    chi_phi = boundedRatio(phi, pg, bounds.chi_phi_max);
    chi_theta = boundedRatio(tw, tg, bounds.chi_theta_max);
  }
  out.u = s.qn / std::max(eps, w.th);
  const Speeds speeds = waveSpeeds(out.u, celeritySquared(w.th, phi), chi_phi, chi_theta, beta);
  s.lp = speeds.lp;
  s.lm = speeds.lm;
  largestSpeed(s);
  return s;
}

// Share of a cell discharge that an edge passes: none while the edge holds no water, all of
// it once it holds its reference storage (or at once where that reference is 0).
inline double passedShare(double tg, double theta_min) {
  if (!(tg > 0.0)) return 0.0;
  if (!(theta_min > 0.0) || tg >= theta_min) return 1.0;
  return std::min(1.0, tg / theta_min);
}

// The bound of the velocity U through an edge from a side whose level stands `fall` above the
// edge's foot, with the side's own velocity u: the speed of water falling that height; a bounded
// U gives the discharge Q = U tg. The root is taken only where the squares say the bound may be
// passed; the margin covers their rounding.
[[gnu::always_inline]] inline void boundEdgeVelocity(double fall, double u, double tg, double& U, double& Q) {
  const double max2 = 19.62 * std::max(mvConstants::eps, fall) + u * u;
  if (U * U > max2 * (1.0 - 1e-12)) {
    const double bound = std::sqrt(max2);
    if (std::fabs(U) > bound) {
      U = std::min(bound, std::max(-bound, U));
      Q = U * tg;
    }
  }
}

inline Fault hypHllc(const EdgeTables& t, const LevelSide& ls, const LevelSide& rs, const RatioBounds& bounds,
                     EdgeFlux& f, Impossible& why) {
  const auto speeds = [](const mvDdpLevels::Speeds& l, const mvDdpLevels::Speeds& r) {
    return WaveSpeeds{std::min(std::min(l.lm, r.lm), 0.0), std::max(std::max(l.lp, r.lp), 0.0)};
  };
  return hllFluxes(t, ls, rs, bounds, speeds, f, why);
}

template <class SpeedsOf>
inline Fault hllFluxes(const EdgeTables& t, const LevelSide& ls, const LevelSide& rs, const RatioBounds& bounds,
                       SpeedsOf&& speeds, EdgeFlux& f, Impossible& why) {
  const EdgeFlow e = edgeFlow(t, ls, rs);
  bool crosses = false;
  const Fault fault = edgeCase(t, e, f, crosses, why);
  if (fault != Fault::none || !crosses) return fault;
  const WaveSpeeds w = speeds(sideSpeeds(t, ls, e.l, e.own_l, bounds), sideSpeeds(t, rs, e.r, e.own_r, bounds));
  hllcFluxes(e.l, e.r, w.SL, w.SR, e.rise, f);
  return Fault::none;
}

inline EdgeFlow edgeFlow(const EdgeTables& t, const LevelSide& ls, const LevelSide& rs) {
  using namespace mvDdpLevels;
  // (the side's own velocity qn / h is the same division where h > eps; the tangential velocity
  // is taken on the upwind side alone, once the mass flux is known)
  const SideForSolver *givenL = ls.own.given, *givenR = rs.own.given;
  const double uL = givenL && ls.h > eps ? givenL->u : velocity(ls.qn, ls.h);
  const double uR = givenR && rs.h > eps ? givenR->u : velocity(rs.qn, rs.h);
  const double zG0 = t.G.bottom();
  const double zLe = ls.eta, zRe = rs.eta;
  // each cell and the edge at both edge-side levels, one walk of the table each
  const AtLevel aL = ls.own.at_eta ? *ls.own.at_eta : atLevel(t.L(), zLe);
  const AtLevel aR = rs.own.at_eta ? *rs.own.at_eta : atLevel(t.R(), zRe);
  const AtLevel gL = t.G_at_L ? *t.G_at_L : atLevel(t.G, zLe);
  const AtLevel gR = t.G_at_R ? *t.G_at_R : atLevel(t.G, zRe);
  const double thL = aL.theta, thR = aR.theta;
  // A side that holds no water meets the water of the other side at that side's level: its
  // porosities are read there, so that water can enter an empty cell.
  const double zL_open = (thL <= eps && zRe > zLe) ? zRe : zLe;
  const double zR_open = (thR <= eps && zLe > zRe) ? zLe : zRe;
  const double phiL = zL_open == zLe ? aL.phi : phiOfZ(t.L(), zL_open);
  const double phiR = zR_open == zRe ? aR.phi : phiOfZ(t.R(), zR_open);
  const double pgL = zL_open == zLe ? gL.phi : phiOfZ(t.G, zL_open);
  const double pgR = zR_open == zRe ? gR.phi : phiOfZ(t.G, zR_open);
  const double tgL = gL.theta, tgR = gR.theta;
  double QL = passedShare(tgL, t.theta_min) * uL * thL;
  double QR = passedShare(tgR, t.theta_min) * uR * thR;
  // the velocity through the edge: the cell's own where the edge passes all of its discharge
  // and holds its storage (no contrast), without a division
  const auto edgeVelocity = [&](double Q, double u, double th, double tg) {
    return tg == th && tg >= t.theta_min && tg > eps ? u : Q / std::max(eps, tg);
  };
  double UL = edgeVelocity(QL, uL, thL, tgL);
  double UR = edgeVelocity(QR, uR, thR, tgR);
  // The water crossing the edge is no faster than water falling from the side's level to the
  // foot of the edge: a narrow opening passes less than the whole discharge of its cell, not
  // the same discharge at a velocity without bound.
  boundEdgeVelocity(zLe - zG0, uL, tgL, UL, QL);
  boundEdgeVelocity(zRe - zG0, uR, tgR, UR, QR);
  // the force of each cell beyond the edge's, at the cell's level (the edge-side level in
  // first-order states)
  const double zl = ls.own.level, zr = rs.own.level;
  const double dFL = std::max(0.0, (zl == zLe ? aL.force : pressureForceOfZ(t.L(), zl)) -
                                       (zl == zLe ? gL.force : pressureForceOfZ(t.G, zl)));
  const double dFR = std::max(0.0, (zr == zRe ? aR.force : pressureForceOfZ(t.R(), zr)) -
                                       (zr == zRe ? gR.force : pressureForceOfZ(t.G, zr)));
  return EdgeFlow{{thL, uL, QL, specificForce(QL, UL, gL.force), dFL, phiL, pgL, tgL, ls.rt, ls.h},
                  {thR, uR, QR, specificForce(QR, UR, gR.force), dFR, phiR, pgR, tgR, rs.rt, rs.h},
                  zL_open == zLe,
                  zR_open == zRe,
                  zLe,
                  zRe,
                  std::max(zG0, zRe) - std::max(zG0, zLe)};
}

inline Fault edgeCase(const EdgeTables& t, const EdgeFlow& e, EdgeFlux& f, bool& crosses, Impossible& why) {
  using mvDdpLevels::eps;
  using mvDdpLevels::thetaOfZ;
  const double thL = e.l.th, thR = e.r.th;
  // Storage that water at one side's level could pass into the other cell (needed only where a
  // side holds no water): positive when it can cross the edge.
  const auto minTheta = [&] {
    return std::max(std::min(e.l.tg, thetaOfZ(t.R(), e.zl)), std::min(e.r.tg, thetaOfZ(t.L(), e.zr)));
  };
  f = EdgeFlux{0.0, 0.0, 0.0, 0.0, 0.0};
  if (thL > eps && thR > eps) {
    crosses = true;
  } else if (thL > eps && thR <= eps) {
    crosses = minTheta() >= eps;
    if (!crosses) f.S2_L = -e.l.dF;
  } else if (thL <= eps) {
    crosses = minTheta() >= eps;
    if (!crosses) f.S2_R = e.r.dF;
  } else {
    why = Impossible{thL, e.l.tg, thetaOfZ(t.R(), e.zl), thR, e.r.tg, thetaOfZ(t.L(), e.zr), minTheta()};
    return Fault::impossibleCase;
  }
  return Fault::none;
}

inline mvDdpLevels::Speeds sideSpeeds(const EdgeTables& t, const LevelSide& s, const SideFlow& flow, bool own_level,
                                      const RatioBounds& bounds) {
  using namespace mvDdpLevels;
  // A side's speeds read at its own level, with its edge at or above the reference storage, are
  // the side's own (they differ only by the rounding of the storage taken for the celerity).
  if (s.own.given && s.own.given->speeds && own_level && flow.tg >= t.theta_min) return s.own.speeds;
  const double chi_th = boundedRatio(flow.th, std::max(t.theta_min, flow.tg), bounds.chi_theta_max);
  const double chi_phi = boundedRatio(flow.phi, flow.pg, bounds.chi_phi_max);
  return waveSpeeds(flow.u, celeritySquared(flow.th, flow.phi), chi_phi, chi_th, s.own.beta);
}

inline void hllcFluxes(const SideFlow& l, const SideFlow& r, double SL, double SR, double rise, EdgeFlux& f) {
  hllcFluxes(l, r, SL, SR, 1.0 / (SR - SL), velocity(l.rt, l.h), velocity(r.rt, r.h), rise, f);
}

inline void hllcFluxes(const SideFlow& l, const SideFlow& r, double SL, double SR, double inv_width, double vl,
                       double vr, double rise, EdgeFlux& f) {
  using mvDdpLevels::eps;
  const double F2_top = SR * l.M - SL * r.M + SL * SR * (r.th * r.u - l.th * l.u);
  if (l.phi == r.phi && l.phi * (SR - SL) >= eps) {
    // one porosity on both sides cancels out of the mass flux: both fluxes divide by SR - SL
    f.F1 = (SR * l.Q - SL * r.Q + SL * SR * std::min(l.pg, r.pg) * rise) * inv_width;
    f.F2 = F2_top * inv_width;
  } else {
    f.F1 = (r.phi * SR * l.Q - l.phi * SL * r.Q + SL * SR * std::min(l.phi, r.phi) * std::min(l.pg, r.pg) * rise) /
           std::max(eps, r.phi * SR - l.phi * SL);
    f.F2 = F2_top / std::max(eps, SR - SL);
  }
  f.F3 = f.F1 >= 0.0 ? f.F1 * vl : f.F1 * vr;
  f.S2_L = -l.dF;
  f.S2_R = r.dF;
  if (l.tg < eps && r.tg < eps) f.F1 = f.F2 = f.F3 = 0.0;
}

inline CellState cellState(const Row& w, double th, double zb, double h_min, double& depth) {
  using namespace mvDdpLevels;
  const double z = zOfTheta(w, th);
  depth = z - w.bottom();
  const AtLevel at = atLevel(w, z);
  return CellState{z,
                   celeritySquared(th, at.phi),
                   at,
                   !(depth < h_min) && th > eps && at.theta > eps,
                   z - zb > h_min,
                   depth > h_min};
}

inline bool regularSide(const CellState& c, const mvDdpLevels::AtLevel& g_at, double theta_min) {
  using mvDdpLevels::eps;
  return c.regular && c.at.theta * g_at.theta > eps && g_at.theta >= theta_min;
}

inline RegularSides regularSides(const CellState& cl, const CellState& cr, const CellFlow& fl, const CellFlow& fr,
                                 const AtLevel& gl, const AtLevel& gr, double nx, double ny,
                                 const RatioBounds& bounds) {
  using lanes::both;
  using lanes::largest;
  using lanes::Pair;
  using mvDdpLevels::eps;
  // the sides (internalSide): the side's velocity, and its speeds from its contrast with the edge
  // (waveSpeeds)
  const Pair q{fl.q, fr.q}, r{fl.r, fr.r}, th{fl.th, fr.th}, beta{fl.beta, fr.beta};
  const Pair qn = nx * q + ny * r, rt = nx * r - ny * q;
  // The scalar kernels skip a division where its result is known (a ratio of equal values, a
  // division by 1); two lanes divide anyway, so the same values come without those tests where
  // the division gives them exactly: a regular side holds more than eps of storage, and its
  // porosities and the edge's are finite table values.
  const Pair u = qn / th;
  const Pair phi{cl.at.phi, cr.at.phi}, tw{cl.at.theta, cr.at.theta}, pg{gl.phi, gr.phi}, tg{gl.theta, gr.theta};
  const Pair chi_phi = lanes::smallest(phi / largest(both(eps), pg), both(bounds.chi_phi_max));
  const Pair chi_theta = lanes::boundedRatio(tw, tg, both(bounds.chi_theta_max));
  const Pair a = chi_phi < both(eps) ? both(1e16) : both(1.0) / chi_phi;
  const Pair c2{cl.c2, cr.c2};
  const Pair cc = c2 / largest(both(eps), chi_theta);
  const Pair square = (beta - a) * chi_theta * chi_theta * beta * u * u + cc;
  // the solver's first case (hypHllc): the whole discharge of each side passes the edge, at the
  // side's own speeds; the velocity through the edge is the cell's own where the edge holds the
  // cell's storage (edgeVelocity: a regular side's edge holds the reference storage); a regular
  // side holds water: velocity(rt, h) divides
  const Pair Q = u * tw;
  const Pair U = ((tg == tw) & (tg > both(eps))) ? u : Q / largest(both(eps), tg);
  return RegularSides{u, square, beta * chi_theta * u, Q, U, rt / th};
}

inline RegularSpeeds regularSpeeds(const RegularSides& s) {
  using lanes::Pair;
  const Pair root = lanes::root(s.square);
  const Pair lm = s.mean - root, lp = s.mean + root;
  const Pair largest_speed = lanes::largest(lanes::magnitude(lm), lanes::magnitude(lp));
  const double SL = std::min(std::min(lm[0], lm[1]), 0.0);
  const double SR = std::max(std::max(lp[0], lp[1]), 0.0);
  // (read by the fluxes only where SR - SL is not 0)
  return RegularSpeeds{std::max(largest_speed[1], largest_speed[0]), SL, SR, 1.0 / (SR - SL)};
}

inline void regularFluxes(const CellState& cl, const CellState& cr, const RegularEdge& t, const RegularSides& s,
                          const RegularSpeeds& speeds, EdgeFlux& f) {
  using lanes::both;
  using lanes::largest;
  using lanes::Pair;
  using mvDdpLevels::specificForce;
  const AtLevel &gl = t.gl, &gr = t.gr;
  const Pair u = s.u;
  double QL = s.Q[0], QR = s.Q[1], UL = s.U[0], UR = s.U[1];
  boundEdgeVelocity(cl.level - t.zG0, u[0], gl.theta, UL, QL);
  boundEdgeVelocity(cr.level - t.zG0, u[1], gr.theta, UR, QR);
  const Pair fg{gl.force, gr.force};
  const Pair dF = largest(both(0.0), Pair{cl.at.force, cr.at.force} - fg);
  const double ML = specificForce(QL, UL, gl.force), MR = specificForce(QR, UR, gr.force);
  const double rise = std::max(t.zG0, cr.level) - std::max(t.zG0, cl.level);
  hllcFluxes({cl.at.theta, u[0], QL, ML, dF[0], cl.at.phi, gl.phi, gl.theta, 0.0, 0.0},
             {cr.at.theta, u[1], QR, MR, dF[1], cr.at.phi, gr.phi, gr.theta, 0.0, 0.0}, speeds.SL, speeds.SR,
             speeds.inv_width, s.v[0], s.v[1], rise, f);
}

inline double regularEdge(const CellState& cl, const CellState& cr, const CellFlow& fl, const CellFlow& fr,
                          const RegularEdge& t, double nx, double ny, const RatioBounds& bounds, bool fluxes,
                          EdgeFlux& f) {
  const RegularSides sides = regularSides(cl, cr, fl, fr, t.gl, t.gr, nx, ny, bounds);
  const RegularSpeeds speeds = regularSpeeds(sides);
  if (fluxes) regularFluxes(cl, cr, t, sides, speeds, f);
  return speeds.lmax;
}

inline bool openSide(const CellState& c, const mvDdpLevels::AtLevel& g_at) {
  return c.regular && c.at.theta * g_at.theta > mvDdpLevels::eps;
}

inline bool thinSide(const CellState& c, const mvDdpLevels::AtLevel& g_at, double depth, double h_min) {
  using mvDdpLevels::eps;
  return depth < h_min && c.at.theta > eps && c.at.theta * g_at.theta > eps;
}

// regularSides of an edge with a thin side or two: a thin side's with no discharge, its cell and
// edge read above its bottom, its velocities and discharges through the edge +0 (the rotated zero
// discharges of its lane may be -0).
[[gnu::always_inline]] inline RegularSides sidesWithThin(const CellState& cl, const CellState& cr, const CellFlow& fl,
                                                         const CellFlow& fr, const RegularEdge& t,
                                                         const ThinSide* const thin[2], double nx, double ny,
                                                         const RatioBounds& bounds) {
  CellState side[2] = {cl, cr};
  AtLevel edge[2] = {t.gl, t.gr};
  CellFlow flow[2] = {fl, fr};
  for (int k = 0; k < 2; ++k) {
    if (!thin[k]) continue;
    side[k].at.phi = thin[k]->cell.phi;
    side[k].at.theta = thin[k]->cell.theta;
    side[k].c2 = mvDdpLevels::celeritySquared(flow[k].th, thin[k]->cell.phi);
    edge[k].phi = thin[k]->edge.phi;
    edge[k].theta = thin[k]->edge.theta;
    flow[k].q = flow[k].r = 0.0;
  }
  RegularSides s = regularSides(side[0], side[1], flow[0], flow[1], edge[0], edge[1], nx, ny, bounds);
  for (int k = 0; k < 2; ++k)
    if (thin[k]) s.u[k] = s.mean[k] = s.Q[k] = s.U[k] = s.v[k] = 0.0;
  return s;
}

inline double openEdge(const CellState& cl, const CellState& cr, const CellFlow& fl, const CellFlow& fr,
                       const RegularEdge& t, const ThinSide* thin_l, const ThinSide* thin_r, double nx, double ny,
                       const RatioBounds& bounds, bool fluxes, EdgeFlux& f) {
  using namespace mvDdpLevels;
  // the sides and the largest speed are those of regular sides (internalSide reads no reference)
  const ThinSide* thin[2] = {thin_l, thin_r};
  RegularSides s = !thin_l && !thin_r ? regularSides(cl, cr, fl, fr, t.gl, t.gr, nx, ny, bounds)
                                      : sidesWithThin(cl, cr, fl, fr, t, thin, nx, ny, bounds);
  const RegularSpeeds own = regularSpeeds(s);
  if (!fluxes) return own.lmax;
  const lanes::Pair root = lanes::root(s.square);
  lanes::Pair lm = s.mean - root, lp = s.mean + root;
  // a side below the reference storage, or thin (passedShare, edgeVelocity and sideSpeeds of
  // hypHllc's general case: the storage of the cell at its level stands for its storage)
  const CellState* cell[2] = {&cl, &cr};
  const AtLevel* at_edge[2] = {&t.gl, &t.gr};
  for (int k = 0; k < 2; ++k) {
    const double tg = at_edge[k]->theta, tw = cell[k]->at.theta, phi = cell[k]->at.phi, u = s.u[k];
    if (tg >= t.theta_min && !thin[k]) continue;
    const double chi_th = boundedRatio(tw, std::max(t.theta_min, tg), bounds.chi_theta_max);
    if (thin[k]) {
      // (waveSpeeds of a side at rest: its speeds are -+ the root of its celerity term, whatever
      // its porosity contrast; its share of no discharge is +0)
      const double c2 = celeritySquared(tw, phi);
      const double at_rest = std::sqrt(chi_th == 1.0 ? c2 : c2 / std::max(eps, chi_th));
      lm[k] = 0.0 - at_rest;
      lp[k] = 0.0 + at_rest;
      continue;
    }
    s.Q[k] = passedShare(tg, t.theta_min) * u * tw;
    s.U[k] = s.Q[k] / std::max(eps, tg);
    const double chi_phi = boundedRatio(phi, at_edge[k]->phi, bounds.chi_phi_max);
    const Speeds speeds = waveSpeeds(u, celeritySquared(tw, phi), chi_phi, chi_th, k == 0 ? fl.beta : fr.beta);
    lm[k] = speeds.lm;
    lp[k] = speeds.lp;
  }
  const double SL = std::min(std::min(lm[0], lm[1]), 0.0);
  const double SR = std::max(std::max(lp[0], lp[1]), 0.0);
  regularFluxes(cl, cr, t, s, {own.lmax, SL, SR, 1.0 / (SR - SL)}, f);
  return own.lmax;
}

inline Fault hypBoundaryFlux(const Row& W, double beta, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
                             double h_min, BoundaryFlux& f) {
  using namespace mvDdpLevels;
  const double z = in.eta, u = velocity(in.qn, in.h), v = velocity(in.rt, in.h);
  double &F1 = f.F1, &F2 = f.F2, &F3 = f.F3;
  f.S2 = 0.0;
  const double FW = pressureForceOfZ(W, z);
  const double phi = phiOfZ(W, z);
  const double th = thetaOfZ(W, z);
  const double chi_phi = phi / std::max(eps, phi);
  const double chi_theta = th / std::max(eps, th);
  const double qn = th * u;
  const double c = pressureWaveCelerity(th, phi);
  const double lp = lambdaPlus(u, c, chi_phi, chi_theta, beta);
  double bound = std::max(eps, lp);
  F1 = F2 = F3 = 0.0;
  switch (kind) {
    case bcFr:
      // An inner flow that leaves at or above its fastest wave speed (lambda+ <= 0) takes no wave
      // from outside: it leaves with its own flux. The Froude number times the celerity held a
      // supercritical flow back, and its outlet cell rose far above the depth upstream. Froude 0
      // stays a closed end.
      F1 = value > 0.0 && u < 0.0 && !(lp > 0.0) ? qn : -value * c * th;
      break;
    case bcH:
    case bcZ: {
      const double z_bc = kind == bcH ? std::max(0.0, value) + W.bottom() : value;
      const double th_bc = thetaOfZ(W, z_bc);
      const double c_bc = pressureWaveCelerity(th_bc, phiOfZ(W, z_bc));
      if (th > h_min) F1 = qn + (th_bc - th) * bound;
      // An empty inner cell has no wave to carry the boundary state in, and a held level feeds
      // at most critical flow (the inner wave would let more into a cell below that level, more
      // with every step it stays there): the water enters at the critical speed of the
      // prescribed state, as over a dry bed.
      if (!(th > h_min) || F1 > th_bc * c_bc) {
        F1 = th_bc * c_bc;
        F2 = specificForce(F1, c_bc, pressureForceOfZ(W, z_bc));
        F3 = 0.0;
        return Fault::none;
      }
      break;
    }
    case bcQ:
      F1 = value;
      if (value >= 0.0) bound = std::max(bound, std::cbrt(g * value));
      break;
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcPhiWq:
    case bcUnknown:
      return mvEdgeSides::refusedType();
  }
  F2 = specificForce(qn, u, FW) + (F1 - qn) * bound;
  F3 = F1 > 0.0 ? 0.0 : F1 * v;
  return Fault::none;
}

}  // namespace mvDdpFluxes

#endif
