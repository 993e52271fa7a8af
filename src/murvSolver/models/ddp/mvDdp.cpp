#include "murvSolver/models/ddp/mvDdp.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"
#include "murvSolver/models/ddp/mvDdpPorosityMap.h"
#include "murvSolver/models/ddp/mvDdpState.h"

namespace {

namespace out = mvModelOutput;

const char* const unit_path = "src\\murvSolver\\models\\ddp\\mvDdp";
const char* const hyp_path = "src\\murvSolver\\models\\ddp\\mvDdpHyp";

// The texts and fatal locations of the shared steps, as the depth-dependent porosity model
// gives them.
const mvModelTexts ddp_texts = [] {
  mvModelTexts t{};
  t.name = "mvDdp";
  t.tag = "DDP";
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
  t.probe_closing = ")";
  t.storage_clock_before_check = false;
  t.log_tables = "mvSp";
  t.porosity_columns = false;  // its own columns
  t.head_loss_closing_line = false;
  t.edge_factor_lines = false;
  return t;
}();

constexpr mvSourceLoc loc_store_probes{unit_path, "storeResultProbes", 2593};
constexpr mvSourceLoc loc_write_log_porosity{unit_path, "writeLogPorosity", 2790};

// Direction of a map column, degrees to radians as the maps have always been read.
double radians(double degrees) { return degrees * 0.7853981633974483 / 45; }

}  // namespace

mvParent* mvMakeDdp() { return new mvDdp(); }

mvDdp::mvDdp()
    : mvFlowModel(ddp_texts),
      ddp_chi_phi_max(0.0),
      ddp_chi_theta_max(0.0),
      h_min_ddp(0.0),
      n_por_tab_max(0),
      theta(h),
      theta_old(h_old),
      dissipation_active(false) {}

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
  // the model writes no discharge-section or extraction-time output (init says so)
  qsection_ignored = has_qsection;
  extraction_times_ignored = !extraction_times.empty();
  has_qsection = false;
  extraction_times.clear();
}

void mvDdp::logUnwrittenOutputs() const {
  logInfo() << "mvDdp::init - this model writes no boundary fluxes (output\\ResultBoundaryFluxes.txt), no discharge"
               " sections (output\\qsection.txt) and no extraction-time maps; its progress line"
               " \"calling storeResultBoundaryFluxes\" marks the probe times";
  if (qsection_ignored) logWarn() << "q_section 1 is ignored: the DDP model computes no discharge sections";
  if (extraction_times_ignored)
    logWarn() << "The extraction times of input\\extraction_times_list.txt are ignored: the DDP model writes no"
                 " extraction-time maps";
}

bool mvDdp::init(mvMesh* mesh) {
  logInfo() << "mvDdp::init - START";
  if (refuseUncomputedOptions()) return true;
  logUnwrittenOutputs();
  setUpOptions();
  dissipation_active = model_momentum_dissipation != "none";
  if (output_format == "bin" || output_format == "all") initBinaryResultFile(binaryResultNames());
  locateProbeCells(mesh, probe_x, probe_y, probe_cells);
  if (initProbes()) return true;
  logInfo() << "mvDdp::init - get mesh information() ";
  initMeshTables(mesh);
  if (setPorosityParameters()) return true;
  setInitialConditions();
  logInfo() << "Setting up boundary conditions";
  if (initBoundaryConditions()) {
    logError() << "Error while initializing boundary conditions";
    return true;
  }
  logInfo() << "  ...done";
  setBoundaryKinds();
  setParabParameters();
  setBoussinesqParameter();
  logInfo() << "mvDdp::init - friction_model = " << model_friction;
  if (friction_active) setFrictionParameters();
  logInfo() << "mvDdp::init - model_momentum_dissipation = " << model_momentum_dissipation;
  if (dissipation_active) setMomentumDissipationParameters();
  if (head_loss_active) setSingularHeadLossParameters();
  if (wind_active) {
    setWindStationCodes();
    setWindVelocityTimeSeriesTables();
  }
  logInfo() << "mvDdp::init - compute edge factors";
  computeEdgeFactors();
  sizeWorkVectors();
  work_level.assign(cell_nb, 0.0);
  work_cell_at.assign(cell_nb, mvDdpLevels::AtLevel{0.0, 0.0, 0.0});
  work_depth.assign(cell_nb, 0.0);
  work_phi.assign(cell_nb, 0.0);
  checkParameterConsistency();
  if (log_write) {
    logInfo() << "mvDdp::init - write log files";
    writeLogs();
  }
  logInfo() << "mvDdp::init - done \n";
  return false;
}

