#include "murvSolver/models/common/mvFlowModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/geometry/mvMesh.h"
#include "common/mvBoundaryCondition.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvHotStartOutput.h"
#include "murvSolver/models/common/mvHyp.h"
#include "murvSolver/models/common/mvPorosityModel.h"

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

mvBcKind mvBcKindOf(const std::string& type) {
  for (int k = 0; k < bcUnknown; ++k)
    if (type == mvBcKindName(static_cast<mvBcKind>(k))) return static_cast<mvBcKind>(k);
  return bcUnknown;
}

mvFlowModel::mvFlowModel(const mvModelRow& row, const mvModelTexts& model_texts)
    : mvParent(),
      model_row(row),
      texts(model_texts),
      output(boundary_flux_file, probe_file, qsection_file),
      t(0.0),
      dt(0.0),
      momentum_diffusion_coefficient(1e-6),
      num_scheme_kind(NumScheme::unknown),
      div_corr_kind(DivCorr::none),
      negative_depth_active(false),
      topo_discontinuous(false),
      parab_active(false),
      friction_active(false),
      head_loss_active(false),
      runoff_active(false),
      infiltration_active(false),
      wind_active(false),
      friction_kind(mvSourceSteps::FrictionLaw::manning),
      runoff_kind(mvSourceSteps::RunoffKind::fullRainfall),
      infiltration_kind(mvSourceSteps::InfiltrationKind::horton),
      wind_kind(mvSourceSteps::WindKind::unknown) {
  boundary_types = texts.boundary_types;
}

mvFlowModel::~mvFlowModel() = default;

// ---------------------------------------------------------------------------------------------
// Views

mvModelViews::Mesh mvFlowModel::meshView() const {
  return {cell_nb,         edge_bnd_nb,
          edge_int_nb,     cell_area,
          cell_xg,         cell_yg,
          cell_zb,         cell_edges_bnd_offset,
          cell_edges_bnd,  cell_edges_int_offset,
          cell_edges_int,  cell_neighbours,
          edge_bnd_cell,   edge_bnd_length,
          edge_bnd_norm_x, edge_bnd_norm_y,
          edge_int_cell_l, edge_int_cell_r,
          edge_int_length, edge_int_norm_x,
          edge_int_norm_y, edge_int_xm,
          edge_int_ym};
}

mvModelViews::BoundaryStates mvFlowModel::boundarySideStates() {
  return {edge_bnd_h,           edge_bnd_eta,       edge_bnd_q_rotated, edge_bnd_r_rotated, edge_bnd_lambda_minus,
          edge_bnd_lambda_plus, edge_bnd_lambda_max};
}

mvModelViews::Fluxes mvFlowModel::fluxes() {
  return {{edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2},
          {edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L, edge_int_S2_R}};
}

mvModelViews::BalanceFactors mvFlowModel::balanceFactors() { return {{fact_1_F1}, {fact_1_F1_L, fact_1_F1_R}}; }

void mvFlowModel::fillFactorTable() {
  fv::edgeFactorTable(meshView(),
                      {{fact_1_F1, fact_2_F2, fact_2_F3, fact_2_S2, fact_3_F2, fact_3_F3, fact_3_S2},
                       {fact_1_F1_L, fact_1_F1_R, fact_2_F2_L, fact_2_F2_R, fact_2_F3_L, fact_2_F3_R, fact_2_S2_L,
                        fact_2_S2_R, fact_3_F2_L, fact_3_F2_R, fact_3_F3_L, fact_3_F3_R, fact_3_S2_L, fact_3_S2_R}});
}

void mvFlowModel::freeFactorTable() {
  for (std::vector<double>* v : {&fact_2_F2, &fact_2_F3, &fact_2_S2, &fact_3_F2, &fact_3_F3, &fact_3_S2, &fact_2_F2_L,
                                 &fact_2_F2_R, &fact_2_F3_L, &fact_2_F3_R, &fact_2_S2_L, &fact_2_S2_R, &fact_3_F2_L,
                                 &fact_3_F2_R, &fact_3_F3_L, &fact_3_F3_R, &fact_3_S2_L, &fact_3_S2_R})
    std::vector<double>().swap(*v);
}

// ---------------------------------------------------------------------------------------------
// Set-up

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

