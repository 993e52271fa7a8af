#ifndef MV_FLOW_MODEL_EDGES_H
#define MV_FLOW_MODEL_EDGES_H

// The edge loops of the flow models, written once (mvEdgeSides.h holds the contract): the sweep of
// the internal edges, which forms both sides of an edge and at once its flux, and the loop of the
// boundary fluxes. Each is a template over the model's per-edge kernels, so that a kernel is an
// inline call per edge, and each takes them as the model's bundle (sweepKernels, boundaryKernels);
// the model's report is called once, at the first edge that stops.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/mvBoundaryCondition.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"

// The internal edges in one sweep, in a pass of edge states: side(i, c, left) gives the side of
// cell c at edge i (its left cell, then its right one), or, for a reconstruction wrapped in
// mvEdgeSides::bothSides, side.sides(i, L, R) both at once (wrapped in mvEdgeSides::edgePairs, the
// edges go two by two where they ask fluxes). Where the pass gives the time step
// (edge_sweep.asks.courant_sums), each edge takes its wave speed, the larger of its two sides', and
// adds its length times it to the Courant sums of its wet cells (work.cell_sum, after the boundary
// edges' terms: the sums cflTimeStep forms; the loop over wet pairs adds it to its four cells, and
// the step then reads the wet cells' sums alone: edge_sweep.sums_beyond_wet); on a step that keeps
// them (edge_sweep.wave_speeds) a second sweep of the sides stores them (lambda_max, read where a
// short step is explained: a later pass of other sides leaves them). Where the pass gives the
// fluxes (edge_sweep.asks.fluxes: the first-order fluxes do not depend on the step, and
// second-order sides are built with the step they are used for), an edge with no side above h_min
// passes nothing, and the others (while the bottom discretisation is handled) take the kernel
// flux(i, left side, right side, f); no side is stored. The fluxes are stored, then a mass flux
// that is not a number is a fault. The first fault is kept with its sides (edge_sweep.fault) for
// edgeFluxes to report after the boundary edges; the sweep goes on for the sides alone, and the
// fluxes of a kernel's fault are not stored.
template <class SideOf, class Flux, class Rest>
void mvFlowModel::sidesAndFluxes(SideOf&& side, Flux&& flux, Rest rest) {
  edge_sweep.fault.fault = mvEdgeSides::Fault::none;
  const bool sums = edge_sweep.asks.courant_sums, with_fluxes = edge_sweep.asks.fluxes;
  const bool cleared = edge_sweep.sums_cleared;
  edge_sweep.sums_cleared = false;
  const double c0 = mvFlowLoop::now();
  // a pass that asks neither (the first-order pass of the initial fluxes' second-order ones)
  // sweeps no internal edge: it keeps no wave speed
  if (sums) {
    edge_sweep.sums_beyond_wet = with_fluxes && mvEdgeSides::IsEdgePairs<std::decay_t<SideOf>>::value;
    mvFiniteVolume::courantBoundarySums(meshView(), activeCells(), courantDepth(), edge_bnd_lambda_max, run.h_min,
                                        work.cell_sum, cleared);
    if (with_fluxes) sweepInternalEdges<true, true, false>(side, flux, rest);
    else
      sweepInternalEdges<true, false, false>(side, flux, rest);
    if (edge_sweep.wave_speeds) sweepKeepingWaveSpeeds(side, flux);
  } else if (with_fluxes) {
    sweepInternalEdges<false, true, false>(side, flux, rest);
  }
  // a sweep that forms the fluxes counts as the fluxes' time
  if (with_fluxes) edge_sweep.flux_time += mvFlowLoop::now() - c0;
}

// The wave speeds of a step that keeps them: the sides once more, for them alone. (Apart and out
// of line, so that the few steps that keep them leave the passes of the others as they are.)
template <class SideOf, class Flux>
[[gnu::noinline]] void mvFlowModel::sweepKeepingWaveSpeeds(SideOf& side, Flux& flux) {
  NoRest none;
  sweepInternalEdges<false, false, true>(side, flux, none);
}

