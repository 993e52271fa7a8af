#include "murvSolver/models/mvParent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "common/mvMessage.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvStorageSchedule.h"

namespace {

constexpr const char* unit_path = "src\\murvSolver\\models\\mvParent";
constexpr mvSourceLoc loc_create_unknown{unit_path, "create", 86};
constexpr mvSourceLoc loc_interpolate{unit_path, "interpolateTimeSeries", 109};
constexpr mvSourceLoc loc_interpolate_empty{unit_path, "interpolateTimeSeries", 114};

using Maker = mvParent* (*)();

template <std::size_t... ids>
constexpr std::array<Maker, sizeof...(ids)> makersOf(std::index_sequence<ids...>) {
  return {&mvMake<static_cast<mvModelId>(ids)>...};
}

// The maker of every registered model, by id.
constexpr std::array<Maker, mvModels::count> makers = makersOf(std::make_index_sequence<mvModels::count>());

// One storage flag of the clock: set when the step from t_before to t reached a whole multiple
// of the interval. The counts are whole doubles, so long runs with short intervals cannot
// overflow an integer.
void clockFlag(bool& flag, double interval, double t_before, double t) {
  if (interval <= -1e-16) {
    flag = true;
  } else if (interval > 1e-16) {
    if (mvStorageSchedule::multiplesReached(t_before, interval) < mvStorageSchedule::multiplesReached(t, interval))
      flag = true;
  }
}

}  // namespace

mvParent::mvParent()
    : io(nullptr),
      dt_map(0.0),
      dt_time_series(0.0),
      store_maps(false),
      store_time_series(false),
      edge_bnd_nb(0),
      edge_int_nb(0),
      cell_nb(0),
      node_nb(0) {}

mvParent::~mvParent() = default;

mvParent* mvParent::create(mvSolverParam* param, mvIO* io) {
  const std::string name = param->getModelHyp();
  logInfo() << "  model_hyp = " << name;
  if (const mvModelRow* row = mvModels::find(name)) {
    mvParent* model = makers[static_cast<std::size_t>(row->id)]();
    model->io = io;
    return model;
  }
  logError() << "Hyperbolic model not implemented:" << name;
  logError() << "  Allowed hyperbolic models (keyword model_hyperb) are:";
  for (const mvModelRow* row : mvModels::byName())
    logError() << "    - " + mvModels::paddedName(*row) + " : " + row->description;
  logFatal(loc_create_unknown);
  return nullptr;
}

void mvParent::checkStore(const double& t, const double& dt) { checkStoreStep(t - dt, t); }

void mvParent::checkStoreStep(double t_before, double t) {
  clockFlag(store_maps, dt_map, t_before, t);
  clockFlag(store_time_series, dt_time_series, t_before, t);
}

void mvParent::displayBiblio() {
  logInfo();
  logInfo() << "*** REFERENCES ***";
  logInfo() << "The MURV modules you just used are based on (and not limited to) the research publications hereafter";
  for (std::size_t i = 0; i < biblio_reference_list.size(); ++i)
    logInfo() << static_cast<unsigned long long>(i + 1) << ") " << biblio_reference_list[i];
}

double mvParent::interpolateTimeSeries(const std::vector<double>& times, const std::vector<double>& values,
                                       const double& t) {
  if (times.size() != values.size()) {
    logError() << "Time vector and Values vector have different sizes - stopping";
    logError() << "Time vector size   = " << static_cast<unsigned long long>(times.size());
    logError() << "Values vector size = " << static_cast<unsigned long long>(values.size());
    logFatal(loc_interpolate);
  }
  // The station tables refuse series without data; an empty one here is a caller's fault.
  if (times.empty()) {
    logError() << "Time vector and Values vector are empty - stopping";
    logFatal(loc_interpolate_empty);
  }
  if (t <= times[0] - 1e-16 || times.size() == 1) return values[0];
  const std::size_t last = times.size() - 1;
  if (t >= times[last]) return values[last];
  // The first sample at or after t, from index 1 on; the series' times increase (the models
  // check them before the run), so a binary search finds the sample a walk from the start would.
  const std::size_t i = static_cast<std::size_t>(
      std::lower_bound(times.begin() + 1, times.begin() + static_cast<std::ptrdiff_t>(last), t) - times.begin());
  return (values[i] - values[i - 1]) * (t - times[i - 1]) / (times[i] - times[i - 1]) + values[i - 1];
}
