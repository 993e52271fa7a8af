#include "murvSolver/models/swes/mvSwes.h"

#include <algorithm>
#include <cmath>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"

namespace {

const char* const unit_path = "src/murvSolver/models/swes/mvSwes";
constexpr mvSourceLoc loc_init_bnd_flux_file{unit_path, "init", 733};
constexpr mvSourceLoc loc_init_qsection_file{unit_path, "init", 753};
constexpr mvSourceLoc loc_initial_conditions{unit_path, "setInitialConditions", 1104};
constexpr mvSourceLoc loc_hotstart_column{unit_path, "setInitialConditions", 1142};
constexpr mvSourceLoc loc_cell_area{unit_path, "init", 712};
constexpr mvSourceLoc loc_time_step{unit_path, "execute", 1391};

}  // namespace

mvParent* mvMakeSwes() { return new mvSwes(); }

mvSwes::mvSwes()
    : mvParent(),
      cfl_max(0.0),
      dt_max(0.0),
      fr_max(0.0),
      has_qsection(false),
      hotstart(false),
      hotstart_time(0.0),
      h_min(0.0),
      log_write(false),
      n_decimal(0),
      n_it_div_max(0),
      t_0(0.0),
      t_max(0.0),
      v_max(0.0),
      t(0.0),
      dt(0.0),
      has_extraction_time(false),
      extraction_time_index(0),
      probe_nb(0),
      clock_start(0.0),
      clock_hyperbolic(0.0),
      clock_lr_states(0.0),
      clock_time_step(0.0),
      clock_fluxes(0.0),
      clock_balance(0.0),
      clock_div_corr(0.0),
      clock_parabolic(0.0),
      clock_source(0.0),
      clock_storage(0.0),
      momentum_diffusion_coefficient(1e-6),
      num_scheme_kind(NumScheme::unknown),
      div_corr_kind(DivCorr::none),
      negative_depth_active(false),
      topo_discontinuous(false),
      store_flag_kind(mvModelOutput::StoreFlag::none),
      output_format_kind(mvModelOutput::OutputFormat::bin),
      map_time_index(INT64_MIN),
      step_on_map_time(false) {}

mvSwes::~mvSwes() = default;

void mvSwes::importAttributesFromSolverParam(mvSolverParam* param) {
  biblio_reference_list = param->getBiblioReferenceList();
  cfl_max = param->getCFLMax();
  div_corr_option = param->getDivergenceCorrection();
  dt_map = param->getDtMap();
  dt_max = param->getDtMax();
  dt_time_series = param->getDtTimeSeries();
  extraction_times = param->getExtractionTimes();
  fr_max = param->getFrMax();
  has_qsection = param->getHasQsection();
  hotstart = param->getHotstart();
  hotstart_time = param->getHotstartTime();
  h_min = param->getHMin();
  log_write = param->getLogWrite();
  map_storage_mode = param->getStoreFlag();
  model_friction = param->getModelFriction();
  model_hyp = param->getModelHyp();
  model_infiltration = param->getModelInfiltration();
  model_momentum_diffusion = param->getModelMomentumDiffusion();
  model_runoff = param->getModelRunoff();
  model_singular_head_loss = param->getModelSingularHeadLoss();
  model_wind = param->getModelWind();
  negative_depth_detection = param->getNegativeDepthDetection();
  num_scheme = param->getNumScheme();
  n_decimal = param->getNDecimal();
  n_it_div_max = param->getNItDivMax();
  output_format = param->getOutputFormat();
  probe_names = param->getProbeNames();
  probe_x = param->getProbeX();
  probe_y = param->getProbeY();
  topo_discretization = param->getTopoDiscretization();
  t_0 = param->getT0();
  t_max = param->getTMax();
  v_max = param->getVMax();
}

