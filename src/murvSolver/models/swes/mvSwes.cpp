#include "murvSolver/models/swes/mvSwes.h"

#include <algorithm>
#include <cmath>


#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"

namespace {

const char* const unit_path = "src/murvSolver/models/swes/mvSwes";
const char* const hyp_path = "src/murvSolver/models/swes/mvSwesHyp";
constexpr mvSourceLoc loc_hotstart_column{unit_path, "setInitialConditions", 1142};
constexpr mvSourceLoc loc_hotstart_mesh{unit_path, "setInitialConditions", 1150};

// The texts and fatal locations of the shared steps, as the shallow-water model gives them.
const mvModelSpec swes_spec{
    "mvSwes",
    "SWES",
    {unit_path, "init", 733},                        // init_bnd_flux_file
    {unit_path, "init", 753},                        // init_qsection_file
    {unit_path, "init", 712},                        // cell_area
    {unit_path, "setInitialConditions", 1104},       // initial_conditions
    {unit_path, "setFrictionParameters", 1208},      // friction_option
    {unit_path, "setRunoffParameters", 1291},        // runoff_option
    {unit_path, "setInfiltrationParameters", 1330},  // infiltration_option
    {unit_path, "checkParameterConsistency", 1390},  // consistency
    {unit_path, "execute", 1391},                    // time_step
    {hyp_path, "hypCompute", 192},                   // negative_depth
    {"src/murvSolver/models/swes/mvSwesSourceFriction", "sourceFriction", 34},  // friction
    {"src/murvSolver/models/swes/mvSwesSourceWind", "sourceWind", 42},          // wind
    "Negative Time step in Courant limiting!  deltat :",                        // negative_step
    ")             ",                                                           // probe_closing
    false,                                                                      // storage_clock_before_check
    nullptr,                                                                    // log_tables
    nullptr,                                                                    // log_solver_opening
    false,                                                                      // porosity_columns
    true,                                                                       // head_loss_closing_line
    true,                                                                       // edge_factor_lines
    "h z q fr interp powerlaw",                                                 // boundary_types
};

}  // namespace

mvParent* mvMakeSwes() { return new mvSwes(); }

mvSwes::mvSwes() : mvFlowModel(swes_spec), hotstart(false), hotstart_time(0.0) {}

mvSwes::~mvSwes() = default;

void mvSwes::importAttributesFromSolverParam(mvSolverParam* param) {
  importSharedAttributes(param);
  hotstart = param->getHotstart();
  hotstart_time = param->getHotstartTime();
}

bool mvSwes::init(mvMesh* mesh) { return initModel(*this, mesh); }

bool mvSwes::execute() { return runTimeLoop(*this); }

void mvSwes::setInitialConditions() {
  if (!hotstart) {
    readInitialConditionsMap();
    startNegativeDepthsDry();
    return;
  }
  logInfo() << "mvSwes::init - reading initial conditions";
  h.assign(cell_nb, 0.0);
  q.assign(cell_nb, 0.0);
  r.assign(cell_nb, 0.0);
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  std::string path = mvFile::input_hydro_map_file_root;
  io->computeFileNameFromTime(hotstart_time, path);
  mvIO::readHotstartMapDataFile(path, cell_nb, names, values);
  const char* wanted[3] = {"water_depth", "unit_discharge_x", "unit_discharge_y"};
  std::vector<double>* state[3] = {&h, &q, &r};
  for (int k = 0; k < 3; ++k) {
    const int col = mvString::indexOf(names, wanted[k]);
    if (col < 0) {
      logError() << "Could not find the column" << wanted[k] << "in the hot-start map" << path << ". Stopping here.";
      logFatal(loc_hotstart_column);
    }
    for (std::uint64_t i = 0; i < cell_nb; ++i) (*state[k])[i] = values[col][i];
  }
  checkHotstartCentres(path, names, values);
  startNegativeDepthsDry();
}

// The map's rows are taken by position: a map of another mesh with the same cell count would
// start the run from a state that belongs elsewhere. Its cell centres must be the mesh's, to
// half a cell size (or to the precision of maps written with few decimals).
void mvSwes::checkHotstartCentres(const std::string& path, const std::vector<std::string>& names,
                                  const std::vector<std::vector<double>>& values) const {
  int cx = mvString::indexOf(names, "x");
  int cy = mvString::indexOf(names, "y");
  if (cx < 0 || cy < 0) {
    cx = 0;
    cy = 1;
  }
  std::uint64_t wrong = 0, first = 0;
  double firstDistance = 0.0;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double dx = values[cx][i] - cell_xg[i];
    const double dy = values[cy][i] - cell_yg[i];
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double tolerance =
        std::max(0.5 * std::sqrt(cell_area[i]), 1e-6 * std::max(std::fabs(cell_xg[i]), std::fabs(cell_yg[i])));
    if (!(distance <= tolerance)) {
      if (wrong++ == 0) {
        first = i;
        firstDistance = distance;
      }
    }
  }
  if (wrong == 0) return;
  logError() << "The hot-start map" << path << "is not a map of this mesh:" << wrong
             << "cell centre(s) differ from the mesh's, the first on line" << first + 2 << "( cell" << first
             << ", distance" << firstDistance << "m )";
  logFatal(loc_hotstart_mesh);
}
