// The shared steps the hyperbolic step and the time loop call: the Courant step and its bounds,
// the boundary series over the step, the balance, the MUSCL-EVR surface slopes, the closing of
// the cells after the balance, the check that a step moves t on, and the reports of a faulty
// step; and the views of the members that the shared kernels take, here beside the steps that
// take them most, so that they inline there.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvHyp.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace fv = mvFiniteVolume;

mvModelViews::Mesh mvFlowModel::meshView() const {
  return {cell_nb,         edge_bnd_nb,
          edge_int_nb,     cell_area,
          cell_xg,         cell_yg,
          cell_zb,         cell_edges_bnd_offset,
          cell_edges_bnd,  cell_edges_int_offset,
          cell_edges_int,  cell_neighbours,
          edge_bnd_cell,   edge_bnd_length,
          edge_bnd_norm_x, edge_bnd_norm_y,
          edge_int_cell_l, edge_int_cell_r,
          edge_int_length, edge_int_norm_x,
          edge_int_norm_y, edge_int_xm,
          edge_int_ym};
}

mvModelViews::BoundaryStates mvFlowModel::boundarySideStates() {
  return {edge_bnd_h,           edge_bnd_eta,       edge_bnd_q_rotated, edge_bnd_r_rotated, edge_bnd_lambda_minus,
          edge_bnd_lambda_plus, edge_bnd_lambda_max};
}

mvModelViews::Fluxes mvFlowModel::fluxes() {
  return {{edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2},
          {edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L, edge_int_S2_R}};
}

mvModelViews::BalanceFactors mvFlowModel::balanceFactors() {
  return {{factors.fact_1_F1}, {factors.fact_1_F1_L, factors.fact_1_F1_R}};
}

double mvFlowModel::courantTimeStep() {
  std::uint64_t negative_cell = cell_nb;
  // (the sums of the wet cells alone where the sweep may leave others)
  const std::vector<double>* wet_only = edge_sweep.sums_beyond_wet ? &courantDepth() : nullptr;
  const double step = fv::stepOfCourantSums(meshView(), activeCells(), wet_only, run.h_min, run.cfl_max, run.dt_max,
                                            work.cell_sum, negative_cell);
  if (negative_cell != cell_nb) {
    const double sum =
        wet_only == nullptr || courantDepth()[negative_cell] > run.h_min ? work.cell_sum[negative_cell] : 0.0;
    const double cand = cell_area[negative_cell] / std::max(mvConstants::eps, sum) * run.cfl_max;
    logError() << texts.negative_step << cand << "in cell:" << negative_cell;
  }
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) bc->computeMaxBC(t, t + step);
  return step;
}

double mvFlowModel::hypComputeTimeStep() {
  const double step = courantTimeStep();
  // boundaries filling dry cells, at the largest value each series takes within the step
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i)
    work.bnd_speed[i] = fv::dryInflowSpeed(edge_bnd_bc_kind[i], edge_bnd_bc[i]->getBCVal(), cell_zb[edge_bnd_cell[i]]);
  const double step_in = fv::dryInflowTimeStep(meshView(), h, run.h_min, factors.fact_1_F1, work.bnd_speed, run.cfl_max,
                                               step, work.cell_sum);
  return results.alignStep(t, step_in);
}

void mvFlowModel::sampleBoundarySeries() {
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) bc->computeMeanBC(t, t + dt);
}

void mvFlowModel::limitBoundaryOutflows() {
  // "limit_flux" scales the outflows of a cell that would fall dry itself, the boundary ones
  // with the others
  if (numerics.div_corr == DivCorr::limitFlux) return;
  fv::limitBoundaryOutflows(meshView(), *conserved, factors.fact_1_F1, dt, fluxes().bnd, work.cell_sum);
}

void mvFlowModel::hypComputeBalance(const double& step) {
  if (active.sparse) {
    fv::balanceParts(meshView(), fluxes(), balanceFactors(), step, cellState(), !closing.round_off, activeCells(),
                     activeEdges(), edge_int_runs);
  } else if (closing.in_balance) {
    const fv::VelocityBounds bounds(run.h_min, run.fr_max, run.v_max);
    fv::balanceClosing(meshView(), fluxes(), balanceFactors(), step, cellState(), edge_int_runs, run.h_min,
                       closing.velocity_bounds ? &bounds : nullptr, closing.thin_speed, closing.below_runs);
    closing.in_balance_done = true;
    if (closing.below_runs.whole) closing.in_balance_wait = 15;
    return;
  } else {
    fv::balance(meshView(), fluxes(), balanceFactors(), step, cellState(), !closing.round_off, edge_int_runs);
  }
  closing.in_balance_done = false;
}

