#include "murvSolver/models/ddp/mvDdp.h"

#include <algorithm>
#include <utility>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"
#include "murvSolver/models/ddp/mvDdpPorosityMap.h"
#include "murvSolver/models/ddp/mvDdpState.h"

namespace {

namespace out = mvModelOutput;

constexpr const char* unit_path = "src\\murvSolver\\models\\ddp\\mvDdp";
constexpr const char* hyp_path = "src\\murvSolver\\models\\ddp\\mvDdpHyp";

// The texts and fatal locations of the shared steps, as the depth-dependent porosity model
// gives them.
const mvModelTexts ddp_texts = [] {
  mvModelTexts t{};
  t.name = "mvDdp";
  t.tag = "DDP";
  t.unit_path = unit_path;
  t.init_bnd_flux_file = {unit_path, "init", 716};  // no such file here
  t.init_qsection_file = {unit_path, "init", 716};  // no such file here
  t.cell_area = {unit_path, "init", 716};
  t.initial_conditions = {unit_path, "setInitialConditions", 1207};
  t.friction_option = {unit_path, "setFrictionParameters", 1318};
  t.runoff_option = {unit_path, "setRunoffParameters", 1407};
  t.infiltration_option = {unit_path, "setInfiltrationParameters", 1446};
  t.consistency = {unit_path, "checkParameterConsistency", 1502};
  t.time_step = {hyp_path, "hypComputeTimeStep", 420};
  t.negative_depth = {hyp_path, "hypCompute", 214};
  t.scheme_choice = {hyp_path, "hypCompute", 160};  // no correction option stops the run: it fails the step
  t.friction = {unit_path, "sourceFriction", 2210};
  t.wind = {unit_path, "sourceWind", 2388};
  t.negative_step = "Negative Time step in CFL limiting!  deltat :";
  t.storage_clock_before_check = false;
  t.log_tables = "mvSp";
  t.porosity_columns = false;  // its own columns
  t.head_loss_closing_line = false;
  t.edge_factor_lines = false;
  t.edge_int_factor_index = "idx_edge_int";
  t.boundary_types = "h z q fr";
  return t;
}();

constexpr mvSourceLoc loc_store_probes{unit_path, "storeResultProbes", 2593};
constexpr mvSourceLoc loc_write_log_porosity{unit_path, "writeLogPorosity", 2790};

}  // namespace

template <>
mvParent* mvMake<mvModelId::ddp>() {
  return new mvDdp();
}

mvDdp::mvDdp() : mvDdp(mvModels::row(mvModelId::ddp), ddp_texts) {}

const mvModelTexts& mvDdp::fixedTexts() { return ddp_texts; }

mvDdp::mvDdp(const mvModelRow& row, const mvModelTexts& model_texts)
    : mvFlowModel(row, model_texts),
      ddp_chi_phi_max(0.0),
      ddp_chi_theta_max(0.0),
      h_min_ddp(0.0),
      n_por_tab_max(0),
      dissipation_active(false) {
  // the shared steps carry the storage in place of a depth
  conserved = &theta;
  conserved_old = &theta_old;
  // its negative storages and velocity bounds are its own passes
  closing.shared = false;
  steps_over_active_parts = true;
}

mvDdp::~mvDdp() = default;

bool mvDdp::readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names,
                             mvDdpLevels::Laws& laws) {
  return mvDdpMap::readPorosityFile(path, n, names, laws);
}

std::uint64_t mvDdp::porosityLineSize(std::uint64_t line_number, double law_type,
                                      const std::vector<std::string>& tokens) {
  return mvDdpMap::porosityLineSize(line_number, law_type, tokens);
}

void mvDdp::importAttributesFromSolverParam(mvSolverParam* param) {
  importSharedAttributes(param);
  ddp_chi_phi_max = param->getDdpChiPhiMax();
  ddp_chi_theta_max = param->getDdpChiThetaMax();
  h_min_ddp = param->getHMinDdp();
  model_momentum_dissipation = param->getModelMomentumDissipation();
  model_porosity_rainfall = param->getModelPorosityRainfall();
  n_por_tab_max = param->getNPorTabMax();
}

// Rain, runoff, infiltration and momentum diffusion have no step in this model: a run that
// asks for them would end as if it had computed them.
bool mvDdp::refuseUncomputedOptions() {
  const std::pair<const char*, const std::string*> options[] = {{"model_runoff", &run.model_runoff},
                                                                {"model_infiltration", &run.model_infiltration},
                                                                {"model_momentum_diffusion",
                                                                 &run.model_momentum_diffusion}};
  bool refused = false;
  for (const auto& o : options) {
    if (*o.second == "none") continue;
    logError() << std::string("  parameter '") + o.first + "' cannot be '" + *o.second + "' for 'model_hyp' = "
               << run.model_hyp;
    logError() << std::string("    the DDP model does not compute it: set '") + o.first + "' to none";
    refused = true;
  }
  return refused;
}

