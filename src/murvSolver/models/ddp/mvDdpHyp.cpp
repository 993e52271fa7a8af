// The steps of the depth-dependent porosity model in the shared hypStep: first-order edge states, time
// step, fluxes, balance with momentum dissipation, divergence correction after the balance,
// negative storages and the drying of cells without water.

#include <algorithm>
#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/ddp/mvDdp.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

namespace {

namespace fv = mvFiniteVolume;
namespace fx = mvDdpFluxes;

// A side as the shared edge-state stores take it.
mvEdgeSides::Side edgeSide(const fx::SideState& s) {
  return {s.h, s.eta, s.qn, s.rt, s.lm, s.lp, std::max(std::fabs(s.lm), std::fabs(s.lp))};
}
using mvDdpLevels::eps;

constexpr mvSourceLoc loc_lr_states{"src\\murvSolver\\models\\ddp\\mvDdpHyp", "hypCompute", 160};
constexpr mvSourceLoc loc_fr_value{"src\\murvSolver\\models\\ddp\\mvDdpHyp", "hypComputeFluxes", 394};

fx::BcKind ddpKind(mvBcKind kind) {
  switch (kind) {
    case bcH:
      return fx::bcH;
    case bcZ:
      return fx::bcZ;
    case bcQ:
      return fx::bcQ;
    case bcFr:
      return fx::bcFr;
    default:
      return fx::bcUnhandled;
  }
}

}  // namespace

void mvDdp::keepStateBeforeBalance() { mvDivergenceCorrection::keepStates({theta, q, r}, theta_old, q_old, r_old); }

void mvDdp::hypNegativeDepths() {
  if (hypNegativeStorages()) step_failed = true;
}

// ---------------------------------------------------------------------------------------------
// Edge states

// Godunov only: any other scheme stops the run.
void mvDdp::hypComputeLRStates(NumScheme scheme) {
  if (scheme == NumScheme::godunov) {
    hypGodunovComputeLRStates();
    return;
  }
  if (scheme == NumScheme::musclEvr) {
    hypMusclEvrComputeLRStates();
    logError() << "Error while computing MUSCL_EVR LR states";
  } else {
    logError() << "Numerical scheme is not implemented : " << num_scheme;
  }
  logError() << "Error while computing LR states in hypCompute";
  logFatal(loc_lr_states);
}

void mvDdp::hypMusclEvrComputeLRStates() {
  logError() << "  parameter 'num_scheme' cannot be 'muscl_evr' for 'model_hyp' =  " << model_hyp;
  logError() << "    allowed values for parameter 'num_scheme'";
  logError() << "    - none\tno numerical scheme";
  logError() << "    - godunov\tGodunov scheme";
}

void mvDdp::hypGodunovComputeLRStates() {
  // every cell's level, and its table read there, once for all its edges and the time step
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    work_level[c] = zOfThetaW(c, theta[c]);
    work_cell_at[c] = mvDdpLevels::atLevel(tab_w.row(c), work_level[c]);
  }
  const mvModelViews::EdgeStates states = edgeStates();
  const mvEdgeSides::BoundaryArrays bnd(states.bnd);
  const mvEdgeSides::InternalArrays in(states.in);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    const fx::SideState s = fx::boundarySide(tab_w.row(c), theta[c], work_level[c], q[c], r[c],
                                             edge_bnd_norm_x[i], edge_bnd_norm_y[i], boussinesq_coefficient[c], h_min);
    bnd.store(i, edgeSide(s));
  }
  const fx::RatioBounds bounds{ddp_chi_phi_max, ddp_chi_theta_max};
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    const std::uint64_t L = edge_int_cell_l[e];
    const std::uint64_t R = edge_int_cell_r[e];
    const double nx = edge_int_norm_x[e];
    const double ny = edge_int_norm_y[e];
    const mvDdpLevels::Row G = tab_g_int.row(e);
    const fx::SideState l = fx::internalSide(tab_w.row(L), G, theta[L], work_level[L], q[L], r[L], nx, ny,
                                             boussinesq_coefficient[L], h_min, bounds, &work_cell_at[L]);
    const fx::SideState s = fx::internalSide(tab_w.row(R), G, theta[R], work_level[R], q[R], r[R], nx, ny,
                                             boussinesq_coefficient[R], h_min, bounds, &work_cell_at[R]);
    in.store(e, edgeSide(l), edgeSide(s));
  }
}

