#ifndef MV_LISWES_H
#define MV_LISWES_H

#include <cstdint>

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

 protected:
  // The correction from the kept states h_old, q_old, r_old; both kinds work on the member dt.
  DivCorrPlace divCorrPlace() const override { return DivCorrPlace::afterBalance; }
  void hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double& dt) override;

  // Edge states by the scheme, then the fluxes of the boundary edges and of the internal ones.
  void hypComputeLRStates(NumScheme num_scheme) override;
  void hypGodunovComputeLRStates() override;
  void hypMusclEvrComputeLRStates() override;
  void hypComputeFluxes() override;
  void hypBoundaryFluxes();

  void setInitialConditions() override;
};

#endif
