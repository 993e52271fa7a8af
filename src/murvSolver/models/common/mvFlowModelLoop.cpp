// The road every flow model takes, written once: the set-up (initModel), the time loop
// (runTimeLoop) and the hyperbolic-step driver (hypStep). They call the model's own steps
// through the virtual members of mvFlowModel.h, once per run or per step.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvFlowModelLoop.h"
#include "murvSolver/models/common/mvModelOutput.h"

bool mvFlowModel::initModel(mvMesh* mesh) {
  logInfo() << std::string(texts.name) + "::init - START";
  if (refuseUncomputedOptions()) return true;
  if (!model_row.boundary_series) results.logUnwrittenOutputs(texts.name, texts.tag);
  setUpOptions();
  // Every input is read and checked before anything in output\ is removed, moved or written:
  // a run refused for an input leaves the results of the earlier run as they were.
  std::vector<std::uint64_t> probe_cells;
  locateProbeCells(mesh, run.probe_x, run.probe_y, probe_cells);
  if (!results.takeProbeCells(std::move(probe_cells))) return true;
  logInfo() << std::string(texts.name) + "::init - get mesh information() ";
  initMeshTables(mesh);
  results.setUpExtractionTimes(continuesEarlierRun());
  if (setModelParametersBeforeInitialConditions()) return true;
  // Their room goes to the work vectors when no log table lists the edges
  if (!run.log_write) releaseSetUpOnlyEdgeTables();
  if (continuesEarlierRun()) {
    readHotStartState();
  } else {
    setInitialConditions();
  }
  logInfo() << "Setting up boundary conditions";
  if (initBoundaryConditions()) {
    logError() << "Error while initialising boundary conditions";
    return true;
  }
  logInfo() << "  ...done";
  setBoundaryKinds();
  if (diffusion.active) setParabParameters();
  setModelParameters();
  initFrictionMap();
  setModelParametersAfterFriction();
  initOtherOptionMaps();
  setModelParametersAfterOptions();
  // the maxima of a model without porosity serve the warning of the velocity bounds (the
  // porosity models size them anyway)
  results.setUpMapChecks(meshView(), texts.froude_validity > 0.0 || cellPorosity() == nullptr);
  logInfo() << std::string(texts.name) + "::init - compute edge factors";
  computeEdgeFactors();
  sizeWorkVectors();
  allowActiveParts();
  checkParameterConsistency();
  carrySourceTermsIntoHotStart();
  prepareResults();
  if (run.log_write) {
    logInfo() << std::string(texts.name) + "::init - write log files";
    writeLogs();
    releaseSetUpOnlyEdgeTables();
  }
  logInfo() << std::string(texts.name) + "::init - done \n";
  return false;
}

bool mvFlowModel::hypStep() {
  using mvFlowLoop::now;
  const NumScheme scheme = numerics.scheme;
  const bool keep_for_balance = balanceReadsKeptState();
  steps.failed = false;
  chooseActiveParts();
  const bool first_order_step = scheme != NumScheme::godunov && timeStepFromFirstOrderStates();
  planCellClosing(keep_for_balance);
  hypStatesAndTimeStep(scheme, first_order_step);

  const double c0 = now();
  hypComputeFluxes();
  tally.clock_fluxes += now() - c0;
  if (steps.failed) {
    logError() << "Error while computing fluxes in hypCompute";
    return true;
  }

  if (divCorrPlace() == DivCorrPlace::beforeBalance) {
    hypCorrectThenBalance(keep_for_balance);
  } else {
    hypBalanceThenCorrect(keep_for_balance);
  }
  if (steps.failed) {
    logError() << "Error during divergence correction";
    return true;
  }
  hypNegativeDepths();
  return steps.failed;
}

