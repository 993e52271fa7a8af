#ifndef MV_EDGE_SIDES_H
#define MV_EDGE_SIDES_H

// The contract between the flow models' edge kernels and the shared layer. A model's
// reconstruction gives a `Side` per edge side (a boundary edge's stored into the edge-state view,
// an internal edge's handed at once to the flux kernel of the same edge); its flux kernels take
// `FluxSide`s (a side with its cell and bottom) and give an `EdgeFlux` for an internal edge or a
// `BoundaryFlux` for a boundary edge, with a `Fault` where the run must stop. The loops that call
// them are the layer's (mvFlowModelEdges.h). A model whose kernels
// need more of a side's cell (coefficients, porosities, level tables) takes `SideWith<Cell>`:
// the shared side and the model's values of the cell, read as `side.own`.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvEdgeSides {

// One side of an edge as a reconstruction gives it: depth, level, discharges in the edge frame
// (normal, tangential), the two characteristic speeds and the largest wave speed. A model whose
// Riemann solver reads the side's velocities (normal u, tangential vt: the discharges over the
// depth floored at eps) takes them from its reconstruction, which has formed them already, in place
// of dividing again per edge; the others leave them 0.
struct Side {
  double h, eta, qn, rt, lm, lp, lmax;
  double u = 0.0, vt = 0.0;
};

// The first-order side of a cell of depth h (1 / max(eps, h) given, formed once per cell), bottom zb
// and discharges (q, r) at an edge of normal (nx, ny): its level, discharges across and along the
// edge and its velocities; the model adds its wave speeds.
[[gnu::always_inline]] inline Side sideWithVelocities(double h, double inv_h, double q, double r, double zb, double nx,
                                                      double ny) {
  Side s;
  s.h = h;
  s.eta = h + zb;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  s.u = s.qn * inv_h;
  s.vt = s.rt * inv_h;
  return s;
}

// The arrays a pass of first-order sides of the internal edges reads, for a model's bundle of
// edge kernels (mvFlowModel::sweepKernels): the cells' depths, sqrt(g h) and 1 / max(eps, h),
// discharges and bottoms, the edges' normals, and the h_min the Riemann solver reads.
struct FirstOrderArrays {
  const double *h, *c, *inv_h, *q, *r, *zb, *nx, *ny;
  double h_min;
};

// A cell's state and free surface (level and limited slopes) with its centre, from which a
// second-order reconstruction builds its sides, and the midpoint and normal of the edge.
struct CellSurface {
  double h, q, r, zb, eta, slope_x, slope_y, xg, yg;
};
struct EdgeFrame {
  double xm, ym, nx, ny;
};

// Both sides of an internal edge, from a reconstruction that forms them at once (bothSides).
struct Sides {
  Side left, right;
};

// A reconstruction that forms both sides of an edge in one call, sides(i, L, R) for edge i of
// left cell L and right cell R (two lanes of one register: half the operations), in place of one
// call per side; the sweep takes either.
template <class F>
struct BothSides {
  F sides;
};
template <class F>
BothSides<F> bothSides(F f) {
  return {f};
}
template <class T>
struct IsBothSides : std::false_type {};
template <class F>
struct IsBothSides<BothSides<F>> : std::true_type {};

// Two doubles in one register (the compilers' vector extension), left side in lane 0 and right
// side in lane 1; each operation acts on each lane as the scalar one does.
namespace lanes {
using Pair = double __attribute__((vector_size(16)));
inline Pair both(double v) { return Pair{v, v}; }
// two consecutive doubles of an array, and back (no alignment asked)
inline Pair load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }
// what a comparison of two pairs gives: all bits set in a lane where it holds
using Mask = decltype(Pair{} < Pair{});
// std::max(a, b) and std::min(a, b) on each lane (the same choice where a value is not a number or
// both are zeros: SSE2's max(b, a) is b > a ? b : a, min(b, a) is b < a ? b : a; the compilers do
// not always find that one instruction themselves)
inline Pair largest(Pair a, Pair b) {
#if defined(__SSE2__)
  return _mm_max_pd(b, a);
#else
  return a < b ? b : a;
#endif
}
inline Pair smallest(Pair a, Pair b) {
#if defined(__SSE2__)
  return _mm_min_pd(b, a);
#else
  return b < a ? b : a;
#endif
}
// a < b and a <= b on each lane, as the mask of a comparison (one instruction each: the compilers'
// own comparisons may be turned into booleans and back when their masks are combined)
inline Mask less(Pair a, Pair b) {
#if defined(__SSE2__)
  return reinterpret_cast<Mask>(_mm_cmplt_pd(a, b));
#else
  return a < b;
#endif
}
inline Mask lessOrEqual(Pair a, Pair b) {
#if defined(__SSE2__)
  return reinterpret_cast<Mask>(_mm_cmple_pd(a, b));
#else
  return a <= b;
#endif
}
// whether a comparison held on both lanes (one test of the two bits, not one per lane)
inline bool all(Mask m) {
#if defined(__SSE2__)
  return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 3;
#else
  return m[0] && m[1];
#endif
}
// whether a comparison held on either lane
inline bool any(Mask m) {
#if defined(__SSE2__)
  return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) != 0;