void mvFlowModel::hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& step) {
  fv::balanceCells(meshView(), fluxes(), balanceFactors(), step, cellState(), cells);
}

void mvFlowModel::keepStateBeforeBalance() {
  if (work.kept_state_in_work && conserved_old == &h_old && h_old.empty()) {
    // (swapped in whole: the copies below fill their room without asking for any)
    h_old.swap(work.celerity);
    q_old.swap(work.inverse_depth);
    if (numerics.div_corr == DivCorr::limitFlux) r_old.swap(work.cell_sum);
  }
  mvDivergenceCorrection::keepStates(cellState(), *conserved_old, q_old, r_old);
}

void mvFlowModel::keptStateDone() {
  if (!work.kept_state_in_work || !work.celerity.empty()) return;
  work.celerity.swap(h_old);
  work.inverse_depth.swap(q_old);
  if (work.cell_sum.empty()) work.cell_sum.swap(r_old);
  h_old.clear();
  q_old.clear();
  r_old.clear();
}

void mvFlowModel::computeMusclSurfaceSlopes() {
  // the levels of every cell (the slopes of a step's cells read their neighbours')
  for (std::uint64_t c = 0; c < cell_nb; ++c) work.eta[c] = h[c] + cell_zb[c];
  if (active.sparse) {
    for (const fv::Run& part : activeCells())
      mvHyp::computeMusclSlopesOfCells(part.begin, part.end, cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours,
                                       cell_edges_int, work.muscl_slope_weights, edge_int_xm, edge_int_ym, work.eta,
                                       work.slope_x, work.slope_y, &cell_zb);
    return;
  }
  mvHyp::computeMusclSlopes(cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours, cell_edges_int,
                            work.muscl_slope_weights, edge_int_xm, edge_int_ym, work.eta, work.slope_x, work.slope_y,
                            &cell_zb);
}

void mvFlowModel::reportFroudeOutOfRange(double value, const mvSourceLoc& loc) {
  logWarn() << "incorrect value for 'fr'-type boundary condition:" << value;
  logWarn() << "  value has to be between 0 and 1";
  logFatal(loc);
}

void mvFlowModel::reportTopoDiscretization() const {
  logError() << "'topo_discretization' parameter value not recognized" << run.topo_discretization;
}

void mvFlowModel::reportUnhandledBoundaryType(const std::string& type, const mvSourceLoc& loc) {
  logInfo() << "BC Type " << type << " not handled ";
  if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
  if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
  logInfo() << "  Stopping...";
  logFatal(loc);
}

void mvFlowModel::reportNanInternalFlux(std::uint64_t i, const mvSourceLoc& loc, const char* text) {
  const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
  // the sides the sweep handed to the kernel at its fault (the internal edges keep no side)
  const mvEdgeSides::FluxSide &side_l = edge_sweep.fault.left, &side_r = edge_sweep.fault.right;
  logError() << text << i;
  logInfo() << "DEBUG INTERFACE" << i << "nx=" << edge_int_norm_x[i] << "ny=" << edge_int_norm_y[i];
  logInfo() << "  Left-hand cell" << L << "zb=" << cell_zb[L] << "z=" << side_l.eta << "q_rotated=" << side_l.qn
            << "r_rotated=" << side_l.rt;
  logInfo() << "  Right-hand cell " << R << "zb=" << cell_zb[R] << "z=" << side_r.eta << "q_rotated=" << side_r.qn
            << "r_rotated=" << side_r.rt;
  logInfo() << "  flux1=" << edge_int_F1[i] << "flux2=" << edge_int_F2[i] << "flux3=" << edge_int_F3[i]
            << "S2L=" << edge_int_S2_L[i] << "S2R=" << edge_int_S2_R[i];
  logFatal(loc);
}

