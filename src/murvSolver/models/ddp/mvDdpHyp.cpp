// The steps of the depth-dependent porosity model in the shared hypStep: first-order edge states, time
// step, fluxes, balance with momentum dissipation (the divergence correction after it is the
// shared one), negative storages and the drying of cells without water; and its wind drag.

#include <algorithm>
#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"
#include "murvSolver/models/ddp/mvDdp.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

namespace {

namespace fv = mvFiniteVolume;
namespace fx = mvDdpFluxes;

using mvDdpLevels::eps;

constexpr mvSourceLoc loc_fr_value{"src\\murvSolver\\models\\ddp\\mvDdpHyp", "hypComputeFluxes", 394};

}  // namespace

void mvDdp::hypNegativeDepths() {
  if (hypNegativeStorages()) step_failed = true;
}

// ---------------------------------------------------------------------------------------------
// Edge states

// Godunov only: MUSCL-EVR stops the run.
void mvDdp::hypMusclEvrComputeLRStates() {
  logError() << "  parameter 'num_scheme' cannot be 'muscl_evr' for 'model_hyp' =  " << run.model_hyp;
  logError() << "    allowed values for parameter 'num_scheme'";
  logError() << "    - none\tno numerical scheme";
  logError() << "    - godunov\tGodunov scheme";
  logError() << "Error while computing MUSCL_EVR LR states";
  logError() << "Error while computing LR states in hypCompute";
  logFatal(texts.scheme_choice);
}

void mvDdp::hypGodunovComputeLRStates() {
  // every cell's level, its depth and its table read there, once for all its edges and the time
  // step: one record per cell for the edge pass, which reads the state itself from its arrays
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    work_cell[c] = fx::cellState(tab_w.row(c), theta[c], cell_zb[c], run.h_min, work_depth[c]);
  const mvModelViews::Mesh m = meshView();
  mvEdgeSides::boundaryStates(m, boundarySideStates(), [this](std::uint64_t i, std::uint64_t c) {
    return fx::boundarySide(tab_w.row(c), theta[c], work_cell[c].level, q[c], r[c], edge_bnd_norm_x[i],
                            edge_bnd_norm_y[i], boussinesq_coefficient[c], run.h_min);
  });
  // The internal edges: both sides, their wave speed and Courant sums for the time step, and at
  // once the edge's fluxes, which depend on nothing the time step or the boundaries change. One
  // pass reads each edge's table and cells once and stores no side. Its time counts with the
  // fluxes'.
  const double c0 = mvFlowLoop::now();
  internalSidesAndFluxes();
  // counted as the shared sweep's: the step's clocks take it from sweep_flux_time, and a pass
  // outside a step (the initial state's fluxes) drops it with the rest of that pass
  sweep_flux_time += mvFlowLoop::now() - c0;
}