// Rain, runoff, infiltration and momentum diffusion have no step in this model: a run that
// asks for them would end as if it had computed them.
bool mvDdp::refuseUncomputedOptions() {
  const std::pair<const char*, const std::string*> options[] = {{"model_runoff", &model_runoff},
                                                                 {"model_infiltration", &model_infiltration},
                                                                 {"model_momentum_diffusion", &model_momentum_diffusion}};
  bool refused = false;
  for (const auto& o : options) {
    if (*o.second == "none") continue;
    logError() << std::string("  parameter '") + o.first + "' cannot be '" + *o.second + "' for 'model_hyp' = "
               << model_hyp;
    logError() << std::string("    the DDP model does not compute it: set '") + o.first + "' to none";
    refused = true;
  }
  return refused;
}

// ---------------------------------------------------------------------------------------------
// Porosity maps and level tables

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
  const Map maps[3] = {
      {"mvDdp::setPorosityParameters - 1/3 - reading cell porosity map", &mvFile::input_ddp_porosity_cell_file,
       cell_nb, &cell_zb, &tab_w, "- 1/3 done"},
      {"mvDdp::setPorosityParameters - 2/3 - reading edge_bnd porosity map",
       &mvFile::input_ddp_porosity_edge_bnd_file, edge_bnd_nb, &edge_bnd_zm, &tab_g_bnd, "- 2/3 done"},
      {"mvDdp::setPorosityParameters - 3/3 - reading edge_int porosity map",
       &mvFile::input_ddp_porosity_edge_int_file, edge_int_nb, &edge_int_base, &tab_g_int, "- 3/3 done"}};
  std::vector<std::string> names;
  mvDdpLevels::Laws laws;
  for (const Map& m : maps) {
    logInfo() << m.reading;
    if (readPorosityFile(io->absolutePath(*m.file), m.count, names, laws)) {
      logError() << "Error while reading porosity file";
      return true;
    }
    setPorosityMap(laws, *m.reference, *m.tables, *m.file);
    logInfo() << std::string(29, ' ') + m.done;
  }
  theta_min_g_int.assign(edge_int_nb, 0.0);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e)
    theta_min_g_int[e] = mvDdpFluxes::referenceStorage(tab_g_int.row(e), h_min_ddp);
  return false;
}

void mvDdp::setPorosityMap(const mvDdpLevels::Laws& laws, const std::vector<double>& reference,
                           mvDdpLevels::LevelTables& tables, const std::string& file) {
  tables.clear();
  std::vector<double> z, phi;
  const std::uint64_t M = static_cast<std::uint64_t>(n_por_tab_max);
  // one warning for the map, not one per element: a mapper's map holds nothing but such laws
  std::uint64_t tabulated = 0, fewest = 0, most = 0;
  for (std::uint64_t i = 0; i < laws.size(); ++i) {
    const double* law = laws.law(i);
    if (law[0] == -2.0) {
      const std::uint64_t n = static_cast<std::uint64_t>(law[1]);
      fewest = tabulated == 0 ? n : std::min(fewest, n);
      most = tabulated == 0 ? n : std::max(most, n);
      ++tabulated;
    }
    mvDdpLevels::lawTable(law, reference[i], M, z, phi);
    tables.append(z, phi);
  }
  if (tabulated == 0) return;
  if (fewest == most)
    logWarn() << "Using pre-tabulated porosities. Number of vertical porosity levels changed to" << fewest << "for"
              << tabulated << "element(s) of" << file;
  else
    logWarn() << "Using pre-tabulated porosities. Number of vertical porosity levels changed to" << fewest << "to"
              << most << "for" << tabulated << "element(s) of" << file;
}

// ---------------------------------------------------------------------------------------------
// Initial state and parameter maps

void mvDdp::setInitialConditions() {
  logInfo() << "mvDdp::init - reading initial conditions";
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_initial_conditions_file), 3, cell_nb, names, values);
  const int missing = mvDdpState::initialState(names, values, tab_w, theta, q, r);
  theta_old.assign(cell_nb, 0.0);
  q_old.assign(cell_nb, 0.0);
  r_old.assign(cell_nb, 0.0);
  if (missing == 0) return;
  const char* missing_texts[3] = {"Could find neither h nor z in initial conditions. Stopping here.",
                                  "Could find neither q nor u in initial conditions. Stopping here.",
                                  "Could find neither r nor v in initial conditions. Stopping here."};
  logError() << missing_texts[missing - 1];
  logFatal(texts.initial_conditions);
}

void mvDdp::setBoussinesqParameter() {
  logInfo() << "mvDdp::init - reading Boussinesq coeff. map";
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_boussinesq_file), 1, cell_nb, names, values);
  boussinesq_coefficient = values[0];
  logInfo() << "           - Boussinesq coeff. map read \n";
}

