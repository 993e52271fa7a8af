#ifndef MV_DDP_EDGES_H
#define MV_DDP_EDGES_H

// The edge states of the depth-dependent porosity model over a bundle of its edge kernels: every
// cell at its level, the boundary edges' inner sides, then the model's pass of the internal edges
// with the bundle's sides and Riemann solver. The model passes mvDdpFluxes::EdgeKernels; a variant
// passes its bundle (see docs/developing.md, "A variant of a model").
//
// The pass is the model's own, not the layer's sweep: its sides are read through level tables
// (each edge's table read at both side levels in one walk, shared by its sides, its solver and the
// test of a regular edge), and its regular edges go in blocks whose divisions and roots overlap.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"
#include "murvSolver/models/ddp/mvDdp.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

template <class K>
void mvDdp::firstOrderEdgeStates() {
  namespace fx = mvDdpFluxes;
  // every cell's level, its depth and its table read there, once for all its edges and the time
  // step: one record per cell for the edge pass, which reads the state itself from its arrays
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    work_cell[c] = fx::cellState(tab_w.row(c), theta[c], cell_zb[c], run.h_min, work_depth[c]);
  mvEdgeSides::boundaryStates(meshView(), boundarySideStates(), [this](std::uint64_t i, std::uint64_t c) {
    return fx::boundarySide(tab_w.row(c), theta[c], work_cell[c].level, q[c], r[c], edge_bnd_norm_x[i],
                            edge_bnd_norm_y[i], boussinesq_coefficient[c], run.h_min);
  });
  // The internal edges: both sides, their wave speed and Courant sums for the time step, and at
  // once the edge's fluxes, which depend on nothing the time step or the boundaries change. One
  // pass reads each edge's table and cells once and stores no side. Its time counts with the
  // fluxes'.
  const double c0 = mvFlowLoop::now();
  const fx::FirstOrderPass pass{tab_w,
                                tab_g_int,
                                theta_min_g_int.data(),
                                work_cell.data(),
                                theta.data(),
                                q.data(),
                                r.data(),
                                boussinesq_coefficient.data(),
                                work_depth.data(),
                                cell_zb.data(),
                                edge_int_norm_x.data(),
                                edge_int_norm_y.data(),
                                {ddp_chi_phi_max, ddp_chi_theta_max},
                                run.h_min,
                                &internal_why};
  // the edges' wave speeds stored only where a short-step report may read them
  if (edge_sweep.wave_speeds) internalSidesAndFluxes<K, true>(pass);
  else
    internalSidesAndFluxes<K, false>(pass);
  // counted as the shared sweep's: the step's clocks take it from edge_sweep.flux_time, and a pass
  // outside a step (the initial state's fluxes) drops it with the rest of that pass
  edge_sweep.flux_time += mvFlowLoop::now() - c0;
}

// The edges go in blocks: first every edge's tables and sides up to the roots of its wave speeds,
// then the roots, then in edge order the speeds, Courant sums and fluxes. The chains of divisions
// and roots of one edge are long; a block lets the processor overlap those of many edges. The
// values and the order of the sums are those of one edge after the other. Most edges have both
// sides regular: where the bundle has its short kernels of such edges, they take them; the others
// take the bundle's sides and solver out of the loop (otherEdge).
template <class K, bool wave_speeds>
[[gnu::flatten]] void mvDdp::internalSidesAndFluxes(const mvDdpFluxes::FirstOrderPass& pass) {
  // (a copy of its own, whose address the loop does not give away: its arrays stay in registers;
  // the rare edges out of the loop read `pass`)
  const mvDdpFluxes::FirstOrderPass a = pass;
  namespace fx = mvDdpFluxes;
  constexpr bool short_kernels = std::is_same_v<typename K::Regular, K>;
  const mvIndex *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  const CellStep* cells = a.cells;
  const mvEdgeSides::InternalFluxArrays out(fluxes().in);
  double* lambda_max = wave_speeds ? edge_int_lambda_max.data() : nullptr;
  // the Courant sums of the wet cells, after the boundary edges' terms (as cflTimeStep adds them)
  mvFiniteVolume::courantBoundarySums(meshView(), activeCells(), work_depth, edge_bnd_lambda_max, run.h_min,
                                      work.cell_sum);
  const double* length = edge_int_length.data();
  double* S = work.cell_sum.data();
  internal_fault = mvEdgeSides::Fault::none;
  constexpr std::uint64_t block = 32;
  struct Pending {
    mvDdpLevels::AtTwoLevels g;
    fx::RegularSides sides;
    fx::RegularSpeeds speeds;
    bool regular, wet;
  };
  Pending pending[block];
  // the edges of the step (activeEdges), run by run in ascending order
  for (const mvFiniteVolume::Run& part : activeEdges())
    for (std::uint64_t first = part.begin; first < part.end; first += block) {
      const std::uint64_t n = std::min(block, part.end - first);
      for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t e = first + k;
        const std::uint64_t L = cell_l[e], R = cell_r[e];
        const CellStep &cl = cells[L], &cr = cells[R];
        Pending& p = pending[k];
        // the edge read at each side's level, once for the sides and the solver
        p.g = mvDdpLevels::atLevels(a.g.row(e), cl.level, cr.level);
        p.wet = cl.wet || cr.wet;
        if constexpr (short_kernels) {
          const fx::InternalEdge edge{e, L, R, p.g};
          p.regular = (!p.wet || numerics.topo_discontinuous) && K::regular(a, edge);
          if (p.regular) p.sides = K::regularSides(a, edge);
        } else {
          p.regular = false;
        }
      }
      if constexpr (short_kernels) {
        for (std::uint64_t k = 0; k < n; ++k)
          if (pending[k].regular) pending[k].speeds = K::regularSpeeds(pending[k].sides);
      }
      for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t e = first + k;
        const std::uint64_t L = cell_l[e], R = cell_r[e];
        const Pending& p = pending[k];
        if (!p.regular) {
          // An edge with no side above h_min passes nothing; where neither cell's Courant sum
          // counts its wave speed and no report reads it, nothing reads its sides either.
          if (wave_speeds || p.wet || cells[L].counted || cells[R].counted)
            otherEdge<K>(pass, {e, L, R, p.g}, p.wet, out);
          else if (internal_fault == mvEdgeSides::Fault::none)
            out.store(e, fx::EdgeFlux{0.0, 0.0, 0.0, 0.0, 0.0});
          continue;
        }
        const fx::InternalEdge edge{e, L, R, p.g};
        const double lmax = p.speeds.lmax;
        if constexpr (wave_speeds) lambda_max[e] = lmax;
        const double s = length[e] * lmax;
        if (cells[L].counted) S[L] += s;
        if (cells[R].counted) S[R] += s;
        if (internal_fault != mvEdgeSides::Fault::none) continue;
        // an edge with no side above h_min passes nothing
        fx::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
        if (p.wet) K::regularFluxes(a, edge, p.sides, p.speeds, f);
        out.store(e, f);
        if (std::isnan(f.F1)) {
          internal_fault = mvEdgeSides::Fault::notANumber;
          internal_fault_edge = e;
        }
      }
    }
}

