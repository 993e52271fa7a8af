#include "murvSolver/models/liswes/mvLiswes.h"

#include "murvSolver/models/common/mvFlowModelLoop.h"

namespace {

const char* const unit_path = "src/murvSolver/models/liswes/mvLiswes";

// Where the shared set-up and steps stop a local-inertia run, and the texts that differ from
// the shallow-water model. Its negative-depth line keeps the shallow-water wording.
const mvModelSpec liswes_spec = [] {
  mvModelSpec s{};
  s.name = "mvLiswes";
  s.tag = "SWES";
  s.log_solver_opening = "mvLiwes";
  s.init_bnd_flux_file = {unit_path, "init", 736};
  s.init_qsection_file = {unit_path, "init", 756};
  s.cell_area = {unit_path, "init", 712};
  s.initial_conditions = {unit_path, "setInitialConditions", 1104};
  s.friction_option = {unit_path, "setFrictionParameters", 1208};
  s.runoff_option = {unit_path, "setRunoffParameters", 1291};
  s.infiltration_option = {unit_path, "setInfiltrationParameters", 1330};
  s.consistency = {unit_path, "checkParameterConsistency", 1390};
  s.time_step = {unit_path, "execute", 1391};
  s.negative_depth = {"src/murvSolver/models/liswes/mvLiswesHyp", "hypCompute", 211};
  s.friction = {"src/murvSolver/models/liswes/mvLiswesSourceFriction", "sourceFriction", 34};
  s.wind = {"src/murvSolver/models/liswes/mvLiswesSourceWind", "sourceWind", 42};
  s.negative_step = "Negative Time step in Courant limiting!  deltat :";
  s.probe_closing = ")         ";
  s.storage_clock_before_check = true;
  // rc1 and rc2 are known to the boundary flux, which says they are not implemented
  s.boundary_types = "h z q fr rc1 rc2";
  return s;
}();

}  // namespace

mvParent* mvMakeLiswes() { return new mvLiswes(); }

mvLiswes::mvLiswes() : mvFlowModel(liswes_spec) {}

void mvLiswes::importAttributesFromSolverParam(mvSolverParam* param) { importSharedAttributes(param); }

bool mvLiswes::init(mvMesh* mesh) { return initModel(*this, mesh); }

bool mvLiswes::execute() { return runTimeLoop(*this); }

// No hot start: the run always starts from the initial-conditions map.
void mvLiswes::setInitialConditions() {
  readInitialConditionsMap();
  startNegativeDepthsDry();
}