std::vector<std::string> mvFlowModel::binaryResultNames() const {
  std::vector<std::string> names = out::hydroBinaryNames(output.store_flag_kind);
  if (texts.porosity_columns && output.store_flag_kind == out::StoreFlag::all)
    mvPorosityModel::appendPorosityNames(names);
  return names;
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

void mvFlowModel::prepareOutputFolder() {
  if (!continuesEarlierRun()) {
    sayEarlierRunFoldersRemoved();
    io->createEmptyOutputFolder(true);
    return;
  }
  prepareHotStartOutput();
}

void mvFlowModel::sayEarlierRunFoldersRemoved() const {
  const std::string outDir = io->absolutePath(mvFile::output_folder);
  std::vector<std::string> names;
  if (!mvPlatform::listDirectory(outDir, names)) return;
  std::string which;
  std::uint64_t count = 0;
  for (const std::string& name : names) {
    const std::string root = "earlier_run";
    bool set_aside = name == root;
    if (name.size() > root.size() + 1 && name.compare(0, root.size() + 1, root + "_") == 0)
      set_aside = name.find_first_not_of("0123456789", root.size() + 1) == std::string::npos;
    if (!set_aside || !mvPlatform::isDirectory(outDir + name)) continue;
    which += (count++ == 0 ? "" : ", ") + mvFile::output_folder + name + "\\";
  }
  if (count == 0) return;
  logWarn() << "This run is no hot start: it empties" << mvFile::output_folder << "and removes the" << count
            << "folder(s) of results that hot starts set aside there:" << which;
}

void mvFlowModel::prepareHotStartOutput() {
  mvHotStartOutput::Binary binary;
  binary.written = run.output_format == "bin" || run.output_format == "all";
  if (binary.written) binary.names = binaryResultNames();
  std::vector<mvHotStartOutput::Series> series = {{mvFile::output_probes_file,
                                                   output.probe_nb == 0 ? std::string() : probeHead()},
                                                  {mvFile::output_boundary_fluxes_file,
                                                   out::boundaryFluxHeader(bc_codes)},
                                                  {mvFile::output_qsection_file, out::qsectionHeader(qsection_names)}};
  mvHotStartOutput::prepare(*io, run.t_0, run.t_max, dt_map, replacedMapAtStart(), binary, series);
  output.continued_files.binary = binary.continued;
  output.continued_files.probes = series[0].continued;
  output.continued_files.boundary_fluxes = series[1].continued;
  output.continued_files.qsections = series[2].continued;
}

std::string mvFlowModel::replacedMapAtStart() {
  if (output.store_flag_kind == out::StoreFlag::none || !out::writesText(output.output_format_kind)) return {};
  std::string path = mvFile::output_hydro_map_file_root;
  io->computeFileNameFromTime(run.t_0, path);
  if (!mvPlatform::exists(path) && !mvPlatform::isLink(path)) return {};
  fillResultMap(output.store_flag_kind);
  if (mvIO::sameTxtFileMapDecimal(path, output.map_names, output.map_columns,
                                  static_cast<std::uint64_t>(run.n_decimal)))
    return {};
  return path.substr(io->absolutePath(mvFile::output_folder).size());
}

void mvFlowModel::createResultFiles() {
  if ((run.output_format == "bin" || run.output_format == "all") && !output.continued_files.binary)
    initBinaryResultFile(binaryResultNames());
  initProbes();
  if (model_row.boundary_series) initSeriesFiles();
}

void mvFlowModel::initBinaryResultFile(const std::vector<std::string>& names) {
  mvIO::initBinFileMapDecimal(io->absolutePath(mvFile::output_map_binary_file),
                              io->absolutePath(mvFile::input_geo_file), names, run.t_0, run.t_max, dt_map);
}

std::string mvFlowModel::probeHead() const {
  std::string head;
  for (std::uint64_t k = 0; k < output.probe_nb; ++k)
    head += out::probeDescriptionLine(run.probe_names[k], run.probe_x[k], run.probe_y[k]);
  head += out::probeHeaderLine(run.probe_names, {"_zb", "_h", "_q", "_r"});
  return head;
}

void mvFlowModel::initProbes() {
  probe_file_path = io->absolutePath(mvFile::output_probes_file);
  if (output.probe_nb == 0) return;
  mvPlatform::openOut(probe_file, probe_file_path, false, output.continued_files.probes);
  out::checkSeriesFile(probe_file, *io, mvFile::output_probes_file);
  if (!output.continued_files.probes) mvIO::writeTxtLine(probe_file, probeHead());
  out::checkSeriesFile(probe_file, *io, mvFile::output_probes_file);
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

void mvFlowModel::initSeriesFiles() {
  auto open = [this](std::ofstream& file, const std::string& name, const mvSourceLoc& loc, bool continued) {
    const std::string path = io->absolutePath(name);
    mvPlatform::openOut(file, path, false, continued);
    if (!file.is_open()) {
      logError() << "can't create file " << path;
      mvIO::reportNotAFile(path);
      logFatal(loc);
    }
  };
  open(boundary_flux_file, mvFile::output_boundary_fluxes_file, texts.init_bnd_flux_file,
       output.continued_files.boundary_fluxes);
  if (!output.continued_files.boundary_fluxes) out::writeBoundaryFluxHeader(boundary_flux_file, bc_codes);
  out::checkSeriesFile(boundary_flux_file, *io, mvFile::output_boundary_fluxes_file);
  open(qsection_file, mvFile::output_qsection_file, texts.init_qsection_file, output.continued_files.qsections);
  if (!output.continued_files.qsections) out::writeQsectionHeader(qsection_file, qsection_names);
  out::checkSeriesFile(qsection_file, *io, mvFile::output_qsection_file);
  output.qsection_edges = out::resolveSections(qsections, qsection_signs);
}

void mvFlowModel::readInitialConditionsMap() {
  logInfo() << std::string(texts.name) + "::init - reading initial conditions";
  h.assign(cell_nb, 0.0);
  q.assign(cell_nb, 0.0);
  r.assign(cell_nb, 0.0);
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_initial_conditions_file), 3, cell_nb, names, values);
  const int ih = mvString::indexOf(names, "h"), iz = mvString::indexOf(names, "z");
  if (ih >= 0) h = values[ih];
  if (iz >= 0)
    for (std::uint64_t i = 0; i < cell_nb; ++i) h[i] = std::max(0.0, values[iz][i] - cell_zb[i]);
  if (ih < 0 && iz < 0)
    refuseInitialConditionsNames("Could find neither h nor z in initial conditions. Stopping here.", names);
  // each discharge from its own column, or from a velocity column times the depth
  auto discharge = [&](const char* name, const char* velocity, std::vector<double>& out, const char* missing) {
    const int iq = mvString::indexOf(names, name), iu = mvString::indexOf(names, velocity);
    if (iq >= 0) out = values[iq];
    if (iu >= 0)
      for (std::uint64_t i = 0; i < cell_nb; ++i) out[i] = values[iu][i] * h[i];
    if (iq < 0 && iu < 0) refuseInitialConditionsNames(missing, names);
  };
  discharge("q", "u", q, "Could find neither q nor u in initial conditions. Stopping here.");
  discharge("r", "v", r, "Could find neither r nor v in initial conditions. Stopping here.");
}