#else
  return m[0] || m[1];
#endif
}
// a where m holds, b elsewhere, by the bits (a ternary on a mask may become a branch per lane)
inline Pair select(Mask m, Pair a, Pair b) {
  return reinterpret_cast<Pair>((m & reinterpret_cast<Mask>(a)) | (~m & reinterpret_cast<Mask>(b)));
}
// the lanes where a comparison held, bit k for lane k (one instruction)
inline int bitsOf(Mask m) {
#if defined(__SSE2__)
  return _mm_movemask_pd(reinterpret_cast<__m128d>(m));
#else
  return (m[0] ? 1 : 0) | (m[1] ? 2 : 0);
#endif
}
// the lanes that hold no number, and lane 0 (a subscript of a pair in a record, even on a path
// seldom taken, keeps the record in memory)
inline Mask notANumber(Pair a) {
#if defined(__SSE2__)
  return reinterpret_cast<Mask>(_mm_cmpunord_pd(a, a));
#else
  return a != a;
#endif
}
inline double first(Pair a) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(a);
#else
  return a[0];
#endif
}
// std::fabs on each lane
inline Pair magnitude(Pair a) {
  constexpr long long all_but_sign = 0x7fffffffffffffffLL;
  return reinterpret_cast<Pair>(reinterpret_cast<Mask>(a) & Mask{all_but_sign, all_but_sign});
}
// std::sqrt on each lane (correctly rounded either way: the same values)
inline Pair root(Pair a) {
#if defined(__SSE2__)
  return _mm_sqrt_pd(a);
#else
  return Pair{std::sqrt(a[0]), std::sqrt(a[1])};
#endif
}
}  // namespace lanes

// One side of an edge as the flux kernels take it: its cell, the cell's bottom and the stored
// side (the velocities of an internal edge's side only: a boundary kernel forms its own from the
// inner side).
struct FluxSide {
  std::uint64_t cell;
  double z, h, eta, qn, rt, lm, lp;
  double u = 0.0, vt = 0.0;
};

// The shared side extended with what a model's kernels read of its cell.
template <class Cell>
struct SideWith : FluxSide {
  Cell own;
};

// Pressure on a wall (a dry step the water does not top, a closed edge or cell) of a wet side of
// depth h (above 0) whose water runs toward the wall at u (negative: away from it): g h*^2 / 2
// with h* the depth the reflection holds beside the wall. Water leaving the wall (or at rest):
// the rarefaction's, h* = c*^2 / g with c* = c + u/2, none where it leaves faster than 2c. Water
// running into the wall is stopped by a shock: h* = h + u / G, G = sqrt(g/2 (h0 + h) / (h0 h)) of
// the rarefaction's estimate h0 = c*^2 / g (the two-shock estimate, within a few per cent of the
// exact reflection). The rarefaction's pressure, c*^4 / 2g, grows there with the fourth power of
// the speed: it threw a film of 1 mm running at 2 m/s against a dry step back at 8.8 m/s.
// Out of line: walls are few among the edges, and inlined it crowds the wet edges' code.
[[gnu::noinline]] inline double reflectionPressure(double h, double u) {
  const double g = mvConstants::g;
  const double c_star = std::max(0.0, std::sqrt(g * h) + 0.5 * u);
  if (!(u > 0.0)) return 0.5 * (c_star * c_star * c_star * c_star) / g;
  const double h0 = c_star * c_star / g;
  const double h_star = h + u / std::sqrt(0.5 * g * (h0 + h) / (h0 * h));
  return 0.5 * g * h_star * h_star;
}

