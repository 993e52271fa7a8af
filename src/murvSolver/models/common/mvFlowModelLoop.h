#ifndef MV_FLOW_MODEL_LOOP_H
#define MV_FLOW_MODEL_LOOP_H

// The road every flow model takes, written once: the set-up (initModel), the time loop
// (runTimeLoop) and the hyperbolic-step driver (hypStep). They are templates over the model, so
// that each call of a model's own step is resolved when the model is compiled: a model that
// declares a step of the same name (sourceRunoff, storeResultMaps, ...) has its own called, and
// none is virtual. Include this header in the model's own .cpp files only.
//
// What a model provides (declare `friend class mvFlowModel;` so that these may stay protected):
//   binaryResultNames()            names of the binary result file (store flag known)
//   setInitialConditions()         the initial state
//   setBoundaryKinds()             boundary types as kernel enumerations
//   setModelParameters()           model-only maps between the parabolic set-up and friction
//   setModelParametersAfterFriction(), setModelParametersAfterOptions()
//                                  model-only steps after the friction map, after the other maps
//   computeEdgeFactors()           usually the shared one (porosity via factor_porosity)
//   checkParameterConsistency(), writeLogs()
//   hypCompute(DivCorr, std::uint64_t, NumScheme, double&)   -> void, or bool (true: failure)
//   for hypStep: hypComputeLRStates(NumScheme), hypComputeFluxes(),
//                hypDivCorr(DivCorr, std::uint64_t, double&), and the constant
//                static constexpr DivCorrPlace div_corr_place

#include <cmath>
#include <type_traits>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvModelOutput.h"

namespace mvFlowLoop {
inline double now() { return static_cast<double>(mvPlatform::processClock()); }
}  // namespace mvFlowLoop

template <class M>
bool mvFlowModel::initModel(M& m, mvMesh* mesh) {
  logInfo() << std::string(m.spec.name) + "::init - START";
  m.setUpOptions();
  if (m.output_format == "bin" || m.output_format == "all") m.initBinaryResultFile(m.binaryResultNames());
  m.locateProbeCells(mesh, m.probe_x, m.probe_y, m.probe_cells);
  if (m.initProbes()) return true;
  logInfo() << std::string(m.spec.name) + "::init - get mesh information() ";
  m.initMeshTables(mesh);
  m.initSeriesFiles();
  m.has_extraction_time = !m.extraction_times.empty();
  m.setInitialConditions();
  logInfo() << "Setting up boundary conditions";
  if (m.initBoundaryConditions()) {
    logError() << "Error while initialising boundary conditions";
    return true;
  }
  logInfo() << "  ...done";
  m.setBoundaryKinds();
  if (m.parab_active) m.setParabParameters();
  m.setModelParameters();
  m.initFrictionMap();
  m.setModelParametersAfterFriction();
  m.initOtherOptionMaps();
  m.setModelParametersAfterOptions();
  logInfo() << std::string(m.spec.name) + "::init - compute edge factors";
  m.computeEdgeFactors();
  m.sizeWorkVectors();
  m.checkParameterConsistency();
  if (m.log_write) {
    logInfo() << std::string(m.spec.name) + "::init - write log files";
    m.writeLogs();
  }
  logInfo() << std::string(m.spec.name) + "::init - done \n";
  return false;
}

template <class M>
void mvFlowModel::hypStep(M& m, DivCorr div_corr, std::uint64_t n_it_div_max, NumScheme scheme, double& step) {
  using mvFlowLoop::now;
  double c0 = now();
  m.hypComputeLRStates(scheme);
  m.clock_lr_states += now() - c0;

  c0 = now();
  step = m.hypComputeTimeStep();
  m.clock_time_step += now() - c0;

  c0 = now();
  m.hypComputeFluxes();
  m.clock_fluxes += now() - c0;

  if (M::div_corr_place == DivCorrPlace::beforeBalance) {
    c0 = now();
    if (div_corr != DivCorr::none) m.hypDivCorr(div_corr, n_it_div_max, step);
    m.clock_div_corr += now() - c0;
    c0 = now();
    m.hypComputeBalance(step);
    m.clock_balance += now() - c0;
  } else {
    if (div_corr != DivCorr::none) m.keepStateBeforeBalance();
    c0 = now();
    m.hypComputeBalance(step);
    m.clock_balance += now() - c0;
    c0 = now();
    if (div_corr != DivCorr::none) m.hypDivCorr(div_corr, n_it_div_max, step);
    m.clock_div_corr += now() - c0;
  }
  m.hypNegativeDepths();
}

template <class M>
void mvFlowModel::divCorrFluxesAfterBalance(M& m, std::uint64_t n_it_div_max) {
  mvDivergenceCorrection::limitFluxesAfterBalance(m.meshView(), n_it_div_max, m.fluxes(), {m.h_old, m.q_old, m.r_old},
                                                  m.cellState(), [&m] { m.hypComputeBalance(m.dt); });
}

template <class M>
void mvFlowModel::divCorrTimeStepAfterBalance(M& m) {
  const double step = mvDivergenceCorrection::limitTimeStepAfterBalance(m.cell_nb, m.h_min, m.t, m.dt,
                                                                        {m.h_old, m.q_old, m.r_old}, m.cellState());
  // the shortened step no longer ends on the map time it may have been aligned on
  if (step < m.dt) m.schedule.stepShortened();
  m.dt = step;
}

