#ifndef MV_SWES_EDGES_H
#define MV_SWES_EDGES_H

// The edge states and fluxes of the shallow-water model over a bundle of its edge kernels: the
// boundary edges' inner sides, then the layer's sweep of the internal edges with the bundle's sides
// and Riemann solver (mvFlowModel::sweepKernels); the boundary loop with the bundle's boundary flux
// (mvFlowModel::boundaryKernels). The model passes mvSwesKernels::EdgeKernels; a variant passes its
// bundle (see docs/developing.md, "A variant of a model").

#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/swes/mvSwes.h"
#include "murvSolver/models/swes/mvSwesKernels.h"

template <class K>
void mvSwes::firstOrderEdgeStates() {
  mvSwesKernels::cellCeleritiesAndInverses(activeCells(), h, false, work.celerity, work.inverse_depth,
                                           courantSumsToClear());
  const double *celerity = work.celerity.data(), *inv_h = work.inverse_depth.data();
  mvSwesKernels::boundaryStates(meshView(), cellState(), boundarySideStates(), celerity);
  sweepKernels<K>(mvSwesKernels::FirstOrderArrays{h.data(), celerity, inv_h, q.data(), r.data(), cell_zb.data(),
                                                  edge_int_norm_x.data(), edge_int_norm_y.data(), run.h_min});
}

template <class K>
void mvSwes::musclEvrEdgeStates() {
  computeMusclSurfaceSlopes();
  // (the boundary sides take their own roots of the depths)
  mvSwesKernels::boundaryStates(meshView(), cellState(), boundarySideStates());
  mvSwesKernels::cellCeleritiesAndInverses(activeCells(), h, true, work.celerity, work.inverse_depth);
  sweepKernels<K>(mvSwesKernels::MusclArrays{mvEdgeSides::MusclSurfaces(meshView(), cellState(),
                                                                        {work.eta, work.slope_x, work.slope_y}),
                                             dt, work.celerity.data(), work.inverse_depth.data(), run.h_min});
}

template <class K>
void mvSwes::boundaryFluxes() {
  boundaryKernels<K>(mvSwesKernels::BoundaryArrays{run.h_min});
}

#endif
