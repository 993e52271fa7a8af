#ifndef MV_SWES_H
#define MV_SWES_H

#include <cstdint>
#include <string>

#include "murvSolver/models/common/mvFlowModel.h"

// The classical shallow-water model: depth and unit discharges per cell, advanced by an
// explicit finite-volume scheme (Godunov or MUSCL-EVR edge states, HLL-type Riemann solver).
// It takes the shared road of mvFlowModel (its initial state and hot start among it); what is its
// own is here and in mvSwesKernels.h: the edge states, the Riemann solver, the boundary fluxes
// and its divergence correction before the balance.
class mvSwes : public mvFlowModel {
 public:
  mvSwes();
  ~mvSwes();

  void importAttributesFromSolverParam(mvSolverParam* param) override;
  // The texts and fatal locations this model fixes (a variant starts from them).
  static const mvModelTexts& fixedTexts();

 protected:
  // A variant: the row it offers as and the texts it fixes.
  mvSwes(const mvModelRow& row, const mvModelTexts& texts);

  // ---- hyperbolic step (the shared hypStep) ----
  // The correction limits the fluxes or the step before the balance.
  DivCorrPlace divCorrPlace() const override { return DivCorrPlace::beforeBalance; }
  void hypGodunovComputeLRStates() override;
  void hypMusclEvrComputeLRStates() override;
  // The edge states of each order over a bundle of edge kernels K (mvSwesEdges.h): the model's
  // hooks pass mvSwesKernels::EdgeKernels, a variant its own bundle derived from it.
  template <class K>
  void firstOrderEdgeStates();
  template <class K>
  void musclEvrEdgeStates();
  // The fluxes of the boundary edges over the bundle K (its boundary flux, mvSwesEdges.h), then the
  // report of the sweep's fault: the model's hook passes its bundle, a variant its own.
  template <class K>
  void boundaryFluxes();
  void hypComputeFluxes() override;
  void reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) override;
  void reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) override;
  void hypDivCorrFluxes() override;
  void hypDivCorrTimeStep() override;
};

#endif