bool mvSwes::init(mvMesh* mesh) {
  logInfo() << "mvSwes::init - START";
  setUpOptions();

  // option texts become enumerations once, so that no step compares texts
  num_scheme_kind = num_scheme == "godunov"     ? NumScheme::godunov
                    : num_scheme == "muscl_evr" ? NumScheme::musclEvr
                                                : NumScheme::unknown;
  div_corr_kind = div_corr_option == "limit_flux"       ? DivCorr::limitFlux
                  : div_corr_option == "limit_timestep" ? DivCorr::limitTimestep
                                                        : DivCorr::none;
  negative_depth_active = negative_depth_detection == "active";
  topo_discontinuous = topo_discretization == "discontinuous";
  store_flag_kind = mvModelOutput::storeFlagOf(map_storage_mode);
  output_format_kind = mvModelOutput::outputFormatOf(output_format);

  // binary result file
  if (output_format == "bin" || output_format == "all") {
    mvIO::initBinFileMapDecimal(io->absolutePath(mvFile::output_map_binary_file),
                                io->absolutePath(mvFile::input_geo_file),
                                mvModelOutput::hydroBinaryNames(store_flag_kind), t_0, t_max, dt_map);
  }

  // probes
  probe_nb = probe_names.size();
  probe_file_path = io->absolutePath(mvFile::output_probes_file);
  if (probe_nb != 0) {
    mvPlatform::openOut(probe_file, probe_file_path);
    for (std::uint64_t k = 0; k < probe_nb; ++k) {
      mvCell* cell = mesh->getCellFromCoordinates(probe_x[k], probe_y[k]);
      if (cell == nullptr) {
        logError() << "Error while looking for probe coordinates. Probe could be out of the mesh";
        return true;
      }
      probe_cells.push_back(cell->getIdx());
      mvIO::writeTxtLine(probe_file, mvModelOutput::probeDescriptionLine(probe_names[k], probe_x[k], probe_y[k]));
    }
    mvIO::writeTxtLine(probe_file, mvModelOutput::probeHeaderLine(probe_names, {"_zb", "_h", "_q", "_r"}));
  }

  logInfo() << "mvSwes::init - get mesh information() ";
  setMeshTables(mesh);
  // a cell without area would take a zero time step: the run could never move on
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(cell_area[c] > 0.0)) {
      logError() << "SWES - cell" << c << "has an area of" << cell_area[c] << "; the mesh cannot be computed";
      logFatal(loc_cell_area);
    }
  }

  // boundary-flux and discharge-section series
  const std::string flux_path = io->absolutePath(mvFile::output_boundary_fluxes_file);
  mvPlatform::openOut(boundary_flux_file, flux_path);
  if (!boundary_flux_file.is_open()) {
    logError() << "can't create file " << flux_path;
    logFatal(loc_init_bnd_flux_file);
  }
  mvModelOutput::writeBoundaryFluxHeader(boundary_flux_file, bc_codes);
  const std::string qsection_path = io->absolutePath(mvFile::output_qsection_file);
  mvPlatform::openOut(qsection_file, qsection_path);
  if (!qsection_file.is_open()) {
    logError() << "can't create file " << qsection_path;
    logFatal(loc_init_qsection_file);
  }
  mvModelOutput::writeQsectionHeader(qsection_file, qsection_names);
  bc_code_edges.assign(boundaries.size(), {});
  for (std::size_t k = 0; k < boundaries.size(); ++k)
    for (const mvEdgeBoundary* e : boundaries[k]) bc_code_edges[k].push_back(e->getIdx());
  qsection_edges = mvModelOutput::resolveSections(qsections, qsection_signs);

  has_extraction_time = !extraction_times.empty();

  setInitialConditions();

  logInfo() << "Setting up boundary conditions";
  if (initBoundaryConditions()) {
    logError() << "Error while initialising boundary conditions";
    return true;
  }
  logInfo() << "  ...done";
  setBoundaryKinds();

  if (parab_active) setParabParameters();
  logInfo() << "mvSwes::init - friction_model = " << model_friction;
  if (friction_active) setFrictionParameters();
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

  logInfo() << "mvSwes::init - compute edge factors";
  computeEdgeFactors();

  // edge work vectors, and the step's work buffers, sized once for the whole run
  for (std::vector<double>* v :
       {&edge_bnd_h, &edge_bnd_lambda_max, &edge_bnd_lambda_minus, &edge_bnd_lambda_plus, &edge_bnd_q_rotated,
        &edge_bnd_r_rotated, &edge_bnd_eta, &edge_bnd_F1, &edge_bnd_F2, &edge_bnd_F3, &edge_bnd_S2})
    v->resize(edge_bnd_nb, 0.0);
  for (std::vector<double>* v :
       {&edge_int_lambda_max, &edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R})
    v->resize(edge_int_nb, 0.0);
  for (std::vector<std::pair<double, double>>* v : {&edge_int_h, &edge_int_lambda_minus, &edge_int_lambda_plus,
                                                     &edge_int_q_rotated, &edge_int_r_rotated, &edge_int_eta})
    v->resize(edge_int_nb, {0.0, 0.0});
  work_cell_sum.assign(cell_nb, 0.0);
  if (num_scheme_kind == NumScheme::musclEvr) {
    work_eta.assign(cell_nb, 0.0);
    work_slope_x.assign(cell_nb, 0.0);
    work_slope_y.assign(cell_nb, 0.0);
  }

  checkParameterConsistency();

  if (log_write) {
    logInfo() << "mvSwes::init - write log files";
    writeLogs();
  }
  logInfo() << "mvSwes::init - done \n";
  return false;
}

