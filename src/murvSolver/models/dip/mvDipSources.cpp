// The parabolic and rain steps of the dual-integral-porosity model: the momentum diffusion
// passes through the open part of each edge and spreads over the pore volume of each cell, and
// rain "everywhere" falls on the whole cell and gathers in its pores.

#include "murvSolver/models/common/mvMomentumDiffusion.h"
#include "murvSolver/models/common/mvRainPorosity.h"
#include "murvSolver/models/dip/mvDip.h"

void mvDip::parabComputeExplicit() {
  // The harmonic mean of nu h of the two cells, through the edge's open fraction.
  mvMomentumDiffusion::edgeCoefficients(edge_int_nb, edge_int_cell_l, edge_int_cell_r, h,
                                        momentum_diffusion_coefficient, nullptr, work_parab_coefficient);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) work_parab_coefficient[e] *= phi_gamma_int[e];
  for (std::vector<double>* field : {&q, &r})
    mvMomentumDiffusion::diffuseScalar(edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_area, phi_omega.data(),
                                       edge_int_parab_factor, work_parab_coefficient, h, dt, t_max - t_0, *field,
                                       work_parab_flux);
}

void mvDip::sourceRunoff() {
  if (model_porosity_rainfall == "water_only") {
    mvFlowModel::sourceRunoff();
    return;
  }
  if (model_porosity_rainfall != "everywhere") return;
  if (runoff_kind == mvSourceSteps::RunoffKind::scs) {
    mvFlowModel::sourceRunoff();
    return;
  }
  const std::uint64_t stations = precipitation_rate.size();
  work_rain.resize(stations);
  const double t_mid = t + 0.5 * dt;
  for (std::uint64_t k = 0; k < stations; ++k)
    work_rain[k] = interpolateTimeSeries(precipitation_time, precipitation_rate[k], t_mid);
  mvRainPorosity::rainEverywhere(runoff_kind, cell_nb, work_rain, precipitation_station_code, dt, runoff_param,
                                 phi_omega, h, q, r);
}
