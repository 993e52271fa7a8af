#ifndef DIP_GRID_MODEL_H
#define DIP_GRID_MODEL_H

// The dual-integral-porosity model on the flat tables of a SwesGrid, without a simulation
// folder: a test sets the porosities, the Boussinesq coefficients and the boundary values, then
// drives the shared time loop step by step (mvFlowModel::advance), as a run does between its
// stores.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/dip/mvDip.h"

class DipGridModel : public GridTables<mvDip> {
 public:
  using mvDip::boussinesq_coefficient;
  using mvDip::model_porosity_rainfall;
  using mvDip::phi_gamma_bnd;
  using mvDip::phi_gamma_int;
  using mvDip::phi_min;
  using mvDip::phi_omega;

  // Porosities and coefficients 1 everywhere; every boundary edge a wall (a zero discharge).
  explicit DipGridModel(const SwesGrid& g) : GridTables<mvDip>(g, runParameters()) {
    for (auto* v : {&h, &q, &r}) v->assign(cell_nb, 0.0);
    phi_omega.assign(cell_nb, 1.0);
    boussinesq_coefficient.assign(cell_nb, 1.0);
    phi_gamma_bnd.assign(edge_bnd_nb, 1.0);
    phi_gamma_int.assign(edge_int_nb, 1.0);
    phi_min = 1e-16;
  }

  // Momentum dissipation with the same coefficients and direction (radians) in every cell.
  void setDissipation(double coeff_1, double coeff_2, double alpha) {
    dissipation_active = true;
    dissipation.momentum_dissipation_coeff_1.assign(cell_nb, coeff_1);
    dissipation.momentum_dissipation_coeff_2.assign(cell_nb, coeff_2);
    dissipation.momentum_dissipation_alpha.assign(cell_nb, alpha);
    dissipation.momentum_dissipation_cos_alpha.assign(cell_nb, std::cos(alpha));
    dissipation.momentum_dissipation_sin_alpha.assign(cell_nb, std::sin(alpha));
  }
  void setMomentumDiffusion() {
    diffusion.active = true;
    setParabParameters();
  }

  // The stored volume: area x cell porosity x depth.
  double volume() const {
    double v = 0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * phi_omega[c] * h[c];
    return v;
  }

 protected:
  static GridRunParameters runParameters() {
    GridRunParameters run;
    run.t_max = 1e5;  // no end within a test, yet a step far below it still counts as a stall
    return run;
  }
  void beforeFirstStep() override { factors.porosity = {&phi_omega, phi_min}; }  // as the porosity maps leave it
};

#endif
