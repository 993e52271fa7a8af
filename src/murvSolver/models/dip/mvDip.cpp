// The dual-integral-porosity model: its texts and fatal locations, its set-up (porosity,
// Boussinesq and dissipation maps, their checks, log tables) and its result columns. The time
// loop and every shared step are those of mvFlowModel.

#include "murvSolver/models/dip/mvDip.h"

#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvBoussinesq.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"

namespace {

using ULL = unsigned long long;

const char* const unit_path = "src\\murvSolver\\models\\dip\\mvDip";
const char* const hyp_path = "src\\murvSolver\\models\\dip\\mvDipHyp";
constexpr mvSourceLoc loc_consistency{unit_path, "checkParameterConsistency", 1262};

// The texts and fatal locations of the shared steps, as the DIP model gives them.
const mvModelSpec dip_spec{
    "mvDip",
    "DIP",
    {unit_path, "init", 864},                        // init_bnd_flux_file
    {unit_path, "init", 884},                        // init_qsection_file
    {unit_path, "init", 842},                        // cell_area
    {unit_path, "setInitialConditions", 1003},       // initial_conditions
    {unit_path, "setFrictionParameters", 1069},      // friction_option
    {unit_path, "setRunoffParameters", 1175},        // runoff_option
    {unit_path, "setInfiltrationParameters", 1135},  // infiltration_option
    loc_consistency,                                 // consistency
    {unit_path, "execute", 712},                     // time_step
    {hyp_path, "hypCompute", 221},                   // negative_depth
    {unit_path, "sourceFriction", 1432},             // friction
    {unit_path, "sourceWind", 1515},                 // wind
    "Negative Time step in CFL limiting!  deltat :", // negative_step
    ")         ",                                    // probe_closing
    true,                                            // storage_clock_before_check
    "mvSp",                                          // log_tables
};

}  // namespace

mvParent* mvMakeDip() { return new mvDip(); }

mvDip::mvDip()
    : mvFlowModel(dip_spec),
      force_boundary_phi_gamma(false),
      phi_min(0.0),
      momentum_diffusion_max_iter(0),
      momentum_diffusion_tolerance(0.0),
      dissipation_active(false) {}

mvDip::~mvDip() = default;

void mvDip::importAttributesFromSolverParam(mvSolverParam* param) {
  importSharedAttributes(param);
  force_boundary_phi_gamma = param->getForceBoundaryPhiGamma();
  model_momentum_dissipation = param->getModelMomentumDissipation();
  model_porosity_rainfall = param->getModelPorosityRainfall();
  momentum_diffusion_max_iter = static_cast<std::uint64_t>(param->getMomentumDiffMaxIter());
  momentum_diffusion_tolerance = param->getMomentumDiffConvergenceEps();
  phi_min = param->getPhiMin();
}

bool mvDip::init(mvMesh* mesh) { return initModel(*this, mesh); }

bool mvDip::execute() { return runTimeLoop(*this); }

// ---------------------------------------------------------------------------------------------
// Set-up

std::vector<std::string> mvDip::binaryResultNames() const {
  std::vector<std::string> names = mvModelOutput::hydroBinaryNames(store_flag_kind);
  if (store_flag_kind == mvModelOutput::StoreFlag::all)
    for (const char* n : {"phi_by_water_depth", "phi_by_unit_discharge_x", "phi_by_unit_discharge_y",
                          "phi_by_unit_discharge_norm"})
      names.push_back(n);
  return names;
}

void mvDip::setInitialConditions() { readInitialConditionsMap(); }

void mvDip::setBoundaryKinds() {
  mvFlowModel::setBoundaryKinds();
  edge_bnd_dip_kind.assign(edge_bnd_nb, mvDipKernels::bcUnknown);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::string type = edge_bnd_bc[i]->getBCType();
    mvDipKernels::BcKind kind = mvDipKernels::bcUnknown;
    if (type == "h") kind = mvDipKernels::bcH;
    if (type == "z") kind = mvDipKernels::bcZ;
    if (type == "q") kind = mvDipKernels::bcQ;
    if (type == "phiWq") kind = mvDipKernels::bcPhiWq;
    if (type == "fr") kind = mvDipKernels::bcFr;
    edge_bnd_dip_kind[i] = kind;
  }
}

void mvDip::setModelParameters() {
  setBoussinesqParameter();
  setPorosityParameters();
  logInfo() << "mvDip::init - model_momentum_dssipation = " << model_momentum_dissipation;
  dissipation_active = model_momentum_dissipation == "active";
  if (model_momentum_dissipation != "none") setMomentumDissipationParameters();
  setTransportDiffusionParameters();
}

