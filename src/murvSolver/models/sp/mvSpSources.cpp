// Rain of the single-porosity model: on the whole cell area ("everywhere"), gathered in the
// open fraction, or on the water only ("water_only"), as the shallow-water model has it. The
// other source steps and the momentum diffusion are the shared ones (the diffusion weighted by
// the cell porosity).

#include "common/mvMessage.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace {

constexpr const char* unit_path = "src/murvSolver/models/sp/mvSpSourceRunoffInfiltration";
constexpr mvSourceLoc loc_everywhere{unit_path, "sourceRunoffEverywhere", 158};
constexpr mvSourceLoc loc_water_only{unit_path, "sourceRunoffWateronly", 261};

}  // namespace

void mvSp::sourceRunoff() {
  if (rain_area == RainArea::everywhere) sourceRunoffEverywhere();
  else if (rain_area == RainArea::waterOnly)
    sourceRunoffWateronly();
}

void mvSp::sourceRunoffEverywhere() {
  if (!runoff_handled) {
    logError() << std::string(texts.name) + "::sourceRunoff - model_runoff not handled = " << run.model_runoff;
    logFatal(loc_everywhere);
  }
  sampleStationRain();
  if (runoff_kind == mvSourceSteps::RunoffKind::scs) {
    mvSourceSteps::scsRunoff(cell_nb, work_rain, precipitation_station_code, dt, scs_I_a, scs_S, scs_abstraction,
                             scs_retention, h, q, r, &porosity_cell);
    return;
  }
  mvSpKernels::rainEverywhere(runoff_kind, cell_nb, work_rain, precipitation_station_code, dt, runoff_param,
                              porosity_cell, h, q, r);
}

void mvSp::sourceRunoffWateronly() {
  if (!runoff_handled) {
    logError() << std::string(texts.name) + "::sourceRunoff - model_runoff not handled = " << run.model_runoff;
    logFatal(loc_water_only);
  }
  mvFlowModel::sourceRunoff();
}
