// The construction of a flow model. What the layer does lives beside this file by what it does:
// the set-up (mvFlowModelSetup.cpp, mvFlowModelOptions.cpp, mvFlowModelInitialState.cpp), the
// step (mvFlowModelLoop.cpp, mvFlowModelStep.cpp, mvFlowModelSources.cpp), what the model gives
// its results (mvFlowModelStores.cpp; the result files and the checks of the stored maps are
// mvResults'), the log tables (mvFlowModelLogTables.cpp) and the end-of-run reports
// (mvFlowModelReports.cpp).

#include "murvSolver/models/common/mvFlowModel.h"

#include <string>

mvBcKind mvBcKindOf(const std::string& type) {
  for (int k = 0; k < bcUnknown; ++k)
    if (type == mvBcKindName(static_cast<mvBcKind>(k))) return static_cast<mvBcKind>(k);
  return bcUnknown;
}

mvFlowModel::mvFlowModel(const mvModelRow& row, const mvModelTexts& model_texts)
    : mvParent(),
      model_row(row),
      texts(model_texts),
      results({io, run, dt_map, boundary_flux_file, probe_file, qsection_file, probe_file_path}),
      t(0.0),
      dt(0.0),
      source_model{run,
                   texts,
                   *this,
                   io,
                   meshView(),
                   factors.porosity,
                   {precipitation_station_code, precipitation_time, precipitation_rate, precipitation_rate},
                   {wind_station_code, wind_time, wind_velocity_x, wind_velocity_y},
                   mvSourceTerm::RainArea::water,
                   [this] { return windStressShare(); }} {
  boundary_types = texts.boundary_types;
}

mvFlowModel::~mvFlowModel() = default;