// ---------------------------------------------------------------------------------------------
// Time step

double mvDdp::hypComputeTimeStep() {
  // A side is wet when its level stands more than h_min above its cell's lowest level; in the
  // first-order states that is the cell's own level.
  for (std::uint64_t c = 0; c < cell_nb; ++c) work_depth[c] = work_level[c] - tab_w.row(c).bottom();
  std::uint64_t negative_cell = cell_nb;
  double step = fv::cflTimeStep(meshView(), work_depth, edge_bnd_lambda_max, edge_int_lambda_max, h_min, cfl_max,
                                dt_max, work_cell_sum, negative_cell);
  if (negative_cell != cell_nb) {
    const double cand = cell_area[negative_cell] / std::max(eps, work_cell_sum[negative_cell]) * cfl_max;
    logError() << texts.negative_step << cand << "in cell:" << negative_cell;
  }
  // A prescribed level entering an empty cell carries its own wave: the step lets it fill the
  // cell no faster than the Courant condition of that wave allows. A prescribed inflow enters
  // at twice its critical celerity (the speed its boundary flux uses). A series counts with the
  // largest value it takes within the step.
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) bc->computeMaxBC(t, t + step);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const mvBcKind kind = edge_bnd_bc_kind[i];
    const std::uint64_t c = edge_bnd_cell[i];
    if ((kind != bcH && kind != bcZ && kind != bcQ) || work_depth[c] > h_min) continue;
    const mvDdpLevels::Row w = tab_w.row(c);
    const double value = edge_bnd_bc[i]->getBCVal();
    if (kind == bcQ) {
      if (value > 0.0)
        step = std::min(step, cfl_max * cell_area[c] / (edge_bnd_length[i] * 2.0 * std::cbrt(mvDdpLevels::g * value)));
      continue;
    }
    const double z_bc = kind == bcH ? std::max(0.0, value) + w.bottom() : value;
    const double th_bc = mvDdpLevels::thetaOfZ(w, z_bc);
    if (!(th_bc > 0.0)) continue;
    const double speed = mvDdpLevels::pressureWaveCelerity(th_bc, mvDdpLevels::phiOfZ(w, z_bc));
    step = std::min(step, cfl_max * cell_area[c] / std::max(eps, edge_bnd_length[i] * speed));
  }
  return schedule.alignStep(t, step, dt_map, t_max);
}

// ---------------------------------------------------------------------------------------------
// Fluxes

