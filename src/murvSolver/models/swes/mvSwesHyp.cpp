#include <algorithm>
#include <cmath>

#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/swes/mvSwes.h"
#include "murvSolver/models/common/mvHyp.h"

namespace {

const char* const unit_path = "src/murvSolver/models/swes/mvSwesHyp";
constexpr mvSourceLoc loc_negative_depth{unit_path, "hypCompute", 192};
constexpr mvSourceLoc loc_topo{unit_path, "hypComputeFluxes", 359};
constexpr mvSourceLoc loc_nan_flux{unit_path, "hypComputeFluxes", 379};
constexpr mvSourceLoc loc_scheme{unit_path, "hypComputeLRStates", 412};

double now() { return static_cast<double>(mvPlatform::processClock()); }

}  // namespace

void mvSwes::hypCompute(DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme num_scheme, double& dt) {
  double c0 = now();
  hypComputeLRStates(num_scheme);
  clock_lr_states += now() - c0;

  c0 = now();
  dt = hypComputeTimeStep();
  clock_time_step += now() - c0;

  c0 = now();
  hypComputeFluxes();
  clock_fluxes += now() - c0;

  c0 = now();
  if (div_corr != DivCorr::none) hypDivCorr(div_corr, n_it_div_max, dt);
  clock_div_corr += now() - c0;

  c0 = now();
  hypComputeBalance(dt);
  clock_balance += now() - c0;

  if (negative_depth_active) {
    const std::uint64_t c = mvSwesKernels::firstNegativeDepth(cell_nb, h);
    if (c != cell_nb) {
      logError() << "SWES - Negative water depth" << h[c] << " in cell" << c;
      logFatal(loc_negative_depth);
    }
  } else {
    mvSwesKernels::clipNegativeDepths(cell_nb, h, q, r);
  }
}

void mvSwes::hypComputeLRStates(NumScheme scheme) {
  switch (scheme) {
    case NumScheme::godunov:
      hypGodunovComputeLRStates();
      return;
    case NumScheme::musclEvr:
      hypMusclEvrComputeLRStates();
      return;
    default:
      logError() << "Numerical scheme is not implemented : " << num_scheme;
      logFatal(loc_scheme);
  }
}

void mvSwes::hypGodunovComputeLRStates() {
  mvSwesKernels::boundaryStates(edge_bnd_nb, edge_bnd_cell, edge_bnd_norm_x, edge_bnd_norm_y, h, q, r, cell_zb,
                                edge_bnd_h, edge_bnd_eta, edge_bnd_q_rotated, edge_bnd_r_rotated,
                                edge_bnd_lambda_minus, edge_bnd_lambda_plus, edge_bnd_lambda_max);
  mvSwesKernels::godunovInternalStates(edge_int_nb, edge_int_cell_l, edge_int_cell_r, edge_int_norm_x,
                                       edge_int_norm_y, h, q, r, cell_zb, edge_int_h, edge_int_eta,
                                       edge_int_q_rotated, edge_int_r_rotated, edge_int_lambda_minus,
                                       edge_int_lambda_plus, edge_int_lambda_max);
}

void mvSwes::hypMusclEvrComputeLRStates() {
  for (std::uint64_t c = 0; c < cell_nb; ++c) work_eta[c] = h[c] + cell_zb[c];
  mvHyp::computeMusclSlopes(cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours, edge_int_xm, edge_int_ym,
                            edge_int_cell_l, edge_int_cell_r, work_eta, work_slope_x, work_slope_y);
  mvSwesKernels::boundaryStates(edge_bnd_nb, edge_bnd_cell, edge_bnd_norm_x, edge_bnd_norm_y, h, q, r, cell_zb,
                                edge_bnd_h, edge_bnd_eta, edge_bnd_q_rotated, edge_bnd_r_rotated,
                                edge_bnd_lambda_minus, edge_bnd_lambda_plus, edge_bnd_lambda_max);
  mvSwesKernels::musclEvrInternalStates(edge_int_nb, edge_int_cell_l, edge_int_cell_r, edge_int_norm_x,
                                        edge_int_norm_y, edge_int_xm, edge_int_ym, cell_xg, cell_yg, h, q, r, cell_zb,
                                        work_eta, work_slope_x, work_slope_y, dt, edge_int_h, edge_int_eta,
                                        edge_int_q_rotated, edge_int_r_rotated, edge_int_lambda_minus,
                                        edge_int_lambda_plus, edge_int_lambda_max);
}

