#ifndef SP_GRID_MODEL_H
#define SP_GRID_MODEL_H

// The single-porosity model on the flat tables of a SwesGrid, without a simulation folder: a test
// sets the porosities, the Boussinesq coefficients and the boundary values, then drives the shared
// time loop step by step (mvFlowModel::advance), as a run does between its stores.

#include <cstdint>
#include <vector>

#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/sp/mvSp.h"

class SpGridModel : public GridTables<mvSp> {
 public:
  using mvSp::boussinesq_coefficient;
  using mvSp::model_porosity_rainfall;
  using mvSp::phi_min;
  using mvSp::porosity_cell;

  // Dry, porosities and coefficients 1 everywhere, every boundary edge a wall (a zero discharge).
  explicit SpGridModel(const SwesGrid& g) : GridTables<mvSp>(g) {
    for (auto* v : {&h, &q, &r}) v->assign(cell_nb, 0.0);
    porosity_cell.assign(cell_nb, 1.0);
    boussinesq_coefficient.assign(cell_nb, 1.0);
    phi_min = 1e-16;
  }

  // The stored volume: area x porosity x depth.
  double volume() const {
    double v = 0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * porosity_cell[c] * h[c];
    return v;
  }
};

#endif
