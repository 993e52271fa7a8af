#ifndef MV_LISWES_H
#define MV_LISWES_H

#include <cstdint>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFlowModel.h"

// The local-inertia model: the shallow-water state (depth and unit discharges) without the
// convective momentum flux, on the shared road of mvFlowModel. What is its own: edge states
// whose speeds are -c and +c, a Riemann solver with its case table and boundary fluxes
// (mvLiswesKernels.h), and a divergence correction after the balance, from the states kept
// before it. It has no hot start: every run starts from the initial-conditions map.
class mvLiswes : public mvFlowModel {
 public:
  mvLiswes();
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  // The texts and fatal locations this model fixes (a variant starts from them).
  static const mvModelTexts& fixedTexts();

 protected:
  // A variant: the row it offers as and the texts it fixes.
  mvLiswes(const mvModelRow& row, const mvModelTexts& texts);

  // The correction from the kept states h_old, q_old, r_old; both kinds work on the member dt.
  DivCorrPlace divCorrPlace() const override { return DivCorrPlace::afterBalance; }

  // Edge states by the scheme, then the fluxes of the boundary edges and of the internal ones.
  void hypGodunovComputeLRStates() override;
  void hypMusclEvrComputeLRStates() override;
  // The edge states of each order over a bundle of edge kernels K (mvLiswesEdges.h): the model's
  // hooks pass mvLiswesKernels::EdgeKernels, a variant its own bundle derived from it.
  template <class K>
  void firstOrderEdgeStates();
  template <class K>
  void musclEvrEdgeStates();
  // The fluxes of the boundary edges over the bundle K (its boundary flux, mvLiswesEdges.h), then
  // the report of the sweep's fault: the model's hook passes its bundle, a variant its own.
  template <class K>
  void boundaryFluxes();
  void hypComputeFluxes() override;
  void reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) override;
  void reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) override;
};

#endif
