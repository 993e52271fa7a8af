#include "murvSolver/models/liswes/mvLiswes.h"

namespace {

constexpr const char* unit_path = "src/murvSolver/models/liswes/mvLiswes";

// Where the shared set-up and steps stop a local-inertia run, and the texts that differ from
// the shallow-water model. Its error lines name the model that runs.
const mvModelTexts liswes_texts = [] {
  mvModelTexts t{};
  t.name = "mvLiswes";
  t.tag = "LISWES";
  t.unit_path = unit_path;
  t.log_solver_opening = "mvLiwes";
  t.init_bnd_flux_file = {unit_path, "init", 736};
  t.init_qsection_file = {unit_path, "init", 756};
  t.cell_area = {unit_path, "init", 712};
  t.initial_conditions = {unit_path, "setInitialConditions", 1104};
  t.friction_option = {unit_path, "setFrictionParameters", 1208};
  t.runoff_option = {unit_path, "setRunoffParameters", 1291};
  t.infiltration_option = {unit_path, "setInfiltrationParameters", 1330};
  t.consistency = {unit_path, "checkParameterConsistency", 1390};
  t.time_step = {unit_path, "execute", 1391};
  t.negative_depth = {"src/murvSolver/models/liswes/mvLiswesHyp", "hypCompute", 211};
  t.scheme_choice = {"src/murvSolver/models/liswes/mvLiswesHyp", "hypComputeLRStates", 430};
  t.div_corr_choice = {"src/murvSolver/models/liswes/mvLiswesHyp", "hypDivCorr", 540};
  t.friction = {"src/murvSolver/models/liswes/mvLiswesSourceFriction", "sourceFriction", 34};
  t.wind = {"src/murvSolver/models/liswes/mvLiswesSourceWind", "sourceWind", 42};
  t.negative_step = "Negative Time step in Courant limiting!  deltat :";
  t.storage_clock_before_check = true;
  // rc1 and rc2 are refused when the files are read: the boundary flux knows the words but has
  // no flux for them (its "Not implemented..." stays the last guard)
  t.boundary_types = "h z q fr";
  t.froude_validity = 1.0;
  return t;
}();

}  // namespace

template <>
mvParent* mvMake<mvModelId::liswes>() {
  return new mvLiswes();
}

mvLiswes::mvLiswes() : mvLiswes(mvModels::row(mvModelId::liswes), liswes_texts) {}

mvLiswes::mvLiswes(const mvModelRow& row, const mvModelTexts& model_texts) : mvFlowModel(row, model_texts) {
  work.celerities = true;
  steps_over_active_parts = true;
  // the sides of the internal edges take 1 / h of each cell, formed once per step
  work.inverse_depths = true;
  // its kept state lives in their room between the balance and the end of its correction
  work.kept_state_in_work = true;
}

const mvModelTexts& mvLiswes::fixedTexts() { return liswes_texts; }

void mvLiswes::importAttributesFromSolverParam(mvSolverParam* param) { importSharedAttributes(param); }