void mvFlowModel::planCellClosing(bool keep_for_balance) {
  // one pass over the cells after the balance where nothing reads them between its parts: no
  // dissipation after the balance, no "limit_timestep" after it (it reads every depth), the
  // clipping of negative depths (not the stop). "limit_flux" after the balance reads only depths
  // below -1e-16, which the clearing keeps, and its cells balanced again are cleared.
  const bool closes = closing.shared && !numerics.detect_negative_depths && !keep_for_balance &&
                      (numerics.div_corr == DivCorr::none || numerics.div_corr == DivCorr::limitFlux ||
                       divCorrPlace() == DivCorrPlace::beforeBalance);
  closing.round_off = closes;
  // ... and no step between it and the velocity bounds
  closing.velocity_bounds = closes && !diffusion.active && source_terms.empty();
  closing.bounds_in_sources = false;
  // ... or, with the correction after the balance, into the first source term's pass where that
  // takes it, when the step's check will not report the cells between them
  closing.in_sources = closes && !diffusion.active && divCorrPlace() == DivCorrPlace::afterBalance &&
                       !source_terms.empty() && source_terms.front()->takesClosing() && !shortStepReportAhead();
  // ... or into the balance, for the cells below the grid's runs
  closing.in_balance = closes && !closing.in_sources && closing.below_runs.left.capacity() != 0;
  // (not for a while after a step it left most cells: a mesh not mostly wet)
  if (closing.in_balance && closing.in_balance_wait > 0) {
    --closing.in_balance_wait;
    closing.in_balance = false;
  }
}

void mvFlowModel::hypStatesAndTimeStep(NumScheme scheme, bool first_order_step) {
  using mvFlowLoop::now;
  // the pass that gives the time step forms its Courant sums; the fluxes come from the pass of
  // the scheme's states (one clock reading ends a part and begins the next)
  edge_sweep.asks = {!first_order_step, true};
  const double c0 = now();
  hypComputeLRStates(first_order_step ? NumScheme::godunov : scheme);
  const double c1 = now();
  clockStates(c1 - c0);

  dt = hypComputeTimeStep();
  const double c2 = now();
  tally.clock_time_step += c2 - c1;

  if (!first_order_step) return;
  edge_sweep.asks = {true, false};
  hypComputeLRStates(scheme);
  clockStates(now() - c2);
}

void mvFlowModel::hypCorrectThenBalance(bool keep_for_balance) {
  using mvFlowLoop::now;
  double c0 = now();
  if (numerics.div_corr != DivCorr::none) hypDivCorr();
  tally.clock_div_corr += now() - c0;
  if (keep_for_balance) keepStateBeforeBalance();
  c0 = now();
  hypComputeBalance(dt);
  tally.clock_balance += now() - c0;
  keptStateDone();
}

void mvFlowModel::hypBalanceThenCorrect(bool keep_for_balance) {
  using mvFlowLoop::now;
  const DivCorr div_corr = numerics.div_corr;
  if (div_corr == DivCorr::limitTimeStep) {
    const double c0 = now();
    limitDryCellOutflows();
    tally.clock_div_corr += now() - c0;
  }
  if (div_corr != DivCorr::none || keep_for_balance) keepStateBeforeBalance();
  const double c0 = now();
  hypComputeBalance(dt);
  const double c1 = now();
  tally.clock_balance += c1 - c0;
  if (div_corr != DivCorr::none) hypDivCorr();
  keptStateDone();
  tally.clock_div_corr += now() - c1;
}

void mvFlowModel::clockStates(double spent) {
  tally.clock_lr_states += spent - edge_sweep.flux_time;
  tally.clock_fluxes += edge_sweep.flux_time;
  edge_sweep.flux_time = 0.0;
}

void mvFlowModel::divCorrFluxesAfterBalance() {
  const mvFiniteVolume::Runs parts = activeCells();
  reportFluxLimitCutShort(mvDivergenceCorrection::limitFluxesAfterBalance(
      meshView(), static_cast<std::uint64_t>(run.n_it_div_max), fluxes(), {*conserved_old, q_old, r_old}, cellState(),
      work.flux_limit, [this](const std::vector<mvIndex>& cells) { balanceCellsAgain(cells); },
      restPressure(*conserved_old), &parts));
}

void mvFlowModel::balanceCellsAgain(const std::vector<mvIndex>& cells) {
  // Cells the balance closed may be among them, and the largest speed and depth it took from
  // them are gone: the pass after closes every cell from none (a closed cell is one it leaves as
  // it is). Where the correction acts, it acts again soon: the balance leaves the closing a while.
  if (closing.in_balance_done) {
    closing.in_balance_done = false;
    closing.in_balance_wait = 15;
  }
  hypComputeBalanceCells(cells, dt);
}

