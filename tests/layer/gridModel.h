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
