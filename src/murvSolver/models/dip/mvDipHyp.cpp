// The hyperbolic step of the dual-integral-porosity model: first-order states for the time step,
// then (MUSCL-EVR) the second-order states for the fluxes, the Riemann solver with porosities,
// the boundary fluxes, the balance with the momentum dissipation, and the correction after it.

#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/dip/mvDip.h"

namespace K = mvDipKernels;

namespace {

const char* const hyp_path = "src\\murvSolver\\models\\dip\\mvDipHyp";
constexpr mvSourceLoc loc_fr_value{hyp_path, "hypBoundaryFlux", 68};
constexpr mvSourceLoc loc_bc_type{hyp_path, "hypBoundaryFlux", 132};
constexpr mvSourceLoc loc_topo{hyp_path, "hypComputeFluxes", 437};
constexpr mvSourceLoc loc_nan_flux{hyp_path, "hypComputeFluxes", 457};
constexpr mvSourceLoc loc_scheme{hyp_path, "hypComputeLRStates", 491};
constexpr mvSourceLoc loc_div_corr{hyp_path, "hypDivCorr", 601};
constexpr mvSourceLoc loc_specific_force{"src\\murvSolver\\models\\dip\\mvDip", "specificForce", 1547};

void specificForceFault() {
  logError() << "specificForce : phiG is < small";
  logFatal(loc_specific_force);
}

}  // namespace

bool mvDip::hypCompute(DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme scheme, double& step) {
  using mvFlowLoop::now;
  // the time step always rests on the first-order states
  double c0 = now();
  hypGodunovComputeLRStates();
  clock_lr_states += now() - c0;

  c0 = now();
  step = hypComputeTimeStep();
  clock_time_step += now() - c0;

  if (scheme != NumScheme::godunov) {
    c0 = now();
    hypComputeLRStates(scheme);
    clock_lr_states += now() - c0;
  }

  c0 = now();
  hypComputeFluxes();
  clock_fluxes += now() - c0;

  if (div_corr != DivCorr::none) keepStateBeforeBalance();
  c0 = now();
  hypComputeBalance(step);
  clock_balance += now() - c0;

  c0 = now();
  if (div_corr != DivCorr::none) hypDivCorr(div_corr, n_it_div_max, step);
  clock_div_corr += now() - c0;

  hypNegativeDepths();
  return false;
}

void mvDip::hypComputeLRStates(NumScheme scheme) { chooseLRStates(scheme, loc_scheme); }

void mvDip::hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double&) {
  chooseDivCorr(div_corr, n_it_div_max, loc_div_corr);
}

void mvDip::hypGodunovComputeLRStates() {
  const mvModelViews::EdgeStates states = edgeStates();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    const K::SideState s = K::firstOrderSide(h[c], q[c], r[c], cell_zb[c], edge_bnd_norm_x[i], edge_bnd_norm_y[i],
                                             {boussinesq_coefficient[c], phi_gamma_bnd[i], phi_omega[c]}, phi_min);
    mvEdgeSides::storeBoundary(states.bnd, i, s);
  }
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
    const double nx = edge_int_norm_x[i], ny = edge_int_norm_y[i], phiG = phi_gamma_int[i];
    const K::SideState sl = K::firstOrderSide(h[L], q[L], r[L], cell_zb[L], nx, ny,
                                              {boussinesq_coefficient[L], phiG, phi_omega[L]}, phi_min);
    const K::SideState sr = K::firstOrderSide(h[R], q[R], r[R], cell_zb[R], nx, ny,
                                              {boussinesq_coefficient[R], phiG, phi_omega[R]}, phi_min);
    mvEdgeSides::storeInternal(states.in, i, sl, sr);
  }
}