[[gnu::flatten]] void mvDdp::internalSidesAndFluxes() {
  const fx::RatioBounds bounds{ddp_chi_phi_max, ddp_chi_theta_max};
  const mvIndex *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  const double *nx = edge_int_norm_x.data(), *ny = edge_int_norm_y.data(), *theta_min = theta_min_g_int.data();
  const CellStep* cells = work_cell.data();
  const double *th = theta.data(), *qc = q.data(), *rc = r.data(), *beta = boussinesq_coefficient.data();
  const mvEdgeSides::InternalFluxArrays out(fluxes().in);
  double* lambda_max = edge_int_lambda_max.data();
  // the Courant sums of the wet cells, after the boundary edges' terms (as cflTimeStep adds them)
  fv::courantBoundarySums(meshView(), work_depth, edge_bnd_lambda_max, run.h_min, work_cell_sum);
  const double* length = edge_int_length.data();
  double* S = work_cell_sum.data();
  internal_fault = mvEdgeSides::Fault::none;
  const std::uint64_t edges = edge_int_nb;
  // The edges go in blocks: first every edge's tables and sides up to the roots of its wave
  // speeds, then the roots, then in edge order the speeds, Courant sums and fluxes. The chains of
  // divisions and roots of one edge are long; a block lets the processor overlap those of many
  // edges. The values and the order of the sums are those of one edge after the other.
  constexpr std::uint64_t block = 32;
  struct Pending {
    mvDdpLevels::AtTwoLevels g;
    fx::RegularSides sides;
    fx::RegularSpeeds speeds;
    bool regular, wet;
  };
  Pending pending[block];
  for (std::uint64_t first = 0; first < edges; first += block) {
    const std::uint64_t n = std::min(block, edges - first);
    for (std::uint64_t k = 0; k < n; ++k) {
      const std::uint64_t e = first + k;
      const std::uint64_t L = cell_l[e], R = cell_r[e];
      const CellStep &cl = cells[L], &cr = cells[R];
      Pending& p = pending[k];
      // the edge read at each side's level, once for the sides and the solver
      p.g = mvDdpLevels::atLevels(tab_g_int.row(e), cl.level, cr.level);
      p.wet = cl.wet || cr.wet;
      // Most edges have both sides regular: their sides and fluxes in one short formula, with
      // nothing kept for the rarer cases, which take the general kernels (otherEdge).
      p.regular = (!p.wet || topo_discontinuous) && fx::regularSide(cl, p.g.a, theta_min[e]) &&
                  fx::regularSide(cr, p.g.b, theta_min[e]);
      if (p.regular)
        p.sides = fx::regularSides(cl, cr, {th[L], qc[L], rc[L], beta[L]}, {th[R], qc[R], rc[R], beta[R]}, p.g.a, p.g.b,
                                   nx[e], ny[e], bounds);
    }
    for (std::uint64_t k = 0; k < n; ++k)
      if (pending[k].regular) pending[k].speeds = fx::regularSpeeds(pending[k].sides);
    for (std::uint64_t k = 0; k < n; ++k) {
      const std::uint64_t e = first + k;
      const Pending& p = pending[k];
      if (!p.regular) {
        otherEdge(e, p.wet, out);
        continue;
      }
      const std::uint64_t L = cell_l[e], R = cell_r[e];
      const CellStep &cl = cells[L], &cr = cells[R];
      const double lmax = p.speeds.lmax;
      lambda_max[e] = lmax;
      const double s = length[e] * lmax;
      if (cl.counted) S[L] += s;
      if (cr.counted) S[R] += s;
      if (internal_fault != mvEdgeSides::Fault::none) continue;
      // an edge with no side above h_min passes nothing
      fx::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
      if (p.wet)
        fx::regularFluxes(cl, cr, {tab_g_int.row(e).bottom(), theta_min[e], p.g.a, p.g.b}, p.sides, p.speeds, f);
      out.store(e, f);
      if (std::isnan(f.F1)) {
        internal_fault = mvEdgeSides::Fault::notANumber;
        internal_fault_edge = e;
      }
    }
  }
}

[[gnu::flatten, gnu::noinline]] void mvDdp::otherEdge(std::uint64_t e, bool wet,
                                                      const mvEdgeSides::InternalFluxArrays& out) {
  using mvEdgeSides::Fault;
  using mvEdgeSides::FluxSide;
  const fx::RatioBounds bounds{ddp_chi_phi_max, ddp_chi_theta_max};
  const std::uint64_t L = edge_int_cell_l[e], R = edge_int_cell_r[e];
  const CellStep &cl = work_cell[L], &cr = work_cell[R];
  // the edge read again at the side levels: the sweep keeps nothing of it in memory
  const mvDdpLevels::Row G = tab_g_int.row(e);
  const mvDdpLevels::AtTwoLevels g_at = mvDdpLevels::atLevels(G, cl.level, cr.level);
  const mvDdpLevels::AtLevel &gl = g_at.a, &gr = g_at.b;
  const double nx = edge_int_norm_x[e], ny = edge_int_norm_y[e];
  fx::SideForSolver given_l, given_r;
  const double beta_l = boussinesq_coefficient[L], beta_r = boussinesq_coefficient[R];
  const fx::Side sl = fx::internalSide({theta[L], cl.level, work_depth[L], cl.at, tab_w, L}, G, gl, q[L], r[L], nx, ny,
                                       beta_l, run.h_min, bounds, given_l);
  const fx::Side sr = fx::internalSide({theta[R], cr.level, work_depth[R], cr.at, tab_w, R}, G, gr, q[R], r[R], nx, ny,
                                       beta_r, run.h_min, bounds, given_r);
  const double lmax = std::max(sr.lmax, sl.lmax);
  edge_int_lambda_max[e] = lmax;
  const double p = edge_int_length[e] * lmax;
  if (cl.counted) work_cell_sum[L] += p;
  if (cr.counted) work_cell_sum[R] += p;
  // after a fault the sides still give the time step; the fluxes stop at the first
  if (internal_fault != Fault::none) return;
  fx::EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
  if (wet) {
    Fault fault = Fault::topoDiscretization;
    if (topo_discontinuous) {
      const fx::EdgeTables tables{G, theta_min_g_int[e], {&tab_w, L}, {&tab_w, R}, &gl, &gr};
      const fx::LevelSide ls{FluxSide{L, cell_zb[L], sl.h, sl.eta, sl.qn, sl.rt, 0.0, 0.0},
                             {beta_l, cl.level, &cl.at, &given_l, {sl.lm, sl.lp}}};
      const fx::LevelSide rs{FluxSide{R, cell_zb[R], sr.h, sr.eta, sr.qn, sr.rt, 0.0, 0.0},
                             {beta_r, cr.level, &cr.at, &given_r, {sr.lm, sr.lp}}};
      fault = fx::hypHllc(tables, ls, rs, bounds, f, internal_why);
    }
    if (fault != Fault::none) {
      internal_fault = fault;
      internal_fault_edge = e;
      return;
    }
  }
  out.store(e, f);
  if (std::isnan(f.F1)) {
    internal_fault = Fault::notANumber;
    internal_fault_edge = e;
  }
}