void mvDdp::setMomentumDissipationParameters() {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_momentum_dissipation_parameters_map), 3, cell_nb,
                                names, values);
  momentum_dissipation_coeff_1 = values[0];
  momentum_dissipation_coeff_2 = values[1];
  momentum_dissipation_alpha.resize(cell_nb);
  momentum_dissipation_cos_alpha.resize(cell_nb);
  momentum_dissipation_sin_alpha.resize(cell_nb);
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double a = radians(values[2][i]);
    momentum_dissipation_alpha[i] = a;
    momentum_dissipation_cos_alpha[i] = std::cos(a);
    momentum_dissipation_sin_alpha[i] = std::sin(a);
  }
}

void mvDdp::checkParameterConsistency() {
  if (boussinesq_coefficient.size() != cell_nb) {
    logError() << "Boussinesq parameter contains " << static_cast<std::uint64_t>(boussinesq_coefficient.size())
               << " records, while cell number is " << cell_nb;
    logFatal(texts.consistency);
  }
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    if (!(boussinesq_coefficient[i] >= 1.0)) {
      logError() << "Cell =" << i << " - boussinesq coeff. should be >= 1 but is equal to "
                 << boussinesq_coefficient[i];
      logFatal(texts.consistency);
    }
    if (boussinesq_coefficient[i] > mvPorosityModel::boussinesq_max) {
      logError() << "Cell =" << i << " - boussinesq coeff. should be <= 10 but is equal to "
                 << boussinesq_coefficient[i];
      logFatal(texts.consistency);
    }
  }
  checkOptionConsistency();
  if (mvDdpState::checkPorosityTables(tab_w, tab_g_bnd, tab_g_int, cell_nb, edge_bnd_nb, edge_int_nb, edge_bnd_cell,
                                      edge_int_cell_l, edge_int_cell_r))
    logFatal(texts.consistency);
}

// ---------------------------------------------------------------------------------------------
// Results

std::vector<std::string> mvDdp::binaryResultNames() const {
  if (store_flag_kind == out::StoreFlag::none) return {};
  return mvDdpState::binaryNames(store_flag_kind == out::StoreFlag::all);
}

void mvDdp::storeResultMaps(const std::string& store_flag, double& time) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  const bool all = flag == out::StoreFlag::all;
  mvDdpState::resultColumns(all, cell_xg, cell_yg, tab_w, theta, q, r, map_columns);
  out::writeResultMap(*io, time, mvDdpState::mapNames(all), map_columns, static_cast<std::uint64_t>(n_decimal),
                      output_format_kind);
}

void mvDdp::storeResultProbes(double& time) {
  series_line.clear();
  out::appendNumber(series_line, time);
  series_line += '\t';
  for (std::uint64_t c : probe_cells) {
    double values[4];
    mvDdpState::probeValues(tab_w.row(c), theta[c], q[c], r[c], values);
    for (double v : values) {
      out::appendNumber(series_line, v);
      series_line += '\t';
    }
  }
  series_line += '\n';
  if (mvIO::writeTxtLine(probe_file, series_line) != 0) {
    logError() << "mvDdp::storeResultProbes - Exit Failure in mvIO::writeTxtLine \n";
    logError() << "can't write file " << io->absolutePath(mvFile::output_probes_file);
    logFatal(loc_store_probes);
  }
}

// ---------------------------------------------------------------------------------------------
// Log tables

void mvDdp::writeLogs() {
  writeLogSolver();
  writeLogBoussinesq();
  writeLogPorosity();
  writeLogEdgeFactors();
  if (friction_active) writeLogFriction();
  if (head_loss_active) writeLogSingularHeadLoss();
  if (wind_active) writeLogWind();
}