// The rest of a run of a sweep that forms the fluxes two by two (edge_sweep.rest_edge up to
// rest_end), from a pair the sweep's loop over wet pairs did not take (a dry, film or thin side,
// or a pair its solver does not take): still two by two until a fault stops the fluxes, a pair of
// four wet sides that the solver takes as that loop does, a pair with no side above h_min both
// fluxes 0 (as edge by edge), any other edge by edge (pairEdgeByEdge; each lane is to the last bit
// the one-edge side). Once it meets a pair of four wet sides the solver takes, it goes on through
// the pairs after it in a loop written as the loop over wet pairs, and the pair that breaks that
// run goes back to the first loop with the sides the run formed (a pair forms its sides once:
// second-order sides are dear). Leaves
// in rest_edge the first edge it did not take (the odd last edge, or the edge after the pair that
// faulted). Out of line over kernels of its own (sweepKernelsBesideDryCells), so that the loop
// over wet pairs keeps its own code. Where the model gives them, lanes_beside(left, right, z_left,
// z_right, fluxes of its solver of two edges, or null before them) are the lanes with a side at or
// below h_min whose fluxes that solver gives to the last bit as its one-edge solver (before the
// fluxes: those it may give so): a pair whose every lane is such, has four wet sides or no wet side
// (fluxes 0) goes to the solver of two edges too. Where they also tell them before their sides,
// lanes_beside.empty(L0, R0, L1, R1), a pair between four cells whose sides hold no water and whose
// Courant sums the step does not read stores its fluxes 0 and forms no side (second-order sides are
// dear); with Lanes::in_runs, only the pairs that follow a pair with no wet side are tested (empty
// pairs come in runs, and a test of every pair costs more than it saves where few pairs are empty).
template <bool sums, class Pairs, class Flux, class Lanes>
void mvFlowModel::sweepBesideDryCells(Pairs& side, Flux& flux, Lanes lanes_beside) {
  using namespace mvEdgeSides;
  const auto *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  const double *zb = cell_zb.data(), *length = edge_int_length.data();
  double* S = work.cell_sum.data();
  const InternalFluxArrays out(fluxes().in);
  const double wet = run.h_min;
  const lanes::Pair wet_pair = lanes::both(wet);
  const std::uint64_t edges = edge_sweep.rest_end;
  std::uint64_t i = edge_sweep.rest_edge;
  bool faulted = false;
  // the pair and sides of the loop's pair (formed: already formed by the run that it broke)
  std::uint64_t L0 = 0, R0 = 0, L1 = 0, R1 = 0;
  LaneSides s;
  lanes::Pair z_l, z_r;
  bool formed = false;
  while (!faulted && i + 1 < edges) {
    // the pairs beside dry cells, up to and with the next pair of four wet sides that the solver
    // takes
    for (; !faulted && i + 1 < edges; i += 2) {
      if (!formed) {
        L0 = cell_l[i], R0 = cell_r[i], L1 = cell_l[i + 1], R1 = cell_r[i + 1];
        if constexpr (TellsEmptyCells<Lanes>::value && !TellsEmptyCellsInRuns<Lanes>::value) {
          if (lanes_beside.empty(L0, R0, L1, R1)) {
            const lanes::Pair zero = lanes::both(0.0);
            out.store(i, LaneFlux{zero, zero, zero, zero, zero});
            continue;
          }
        }
        s = side.two(i, L0, R0, L1, R1);
        z_l = lanes::Pair{zb[L0], zb[L1]};
        z_r = lanes::Pair{zb[R0], zb[R1]};
      }
      formed = false;
      const lanes::Mask wet_l = lanes::less(wet_pair, s.left.eta - z_l);
      const lanes::Mask wet_r = lanes::less(wet_pair, s.right.eta - z_r);
      if constexpr (sums) {
        // (to every cell, as the loop over wet pairs: the step reads the sums of the wet cells alone)
        const lanes::Pair lmax = lanes::largest(s.right.lmax, s.left.lmax);
        const lanes::Pair p = lanes::load(length + i) * lmax;
        S[L0] += p[0];
        S[R0] += p[0];
        S[L1] += p[1];
        S[R1] += p[1];
      }
      if (lanes::all(wet_l & wet_r) && side.takes(i)) {
        const LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
        const int nan_lane = std::isnan(f.F1[0]) ? 0 : std::isnan(f.F1[1]) ? 1 : -1;
        if (nan_lane == 0) {
          out.store(i, EdgeFlux{f.F1[0], f.F2[0], f.F3[0], f.S2_L[0], f.S2_R[0]});
        } else {
          out.store(i, f);
        }
        if (nan_lane >= 0) {
          edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
          faulted = true;
        }
        // (the next pair starts a run of the loop below)
        i += 2;
        break;
      }
      const lanes::Mask wet_edge = wet_l | wet_r;
      if (!lanes::any(wet_edge)) {
        const lanes::Pair zero = lanes::both(0.0);
        out.store(i, LaneFlux{zero, zero, zero, zero, zero});
        if constexpr (TellsEmptyCellsInRuns<Lanes>::value) {
          while (i + 3 < edges && lanes_beside.empty(cell_l[i + 2], cell_r[i + 2], cell_l[i + 3], cell_r[i + 3])) {
            i += 2;
            out.store(i, LaneFlux{zero, zero, zero, zero, zero});
          }
        }
        continue;
      }
      if constexpr (!std::is_same<Lanes, NoLanesBesideDryCells>::value) {
        // (first by the sides alone, then by the fluxes too)
        const lanes::Mask wet_sides = wet_l & wet_r, dry_edge = ~wet_edge;
        if (lanes::all(wet_sides | lanes_beside(s.left, s.right, z_l, z_r, nullptr) | dry_edge) && side.takes(i)) {
          LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
          if (lanes::all(wet_sides | lanes_beside(s.left, s.right, z_l, z_r, &f) | dry_edge)) {
            // (a lane with no wet side passes nothing)
            const lanes::Pair zero = lanes::both(0.0);
            f.F1 = lanes::select(wet_edge, f.F1, zero);
            f.F2 = lanes::select(wet_edge, f.F2, zero);
            f.F3 = lanes::select(wet_edge, f.F3, zero);
            f.S2_L = lanes::select(wet_edge, f.S2_L, zero);
            f.S2_R = lanes::select(wet_edge, f.S2_R, zero);
            const int nan_lanes = lanes::bitsOf(lanes::notANumber(f.F1));
            const int nan_lane = (nan_lanes & 1) != 0 ? 0 : (nan_lanes & 2) != 0 ? 1 : -1;
            if (nan_lane == 0) {
              out.store(i, EdgeFlux{f.F1[0], f.F2[0], f.F3[0], f.S2_L[0], f.S2_R[0]});
            } else {
              out.store(i, f);
            }
            if (nan_lane >= 0) {
              edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
              faulted = true;
            }
            continue;
          }
        }
      }
      faulted = pairEdgeByEdge(side, flux, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, lanes::bitsOf(wet_edge));
    }
    if (faulted) break;
    // a run of pairs of four wet sides that the solver takes, as the loop over wet pairs takes them
    for (; i + 1 < edges; i += 2) {
      L0 = cell_l[i], R0 = cell_r[i], L1 = cell_l[i + 1], R1 = cell_r[i + 1];
      s = side.two(i, L0, R0, L1, R1);
      z_l = lanes::Pair{zb[L0], zb[L1]};
      z_r = lanes::Pair{zb[R0], zb[R1]};
      if (!lanes::all(lanes::less(wet_pair, s.left.eta - z_l) & lanes::less(wet_pair, s.right.eta - z_r)) ||
          !side.takes(i)) {
        formed = true;
        break;
      }
      if constexpr (sums) {
        const lanes::Pair lmax = lanes::largest(s.right.lmax, s.left.lmax);
        const lanes::Pair p = lanes::load(length + i) * lmax;
        S[L0] += p[0];
        S[R0] += p[0];
        S[L1] += p[1];
        S[R1] += p[1];
      }
      const LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
      const int nan_lanes = lanes::bitsOf(lanes::notANumber(f.F1));
      const int nan_lane = (nan_lanes & 1) != 0 ? 0 : (nan_lanes & 2) != 0 ? 1 : -1;
      if (nan_lane == 0) {
        using lanes::first;
        out.store(i, EdgeFlux{first(f.F1), first(f.F2), first(f.F3), first(f.S2_L), first(f.S2_R)});
      } else {
        out.store(i, f);
      }
      if (nan_lane >= 0) {
        edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
        faulted = true;
        i += 2;
        break;
      }
    }
  }
  edge_sweep.rest_edge = i;
}