// A failure ends the step with step_failed set.
void mvDdp::hypComputeFluxes() {
  sampleBoundarySeries();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    const double s = edge_bnd_h[i];
    const double u = s > eps ? edge_bnd_q_rotated[i] / s : 0.0;
    const double v = s > eps ? edge_bnd_r_rotated[i] / s : 0.0;
    double F1 = 0.0, F2 = 0.0, F3 = 0.0;
    // a Froude number outside [0, 1] is refused as in the other models, closed edge or not
    if (edge_bnd_bc_kind[i] == bcFr) {
      const double fr = edge_bnd_bc[i]->getBCVal();
      if (!(fr >= 0.0 && fr <= 1.0)) reportFroudeOutOfRange(fr, loc_fr_value);
    }
    const std::string type = edge_bnd_bc_kind[i] <= bcFr ? std::string() : edge_bnd_bc[i]->getBCType();
    // An edge closed where the water would cross it (a wall of a building standing on the
    // boundary) is a wall whatever its condition: water let in there would fill a closed cell
    // to its roof at once.
    const mvDdpLevels::Row G = tab_g_bnd.row(i);
    const bool closed = !(mvDdpLevels::phiOfZ(G, std::max(edge_bnd_eta[i], G.bottom() + h_min)) > 0.0) &&
                        edge_bnd_bc_kind[i] <= bcFr;
    if (fx::hypBoundaryFlux(tab_w.row(c), boussinesq_coefficient[c], edge_bnd_eta[i], u, v,
                            closed ? fx::bcQ : ddpKind(edge_bnd_bc_kind[i]), closed ? 0.0 : edge_bnd_bc[i]->getBCVal(),
                            h_min, F1, F2, F3)) {
      logInfo() << "BC Type " << type << " not handled ";
      if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
      if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
      logInfo() << "Edge index" << i << ":";
      logInfo() << "  x=" << edge_bnd_xm[i] << "y=" << edge_bnd_ym[i];
      logInfo() << "  Stopping...";
      logError() << "Error while computing boundary fluxes";
      step_failed = true;
      return;
    }
    edge_bnd_F1[i] = F1;
    edge_bnd_F2[i] = F2;
    edge_bnd_F3[i] = F3;
    edge_bnd_S2[i] = 0.0;
  }
  limitBoundaryOutflows();

  const fx::RatioBounds bounds{ddp_chi_phi_max, ddp_chi_theta_max};
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    const std::uint64_t L = edge_int_cell_l[e];
    const std::uint64_t R = edge_int_cell_r[e];
    const std::pair<double, double> eta = edge_int_eta[e];
    fx::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
    // an edge with both sides dry moves nothing, whatever it moved in an earlier step
    if (eta.first - cell_zb[L] > h_min || eta.second - cell_zb[R] > h_min) {
      if (!topo_discontinuous) {
        logError() << "'topo_discretization' parameter value not recognized" << topo_discretization;
        step_failed = true;
        return;
      }
      const std::pair<double, double> s = edge_int_h[e];
      const fx::Side l{boussinesq_coefficient[L], work_level[L], eta.first,
                       s.first > eps ? edge_int_q_rotated[e].first / s.first : 0.0,
                       s.first > eps ? edge_int_r_rotated[e].first / s.first : 0.0, &work_cell_at[L]};
      const fx::Side rs{boussinesq_coefficient[R], work_level[R], eta.second,
                        s.second > eps ? edge_int_q_rotated[e].second / s.second : 0.0,
                        s.second > eps ? edge_int_r_rotated[e].second / s.second : 0.0, &work_cell_at[R]};
      const fx::EdgeTables tables{tab_w.row(L), tab_w.row(R), tab_g_int.row(e), theta_min_g_int[e]};
      fx::Impossible why{};
      if (fx::hypHllc(tables, l, rs, bounds, f, why)) {
        logError() << "Impossible case";
        logError() << eps;
        logError() << "id_edge_int = " << e;
        logError() << "Left cell = " << L;
        logError() << "Left Z_TAB = " << std::vector<double>(tables.L.z, tables.L.z + tables.L.n);
        logError() << "Right cell = " << R;
        logError() << "Right Z_TAB = " << std::vector<double>(tables.R.z, tables.R.z + tables.R.n);
        logError() << "zL=" << eta.first << "\ttheta_omega_L=" << why.thL << "\ttheta_gamma_L=" << why.tgL
                   << "\ttheta_RL" << why.thRL;
        logError() << "zR=" << eta.second << "\ttheta_omega_R=" << why.thR << "\ttheta_gamma_R=" << why.tgR
                   << "\ttheta_LR" << why.thLR;
        logError() << "min_theta=" << why.min_theta;
        logError() << "Error in HLLC";
        step_failed = true;
        return;
      }
      if (std::isnan(f.F1)) {
        logError() << "DDP - Mass flux is Not a number for internal interface " << e;
        logInfo() << "DEBUG INTERFACE" << e << "nx=" << edge_int_norm_x[e] << "ny=" << edge_int_norm_y[e];
        logInfo() << "  Left-hand cell" << L << "zb=" << cell_zb[L] << "z=" << eta.first;
        logInfo() << "  Right-hand cell " << R << "zb=" << cell_zb[R] << "z=" << eta.second;
        logInfo() << "  flux1=" << f.F1 << "flux2=" << f.F2 << "flux3=" << f.F3 << "S2L=" << f.S2L << "S2R="
                  << f.S2R;
        step_failed = true;
        return;
      }
    }
    edge_int_F1[e] = f.F1;
    edge_int_F2[e] = f.F2;
    edge_int_F3[e] = f.F3;
    edge_int_S2_L[e] = f.S2L;
    edge_int_S2_R[e] = f.S2R;
  }
}