void mvFlowModel::divCorrTimeStepAfterBalance() {
  namespace dc = mvDivergenceCorrection;
  const dc::KeptStates kept{*conserved_old, q_old, r_old};
  const double first = dt;
  for (int round = 1;; ++round) {
    const double dt0 = dt;
    std::uint64_t cell = 0;
    const double step = dc::timeStepAfterBalance(cell_nb, run.h_min, t, dt0, kept, cellState(), &cell);
    if (!(step < dt0)) return;
    // the shortened step no longer ends on the map time it may have been aligned on
    results.stepShortened();
    dt = step;
    noteShortenedStep(first, cell, kept.h[cell]);
    if (round < step_rounds && resampleBoundarySeries()) {
      // the boundaries let in their series' mean over the shortened step: the step is balanced
      // again from the kept states, and checked again
      dc::restoreStates(cell_nb, kept, cellState());
      recomputeBoundaryFluxes();
      limitDryCellOutflows();
      hypComputeBalance(dt);
      continue;
    }
    dc::statesAtStep(cell_nb, run.h_min, step / dt0, kept, cellState());
    return;
  }
}

void mvFlowModel::noteShortenedStep(double from, std::uint64_t cell, double depth) {
  steps.shortened = {from, dt, depth, t, cell};
}

void mvFlowModel::limitDryCellOutflows() {
  mvDivergenceCorrection::limitDryCellOutflows(meshView(), *conserved, run.h_min, dt, balanceFactors(), fluxes());
}

bool mvFlowModel::resampleBoundarySeries() {
  bool changed = false;
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) {
    const double used = bc->getBCVal();
    bc->computeMeanBC(t, t + dt);
    if (bc->getBCVal() != used) changed = true;
  }
  return changed;
}

bool mvFlowModel::initialStateFluxes() {
  const double step = dt;
  dt = 0.0;
  steps.failed = false;
  chooseActiveParts();
  // the states in the order of a step (a model may build some sides in its first-order pass only);
  // no time step is taken from them
  if (numerics.scheme != NumScheme::godunov && timeStepFromFirstOrderStates()) {
    edge_sweep.asks = {false, false};
    hypComputeLRStates(NumScheme::godunov);
  }
  edge_sweep.asks = {true, false};
  hypComputeLRStates(numerics.scheme);
  hypComputeFluxes();
  // their time counts with the storage's
  edge_sweep.asks = {true, true};
  edge_sweep.flux_time = 0.0;
  dt = step;
  if (steps.failed) {
    logError() << "Error while computing fluxes in hypCompute";
    logError() << "Error while computing hyperbolic part";
    // the first lines are written as before the fault, with no flux
    std::fill(edge_bnd_F1.begin(), edge_bnd_F1.end(), 0.0);
    std::fill(edge_int_F1.begin(), edge_int_F1.end(), 0.0);
    return true;
  }
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i)
    if (edge_bnd_F1[i] < 0.0 && !((*conserved)[edge_bnd_cell[i]] > run.h_min)) edge_bnd_F1[i] = 0.0;
  return false;
}

void mvFlowModel::recomputeBoundaryFluxes() {
  edge_sweep.boundary_only = true;
  hypComputeFluxes();
  edge_sweep.boundary_only = false;
}

bool mvFlowModel::advance() {
  using mvFlowLoop::now;
  double c0 = now();
  keepWaveSpeeds(shortStepReportAhead());
  if (hypStep()) {
    logError() << "Error while computing hyperbolic part";
    return true;
  }
  tally.clock_hyperbolic += now() - c0;
  checkStepAdvances(courantDepth());

  c0 = now();
  if (diffusion.active) parabComputeExplicit();
  const double c1 = now();
  tally.clock_parabolic += c1 - c0;
  if (!source_terms.empty()) applySourceTerms();
  tally.clock_source += now() - c1;

  correctVelocity();
  return false;
}

void mvFlowModel::hypComputeLRStates(NumScheme scheme) {
  switch (scheme) {
    case NumScheme::godunov:
      hypGodunovComputeLRStates();
      return;
    case NumScheme::musclEvr:
      hypMusclEvrComputeLRStates();
      return;
    default:
      logError() << "Numerical scheme is not implemented : " << run.num_scheme;
      logFatal(texts.scheme_choice);
  }
}

void mvFlowModel::hypDivCorr() {
  // Both corrections work on the member dt.
  switch (numerics.div_corr) {
    case DivCorr::limitTimeStep:
      hypDivCorrTimeStep();
      return;
    case DivCorr::limitFlux:
      hypDivCorrFluxes();
      return;
    default:
      logError() << "Divergence correction option is not handled: " << run.div_corr_option;
      if (texts.div_corr_choice.file != nullptr) logFatal(texts.div_corr_choice);
      steps.failed = true;
  }
}