void mvFlowModel::refuseInitialConditionsNames(const char* missing, const std::vector<std::string>& names) const {
  logError() << missing;
  std::string found;
  for (const std::string& name : names) found += (found.empty() ? "" : " ") + name;
  logError() << "  in line 3 of" << mvFile::input_initial_conditions_file << ": names" << found
             << "(h or z, q or u, r or v; lower case)";
  logFatal(texts.initial_conditions);
  std::exit(1);  // not reached: the fatal message ends the program
}

void mvFlowModel::startNegativeDepthsDry() {
  std::uint64_t negative = 0;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    if (h[i] < 0.0) {
      // dry, as a level below the bottom is: no water, so no discharge either
      h[i] = 0.0;
      q[i] = 0.0;
      r[i] = 0.0;
      ++negative;
    }
  }
  if (negative > 0)
    logWarn() << "Initial conditions: negative water depth in" << static_cast<unsigned long long>(negative)
              << "cell(s), set to 0";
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

void mvFlowModel::writeLogs() {
  writeLogSolver();
  writeLogEdgeFactors();
  writeLogOptions();
}

// ---------------------------------------------------------------------------------------------
// Shared steps of the hyperbolic step and the time loop

double mvFlowModel::courantTimeStep() {
  std::uint64_t negative_cell = cell_nb;
  const double step = fv::stepOfCourantSums(meshView(), run.cfl_max, run.dt_max, work_cell_sum, negative_cell);
  if (negative_cell != cell_nb) {
    const double cand =
        cell_area[negative_cell] / std::max(mvConstants::eps, work_cell_sum[negative_cell]) * run.cfl_max;
    logError() << texts.negative_step << cand << "in cell:" << negative_cell;
  }
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) bc->computeMaxBC(t, t + step);
  return step;
}

double mvFlowModel::hypComputeTimeStep() {
  const double step = courantTimeStep();
  // boundaries filling dry cells, at the largest value each series takes within the step
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i)
    work_bnd_speed[i] = fv::dryInflowSpeed(edge_bnd_bc_kind[i], edge_bnd_bc[i]->getBCVal(), cell_zb[edge_bnd_cell[i]]);
  const double step_in =
      fv::dryInflowTimeStep(meshView(), h, run.h_min, fact_1_F1, work_bnd_speed, run.cfl_max, step, work_cell_sum);
  return schedule.alignStep(t, step_in, dt_map, run.t_max);
}

void mvFlowModel::sampleBoundarySeries() {
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) bc->computeMeanBC(t, t + dt);
}

void mvFlowModel::limitBoundaryOutflows() {
  // "limit_flux" scales the outflows of a cell that would fall dry itself, the boundary ones
  // with the others
  if (div_corr_kind == DivCorr::limitFlux) return;
  fv::limitBoundaryOutflows(meshView(), *conserved, fact_1_F1, dt, fluxes().bnd, work_cell_sum);
}