// ---------------------------------------------------------------------------------------------
// Porosity maps and level tables

bool mvDdp::setModelParametersBeforeInitialConditions() {
  if (setPorosityParameters()) return true;
  // Its first-order steps never read the internal edges' midpoints: without the log tables
  // their room goes to the work vectors.
  if (!run.log_write) releaseEdgeMidpoints();
  return false;
}

bool mvDdp::setPorosityParameters() {
  struct Map {
    const char* reading;
    const std::string* file;
    std::uint64_t count;
    const std::vector<double>* reference;
    mvDdpLevels::LevelTables* tables;
    const char* done;
  };
  // An internal edge stands no lower than the bottom of either of its cells: an edge below a
  // cell's bottom would push that cell's water with the force of a column deeper than the one
  // it holds, so that a lake over a sloping or uneven bed would not stay at rest.
  std::vector<double> edge_int_base(edge_int_nb);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e)
    edge_int_base[e] = std::max({edge_int_zm[e], cell_zb[edge_int_cell_l[e]], cell_zb[edge_int_cell_r[e]]});
  const Map maps[3] = {{"mvDdp::setPorosityParameters - 1/3 - reading cell porosity map",
                        &mvFile::input_ddp_porosity_cell_file, cell_nb, &cell_zb, &tab_w, "- 1/3 done"},
                       {"mvDdp::setPorosityParameters - 2/3 - reading edge_bnd porosity map",
                        &mvFile::input_ddp_porosity_edge_bnd_file, edge_bnd_nb, &edge_bnd_zm, &tab_g_bnd, "- 2/3 done"},
                       {"mvDdp::setPorosityParameters - 3/3 - reading edge_int porosity map",
                        &mvFile::input_ddp_porosity_edge_int_file, edge_int_nb, &edge_int_base, &tab_g_int,
                        "- 3/3 done"}};
  for (const Map& m : maps) {
    logInfo() << m.reading;
    if (setPorosityMap(io->absolutePath(*m.file), m.count, *m.reference, *m.tables, *m.file)) {
      logError() << "Error while reading porosity file";
      return true;
    }
    logInfo() << std::string(29, ' ') + m.done;
  }
  theta_min_g_int.assign(edge_int_nb, 0.0);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e)
    theta_min_g_int[e] = mvDdpFluxes::referenceStorage(tab_g_int.row(e), h_min_ddp);
  // the speeds of the stored maps, with the porosity at their level (a run storing no map keeps none)
  if (results.storeFlag() != out::StoreFlag::none) results.maxima().size(cell_nb, true);
  return false;
}

bool mvDdp::setPorosityMap(const std::string& path, std::uint64_t count, const std::vector<double>& reference,
                           mvDdpLevels::LevelTables& tables, const std::string& file) {
  tables.clear();
  tables.reserve(count);
  std::vector<std::string> names;
  std::vector<double> z, phi;
  const std::uint64_t M = static_cast<std::uint64_t>(n_por_tab_max);
  // one warning for the map, not one per element: a mapper's map holds nothing but such laws
  std::uint64_t element = 0, levels = 0, tabulated = 0, fewest = 0, most = 0;
  bool full = false;
  // each law becomes its element's row as it is read: the map is never held whole
  const auto each = [&](const double* law, std::uint64_t) {
    if (law[0] == -2.0) {
      const std::uint64_t n = static_cast<std::uint64_t>(law[1]);
      fewest = tabulated == 0 ? n : std::min(fewest, n);
      most = tabulated == 0 ? n : std::max(most, n);
      ++tabulated;
    }
    levels += mvDdpLevels::lawLevels(law, M);
    mvDdpLevels::lawTable(law, reference[element++], M, z, phi);
    if (!full) full = !tables.append(z, phi);
  };
  if (mvDdpMap::readPorosityFile(path, count, names, each)) return true;
  if (full) {
    logError() << "The porosity laws of " + file + " make tables of " + std::to_string(levels) +
                      " levels in all, more than the model takes (" +
                      std::to_string(mvDdpLevels::LevelTables::level_count_max) + ")";
    logFatal(unit_path, "setPorosityMap", __LINE__);
  }
  tables.fit();
  if (tabulated == 0) return false;
  if (fewest == most)
    logWarn() << "Using pre-tabulated porosities. Number of vertical porosity levels changed to" << fewest << "for"
              << tabulated << "element(s) of" << file;
  else
    logWarn() << "Using pre-tabulated porosities. Number of vertical porosity levels changed to" << fewest << "to"
              << most << "for" << tabulated << "element(s) of" << file;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Initial state and parameter maps

void mvDdp::setInitialConditions() {
  logInfo() << "mvDdp::init - reading initial conditions";
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_initial_conditions_file), 3, cell_nb, names, values);
  const int missing = mvDdpState::initialState(names, values, tab_w, theta, q, r);
  if (missing == 0) return;
  const char* missing_texts[3] = {"Could find neither h nor z in initial conditions. Stopping here.",
                                  "Could find neither q nor u in initial conditions. Stopping here.",
                                  "Could find neither r nor v in initial conditions. Stopping here."};
  refuseInitialConditionsNames(missing_texts[missing - 1], names);
}