// The depths of an edge's two sides over the higher of the two bottoms, z* = max(z_L, z_R): each
// side's level less z*, at least 0. The edge fluxes are those of these states (the sides'
// velocities kept), and each cell takes on its side the pressure of the depth the step hides,
// g/2 (h^2 - h*^2) along the normal, so that a lake at rest stays at rest and no side gives more
// water than stands above the edge. Written on the levels alone, the flux carried about
// sqrt(g h) S0 dx / 2 between two cells of a slope S0 whenever the water was thinner than the fall
// S0 dx between them: a rain sheet drained many times too fast.
struct StarDepths {
  double L, R;
};
[[gnu::always_inline]] inline StarDepths starDepths(double eta_L, double z_L, double eta_R, double z_R) {
  const double z = std::max(z_L, z_R);
  return {std::max(0.0, eta_L - z), std::max(0.0, eta_R - z)};
}
// Whether one side's level stands below the other side's bottom (the edge's step hides it): there
// the flux is that of the sides over the higher bottom; elsewhere the flux written on the levels
// gives the bed's force g dz times the mean depth, which the hidden pressures alone, g dz (h - dz/2),
// fall short of where the water over a slope is not much deeper than the step.
inline bool stepHidesASide(double eta_L, double z_L, double eta_R, double z_R) {
  return std::min(eta_L, eta_R) < std::max(z_L, z_R);
}
// Whether the side with the higher bottom holds less water than half the step between the bottoms
// (a thin cell at a shoreline whose bottom the deeper water below still tops): there the momentum
// the shallow-water solvers' waves smooth across the edge is that of the sides over the higher
// bottom, h* u, as where a side is hidden. With the cells' whole discharges, the deep cell's
// momentum ran into the thin one, and the films a receding shoreline leaves ran at twice the
// flow's speed and more. (From the whole step on, a rain sheet about as deep as the step on 1 m
// cells drained a third too slowly; local inertia, which has no advection, keeps its discharges.)
inline bool upperThinnerThanStep(double eta_L, double z_L, double eta_R, double z_R) {
  const double z = std::max(z_L, z_R), step = std::fabs(z_L - z_R);
  return (z_L > z_R ? eta_L : eta_R) - z < 0.5 * step;
}
// The speed of the front of a side's water running onto a side that holds none over the edge's
// bottom (none above h_min: a threshold that round-off cannot cross, as a test of 0 would be), from the side's speed
// toward it, lambda (u + c, or u - c toward the left), and its velocity u: 2 lambda - u, u + 2c as a dam break onto a
// dry bed. With the side's own speed, the flux of a thin sheet over a step of the bed, h (u - s_L) s_R / (s_R - s_L),
// was about h c / 2 at rest: the sheet had to stand about 1.6 times deeper than the kinematic wave's to carry the rain
// down the slope.
inline double dryBedSpeed(double lambda, double u) { return 2.0 * lambda - u; }

// g/2 (h^2 - h*^2): the pressure of the part of a side's depth h below the edge's bottom.
inline double hiddenPressure(double h, double h_star) { return mvConstants::half_g * (h * h - h_star * h_star); }

// Fluxes of an internal edge: mass, normal and tangential momentum, and the source terms of the
// edge on its left and right cell.
struct EdgeFlux {
  double F1, F2, F3, S2_L, S2_R;
};

// The sides of two consecutive edges i and i + 1 at once, edge i in lane 0 and edge i + 1 in lane
// 1 (the left sides in one record, the right sides in another), and the fluxes of two such edges.
struct LaneSide {
  lanes::Pair h, eta, qn, rt, lm, lp, lmax, u, vt;
  Side lane(int k) const { return Side{h[k], eta[k], qn[k], rt[k], lm[k], lp[k], lmax[k], u[k], vt[k]}; }
  // lane k as the one-edge Riemann solvers take it, of cell `cell` and bottom z
  FluxSide fluxSide(int k, std::uint64_t cell, double z) const {
    return FluxSide{cell, z, h[k], eta[k], qn[k], rt[k], lm[k], lp[k], u[k], vt[k]};
  }
};
struct LaneSides {
  LaneSide left, right;
};
struct LaneFlux {
  lanes::Pair F1, F2, F3, S2_L, S2_R;
  // lane k set to one edge's fluxes (a lane a model's solver of two edges leaves to the one-edge one)
  void set(int k, const EdgeFlux& f) {
    F1[k] = f.F1;
    F2[k] = f.F2;
    F3[k] = f.F3;
    S2_L[k] = f.S2_L;
    S2_R[k] = f.S2_R;
  }
};
// The cells of two consecutive edges: left and right of edge i, then of edge i + 1.
struct TwoEdgeCells {
  std::uint64_t l0, r0, l1, r1;
};

