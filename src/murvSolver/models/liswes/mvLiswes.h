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
  static constexpr DivCorrPlace div_corr_place = DivCorrPlace::afterBalance;

  mvLiswes();
  bool execute() override;
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  bool init(mvMesh* mesh) override;

 protected:
  friend class mvFlowModel;

  // The correction from the kept states h_old, q_old, r_old; both kinds work on the member dt.
  void hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double& dt);
  void hypDivCorrFluxes(std::uint64_t n_it_div_max);
  void hypDivCorrTimeStep();

  // Edge states by the scheme, then the fluxes of the boundary edges and of the internal ones.
  void hypComputeLRStates(NumScheme num_scheme);
  void hypGodunovComputeLRStates();
  void hypMusclEvrComputeLRStates();
  void hypComputeFluxes();
  void hypBoundaryFluxes();

  // One hyperbolic step: states, shared time step, fluxes, shared balance, correction, negative
  // depths.
  void hypCompute(DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme num_scheme, double& dt);

  void setInitialConditions();
};

#endif