void mvDdp::setModelParameters() {
  // the parabolic factors are prepared in every run, though the model refuses the diffusion
  setParabParameters();
  mvPorosityModel::readBoussinesqMap(*io, texts.name, cell_nb, boussinesq_coefficient);
}

void mvDdp::setModelParametersAfterFriction() {
  logInfo() << "mvDdp::init - model_momentum_dissipation = " << model_momentum_dissipation;
  dissipation_active = model_momentum_dissipation != "none";
  if (dissipation_active) mvPorosityModel::readDissipationMap(*io, cell_nb, dissipation);
}

void mvDdp::sizeWorkVectors() {
  mvFlowModel::sizeWorkVectors();
  // the state kept before the balance, for the divergence correction and the dissipation alone
  if (numerics.div_corr != DivCorr::none || dissipation_active)
    for (std::vector<double>* v : {&theta_old, &q_old, &r_old}) v->assign(cell_nb, 0.0);
  work_cell.assign(cell_nb, CellStep{0.0, 0.0, {0.0, 0.0, 0.0}, false, false, false});
  work_depth.assign(cell_nb, 0.0);
  // the porosity at the water level is read by the wind step alone
  if (run.model_wind != "none") work_phi.assign(cell_nb, 0.0);
}

void mvDdp::checkParameterConsistency() {
  mvPorosityModel::checkBoussinesq(*io, boussinesq_coefficient, cell_nb, texts.consistency);
  checkOptionConsistency();
  if (mvDdpState::checkPorosityTables(tab_w, tab_g_bnd, tab_g_int, cell_nb, edge_bnd_nb, edge_int_nb, edge_bnd_cell,
                                      edge_int_cell_l, edge_int_cell_r))
    logFatal(texts.consistency);
  // a layer of porosity between 0 and 0.01 at any level
  const std::vector<double> cells = mvDdpState::smallestOpenPorosity(tab_w);
  const std::vector<double> bnd = mvDdpState::smallestOpenPorosity(tab_g_bnd);
  const std::vector<double> in = mvDdpState::smallestOpenPorosity(tab_g_int);
  mvPorosityModel::reportSlivers(*io,
                                 {{mvFile::input_ddp_porosity_cell_file, "cell", cells},
                                  {mvFile::input_ddp_porosity_edge_bnd_file, "boundary edge", bnd},
                                  {mvFile::input_ddp_porosity_edge_int_file, "internal edge", in}},
                                 nullptr);
}

// ---------------------------------------------------------------------------------------------
// Results

std::vector<std::string> mvDdp::binaryResultNames() const {
  if (results.storeFlag() == out::StoreFlag::none) return {};
  return mvDdpState::binaryNames(results.storeFlag() == out::StoreFlag::all);
}

void mvDdp::storeResultMaps(const std::string& store_flag, double& time) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  const bool all = flag == out::StoreFlag::all;
  mvResults::Map& map = results.map();
  map.names = mvDdpState::mapNames(all);
  mvDdpState::resultColumns(all, cell_xg, cell_yg, tab_w, theta, q, r, map.columns);
  results.writeMap(time);
  mvDdpState::keepStoredMaxima(tab_w, theta, q, r, run.h_min, results.maxima());
}

void mvDdp::storeResultProbes(double& time) {
  std::string& line = results.seriesLine();
  line.clear();
  out::appendNumber(line, time);
  line += '\t';
  for (std::uint64_t c : results.probeCells()) {
    double values[4];
    mvDdpState::probeValues(tab_w.row(c), theta[c], q[c], r[c], values);
    for (double v : values) {
      out::appendNumber(line, v);
      line += '\t';
    }
  }
  line += '\n';
  results.addSeriesLineToProbes();
  if (!results.probeFileGood()) {
    mvPlatform::noteFailure(mvFile::output_probes_file);
    logError() << "mvDdp::storeResultProbes - Exit Failure in mvIO::writeTxtLine \n";
    logError() << "can't write file " << io->absolutePath(mvFile::output_probes_file);
    logFatal(loc_store_probes);
  }
}

// ---------------------------------------------------------------------------------------------
// Log tables

void mvDdp::writeLogs() {
  writeLogSolver(&model_porosity_rainfall, &n_por_tab_max);
  mvPorosityModel::writeLogBoussinesq(*io, cell_nb, cell_xg, cell_yg, boussinesq_coefficient);
  writeLogPorosity();
  writeLogEdgeFactors(true);
  writeLogOptions();
}

void mvDdp::writeLogPorosity() {
  if (mvDdpState::writeLogPorosity(*io, tab_w, tab_g_bnd, tab_g_int, cell_xg, cell_yg, edge_bnd_xm, edge_bnd_ym,
                                   edge_int_xm, edge_int_ym))
    logFatal(loc_write_log_porosity);
}
