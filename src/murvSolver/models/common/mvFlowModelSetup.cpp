// The shared set-up of the flow models that reads no option map and no state: run parameters
// and options as enumerations, probes, mesh tables, boundary kinds, edge factors and the work
// buffers of the steps (called in order by initModel, mvFlowModelLoop.cpp).

#include <charconv>
#include <string>
#include <vector>

#include "common/mvBoundaryCondition.h"
#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvHyp.h"

namespace fv = mvFiniteVolume;
namespace out = mvModelOutput;

namespace {

// A coordinate as the shortest text that reads back to it: the point a user looks for in the
// probe file, not a six-digit rounding of it.
std::string fullCoordinate(double value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

}  // namespace

void mvFlowModel::importSharedAttributes(mvSolverParam* param) {
  biblio_reference_list = param->getBiblioReferenceList();
  dt_map = param->getDtMap();
  dt_time_series = param->getDtTimeSeries();
  run = param->runParameters();
  if (!model_row.boundary_series) {
    // no series to write them into: told at set-up (logUnwrittenOutputs)
    output.qsection_ignored = run.has_qsection;
    output.extraction_times_ignored = !run.extraction_times.empty();
    run.has_qsection = false;
    run.extraction_times.clear();
  }
}

void mvFlowModel::logUnwrittenOutputs() const {
  logInfo() << std::string(texts.name) +
                   "::init - this model writes no boundary fluxes (output\\ResultBoundaryFluxes.txt), no discharge"
                   " sections (output\\qsection.txt) and no extraction-time maps";
  if (output.qsection_ignored)
    logWarn() << "q_section 1 is ignored: the " + std::string(texts.tag) + " model computes no discharge sections";
  if (output.extraction_times_ignored)
    logWarn() << "The extraction times of input\\extraction_times_list.txt are ignored: the " + std::string(texts.tag) +
                     " model writes no extraction-time maps";
}

void mvFlowModel::setUpOptions() {
  num_scheme_kind = run.num_scheme == "godunov"     ? NumScheme::godunov
                    : run.num_scheme == "muscl_evr" ? NumScheme::musclEvr
                                                    : NumScheme::unknown;
  div_corr_kind = mvDivergenceCorrection::optionFromText(run.div_corr_option);
  negative_depth_active = run.negative_depth_detection == "active";
  topo_discontinuous = run.topo_discretization == "discontinuous";
  output.store_flag_kind = out::storeFlagOf(run.map_storage_mode);
  output.output_format_kind = out::outputFormatOf(run.output_format);
  parab_active = run.model_momentum_diffusion != "none";
  friction_active = run.model_friction != "none";
  head_loss_active = run.model_singular_head_loss != "none";
  runoff_active = run.model_runoff != "none";
  infiltration_active = run.model_infiltration != "none";
  wind_active = run.model_wind != "none";
  mvSourceSteps::frictionLawFromText(run.model_friction, friction_kind);
  if (runoff_active) mvSourceSteps::runoffKindFromText(run.model_runoff, runoff_kind);
  if (infiltration_active) mvSourceSteps::infiltrationKindFromText(run.model_infiltration, infiltration_kind);
  wind_kind = mvSourceSteps::windKindFromText(run.model_wind);
}

bool mvFlowModel::checkProbeCells() {
  output.probe_nb = run.probe_names.size();
  if (output.probe_cells.size() >= output.probe_nb) return true;
  const std::uint64_t k = output.probe_cells.size();
  logError() << "Error while looking for probe coordinates. Probe could be out of the mesh";
  logError() << "  probe" << run.probe_names[k] << "at x =" << fullCoordinate(run.probe_x[k])
             << "y =" << fullCoordinate(run.probe_y[k]) << "lies in no cell of the mesh";
  // the header is line 1 of the probe file, probe k its line k + 2
  logError() << "  in line" << static_cast<unsigned long long>(k + 2) << "of" << mvFile::input_probe_locations_file;
  return false;
}

void mvFlowModel::skipExtractionTimesBeforeHotStart() {
  if (!continuesEarlierRun()) return;
  // A time at t_0 too: the earlier run stored its map, and this run would store it again after
  // its first step, a little later, under the same label.
  while (output.has_extraction_time &&
         static_cast<double>(run.extraction_times[output.extraction_time_index].first) <= run.t_0) {
    const auto& entry = run.extraction_times[output.extraction_time_index];
    const bool before = static_cast<double>(entry.first) < run.t_0;
    logInfo() << "Hot start: extraction time" << entry.first << "s (label '" + entry.second + "') of"
              << mvFile::input_extraction_time_file << (before ? "is before" : "is at")
              << "t_0 =" << mvString::timeText(run.t_0) << "s: skipped, it belongs to the earlier run";
    if (++output.extraction_time_index >= run.extraction_times.size()) output.has_extraction_time = false;
  }
}

void mvFlowModel::initMeshTables(mvMesh* mesh) {
  // The probes are located and the tables hold all that the run reads: the mesh objects go as
  // the tables are made, before the run's own arrays are allocated.
  setMeshTables(mesh, true);
  // a cell without area would take a zero time step: the run could never move on
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(cell_area[c] > 0.0)) {
      logError() << std::string(texts.tag) + " - cell" << c << "has an area of" << cell_area[c]
                 << "; the mesh cannot be computed";
      logFatal(texts.cell_area);
    }
  }
}

