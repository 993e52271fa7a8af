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
#include "murvSolver/models/ddp/mvDdpEdges.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

namespace {

namespace fv = mvFiniteVolume;
namespace fx = mvDdpFluxes;

using mvDdpLevels::eps;

constexpr mvSourceLoc loc_fr_value{"src\\murvSolver\\models\\ddp\\mvDdpHyp", "hypComputeFluxes", 394};

}  // namespace

void mvDdp::hypNegativeDepths() {
  if (hypNegativeStorages()) steps.failed = true;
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

namespace {

// The model's bundle, named in this unit alone so that its pass and its boundary loop are inlined
// into their one caller.
struct Kernels : mvDdpFluxes::EdgeKernels {
  using Regular = Kernels;
};

}  // namespace

void mvDdp::hypGodunovComputeLRStates() { firstOrderEdgeStates<Kernels>(); }

// An empty cell is at its table's lowest level: where that stands more than h_min above the
// cell's bottom, the cell's side counts as wet and the solver takes its edges.
bool mvDdp::emptyCellsPassNothing() const {
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    double depth = 0.0;
    const fx::CellState s = fx::cellState(tab_w.row(c), 0.0, cell_zb[c], run.h_min, depth);
    if (s.wet || s.counted || s.regular) return false;
  }
  return true;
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
  return results.alignStep(t, step);
}

// ---------------------------------------------------------------------------------------------
// Fluxes

// A failure ends the step with steps.failed set.
void mvDdp::hypComputeFluxes() {
  // the internal edges' fluxes were computed with their states; their fault, kept then, is
  // reported after the boundary edges, as the sweep's is
  edge_sweep.fault.fault = internal_fault;
  edge_sweep.fault.edge = internal_fault_edge;
  boundaryKernels<Kernels>(fx::BoundaryArrays{&tab_w, &tab_g_bnd, boussinesq_coefficient.data(), run.h_min});
}

void mvDdp::reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) {
  if (fault == mvEdgeSides::Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
  const std::string type = edge_bnd_bc[i]->getBCType();
  logInfo() << "BC Type " << type << " not handled ";
  if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
  if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
  logInfo() << "Edge index" << i << ":";
  logInfo() << "  x=" << edge_bnd_xm[i] << "y=" << edge_bnd_ym[i];
  logInfo() << "  Stopping...";
  logError() << "Error while computing boundary fluxes";
  steps.failed = true;
}

// A fault of the internal pass at edge e: the step fails.
void mvDdp::reportInternalFault(std::uint64_t e, mvEdgeSides::Fault fault) {
  using mvEdgeSides::Fault;
  const fx::Impossible& why = internal_why;
  steps.failed = true;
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
    logError() << "zR=" << eta.second << "\ttheta_omega_R=" << why.thR << "\ttheta_gamma_R=" << why.tgR << "\ttheta_LR"
               << why.thLR;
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
  for (const fv::Run& part : activeCells())
    for (std::uint64_t c = part.begin; c < part.end; ++c) {
      if (!(theta[c] < 0.0)) continue;
      if (numerics.detect_negative_depths) {
        logError() << "DDP - Negative theta" << theta[c] << " in cell" << c;
        return true;
      }
      // theta is the water per unit plan area
      tally.clipped_volume += fv::clippedWater(theta[c], c, cell_area, nullptr);
      theta[c] = 0.0;
      q[c] = 0.0;
      r[c] = 0.0;
    }
  // A cell holding at most h_min of storage keeps its discharge no faster than the fastest wet
  // water (mvFiniteVolume::ThinCellSpeed), an empty one none. Measured as a storage, this covers a
  // film over a closed layer and the water of a nearly closed cell, whose velocity q / theta
  // would otherwise be unbounded.
  fv::boundThinCellDischarges(activeCells(), cellState(), run.h_min, closing.thin_speed);
  return false;
}

// The Froude and speed bounds hold in every cell with water: a nearly closed cell holds little
// storage, yet what it holds could otherwise move at any speed and show in its results.
void mvDdp::correctVelocity() {
  fv::correctVelocity(activeCells(), cellState(), eps, run.fr_max, run.v_max, tally.velocity_bounds);
}

// ---------------------------------------------------------------------------------------------
// Wind, weighted by the porosity of the cell at its water level

const std::vector<double>* mvDdp::windStressShare() {
  for (std::uint64_t c = 0; c < cell_nb; ++c) work_phi[c] = phiWOfZ(c, zOfThetaW(c, theta[c]));
  return &work_phi;
}