void mvSwes::setInitialConditions() {
  logInfo() << "mvSwes::init - reading initial conditions";
  h.assign(cell_nb, 0.0);
  q.assign(cell_nb, 0.0);
  r.assign(cell_nb, 0.0);
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  if (!hotstart) {
    mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_initial_conditions_file), 3, cell_nb, names,
                                  values);
    const int ih = mvString::indexOf(names, "h"), iz = mvString::indexOf(names, "z");
    if (ih >= 0) h = values[ih];
    if (iz >= 0)
      for (std::uint64_t i = 0; i < cell_nb; ++i) h[i] = std::max(0.0, values[iz][i] - cell_zb[i]);
    if (ih < 0 && iz < 0) {
      logError() << "Could find neither h nor z in initial conditions. Stopping here.";
      logFatal(loc_initial_conditions);
    }
    const int iq = mvString::indexOf(names, "q"), iu = mvString::indexOf(names, "u");
    if (iq >= 0) q = values[iq];
    if (iu >= 0)
      for (std::uint64_t i = 0; i < cell_nb; ++i) q[i] = values[iu][i] * h[i];
    if (iq < 0 && iu < 0) {
      logError() << "Could find neither q nor u in initial conditions. Stopping here.";
      logFatal(loc_initial_conditions);
    }
    const int ir = mvString::indexOf(names, "r"), iv = mvString::indexOf(names, "v");
    if (ir >= 0) r = values[ir];
    if (iv >= 0)
      for (std::uint64_t i = 0; i < cell_nb; ++i) r[i] = values[iv][i] * h[i];
    if (ir < 0 && iv < 0) {
      logError() << "Could find neither r nor v in initial conditions. Stopping here.";
      logFatal(loc_initial_conditions);
    }
    return;
  }
  std::string path = mvFile::input_hydro_map_file_root;
  io->computeFileNameFromTime(hotstart_time, path);
  mvIO::readHotstartMapDataFile(path, cell_nb, names, values);
  const char* wanted[3] = {"water_depth", "unit_discharge_x", "unit_discharge_y"};
  std::vector<double>* state[3] = {&h, &q, &r};
  for (int k = 0; k < 3; ++k) {
    const int col = mvString::indexOf(names, wanted[k]);
    if (col < 0) {
      logError() << "Could not find the column" << wanted[k] << "in the hot-start map" << path
                 << ". Stopping here.";
      logFatal(loc_hotstart_column);
    }
    for (std::uint64_t i = 0; i < cell_nb; ++i) (*state[k])[i] = values[col][i];
  }
}

void mvSwes::checkParameterConsistency() {
  // Every check concerns the parameter maps and station tables of a source option.
  checkOptionConsistency();
}

void mvSwes::computeEdgeFactors() {
  logInfo() << "mvSwes::computeEdgeFactors - Compute boundary factors";
  mvSwesKernels::boundaryEdgeFactors(edge_bnd_nb, edge_bnd_cell, edge_bnd_length, edge_bnd_norm_x, edge_bnd_norm_y,
                                     cell_area,
                                     {fact_1_F1, fact_2_F2, fact_2_F3, fact_2_S2, fact_3_F2, fact_3_F3, fact_3_S2});
  logInfo() << "mvSwes::computeEdgeFactors - Compute boundary factors done";
  mvSwesKernels::internalEdgeFactors(
      edge_int_nb, edge_int_cell_l, edge_int_cell_r, edge_int_length, edge_int_norm_x, edge_int_norm_y, cell_area,
      {fact_1_F1_L, fact_1_F1_R, fact_2_F2_L, fact_2_F2_R, fact_2_F3_L, fact_2_F3_R, fact_2_S2_L, fact_2_S2_R,
       fact_3_F2_L, fact_3_F2_R, fact_3_F3_L, fact_3_F3_R, fact_3_S2_L, fact_3_S2_R});
  logInfo() << "mvSwes::computeEdgeFactors - Compute internal factors done";
}