// sweepBesideDryCells where each pair forms its sides in the loop that takes it: the pair that
// breaks a run of four-wet pairs forms them again, and the pairs that go edge by edge read them in
// line. For a bundle with a solver of its own beside dry cells (its larger code): measured, keeping
// the sides costs it more there.
template <bool sums, class Pairs, class Flux, class Lanes>
void mvFlowModel::sweepBesideDryCellsFormingAgain(Pairs& side, Flux& flux, Lanes lanes_beside) {
  using namespace mvEdgeSides;
  const auto *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  const double *zb = cell_zb.data(), *length = edge_int_length.data();
  double* S = work.cell_sum.data();
  const InternalFluxArrays out(fluxes().in);
  const double wet = run.h_min;
  const lanes::Pair wet_pair = lanes::both(wet);
  const std::uint64_t edges = edge_sweep.rest_end;
  std::uint64_t i = edge_sweep.rest_edge;
  bool faulted = false;
  while (!faulted && i + 1 < edges) {
    // the pairs beside dry cells, up to and with the next pair of four wet sides that the solver
    // takes
    for (; !faulted && i + 1 < edges; i += 2) {
      const std::uint64_t L0 = cell_l[i], R0 = cell_r[i], L1 = cell_l[i + 1], R1 = cell_r[i + 1];
      const LaneSides s = side.two(i, L0, R0, L1, R1);
      const lanes::Pair z_l{zb[L0], zb[L1]}, z_r{zb[R0], zb[R1]};
      const lanes::Mask wet_l = lanes::less(wet_pair, s.left.eta - z_l);
      const lanes::Mask wet_r = lanes::less(wet_pair, s.right.eta - z_r);
      if constexpr (sums) {
        // (to every cell, as the loop over wet pairs: the step reads the sums of the wet cells alone)
        const lanes::Pair lmax = lanes::largest(s.right.lmax, s.left.lmax);
        const lanes::Pair p = lanes::load(length + i) * lmax;
        S[L0] += p[0];
        S[R0] += p[0];
        S[L1] += p[1];
        S[R1] += p[1];
      }
      if (lanes::all(wet_l & wet_r) && side.takes(i)) {
        const LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
        const int nan_lane = std::isnan(f.F1[0]) ? 0 : std::isnan(f.F1[1]) ? 1 : -1;
        if (nan_lane == 0) {
          out.store(i, EdgeFlux{f.F1[0], f.F2[0], f.F3[0], f.S2_L[0], f.S2_R[0]});
        } else {
          out.store(i, f);
        }
        if (nan_lane >= 0) {
          edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
          faulted = true;
        }
        // (the next pair starts a run of the loop below)
        i += 2;
        break;
      }
      const lanes::Mask wet_edge = wet_l | wet_r;
      if (!lanes::any(wet_edge)) {
        const lanes::Pair zero = lanes::both(0.0);
        out.store(i, LaneFlux{zero, zero, zero, zero, zero});
        continue;
      }
      if constexpr (!std::is_same<Lanes, NoLanesBesideDryCells>::value) {
        // (first by the sides alone, then by the fluxes too)
        const lanes::Mask wet_sides = wet_l & wet_r, dry_edge = ~wet_edge;
        if (lanes::all(wet_sides | lanes_beside(s.left, s.right, z_l, z_r, nullptr) | dry_edge) && side.takes(i)) {
          LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
          if (lanes::all(wet_sides | lanes_beside(s.left, s.right, z_l, z_r, &f) | dry_edge)) {
            // (a lane with no wet side passes nothing)
            const lanes::Pair zero = lanes::both(0.0);
            f.F1 = lanes::select(wet_edge, f.F1, zero);
            f.F2 = lanes::select(wet_edge, f.F2, zero);
            f.F3 = lanes::select(wet_edge, f.F3, zero);
            f.S2_L = lanes::select(wet_edge, f.S2_L, zero);
            f.S2_R = lanes::select(wet_edge, f.S2_R, zero);
            const int nan_lanes = lanes::bitsOf(lanes::notANumber(f.F1));
            const int nan_lane = (nan_lanes & 1) != 0 ? 0 : (nan_lanes & 2) != 0 ? 1 : -1;
            if (nan_lane == 0) {
              out.store(i, EdgeFlux{f.F1[0], f.F2[0], f.F3[0], f.S2_L[0], f.S2_R[0]});
            } else {
              out.store(i, f);
            }
            if (nan_lane >= 0) {
              edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
              faulted = true;
            }
            continue;
          }
        }
      }
      for (int lane = 0; lane < 2 && !faulted; ++lane) {
        const std::uint64_t e = i + lane;
        EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
        if (wet_edge[lane]) {
          const FluxSide fl = s.left.fluxSide(lane, lane == 0 ? L0 : L1, z_l[lane]);
          const FluxSide fr = s.right.fluxSide(lane, lane == 0 ? R0 : R1, z_r[lane]);
          const Fault fault = flux(e, fl, fr, f);
          if (fault != Fault::none) {
            edge_sweep.fault = {fault, e, fl, fr};
            faulted = true;
            break;
          }
          if (std::isnan(f.F1)) {
            edge_sweep.fault = {Fault::notANumber, e, fl, fr};
            faulted = true;
          }
        }
        out.store(e, f);
      }
    }
    if (faulted) break;
    // a run of pairs of four wet sides that the solver takes, as the loop over wet pairs takes them
    for (; i + 1 < edges; i += 2) {
      const std::uint64_t L0 = cell_l[i], R0 = cell_r[i], L1 = cell_l[i + 1], R1 = cell_r[i + 1];
      const LaneSides s = side.two(i, L0, R0, L1, R1);
      const lanes::Pair z_l{zb[L0], zb[L1]}, z_r{zb[R0], zb[R1]};
      if (!lanes::all(lanes::less(wet_pair, s.left.eta - z_l) & lanes::less(wet_pair, s.right.eta - z_r))) break;
      if (!side.takes(i)) break;
      if constexpr (sums) {
        const lanes::Pair lmax = lanes::largest(s.right.lmax, s.left.lmax);
        const lanes::Pair p = lanes::load(length + i) * lmax;
        S[L0] += p[0];
        S[R0] += p[0];
        S[L1] += p[1];
        S[R1] += p[1];
      }
      const LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
      const int nan_lanes = lanes::bitsOf(lanes::notANumber(f.F1));
      const int nan_lane = (nan_lanes & 1) != 0 ? 0 : (nan_lanes & 2) != 0 ? 1 : -1;
      if (nan_lane == 0) {
        using lanes::first;
        out.store(i, EdgeFlux{first(f.F1), first(f.F2), first(f.F3), first(f.S2_L), first(f.S2_R)});
      } else {
        out.store(i, f);
      }
      if (nan_lane >= 0) {
        edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
        faulted = true;
        i += 2;
        break;
      }
    }
  }
  edge_sweep.rest_edge = i;
}