// starDepths, dryBedSpeed, hiddenPressure, stepHidesASide and upperThinnerThanStep on each lane (the
// same operations, the same values). SWES's solver forms the lanes of such edges itself; the other
// models give such a lane to their one-edge solver, with the lanes their porosities or dry sides
// send there already.
struct LaneStarDepths {
  lanes::Pair L, R;
};
[[gnu::always_inline]] inline LaneStarDepths starDepths(lanes::Pair eta_L, lanes::Pair z_L, lanes::Pair eta_R,
                                                        lanes::Pair z_R) {
  const lanes::Pair z = lanes::largest(z_L, z_R), zero = lanes::both(0.0);
  return {lanes::largest(zero, eta_L - z), lanes::largest(zero, eta_R - z)};
}
inline lanes::Pair dryBedSpeed(lanes::Pair lambda, lanes::Pair u) { return 2.0 * lambda - u; }
inline lanes::Mask stepHidesASide(lanes::Pair eta_L, lanes::Pair z_L, lanes::Pair eta_R, lanes::Pair z_R) {
  return lanes::less(lanes::smallest(eta_L, eta_R), lanes::largest(z_L, z_R));
}
inline lanes::Mask upperThinnerThanStep(lanes::Pair eta_L, lanes::Pair z_L, lanes::Pair eta_R, lanes::Pair z_R) {
  const lanes::Pair z = lanes::largest(z_L, z_R), step = lanes::magnitude(z_L - z_R);
  const lanes::Pair eta_up = lanes::select(lanes::less(z_R, z_L), eta_L, eta_R);
  return lanes::less(eta_up - z, 0.5 * step);
}
// stepHidesASide or upperThinnerThanStep: the lanes SP's and DIP's solvers of two edges leave to
// their one-edge solvers (the same comparisons of the same values)
inline lanes::Mask stepAsksHigherBottom(lanes::Pair eta_L, lanes::Pair z_L, lanes::Pair eta_R, lanes::Pair z_R) {
  const lanes::Pair z = lanes::largest(z_L, z_R), step = lanes::magnitude(z_L - z_R);
  const lanes::Pair eta_up = lanes::select(lanes::less(z_R, z_L), eta_L, eta_R);
  return lanes::less(lanes::smallest(eta_L, eta_R), z) | lanes::less(eta_up - z, 0.5 * step);
}
// The lanes where one side holds no more than h_min and the other's level tops its bottom by more
// than h_min: where the porosity models' solvers of one edge take their general flux although a
// side is dry (not two dry sides, not a wall), or a porosity case or the step their solvers of two
// edges give to the one-edge solver (the same comparisons of the same values). A depth that is not
// a number is in no such lane.
inline lanes::Mask wetOverDrySide(lanes::Pair eta_L, lanes::Pair z_L, lanes::Pair eta_R, lanes::Pair z_R,
                                  double h_min) {
  const lanes::Pair wet = lanes::both(h_min), h_L = eta_L - z_L, h_R = eta_R - z_R;
  return (lanes::less(wet, h_L) & lanes::lessOrEqual(h_R, wet) & lanes::less(z_R + wet, eta_L)) |
         (lanes::less(wet, h_R) & lanes::lessOrEqual(h_L, wet) & lanes::less(z_L + wet, eta_R));
}
inline lanes::Pair hiddenPressure(lanes::Pair h, lanes::Pair h_star) {
  return mvConstants::half_g * (h * h - h_star * h_star);
}

// Every pair of edges may go in lanes: a Riemann solver that never faults.
struct EveryPair {
  constexpr bool operator()(std::uint64_t) const { return true; }
};