void mvFlowModel::hypNegativeDepths() {
  if (numerics.detect_negative_depths) {
    const std::uint64_t c = fv::firstNegativeDepth(cell_nb, h);
    if (c != cell_nb) {
      logError() << std::string(texts.tag) + " - Negative water depth" << h[c] << " in cell" << c;
      logFatal(texts.negative_depth);
    }
    fv::boundThinCellDischarges(activeCells(), cellState(), run.h_min, closing.thin_speed);
  } else if (closing.in_sources) {
    // the first source term closes the cells in its pass (applySourceTerms)
  } else if (closing.round_off) {
    // the balance left its round-off to this pass, which bounds the velocities too where asked
    const fv::VelocityBounds bounds(run.h_min, run.fr_max, run.v_max);
    const fv::VelocityBounds* bounded = closing.velocity_bounds ? &bounds : nullptr;
    if (closing.in_balance_done) {
      // (the cells the balance did not close)
      tally.clipped_volume += fv::closeCellsLeft(closing.below_runs, cell_nb, cellState(), run.h_min, cell_area,
                                                 cellPorosity(), bounded, tally.velocity_bounds, closing.thin_speed);
    } else {
      tally.clipped_volume += fv::closeCells(activeCells(), cellState(), run.h_min, cell_area, cellPorosity(), bounded,
                                             tally.velocity_bounds, closing.thin_speed);
    }
  } else {
    tally.clipped_volume += fv::clipNegativeDepthsAndDryCells(activeCells(), cellState(), run.h_min, cell_area,
                                                              cellPorosity(), closing.thin_speed);
  }
}

void mvFlowModel::correctVelocity() {
  // bounded already in the pass after the balance, or in the last source term's
  if (closing.velocity_bounds || closing.bounds_in_sources) return;
  fv::correctVelocity(activeCells(), cellState(), run.h_min, run.fr_max, run.v_max, tally.velocity_bounds);
}

namespace {
// A run whose step stays below 1e-6 of t_max - t_0 needs more than a million steps: it is told
// why, once. Below 1e-9 it needs more than a thousand million, which no study is meant to take:
// it stops. Only a stretch of such steps counts, so that a short collapse (a front entering a
// small cell) passes.
constexpr double slow_step_ratio = 1e-6;
constexpr std::uint64_t short_step_count = 1000;
// A run whose steps "limit_timestep" shortens to less than half of what the Courant condition
// and dt_max allow, over a stretch of short_step_count steps, takes more than twice the steps
// it would take: told once, with the cell that sets the step.
constexpr double corrected_crawl_ratio = 2.0;
using mvPorosityModel::sliver_porosity;
}  // namespace

void mvFlowModel::checkStepAdvances(const std::vector<double>& courant_depth) {
  // a step that does not move t on would repeat for ever: stop with the time and the step
  if (!(dt > 0.0)) {
    logError() << std::string(texts.tag) + " - the time step is not positive at t =" << mvString::timeText(t)
               << ": dt =" << dt;
    logFatal(texts.time_step);
  }
  if (t + dt == t) {
    logError() << std::string(texts.tag) + " - the time step does not advance the time at t =" << mvString::timeText(t)
               << ": dt =" << dt << "is below the resolution of t";
    logFatal(texts.time_step);
  }
  const double duration = run.t_max - run.t_0;
  steps.slow = dt < slow_step_ratio * duration ? steps.slow + 1 : 0;
  const double stall_step = mvStepBound::stallStep(run.t_0, run.t_max);
  steps.short_run = dt < stall_step ? steps.short_run + 1 : 0;
  if (steps.short_run >= short_step_count) {
    logError() << std::string(texts.tag) + " - the run cannot reach t_max: the time step has stayed below" << stall_step
               << "s (1e-9 of t_max - t_0) for" << static_cast<unsigned long long>(steps.short_run)
               << "steps; at t =" << mvString::timeText(t) << "it is" << dt << "s";
    explainShortStep(courant_depth, true);
    logFatal(texts.time_step);
  }
  if (numerics.div_corr == DivCorr::limitTimeStep && !steps.correction_crawl_told) checkShortenedSteps();
  if (steps.slow == short_step_count) {
    logWarn() << std::string(texts.tag) + " - the run crawls: the time step has stayed below"
              << slow_step_ratio * duration << "s (1e-6 of t_max - t_0) for"
              << static_cast<unsigned long long>(steps.slow) << "steps; at t =" << mvString::timeText(t) << "it is"
              << dt << "s, and t_max needs more than a million steps";
    explainShortStep(courant_depth, false);
  }
}

