#ifndef MV_SWES_H
#define MV_SWES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/mvParent.h"
#include "murvSolver/models/swes/mvSwesKernels.h"

// The classical shallow-water model: depth and unit discharges per cell, advanced by an
// explicit finite-volume scheme (Godunov or MUSCL-EVR edge states, HLL-type Riemann solver).
// The reference layout of every flow model: the others keep its member names and methods.
class mvSwes : public mvParent {
 public:
  mvSwes();
  ~mvSwes();

  bool execute() override;
  void importAttributesFromSolverParam(mvSolverParam* param) override;
  bool init(mvMesh* mesh) override;

  // Reconstructions, option steps and texts, turned into enumerations once at set-up.
  enum class NumScheme { godunov, musclEvr, unknown };
  enum class DivCorr { none, limitFlux, limitTimestep };

 protected:
  // ---- time loop ----
  void correctVelocity();

  // ---- hyperbolic step ----
  void hypCompute(DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme num_scheme, double& dt);
  void hypComputeLRStates(NumScheme num_scheme);
  double hypComputeTimeStep();
  void hypComputeBalance(const double& dt);
  void hypGodunovComputeLRStates();
  void hypMusclEvrComputeLRStates();
  void hypComputeFluxes();
  void hypBoundaryFluxes();
  void hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double& dt);

  // ---- set-up ----
  void setInitialConditions();
  void setBoundaryKinds();
  void checkParameterConsistency();
  void computeEdgeFactors();

  // ---- results ----
  void storeResultMaps(const std::string& store_flag, double& time);
  void storeResultExtractionTimes(const std::string& store_flag, double& time, const std::string& label);
  void storeResultProbes(double& time);
  void storeResultBoundaryFluxes(double& time);
  void storeResultQsections(double& time);

  // ---- log tables ----
  void writeLogs();
  void writeLogSolver();
  void writeLogEdgeFactors();

  // ---- run-parameter copies ----
  double cfl_max;
  std::string div_corr_option;
  double dt_max;
  std::vector<std::pair<std::uint32_t, std::string>> extraction_times;
  double fr_max;
  bool has_qsection;
  bool hotstart;
  double hotstart_time;
  double h_min;
  bool log_write;
  std::string map_storage_mode;
  std::string model_friction;
  std::string model_hyp;
  std::string model_infiltration;
  std::string model_momentum_diffusion;
  std::string model_runoff;
  std::string model_singular_head_loss;
  std::string model_wind;
  std::string negative_depth_detection;
  std::string num_scheme;
  std::int64_t n_decimal;
  std::int64_t n_it_div_max;
  std::string output_format;
  std::vector<std::string> probe_names;
  std::vector<double> probe_x;
  std::vector<double> probe_y;
  std::string topo_discretization;
  double t_0;
  double t_max;
  double v_max;

  // ---- run state ----
  double t;
  double dt;
  bool has_extraction_time;
  std::uint64_t extraction_time_index;
  std::uint64_t probe_nb;
  std::vector<std::uint64_t> probe_cells;
  double clock_start;
  double clock_hyperbolic, clock_lr_states, clock_time_step, clock_fluxes, clock_balance, clock_div_corr,
      clock_parabolic, clock_source, clock_storage;

  // ---- cell state ----
  std::vector<double> h, q, r;

  // ---- edge work vectors ----
  std::vector<double> edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2, edge_bnd_h, edge_bnd_lambda_max,
      edge_bnd_lambda_minus, edge_bnd_lambda_plus, edge_bnd_q_rotated, edge_bnd_r_rotated, edge_bnd_eta;
  std::vector<double> edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L, edge_int_S2_R, edge_int_lambda_max;
  std::vector<std::pair<double, double>> edge_int_h, edge_int_lambda_minus, edge_int_lambda_plus, edge_int_q_rotated,
      edge_int_r_rotated, edge_int_eta;

  // ---- edge factors ----
  std::vector<double> fact_1_F1, fact_2_F2, fact_2_F3, fact_2_S2, fact_3_F2, fact_3_F3, fact_3_S2;
  std::vector<double> fact_1_F1_L, fact_1_F1_R, fact_2_F2_L, fact_2_F2_R, fact_2_F3_L, fact_2_F3_R, fact_2_S2_L,
      fact_2_S2_R, fact_3_F2_L, fact_3_F2_R, fact_3_F3_L, fact_3_F3_R, fact_3_S2_L, fact_3_S2_R;

  // ---- parameter maps of the source options (read by their set-up steps) ----
  std::vector<double> friction_coeff_1, friction_coeff_2, friction_alpha, friction_cos_alpha, friction_sin_alpha,
      singular_head_loss_h_threshold, singular_head_loss_coeff_1, singular_head_loss_coeff_2,
      singular_head_loss_alpha, runoff_param, scs_I_a, scs_S, infiltration_param;
  double momentum_diffusion_coefficient;

  // ---- set-up products: enumerations and work buffers, so that a step allocates nothing ----
  NumScheme num_scheme_kind;
  DivCorr div_corr_kind;
  bool negative_depth_active;
  bool topo_discontinuous;
  mvModelOutput::StoreFlag store_flag_kind;
  mvModelOutput::OutputFormat output_format_kind;
  std::vector<mvSwesKernels::BcKind> edge_bnd_bc_kind;
  std::vector<std::vector<std::uint64_t>> bc_code_edges;     // boundary edges of each code
  std::vector<std::vector<mvModelOutput::SectionEdge>> qsection_edges;
  std::vector<double> work_cell_sum;                         // time step
  std::vector<double> work_eta, work_slope_x, work_slope_y;  // MUSCL-EVR
  std::vector<std::vector<double>> map_columns;
  std::vector<std::string> map_names;
  std::string series_line;
  // Index of the last map time a step was aligned on, and whether the last step ended on one.
  std::int64_t map_time_index;
  bool step_on_map_time;

  // ==== Options: divergence correction, parameter maps, momentum diffusion, friction, head
  // loss, runoff, infiltration, wind (mvSwesDivCorr, mvSwesMaps, mvSwesParab,
  // mvSwesSourceFriction, mvSwesSourceRunoffInfiltration, mvSwesSourceWind) ====
 protected:
  void setUpOptions();
  void hypDivCorrFluxes(std::uint64_t n_it_div_max);
  void hypDivCorrTimeStep();
  void setFrictionParameters();
  void setSingularHeadLossParameters();
  void setRunoffParameters();
  void setInfiltrationParameters();
  void setParabParameters();
  void checkOptionConsistency();
  void writeLogFriction();
  void writeLogInfiltration();
  void writeLogRunoff();
  void writeLogSingularHeadLoss();
  void writeLogWind();
  void writeLogMomentumDiffusion();
  void writeLogOptions();
  void parabComputeExplicit();
  void parabComputeScalarExplicit(const std::vector<double>& coefficient, const std::vector<double>& depth,
                                  std::vector<double>& field);
  enum class FrictionKind { chezy, manning, strickler, unknown };
  void sourceFriction(FrictionKind model, const double& dt);
  void sourceFrictionChezy(const double& dt);
  void sourceFrictionManning(const double& dt);
  void sourceFrictionStrickler(const double& dt);
  void sourceSingularHeadLoss(const double& dt);
  void sourceRunoff();
  void sourceInfiltration();
  enum class WindKind { smithBanke, unknown };
  void sourceWind();
  void sourceWindSmithBanke(const std::vector<double>& wind_x, const std::vector<double>& wind_y);

  // Options as set up once: which steps run, and with which law.
  bool parab_active = false, friction_active = false, head_loss_active = false, runoff_active = false,
       infiltration_active = false, wind_active = false;
  FrictionKind friction_kind = FrictionKind::unknown;
  mvSourceSteps::RunoffKind runoff_kind = mvSourceSteps::RunoffKind::fullRainfall;
  mvSourceSteps::InfiltrationKind infiltration_kind = mvSourceSteps::InfiltrationKind::horton;
  WindKind wind_kind = WindKind::unknown;
  // Running curve-number state of every cell: initial abstraction filled so far and
  // cumulative retention, both 0 at the start of the run.
  std::vector<double> scs_abstraction, scs_retention;
  // Per-step buffers sized once: station samples, diffusion coefficients and fluxes.
  std::vector<double> work_rain, work_wind_x, work_wind_y, work_parab_coefficient, work_parab_flux;
  // ==== end of options ====
};

#endif
