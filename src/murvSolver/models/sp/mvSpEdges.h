#ifndef MV_SP_EDGES_H
#define MV_SP_EDGES_H

// The edge states and fluxes of the single-porosity model over a bundle of its edge kernels: the
// boundary edges' inner sides with the Boussinesq coefficient of their cells, then the layer's sweep
// of the internal edges with the bundle's sides and Riemann solver (mvFlowModel::sweepKernels); the
// boundary loop with the bundle's boundary flux (mvFlowModel::boundaryKernels). The model passes
// mvSpKernels::EdgeKernels; a variant passes its bundle (see docs/developing.md, "A variant of a
// model").

#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpKernels.h"

template <class K>
void mvSp::firstOrderEdgeStates() {
  mvSpKernels::boundaryStates(meshView(), cellState(), boussinesq_coefficient, boundarySideStates());
  mvFiniteVolume::cellCeleritiesAndInverses(activeCells(), h, false, work.celerity, work.inverse_depth,
                                            courantSumsToClear());
  sweepKernels<K>(mvSpKernels::FirstOrderArrays{h.data(), work.celerity.data(), work.inverse_depth.data(), q.data(),
                                                r.data(), cell_zb.data(), edge_int_norm_x.data(),
                                                edge_int_norm_y.data(), boussinesq_coefficient.data(),
                                                porosity_cell.data(), run.h_min, phi_min});
}

template <class K>
void mvSp::musclEvrEdgeStates() {
  computeMusclSurfaceSlopes();
  mvSpKernels::boundaryStates(meshView(), cellState(), boussinesq_coefficient, boundarySideStates());
  mvFiniteVolume::cellCeleritiesAndInverses(activeCells(), h, true, work.celerity, work.inverse_depth);
  sweepKernels<K>(mvSpKernels::musclArrays(mvEdgeSides::MusclSurfaces(meshView(), cellState(),
                                                                      {work.eta, work.slope_x, work.slope_y}),
                                           dt, work.celerity.data(), work.inverse_depth.data(),
                                           boussinesq_coefficient.data(), porosity_cell.data(), run.h_min, phi_min));
}

template <class K>
void mvSp::boundaryFluxes() {
  boundaryKernels<K>(
      mvSpKernels::BoundaryArrays{boussinesq_coefficient.data(), porosity_cell.data(), run.h_min, phi_min});
}

#endif
