// The dual-integral-porosity model: its texts and fatal locations, its set-up (porosity,
// Boussinesq and dissipation maps, their checks, log tables). The time loop, the result stores
// and every shared step are those of mvFlowModel.

#include "murvSolver/models/dip/mvDip.h"

#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace {

using ULL = unsigned long long;

// Fatal locations, as the model's messages give them.
constexpr const char* unit_path = "src\\murvSolver\\models\\dip\\mvDip";
constexpr mvSourceLoc loc_bnd_flux_file{unit_path, "init", 864};
constexpr mvSourceLoc loc_qsection_file{unit_path, "init", 884};
constexpr mvSourceLoc loc_cell_area{unit_path, "init", 842};
constexpr mvSourceLoc loc_initial{unit_path, "setInitialConditions", 1003};
constexpr mvSourceLoc loc_friction_option{unit_path, "setFrictionParameters", 1069};
constexpr mvSourceLoc loc_runoff_option{unit_path, "setRunoffParameters", 1175};
constexpr mvSourceLoc loc_infiltration_option{unit_path, "setInfiltrationParameters", 1135};
constexpr mvSourceLoc loc_consistency{unit_path, "checkParameterConsistency", 1262};
constexpr mvSourceLoc loc_time_step{unit_path, "execute", 712};
constexpr mvSourceLoc loc_negative_depth{"src\\murvSolver\\models\\dip\\mvDipHyp", "hypCompute", 221};
constexpr mvSourceLoc loc_friction{unit_path, "sourceFriction", 1432};
constexpr mvSourceLoc loc_wind{unit_path, "sourceWind", 1515};

// The texts and fatal locations of the shared steps, as the DIP model gives them.
const mvModelTexts dip_texts = [] {
  mvModelTexts t{};
  t.name = "mvDip";
  t.tag = "DIP";
  t.unit_path = unit_path;
  t.init_bnd_flux_file = loc_bnd_flux_file;
  t.init_qsection_file = loc_qsection_file;
  t.cell_area = loc_cell_area;
  t.initial_conditions = loc_initial;
  t.friction_option = loc_friction_option;
  t.runoff_option = loc_runoff_option;
  t.infiltration_option = loc_infiltration_option;
  t.consistency = loc_consistency;
  t.time_step = loc_time_step;
  t.negative_depth = loc_negative_depth;
  t.scheme_choice = {"src\\murvSolver\\models\\dip\\mvDipHyp", "hypComputeLRStates", 491};
  t.div_corr_choice = {"src\\murvSolver\\models\\dip\\mvDipHyp", "hypDivCorr", 601};
  t.friction = loc_friction;
  t.wind = loc_wind;
  t.negative_step = "Negative Time step in CFL limiting!  deltat :";
  t.storage_clock_before_check = true;
  // its edge-factor and option tables speak as the single-porosity model's
  t.log_tables = "mvSp";
  t.porosity_columns = true;
  t.head_loss_closing_line = false;
  t.edge_factor_lines = false;
  t.boundary_types = "h z q phiWq fr";
  return t;
}();

}  // namespace

mvDip::mvDip() : mvDip(mvModels::row(mvModelId::dip), dip_texts) {}

const mvModelTexts& mvDip::fixedTexts() { return dip_texts; }

mvDip::mvDip(const mvModelRow& row, const mvModelTexts& model_texts)
    : mvFlowModel(row, model_texts),
      force_boundary_phi_gamma(false),
      phi_min(mvConstants::eps),
      model_porosity_rainfall("water_only"),
      momentum_diffusion_max_iter(0),
      momentum_diffusion_tolerance(0.0),
      dissipation_active(false) {
  // the sides of the internal edges take 1 / h of each cell, formed once per step
  work.inverse_depths = true;
  steps_over_active_parts = true;
}

void mvDip::importAttributesFromSolverParam(mvSolverParam* param) {
  force_boundary_phi_gamma = param->getForceBoundaryPhiGamma();
  model_momentum_dissipation = param->getModelMomentumDissipation();
  model_porosity_rainfall = param->getModelPorosityRainfall();
  momentum_diffusion_max_iter = static_cast<std::uint64_t>(param->getMomentumDiffMaxIter());
  momentum_diffusion_tolerance = param->getMomentumDiffConvergenceEps();
  phi_min = param->getPhiMin();
  importSharedAttributes(param);
}