// ---------------------------------------------------------------------------------------------
// Time step

double mvDdp::hypComputeTimeStep() {
  // A side is wet when its level stands more than h_min above its cell's lowest level; in the
  // first-order states that is the cell's own level, whose depth the states keep.
  double step = courantTimeStep();
  // A prescribed level entering an empty cell carries its own wave: the step lets it fill the
  // cell no faster than the Courant condition of that wave allows. A prescribed inflow enters
  // at twice its critical celerity (the speed its boundary flux uses). A series counts with the
  // largest value it takes within the step.
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const mvBcKind kind = edge_bnd_bc_kind[i];
    const std::uint64_t c = edge_bnd_cell[i];
    if (work_depth[c] > run.h_min || !fx::fillsDryCell(kind)) continue;
    const mvDdpLevels::Row w = tab_w.row(c);
    const double value = edge_bnd_bc[i]->getBCVal();
    if (kind == bcQ) {
      if (value > 0.0)
        step =
            std::min(step, run.cfl_max * cell_area[c] / (edge_bnd_length[i] * 2.0 * std::cbrt(mvDdpLevels::g * value)));
      continue;
    }
    const double z_bc = kind == bcH ? std::max(0.0, value) + w.bottom() : value;
    const double th_bc = mvDdpLevels::thetaOfZ(w, z_bc);
    if (!(th_bc > 0.0)) continue;
    const double speed = mvDdpLevels::pressureWaveCelerity(th_bc, mvDdpLevels::phiOfZ(w, z_bc));
    step = std::min(step, run.cfl_max * cell_area[c] / std::max(eps, edge_bnd_length[i] * speed));
  }
  return schedule.alignStep(t, step, dt_map, run.t_max);
}

// ---------------------------------------------------------------------------------------------
// Fluxes

