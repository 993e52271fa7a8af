#ifndef MV_DDP_H
#define MV_DDP_H

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"
#include "murvSolver/models/ddp/mvDdpLevels.h"

// The depth-dependent porosity model: every cell and edge has a porosity that depends on the
// water level, tabulated from the porosity laws of three maps (mvDdpLevels). The conserved cell
// variable is the storage theta (water volume per unit plan area), the layer's first conserved
// variable in place of a depth, with q and r its products with the velocity. First-order edge states only; results are
// the result maps and the probe series. It takes the shared road of mvFlowModel; its own kernels are in mvDdpFluxes
// (edge states, Riemann solver, boundary fluxes).
class mvDdp : public mvFlowModel {
 public:
  mvDdp();
  ~mvDdp();

  void importAttributesFromSolverParam(mvSolverParam* param) override;
  // The texts and fatal locations this model fixes (a variant starts from them).
  static const mvModelTexts& fixedTexts();

  // ---- porosity maps ----
  static bool readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names,
                               mvDdpLevels::Laws& laws);
  static std::uint64_t porosityLineSize(std::uint64_t line_number, double law_type,
                                        const std::vector<std::string>& tokens);

  // ---- level functions of porosity and storage ----
  double phiWOfZ(const std::uint64_t& i, const double& z) const { return mvDdpLevels::phiOfZ(tab_w.row(i), z); }
  double phiGBndOfZ(const std::uint64_t& i, const double& z) const { return mvDdpLevels::phiOfZ(tab_g_bnd.row(i), z); }
  double phiGIntOfZ(const std::uint64_t& i, const double& z) const { return mvDdpLevels::phiOfZ(tab_g_int.row(i), z); }
  double thetaWOfZ(const std::uint64_t& i, const double& z) const { return mvDdpLevels::thetaOfZ(tab_w.row(i), z); }
  double thetaGBndOfZ(const std::uint64_t& i, const double& z) const {
    return mvDdpLevels::thetaOfZ(tab_g_bnd.row(i), z);
  }
  double thetaGIntOfZ(const std::uint64_t& i, const double& z) const {
    return mvDdpLevels::thetaOfZ(tab_g_int.row(i), z);
  }
  double zOfThetaW(const std::uint64_t& i, const double& th) const { return mvDdpLevels::zOfTheta(tab_w.row(i), th); }
  double pressureForceOmegaOfZ(const std::uint64_t& i, const double& z) const {
    return mvDdpLevels::pressureForceOfZ(tab_w.row(i), z);
  }
  double pressureForceGammaOfZ(const std::uint64_t& e, const double& z) const {
    return mvDdpLevels::pressureForceOfZ(tab_g_int.row(e), z);
  }

 protected:
  // A variant: the row it offers as and the texts it fixes.
  mvDdp(const mvModelRow& row, const mvModelTexts& texts);

  // ---- set-up (the shared initModel) ----
  // Refuses the options it has no step for.
  bool refuseUncomputedOptions() override;
  // the level tables, which the initial storages are read through
  bool setModelParametersBeforeInitialConditions() override;
  bool setPorosityParameters();
  // Reads the map at `path` of `count` elements into their level tables (`file`, for its
  // messages); true when the map is refused.
  bool setPorosityMap(const std::string& path, std::uint64_t count, const std::vector<double>& reference,
                      mvDdpLevels::LevelTables& tables, const std::string& file);
  void setInitialConditions() override;
  // the parabolic factors and the Boussinesq map; the dissipation map after the friction map
  void setModelParameters() override;
  void setModelParametersAfterFriction() override;
  void sizeWorkVectors() override;
  std::vector<std::string> binaryResultNames() const override;
  void checkParameterConsistency() override;
  void writeLogs() override;

  // ---- hyperbolic step (the shared hypStep), Godunov only ----
  // The correction works from the state kept before the balance.
  DivCorrPlace divCorrPlace() const override { return DivCorrPlace::afterBalance; }
  void hypGodunovComputeLRStates() override;
  void hypMusclEvrComputeLRStates() override;
  double hypComputeTimeStep() override;
  // the boundary fluxes over the boundary kernel of the model's bundle (mvDdpFluxes::EdgeKernels), then the
  // report of the internal pass's fault
  void hypComputeFluxes() override;
  void reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) override;
  void reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) override;
  // The first-order edge states over a bundle of edge kernels K (mvDdpFluxes::EdgeKernels or a
  // variant's, mvDdpEdges.h): every cell at its level, the boundary edges' inner sides, then the
  // internal edges' sides (their wave speeds) and fluxes in one pass; a fault is kept for
  // hypComputeFluxes to report.
  template <class K>
  void firstOrderEdgeStates();
  template <class K, bool wave_speeds>
  void internalSidesAndFluxes(const mvDdpFluxes::FirstOrderPass& pass);
  // An edge of internalSidesAndFluxes that does not take the bundle's short kernels of regular
  // edges: those of open and thin sides where it has them and each side is one or the other, else
  // its sides and solver (wet: a side stands above h_min).
  template <class K>
  void otherEdge(const mvDdpFluxes::FirstOrderPass& a, const mvDdpFluxes::InternalEdge& e, bool wet,
                 const mvEdgeSides::InternalFluxArrays& out);
  // The largest wave speed of such an edge and, with `fluxes`, its fluxes (or the fault that
  // stops them) from the bundle's sides and solver.
  template <class K>
  double generalEdge(const mvDdpFluxes::FirstOrderPass& a, const mvDdpFluxes::InternalEdge& e, bool fluxes,
                     mvDdpFluxes::EdgeFlux& f, mvEdgeSides::Fault& fault);
  // The shared balance, then the momentum dissipation of the filling cells (from the state kept
  // in theta_old, q_old, r_old); every pass of the shared corrections balances its cells this way.
  void hypComputeBalance(const double& step) override;
  void hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& step) override;
  bool balanceReadsKeptState() const override { return dissipation_active; }
  // a negative storage with detection "active" sets steps.failed
  void hypNegativeDepths() override;
  bool hypNegativeStorages();
  void correctVelocity() override;
  // Its Courant condition reads the depth above each cell's lowest level.
  const std::vector<double>& courantDepth() const override { return work_depth; }
  bool emptyCellsPassNothing() const override;

  // ---- sources: the shared wind, its drag weighted by the porosity at the water level ----
  const std::vector<double>* windStressShare() override;

  // ---- results: maps and probes only (its row writes no boundary series) ----
  void storeResultMaps(const std::string& store_flag, double& time) override;
  void storeResultProbes(double& time) override;

  // ---- log tables ----
  void writeLogPorosity();

  // ---- run-parameter copies of this model ----
  double ddp_chi_phi_max;
  double ddp_chi_theta_max;
  double h_min_ddp;
  std::int64_t n_por_tab_max;
  std::string model_momentum_dissipation;
  std::string model_porosity_rainfall;

  // ---- the storage (water volume per unit plan area) and the storage kept before the balance:
  // the first conserved variable, which the shared steps keep and correct (the model has no
  // depth state: h and h_old stay empty; the kept state only where a correction or the
  // dissipation reads it) ----
  std::vector<double> theta;
  std::vector<double> theta_old;

  // ---- level tables of the cells, boundary edges and internal edges ----
  mvDdpLevels::LevelTables tab_w, tab_g_bnd, tab_g_int;
  std::vector<double> theta_min_g_int;

  // ---- per-cell parameter maps of this model ----
  std::vector<double> boussinesq_coefficient;
  mvPorosityModel::DissipationMaps dissipation;
  bool dissipation_active;

  // ---- work vectors ----
  // Every cell in this step as the edge pass reads it beside its state (mvDdpFluxes::CellState:
  // its level and its table read there, one record per cell; the state is not copied into it).
  using CellStep = mvDdpFluxes::CellState;
  std::vector<CellStep> work_cell;
  std::vector<double> work_depth;  // depth of every cell above its lowest level (time step)
  std::vector<double> work_phi;    // porosity of every cell at its level (wind)
  // the first fault of the internal fluxes of this step, its edge and, for an impossible case,
  // its quantities
  mvEdgeSides::Fault internal_fault = mvEdgeSides::Fault::none;
  std::uint64_t internal_fault_edge = 0;
  mvDdpFluxes::Impossible internal_why{};
};

#endif
