#ifndef MV_SWES_H
#define MV_SWES_H

#include <cstdint>
#include <string>

#include "murvSolver/models/common/mvFlowModel.h"

// The classical shallow-water model: depth and unit discharges per cell, advanced by an
// explicit finite-volume scheme (Godunov or MUSCL-EVR edge states, HLL-type Riemann solver).
// It takes the shared road of mvFlowModel; what is its own is here and in mvSwesKernels.h:
// the hot start, the edge states, the Riemann solver, the boundary fluxes and its divergence
// correction before the balance.
class mvSwes : public mvFlowModel {
 public:
  mvSwes();
  ~mvSwes();

  bool execute() override;
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  bool init(mvMesh* mesh) override;

  // The correction limits the fluxes or the step before the balance.
  static constexpr DivCorrPlace div_corr_place = DivCorrPlace::beforeBalance;

 protected:
  friend class mvFlowModel;

  // ---- set-up ----
  void setInitialConditions();
  void checkHotstartCentres(const std::string& path, const std::vector<std::string>& names,
                            const std::vector<std::vector<double>>& values) const;

  // ---- hyperbolic step ----
  void hypCompute(DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme num_scheme, double& dt);
  void hypComputeLRStates(NumScheme num_scheme);
  void hypGodunovComputeLRStates();
  void hypMusclEvrComputeLRStates();
  void hypComputeFluxes();
  void hypBoundaryFluxes();
  void hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double& dt);
  void hypDivCorrFluxes(std::uint64_t n_it_div_max);
  void hypDivCorrTimeStep();

  // ---- run-parameter copies of the hot start ----
  bool hotstart;
  double hotstart_time;
};

#endif