// A failure ends the step with step_failed set.
void mvDdp::hypComputeFluxes() {
  using mvEdgeSides::Fault;
  const double* beta = boussinesq_coefficient.data();
  const fx::Impossible& why = internal_why;
  // the report of a fault at internal edge e: the step fails
  const auto report = [&](std::uint64_t e, Fault fault) {
    step_failed = true;
    const std::uint64_t L = edge_int_cell_l[e];
    const std::uint64_t R = edge_int_cell_r[e];
    // the side levels of first-order states are the cell levels
    const std::pair<double, double> eta{work_cell[L].level, work_cell[R].level};
    if (fault == Fault::topoDiscretization) {
      reportTopoDiscretization();
    } else if (fault == Fault::impossibleCase) {
      const mvDdpLevels::Row tL = tab_w.row(L), tR = tab_w.row(R);
      const auto heights = [](const mvDdpLevels::Row& w) {
        std::vector<double> z(w.n);
        for (std::uint64_t k = 0; k < w.n; ++k) z[k] = w.z[k];
        return z;
      };
      logError() << "Impossible case";
      logError() << eps;
      logError() << "id_edge_int = " << e;
      logError() << "Left cell = " << L;
      logError() << "Left Z_TAB = " << heights(tL);
      logError() << "Right cell = " << R;
      logError() << "Right Z_TAB = " << heights(tR);
      logError() << "zL=" << eta.first << "\ttheta_omega_L=" << why.thL << "\ttheta_gamma_L=" << why.tgL << "\ttheta_RL"
                 << why.thRL;
      logError() << "zR=" << eta.second << "\ttheta_omega_R=" << why.thR << "\ttheta_gamma_R=" << why.tgR
                 << "\ttheta_LR" << why.thLR;
      logError() << "min_theta=" << why.min_theta;
      logError() << "Error in HLLC";
    } else {
      logError() << "DDP - Mass flux is Not a number for internal interface " << e;
      logInfo() << "DEBUG INTERFACE" << e << "nx=" << edge_int_norm_x[e] << "ny=" << edge_int_norm_y[e];
      logInfo() << "  Left-hand cell" << L << "zb=" << cell_zb[L] << "z=" << eta.first;
      logInfo() << "  Right-hand cell " << R << "zb=" << cell_zb[R] << "z=" << eta.second;
      logInfo() << "  flux1=" << edge_int_F1[e] << "flux2=" << edge_int_F2[e] << "flux3=" << edge_int_F3[e]
                << "S2L=" << edge_int_S2_L[e] << "S2R=" << edge_int_S2_R[e];
    }
  };
  // the internal edges' fluxes were computed with their states; a fault among them is reported
  // after the boundary edges, as their own loop would
  const bool boundary_fault = boundaryEdgeFluxes(
      false,
      [this, beta](std::uint64_t i, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
                   mvEdgeSides::BoundaryFlux& f) {
        // a Froude number outside [0, 1] is refused as in the other models, closed edge or not
        if (kind == bcFr && !(value >= 0.0 && value <= 1.0)) return Fault::froudeOutOfRange;
        // An edge closed where the water would cross it (a wall of a building standing on the
        // boundary) is a wall whatever its condition: water let in there would fill a closed cell
        // to its roof at once.
        const mvDdpLevels::Row G = tab_g_bnd.row(i);
        const bool closed =
            !(mvDdpLevels::phiOfZ(G, std::max(in.eta, G.bottom() + run.h_min)) > 0.0) && fx::takesBoundaryType(kind);
        return fx::hypBoundaryFlux(tab_w.row(in.cell), beta[in.cell], in, closed ? bcQ : kind, closed ? 0.0 : value,
                                   run.h_min, f);
      },
      [this](std::uint64_t i, Fault fault, double value) {
        if (fault == Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
        const std::string type = edge_bnd_bc[i]->getBCType();
        logInfo() << "BC Type " << type << " not handled ";
        if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
        if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
        logInfo() << "Edge index" << i << ":";
        logInfo() << "  x=" << edge_bnd_xm[i] << "y=" << edge_bnd_ym[i];
        logInfo() << "  Stopping...";
        logError() << "Error while computing boundary fluxes";
        step_failed = true;
      });
  if (boundary_fault) return;
  limitBoundaryOutflows();
  if (!boundary_fluxes_only && internal_fault != Fault::none) report(internal_fault_edge, internal_fault);
}

// ---------------------------------------------------------------------------------------------
// Balance, divergence correction, negative storages

void mvDdp::hypComputeBalance(const double& step) {
  mvFlowModel::hypComputeBalance(step);
  // a filling cell loses part of its discharge increment along and across the principal
  // direction, measured from the state hypStep kept before the balance; the discharges left
  // are kept as they come
  if (dissipation_active)
    mvPorosityModel::dissipateMomentum(cell_nb, theta, theta_old, q_old, r_old, dissipation, q, r, false);
}

// The cells a pass of the flux correction balances again, with the dissipation (both corrections
// are the shared ones, over theta).
void mvDdp::hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& step) {
  mvFlowModel::hypComputeBalanceCells(cells, step);
  if (dissipation_active)
    mvPorosityModel::dissipateMomentum(cells, theta, theta_old, q_old, r_old, dissipation, q, r, false);
}

bool mvDdp::hypNegativeStorages() {
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(theta[c] < 0.0)) continue;
    if (negative_depth_active) {
      logError() << "DDP - Negative theta" << theta[c] << " in cell" << c;
      return true;
    }
    // theta is the water per unit plan area
    output.clipped_volume += fv::clippedWater(theta[c], c, cell_area, nullptr);
    theta[c] = 0.0;
    q[c] = 0.0;
    r[c] = 0.0;
  }
  // No discharge without water: a cell holding at most h_min of storage keeps none (as the
  // friction step has it). Measured as a storage, this covers a film over a closed layer and
  // the water of a nearly closed cell, whose velocity q / theta would otherwise be unbounded.
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(theta[c] > run.h_min)) {
      q[c] = 0.0;
      r[c] = 0.0;
    }
  }
  return false;
}

// The Froude and speed bounds hold in every cell with water: a nearly closed cell holds little
// storage, yet what it holds could otherwise move at any speed and show in its results.
void mvDdp::correctVelocity() {
  fv::correctVelocity(cell_nb, cellState(), eps, run.fr_max, run.v_max, output.velocity_bounds);
}

// ---------------------------------------------------------------------------------------------
// Wind, weighted by the porosity of the cell at its water level

void mvDdp::sourceWindSmithBanke(const std::vector<double>& wind_x, const std::vector<double>& wind_y) {
  for (std::uint64_t c = 0; c < cell_nb; ++c) work_phi[c] = phiWOfZ(c, zOfThetaW(c, theta[c]));
  mvSourceSteps::windSmithBanke(cell_nb, run.h_min, dt, wind_station_code, wind_x, wind_y, theta, q, r, &work_phi);
}
