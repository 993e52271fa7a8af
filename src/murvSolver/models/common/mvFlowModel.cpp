// The construction of a flow model. What the layer does lives beside this file by what it does:
// the set-up (mvFlowModelSetup.cpp, mvFlowModelOptions.cpp, mvFlowModelInitialState.cpp), the
// step (mvFlowModelLoop.cpp, mvFlowModelStep.cpp, mvFlowModelSources.cpp), the result files
// (mvFlowModelStores.cpp), the log tables (mvFlowModelLogTables.cpp) and the end-of-run reports
// (mvFlowModelReports.cpp, mvFlowModelStoredChecks.cpp).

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
      momentum_diffusion_coefficient(1e-6),
      parab_active(false),
      friction_active(false),
      head_loss_active(false),
      runoff_active(false),
      infiltration_active(false),
      wind_active(false),
      friction_kind(mvSourceSteps::FrictionLaw::manning),
      runoff_kind(mvSourceSteps::RunoffKind::fullRainfall),
      infiltration_kind(mvSourceSteps::InfiltrationKind::horton),
      wind_kind(mvSourceSteps::WindKind::unknown) {
  boundary_types = texts.boundary_types;
}

mvFlowModel::~mvFlowModel() = default;
