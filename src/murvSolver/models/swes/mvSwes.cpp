/*
 * Builds the shallow-water model. A file-local table of texts and fatal locations feeds the shared
 * mvFlowModel base, a factory specialisation creates the model for its id, and the constructors
 * turn on the work the shared steps must do. The default constructor forwards to the protected one
 * with the model's own row and texts, so a variant passes its own through the same path. Parameter
 * import uses only the shared attributes.
 */
#include "murvSolver/models/swes/mvSwes.h"

#include <algorithm>
#include <cmath>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"

namespace {

constexpr const char* unit_path = "src/murvSolver/models/swes/mvSwes";
constexpr const char* hyp_path = "src/murvSolver/models/swes/mvSwesHyp";

// The texts and fatal locations of the shared steps, as the shallow-water model gives them.
const mvModelTexts swes_texts = [] {
  mvModelTexts t{};
  t.name = "mvSwes";
  t.tag = "SWES";
  t.unit_path = unit_path;
  t.init_bnd_flux_file = {unit_path, "init", 733};
  t.init_qsection_file = {unit_path, "init", 753};
  t.cell_area = {unit_path, "init", 712};
  t.initial_conditions = {unit_path, "setInitialConditions", 1104};
  t.friction_option = {unit_path, "setFrictionParameters", 1208};
  t.runoff_option = {unit_path, "setRunoffParameters", 1291};
  t.infiltration_option = {unit_path, "setInfiltrationParameters", 1330};
  t.consistency = {unit_path, "checkParameterConsistency", 1390};
  t.hot_start.column = {unit_path, "setInitialConditions", 1142};
  t.hot_start.model = {unit_path, "setInitialConditions", 1138};
  t.hot_start.mesh = {unit_path, "setInitialConditions", 1150};
  t.hot_start.bottom = {unit_path, "setInitialConditions", 1156};
  t.time_step = {unit_path, "execute", 1391};
  t.negative_depth = {hyp_path, "hypCompute", 192};
  t.scheme_choice = {hyp_path, "hypComputeLRStates", 412};
  t.div_corr_choice = {hyp_path, "hypDivCorr", 521};
  t.friction = {"src/murvSolver/models/swes/mvSwesSourceFriction", "sourceFriction", 34};
  t.wind = {"src/murvSolver/models/swes/mvSwesSourceWind", "sourceWind", 42};
  t.negative_step = "Negative Time step in Courant limiting!  deltat :";
  t.storage_clock_before_check = false;
  // These are the six type strings that kindOf in mvSwesBoundary.cpp maps to kernel kinds.
  t.boundary_types = "h z q fr interp powerlaw";
  return t;
}();

}  // namespace

template <>
mvParent* mvMake<mvModelId::swes>() {
  return new mvSwes();
}

mvSwes::mvSwes() : mvSwes(mvModels::row(mvModelId::swes), swes_texts) {}

mvSwes::mvSwes(const mvModelRow& row, const mvModelTexts& model_texts) : mvFlowModel(row, model_texts) {
  // These flags are set before any step runs, and a variant built through this constructor gets
  // them too.
  work.celerities = true;
  steps_over_active_parts = true;
  work.inverse_depths = true;
}

mvSwes::~mvSwes() = default;

// Returns the same static object the default constructor uses, so a variant can start from it.
const mvModelTexts& mvSwes::fixedTexts() { return swes_texts; }

void mvSwes::importAttributesFromSolverParam(mvSolverParam* param) { importSharedAttributes(param); }