void mvFlowModel::hypComputeBalance(const double& step) {
  fv::balance(meshView(), fluxes(), balanceFactors(), step, cellState(), !closing.round_off);
}

void mvFlowModel::hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& step) {
  fv::balanceCells(meshView(), fluxes(), balanceFactors(), step, cellState(), cells);
}

void mvFlowModel::keepStateBeforeBalance() {
  mvDivergenceCorrection::keepStates(cellState(), *conserved_old, q_old, r_old);
}

void mvFlowModel::computeMusclSurfaceSlopes() {
  for (std::uint64_t c = 0; c < cell_nb; ++c) work_eta[c] = h[c] + cell_zb[c];
  mvHyp::computeMusclSlopes(cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours, muscl_slope_weights, edge_int_xm,
                            edge_int_ym, edge_int_cell_l, edge_int_cell_r, work_eta, work_slope_x, work_slope_y,
                            &cell_zb);
}

void mvFlowModel::reportFroudeOutOfRange(double value, const mvSourceLoc& loc) {
  logWarn() << "incorrect value for 'fr'-type boundary condition:" << value;
  logWarn() << "  value has to be between 0 and 1";
  logFatal(loc);
}

void mvFlowModel::reportTopoDiscretization() const {
  logError() << "'topo_discretization' parameter value not recognized" << run.topo_discretization;
}

void mvFlowModel::reportUnhandledBoundaryType(const std::string& type, const mvSourceLoc& loc) {
  logInfo() << "BC Type " << type << " not handled ";
  if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
  if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
  logInfo() << "  Stopping...";
  logFatal(loc);
}

void mvFlowModel::reportNanInternalFlux(std::uint64_t i, const mvSourceLoc& loc, const char* text) {
  const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
  // the sides the sweep handed to the kernel at its fault (the internal edges keep no side)
  const mvEdgeSides::FluxSide &side_l = sweep_fault.left, &side_r = sweep_fault.right;
  logError() << text << i;
  logInfo() << "DEBUG INTERFACE" << i << "nx=" << edge_int_norm_x[i] << "ny=" << edge_int_norm_y[i];
  logInfo() << "  Left-hand cell" << L << "zb=" << cell_zb[L] << "z=" << side_l.eta << "q_rotated=" << side_l.qn
            << "r_rotated=" << side_l.rt;
  logInfo() << "  Right-hand cell " << R << "zb=" << cell_zb[R] << "z=" << side_r.eta << "q_rotated=" << side_r.qn
            << "r_rotated=" << side_r.rt;
  logInfo() << "  flux1=" << edge_int_F1[i] << "flux2=" << edge_int_F2[i] << "flux3=" << edge_int_F3[i]
            << "S2L=" << edge_int_S2_L[i] << "S2R=" << edge_int_S2_R[i];
  logFatal(loc);
}

void mvFlowModel::hypNegativeDepths() {
  if (negative_depth_active) {
    const std::uint64_t c = fv::firstNegativeDepth(cell_nb, h);
    if (c != cell_nb) {
      logError() << std::string(texts.tag) + " - Negative water depth" << h[c] << " in cell" << c;
      logFatal(texts.negative_depth);
    }
    fv::dryCellsHoldNoDischarge(cell_nb, cellState(), run.h_min);
  } else if (closing.round_off) {
    // the balance left its round-off to this pass, which bounds the velocities too where asked
    const fv::VelocityBounds bounds(run.h_min, run.fr_max, run.v_max);
    output.clipped_volume += fv::closeCells(cell_nb, cellState(), run.h_min, cell_area, cellPorosity(),
                                            closing.velocity_bounds ? &bounds : nullptr, output.velocity_bounds);
  } else {
    output.clipped_volume +=
        fv::clipNegativeDepthsAndDryCells(cell_nb, cellState(), run.h_min, cell_area, cellPorosity());
  }
}

void mvFlowModel::correctVelocity() {
  // bounded already in the pass after the balance
  if (closing.velocity_bounds) return;
  fv::correctVelocity(cell_nb, cellState(), run.h_min, run.fr_max, run.v_max, output.velocity_bounds);
}

namespace {
// A run whose step stays below 1e-6 of t_max - t_0 needs more than a million steps: it is told
// why, once. Below 1e-9 it needs more than a thousand million, which no study is meant to take:
// it stops. Only a stretch of such steps counts, so that a short collapse (a front entering a
// small cell) passes.
constexpr double slow_step_ratio = 1e-6;
constexpr double stall_step_ratio = 1e-9;
constexpr std::uint64_t short_step_count = 1000;
using mvPorosityModel::sliver_porosity;
}  // namespace