void mvDip::setBoussinesqParameter() { mvBoussinesq::readMap(*io, spec.name, cell_nb, boussinesq_coefficient); }

void mvDip::setPorosityParameters() {
  struct Map {
    const char* opening;
    const std::string* file;
    std::uint64_t count;
    std::vector<double>* member;
    const char* closing;
  };
  const Map maps[] = {
      {"mvDip::setPorosityParameters - 1/3 - reading cell porosity map", &mvFile::input_dip_porosity_cell_file,
       cell_nb, &phi_omega, "                             - 1/3 done"},
      {"mvDip::setPorosityParameters - 2/3 - reading edge_bnd porosity map",
       &mvFile::input_dip_porosity_edge_bnd_file, edge_bnd_nb, &phi_gamma_bnd, "                             - 2/3 done"},
      {"mvDip::setPorosityParameters - 3/3 - reading edge_int porosity map",
       &mvFile::input_dip_porosity_edge_int_file, edge_int_nb, &phi_gamma_int, "                             - 3/3 done"},
  };
  for (const Map& m : maps) {
    logInfo() << m.opening;
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    mvIO::readVectorParameterFile(io->absolutePath(*m.file), 1, m.count, names, values);
    *m.member = values[0];
    logInfo() << m.closing;
  }
  // the balance divides the fluxes by the cell porosity; a blocked cell gets no factor
  factor_porosity = {&phi_omega, phi_min};
}

void mvDip::setMomentumDissipationParameters() {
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
    const double alpha = mvSourceSteps::degreesToRadians(values[2][i]);
    momentum_dissipation_alpha[i] = alpha;
    momentum_dissipation_cos_alpha[i] = std::cos(alpha);
    momentum_dissipation_sin_alpha[i] = std::sin(alpha);
  }
}

void mvDip::setTransportDiffusionParameters() {
  logInfo() << "mvDip::init - setting up transport diffusion parameters";
  logInfo() << "             - transport diffusion parameters set up \n";
}

void mvDip::computeEdgeFactors() {
  factor_porosity = {&phi_omega, phi_min};
  mvFlowModel::computeEdgeFactors();
}

void mvDip::checkParameterConsistency() {
  mvBoussinesq::check(boussinesq_coefficient, cell_nb, loc_consistency);
  if (phi_omega.size() != cell_nb) {
    logError() << "Cell porosity parameter contains " << static_cast<ULL>(phi_omega.size())
               << " records, while cell number is " << static_cast<ULL>(cell_nb);
    logFatal(loc_consistency);
  }
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    if (phi_omega[i] < 0.0 || phi_omega[i] > 1.0) {
      logError() << "Cell =" << static_cast<ULL>(i) << " - porosity should belong to [0,1] but is equal to "
                 << phi_omega[i];
      logFatal(loc_consistency);
    }
  }
  if (phi_gamma_bnd.size() != edge_bnd_nb) {
    logError() << "Edge_bnd porosity parameter contains " << static_cast<ULL>(phi_gamma_bnd.size())
               << " records, while boundary edge number is " << static_cast<ULL>(edge_bnd_nb);
    logFatal(loc_consistency);
  }
  bool failed = false;
  for (std::uint64_t k = 0; k < edge_bnd_nb; ++k) {
    const double phi = phi_gamma_bnd[k];
    const std::uint64_t c = edge_bnd_cell[k];
    if (phi < 0.0 || phi > 1.0) {
      logError() << "Boundary edge =" << static_cast<ULL>(k) << " - porosity should belong to [0,1] but is equal to "
                 << phi;
      failed = true;
    }
    if (phi > phi_omega[c]) {
      logError() << "Boundary edge =" << static_cast<ULL>(k) << " - porosity = " << phi
                 << "larger than cell porosity " << phi_omega[c];
      failed = true;
    }
    if (force_boundary_phi_gamma) continue;
    for (std::uint64_t j = cell_edges_int_offset[c]; j < cell_edges_int_offset[c + 1]; ++j) {
      const std::uint64_t e = cell_edges_int[j];
      if (std::fabs(phi - phi_gamma_int[e]) > 1e-16) {
        logError() << "Boundary edge =" << static_cast<ULL>(k) << " - porosity = " << phi
                   << "different than internal edge porosity " << phi_gamma_int[e];
        logError() << "This error can be ignored with parameter 'force_boundary_phi_gamma' set to '1'";
        failed = true;
      }
    }
  }
  if (phi_gamma_int.size() != edge_int_nb) {
    logError() << "Edge_int porosity parameter contains " << static_cast<ULL>(phi_gamma_int.size())
               << " records, while internal edge number is " << static_cast<ULL>(edge_int_nb);
    logFatal(loc_consistency);
  }
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    const double phi = phi_gamma_int[e];
    if (phi < 0.0 || phi > 1.0) {
      logError() << "Internal edge =" << static_cast<ULL>(e) << " - porosity should belong to [0,1] but is equal to "
                 << phi;
      failed = true;
    }
    const double left = phi_omega[edge_int_cell_l[e]], right = phi_omega[edge_int_cell_r[e]];
    if (phi > left) {
      logError() << "Internal edge =" << static_cast<ULL>(e) << " - porosity = " << phi
                 << "larger than LHS cell porosity " << left;
      failed = true;
    }
    if (phi > right) {
      logError() << "Internal edge =" << static_cast<ULL>(e) << " - porosity = " << phi
                 << "larger than RHS cell porosity " << right;
      failed = true;
    }
  }
  if (failed) logFatal(loc_consistency);
  checkOptionConsistency();
}