// Runs after the first-order pass of the same step (hypCompute), whose boundary states it keeps.
void mvDip::hypMusclEvrComputeLRStates() {
  const mvModelViews::EdgeStates states = edgeStates();
  computeMusclSurfaceSlopes();
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
    const double phiG = phi_gamma_int[i];
    const K::EdgeFrame e{edge_int_xm[i], edge_int_ym[i], edge_int_norm_x[i], edge_int_norm_y[i]};
    const K::SideState sl = K::musclEvrSide(true,
                                            {h[L], q[L], r[L], cell_zb[L], work_eta[L], work_slope_x[L],
                                             work_slope_y[L], cell_xg[L], cell_yg[L]},
                                            e, {boussinesq_coefficient[L], phiG, phi_omega[L]}, dt, phi_min);
    const K::SideState sr = K::musclEvrSide(false,
                                            {h[R], q[R], r[R], cell_zb[R], work_eta[R], work_slope_x[R],
                                             work_slope_y[R], cell_xg[R], cell_yg[R]},
                                            e, {boussinesq_coefficient[R], phiG, phi_omega[R]}, dt, phi_min);
    mvEdgeSides::storeInternal(states.in, i, sl, sr);
  }
}

void mvDip::hypComputeFluxes() {
  hypBoundaryFluxes();
  limitBoundaryOutflows();
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
    const std::pair<double, double> eta = edge_int_eta[i];
    K::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
    // an edge with two dry sides passes nothing: no flux of an earlier step is left on it
    if (eta.first - cell_zb[L] > h_min || eta.second - cell_zb[R] > h_min) {
      if (!topo_discontinuous) {
        logError() << "'topo_discretization' parameter value not recognized" << topo_discretization;
        logFatal(loc_topo);
      }
      const K::EdgeSide sl{boussinesq_coefficient[L], phi_omega[L],          cell_zb[L],
                           h[L] + cell_zb[L],         eta.first,             edge_int_q_rotated[i].first,
                           edge_int_r_rotated[i].first, edge_int_lambda_minus[i].first,
                           edge_int_lambda_plus[i].first};
      const K::EdgeSide sr{boussinesq_coefficient[R], phi_omega[R],           cell_zb[R],
                           h[R] + cell_zb[R],         eta.second,             edge_int_q_rotated[i].second,
                           edge_int_r_rotated[i].second, edge_int_lambda_minus[i].second,
                           edge_int_lambda_plus[i].second};
      if (!K::hypHllc(sl, sr, phi_gamma_int[i], h_min, phi_min, f)) specificForceFault();
    }
    edge_int_F1[i] = f.F1;
    edge_int_F2[i] = f.F2;
    edge_int_F3[i] = f.F3;
    edge_int_S2_L[i] = f.S2L;
    edge_int_S2_R[i] = f.S2R;
    if (std::isnan(f.F1)) reportNanInternalFlux(i, loc_nan_flux, "DIP - Mass flux is Not a number for internal interface ");
  }
}

void mvDip::hypBoundaryFluxes() {
  sampleBoundarySeries();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    mvBoundaryCondition* bc = edge_bnd_bc[i];
    const K::BoundarySide side{boussinesq_coefficient[c], phi_gamma_bnd[i], phi_omega[c],
                               cell_zb[c],                edge_bnd_eta[i],  edge_bnd_q_rotated[i],
                               edge_bnd_r_rotated[i],     edge_bnd_lambda_plus[i]};
    // a Froude number outside [0, 1] is refused as in the other models, closed edge or not
    const double value = bc->getBCVal();
    if (edge_bnd_dip_kind[i] == K::bcFr && !(value >= 0.0 && value <= 1.0)) reportFroudeOutOfRange(value, loc_fr_value);
    K::BoundaryFlux f;
    const K::BoundaryFault fault = K::hypBoundaryFlux(side, edge_bnd_dip_kind[i], value, h_min, phi_min, f);
    if (fault == K::BoundaryFault::edgePorosityTooSmall) specificForceFault();
    if (fault == K::BoundaryFault::unknownType) {
      logError() << "BC Type " << bc->getBCType() << " not handled ";
      logFatal(loc_bc_type);
    }
    edge_bnd_F1[i] = f.F1;
    edge_bnd_F2[i] = f.F2;
    edge_bnd_F3[i] = f.F3;
    edge_bnd_S2[i] = f.S2;
  }
}

void mvDip::hypComputeBalance(const double& step) {
  if (dissipation_active) keepStateBeforeBalance();
  mvFlowModel::hypComputeBalance(step);
  if (dissipation_active) mvPorosityModel::dissipateMomentum(cell_nb, h, h_old, q_old, r_old, dissipation, q, r);
}