void mvFlowModel::checkStepAdvances(const std::vector<double>& courant_depth) {
  // a step that does not move t on would repeat for ever: stop with the time and the step
  if (!(dt > 0.0)) {
    logError() << std::string(texts.tag) + " - the time step is not positive at t =" << mvString::timeText(t)
               << ": dt =" << dt;
    logFatal(texts.time_step);
  }
  if (t + dt == t) {
    logError() << std::string(texts.tag) + " - the time step does not advance the time at t =" << mvString::timeText(t)
               << ": dt =" << dt << "is below the resolution of t";
    logFatal(texts.time_step);
  }
  const double duration = run.t_max - run.t_0;
  slow_steps = dt < slow_step_ratio * duration ? slow_steps + 1 : 0;
  short_steps = dt < stall_step_ratio * duration ? short_steps + 1 : 0;
  if (short_steps >= short_step_count) {
    logError() << std::string(texts.tag) + " - the run cannot reach t_max: the time step has stayed below"
               << stall_step_ratio * duration << "s (1e-9 of t_max - t_0) for"
               << static_cast<unsigned long long>(short_steps) << "steps; at t =" << mvString::timeText(t) << "it is"
               << dt << "s";
    explainShortStep(courant_depth, true);
    logFatal(texts.time_step);
  }
  if (slow_steps == short_step_count) {
    logWarn() << std::string(texts.tag) + " - the run crawls: the time step has stayed below"
              << slow_step_ratio * duration << "s (1e-6 of t_max - t_0) for"
              << static_cast<unsigned long long>(slow_steps) << "steps; at t =" << mvString::timeText(t) << "it is"
              << dt << "s, and t_max needs more than a million steps";
    explainShortStep(courant_depth, false);
  }
}

void mvFlowModel::explainShortStep(const std::vector<double>& courant_depth, bool error) {
  auto line = [error]() { return error ? logError() : logWarn(); };
  double candidate = 0.0;
  const std::uint64_t c = fv::courantLimitingCell(meshView(), courant_depth, edge_bnd_lambda_max, edge_int_lambda_max,
                                                  run.h_min, run.cfl_max, work_cell_sum, candidate);
  // a step as long as dt_max is held by it, not by the cells
  const bool at_dt_max = dt >= run.dt_max * (1.0 - 1e-9);
  if (c == cell_nb) {
    if (at_dt_max) line() << "  no cell is wet: the step is held by dt_max =" << run.dt_max << "s (input.solv)";
    else
      line() << "  no cell is wet: the step is shortened by the inflow into a dry cell";
    return;
  }
  if (candidate > dt * (1.0 + 1e-9)) {
    if (at_dt_max)
      line() << "  the Courant condition allows" << candidate << "s (cell" << c
             << "): the step is held by dt_max =" << run.dt_max << "s (input.solv)";
    else
      line() << "  the Courant condition allows" << candidate << "s (cell" << c
             << "): the step is shortened by the inflow into a dry cell or by the divergence correction";
    return;
  }
  double wave = 0.0;
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i)
    if (edge_bnd_cell[i] == c) wave = std::max(wave, edge_bnd_lambda_max[i]);
  for (std::uint64_t i = 0; i < edge_int_nb; ++i)
    if (edge_int_cell_l[i] == c || edge_int_cell_r[i] == c) wave = std::max(wave, edge_int_lambda_max[i]);
  line() << "  the Courant condition of cell" << c << "sets it: area" << cell_area[c] << "m2, depth" << courant_depth[c]
         << "m, unit discharge" << std::sqrt(q[c] * q[c] + r[c] * r[c]) << "m2/s, wave speed" << wave
         << "m/s at its edges (cfl_max =" << run.cfl_max << ")";
  const double* phi = cellPorosity();
  if (phi != nullptr && phi[c] < sliver_porosity)
    line() << "  its porosity" << phi[c] << "is above phi_min =" << factor_porosity.phi_min
           << ": so closed a cell turns the least inflow into a huge depth and wave speed; set phi_min above it"
              " (0.01 for maps of murvPorosityMapper) to make such cells solid";
}