// A pair of the sweep beside dry cells edge by edge (wet_lanes: the bits of the lanes with a wet
// side; the others pass nothing), each edge's fault kept as the sweep keeps it; true at a fault.
// Its sides are formed again (the same values, as pairFault's), out of line, so that the sweep
// need not keep a pair's sides in memory for the few pairs that come here.
template <class Pairs, class Flux>
[[gnu::noinline]] bool mvFlowModel::pairEdgeByEdge(Pairs& side, Flux& flux, std::uint64_t i,
                                                   mvEdgeSides::TwoEdgeCells c, mvEdgeSides::lanes::Pair z_l,
                                                   mvEdgeSides::lanes::Pair z_r, int wet_lanes) {
  using namespace mvEdgeSides;
  const LaneSides s = side.two(i, c.l0, c.r0, c.l1, c.r1);
  const InternalFluxArrays out(fluxes().in);
  for (int lane = 0; lane < 2; ++lane) {
    const std::uint64_t e = i + lane;
    EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
    if ((wet_lanes >> lane & 1) != 0) {
      const FluxSide fl = s.left.fluxSide(lane, lane == 0 ? c.l0 : c.l1, z_l[lane]);
      const FluxSide fr = s.right.fluxSide(lane, lane == 0 ? c.r0 : c.r1, z_r[lane]);
      const Fault fault = flux(e, fl, fr, f);
      if (fault != Fault::none) {
        edge_sweep.fault = {fault, e, fl, fr};
        return true;
      }
      if (std::isnan(f.F1)) {
        out.store(e, f);
        edge_sweep.fault = {Fault::notANumber, e, fl, fr};
        return true;
      }
    }
    out.store(e, f);
  }
  return false;
}

// The fault of lane k of a pair of edges whose mass flux is not a number, with its sides. The
// sides are formed again (the same values: the sweep changes nothing they read), out of line, so
// that the sweep need not keep a pair's sides through its solver.
template <class Pairs>
[[gnu::noinline, gnu::cold]] mvFlowModel::SweepFault mvFlowModel::pairFault(Pairs side, std::uint64_t i,
                                                                            mvEdgeSides::TwoEdgeCells c,
                                                                            mvEdgeSides::lanes::Pair z_l,
                                                                            mvEdgeSides::lanes::Pair z_r, int k) {
  using namespace mvEdgeSides;
  const LaneSides s = side.two(i, c.l0, c.r0, c.l1, c.r1);
  return {Fault::notANumber, i + k, s.left.fluxSide(k, k == 0 ? c.l0 : c.l1, z_l[k]),
          s.right.fluxSide(k, k == 0 ? c.r0 : c.r1, z_r[k])};
}

