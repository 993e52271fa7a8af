#ifndef MV_SP_H
#define MV_SP_H

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvFlowModel.h"

// The single-porosity model: the shallow-water equations with a porosity (the fraction of the
// cell open to water) and a Boussinesq momentum coefficient per cell, for flow through built-up
// areas whose buildings are not meshed. It takes the shared road of mvFlowModel; what is its own
// is here and in mvSpKernels.h: the porosity and Boussinesq maps, the edge states with the
// Boussinesq speeds, the Riemann solver with solid cells, the boundary fluxes, rain on the whole
// cell area, and the porosity columns and tables of its output. It has no hot start, and its
// divergence correction follows the balance.
class mvSp : public mvFlowModel {
 public:
  mvSp();
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  // The texts and fatal locations this model fixes (a variant starts from them).
  static const mvModelTexts& fixedTexts();

 protected:
  // A variant: the row it offers as and the texts it fixes.
  mvSp(const mvModelRow& row, const mvModelTexts& texts);

  // ---- set-up: the porosity and Boussinesq maps, the edge factors and checks with them ----
  void setModelParameters() override;
  void setBoussinesqParameter();
  void setPorosityParameter();
  void computeEdgeFactors() override;
  void checkParameterConsistency() override;

  // ---- hyperbolic step (the shared hypStep) ----
  // edge states with the Boussinesq speeds of each side's cell, and in the same sweep the
  // internal fluxes with the porosities and the solid cells: the model's bundle of edge kernels
  // (mvSpKernels::EdgeKernels)
  void hypGodunovComputeLRStates() override;
  void hypMusclEvrComputeLRStates() override;
  // the boundary fluxes, then the report of a fault of the internal ones (boundaryFluxes<K>)
  void hypComputeFluxes() override;
  void reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) override;
  void reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) override;
  // The boundary states and the layer's sweep of the internal edges over the bundle K (the
  // model's, or a variant's that replaces one of its kernels), of each order (mvSpEdges.h; the
  // second order forms the surface slopes first).
  template <class K>
  void firstOrderEdgeStates();
  template <class K>
  void musclEvrEdgeStates();
  // The fluxes of the boundary edges over the bundle K (its boundary flux, mvSpEdges.h), then the
  // report of the sweep's fault.
  template <class K>
  void boundaryFluxes();
  // the correction after the balance, from the states kept before it
  DivCorrPlace divCorrPlace() const override { return DivCorrPlace::afterBalance; }

  // ---- source terms: rain on the whole cell ("everywhere") or on the water only ("water_only"),
  // as the shallow-water model has it; any other text: no rain ----
  mvSourceTerm::RainArea rainArea() const override;

  // ---- results and log tables ----
  void writeLogs() override;
  void writeLogBoussinesq();
  void writeLogPorosity();

  // ---- members of the porosity model ----
  std::string model_porosity_rainfall;
  double phi_min;
  std::vector<double> porosity_cell;
  std::vector<double> boussinesq_coefficient;
};

#endif