template <class M>
bool mvFlowModel::advance(M& m) {
  using mvFlowLoop::now;
  double c0 = now();
  if constexpr (std::is_same<decltype(m.hypCompute(m.div_corr_kind, 0, m.num_scheme_kind, m.dt)), bool>::value) {
    if (m.hypCompute(m.div_corr_kind, static_cast<std::uint64_t>(m.n_it_div_max), m.num_scheme_kind, m.dt)) {
      logError() << "Error while computing hyperbolic part";
      return true;
    }
  } else {
    m.hypCompute(m.div_corr_kind, static_cast<std::uint64_t>(m.n_it_div_max), m.num_scheme_kind, m.dt);
  }
  m.clock_hyperbolic += now() - c0;
  m.checkStepAdvances(m.courantDepth());

  c0 = now();
  if (m.parab_active) m.parabComputeExplicit();
  m.clock_parabolic += now() - c0;
  c0 = now();
  if (m.friction_active) m.sourceFriction(m.friction_kind, m.dt);
  m.clock_source += now() - c0;
  if (m.head_loss_active) m.sourceSingularHeadLoss(m.dt);
  if (m.runoff_active) m.sourceRunoff();
  if (m.infiltration_active) m.sourceInfiltration();
  if (m.wind_active) m.sourceWind();

  m.correctVelocity();
  return false;
}

template <class M>
void mvFlowModel::chooseLRStates(M& m, NumScheme scheme, const mvSourceLoc& loc) {
  switch (scheme) {
    case NumScheme::godunov:
      m.hypGodunovComputeLRStates();
      return;
    case NumScheme::musclEvr:
      m.hypMusclEvrComputeLRStates();
      return;
    default:
      logError() << "Numerical scheme is not implemented : " << m.num_scheme;
      logFatal(loc);
  }
}

template <class M>
void mvFlowModel::chooseDivCorr(M& m, DivCorr div_corr, std::uint64_t n_it_div_max, const mvSourceLoc& loc) {
  // Both corrections work on the member dt.
  switch (div_corr) {
    case DivCorr::limitTimeStep:
      m.hypDivCorrTimeStep();
      return;
    case DivCorr::limitFlux:
      m.hypDivCorrFluxes(n_it_div_max);
      return;
    default:
      logError() << "Divergence correction option is not handled: " << m.div_corr_option;
      logFatal(loc);
  }
}

template <class M>
bool mvFlowModel::runTimeLoop(M& m) {
  using mvFlowLoop::now;
  using mvModelOutput::progress;
  m.clock_start = now();
  m.clock_hyperbolic = m.clock_lr_states = m.clock_fluxes = m.clock_balance = m.clock_div_corr =
      m.clock_time_step = m.clock_parabolic = m.clock_source = m.clock_storage = 1e-16;
  m.t = m.t_0;

  double c0 = now();
  m.storeResultMaps(m.map_storage_mode, m.t);
  m.storeResultBoundaryFluxes(m.t);
  if (m.probe_nb != 0) m.storeResultProbes(m.t);
  if (m.has_qsection) m.storeResultQsections(m.t);
  m.clock_storage += now() - c0;

  while (m.t < m.t_max) {
    if (advance(m)) return true;
    m.t += m.dt;
    ++m.step_nb;
    if (m.spec.storage_clock_before_check) c0 = now();
    m.store_maps = false;
    m.store_time_series = false;
    m.checkStore(m.t, m.dt);
    m.schedule.decide(m.t, m.dt_map, m.store_maps);

    if (!m.spec.storage_clock_before_check) c0 = now();
    if (m.store_maps) {
      progress("\r  ----> calling storeResultMaps (", m.t, ")                   ");
      m.storeResultMaps(m.map_storage_mode, m.t);
    }
    if (m.store_time_series) {
      progress("\r  ----> calling storeResultBoundaryFluxes (", m.t, ")         ");
      m.storeResultBoundaryFluxes(m.t);
      if (m.probe_nb != 0) {
        progress("\r  ----> calling storeResultTimeSeries (", m.t, m.spec.probe_closing);
        m.storeResultProbes(m.t);
      }
      if (m.has_qsection) {
        progress("\r  ----> calling storeResultQsections (", m.t, ")              ");
        m.storeResultQsections(m.t);
      }
    }
    while (m.has_extraction_time &&
           m.t >= static_cast<double>(m.extraction_times[m.extraction_time_index].first)) {
      progress("\r  ----> calling storeResultExtractionTimes (", m.t, ")        ");
      m.storeResultExtractionTimes(m.map_storage_mode, m.t, m.extraction_times[m.extraction_time_index].second);
    }
    m.clock_storage += now() - c0;
  }

  c0 = now();
  m.storeResultMaps(m.map_storage_mode, m.t);
  m.storeResultBoundaryFluxes(m.t);
  if (m.probe_nb != 0) {
    m.storeResultProbes(m.t);
    mvModelOutput::closeSeriesFile(m.probe_file, *m.io, mvFile::output_probes_file);
  }
  if (m.has_qsection) {
    m.storeResultQsections(m.t);
    mvModelOutput::closeSeriesFile(m.qsection_file, *m.io, mvFile::output_qsection_file);
  }
  // Every line of the boundary fluxes has been flushed; the close is checked all the same.
  mvModelOutput::closeSeriesFile(m.boundary_flux_file, *m.io, mvFile::output_boundary_fluxes_file);
  m.clock_storage += now() - c0;
  m.reportVelocityBounds();
  m.logTiming();
  return false;
}

#endif