template <bool sums, bool with_fluxes, bool wave_speeds, class SideOf, class Flux, class Rest>
[[gnu::flatten]] void mvFlowModel::sweepInternalEdges(SideOf& side, Flux& flux, Rest& rest) {
  using namespace mvEdgeSides;
  using Kind = std::decay_t<SideOf>;
  // the arrays of the loop, taken out of the members once
  const auto *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  const double *zb = cell_zb.data(), *length = edge_int_length.data(), *depth = courantDepth().data();
  // (the same array, read through the sides' pointer where they give it)
  if constexpr (GivesBottoms<Kind>::value) {
    zb = side.bottoms();
    assert(zb == cell_zb.data());
  }
  double *lambda_max = wave_speeds ? edge_int_lambda_max.data() : nullptr, *S = work.cell_sum.data();
  const InternalFluxArrays out(fluxes().in);
  const double wet = run.h_min;
  const bool kernel = numerics.topo_discontinuous;
  bool faulted = false;
  // the edges of the step (activeEdges), run by run in ascending order: every Courant sum takes
  // its terms in the order of a sweep over every edge, and the first fault is the one it meets
  for (const mvFiniteVolume::Run& edge_run : activeEdges()) {
    const std::uint64_t edges = edge_run.end;
    for (std::uint64_t i = edge_run.begin; i < edges; ++i) {
      if constexpr (IsEdgePairs<Kind>::value && with_fluxes) {
        // Edges i and i + 1 at once while their four sides hold water, the model's solver takes
        // them (side.takes) and no fault stopped the fluxes: both fluxes in the two lanes of one
        // pair. From the first pair that does not, the rest of the run is sweepBesideDryCells',
        // and what it leaves (the odd last edge, the edges after a fault) goes on below, edge by
        // edge. Values and order of the sums are those of one edge after the other.
        for (; i + 1 < edges && kernel && !faulted; i += 2) {
          const std::uint64_t L0 = cell_l[i], R0 = cell_r[i], L1 = cell_l[i + 1], R1 = cell_r[i + 1];
          const LaneSides s = side.two(i, L0, R0, L1, R1);
          const lanes::Pair z_l{zb[L0], zb[L1]}, z_r{zb[R0], zb[R1]}, wet_pair = lanes::both(wet);
          if (!lanes::all(lanes::less(wet_pair, s.left.eta - z_l) & lanes::less(wet_pair, s.right.eta - z_r))) break;
          if (!side.takes(i)) break;
          if constexpr (sums) {
            // (to every cell, wet or not: the step reads the sums of the wet cells alone)
            const lanes::Pair lmax = lanes::largest(s.right.lmax, s.left.lmax);
            const lanes::Pair p = lanes::load(length + i) * lmax;
            S[L0] += p[0];
            S[R0] += p[0];
            S[L1] += p[1];
            S[R1] += p[1];
          }
          const LaneFlux f = side.flux(i, s.left, s.right, z_l, z_r, TwoEdgeCells{L0, R0, L1, R1});
          // (lanes of f read by mask and lanes::first: a subscript keeps the fluxes in memory)
          const int nan_lanes = lanes::bitsOf(lanes::notANumber(f.F1));
          const int nan_lane = (nan_lanes & 1) != 0 ? 0 : (nan_lanes & 2) != 0 ? 1 : -1;
          if (nan_lane == 0) {
            using lanes::first;
            out.store(i, EdgeFlux{first(f.F1), first(f.F2), first(f.F3), first(f.S2_L), first(f.S2_R)});
          } else {
            out.store(i, f);
          }
          if (nan_lane >= 0) {
            edge_sweep.fault = pairFault(side, i, TwoEdgeCells{L0, R0, L1, R1}, z_l, z_r, nan_lane);
            faulted = true;
          }
        }
        // a pair the loop did not take: the rest of the run out of line (`rest`, over kernels of
        // its own: the call keeps nothing of this loop's)
        if (__builtin_expect(i + 1 < edges && kernel && !faulted, 0)) {
          edge_sweep.rest_edge = i;
          edge_sweep.rest_end = edges;
          rest(sums);
          i = edge_sweep.rest_edge;
          faulted = edge_sweep.fault.fault != Fault::none;
        }
        if (i >= edges) break;
      }
      const std::uint64_t L = cell_l[i];
      const std::uint64_t R = cell_r[i];
      Side sl, sr;
      if constexpr (IsEdgePairs<Kind>::value) {
        const Sides both = side.one.sides(i, L, R);
        sl = both.left;
        sr = both.right;
      } else if constexpr (IsBothSides<Kind>::value) {
        const Sides both = side.sides(i, L, R);
        sl = both.left;
        sr = both.right;
      } else {
        sl = side(i, L, true);
        sr = side(i, R, false);
      }
      const double lmax = std::max(sr.lmax, sl.lmax);
      if constexpr (wave_speeds) lambda_max[i] = lmax;
      if constexpr (sums) {
        const double p = length[i] * lmax;
        if (depth[L] > wet) S[L] += p;
        if (depth[R] > wet) S[R] += p;
      }
      if constexpr (with_fluxes) {
        if (faulted) continue;
        const double z_L = zb[L];
        const double z_R = zb[R];
        EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
        if (sl.eta - z_L > wet || sr.eta - z_R > wet) {
          const FluxSide fl{L, z_L, sl.h, sl.eta, sl.qn, sl.rt, sl.lm, sl.lp, sl.u, sl.vt};
          const FluxSide fr{R, z_R, sr.h, sr.eta, sr.qn, sr.rt, sr.lm, sr.lp, sr.u, sr.vt};
          Fault fault = Fault::topoDiscretization;
          if (kernel) fault = flux(i, fl, fr, f);
          if (fault != Fault::none) {
            edge_sweep.fault = {fault, i, fl, fr};
            faulted = true;
            continue;
          }
          out.store(i, f);
          if (std::isnan(f.F1)) {
            edge_sweep.fault = {Fault::notANumber, i, fl, fr};
            faulted = true;
          }
          continue;
        }
        out.store(i, f);
      }
    }
  }
}