// ---------------------------------------------------------------------------------------------
// Set-up

// The model's own maps: Boussinesq and porosities before the friction map, the dissipation map
// after it, the transport set-up after the other option maps.
void mvDip::setModelParameters() {
  // the parabolic factors are prepared in every run, as the diffusion option may not be set
  if (!diffusion.active) setParabParameters();
  mvPorosityModel::readBoussinesqMap(*io, texts.name, cell_nb, boussinesq_coefficient);
  setPorosityParameters();
}

void mvDip::setModelParametersAfterFriction() {
  logInfo() << "mvDip::init - model_momentum_dssipation = " << model_momentum_dissipation;
  dissipation_active = model_momentum_dissipation == "active";
  if (model_momentum_dissipation != "none") mvPorosityModel::readDissipationMap(*io, cell_nb, dissipation);
}

// Sets up nothing that a step reads: its two lines only.
void mvDip::setModelParametersAfterOptions() {
  logInfo() << "mvDip::init - setting up transport diffusion parameters";
  logInfo() << "             - transport diffusion parameters set up \n";
}

void mvDip::setPorosityParameters() {
  const char* const done_1 = "                             - 1/3 done";
  mvPorosityModel::readCellMap(*io, mvFile::input_dip_porosity_cell_file,
                               "mvDip::setPorosityParameters - 1/3 - reading cell porosity map", done_1, cell_nb,
                               phi_omega);
  mvPorosityModel::readCellMap(*io, mvFile::input_dip_porosity_edge_bnd_file,
                               "mvDip::setPorosityParameters - 2/3 - reading edge_bnd porosity map",
                               "                             - 2/3 done", edge_bnd_nb, phi_gamma_bnd);
  mvPorosityModel::readCellMap(*io, mvFile::input_dip_porosity_edge_int_file,
                               "mvDip::setPorosityParameters - 3/3 - reading edge_int porosity map",
                               "                             - 3/3 done", edge_int_nb, phi_gamma_int);
  // the balance divides the fluxes by the cell porosity; a blocked cell gets no factor
  factors.porosity = {&phi_omega, phi_min};
  // the speeds of the stored maps, for the cells nearly closed
  results.maxima().size(cell_nb, false);
}

void mvDip::checkParameterConsistency() {
  mvPorosityModel::checkBoussinesq(*io, boussinesq_coefficient, cell_nb, loc_consistency);
  checkFrictionInfiltrationConsistency();
  mvPorosityModel::checkCellPorosity(*io, mvFile::input_dip_porosity_cell_file, "Cell porosity parameter contains ",
                                     phi_omega, cell_nb, loc_consistency);
  checkEdgePorosities();
  checkRunoffHeadLossWindConsistency();
  mvPorosityModel::reportSlivers(*io,
                                 {{mvFile::input_dip_porosity_cell_file, "cell", phi_omega},
                                  {mvFile::input_dip_porosity_edge_bnd_file, "boundary edge", phi_gamma_bnd},
                                  {mvFile::input_dip_porosity_edge_int_file, "internal edge", phi_gamma_int}},
                                 &phi_min);
}

namespace {
// An edge porosity above phi_min but below 1e-16 leaves the edge open, yet the flux through it
// cannot be computed: the run would stop at the step the water reaches it ("specificForce : phiG
// is < small", at the first step for a boundary edge), after output\ was emptied. Refused here
// (the first edge of the map, and how many more), where the map's line is known.
bool refuseTooSmallEdgePorosities(const mvIO& io, const std::string& file, const char* what,
                                  const std::vector<double>& phi, double phi_min) {
  std::uint64_t count = 0;
  for (std::uint64_t k = 0; k < phi.size(); ++k) {
    if (!(phi[k] > phi_min && phi[k] < mvConstants::eps)) continue;
    if (count++ != 0) continue;
    logError() << what << "=" << static_cast<ULL>(k) << " - porosity =" << phi[k] << "is above phi_min =" << phi_min
               << "but below 1e-16: the flow through it cannot be computed";
    mvPorosityModel::reportMapLine(io, file, k);
  }
  if (count > 1) logError() << "  and" << count - 1 << "more edge(s) of" << file << "alike";
  if (count != 0)
    logError() << "  raise phi_min (input.solv) to 1e-16 or more to make such edges solid, or give them the porosity 0";
  return count != 0;
}
}  // namespace