// ---------------------------------------------------------------------------------------------
// Balance, divergence correction, negative storages

void mvDdp::hypComputeBalance(const double& step) {
  // the dissipation measures each cell's increments from the state before the balance, which a
  // divergence correction has kept already
  if (dissipation_active && div_corr_kind == DivCorr::none)
    mvDivergenceCorrection::keepStates({theta, q, r}, theta_old, q_old, r_old);
  balanceWithDissipation(step);
}

void mvDdp::balanceWithDissipation(const double& step) {
  mvFlowModel::hypComputeBalance(step);
  // a filling cell loses part of its discharge increment along and across the principal
  // direction; the discharges left are kept as they come
  if (dissipation_active)
    mvPorosityModel::dissipateMomentum(cell_nb, theta, theta_old, q_old, r_old, dissipation, q, r, false);
}

// Any option but the two stops the step with step_failed set.
void mvDdp::hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double& step) {
  namespace dc = mvDivergenceCorrection;
  if (div_corr == DivCorr::limitFlux) {
    dc::limitFluxesAfterBalance(meshView(), n_it_div_max, fluxes(), {theta_old, q_old, r_old}, {theta, q, r},
                                [this, &step] { balanceWithDissipation(step); });
    return;
  }
  if (div_corr == DivCorr::limitTimeStep) {
    const double shorter = dc::limitTimeStepAfterBalance(cell_nb, h_min, t, step, {theta_old, q_old, r_old},
                                                         {theta, q, r});
    if (shorter < step) {
      schedule.stepShortened();
      step = shorter;
    }
    return;
  }
  logError() << "Divergence correction option is not handled: " << div_corr_option;
  step_failed = true;
}

bool mvDdp::hypNegativeStorages() {
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(theta[c] < 0.0)) continue;
    if (negative_depth_active) {
      logError() << "DDP - Negative theta" << theta[c] << " in cell" << c;
      return true;
    }
    theta[c] = 0.0;
    q[c] = 0.0;
    r[c] = 0.0;
  }
  // No discharge without water: a cell holding at most h_min of storage keeps none (as the
  // friction step has it). Measured as a storage, this covers a film over a closed layer and
  // the water of a nearly closed cell, whose velocity q / theta would otherwise be unbounded.
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(theta[c] > h_min)) {
      q[c] = 0.0;
      r[c] = 0.0;
    }
  }
  return false;
}

// The Froude and speed bounds hold in every cell with water: a nearly closed cell holds little
// storage, yet what it holds could otherwise move at any speed and show in its results.
void mvDdp::correctVelocity() { fv::correctVelocity(cell_nb, cellState(), eps, fr_max, v_max, velocity_bounds); }

// ---------------------------------------------------------------------------------------------
// Wind, weighted by the porosity of the cell at its water level

// The shared wind step would call the shared drag law, which knows no porosity.
void mvDdp::sourceWind() {
  sampleStationWind();
  sourceWindSmithBanke(work_wind_x, work_wind_y);
}

void mvDdp::sourceWindSmithBanke(const std::vector<double>& wind_x, const std::vector<double>& wind_y) {
  for (std::uint64_t c = 0; c < cell_nb; ++c) work_phi[c] = phiWOfZ(c, zOfThetaW(c, theta[c]));
  mvSourceSteps::windSmithBanke(cell_nb, h_min, dt, wind_station_code, wind_x, wind_y, theta, q, r, &work_phi);
}