double mvSwes::hypComputeTimeStep() {
  std::uint64_t negative_cell = cell_nb;
  double step = mvSwesKernels::cflTimeStep(cell_nb, edge_bnd_nb, edge_int_nb, h, cell_area, edge_bnd_cell,
                                           edge_bnd_length, edge_bnd_lambda_max, edge_int_cell_l, edge_int_cell_r,
                                           edge_int_length, edge_int_lambda_max, h_min, cfl_max, dt_max,
                                           work_cell_sum, negative_cell);
  if (negative_cell != cell_nb) {
    const double cand = cell_area[negative_cell] / std::max(1e-16, work_cell_sum[negative_cell]) * cfl_max;
    logError() << "Negative Time step in Courant limiting!  deltat :" << cand << "in cell:"
               << cell_idx[negative_cell];
  }
  return mvSwesKernels::alignTimeStep(t, step, dt_map, t_max, map_time_index, step_on_map_time);
}

void mvSwes::hypComputeFluxes() {
  hypBoundaryFluxes();
  bool nan_flux = false;
  const std::uint64_t i = mvSwesKernels::internalFluxes(
      edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_zb, edge_int_eta, edge_int_q_rotated, edge_int_r_rotated,
      edge_int_lambda_minus, edge_int_lambda_plus, h_min, topo_discontinuous, edge_int_F1, edge_int_F2, edge_int_F3,
      edge_int_S2_L, edge_int_S2_R, nan_flux);
  if (i == edge_int_nb) return;
  if (!nan_flux) {
    logError() << "'topo_discretization' parameter value not recognized" << topo_discretization;
    logFatal(loc_topo);
  }
  const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
  logError() << "Swes - Mass flux is Not a number for internal interface " << i;
  logInfo() << "DEBUG INTERFACE" << edge_int_idx[i] << "nx=" << edge_int_norm_x[i] << "ny=" << edge_int_norm_y[i];
  logInfo() << "  Left-hand cell" << L << "zb=" << cell_zb[L] << "z=" << edge_int_eta[i].first
            << "q_rotated=" << edge_int_q_rotated[i].first << "r_rotated=" << edge_int_r_rotated[i].first;
  logInfo() << "  Right-hand cell " << R << "zb=" << cell_zb[R] << "z=" << edge_int_eta[i].second
            << "q_rotated=" << edge_int_q_rotated[i].second << "r_rotated=" << edge_int_r_rotated[i].second;
  logInfo() << "  flux1=" << edge_int_F1[i] << "flux2=" << edge_int_F2[i] << "flux3=" << edge_int_F3[i]
            << "S2L=" << edge_int_S2_L[i] << "S2R=" << edge_int_S2_R[i];
  logFatal(loc_nan_flux);
}

void mvSwes::hypComputeBalance(const double& step) {
  mvSwesKernels::boundaryBalance(edge_bnd_nb, edge_bnd_cell, edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2,
                                 {fact_1_F1, fact_2_F2, fact_2_F3, fact_2_S2, fact_3_F2, fact_3_F3, fact_3_S2}, step, h,
                                 q, r);
  mvSwesKernels::internalBalance(
      edge_int_nb, edge_int_cell_l, edge_int_cell_r, edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L,
      edge_int_S2_R,
      {fact_1_F1_L, fact_1_F1_R, fact_2_F2_L, fact_2_F2_R, fact_2_F3_L, fact_2_F3_R, fact_2_S2_L, fact_2_S2_R,
       fact_3_F2_L, fact_3_F2_R, fact_3_F3_L, fact_3_F3_R, fact_3_S2_L, fact_3_S2_R},
      step, h, q, r);
  mvSwesKernels::cleanRoundOff(cell_nb, h, q, r);
}
