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

template <class K>
void mvDip::firstOrderEdgeStates() {
  namespace D = mvDipKernels;
  mvEdgeSides::boundaryStates(meshView(), boundarySideStates(), [this](std::uint64_t i, std::uint64_t c) {
    return D::firstOrderSide(h[c], q[c], r[c], cell_zb[c], edge_bnd_norm_x[i], edge_bnd_norm_y[i],
                             {boussinesq_coefficient[c], phi_gamma_bnd[i], phi_omega[c]}, phi_min);
  });
  mvFiniteVolume::cellInverseDepths(activeCells(), h, work.inverse_depth, courantSumsToClear());
  sweepKernels<K>(D::FirstOrderPass{run.h_min,
                                    {h.data(), work.inverse_depth.data(), q.data(), r.data(), cell_zb.data(),
                                     boussinesq_coefficient.data(), phi_omega.data(), edge_int_norm_x.data(),
                                     edge_int_norm_y.data(), phi_gamma_int.data(), phi_min}});
}

// Runs after the first-order pass of the same step (hypStep), whose boundary states and 1 / h of
// the cells it keeps.
template <class K>
void mvDip::musclEvrEdgeStates() {
  computeMusclSurfaceSlopes();
  const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work.eta, work.slope_x, work.slope_y});
  sweepKernels<K>(mvDipKernels::MusclPass{surfaces,
                                          {work.inverse_depth.data(), boussinesq_coefficient.data(), phi_omega.data(),
                                           phi_gamma_int.data(), phi_min},
                                          dt,
                                          run.h_min,
                                          phi_min >= mvFiniteVolume::eps});
}

template <class K>
void mvDip::boundaryFluxes() {
  boundaryKernels<K>(mvDipKernels::BoundaryArrays{boussinesq_coefficient.data(), phi_omega.data(), phi_gamma_bnd.data(),
                                                  run.h_min, phi_min});
}

#endif