// The sweep over a model's bundle of kernels of the internal edges: K a struct of static
// functions with fixed signatures over the arrays `a` a pass reads (the model's record of them,
// one type per order, which also carries what the solver reads, h_min, porosities):
//   K::sides(a, i, L, R) -> Sides                     both sides of edge i, left cell L, right R
//   K::flux(a, i, left, right, EdgeFlux& f) -> Fault  the Riemann solver of one edge (FluxSides)
// and, where the bundle declares them its own (`using TwoLanes = K;`), their twins of two edges,
// each lane to the last bit what the one-edge kernels give:
//   K::sidesOfTwoEdges(a, i, L0, R0, L1, R1) -> LaneSides
//   K::fluxOfTwoEdges(a, i, left, right, z_left, z_right, TwoEdgeCells) -> LaneFlux
//   K::takes(a, i) -> bool   (optional) whether edges i and i + 1 may go in lanes: a one-edge
//                            solver that can fault on an edge's values says false there
//   K::bottoms(a) -> const double*   (optional, a bundle without takes) the mesh's bottoms through
//                            the pointer its sides read them from, which the sweep then reads too
// With the twins the sweep takes the edges two by two (mvEdgeSides::edgePairs), without them edge
// by edge. A variant derives its bundle from its parent's and replaces one kernel: a bundle that
// replaces the one-edge solver alone inherits `TwoLanes` naming its parent, and goes edge by edge
// rather than pair its solver with its parent's twin. The kernels are inlined into the sweep: no
// call through an address per edge. A model names its bundle under a type of its own unit (an
// unnamed namespace), so that the sweep is inlined into its one caller too: over a type other
// units may name, the compiler keeps it out of line and the time loop costs more instructions.
namespace mvEdgeSides {
template <class K, class = void>
struct HasOwnTwoLanes : std::false_type {};
template <class K>
struct HasOwnTwoLanes<K, std::void_t<typename K::TwoLanes>> : std::is_same<typename K::TwoLanes, K> {};
// whether the bundle says which pairs its twin takes, K::takes(a, i) (see edgePairs)
template <class K, class Arrays, class = void>
struct HasTakes : std::false_type {};
template <class K, class Arrays>
struct HasTakes<K, Arrays, std::void_t<decltype(K::takes(std::declval<const Arrays&>(), std::uint64_t{}))>>
    : std::true_type {};
// whether the bundle gives the cells' bottoms its sides read, K::bottoms(a)
template <class K, class Arrays, class = void>
struct HasBottoms : std::false_type {};
template <class K, class Arrays>
struct HasBottoms<K, Arrays, std::void_t<decltype(K::bottoms(std::declval<const Arrays&>()))>> : std::true_type {};
// whether the bundle's solver of two edges also gives some lanes with a side at or below h_min,
// K::lanesBesideDryCells(a, left, right, z_left, z_right, its fluxes or null) -> lanes::Mask (see
// sweepBesideDryCells)
template <class K, class Arrays, class = void>
struct HasLanesBesideDryCells : std::false_type {};
template <class K, class Arrays>
struct HasLanesBesideDryCells<
    K, Arrays,
    std::void_t<decltype(K::lanesBesideDryCells(std::declval<const Arrays&>(), std::declval<const LaneSide&>(),
                                                std::declval<const LaneSide&>(), std::declval<lanes::Pair>(),
                                                std::declval<lanes::Pair>(), std::declval<const LaneFlux*>()))>>
    : HasOwnTwoLanes<K> {};
// whether the bundle gives the rest of a run beside dry cells a solver of two edges of its own,
// K::fluxOfTwoEdgesBesideDryCells (fluxOfTwoEdges' arguments), which the rest then takes in place
// of K::fluxOfTwoEdges (the loop over wet pairs keeps that one)
template <class K, class Arrays, class = void>
struct HasFluxBesideDryCells : std::false_type {};
template <class K, class Arrays>
struct HasFluxBesideDryCells<K, Arrays,
                             std::void_t<decltype(K::fluxOfTwoEdgesBesideDryCells(
                                 std::declval<const Arrays&>(), std::uint64_t{}, std::declval<const LaneSide&>(),
                                 std::declval<const LaneSide&>(), std::declval<lanes::Pair>(),
                                 std::declval<lanes::Pair>(), std::declval<TwoEdgeCells>()))>> : std::true_type {};
// whether the bundle tells, before it forms their sides, the pairs of edges between four cells
// whose sides hold no water and that take no Courant sum the step reads, K::emptyCells(a, L0, R0,
// L1, R1) -> bool (see sweepBesideDryCells)
template <class K, class Arrays, class = void>
struct HasEmptyCells : std::false_type {};
template <class K, class Arrays>
struct HasEmptyCells<K, Arrays,
                     std::void_t<decltype(K::emptyCells(std::declval<const Arrays&>(), std::uint64_t{}, std::uint64_t{},
                                                        std::uint64_t{}, std::uint64_t{}))>> : std::true_type {};
// whether the bundle's empty pairs are tested only after a pair with no wet side,
// K::empty_cells_in_runs (else every pair beside dry cells is tested: see sweepBesideDryCells)
template <class K, class = void>
struct EmptyCellsInRuns : std::false_type {};
template <class K>
struct EmptyCellsInRuns<K, std::void_t<decltype(K::empty_cells_in_runs)>> : std::bool_constant<K::empty_cells_in_runs> {
};
// the lanes beside dry cells of bundle K over arrays `a`, with its pairs of empty cells (the rest's
// lanes_beside)
template <class K, class Arrays>
struct LanesAndEmptyCells {
  const Arrays& a;
  lanes::Mask operator()(const LaneSide& left, const LaneSide& right, lanes::Pair z_l, lanes::Pair z_r,
                         const LaneFlux* f) const {
    return K::lanesBesideDryCells(a, left, right, z_l, z_r, f);
  }
  bool empty(std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) const {
    return K::emptyCells(a, L0, R0, L1, R1);
  }
  static constexpr bool in_runs = EmptyCellsInRuns<K>::value;
};
template <class K, int Rest, class Arrays>
[[gnu::always_inline]] inline LaneFlux twoEdgeFluxes(const Arrays& a, std::uint64_t i, const LaneSide& left,
                                                     const LaneSide& right, lanes::Pair z_l, lanes::Pair z_r,
                                                     TwoEdgeCells cells) {
  if constexpr (Rest >= 0 && HasFluxBesideDryCells<K, Arrays>::value)
    return K::fluxOfTwoEdgesBesideDryCells(a, i, left, right, z_l, z_r, cells);
  else
    return K::fluxOfTwoEdges(a, i, left, right, z_l, z_r, cells);
}
}  // namespace mvEdgeSides

