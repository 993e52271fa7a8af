#ifndef MV_DIP_H
#define MV_DIP_H

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/dip/mvDipKernels.h"

// The dual-integral-porosity model: the shallow-water equations where every cell has a storage
// porosity (phi_omega) and every edge its own conveyance porosity (phi_gamma_int,
// phi_gamma_bnd), with a Boussinesq coefficient per cell and an optional momentum dissipation.
// It takes the shared road of mvFlowModel; what is its own is here and in mvDipKernels.h: the
// edge states and Riemann solver with porosities, the boundary fluxes (with "phiWq"), the
// balance with dissipation, the porosity maps and their checks, rain on the whole cell and
// the porosity-weighted result columns.
class mvDip : public mvFlowModel {
 public:
  mvDip();
  ~mvDip();

  bool execute() override;
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  bool init(mvMesh* mesh) override;

  // The correction works from the states kept before the balance.
  static constexpr DivCorrPlace div_corr_place = DivCorrPlace::afterBalance;

 protected:
  friend class mvFlowModel;

  // ---- set-up ----
  std::vector<std::string> binaryResultNames() const;
  void setInitialConditions();
  void setBoundaryKinds();
  void setModelParameters();
  void setBoussinesqParameter();
  void setPorosityParameters();
  void setMomentumDissipationParameters();
  void setTransportDiffusionParameters();
  void computeEdgeFactors();
  void checkParameterConsistency();
  void writeLogs();
  void writeLogBoussinesq();
  void writeLogPorosity();

  // ---- hyperbolic step ----
  void hypCompute(DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme num_scheme, double& dt);
  void hypComputeLRStates(NumScheme num_scheme);
  void hypGodunovComputeLRStates();
  void hypMusclEvrComputeLRStates();
  void hypComputeFluxes();
  void hypBoundaryFluxes();
  void hypComputeBalance(const double& dt);
  void hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double& dt);

  // ---- parabolic and source steps of its own ----
  void parabComputeExplicit();
  void sourceRunoff();

  // ---- results ----
  void storeResultMaps(const std::string& store_flag, double& time);

  // ---- run-parameter copies ----
  bool force_boundary_phi_gamma;
  double phi_min;
  std::string model_momentum_dissipation;
  std::string model_porosity_rainfall;
  std::uint64_t momentum_diffusion_max_iter;
  double momentum_diffusion_tolerance;

  // ---- porosities, Boussinesq coefficient, momentum dissipation ----
  std::vector<double> phi_omega, phi_gamma_bnd, phi_gamma_int;
  std::vector<double> boussinesq_coefficient;
  std::vector<double> momentum_dissipation_coeff_1, momentum_dissipation_coeff_2, momentum_dissipation_alpha,
      momentum_dissipation_cos_alpha, momentum_dissipation_sin_alpha;

  // ---- set-up products ----
  bool dissipation_active;
  std::vector<mvDipKernels::BcKind> edge_bnd_dip_kind;
};

#endif