template <class K>
[[gnu::flatten, gnu::noinline]] void mvDdp::otherEdge(const mvDdpFluxes::FirstOrderPass& a,
                                                      const mvDdpFluxes::InternalEdge& e, bool wet,
                                                      const mvEdgeSides::InternalFluxArrays& out) {
  using mvEdgeSides::Fault;
  namespace fx = mvDdpFluxes;
  const std::uint64_t L = e.L, R = e.R;
  const CellStep &cl = a.cells[L], &cr = a.cells[R];
  // (the fluxes, which depend on nothing the sums change, before the sums)
  const bool fluxes = wet && internal_fault == Fault::none;
  fx::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
  Fault fault = Fault::none;
  double lmax;
  if constexpr (std::is_same_v<typename K::Regular, K>) {
    if ((!wet || numerics.topo_discontinuous) && K::open(a, e)) lmax = K::openEdge(a, e, fluxes, f);
    else
      lmax = generalEdge<K>(a, e, fluxes, f, fault);
  } else {
    lmax = generalEdge<K>(a, e, fluxes, f, fault);
  }
  if (edge_sweep.wave_speeds) edge_int_lambda_max[e.i] = lmax;
  const double p = edge_int_length[e.i] * lmax;
  if (cl.counted) work.cell_sum[L] += p;
  if (cr.counted) work.cell_sum[R] += p;
  // after a fault the sides still give the time step; the fluxes stop at the first
  if (internal_fault != Fault::none) return;
  if (fault != Fault::none) {
    internal_fault = fault;
    internal_fault_edge = e.i;
    return;
  }
  out.store(e.i, f);
  if (std::isnan(f.F1)) {
    internal_fault = Fault::notANumber;
    internal_fault_edge = e.i;
  }
}

template <class K>
double mvDdp::generalEdge(const mvDdpFluxes::FirstOrderPass& a, const mvDdpFluxes::InternalEdge& e, bool fluxes,
                          mvDdpFluxes::EdgeFlux& f, mvEdgeSides::Fault& fault) {
  using mvEdgeSides::Fault;
  using mvEdgeSides::FluxSide;
  namespace fx = mvDdpFluxes;
  const std::uint64_t L = e.L, R = e.R;
  const CellStep &cl = a.cells[L], &cr = a.cells[R];
  const fx::EdgeSides s = K::sides(a, e);
  const fx::Side &sl = s.left, &sr = s.right;
  if (fluxes) {
    fault = Fault::topoDiscretization;
    if (numerics.topo_discontinuous) {
      const fx::LevelSide ls{FluxSide{L, a.zb[L], sl.h, sl.eta, sl.qn, sl.rt, 0.0, 0.0},
                             {a.beta[L], cl.level, &cl.at, &s.given_left, {sl.lm, sl.lp}}};
      const fx::LevelSide rs{FluxSide{R, a.zb[R], sr.h, sr.eta, sr.qn, sr.rt, 0.0, 0.0},
                             {a.beta[R], cr.level, &cr.at, &s.given_right, {sr.lm, sr.lp}}};
      fault = K::flux(a, e, ls, rs, f);
    }
  }
  return std::max(sr.lmax, sl.lmax);
}

#endif