template <class K, int Rest, class Arrays>
[[gnu::noinline, gnu::flatten]] void mvFlowModel::sweepKernelsBesideDryCells(const Arrays& a) {
  // (over arrays of its own, which no store of the sweep may change)
  const Arrays own = a;
  sweepKernels<K, Arrays, Rest>(own);
}

template <class K, class Arrays, int Rest>
void mvFlowModel::sweepKernels(const Arrays& a) {
  using namespace mvEdgeSides;
  // the sweep two by two, its rest beside dry cells out of line over kernels of its own (Rest 0
  // or 1: that rest, without or with the Courant sums)
  const auto pairs = [&](auto&& side, auto&& flux) {
    if constexpr (Rest < 0) {
      // (the rest gets a copy of the arrays: the pass's own are not handed to a call)
      sidesAndFluxes(side, flux, [this, copy = a](bool sums) {
        if (sums) sweepKernelsBesideDryCells<K, 1>(copy);
        else
          sweepKernelsBesideDryCells<K, 0>(copy);
      });
    } else if constexpr (HasFluxBesideDryCells<K, Arrays>::value) {
      sweepBesideDryCellsFormingAgain<Rest == 1>(side, flux,
                                                 [&a](const LaneSide& left, const LaneSide& right, lanes::Pair z_l,
                                                      lanes::Pair z_r, const LaneFlux* f) {
                                                   return K::lanesBesideDryCells(a, left, right, z_l, z_r, f);
                                                 });
    } else if constexpr (HasLanesBesideDryCells<K, Arrays>::value && HasEmptyCells<K, Arrays>::value) {
      sweepBesideDryCells<Rest == 1>(side, flux, LanesAndEmptyCells<K, Arrays>{a});
    } else if constexpr (HasLanesBesideDryCells<K, Arrays>::value) {
      sweepBesideDryCells<Rest == 1>(side, flux,
                                     [&a](const LaneSide& left, const LaneSide& right, lanes::Pair z_l, lanes::Pair z_r,
                                          const LaneFlux* f) {
                                       return K::lanesBesideDryCells(a, left, right, z_l, z_r, f);
                                     });
    } else {
      sweepBesideDryCells<Rest == 1>(side, flux);
    }
  };
  const auto flux = [&a](std::uint64_t i, const FluxSide& left, const FluxSide& right, EdgeFlux& f) {
    return K::flux(a, i, left, right, f);
  };
  const auto two_fluxes = [&a](std::uint64_t i, const LaneSide& left, const LaneSide& right, lanes::Pair z_l,
                               lanes::Pair z_r, TwoEdgeCells cells) {
    return twoEdgeFluxes<K, Rest>(a, i, left, right, z_l, z_r, cells);
  };
  // (of the ways measured, the fewest instructions per edge: without takes the sides' kernels take
  // copies of the arrays and the solvers read them through `a`; with it, the sides' kernels read
  // them through `a` too, takes gets a copy, and so does the solver of two edges where the arrays
  // are a few words, as a first-order pass's; the larger ones of a second-order pass it reads
  // through `a`)
  if constexpr (HasOwnTwoLanes<K>::value && HasTakes<K, Arrays>::value) {
    const auto one =
        bothSides([&a](std::uint64_t i, std::uint64_t L, std::uint64_t R) { return K::sides(a, i, L, R); });
    const auto two = [&a](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) {
      return K::sidesOfTwoEdges(a, i, L0, R0, L1, R1);
    };
    const auto takes = [a](std::uint64_t i) { return K::takes(a, i); };
    if constexpr (sizeof(Arrays) <= 128) {
      pairs(edgePairs(
                one, two,
                [a](std::uint64_t i, const LaneSide& left, const LaneSide& right, lanes::Pair z_l, lanes::Pair z_r,
                    TwoEdgeCells cells) { return twoEdgeFluxes<K, Rest>(a, i, left, right, z_l, z_r, cells); },
                takes),
            flux);
    } else {
      pairs(edgePairs(one, two, two_fluxes, takes), flux);
    }
    return;
  }
  const auto both = bothSides([a](std::uint64_t i, std::uint64_t L, std::uint64_t R) { return K::sides(a, i, L, R); });
  if constexpr (HasOwnTwoLanes<K>::value) {
    const auto two = [a](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) {
      return K::sidesOfTwoEdges(a, i, L0, R0, L1, R1);
    };
    if constexpr (HasBottoms<K, Arrays>::value) {
      pairs(edgePairs(both, two, two_fluxes, EveryPair{}, [a]() { return K::bottoms(a); }), flux);
    } else {
      pairs(edgePairs(both, two, two_fluxes), flux);
    }
  } else if constexpr (Rest < 0) {
    sidesAndFluxes(both, flux);
  }
}