// Whether the lanes beside dry cells a sweep is given also tell, before it forms their sides, the
// pairs of edges between empty cells, lanes.empty(L0, R0, L1, R1) (see
// mvFlowModel::sweepBesideDryCells).
template <class Lanes, class = void>
struct TellsEmptyCells : std::false_type {};
template <class Lanes>
struct TellsEmptyCells<Lanes, std::void_t<decltype(&Lanes::empty)>> : std::true_type {};
// ... and test only the pairs that follow a pair with no wet side (Lanes::in_runs)
template <class Lanes, class = void>
struct TellsEmptyCellsInRuns : std::false_type {};
template <class Lanes>
struct TellsEmptyCellsInRuns<Lanes, std::void_t<decltype(&Lanes::empty)>> : std::bool_constant<Lanes::in_runs> {};

// A first-order reconstruction that also forms the sides of two edges at once, so that the sweep
// takes the edges two by two and hands both to a Riemann solver in two lanes: one.sides(i, L, R)
// as bothSides gives them, two(i, L0, R0, L1, R1) the LaneSides of the left and of the right cells
// of edges i and i + 1, and flux(i, left, right, z_left, z_right, cells) their fluxes where all
// four sides hold water above h_min (cells: TwoEdgeCells, for a solver that reads values of its
// cells), each lane to the last bit what the one-edge Riemann solver gives it. The two-edge solver
// has no fault: a model whose one-edge solver can fault on values of an edge gives takes(i), false
// where edge i or i + 1 could, and such a pair goes edge by edge, its fault reported as it is.
// bottoms() gives the cells' bottoms (the mesh's) through the pointer the sides read them from,
// so that the sweep's reads of a pair's bottoms are the sides' own (MeshBottoms: the sweep reads
// the mesh's array).
struct MeshBottoms {};
template <class One, class Two, class TwoFluxes, class Takes = EveryPair, class Bottoms = MeshBottoms>
struct EdgePairs {
  One one;
  Two two;
  TwoFluxes flux;
  Takes takes;
  Bottoms bottoms;
};
template <class One, class Two, class TwoFluxes, class Takes = EveryPair, class Bottoms = MeshBottoms>
EdgePairs<One, Two, TwoFluxes, Takes, Bottoms> edgePairs(One one, Two two, TwoFluxes flux, Takes takes = {},
                                                         Bottoms bottoms = {}) {
  return {one, two, flux, takes, bottoms};
}
template <class T>
struct IsEdgePairs : std::false_type {};
template <class One, class Two, class TwoFluxes, class Takes, class Bottoms>
struct IsEdgePairs<EdgePairs<One, Two, TwoFluxes, Takes, Bottoms>> : std::true_type {};
// whether a bundle of pairs gives its bottoms
template <class T>
struct GivesBottoms : std::false_type {};
template <class One, class Two, class TwoFluxes, class Takes, class Bottoms>
struct GivesBottoms<EdgePairs<One, Two, TwoFluxes, Takes, Bottoms>>
    : std::bool_constant<!std::is_same<Bottoms, MeshBottoms>::value> {};

// Fluxes of a boundary edge (F1 counts into the domain) and its source term on the inner cell.
struct BoundaryFlux {
  double F1, F2, F3, S2;
};

// What stops the run (or the step) at an edge. Internal edges: a wet edge while the bottom
// discretisation is not handled, a mass flux that is not a number, a state no case of the
// Riemann solver covers, an edge porosity too small for the specific force. Boundary edges: a
// Froude number outside [0, 1], a type the model names but does not offer, a type it does not
// handle, and the edge porosity again.
enum class Fault : std::uint8_t {
  none,
  topoDiscretization,
  notANumber,
  impossibleCase,
  edgePorosityTooSmall,
  froudeOutOfRange,
  notImplemented,
  unknownType
};

// The fault of a boundary type a model does not take: cold, so that a switch over the types puts
// the types the model takes first.
[[gnu::cold]] inline Fault refusedType() { return Fault::unknownType; }

// The inner side of boundary edge i, stored into the arrays of a view (taken out of it once,
// before a loop over the edges).
struct BoundaryArrays {
  double *h, *eta, *q_rotated, *r_rotated, *lambda_minus, *lambda_plus, *lambda_max;
  explicit BoundaryArrays(const mvModelViews::BoundaryStates& v)
      : h(v.h.data()),
        eta(v.eta.data()),
        q_rotated(v.q_rotated.data()),
        r_rotated(v.r_rotated.data()),
        lambda_minus(v.lambda_minus.data()),
        lambda_plus(v.lambda_plus.data()),
        lambda_max(v.lambda_max.data()) {}
  void store(std::uint64_t i, const Side& s) const {
    h[i] = s.h;
    eta[i] = s.eta;
    q_rotated[i] = s.qn;
    r_rotated[i] = s.rt;
    lambda_minus[i] = s.lm;
    lambda_plus[i] = s.lp;
    lambda_max[i] = s.lmax;
  }
};

