#ifndef MV_LISWES_EDGES_H
#define MV_LISWES_EDGES_H

// The edge states and fluxes of the local-inertia model over a bundle of its edge kernels: the
// boundary edges' inner sides, then the layer's sweep of the internal edges with the bundle's sides
// and Riemann solver (mvFlowModel::sweepKernels); the boundary loop with the bundle's boundary flux
// (mvFlowModel::boundaryKernels). The model passes mvLiswesKernels::EdgeKernels; a variant passes
// its bundle (see docs/developing.md, "A variant of a model").

#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/liswes/mvLiswes.h"
#include "murvSolver/models/liswes/mvLiswesKernels.h"

template <class K>
void mvLiswes::firstOrderEdgeStates() {
  mvFiniteVolume::cellCeleritiesAndInverses(activeCells(), h, false, work.celerity, work.inverse_depth,
                                            courantSumsToClear());
  const double *celerity = work.celerity.data(), *inv_h = work.inverse_depth.data();
  mvLiswesKernels::boundaryStates(meshView(), cellState(), boundarySideStates(), celerity);
  sweepKernels<K>(mvEdgeSides::FirstOrderArrays{h.data(), celerity, inv_h, q.data(), r.data(), cell_zb.data(),
                                                edge_int_norm_x.data(), edge_int_norm_y.data(), run.h_min});
}

template <class K>
void mvLiswes::musclEvrEdgeStates() {
  computeMusclSurfaceSlopes();
  mvLiswesKernels::boundaryStates(meshView(), cellState(), boundarySideStates());
  mvFiniteVolume::cellCeleritiesAndInverses(activeCells(), h, true, work.celerity, work.inverse_depth);
  sweepKernels<K>(mvLiswesKernels::MusclArrays{mvEdgeSides::MusclSurfaces(meshView(), cellState(),
                                                                          {work.eta, work.slope_x, work.slope_y}),
                                               dt, work.celerity.data(), work.inverse_depth.data(), h.data(),
                                               run.h_min});
}

template <class K>
void mvLiswes::boundaryFluxes() {
  boundaryKernels<K>(mvLiswesKernels::BoundaryArrays{run.h_min});
}

#endif