// The fluxes of a step: the boundary edges, their outflows limited (no boundary takes more water
// than its cell holds), then the first fault of the internal edges' sweep (not while
// edge_sweep.boundary_only is set) goes to internal_report(i, fault); a fault at a boundary edge ends
// there.
template <class BoundaryFlux, class BoundaryReport, class InternalReport>
void mvFlowModel::edgeFluxes(bool rating_curves_at_level, BoundaryFlux&& boundary_flux,
                             BoundaryReport&& boundary_report, InternalReport&& internal_report) {
  if (boundaryEdgeFluxes(rating_curves_at_level, boundary_flux, boundary_report)) return;
  limitBoundaryOutflows();
  if (edge_sweep.boundary_only) return;
  if (edge_sweep.fault.fault != mvEdgeSides::Fault::none)
    internal_report(edge_sweep.fault.edge, edge_sweep.fault.fault);
}

// The fluxes of a step over a model's bundle K (sweepKernels' bundle): edgeFluxes with the bundle's
// boundary flux over the arrays `a` it reads (the model's record of them),
//   K::boundaryFlux(a, i, inner side, kind, value, BoundaryFlux& f) -> Fault
// the value of a rating curve read at the edge's own level where K::rating_curves_at_level, and the
// model's reports of a fault (reportBoundaryFault, reportInternalFault). A variant that derives
// its bundle and replaces boundaryFlux passes its bundle here (the model's boundaryFluxes<K>).
template <class K, class Arrays>
void mvFlowModel::boundaryKernels(const Arrays& a) {
  using namespace mvEdgeSides;
  edgeFluxes(
      K::rating_curves_at_level,
      [&a](std::uint64_t i, const FluxSide& in, mvBcKind kind, double value, BoundaryFlux& f) {
        return K::boundaryFlux(a, i, in, kind, value, f);
      },
      [this](std::uint64_t i, Fault fault, double value) { reportBoundaryFault(i, fault, value); },
      [this](std::uint64_t i, Fault fault) { reportInternalFault(i, fault); });
}

// Boundary edges: the time series take their mean over the step, then for each edge its
// condition's value (a rating curve read at the edge's own level, just before the edge's flux,
// where `rating_curves_at_level`, its outflow bounded by the edge's inner depth), the kernel flux(i, inner side, kind,
// value, f), and the fluxes stored. A fault goes to report(i, fault, value) and ends the loop (true).
template <class Flux, class Report>
bool mvFlowModel::boundaryEdgeFluxes(bool rating_curves_at_level, Flux&& flux, Report&& report) {
  using namespace mvEdgeSides;
  sampleBoundarySeries();
  const auto* cell = edge_bnd_cell.data();
  const double* zb = cell_zb.data();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const mvBcKind kind = edge_bnd_bc_kind[i];
    mvBoundaryCondition* bc = edge_bnd_bc[i];
    const std::uint64_t c = cell[i];
    double value;
    if (rating_curves_at_level && (kind == bcInterp || kind == bcPowerLaw)) {
      bc->computeValBC(edge_bnd_eta[i]);
      value = ratingCurveDischarge(bc->getBCVal(), edge_bnd_eta[i], zb[c], run.h_min);
    } else {
      value = bc->getBCVal();
    }
    const FluxSide in{c,
                      zb[c],
                      edge_bnd_h[i],
                      edge_bnd_eta[i],
                      edge_bnd_q_rotated[i],
                      edge_bnd_r_rotated[i],
                      edge_bnd_lambda_minus[i],
                      edge_bnd_lambda_plus[i]};
    BoundaryFlux f{0.0, 0.0, 0.0, 0.0};
    const Fault fault = flux(i, in, kind, value, f);
    if (fault != Fault::none) {
      report(i, fault, value);
      return true;
    }
    edge_bnd_F1[i] = f.F1;
    edge_bnd_F2[i] = f.F2;
    edge_bnd_F3[i] = f.F3;
    edge_bnd_S2[i] = f.S2;
  }
  return false;
}

#endif