void mvDip::writeLogs() {
  writeLogSolver();
  writeLogBoussinesq();
  writeLogPorosity();
  writeLogEdgeFactors();
  writeLogOptions();
}

void mvDip::writeLogBoussinesq() { mvBoussinesq::writeLog(*io, cell_xg, cell_yg, boussinesq_coefficient); }

void mvDip::writeLogPorosity() {
  namespace out = mvModelOutput;
  logInfo() << "mvDip - writeLogPorosity";
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addFixedColumn("phi_Omega", cell_nb, phi_omega, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_dip_porosity_cell_file), names, columns);

  // the porosity of each edge's cell(s), gathered into per-edge columns
  std::vector<double> side(edge_bnd_nb);
  for (std::uint64_t k = 0; k < edge_bnd_nb; ++k) side[k] = phi_omega[edge_bnd_cell[k]];
  out::elementColumns("idx_edge", edge_bnd_nb, edge_bnd_xm, edge_bnd_ym, names, columns);
  out::addFixedColumn("phi_Gamma", edge_bnd_nb, phi_gamma_bnd, names, columns);
  out::addFixedColumn("phi_Omega_R", edge_bnd_nb, side, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_dip_porosity_edge_bnd_file), names, columns);

  std::vector<double> left(edge_int_nb), right(edge_int_nb);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    left[e] = phi_omega[edge_int_cell_l[e]];
    right[e] = phi_omega[edge_int_cell_r[e]];
  }
  out::elementColumns("idx_edge", edge_int_nb, edge_int_xm, edge_int_ym, names, columns);
  out::addFixedColumn("phi_Gamma", edge_int_nb, phi_gamma_int, names, columns);
  out::addFixedColumn("phi_Omega_L", edge_int_nb, left, names, columns);
  out::addFixedColumn("phi_Omega_R", edge_int_nb, right, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_dip_porosity_edge_int_file), names, columns);
  logInfo() << "mvDip - writeLogPorosity done";
}

// ---------------------------------------------------------------------------------------------
// Results

void mvDip::storeResultMaps(const std::string& store_flag, double& time) {
  const mvModelOutput::StoreFlag flag = mvModelOutput::storeFlagOf(store_flag);
  if (flag == mvModelOutput::StoreFlag::none) return;
  map_names = mvModelOutput::hydroMapNames(flag);
  mvModelOutput::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, map_columns);
  if (flag == mvModelOutput::StoreFlag::all) {
    // the water of the pores: depth and discharges times the cell porosity (the norm is kept
    // as it is, not weighted)
    map_columns.resize(18);
    for (std::size_t k = 14; k < 18; ++k) map_columns[k].resize(cell_nb);
    for (std::uint64_t i = 0; i < cell_nb; ++i) {
      map_columns[14][i] = h[i] * phi_omega[i];
      map_columns[15][i] = q[i] * phi_omega[i];
      map_columns[16][i] = r[i] * phi_omega[i];
      map_columns[17][i] = map_columns[6][i];
    }
    for (const char* n : {"phi_by_water_depth", "phi_by_unit_discharge_x", "phi_by_unit_discharge_y",
                          "phi_by_unit_discharge_norm"})
      map_names.push_back(n);
  }
  mvModelOutput::writeResultMap(*io, time, map_names, map_columns, static_cast<std::uint64_t>(n_decimal),
                                output_format_kind);
}