void mvFlowModel::checkShortenedSteps() {
  Steps::Shortened& now = steps.shortened;
  steps.stretch_taken += dt;
  steps.stretch_allowed += now.from > 0.0 ? now.from : dt;
  if (now.from > 0.0) steps.last_shortened = now;
  now = Steps::Shortened();
  if (++steps.stretch_steps < short_step_count) return;
  const double taken = steps.stretch_taken, allowed = steps.stretch_allowed;
  steps.stretch_taken = steps.stretch_allowed = 0.0;
  steps.stretch_steps = 0;
  if (!(allowed > corrected_crawl_ratio * taken)) return;
  steps.correction_crawl_told = true;
  const Steps::Shortened& s = steps.last_shortened;
  logWarn() << std::string(texts.tag) + " - the run crawls: limit_timestep has shortened its last"
            << static_cast<unsigned long long>(short_step_count) << "steps to"
            << mvString::numberToStr(100.0 * taken / allowed, 'g', 3)
            << "% of what the Courant condition and dt_max allow, and the run takes"
            << mvString::numberToStr(allowed / taken, 'g', 3) << "times the steps; at t =" << mvString::timeText(s.t)
            << "the step was" << s.to << "s for" << s.from << "s allowed, set by cell"
            << static_cast<unsigned long long>(s.cell) << "at (" << mvString::numberToStr(cell_xg[s.cell], 'f', 2)
            << mvString::numberToStr(cell_yg[s.cell], 'f', 2) << "), depth" << s.depth
            << "m, whose outflow would empty it within a longer step (films draining at a wet/dry front or under "
               "rain); div_corr limit_flux keeps the volume without shortening the step";
}

bool mvFlowModel::shortStepReportAhead() const {
  // the counters grow by one a step: the warning comes at the step that brings the slow ones to
  // short_step_count, the error at any step that brings the short ones there or beyond
  return steps.slow + 1 == short_step_count || steps.short_run + 1 >= short_step_count;
}

void mvFlowModel::keepWaveSpeeds(bool keep) {
  edge_sweep.wave_speeds = keep;
  if (keep && edge_int_lambda_max.size() != edge_int_nb) edge_int_lambda_max.assign(edge_int_nb, 0.0);
}

void mvFlowModel::explainShortStep(const std::vector<double>& courant_depth, bool error) {
  auto line = [error]() { return error ? logError() : logWarn(); };
  double candidate = 0.0;
  const std::uint64_t c = fv::courantLimitingCell(meshView(), courant_depth, edge_bnd_lambda_max, edge_int_lambda_max,
                                                  run.h_min, run.cfl_max, work.cell_sum, candidate);
  // a step as long as dt_max is held by it, not by the cells
  const bool at_dt_max = dt >= run.dt_max * (1.0 - 1e-9);
  if (c == cell_nb) {
    if (at_dt_max) line() << "  no cell is wet: the step is held by dt_max =" << run.dt_max << "s (input.solv)";
    else
      line() << "  no cell is wet: the step is shortened by the inflow into a dry cell";
    return;
  }
  if (candidate > dt * (1.0 + 1e-9)) {
    if (at_dt_max)
      line() << "  the Courant condition allows" << candidate << "s (cell" << c
             << "): the step is held by dt_max =" << run.dt_max << "s (input.solv)";
    else
      line() << "  the Courant condition allows" << candidate << "s (cell" << c
             << "): the step is shortened by the inflow into a dry cell or by the divergence correction";
    return;
  }
  double wave = 0.0;
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i)
    if (edge_bnd_cell[i] == c) wave = std::max(wave, edge_bnd_lambda_max[i]);
  for (std::uint64_t i = 0; i < edge_int_nb; ++i)
    if (edge_int_cell_l[i] == c || edge_int_cell_r[i] == c) wave = std::max(wave, edge_int_lambda_max[i]);
  line() << "  the Courant condition of cell" << c << "sets it: area" << cell_area[c] << "m2, depth" << courant_depth[c]
         << "m, unit discharge" << std::sqrt(q[c] * q[c] + r[c] * r[c]) << "m2/s, wave speed" << wave
         << "m/s at its edges (cfl_max =" << run.cfl_max << ")";
  const double* phi = cellPorosity();
  if (phi != nullptr && phi[c] < sliver_porosity)
    line() << "  its porosity" << phi[c] << "is above phi_min =" << factors.porosity.phi_min
           << ": so closed a cell turns the least inflow into a huge depth and wave speed; set phi_min above it"
              " (0.01 for maps of murvPorosityMapper) to make such cells solid";
}