void mvFlowModel::reportVelocityBounds() const {
  const fv::VelocityBoundTally& b = output.velocity_bounds;
  if (b.cells == 0) return;
  logWarn() << "The velocity bounds (v_max =" << run.v_max << "m/s, fr_max =" << run.fr_max
            << ") scaled the discharge down in" << static_cast<unsigned long long>(b.cells) << "cell(s), in"
            << static_cast<unsigned long long>(b.steps) << "of" << static_cast<unsigned long long>(step_nb)
            << "step(s): the fastest," << b.fastest << "m/s in cell" << b.fastest_cell << ", was brought down to"
            << b.fastest_bounded << "m/s. Speeds and maxima stored for these cells are the bounds, not computed values";
  // the cells, fastest first: a speed bound hit by a deep cell of an open mesh is another matter
  // than one hit by the film of a nearly closed cell
  std::vector<std::uint64_t> bounded;
  for (std::uint64_t c = 0; c < cell_nb && c < b.cell_bounded.size() && c < b.cell_speed.size(); ++c)
    if (b.cell_bounded[c] != 0) bounded.push_back(c);
  std::sort(bounded.begin(), bounded.end(), [&](std::uint64_t x, std::uint64_t y) {
    return b.cell_speed[x] > b.cell_speed[y] || (b.cell_speed[x] == b.cell_speed[y] && x < y);
  });
  const double* phi = cellPorosity();
  constexpr std::size_t named = 5;
  for (std::size_t k = 0; k < bounded.size() && k < named; ++k) {
    const std::uint64_t c = bounded[k];
    auto line = logEmpt();
    line << "  cell" << static_cast<unsigned long long>(c) << "at (" << mvString::numberToStr(cell_xg[c], 'f', 2)
         << mvString::numberToStr(cell_yg[c], 'f', 2) << "): speed" << b.cell_speed[c] << "m/s at a depth of"
         << b.cell_depth[c] << "m";
    if (phi != nullptr) line << ", porosity" << phi[c];
  }
  if (phi == nullptr) return;
  // phi_min is the lever only where the bounds acted on nearly closed cells
  std::uint64_t closed = 0;
  double most_open = 0.0;
  for (std::uint64_t c : bounded)
    if (phi[c] <= mvPorosityModel::small_porosity && phi[c] > factor_porosity.phi_min) {
      ++closed;
      most_open = std::max(most_open, phi[c]);
    }
  if (closed == 0) return;
  logWarn() << "  " + std::to_string(closed)
            << "of these cells are nearly closed (porosity 0.1 or less): the least inflow makes such a cell deep and "
               "fast; phi_min"
            << mvPorosityModel::roundUpTwoDigits(most_open) << "(now" << factor_porosity.phi_min
            << ") makes them solid";
}

double mvFlowModel::storedVolume() const {
  const double* phi = cellPorosity();
  double volume = 0.0;
  const std::vector<double>& w = *conserved;
  for (std::uint64_t c = 0; c < cell_nb; ++c) volume += w[c] * cell_area[c] * (phi != nullptr ? phi[c] : 1.0);
  return volume;
}

namespace {
// Share of the water stored below which the water made by clipping is rounding: a balance rounds
// each depth by about 1e-16 of itself, and a cell brought to exactly zero ends a few of these
// below it, so that the clipping of rounding makes some 1e-16 of the volume per step, 1e-10 over
// a million steps. A part in a thousand million lies well above that and far below any volume
// error a study would notice.
constexpr double clipped_share_rounding = 1e-9;
}  // namespace

void mvFlowModel::tallyWaterLetIn() {
  // the boundary fluxes of the step as the balance took them (positive into the mesh)
  double in = 0.0;
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const double f = edge_bnd_F1[i];
    if (f > 0.0) in += f * edge_bnd_length[i];
  }
  output.let_in_volume += in * dt;
  if (!runoff_active || work_rain.empty()) return;
  if (output.rain_station_area.size() != work_rain.size()) {
    const double* phi = cellPorosity();
    output.rain_station_area.assign(work_rain.size(), 0.0);
    for (std::uint64_t c = 0; c < cell_nb; ++c) {
      const std::uint64_t code = precipitation_station_code[c];
      if (code >= 1 && code <= output.rain_station_area.size())
        output.rain_station_area[code - 1] += cell_area[c] * (phi != nullptr ? phi[c] : 1.0);
    }
  }
  for (std::size_t k = 0; k < work_rain.size(); ++k)
    if (work_rain[k] > 0.0) output.let_in_volume += work_rain[k] * dt * output.rain_station_area[k];
}

void mvFlowModel::reportClippedVolume(double stored_start) const {
  const double stored = storedVolume();
  // A run that drains (or fills) its mesh ends (or starts) with little of the water that passed
  // through it: the share is of the largest of the three volumes.
  const double basis = std::max({stored_start, stored, output.let_in_volume});
  if (!(output.clipped_volume > clipped_share_rounding * basis)) return;
  const char* lever = div_corr_kind == DivCorr::limitFlux
                          ? "the volume is not kept; more passes of limit_flux (n_it_div_max) keep it"
                          : "the volume is not kept; div_corr limit_flux keeps it";
  const std::string made = mvString::numberToStr(output.clipped_volume, 'g', 12);
  if (basis > 0.0) {
    const char* what = basis == stored         ? "m3 stored at the end"
                       : basis == stored_start ? "m3 stored at the start"
                                               : "m3 let in";
    logWarn() << "Negative depths set to 0 made" << made << "m3 of water over the run,"
              << mvString::numberToStr(100.0 * output.clipped_volume / basis, 'g', 3) << "% of the" << basis << what
              << "(the largest of: stored at the start" << stored_start << "m3, at the end" << stored
              << "m3, let in through the boundaries and by rain" << output.let_in_volume
              << std::string("m3): ") + lever;
  } else {
    logWarn() << "Negative depths set to 0 made" << made << std::string("m3 of water over the run: ") + lever;
  }
}