void mvFlowModel::setBoundaryKinds() {
  edge_bnd_bc_kind.assign(edge_bnd_nb, bcUnknown);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) edge_bnd_bc_kind[i] = mvBcKindOf(edge_bnd_bc[i]->getBCType());
}

void mvFlowModel::initFrictionMap() {
  logInfo() << std::string(texts.name) + "::init - friction_model = " << run.model_friction;
  if (friction_active) setFrictionParameters();
}

void mvFlowModel::initOtherOptionMaps() {
  if (head_loss_active) setSingularHeadLossParameters();
  if (runoff_active) {
    setRunoffParameters();
    setPrecipitationStationCodes();
    setPrecipitationTimeSeriesTable();
  }
  if (infiltration_active) setInfiltrationParameters();
  if (wind_active) {
    setWindStationCodes();
    setWindVelocityTimeSeriesTables();
  }
}

void mvFlowModel::computeEdgeFactors() {
  const std::string name(texts.name);
  if (texts.edge_factor_lines) logInfo() << name + "::computeEdgeFactors - Compute boundary factors";
  fv::edgeFactors(meshView(), factor_porosity, balanceFactors());
  if (texts.edge_factor_lines) {
    logInfo() << name + "::computeEdgeFactors - Compute boundary factors done";
    logInfo() << name + "::computeEdgeFactors - Compute internal factors done";
  }
}

void mvFlowModel::releaseSetUpOnlyEdgeTables() {
  if (num_scheme_kind == NumScheme::godunov) {
    releaseEdgeMidpoints();
  } else {
    std::vector<double>().swap(edge_int_zm);
  }
}

void mvFlowModel::sizeWorkVectors() {
  for (std::vector<double>* v :
       {&edge_bnd_h, &edge_bnd_lambda_max, &edge_bnd_lambda_minus, &edge_bnd_lambda_plus, &edge_bnd_q_rotated,
        &edge_bnd_r_rotated, &edge_bnd_eta, &edge_bnd_F1, &edge_bnd_F2, &edge_bnd_F3, &edge_bnd_S2})
    v->resize(edge_bnd_nb, 0.0);
  for (std::vector<double>* v :
       {&edge_int_lambda_max, &edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R})
    v->resize(edge_int_nb, 0.0);
  work_cell_sum.assign(cell_nb, 0.0);
  if (cell_celerities) work_celerity.assign(cell_nb, 0.0);
  if (cell_inverse_depths) work_inverse_depth.assign(cell_nb, 0.0);
  output.velocity_bounds.cell_bounded.assign(cell_nb, 0);
  work_bnd_speed.assign(edge_bnd_nb, 0.0);
  if (num_scheme_kind == NumScheme::musclEvr) {
    work_eta.assign(cell_nb, 0.0);
    work_slope_x.assign(cell_nb, 0.0);
    work_slope_y.assign(cell_nb, 0.0);
    mvHyp::musclSlopeWeights(cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours, muscl_slope_weights);
  }
  if (div_corr_kind == DivCorr::limitFlux) flux_limit_work.sizeFor(cell_nb);
}

void mvFlowModel::checkParameterConsistency() {
  // Every shared check concerns the parameter maps and station tables of a source option.
  checkOptionConsistency();
}