// The flux arrays of the internal edges, taken out of a view once (before a loop over the edges).
struct InternalFluxArrays {
  double *F1, *F2, *F3, *S2_L, *S2_R;
  explicit InternalFluxArrays(const mvModelViews::InternalFluxes& v)
      : F1(v.F1.data()), F2(v.F2.data()), F3(v.F3.data()), S2_L(v.S2_L.data()), S2_R(v.S2_R.data()) {}
  void store(std::uint64_t i, const EdgeFlux& f) const {
    F1[i] = f.F1;
    F2[i] = f.F2;
    F3[i] = f.F3;
    S2_L[i] = f.S2_L;
    S2_R[i] = f.S2_R;
  }
  // the fluxes of edges i and i + 1 (lanes 0 and 1)
  void store(std::uint64_t i, const LaneFlux& f) const {
    lanes::store(F1 + i, f.F1);
    lanes::store(F2 + i, f.F2);
    lanes::store(F3 + i, f.F3);
    lanes::store(S2_L + i, f.S2_L);
    lanes::store(S2_R + i, f.S2_R);
  }
};

// The loop of the reconstructions over the boundary edges: the inner side of every boundary edge,
// side(i, c) for edge i of cell c. (The internal edges' sides are formed in the sweep of their
// fluxes, mvFlowModel::sidesAndFluxes.)
template <class SideOf>
inline void boundaryStates(const mvModelViews::Mesh& m, const mvModelViews::BoundaryStates& out, SideOf&& side) {
  const BoundaryArrays o(out);
  const auto* cell = m.edge_bnd_cell.data();
  const std::uint64_t edges = m.edge_bnd_nb;
  for (std::uint64_t i = 0; i < edges; ++i) o.store(i, side(i, cell[i]));
}

// The free-surface elevation of every cell and its limited slopes, from which the second-order
// reconstructions build their sides.
struct MusclSlopes {
  const std::vector<double>& eta;
  const std::vector<double>& slope_x;
  const std::vector<double>& slope_y;
};

// What a second-order side of an internal edge is built from: the surface of its cell and the
// frame of the edge, read from arrays taken out of the views once (before the sweep).
struct MusclSurfaces {
  const double *h, *q, *r, *zb, *eta, *sx, *sy, *xg, *yg, *xm, *ym, *nx, *ny;
  MusclSurfaces(const mvModelViews::Mesh& m, const mvModelViews::CellState& s, const MusclSlopes& sl)
      : h(s.h.data()),
        q(s.q.data()),
        r(s.r.data()),
        zb(m.cell_zb.data()),
        eta(sl.eta.data()),
        sx(sl.slope_x.data()),
        sy(sl.slope_y.data()),
        xg(m.cell_xg.data()),
        yg(m.cell_yg.data()),
        xm(m.edge_int_xm.data()),
        ym(m.edge_int_ym.data()),
        nx(m.edge_int_norm_x.data()),
        ny(m.edge_int_norm_y.data()) {}
  CellSurface cell(std::uint64_t c) const { return {h[c], q[c], r[c], zb[c], eta[c], sx[c], sy[c], xg[c], yg[c]}; }
  EdgeFrame edge(std::uint64_t i) const { return {xm[i], ym[i], nx[i], ny[i]}; }
};

