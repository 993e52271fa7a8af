#include "murvSolver/models/sp/mvSp.h"

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace {

const char* const unit_path = "src/murvSolver/models/sp/mvSp";
const char* const hyp_path = "src/murvSolver/models/sp/mvSpHyp";
constexpr mvSourceLoc loc_consistency{unit_path, "checkParameterConsistency", 1335};

// The texts and fatal locations of the shared steps, as the single-porosity model gives them.
mvModelSpec spSpec() {
  auto at = [](const char* function, int line) { return mvSourceLoc{unit_path, function, line}; };
  mvModelSpec s{};
  s.name = "mvSp";
  s.tag = "SP";
  s.init_bnd_flux_file = at("init", 798);
  s.init_qsection_file = at("init", 818);
  s.cell_area = at("init", 777);
  s.initial_conditions = at("setInitialConditions", 1060);
  s.friction_option = at("setFrictionParameters", 1158);
  s.runoff_option = at("setRunoffParameters", 1241);
  s.infiltration_option = at("setInfiltrationParameters", 1280);
  s.consistency = loc_consistency;
  s.time_step = at("execute", 1392);
  s.negative_depth = {hyp_path, "hypCompute", 193};
  s.friction = {"src/murvSolver/models/sp/mvSpSourceFriction", "sourceFriction", 34};
  s.wind = {"src/murvSolver/models/sp/mvSpSourceWind", "sourceWind", 42};
  s.negative_step = "Negative Time step in CFL limiting!  deltat :";
  // the probe progress line and the storage clock as in the local-inertia model
  s.probe_closing = ")         ";
  s.storage_clock_before_check = true;
  s.porosity_columns = true;
  return s;
}
const mvModelSpec sp_spec = spSpec();

}  // namespace

mvParent* mvMakeSp() { return new mvSp(); }

mvSp::mvSp()
    : mvFlowModel(sp_spec),
      model_porosity_rainfall("water_only"),
      rain_area(RainArea::waterOnly),
      runoff_handled(true),
      phi_min(1e-16) {}

// The shared road: the set-up of every model with the steps below, and the time loop.
bool mvSp::init(mvMesh* mesh) { return initModel(*this, mesh); }
bool mvSp::execute() { return runTimeLoop(*this); }

void mvSp::importAttributesFromSolverParam(mvSolverParam* param) {
  importSharedAttributes(param);
  model_porosity_rainfall = param->getModelPorosityRainfall();
  phi_min = param->getPhiMin();
}

// ---------------------------------------------------------------------------------------------
// Set-up

void mvSp::setInitialConditions() {
  // no hot start: always the initial-conditions map, its depth that of the water
  readInitialConditionsMap();
  startNegativeDepthsDry();
}

void mvSp::setModelParameters() {
  rain_area = model_porosity_rainfall == "everywhere"   ? RainArea::everywhere
              : model_porosity_rainfall == "water_only" ? RainArea::waterOnly
                                                        : RainArea::neither;
  mvSourceSteps::RunoffKind kind;
  runoff_handled = !runoff_active || mvSourceSteps::runoffKindFromText(model_runoff, kind);
  // both maps are read in every run, whatever the options
  setBoussinesqParameter();
  setPorosityParameter();
}

void mvSp::setBoussinesqParameter() {
  mvPorosityModel::readBoussinesqMap(*io, spec.name, cell_nb, boussinesq_coefficient);
}

void mvSp::setPorosityParameter() {
  mvPorosityModel::readCellMap(*io, mvFile::input_sp_porosity_cell_file, "mvSp::init - reading porosity map",
                               "           - porosity read \n", cell_nb, porosity_cell);
}

void mvSp::computeEdgeFactors() {
  // each side's factors divide by the porosity of its cell; a solid cell gets none
  factor_porosity = {&porosity_cell, phi_min};
  mvFlowModel::computeEdgeFactors();
}

void mvSp::checkParameterConsistency() {
  mvPorosityModel::checkBoussinesq(*io, boussinesq_coefficient, cell_nb, loc_consistency);
  checkFrictionInfiltrationConsistency();
  mvPorosityModel::checkCellPorosity(*io, mvFile::input_sp_porosity_cell_file, "Porosity parameter contains ",
                                     porosity_cell, cell_nb, loc_consistency);
  checkRunoffHeadLossWindConsistency();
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
  logInfo() << "mvSp - writeLogPorosity";
  mvPorosityModel::writeCellLogTable(*io, mvFile::log_sp_porosity_cell_file, "porosity_cell", cell_nb, cell_xg,
                                     cell_yg, porosity_cell);
  logInfo() << "mvSp - writeLogPorosity done";
}