void mvDdp::writeLogSolver(const std::string*) {
  logInfo() << "mvDdp - writeLogSolver";
  if (mvMessage::outfile != nullptr) {
    // the listing of the run parameters as the stream writes them, in the model's order
    const auto text = [](const auto& value) {
      std::ostringstream s;
      s << value;
      return s.str();
    };
    const std::pair<const char*, std::string> items[] = {
        {"cfl_max", text(cfl_max)},
        {"div_corr_option", div_corr_option},
        {"dt_max", text(dt_max)},
        {"dt_map", text(dt_map)},
        {"dt_time_series", text(dt_time_series)},
        {"fr_max", text(fr_max)},
        {"h_min", text(h_min)},
        {"map_storage_mode", map_storage_mode},
        {"model_friction", model_friction},
        {"model_hyp", model_hyp},
        {"model_infiltration", model_infiltration},
        {"model_momentum_diffusion", model_momentum_diffusion},
        {"model_porosity_rainfall", model_porosity_rainfall},
        {"model_runoff", model_runoff},
        {"model_singular_head_loss", model_singular_head_loss},
        {"model_wind", model_wind},
        {"momentum_diffusion_coefficient", text(momentum_diffusion_coefficient)},
        {"n_it_div_max", text(static_cast<std::uint64_t>(n_it_div_max))},
        {"n_por_tab_max", text(static_cast<std::uint64_t>(n_por_tab_max))},
        {"negative_depth_detection", negative_depth_detection},
        {"num_scheme", num_scheme},
        {"t_0", text(t_0)},
        {"t_max", text(t_max)},
        {"topo_discretization", topo_discretization},
        {"v_max", text(v_max)}};
    std::ostream& o = *mvMessage::outfile;
    for (const auto& item : items) out::listingLine(o, item.first, item.second);
    for (std::uint64_t k = 0; k < probe_names.size(); ++k)
      out::listingLine(o, "probe name, x, y", probe_names[k] + "\t" + text(probe_x[k]) + "\t" + text(probe_y[k]));
    o.flush();
  }
  logInfo() << "mvDdp - writeLogSolver done";
}

void mvDdp::writeLogBoussinesq() {
  logInfo() << "mvSp - writeLogBoussinesq";
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addFixedColumn("Boussinesq_coefficient", cell_nb, boussinesq_coefficient, names, columns);
  mvIO::createFileMapString(io->absolutePath("log/Boussinesq_log_file.txt"), names, columns);
  logInfo() << "mvSp - writeLogBoussinesq done";
}

void mvDdp::writeLogPorosity() {
  if (mvDdpState::writeLogPorosity(*io, tab_w, tab_g_bnd, tab_g_int, cell_xg, cell_yg, edge_bnd_xm, edge_bnd_ym,
                                   edge_int_xm, edge_int_ym))
    logFatal(loc_write_log_porosity);
}

void mvDdp::writeLogEdgeFactors() {
  logInfo() << "mvSp - writeLogEdgeFactors";
  fillFactorTable();
  // Both tables carry the edge's midpoint elevation as their third column.
  const auto table = [&](const char* idx_name, std::uint64_t nb, const std::vector<double>& xm,
                         const std::vector<double>& ym, const std::vector<double>& zm,
                         const std::vector<std::pair<const char*, const std::vector<double>*>>& factors,
                         const std::string& file) {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> columns;
    out::elementColumns(idx_name, nb, xm, ym, names, columns);
    std::vector<std::string> z_column;
    z_column.reserve(nb);
    for (std::uint64_t i = 0; i < nb; ++i) z_column.push_back(out::fixed6(zm[i]));
    names.insert(names.begin() + 2, "z");
    columns.insert(columns.begin() + 2, std::move(z_column));
    for (const auto& f : factors) out::addFixedColumn(f.first, nb, *f.second, names, columns);
    mvIO::createFileMapString(io->absolutePath(file), names, columns);
  };
  // the column of fact_3_F2 carries the label "fact_1_F1", as the table always has
  table("idx_edge", edge_bnd_nb, edge_bnd_xm, edge_bnd_ym, edge_bnd_zm,
        {{"fact_1_F1", &fact_1_F1},
         {"fact_2_F2", &fact_2_F2},
         {"fact_2_F3", &fact_2_F3},
         {"fact_2_S2", &fact_2_S2},
         {"fact_1_F1", &fact_3_F2},
         {"fact_3_F3", &fact_3_F3},
         {"fact_3_S2", &fact_3_S2}},
        mvFile::log_edge_bnd_factors_file);
  table("idx_edge_int", edge_int_nb, edge_int_xm, edge_int_ym, edge_int_zm,
        {{"fact_1_F1_L", &fact_1_F1_L},
         {"fact_1_F1_R", &fact_1_F1_R},
         {"fact_2_F2_L", &fact_2_F2_L},
         {"fact_2_F2_R", &fact_2_F2_R},
         {"fact_2_F3_L", &fact_2_F3_L},
         {"fact_2_F3_R", &fact_2_F3_R},
         {"fact_2_S2_L", &fact_2_S2_L},
         {"fact_2_S2_R", &fact_2_S2_R},
         {"fact_1_F1_L", &fact_3_F2_L},
         {"fact_1_F1_R", &fact_3_F2_R},
         {"fact_3_F3_L", &fact_3_F3_L},
         {"fact_3_F3_R", &fact_3_F3_R},
         {"fact_3_S2_L", &fact_3_S2_L},
         {"fact_3_S2_R", &fact_3_S2_R}},
        mvFile::log_edge_int_factors_file);
  freeFactorTable();
  logInfo() << "mvSp - writeLogEdgeFactors done";
}
