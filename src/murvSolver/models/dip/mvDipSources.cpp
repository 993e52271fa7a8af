// The parabolic and rain steps of the dual-integral-porosity model: the momentum diffusion
// passes through the open part of each edge and spreads over the pore volume of each cell, and
// rain "everywhere" falls on the whole cell and gathers in its pores (the shared rain term).

#include "murvSolver/models/common/mvMomentumDiffusion.h"
#include "murvSolver/models/dip/mvDip.h"

void mvDip::parabComputeExplicit() {
  // the harmonic mean of nu h of the two cells, through the edge's open fraction; the shared
  // diffusion then weights the bound and the updates by the cell porosity
  mvMomentumDiffusion::edgeCoefficients(edge_int_nb, edge_int_cell_l, edge_int_cell_r, h, diffusion.coefficient,
                                        nullptr, diffusion.edge_coefficient);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) diffusion.edge_coefficient[e] *= phi_gamma_int[e];
  parabComputeScalarExplicit(diffusion.edge_coefficient, h, q);
  parabComputeScalarExplicit(diffusion.edge_coefficient, h, r);
}

mvSourceTerm::RainArea mvDip::rainArea() const {
  using Area = mvSourceTerm::RainArea;
  return model_porosity_rainfall == "everywhere"   ? Area::wholeCell
         : model_porosity_rainfall == "water_only" ? Area::water
                                                   : Area::nowhere;
}
