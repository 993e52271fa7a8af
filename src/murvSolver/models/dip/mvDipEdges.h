#ifndef MV_DIP_EDGES_H
#define MV_DIP_EDGES_H

// The edge states and fluxes of the dual-integral-porosity model over a bundle of its edge
// kernels: the boundary edges' inner sides, then the layer's sweep of the internal edges with the
// bundle's sides and Riemann solver (mvFlowModel::sweepKernels); the boundary loop with the
// bundle's boundary flux (mvFlowModel::boundaryKernels). The model passes
// mvDipKernels::EdgeKernels; a variant passes its bundle (see docs/developing.md, "A variant of a
// model").

#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/dip/mvDip.h"
#include "murvSolver/models/dip/mvDipKernels.h"

namespace mvDipKernels {
// The Courant sums of the internal edges alone (no fluxes), over the bundle K's first-order sides:
// edges i and i + 1 at once, their sides in the two lanes of one pair (K::sidesOfTwoEdges), each
// edge's term, its length times the larger wave speed of its sides, to the four cells in edge order
// (as the sweep's loop over wet pairs: the step reads the wet cells' sums alone), the odd last edge
// of a run alone (K::sides), to its cells deeper than h_min. Out of line: the sweep of the fluxes
// keeps its code.
template <class K>
[[gnu::noinline, gnu::flatten]] void courantSumsOfTwoEdges(const FirstOrderPass& pass, const mvFiniteVolume::Runs& runs,
                                                           const mvIndex* cell_l, const mvIndex* cell_r,
                                                           const double* length, const double* depth, double* S) {
  using namespace mvEdgeSides;
  // (a copy of its own, which the stores to the sums cannot change: its values stay in registers)
  const FirstOrderPass p = pass;
  for (const mvFiniteVolume::Run& run : runs) {
    std::uint64_t i = run.begin;
    for (; i + 1 < run.end; i += 2) {
      const std::uint64_t L0 = cell_l[i], R0 = cell_r[i], L1 = cell_l[i + 1], R1 = cell_r[i + 1];
      const LaneSides s = K::sidesOfTwoEdges(p, i, L0, R0, L1, R1);
      const lanes::Pair term = lanes::load(length + i) * lanes::largest(s.right.lmax, s.left.lmax);
      S[L0] += term[0];
      S[R0] += term[0];
      S[L1] += term[1];
      S[R1] += term[1];
    }
    if (i < run.end) {
      const std::uint64_t L = cell_l[i], R = cell_r[i];
      const Sides both = K::sides(p, i, L, R);
      const double term = length[i] * std::max(both.right.lmax, both.left.lmax);
      if (depth[L] > p.h_min) S[L] += term;
      if (depth[R] > p.h_min) S[R] += term;
    }
  }
}
}  // namespace mvDipKernels

template <class K>
void mvDip::firstOrderEdgeStates() {
  namespace D = mvDipKernels;
  mvEdgeSides::boundaryStates(meshView(), boundarySideStates(), [this](std::uint64_t i, std::uint64_t c) {
    return D::firstOrderSide(h[c], q[c], r[c], cell_zb[c], edge_bnd_norm_x[i], edge_bnd_norm_y[i],
                             {boussinesq_coefficient[c], phi_gamma_bnd[i], phi_omega[c]}, phi_min);
  });
  mvFiniteVolume::cellInverseDepths(activeCells(), h, work.inverse_depth, courantSumsToClear());
  const D::FirstOrderPass pass{run.h_min,
                               {h.data(), work.inverse_depth.data(), q.data(), r.data(), cell_zb.data(),
                                boussinesq_coefficient.data(), phi_omega.data(), edge_int_norm_x.data(),
                                edge_int_norm_y.data(), phi_gamma_int.data(), phi_min}};
  // the pass that gives a MUSCL-EVR step its Courant sums alone: what the sweep does for it
  // (sidesAndFluxes), with the internal edges two by two (a step that keeps its wave speeds takes
  // the sweep, and so does a bundle whose sides of two edges are not its own: see sweepKernels)
  if constexpr (mvEdgeSides::HasOwnTwoLanes<K>::value) {
    if (edge_sweep.asks.courant_sums && !edge_sweep.asks.fluxes && !edge_sweep.wave_speeds) {
      edge_sweep.fault.fault = mvEdgeSides::Fault::none;
      const bool cleared = edge_sweep.sums_cleared;
      edge_sweep.sums_cleared = false;
      edge_sweep.sums_beyond_wet = true;
      mvFiniteVolume::courantBoundarySums(meshView(), activeCells(), courantDepth(), edge_bnd_lambda_max, run.h_min,
                                          work.cell_sum, cleared);
      D::courantSumsOfTwoEdges<K>(pass, activeEdges(), edge_int_cell_l.data(), edge_int_cell_r.data(),
                                  edge_int_length.data(), courantDepth().data(), work.cell_sum.data());
      return;
    }
  }
  sweepKernels<K>(pass);
}

// Runs after the first-order pass of the same step (hypStep), whose boundary states and 1 / h of
// the cells it keeps.
template <class K>
void mvDip::musclEvrEdgeStates() {
  computeMusclSurfaceSlopes();
  const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work.eta, work.slope_x, work.slope_y});
  sweepKernels<K>(mvDipKernels::musclPass(surfaces,
                                          {work.inverse_depth.data(), boussinesq_coefficient.data(), phi_omega.data(),
                                           phi_gamma_int.data(), phi_min},
                                          dt, run.h_min));
}

template <class K>
void mvDip::boundaryFluxes() {
  boundaryKernels<K>(mvDipKernels::BoundaryArrays{boussinesq_coefficient.data(), phi_omega.data(), phi_gamma_bnd.data(),
                                                  run.h_min, phi_min});
}

#endif