void mvSwes::correctVelocity() { mvSwesKernels::correctVelocity(cell_nb, h, q, r, h_min, fr_max, v_max); }

bool mvSwes::execute() {
  using mvModelOutput::progress;
  auto now = [] { return static_cast<double>(mvPlatform::processClock()); };
  clock_start = now();
  clock_hyperbolic = clock_lr_states = clock_fluxes = clock_balance = clock_div_corr = clock_time_step =
      clock_parabolic = clock_source = clock_storage = 1e-16;
  t = t_0;

  double c0 = now();
  storeResultMaps(map_storage_mode, t);
  storeResultBoundaryFluxes(t);
  if (probe_nb != 0) storeResultProbes(t);
  if (has_qsection) storeResultQsections(t);
  clock_storage += now() - c0;

  while (t < t_max) {
    c0 = now();
    hypCompute(div_corr_kind, static_cast<std::uint64_t>(n_it_div_max), num_scheme_kind, dt);
    clock_hyperbolic += now() - c0;
    if (!(dt > 0.0)) {
      // the loop would never reach t_max: stop with the time and step rather than run for ever
      logError() << "SWES - the time step is not positive at t =" << t << ": dt =" << dt;
      logFatal(loc_time_step);
    }

    c0 = now();
    if (parab_active) parabComputeExplicit();
    clock_parabolic += now() - c0;
    c0 = now();
    if (friction_active) sourceFriction(friction_kind, dt);
    clock_source += now() - c0;
    if (head_loss_active) sourceSingularHeadLoss(dt);
    if (runoff_active) sourceRunoff();
    if (infiltration_active) sourceInfiltration();
    if (wind_active) sourceWind();

    correctVelocity();

    store_maps = false;
    store_time_series = false;
    t += dt;
    checkStore(t, dt);
    // A step aligned on a map time has reached it, even where rounding hides that from the
    // clock; and a map time already stored that way is not stored again one step later.
    if (step_on_map_time) {
      store_maps = true;
    } else if (store_maps && dt_map > 1e-16 && std::trunc(t / dt_map) <= static_cast<double>(map_time_index)) {
      store_maps = false;
    }

    c0 = now();
    if (store_maps) {
      progress("\r  ----> calling storeResultMaps (", t, ")                   ");
      storeResultMaps(map_storage_mode, t);
    }
    if (store_time_series) {
      progress("\r  ----> calling storeResultBoundaryFluxes (", t, ")         ");
      storeResultBoundaryFluxes(t);
      if (probe_nb != 0) {
        progress("\r  ----> calling storeResultTimeSeries (", t, ")             ");
        storeResultProbes(t);
      }
      if (has_qsection) {
        progress("\r  ----> calling storeResultQsections (", t, ")              ");
        storeResultQsections(t);
      }
    }
    while (has_extraction_time && t >= static_cast<double>(extraction_times[extraction_time_index].first)) {
      progress("\r  ----> calling storeResultExtractionTimes (", t, ")        ");
      storeResultExtractionTimes(map_storage_mode, t, extraction_times[extraction_time_index].second);
    }
    clock_storage += now() - c0;
  }

  c0 = now();
  storeResultMaps(map_storage_mode, t);
  storeResultBoundaryFluxes(t);
  if (probe_nb != 0) {
    storeResultProbes(t);
    probe_file.close();
  }
  if (has_qsection) {
    storeResultQsections(t);
    qsection_file.close();
  }
  clock_storage += now() - c0;

  const double total = now() - clock_start;
  mvModelOutput::logTimingReport(total, {{"Hyperbolic time  = ", clock_hyperbolic},
                                         {"   - LRStates    = ", clock_lr_states},
                                         {"   - TimeStep    = ", clock_time_step},
                                         {"   - Fluxes      = ", clock_fluxes},
                                         {"   - Balance     = ", clock_balance},
                                         {"   - Div. corr.  = ", clock_div_corr},
                                         {"Parabolic time   = ", clock_parabolic},
                                         {"Source time      = ", clock_source},
                                         {"Storage time     = ", clock_storage}});
  return false;
}