// Edge porosities in [0, 1], none above the porosity of a cell beside it, none open but too small
// for a flux, and a boundary edge as open as the internal edges of its cell (unless forced):
// every faulty edge is reported, then the run stops.
void mvDip::checkEdgePorosities() {
  if (phi_gamma_bnd.size() != edge_bnd_nb) {
    logError() << "Edge_bnd porosity parameter contains " << static_cast<ULL>(phi_gamma_bnd.size())
               << " records, while boundary edge number is " << static_cast<ULL>(edge_bnd_nb);
    logFatal(loc_consistency);
  }
  bool failed = false;
  for (std::uint64_t k = 0; k < edge_bnd_nb; ++k) {
    const double phi = phi_gamma_bnd[k];
    const std::uint64_t c = edge_bnd_cell[k];
    if (!(phi >= 0.0 && phi <= 1.0)) {
      logError() << "Boundary edge =" << static_cast<ULL>(k) << " - porosity should belong to [0,1] but is equal to "
                 << phi;
      mvPorosityModel::reportMapLine(*io, mvFile::input_dip_porosity_edge_bnd_file, k);
      failed = true;
    }
    if (phi > phi_omega[c]) {
      logError() << "Boundary edge =" << static_cast<ULL>(k) << " - porosity = " << phi << "larger than cell porosity "
                 << phi_omega[c];
      failed = true;
    }
    if (force_boundary_phi_gamma) continue;
    for (std::uint64_t j = cell_edges_int_offset[c]; j < cell_edges_int_offset[c + 1]; ++j) {
      const double inner = phi_gamma_int[cell_edges_int[j]];
      if (std::fabs(phi - inner) > mvConstants::eps) {
        logError() << "Boundary edge =" << static_cast<ULL>(k) << " - porosity = " << phi
                   << "different than internal edge porosity " << inner;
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
    if (!(phi >= 0.0 && phi <= 1.0)) {
      logError() << "Internal edge =" << static_cast<ULL>(e) << " - porosity should belong to [0,1] but is equal to "
                 << phi;
      mvPorosityModel::reportMapLine(*io, mvFile::input_dip_porosity_edge_int_file, e);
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
  failed = refuseTooSmallEdgePorosities(*io, mvFile::input_dip_porosity_edge_bnd_file, "Boundary edge", phi_gamma_bnd,
                                        phi_min) ||
           failed;
  failed = refuseTooSmallEdgePorosities(*io, mvFile::input_dip_porosity_edge_int_file, "Internal edge", phi_gamma_int,
                                        phi_min) ||
           failed;
  if (failed) logFatal(loc_consistency);
}

void mvDip::writeLogs() {
  writeLogSolver(&model_porosity_rainfall);
  mvPorosityModel::writeLogBoussinesq(*io, cell_nb, cell_xg, cell_yg, boussinesq_coefficient);
  writeLogPorosity();
  writeLogEdgeFactors();
  writeLogOptions();
}

void mvDip::writeLogPorosity() {
  namespace out = mvModelOutput;
  logInfo() << "mvDip - writeLogPorosity";
  mvPorosityModel::writeCellLogTable(*io, mvFile::log_dip_porosity_cell_file, "phi_Omega", cell_nb, cell_xg, cell_yg,
                                     phi_omega);
  // each edge with the porosity of its cell(s)
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  std::vector<double> right(edge_bnd_nb);
  for (std::uint64_t k = 0; k < edge_bnd_nb; ++k) right[k] = phi_omega[edge_bnd_cell[k]];
  out::elementColumns("idx_edge", edge_bnd_nb, edge_bnd_xm, edge_bnd_ym, names, columns);
  out::addFixedColumn("phi_Gamma", edge_bnd_nb, phi_gamma_bnd, names, columns);
  out::addFixedColumn("phi_Omega_R", edge_bnd_nb, right, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_dip_porosity_edge_bnd_file), names, columns);

  std::vector<double> left(edge_int_nb);
  right.resize(edge_int_nb);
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

// The factory's maker of the model.
template <>
mvParent* mvMake<mvModelId::dip>() {
  return new mvDip();
}
