#ifndef LISWES_GRID_MODEL_H
#define LISWES_GRID_MODEL_H

// The local-inertia model on the flat tables of a SwesGrid, without a simulation folder: a test
// sets its state and boundary values, then drives the shared time loop step by step
// (mvFlowModel::advance), as a run does between its stores.

#include <cstdint>

#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/liswes/mvLiswes.h"

class LiswesGridModel : public GridTables<mvLiswes> {
 public:
  // Dry, every boundary edge a wall (a zero discharge).
  explicit LiswesGridModel(const SwesGrid& g) : GridTables<mvLiswes>(g) {
    for (auto* v : {&h, &q, &r}) v->assign(cell_nb, 0.0);
  }

  double volume() const {
    double v = 0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * h[c];
    return v;
  }
};

#endif