// Whether the values of cells l0, r0, l1 and r1 in v (and in u) are all zeros of either sign: their
// bits at once, of which none but a sign bit is set.
inline bool zeroOrMinusZero(const double* v, std::uint64_t l0, std::uint64_t r0, std::uint64_t l1, std::uint64_t r1) {
  using namespace lanes;
  const Mask set = reinterpret_cast<Mask>(Pair{v[l0], v[l1]}) | reinterpret_cast<Mask>(Pair{v[r0], v[r1]});
  return all(reinterpret_cast<Pair>(set) == both(0.0));
}
inline bool zeroOrMinusZero(const double* u, const double* v, std::uint64_t l0, std::uint64_t r0, std::uint64_t l1,
                            std::uint64_t r1) {
  using namespace lanes;
  const Mask set = reinterpret_cast<Mask>(Pair{u[l0], u[l1]}) | reinterpret_cast<Mask>(Pair{u[r0], u[r1]}) |
                   reinterpret_cast<Mask>(Pair{v[l0], v[l1]}) | reinterpret_cast<Mask>(Pair{v[r0], v[r1]});
  return all(reinterpret_cast<Pair>(set) == both(0.0));
}
// Whether cells l0, r0, l1 and r1 hold no water (depth +-0: the level is the bottom) and their
// limited surfaces lie flat (slopes +-0), the depths tested first (fewer cells pass). A side that
// reads its depth on such a surface, max(0, level + slope x distance - bottom), finds 0 at any
// distance, finite or not (the max passes over a value that is not a number): its sides hold no
// water above h_min (at least 0), and the step reads no Courant sum of such cells.
inline bool emptyFlatCells(const MusclSurfaces& s, std::uint64_t l0, std::uint64_t r0, std::uint64_t l1,
                           std::uint64_t r1) {
  return zeroOrMinusZero(s.h, l0, r0, l1, r1) && zeroOrMinusZero(s.sx, s.sy, l0, r0, l1, r1);
}

// The rebuilt depth of the MUSCL-EVR sides of two edges at once, edge i in lane 0 and edge i + 1
// in lane 1, of cells c0 and c1 (all left sides, `left`, or all right sides), with the cells'
// bottoms: the mean of the depths read on the cell's limited free surface at the two points its
// speeds lm, lp reach back from the edge midpoint in half a step dt; a left side takes the speeds
// toward the edge that are positive, a right side the negative. (dt: a double, or the step in both
// lanes.)
struct MusclDepths {
  lanes::Pair h, zb;
};
template <bool left, class Step = double>
[[gnu::always_inline]] inline MusclDepths musclDepthsOfTwoEdges(const MusclSurfaces& s, std::uint64_t i,
                                                                std::uint64_t c0, std::uint64_t c1, Step dt,
                                                                lanes::Pair lm, lanes::Pair lp) {
  using namespace lanes;
  const Pair nx = load(s.nx + i), ny = load(s.ny + i), xm = load(s.xm + i), ym = load(s.ym + i);
  const Pair zero = both(0.0);
  const Pair dm = (left ? largest(zero, lm) : smallest(zero, lm)) * 0.5 * dt;
  const Pair dp = (left ? largest(zero, lp) : smallest(zero, lp)) * 0.5 * dt;
  const Pair eta{s.eta[c0], s.eta[c1]}, sx{s.sx[c0], s.sx[c1]}, sy{s.sy[c0], s.sy[c1]}, xg{s.xg[c0], s.xg[c1]},
      yg{s.yg[c0], s.yg[c1]}, zb{s.zb[c0], s.zb[c1]};
  const Pair depth_p = largest(zero, eta + sx * (xm - xg - dp * nx) + sy * (ym - yg - dp * ny) - zb);
  const Pair depth_m = largest(zero, eta + sx * (xm - xg - dm * nx) + sy * (ym - yg - dm * ny) - zb);
  return {(depth_p + depth_m) * 0.5, zb};
}

// The inner side of a boundary edge as the boundary fluxes see it: a depth below h_min counts as
// an empty side (no depth, no discharge); h_f is the depth floored at 1e-16 for divisions.
struct InnerSide {
  double h, qn, rt, h_f;
};

inline InnerSide boundaryInnerSide(double eta, double z, double qn, double rt, double h_min) {
  const double h = eta - z;
  if (h < h_min) return {0.0, 0.0, 0.0, mvConstants::eps};
  return {h, qn, rt, std::max(mvConstants::eps, h)};
}

// The unit discharge a rating curve asks of one edge (negative: leaving), bounded by what the
// edge's inner depth can carry out through it: critical flow of that depth, h sqrt(g h), as a
// held depth feeds at most critical flow. The curve reads the level alone; unbounded, it asked a
// film on a bed high above z0 for the discharge of the whole level, the outflow cap emptied the
// cell every few steps, and a steady inflow left as a chattering outflow.
inline double ratingCurveDischarge(double value, double eta, double z, double h_min) {
  if (!(value < 0.0)) return value;
  const double h = eta - z;
  if (h < h_min) return 0.0;
  return std::max(value, -h * std::sqrt(mvConstants::g * h));
}

}  // namespace mvEdgeSides

#endif
