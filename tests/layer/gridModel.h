#ifndef SWES_GRID_MODEL_H
#define SWES_GRID_MODEL_H

// The shallow-water model on the flat tables of a SwesGrid, without a simulation folder: a test
// sets its options, source maps and boundary values, then drives the shared time loop step by
// step (mvFlowModel::advance), exactly as a run does between its stores. With `Place`
// afterBalance its divergence correction is the shared one of the other models (after the
// balance, from the kept states) in place of the model's own.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/swes/mvSwes.h"

template <mvFlowModel::DivCorrPlace Place = mvFlowModel::DivCorrPlace::beforeBalance>
class GridModelT : public GridTables<mvSwes> {
 public:
  DivCorrPlace divCorrPlace() const override { return Place; }
  using mvFlowModel::dt_map;

  // Dry, with the run parameters of GridRunParameters; every boundary edge starts as a wall.
  explicit GridModelT(const SwesGrid& g) : GridTables<mvSwes>(g) {
    h.assign(cell_nb, 0.0);
    q.assign(cell_nb, 0.0);
    r.assign(cell_nb, 0.0);
  }

  // Source options, as their set-up leaves them (friction: GridTables::setFriction).
  // One rain station per rate; `code` gives each cell's station (from 1).
  void setRain(const std::vector<double>& rates, const std::vector<std::uint64_t>& code) {
    runoff_active = true;
    runoff_kind = mvSourceSteps::RunoffKind::fullRainfall;
    precipitation_time = {0.0};
    precipitation_rate.clear();
    for (double rate : rates) precipitation_rate.push_back({rate});
    precipitation_station_code = code;
  }
  void setInfiltration(mvSourceSteps::InfiltrationKind kind, double param) {
    infiltration_active = true;
    infiltration_kind = kind;
    infiltration_param.assign(cell_nb, param);
  }
  void setWind(double wind_x, double wind_y) {
    wind_active = true;
    wind_kind = mvSourceSteps::WindKind::smithBanke;
    wind_time = {0.0};
    wind_velocity_x = {{wind_x}};
    wind_velocity_y = {{wind_y}};
    wind_station_code.assign(cell_nb, 1);
  }

  double volume() const {
    double v = 0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * h[c];
    return v;
  }

  // Whether a step left a depth below -1e-12 after the balance, before the negative depths
  // were cleared.
  bool negative_before_clip = false;

 protected:
  // The depths after the balance, watched before they are cleared.
  void hypNegativeDepths() override {
    negative_before_clip = *std::min_element(h.begin(), h.end()) < -1e-12;
    mvFlowModel::hypNegativeDepths();
  }
  void hypDivCorrFluxes() override {
    if (Place == DivCorrPlace::beforeBalance) mvSwes::hypDivCorrFluxes();
    else
      divCorrFluxesAfterBalance();
  }
  void hypDivCorrTimeStep() override {
    if (Place == DivCorrPlace::beforeBalance) mvSwes::hypDivCorrTimeStep();
    else
      divCorrTimeStepAfterBalance();
  }
};

using GridModel = GridModelT<>;

#endif