void mvFlowModel::reportFastCells() const {
  if (factor_porosity.phi != nullptr)
    mvPorosityModel::reportFastCells(output.stored_maxima, *factor_porosity.phi, cell_xg, cell_yg,
                                     &factor_porosity.phi_min);
  else if (!output.stored_maxima.porosity.empty())
    mvPorosityModel::reportFastCells(output.stored_maxima, output.stored_maxima.porosity, cell_xg, cell_yg, nullptr);
}

void mvFlowModel::logTiming() {
  const double total = static_cast<double>(mvPlatform::processClock()) - output.clock_start;
  out::logTimingReport(total, {{"Hyperbolic time  = ", output.clock_hyperbolic},
                               {"   - LRStates    = ", output.clock_lr_states},
                               {"   - TimeStep    = ", output.clock_time_step},
                               {"   - Fluxes      = ", output.clock_fluxes},
                               {"   - Balance     = ", output.clock_balance},
                               {"   - Div. corr.  = ", output.clock_div_corr},
                               {"Parabolic time   = ", output.clock_parabolic},
                               {"Source time      = ", output.clock_source},
                               {"Storage time     = ", output.clock_storage}});
}

// ---------------------------------------------------------------------------------------------
// Results

void mvFlowModel::fillResultMap(out::StoreFlag flag) {
  output.map_names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, output.map_columns);
  if (texts.porosity_columns && flag == out::StoreFlag::all) {
    mvPorosityModel::appendPorosityNames(output.map_names);
    mvPorosityModel::appendPorosityColumns(cell_nb, *factor_porosity.phi, h, q, r, output.map_columns);
  }
}

void mvFlowModel::storeResultMaps(const std::string& store_flag, double& time) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  fillResultMap(flag);
  out::writeResultMap(*io, time, output.map_names, output.map_columns, static_cast<std::uint64_t>(run.n_decimal),
                      output.output_format_kind);
  out::keepStoredMaxima(output.stored_maxima, cell_nb, h, q, r, run.h_min);
  keepStoredMapChecks();
}

void mvFlowModel::storeResultExtractionTimes(const std::string& store_flag, double& time, const std::string& label) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  output.map_names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, output.map_columns);
  out::writeExtractionMap(*io, time, label, output.map_names, output.map_columns,
                          static_cast<std::uint64_t>(run.n_decimal));
  out::keepStoredMaxima(output.stored_maxima, cell_nb, h, q, r, run.h_min);
  keepStoredMapChecks();
}

void mvFlowModel::storeResultProbes(double& time) {
  out::appendProbeRecord(output.probe_block, time, output.probe_cells, {&cell_zb, &h, &q, &r}, output.series_line);
  out::checkSeriesFile(probe_file, *io, mvFile::output_probes_file);
}

void mvFlowModel::storeResultBoundaryFluxes(double& time) {
  out::appendBoundaryFluxRecord(output.boundary_flux_block, time, bc_code_edges, edge_bnd_F1, edge_bnd_length,
                                output.series_line);
  out::checkSeriesFile(boundary_flux_file, *io, mvFile::output_boundary_fluxes_file);
}

void mvFlowModel::storeResultQsections(double& time) {
  out::appendQsectionRecord(output.qsection_block, time, output.qsection_edges, edge_bnd_F1, edge_bnd_length,
                            edge_int_F1, edge_int_length, output.series_line);
  out::checkSeriesFile(qsection_file, *io, mvFile::output_qsection_file);
}

// ---------------------------------------------------------------------------------------------
// Log tables

