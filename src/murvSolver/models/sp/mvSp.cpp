#include "murvSolver/models/sp/mvSp.h"

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace {

constexpr const char* unit_path = "src/murvSolver/models/sp/mvSp";
constexpr const char* hyp_path = "src/murvSolver/models/sp/mvSpHyp";
constexpr mvSourceLoc loc_consistency{unit_path, "checkParameterConsistency", 1335};

// The texts and fatal locations of the shared steps, as the single-porosity model gives them.
const mvModelTexts sp_texts = [] {
  mvModelTexts t{};
  t.name = "mvSp";
  t.tag = "SP";
  t.unit_path = unit_path;
  t.init_bnd_flux_file = {unit_path, "init", 798};
  t.init_qsection_file = {unit_path, "init", 818};
  t.cell_area = {unit_path, "init", 777};
  t.initial_conditions = {unit_path, "setInitialConditions", 1060};
  t.friction_option = {unit_path, "setFrictionParameters", 1158};
  t.runoff_option = {unit_path, "setRunoffParameters", 1241};
  t.infiltration_option = {unit_path, "setInfiltrationParameters", 1280};
  t.consistency = loc_consistency;
  t.time_step = {unit_path, "execute", 1392};
  t.negative_depth = {hyp_path, "hypCompute", 193};
  t.scheme_choice = {hyp_path, "hypComputeLRStates", 416};
  t.div_corr_choice = {hyp_path, "hypDivCorr", 526};
  t.friction = {"src/murvSolver/models/sp/mvSpSourceFriction", "sourceFriction", 34};
  t.wind = {"src/murvSolver/models/sp/mvSpSourceWind", "sourceWind", 42};
  t.negative_step = "Negative Time step in CFL limiting!  deltat :";
  // the storage clock as in the local-inertia model
  t.storage_clock_before_check = true;
  t.porosity_columns = true;
  t.boundary_types = "h z q fr";
  return t;
}();

}  // namespace

template <>
mvParent* mvMake<mvModelId::sp>() {
  return new mvSp();
}

mvSp::mvSp() : mvSp(mvModels::row(mvModelId::sp), sp_texts) {}

const mvModelTexts& mvSp::fixedTexts() { return sp_texts; }

mvSp::mvSp(const mvModelRow& row, const mvModelTexts& model_texts)
    : mvFlowModel(row, model_texts), model_porosity_rainfall("water_only"), phi_min(mvConstants::eps) {
  // the sides of the internal edges take the celerity and 1 / h of each cell, formed once per step
  work.celerities = true;
  steps_over_active_parts = true;
  work.inverse_depths = true;
  // its kept state lives in their room between the balance and the end of its correction
  work.kept_state_in_work = true;
}

void mvSp::importAttributesFromSolverParam(mvSolverParam* param) {
  importSharedAttributes(param);
  model_porosity_rainfall = param->getModelPorosityRainfall();
  phi_min = param->getPhiMin();
}

// ---------------------------------------------------------------------------------------------
// Set-up

mvSourceTerm::RainArea mvSp::rainArea() const {
  using Area = mvSourceTerm::RainArea;
  return model_porosity_rainfall == "everywhere"   ? Area::wholeCell
         : model_porosity_rainfall == "water_only" ? Area::water
                                                   : Area::nowhere;
}

void mvSp::setModelParameters() {
  // both maps are read in every run, whatever the options
  setBoussinesqParameter();
  setPorosityParameter();
}

void mvSp::setBoussinesqParameter() {
  mvPorosityModel::readBoussinesqMap(*io, texts.name, cell_nb, boussinesq_coefficient);
}

void mvSp::setPorosityParameter() {
  mvPorosityModel::readCellMap(*io, mvFile::input_sp_porosity_cell_file,
                               std::string(texts.name) + "::init - reading porosity map",
                               "           - porosity read \n", cell_nb, porosity_cell);
  // the speeds of the stored maps, for the cells nearly closed
  results.maxima().size(cell_nb, false);
}

void mvSp::computeEdgeFactors() {
  // each side's factors divide by the porosity of its cell; a solid cell gets none
  factors.porosity = {&porosity_cell, phi_min};
  mvFlowModel::computeEdgeFactors();
}

void mvSp::checkParameterConsistency() {
  mvPorosityModel::checkBoussinesq(*io, boussinesq_coefficient, cell_nb, loc_consistency);
  checkFrictionInfiltrationConsistency();
  mvPorosityModel::checkCellPorosity(*io, mvFile::input_sp_porosity_cell_file, "Porosity parameter contains ",
                                     porosity_cell, cell_nb, loc_consistency);
  checkRunoffHeadLossWindConsistency();
  mvPorosityModel::reportSlivers(*io, {{mvFile::input_sp_porosity_cell_file, "cell", porosity_cell}}, &phi_min);
}

// ---------------------------------------------------------------------------------------------
// Results and log tables

void mvSp::writeLogs() {
  writeLogSolver(&model_porosity_rainfall);
  writeLogBoussinesq();
  writeLogPorosity();
  writeLogEdgeFactors();
  writeLogOptions();
}

void mvSp::writeLogBoussinesq() {
  mvPorosityModel::writeLogBoussinesq(*io, cell_nb, cell_xg, cell_yg, boussinesq_coefficient);
}

void mvSp::writeLogPorosity() {
  logInfo() << std::string(texts.name) + " - writeLogPorosity";
  mvPorosityModel::writeCellLogTable(*io, mvFile::log_sp_porosity_cell_file, "porosity_cell", cell_nb, cell_xg, cell_yg,
                                     porosity_cell);
  logInfo() << std::string(texts.name) + " - writeLogPorosity done";
}