bool mvFlowModel::runTimeLoop() {
  const double wall_start = startClocks();
  t = run.t_0;
  mvModelOutput::ProgressReport progress(std::cout, mvPlatform::standardOutputIsTerminal(),
                                         mvPlatform::standardOutputColumns(), run.t_0, run.t_max);
  const double stored_start = storedVolume();
  tally.stored_start = stored_start;
  if (storeInitialState()) return true;

  while (t < run.t_max) {
    if (advance()) {
      results.flushSeries(false);
      return true;
    }
    const double stored_at = moveOnAndStore();
    if (!tally.clipped_share) reportClippedShare();
    progress.step(t, steps.count, (stored_at - wall_start) * 1e-3);
  }

  storeFinalState();
  const double wall = mvFlowLoop::now() - wall_start;
  progress.finish(t, steps.count, wall * 1e-3);
  shareOutProcessorTime(wall);
  reportVelocityBounds();
  reportClippedVolume(stored_start);
  reportFastCells();
  results.reportMapChecks(meshView(), texts.froude_validity, texts.tag);
  logTiming();
  return false;
}

double mvFlowModel::startClocks() {
  tally.clock_start = static_cast<double>(mvPlatform::processClock());
  const double wall_start = mvFlowLoop::now();
  tally.clock_hyperbolic = tally.clock_lr_states = tally.clock_fluxes = tally.clock_balance = tally.clock_div_corr =
      tally.clock_time_step = tally.clock_parabolic = tally.clock_source = tally.clock_storage = 1e-16;
  return wall_start;
}

void mvFlowModel::storeSeriesLines() {
  if (model_row.boundary_series) storeResultBoundaryFluxes(t);
  if (results.hasProbes()) storeResultProbes(t);
  if (run.has_qsection) storeResultQsections(t);
}

bool mvFlowModel::storeInitialState() {
  using mvFlowLoop::now;
  const double c0 = now();
  storeResultMaps(run.map_storage_mode, t);
  const bool initial_fault = initialStateFluxes();
  storeSeriesLines();
  tally.clock_storage += now() - c0;
  if (initial_fault) results.flushSeries(false);
  return initial_fault;
}

double mvFlowModel::moveOnAndStore() {
  using mvFlowLoop::now;
  tallyWaterLetIn();
  const double t_before = t;
  t += dt;
  ++steps.count;
  double c0 = 0.0;
  if (texts.storage_clock_before_check) c0 = now();
  store_maps = false;
  store_time_series = false;
  checkStoreStep(t_before, t);
  results.decideMap(t, store_maps);

  if (!texts.storage_clock_before_check) c0 = now();
  if (store_maps) storeResultMaps(run.map_storage_mode, t);
  if (store_time_series) storeSeriesLines();
  bool stored_map = store_maps;
  if (storeReachedExtractionTimes()) stored_map = true;
  results.flushSeries(!stored_map);
  const double c1 = now();
  tally.clock_storage += c1 - c0;
  return c1;
}

bool mvFlowModel::storeReachedExtractionTimes() {
  bool stored = false;
  // the results, not the model's store, move on to the next time
  while (const std::string* label = results.nextExtractionReached(t)) {
    storeResultExtractionTimes(run.map_storage_mode, t, *label);
    stored = true;
  }
  return stored;
}

void mvFlowModel::storeFinalState() {
  using mvFlowLoop::now;
  // KEEP: the final state is stored even where the last step stored it: the text map of that time
  // is written again, and the binary file and the series then hold its record twice.
  const double c0 = now();
  storeResultMaps(run.map_storage_mode, t);
  if (model_row.boundary_series) storeResultBoundaryFluxes(t);
  if (results.hasProbes()) storeResultProbes(t);
  if (run.has_qsection) storeResultQsections(t);
  results.closeSeries();
  tally.clock_storage += now() - c0;
}

void mvFlowModel::shareOutProcessorTime(double wall) {
  // The parts were timed with the steady clock, a wall clock: the processor time of the run is
  // shared out over them in proportion (the same figures while the run has the processor to
  // itself), so that the report gives processor seconds and shares of it as it always has.
  const double cpu_per_wall = wall > 0.0 ? (mvPlatform::processClock() - tally.clock_start) / wall : 0.0;
  for (double* c :
       {&tally.clock_hyperbolic, &tally.clock_lr_states, &tally.clock_time_step, &tally.clock_fluxes,
        &tally.clock_balance, &tally.clock_div_corr, &tally.clock_parabolic, &tally.clock_source, &tally.clock_storage})
    *c = 1e-16 + (*c - 1e-16) * cpu_per_wall;
}
