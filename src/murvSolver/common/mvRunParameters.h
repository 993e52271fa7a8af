#ifndef MV_RUN_PARAMETERS_H
#define MV_RUN_PARAMETERS_H

// The run parameters every flow model holds: its copy of the values of input\input.solv (and of
// the probe and extraction-time lists) that the shared layer reads, filled in one go by
// mvSolverParam::runParameters. A key's member here is named by its row in mvSolverKeys.cpp
// (`.toRun(&R::member)`), and one loop over the rows fills them: a member no row names stays at
// its default, which the test of the record catches. The names are the models' member names; a
// few differ from their keys (model_hyp for model_hyperb, div_corr_option for div_corr,
// map_storage_mode for store_flag, has_qsection for q_section). What only one model reads stays
// that model's own member, copied in its importAttributesFromSolverParam.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A run whose step stays below this share of t_max - t_0, step after step, needs more than a
// thousand million steps, which no study is meant to take: the time loop stops it, and a dt_max
// that holds every step below it is refused when input.solv is read.
namespace mvStepBound {
constexpr double stall_step_ratio = 1e-9;
// The step below which a run from t_0 to t_max stalls.
inline double stallStep(double t_0, double t_max) { return stall_step_ratio * (t_max - t_0); }
}  // namespace mvStepBound

struct mvRunParameters {
  double cfl_max = 0.0;
  std::string div_corr_option;
  double dt_max = 0.0;
  // (time in s, label of its map) in ascending time order
  std::vector<std::pair<std::uint32_t, std::string>> extraction_times;
  double fr_max = 0.0;
  bool has_qsection = false;
  double h_min = 0.0;
  bool hotstart = false;
  double hotstart_time = 0.0;
  bool log_write = false;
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
  std::int64_t n_decimal = 0;
  std::int64_t n_it_div_max = 0;
  std::string output_format;
  std::vector<std::string> probe_names;
  std::vector<double> probe_x;
  std::vector<double> probe_y;
  std::string topo_discretization;
  double t_0 = 0.0;
  double t_max = 0.0;
  double v_max = 0.0;
};

#endif
