// The state a run starts from: the initial-conditions map, or, for a run that continues an
// earlier one, the result map stored at hotstart_time, read by the layer for every model whose
// registry row offers the hot start (a model's own reader only where its state is not h, q, r:
// setHotStartState).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvFlowModel.h"

void mvFlowModel::setInitialConditions() {
  readInitialConditionsMap();
  startNegativeDepthsDry();
}

const mvSourceLoc& mvFlowModel::hotStartLoc(const mvSourceLoc& loc) const {
  return loc.file != nullptr ? loc : texts.initial_conditions;
}

void mvFlowModel::readHotStartState() {
  logInfo() << std::string(texts.name) + "::init - reading initial conditions";
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  std::string path = mvFile::input_hydro_map_file_root;
  io->computeFileNameFromTime(run.hotstart_time, path);
  mvIO::readHotstartMapDataFile(path, cell_nb, names, values);
  checkHotstartModel(path, names);
  setHotStartState({path, names, values});
  checkHotstartCentres(path, names, values);
  checkHotstartBottom(path, names, values);
  startNegativeDepthsDry();
}

void mvFlowModel::setHotStartState(const HotStartMap& map) {
  // a model that keeps another variable than the depth (DDP's storage) would start from an
  // empty state: its row offers the hot start only with a reader of its own
  if (conserved != &h) {
    logError() << std::string(texts.tag) + " - this model keeps no depth: the hot-start map" << map.path
               << "cannot give its state";
    logFatal(hotStartLoc(texts.hot_start.column));
  }
  h.assign(cell_nb, 0.0);
  q.assign(cell_nb, 0.0);
  r.assign(cell_nb, 0.0);
  const std::string* wanted[3] = {&mvResultNames::water_depth, &mvResultNames::unit_discharge_x,
                                  &mvResultNames::unit_discharge_y};
  std::vector<double>* state[3] = {&h, &q, &r};
  for (int k = 0; k < 3; ++k) {
    const int col = mvString::indexOf(map.names, *wanted[k]);
    if (col < 0) {
      logError() << "Could not find the column" << *wanted[k] << "in the hot-start map" << map.path
                 << ". Stopping here.";
      logFatal(hotStartLoc(texts.hot_start.column));
    }
    for (std::uint64_t i = 0; i < cell_nb; ++i) (*state[k])[i] = map.values[col][i];
  }
}

// The state of a porosity model is not a shallow-water model's (DDP's is the water volume per
// unit area of a cell whose porosity changes with the level), though its maps may name the depth
// alike: they show themselves by the columns only such models write (their registry rows' own
// columns). A map of the model's own row is its own.
void mvFlowModel::checkHotstartModel(const std::string& path, const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    const mvModelRow* owner = mvModels::ownerOfColumn(name);
    if (owner == nullptr || owner->id == model_row.id) continue;
    logError() << "The hot-start map" << path << "was stored by a porosity model (its column" << name
               << "): its depths are not this model's. Start from a map stored by this model with store_flag default";
    logFatal(hotStartLoc(texts.hot_start.model));
  }
}

// The map's rows are taken by position: a map of another mesh with the same cell count would
// start the run from a state that belongs elsewhere. Its cell centres must be the mesh's, to
// half a cell size (or to the precision of maps written with few decimals).
void mvFlowModel::checkHotstartCentres(const std::string& path, const std::vector<std::string>& names,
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
  logFatal(hotStartLoc(texts.hot_start.mesh));
}

// The bottom levels must be the mesh's too: a map stored before the topography was corrected
// (or from another terrain on the same mesh) would put its water at other levels. To 1 cm,
// beyond the rounding of the map's numbers (at least 6 decimals, or n_decimal where fewer).
void mvFlowModel::checkHotstartBottom(const std::string& path, const std::vector<std::string>& names,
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
  logFatal(hotStartLoc(texts.hot_start.bottom));
}

void mvFlowModel::readInitialConditionsMap() {
  logInfo() << std::string(texts.name) + "::init - reading initial conditions";
  h.assign(cell_nb, 0.0);
  q.assign(cell_nb, 0.0);
  r.assign(cell_nb, 0.0);
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io->absolutePath(mvFile::input_initial_conditions_file), 3, cell_nb, names, values);
  const int ih = mvString::indexOf(names, "h"), iz = mvString::indexOf(names, "z");
  if (ih >= 0) h = values[ih];
  if (iz >= 0)
    for (std::uint64_t i = 0; i < cell_nb; ++i) h[i] = std::max(0.0, values[iz][i] - cell_zb[i]);
  if (ih < 0 && iz < 0)
    refuseInitialConditionsNames("Could find neither h nor z in initial conditions. Stopping here.", names);
  // each discharge from its own column, or from a velocity column times the depth
  auto discharge = [&](const char* name, const char* velocity, std::vector<double>& out, const char* missing) {
    const int iq = mvString::indexOf(names, name), iu = mvString::indexOf(names, velocity);
    if (iq >= 0) out = values[iq];
    if (iu >= 0)
      for (std::uint64_t i = 0; i < cell_nb; ++i) out[i] = values[iu][i] * h[i];
    if (iq < 0 && iu < 0) refuseInitialConditionsNames(missing, names);
  };
  discharge("q", "u", q, "Could find neither q nor u in initial conditions. Stopping here.");
  discharge("r", "v", r, "Could find neither r nor v in initial conditions. Stopping here.");
}

void mvFlowModel::refuseInitialConditionsNames(const char* missing, const std::vector<std::string>& names) const {
  logError() << missing;
  std::string found;
  for (const std::string& name : names) found += (found.empty() ? "" : " ") + name;
  logError() << "  in line 3 of" << mvFile::input_initial_conditions_file << ": names" << found
             << "(h or z, q or u, r or v; lower case)";
  logFatal(texts.initial_conditions);
  std::exit(1);  // not reached: the fatal message ends the program
}

void mvFlowModel::startNegativeDepthsDry() {
  std::uint64_t negative = 0;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    if (h[i] < 0.0) {
      // dry, as a level below the bottom is: no water, so no discharge either
      h[i] = 0.0;
      q[i] = 0.0;
      r[i] = 0.0;
      ++negative;
    }
  }
  if (negative > 0)
    logWarn() << "Initial conditions: negative water depth in" << static_cast<unsigned long long>(negative)
              << "cell(s), set to 0";
}