void mvFlowModel::writeLogSolver(const std::string* model_porosity_rainfall, const std::int64_t* n_por_tab_max) {
  const std::string name(texts.name);
  logInfo() << std::string(texts.log_solver_opening != nullptr ? texts.log_solver_opening : texts.name) +
                   " - writeLogSolver";
  if (mvMessage::outfile != nullptr) {
    std::ostream& o = *mvMessage::outfile;
    out::listingLine(o, "cfl_max", run.cfl_max);
    out::listingLine(o, "div_corr_option", run.div_corr_option);
    out::listingLine(o, "dt_max", run.dt_max);
    out::listingLine(o, "dt_map", dt_map);
    out::listingLine(o, "dt_time_series", dt_time_series);
    out::listingLine(o, "fr_max", run.fr_max);
    out::listingLine(o, "h_min", run.h_min);
    out::listingLine(o, "map_storage_mode", run.map_storage_mode);
    out::listingLine(o, "model_friction", run.model_friction);
    out::listingLine(o, "model_hyp", run.model_hyp);
    out::listingLine(o, "model_infiltration", run.model_infiltration);
    out::listingLine(o, "model_momentum_diffusion", run.model_momentum_diffusion);
    if (model_porosity_rainfall != nullptr) out::listingLine(o, "model_porosity_rainfall", *model_porosity_rainfall);
    out::listingLine(o, "model_runoff", run.model_runoff);
    out::listingLine(o, "model_singular_head_loss", run.model_singular_head_loss);
    out::listingLine(o, "model_wind", run.model_wind);
    out::listingLine(o, "momentum_diffusion_coefficient", momentum_diffusion_coefficient);
    out::listingLine(o, "n_it_div_max", static_cast<std::uint64_t>(run.n_it_div_max));
    if (n_por_tab_max != nullptr) out::listingLine(o, "n_por_tab_max", static_cast<std::uint64_t>(*n_por_tab_max));
    out::listingLine(o, "negative_depth_detection", run.negative_depth_detection);
    out::listingLine(o, "num_scheme", run.num_scheme);
    out::listingLine(o, "t_0", run.t_0);
    out::listingLine(o, "t_max", run.t_max);
    out::listingLine(o, "topo_discretization", run.topo_discretization);
    out::listingLine(o, "v_max", run.v_max);
    for (std::uint64_t k = 0; k < run.probe_names.size(); ++k) {
      std::string label("probe name, x, y");
      label.resize(31, ' ');
      o << label << "= " << run.probe_names[k] << '\t' << run.probe_x[k] << '\t' << run.probe_y[k] << '\n';
    }
    o.flush();
  }
  logInfo() << name + " - writeLogSolver done";
}

void mvFlowModel::writeLogEdgeFactors(bool level_column) {
  // the edge-factor table speaks as the option tables do
  const std::string name(texts.logTables());
  logInfo() << name + " - writeLogEdgeFactors";
  fillFactorTable();
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  // x, y, then the level column where asked, then the index
  const auto elements = [&](const char* idx_name, std::uint64_t nb, const std::vector<double>& xm,
                            const std::vector<double>& ym, const std::vector<double>& zm) {
    out::elementColumns(idx_name, nb, xm, ym, names, columns);
    if (!level_column) return;
    out::addFixedColumn("z", nb, zm, names, columns);
    std::rotate(names.begin() + 2, names.end() - 1, names.end());
    std::rotate(columns.begin() + 2, columns.end() - 1, columns.end());
  };
  elements("idx_edge", edge_bnd_nb, edge_bnd_xm, edge_bnd_ym, edge_bnd_zm);
  // KEEP: the column of fact_3_F2 (and below, of each of its sides) carries the label "fact_1_F1",
  // as the tables always have
  const std::pair<const char*, const std::vector<double>*> bnd[] = {
      {"fact_1_F1", &fact_1_F1}, {"fact_2_F2", &fact_2_F2}, {"fact_2_F3", &fact_2_F3}, {"fact_2_S2", &fact_2_S2},
      {"fact_1_F1", &fact_3_F2}, {"fact_3_F3", &fact_3_F3}, {"fact_3_S2", &fact_3_S2}};
  for (const auto& c : bnd) out::addFixedColumn(c.first, edge_bnd_nb, *c.second, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_edge_bnd_factors_file), names, columns);

  elements(texts.edge_int_factor_index, edge_int_nb, edge_int_xm, edge_int_ym, edge_int_zm);
  const std::pair<const char*, const std::vector<double>*> in[] = {
      {"fact_1_F1_L", &fact_1_F1_L}, {"fact_1_F1_R", &fact_1_F1_R}, {"fact_2_F2_L", &fact_2_F2_L},
      {"fact_2_F2_R", &fact_2_F2_R}, {"fact_2_F3_L", &fact_2_F3_L}, {"fact_2_F3_R", &fact_2_F3_R},
      {"fact_2_S2_L", &fact_2_S2_L}, {"fact_2_S2_R", &fact_2_S2_R}, {"fact_1_F1_L", &fact_3_F2_L},
      {"fact_1_F1_R", &fact_3_F2_R}, {"fact_3_F3_L", &fact_3_F3_L}, {"fact_3_F3_R", &fact_3_F3_R},
      {"fact_3_S2_L", &fact_3_S2_L}, {"fact_3_S2_R", &fact_3_S2_R}};
  for (const auto& c : in) out::addFixedColumn(c.first, edge_int_nb, *c.second, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_edge_int_factors_file), names, columns);
  freeFactorTable();
  logInfo() << name + " - writeLogEdgeFactors done";
}
