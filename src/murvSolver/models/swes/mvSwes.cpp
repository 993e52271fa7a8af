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
constexpr mvSourceLoc loc_hotstart_column{unit_path, "setInitialConditions", 1142};
constexpr mvSourceLoc loc_hotstart_mesh{unit_path, "setInitialConditions", 1150};
constexpr mvSourceLoc loc_hotstart_bottom{unit_path, "setInitialConditions", 1156};
constexpr mvSourceLoc loc_hotstart_model{unit_path, "setInitialConditions", 1138};

// The texts and fatal locations of the shared steps, as the shallow-water model gives them.
const mvModelTexts swes_texts = [] {
  mvModelTexts t{};
  t.name = "mvSwes";
  t.tag = "SWES";
  t.init_bnd_flux_file = {unit_path, "init", 733};
  t.init_qsection_file = {unit_path, "init", 753};
  t.cell_area = {unit_path, "init", 712};
  t.initial_conditions = {unit_path, "setInitialConditions", 1104};
  t.friction_option = {unit_path, "setFrictionParameters", 1208};
  t.runoff_option = {unit_path, "setRunoffParameters", 1291};
  t.infiltration_option = {unit_path, "setInfiltrationParameters", 1330};
  t.consistency = {unit_path, "checkParameterConsistency", 1390};
  t.time_step = {unit_path, "execute", 1391};
  t.negative_depth = {hyp_path, "hypCompute", 192};
  t.scheme_choice = {hyp_path, "hypComputeLRStates", 412};
  t.div_corr_choice = {hyp_path, "hypDivCorr", 521};
  t.friction = {"src/murvSolver/models/swes/mvSwesSourceFriction", "sourceFriction", 34};
  t.wind = {"src/murvSolver/models/swes/mvSwesSourceWind", "sourceWind", 42};
  t.negative_step = "Negative Time step in Courant limiting!  deltat :";
  t.storage_clock_before_check = false;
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
  cell_celerities = true;
  cell_inverse_depths = true;
}

mvSwes::~mvSwes() = default;

const mvModelTexts& mvSwes::fixedTexts() { return swes_texts; }

void mvSwes::importAttributesFromSolverParam(mvSolverParam* param) { importSharedAttributes(param); }

void mvSwes::setInitialConditions() {
  if (!continuesEarlierRun()) {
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
  io->computeFileNameFromTime(run.hotstart_time, path);
  mvIO::readHotstartMapDataFile(path, cell_nb, names, values);
  checkHotstartModel(path, names);
  const std::string* wanted[3] = {&mvResultNames::water_depth, &mvResultNames::unit_discharge_x,
                                  &mvResultNames::unit_discharge_y};
  std::vector<double>* state[3] = {&h, &q, &r};
  for (int k = 0; k < 3; ++k) {
    const int col = mvString::indexOf(names, *wanted[k]);
    if (col < 0) {
      logError() << "Could not find the column" << *wanted[k] << "in the hot-start map" << path << ". Stopping here.";
      logFatal(loc_hotstart_column);
    }
    for (std::uint64_t i = 0; i < cell_nb; ++i) (*state[k])[i] = values[col][i];
  }
  checkHotstartCentres(path, names, values);
  checkHotstartBottom(path, names, values);
  startNegativeDepthsDry();
}

// The state of a porosity model is not this model's (DDP's is the water volume per unit area of a
// cell whose porosity changes with the level), though its maps may name the depth alike: they
// show themselves by the columns only such models write (their registry rows' own columns).
void mvSwes::checkHotstartModel(const std::string& path, const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    if (mvModels::ownerOfColumn(name) == nullptr) continue;
    logError() << "The hot-start map" << path << "was stored by a porosity model (its column" << name
               << "): its depths are not this model's. Start from a map stored by this model with store_flag default";
    logFatal(loc_hotstart_model);
  }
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

// The bottom levels must be the mesh's too: a map stored before the topography was corrected
// (or from another terrain on the same mesh) would put its water at other levels. To 1 cm,
// beyond the rounding of the map's numbers (at least 6 decimals, or n_decimal where fewer).
void mvSwes::checkHotstartBottom(const std::string& path, const std::vector<std::string>& names,
                                 const std::vector<std::vector<double>>& values) const {
  int cz = mvString::indexOf(names, mvResultNames::zb);
  if (cz < 0) cz = 2;
  const double rounding = 0.5 * std::pow(10.0, -static_cast<double>(std::min<std::int64_t>(run.n_decimal, 6)));
  std::uint64_t wrong = 0, first = 0;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double tolerance = 0.01 + rounding * std::fabs(cell_zb[i]);
    if (!(std::fabs(values[cz][i] - cell_zb[i]) <= tolerance) && wrong++ == 0) first = i;
  }
  if (wrong == 0) return;
  logError() << "The hot-start map" << path << "does not hold the bottom levels of this mesh:" << wrong
             << "cell(s) differ by more than 0.01 m, the first on line" << first + 2 << "( cell" << first << ", zb"
             << values[cz][first] << "in the map," << cell_zb[first]
             << "in the mesh ). Was the topography corrected after the map was stored?";
  logFatal(loc_hotstart_bottom);
}
