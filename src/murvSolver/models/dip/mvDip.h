#ifndef MV_DIP_H
#define MV_DIP_H

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/dip/mvDipKernels.h"

// The dual-integral-porosity model: the shallow-water equations where every cell has a storage
// porosity (phi_omega) and every edge its own conveyance porosity (phi_gamma_int,
// phi_gamma_bnd), with a Boussinesq coefficient per cell and an optional momentum dissipation.
// It takes the shared road of mvFlowModel and the porosity pieces of mvPorosityModel; its own
// are here and in mvDipKernels.h: the edge states and Riemann solver with an edge porosity, the
// boundary fluxes (with "phiWq"), the checks of the edge porosities, and a momentum diffusion
// through the open part of the edges. Its time step rests on first-order states whatever the
// scheme, and its divergence correction follows the balance.
class mvDip : public mvFlowModel {
 public:
  mvDip();
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  // The texts and fatal locations this model fixes (a variant starts from them).
  static const mvModelTexts& fixedTexts();

 protected:
  // A variant: the row it offers as and the texts it fixes.
  mvDip(const mvModelRow& row, const mvModelTexts& texts);

  // ---- hyperbolic step (the shared hypStep): states, fluxes, balance with dissipation,
  // correction after it ----
  bool timeStepFromFirstOrderStates() const override { return true; }
  // The correction follows the balance, from the states kept before it.
  DivCorrPlace divCorrPlace() const override { return DivCorrPlace::afterBalance; }
  void hypGodunovComputeLRStates() override;
  void hypMusclEvrComputeLRStates() override;
  // The side of a cell as the fluxes take it: with its coefficient, porosity and level.
  mvDipKernels::DipSide fluxSide(const mvEdgeSides::FluxSide& s) const {
    const std::uint64_t c = s.cell;
    return mvDipKernels::DipSide{s, {boussinesq_coefficient[c], phi_omega[c], h[c] + cell_zb[c]}};
  }
  // The edge states of each order over a bundle of edge kernels K (mvDipEdges.h): the model's
  // hooks pass mvDipKernels::EdgeKernels, a variant its own bundle derived from it.
  template <class K>
  void firstOrderEdgeStates();
  template <class K>
  void musclEvrEdgeStates();
  // The fluxes of the boundary edges over the bundle K (its boundary flux, mvDipEdges.h), then the
  // report of the sweep's fault: the model's hook passes its bundle, a variant its own.
  template <class K>
  void boundaryFluxes();
  void hypComputeFluxes() override;
  void reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) override;
  void reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) override;
  void hypComputeBalance(const double& dt) override;
  void hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& dt) override;
  bool balanceReadsKeptState() const override { return dissipation_active; }

  // ---- set-up: porosity, Boussinesq and dissipation maps, their checks and tables ----
  void setModelParameters() override;
  void setModelParametersAfterFriction() override;
  void setModelParametersAfterOptions() override;
  void setPorosityParameters();
  void checkParameterConsistency() override;
  void checkEdgePorosities();
  void writeLogs() override;
  void writeLogPorosity();

  // ---- its own parabolic step; its rain on the whole cell ("everywhere"), on the water
  // ("water_only"), or none ----
  void parabComputeExplicit() override;
  mvSourceTerm::RainArea rainArea() const override;

  // ---- run-parameter copies ----
  bool force_boundary_phi_gamma;
  double phi_min;
  std::string model_momentum_dissipation, model_porosity_rainfall;
  std::uint64_t momentum_diffusion_max_iter;  // copied; the explicit diffusion does not iterate
  double momentum_diffusion_tolerance;

  // ---- porosities, Boussinesq coefficient, momentum dissipation ----
  std::vector<double> phi_omega, phi_gamma_bnd, phi_gamma_int, boussinesq_coefficient;
  mvPorosityModel::DissipationMaps dissipation;

  // ---- set-up products: options as enumerations ----
  bool dissipation_active;
};

#endif
