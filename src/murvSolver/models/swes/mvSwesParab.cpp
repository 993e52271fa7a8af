// Momentum diffusion of the shallow-water model: explicit diffusion of q and r across the
// internal edges, with a coefficient proportional to the depth.

#include "murvSolver/models/common/mvMomentumDiffusion.h"
#include "murvSolver/models/swes/mvSwes.h"

void mvSwes::parabComputeExplicit() {
  mvMomentumDiffusion::edgeCoefficients(edge_int_nb, edge_int_cell_l, edge_int_cell_r, h,
                                        momentum_diffusion_coefficient, nullptr, work_parab_coefficient);
  parabComputeScalarExplicit(work_parab_coefficient, h, q);
  parabComputeScalarExplicit(work_parab_coefficient, h, r);
}

void mvSwes::parabComputeScalarExplicit(const std::vector<double>& coefficient, const std::vector<double>& depth,
                                        std::vector<double>& field) {
  mvMomentumDiffusion::diffuseScalar(edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_area, nullptr,
                                     edge_int_parab_factor, coefficient, depth, dt, t_max - t_0, field,
                                     work_parab_flux);
}
