#ifndef MV_FLOW_MODEL_H
#define MV_FLOW_MODEL_H

// The shared layer of the flow models: the members of the common vocabulary, the shared set-up
// (mesh tables, boundary conditions, option maps, edge factors, checks, log tables), the source
// steps, the time loop and the hyperbolic-step driver (mvFlowModelLoop.cpp). The results of the
// run, output\ and its clock, have their own owner beside the loop (`results`, mvResults), which
// the model gives its columns at the storage times. A model derives from this class, passes its
// registry row and its mvModelTexts, and overrides the steps of the marked section below that are
// its own (see mvSwes); a variant of a model derives from it and passes its own texts. Those steps
// are virtual and called once per run or per step, never per cell or edge: the kernels they call
// stay plain loops over flat arrays.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "murvSolver/common/mvRunParameters.h"
#include "murvSolver/models/common/mvDivergenceCorrection.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvModelTexts.h"
#include "murvSolver/models/common/mvModelViews.h"
#include "murvSolver/models/common/mvResults.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/common/mvSourceTerms.h"
#include "murvSolver/models/mvParent.h"

mvBcKind mvBcKindOf(const std::string& type);

class mvFlowModel : public mvParent {
 public:
  // `row`: what the model offers (hot start, boundary series), read by the shared steps; `texts`:
  // the texts and fatal locations the model fixes. Both outlive the model (constants).
  mvFlowModel(const mvModelRow& row, const mvModelTexts& texts);
  ~mvFlowModel();

  // The shared road: set-up, then the time loop.
  bool init(mvMesh* mesh) override { return initModel(mesh); }
  bool execute() override { return runTimeLoop(); }

  // Options as enumerations, set once at set-up, so that no step compares texts.
  enum class NumScheme { godunov, musclEvr, unknown };
  using DivCorr = mvDivergenceCorrection::Option;
  // Where a model's divergence correction sits in the hyperbolic step.
  enum class DivCorrPlace { beforeBalance, afterBalance };
  // A hot-start map as read: its path, its column names and its columns (one value per cell).
  struct HotStartMap {
    const std::string& path;
    const std::vector<std::string>& names;
    const std::vector<std::vector<double>>& values;
  };

  // The texts and fatal locations the model was given.
  const mvModelTexts& modelTexts() const { return texts; }

  // ---- views of the members, for the shared kernels ----
  mvModelViews::Mesh meshView() const;
  // The conserved variables: the first is `conserved` (h, or a model's own).
  mvModelViews::CellState cellState() { return {*conserved, q, r}; }
  // the inner sides of the boundary edges (the internal edges keep none: sidesAndFluxes)
  mvModelViews::BoundaryStates boundarySideStates();
  mvModelViews::Fluxes fluxes();
  mvModelViews::BalanceFactors balanceFactors();

 protected:
  const mvModelRow& model_row;
  const mvModelTexts& texts;

  // ---- the shared road (mvFlowModelLoop.cpp) ----
  bool initModel(mvMesh* mesh);
  // The run from t_0 to t_max: the initial state stored, the steps each with what falls due
  // stored, the final state stored, the end-of-run reports. True when a step failed.
  bool runTimeLoop();
  // The clocks of the timing report set to their start; returns the steady clock's start.
  double startClocks();
  // The state at t_0: its maps, the fluxes of the initial state and the first lines of the
  // series. True when the model's fluxes failed (the series are written and the run ends).
  bool storeInitialState();
  // After a step: the water it let in tallied, t moved on by dt, and what falls due stored (maps,
  // series lines, extraction times); returns the steady clock when the storage ended.
  double moveOnAndStore();
  // The maps of every extraction time t has reached; true when one was stored.
  bool storeReachedExtractionTimes();
  // A line of each series the run writes (boundary fluxes, probes, discharge sections) at t.
  void storeSeriesLines();
  // The final state stored and the series files closed.
  void storeFinalState();
  // The parts were timed with the steady clock over `wall` ms: the run's processor time shared
  // out over them.
  void shareOutProcessorTime(double wall);
  // One step of the time loop before its storage: hyperbolic step, momentum diffusion, source
  // terms, velocity bounds (t is not advanced). True when the model's step failed.
  bool advance();
  // The source terms over the step, in the order of their list; with tally_source_volumes, each
  // term's volume of the step.
  void applySourceTerms();
  // The hyperbolic step of the options set up (scheme, correction), into the member dt; true
  // when a step of the model set steps.failed (the step ends there).
  bool hypStep();
  // The parts of the mesh the next pass of edge states and balance computes (active), from the
  // cells that hold water now.
  void chooseActiveParts();
  // Sets `closing` for the step: which passes over the cells after the balance run as one.
  void planCellClosing(bool keep_for_balance);
  // The edge states of the step and its time step, into the member dt; where
  // `first_order_step`, the first-order states give the step and the scheme's states follow.
  void hypStatesAndTimeStep(NumScheme scheme, bool first_order_step);
  // The balance with the correction before it (divCorrPlace() beforeBalance: SWES) or after it
  // (every other model), the state kept before the balance where something reads it.
  void hypCorrectThenBalance(bool keep_for_balance);
  void hypBalanceThenCorrect(bool keep_for_balance);
  // The divergence correction after the balance (every model but SWES), from h_old, q_old,
  // r_old and the model's own balance: "limit_flux" (at most n_it_div_max + 1 passes) and
  // "limit_timestep".
  void divCorrFluxesAfterBalance();
  // its balance of the cells it corrected and their neighbours
  void balanceCellsAgain(const std::vector<mvIndex>& cells);
  void divCorrTimeStepAfterBalance();
  // Once a run: "limit_flux" stopped at its pass limit with cells still short of water.
  void reportFluxLimitCutShort(const mvDivergenceCorrection::FluxLimitOutcome& outcome);
  // Once a run, when it happens: the clipping of negative depths has made more than a share of
  // the water stored at the start and let in since.
  void reportClippedShare();
  // "limit_timestep", before the balance: the fluxes leaving a cell at or below h_min take at
  // most the water it holds (h, the depth at the start of the step).
  void limitDryCellOutflows();
  // "limit_timestep" shortened the step from `from` to dt; `cell` set it, with `depth` at the start.
  void noteShortenedStep(double from, std::uint64_t cell, double depth);
  // Once a run: the steps limit_timestep shortened over a stretch took more than twice the steps
  // the Courant condition and dt_max allow (the crawl warning, with the cell that set the step).
  void checkShortenedSteps();
  // "limit_timestep" after it shortened dt: every time series takes its mean over the step that
  // is run; true when one changed, so that the boundary fluxes must be computed again.
  bool resampleBoundarySeries();
  // The fluxes of the boundary edges alone, from the edge states of the step and the conditions'
  // current values (h must be the state at the start of the step).
  void recomputeBoundaryFluxes();
  // The fluxes of the initial state, for the first line of the boundary-flux and section series:
  // the edge states of the scheme and the fluxes at t_0 itself (the series at t_0, no step to
  // limit an outflow over; nothing leaves a dry cell). True when the model's fluxes failed (the
  // first step would fail the same way): the fault is reported as the step reports it, the fluxes
  // are 0, and the run ends once the first lines are written.
  bool initialStateFluxes();
  // Rounds of "limit_timestep": shorten the step, let the series follow it, check the step
  // again with the new boundary fluxes. A later round shortens the step only where an inflow
  // that fell with the step empties its cell sooner, or by rounding; the last round keeps the
  // means of the one before.
  static constexpr int step_rounds = 3;
  // The model's edge states of the scheme (any other scheme stops the run at the texts'
  // scheme_choice), and its correction of the option numerics.div_corr, on the member dt (any other
  // option stops the run at the texts' div_corr_choice, or fails the step where they give none).
  void hypComputeLRStates(NumScheme scheme);
  // The time of a pass of edge states, `spent`: the part its sweep spent forming fluxes
  // (edge_sweep.flux_time) counts as the fluxes' time.
  void clockStates(double spent);
  void hypDivCorr();

  // ==== Steps a model may replace ============================================================
  // Every step of the shared road that a model may have as its own is declared here, once, and
  // the model's version says `override`. Pure: the steps every model has as its own.
  // -- once per run: set-up, log tables --
  // Options the model has no step for, before anything is read: true stops the set-up (the
  // model has said why).
  virtual bool refuseUncomputedOptions() { return false; }
  // model-only maps the initial conditions rest on (mesh tables made); true: one could not be
  // read and the set-up stops
  virtual bool setModelParametersBeforeInitialConditions() { return false; }
  // The state of a run from the initial-conditions map (h, q, r; negative depths dry).
  virtual void setInitialConditions();
  // The state of a run that continues an earlier one, from the columns of its hot-start map (read
  // and checked as this model's): h, q, r from water_depth, unit_discharge_x and
  // unit_discharge_y. A model whose state is not h, q, r and whose row offers the hot start has
  // its own.
  virtual void setHotStartState(const HotStartMap& map);
  // names of the binary result file (store flag known)
  virtual std::vector<std::string> binaryResultNames() const;
  // model-only maps between the parabolic set-up and friction, after the friction map, after
  // the other option maps
  virtual void setModelParameters() {}
  virtual void setModelParametersAfterFriction() {}
  virtual void setModelParametersAfterOptions() {}
  // the shared one divides by factors.porosity where a porosity model sets it
  virtual void computeEdgeFactors();
  // Frees the internal edges' midpoints once the set-up and the log tables have read them: the
  // steps never read their elevation, and only the second-order reconstruction their x and y.
  void releaseSetUpOnlyEdgeTables();
  // the work buffers of the steps (a model with buffers of its own adds them)
  virtual void sizeWorkVectors();
  virtual void checkParameterConsistency();
  virtual void writeLogs();
  // -- once per step: the hyperbolic step --
  // Where the model's divergence correction sits in hypStep.
  virtual DivCorrPlace divCorrPlace() const = 0;
  virtual void hypGodunovComputeLRStates() = 0;
  virtual void hypMusclEvrComputeLRStates() = 0;
  // True where the time step rests on first-order states whatever the scheme: hypStep then
  // takes the Godunov states, the step, and only then the states of the scheme.
  virtual bool timeStepFromFirstOrderStates() const { return false; }
  virtual double hypComputeTimeStep();
  // the model's bundle of edge kernels in the shared boundary loop (boundaryKernels)
  virtual void hypComputeFluxes() = 0;
  // The model's reports of the fault a kernel returned, in its texts at its locations: at boundary
  // edge i, whose condition gave `value`, and at internal edge i (the sweep's first, edge_sweep.fault).
  // Each stops the run, or fails the step in a model whose steps fail.
  virtual void reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) = 0;
  virtual void reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) = 0;
  virtual void hypComputeBalance(const double& dt);
  // The balance of the listed cells alone, from the states they hold, bit for bit as
  // hypComputeBalance would leave them: the passes of "limit_flux" after the balance.
  virtual void hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& dt);
  // Whether the model's balance reads the state kept before it (h_old, q_old, r_old: a momentum
  // dissipation), so that hypStep keeps it even with no correction after the balance.
  virtual bool balanceReadsKeptState() const { return false; }
  // the two kinds of hypDivCorr; the shared ones follow the balance
  virtual void hypDivCorrFluxes() { divCorrFluxesAfterBalance(); }
  virtual void hypDivCorrTimeStep() { divCorrTimeStepAfterBalance(); }
  virtual void hypNegativeDepths();
  // The depth the Courant condition reads, for checkStepAdvances: h (a model that reads another
  // depth has its own).
  virtual const std::vector<double>& courantDepth() const { return h; }
  // Whether an edge between two cells that hold no water passes nothing and adds nothing to a
  // Courant sum, so that a step may leave such edges out (see ActiveParts): true where the sweep
  // finds no side above h_min, the cells' depths being 0.
  virtual bool emptyCellsPassNothing() const { return true; }
  // -- once per step: momentum diffusion, source terms (in this order), velocity bounds --
  virtual void parabComputeExplicit();
  // What the model says of its cells to the source terms: where its rain falls (read at
  // set-up), and the share of each cell's area the wind acts on over the state of the step
  // (asked by the wind once per step; null: the whole cell).
  virtual mvSourceTerm::RainArea rainArea() const { return mvSourceTerm::RainArea::water; }
  virtual const std::vector<double>* windStressShare() { return nullptr; }
  virtual void correctVelocity();
  // -- at the storage times --
  virtual void storeResultMaps(const std::string& store_flag, double& time);
  virtual void storeResultProbes(double& time);
  virtual void storeResultBoundaryFluxes(double& time);
  virtual void storeResultQsections(double& time);
  // the map of one extraction time, named by its label (the results move on to the next time)
  virtual void storeResultExtractionTimes(const std::string& store_flag, double& time, const std::string& label);
  // ==== end of the steps a model may replace ==================================================

  // ---- shared set-up (called in this order by initModel) ----
  // boundary types as kernel enumerations
  void setBoundaryKinds();
  void importSharedAttributes(mvSolverParam* param);
  // Whether the run continues an earlier one in its output folder: a hot start (hotstart_time
  // given) of a model whose row offers one. output\ is then kept up to t_0 (what the earlier
  // run wrote from t_0 on is set aside), and the binary result file and the series go on from t_0.
  bool continuesEarlierRun() const { return model_row.hot_start && run.hotstart; }
  void setUpOptions();
  // Once every input is read and checked: output\ prepared by the results (emptied, or kept by a
  // run that continues an earlier one), then the result files of the run created.
  void prepareResults();
  // The memory that the tables the time loop sizes at a later step (the internal edges' wave
  // speeds of the report of short steps, the lists of the dry parts) may take, at most: asked
  // for before output\ is touched, so that no shortage of memory comes once the earlier results
  // are gone.
  std::uint64_t loopTablesRoom() const;
  // The names and columns of the regular result map of the current state, into results.map().
  void fillResultMap(mvModelOutput::StoreFlag flag);
  void initMeshTables(mvMesh* mesh);
  void readInitialConditionsMap();
  // A run that continues an earlier one (continuesEarlierRun) starts from the map stored at
  // hotstart_time, in place of setInitialConditions: read, checked to be this model's map of this
  // mesh (its cell centres and bottom levels), its state taken by setHotStartState.
  void readHotStartState();
  void checkHotstartModel(const std::string& path, const std::vector<std::string>& names) const;
  void checkHotstartCentres(const std::string& path, const std::vector<std::string>& names,
                            const std::vector<std::vector<double>>& values) const;
  void checkHotstartBottom(const std::string& path, const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& values) const;
  // The location of a hot-start fault the texts give, or else that of the initial conditions.
  const mvSourceLoc& hotStartLoc(const mvSourceLoc& loc) const;
  // A state pair missing from the initial-conditions map: the pair's line, then the names line
  // of the map (line 3) with the names found there, and the stop.
  [[noreturn]] void refuseInitialConditionsNames(const char* missing, const std::vector<std::string>& names) const;
  // A negative initial depth is no state the steps can take (wave speeds, Froude numbers): such a
  // cell starts dry (no discharge), as a level below its bottom does, with one counted warning
  // for all.
  void startNegativeDepthsDry();
  bool initBoundaries();
  // The maps of the source terms: friction's first, then the others in the order of the list
  // (head loss, runoff with its stations, infiltration, wind stations).
  void initFrictionMap();
  void initOtherOptionMaps();

  // ---- the edge loops over the model's kernels (mvFlowModelEdges.h) ----
  // In a pass of edge states: the internal edges' sides side(i, c, left), their wave speeds and
  // Courant sums, and their fluxes flux(i, left, right, f), in one sweep (what it forms is
  // edge_sweep.asks; its first fault is kept in edge_sweep.fault).
  struct NoRest {
    void operator()(bool) const {}
  };
  template <class SideOf, class Flux, class Rest = NoRest>
  void sidesAndFluxes(SideOf&& side, Flux&& flux, Rest rest = {});
  template <bool sums, bool with_fluxes, bool wave_speeds, class SideOf, class Flux, class Rest>
  void sweepInternalEdges(SideOf& side, Flux& flux, Rest& rest);
  template <class SideOf, class Flux>
  void sweepKeepingWaveSpeeds(SideOf& side, Flux& flux);
  // (no lane beside a dry cell goes to the solver of two edges: see sweepBesideDryCells)
  struct NoLanesBesideDryCells {};
  template <bool sums, class Pairs, class Flux, class Lanes = NoLanesBesideDryCells>
  void sweepBesideDryCells(Pairs& side, Flux& flux, Lanes lanes_beside = {});
  template <bool sums, class Pairs, class Flux, class Lanes>
  void sweepBesideDryCellsFormingAgain(Pairs& side, Flux& flux, Lanes lanes_beside);
  // The same sweep over a model's bundle of edge kernels K (static functions of fixed
  // signatures, mvFlowModelEdges.h) and the arrays `a` of the pass they read.
  // (Rest 0 or 1: the rest of such a sweep beside dry cells, without or with the Courant sums.)
  template <class K, class Arrays, int Rest = -1>
  void sweepKernels(const Arrays& a);
  template <class K, int Rest, class Arrays>
  void sweepKernelsBesideDryCells(const Arrays& a);
  // The fluxes of a step: the boundary edges, their outflows limited, then the report of the
  // sweep's fault.
  template <class BoundaryFlux, class BoundaryReport, class InternalReport>
  void edgeFluxes(bool rating_curves_at_level, BoundaryFlux&& boundary_flux, BoundaryReport&& boundary_report,
                  InternalReport&& internal_report);
  template <class Flux, class Report>
  bool boundaryEdgeFluxes(bool rating_curves_at_level, Flux&& flux, Report&& report);
  // The same fluxes over a model's bundle of edge kernels K (its boundary flux, mvFlowModelEdges.h)
  // and the arrays `a` the boundary flux reads, with the model's reports.
  template <class K, class Arrays>
  void boundaryKernels(const Arrays& a);

  // ---- shared steps ----
  // The state before the balance, h, q, r into h_old, q_old, r_old: kept by hypStep, once per
  // step, for a correction after the balance and for a balance that reads it
  // (balanceReadsKeptState); the model's balance and corrections only read it.
  void keepStateBeforeBalance();
  // Where the model asks it (work.kept_state_in_work), the kept state takes the room of step work
  // vectors that nothing reads from the balance to the end of the correction (the cells' celerities
  // and inverse depths, which every step forms again for the cells it reads, and with "limit_flux"
  // the Courant sums): keepStateBeforeBalance borrows them and keptStateDone gives them back.
  void keptStateDone();
  // The Courant step from the sums the sweep of the edge states formed over the depths of
  // courantDepth (a cell is wet above h_min), a negative candidate reported; every time series
  // then at the largest value it takes within that step, for the limits of the inflows into dry
  // cells that follow.
  double courantTimeStep();
  // Every time-series condition takes its mean over the step [t, t + dt], so that what a
  // boundary lets through in the step is the integral of its series, whatever the step.
  void sampleBoundarySeries();
  // After the boundary fluxes of the step: no boundary takes more water than its cell holds.
  void limitBoundaryOutflows();
  // The free-surface elevation of every cell and its limited slopes, into work_eta,
  // work_slope_x and work_slope_y, for the second-order reconstruction.
  void computeMusclSurfaceSlopes();
  // Stops the run for a Froude-number boundary value outside [0, 1].
  void reportFroudeOutOfRange(double value, const mvSourceLoc& loc);
  // Stops the run at internal edge i whose mass flux is not a number: `text` (the model's
  // wording), then the edge, its two sides (as the sweep kept them) and its fluxes.
  void reportNanInternalFlux(std::uint64_t i, const mvSourceLoc& loc,
                             const char* text = "Swes - Mass flux is Not a number for internal interface ");
  // The error line of a wet internal edge while the bottom discretisation is not handled.
  void reportTopoDiscretization() const;
  // Stops the run at a boundary type the model does not handle (with the hints for the types
  // "c" and "f").
  void reportUnhandledBoundaryType(const std::string& type, const mvSourceLoc& loc);
  // Stops a step that does not move t on, and a run whose steps have stayed so short, step after
  // step, that it cannot reach t_max; `courant_depth` is the depth the model's Courant condition
  // reads (to name the cell that sets the step).
  void checkStepAdvances(const std::vector<double>& courant_depth);
  // Whether the sweeps of the coming step keep the internal edges' wave speeds
  // (edge_int_lambda_max, sized at the first step that keeps them): on the steps after which
  // checkStepAdvances may explain a short step.
  void keepWaveSpeeds(bool keep);
  bool shortStepReportAhead() const;
  // What sets a short step: the cell of the Courant condition and its state (as errors or as
  // warnings).
  void explainShortStep(const std::vector<double>& courant_depth, bool error);
  // One warning at the end of the run for the cells whose speed the velocity bounds scaled down.
  void reportVelocityBounds() const;
  // Water the mesh holds (m3): depth times plan area (and porosity) over the cells.
  double storedVolume() const;
  // One warning at the end of the run for the water the clipping of negative depths made, as a
  // share of the largest of the water stored at the start, at the end and let in.
  void reportClippedVolume(double stored_start) const;
  // After each step: the water the step let in through the boundaries and by rain, into
  // let_in_volume.
  void tallyWaterLetIn();
  // One warning at the end of the run for the nearly closed cells whose stored maps hold speeds
  // far beyond what their depth carries (porosity models, from stored_maxima).
  void reportFastCells() const;
  void logTiming();
  void parabComputeScalarExplicit(const std::vector<double>& coefficient, const std::vector<double>& depth,
                                  std::vector<double>& field);

  // ---- option maps, checks, edge factors ----
  void setParabParameters();
  // A continued run: what each source term carries into it (the curve-number state of "scs").
  void carrySourceTermsIntoHotStart();
  void checkOptionConsistency();
  // Its two halves, for the porosity models that check their own maps between them: the terms
  // ranked with the friction (friction, infiltration), then the others (runoff, singular head
  // loss, wind).
  void checkFrictionInfiltrationConsistency();
  void checkRunoffHeadLossWindConsistency();
  // The products of the side factors with the normals, held only while the log tables are
  // written (no step reads them).
  void fillFactorTable();
  void freeFactorTable();

  // ---- log tables ----
  // The parameter listing; the porosity models list their rain option after the diffusion one,
  // the depth-dependent one its table size after the correction's iteration count.
  void writeLogSolver(const std::string* model_porosity_rainfall = nullptr,
                      const std::int64_t* n_por_tab_max = nullptr);
  // The edge-factor tables; with `level_column`, each edge's midpoint elevation as their third
  // column, "z".
  void writeLogEdgeFactors(bool level_column = false);
  // The source terms' log tables, the momentum diffusion's line after those ranked with the
  // friction.
  void writeLogOptions();
  void writeLogMomentumDiffusion();

  // ---- run parameters (the values of input.solv the layer reads) ----
  mvRunParameters run;

  // ---- what the run writes: output\, its clock, the maps, series and checks of the stored maps ----
  mvResults results;
  // ---- what the run tells at its end: the timing report and the tallies of its warnings ----
  mvModelOutput::Tallies tally;

  // ---- run state ----
  double t;
  double dt;

  // ---- cell state, and the state kept before the balance (keepStateBeforeBalance) ----
  // h: the depth. q, r: the discharges (a depth or a storage times the velocity).
  std::vector<double> h, q, r;
  std::vector<double> h_old, q_old, r_old;
  // The first conserved variable, which the balance, the corrections, the boundary-outflow
  // limit, the stored volume and the friction and head-loss steps carry: the depth h, or the
  // variable a model keeps under its own name in place of a depth (DDP's storage theta; its
  // constructor points both here, and its h and h_old stay empty). A step that reads a depth as
  // a depth (maps, MUSCL-EVR surface, initial-conditions map) reads h.
  std::vector<double>* conserved = &h;
  std::vector<double>* conserved_old = &h_old;

  // ---- edge work vectors ----
  std::vector<double> edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2, edge_bnd_h, edge_bnd_lambda_max,
      edge_bnd_lambda_minus, edge_bnd_lambda_plus, edge_bnd_q_rotated, edge_bnd_r_rotated, edge_bnd_eta;
  std::vector<double> edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L, edge_int_S2_R;
  // Each internal edge's wave speed, the larger of its two sides', which only the report of a
  // short step reads: the sweeps keep it only on the steps whose end may bring that report
  // (edge_sweep.wave_speeds, keepWaveSpeeds), and it stays empty in a run that never needs it.
  std::vector<double> edge_int_lambda_max;

  // ---- the edge loops' record (mvFlowModelEdges.h): what hypStep asks of a pass, what it leaves ----
  // What the sweep of the internal edges forms in a pass of edge states: the fluxes (not in the
  // first-order pass of a step whose fluxes come from the scheme's states) and the Courant sums
  // (only in the pass that gives the time step).
  struct SweepAsks {
    bool fluxes = true;
    bool courant_sums = true;
  };
  // The first fault of the sweep's fluxes, with the edge and its two sides, for the flux step to
  // report after the boundary edges.
  struct SweepFault {
    mvEdgeSides::Fault fault = mvEdgeSides::Fault::none;
    std::uint64_t edge = 0;
    mvEdgeSides::FluxSide left{}, right{};
  };
  struct EdgeSweep {
    SweepAsks asks;  // set by hypStep before each pass
    SweepFault fault;
    double flux_time = 0.0;  // the time the last sweep spent while it formed fluxes (ms), for clockStates
    // Set while recomputeBoundaryFluxes runs: the edge loops stop after the boundary edges.
    bool boundary_only = false;
    // Set by advance for the step: the passes that give the Courant sums also store the wave speeds.
    bool wave_speeds = false;
    // The edges of a run a sweep two by two leaves to sweepBesideDryCells, [rest_edge, rest_end).
    std::uint64_t rest_edge = 0, rest_end = 0;
    // Set by courantSumsToClear: the pass's loop over the step's cells clears the Courant sums, and
    // the sweep that follows does not clear them again (it resets this).
    bool sums_cleared = false;
    // Set by the sweep of the Courant sums: its loop over wet pairs added to every cell of them,
    // and the step reads the sums of the wet cells alone (stepOfCourantSums).
    bool sums_beyond_wet = false;
  } edge_sweep;
  // The Courant sums for the loop over the step's cells that begins a pass (the celerities and
  // inverse depths) to clear, where the pass gives them, or null.
  double* courantSumsToClear() {
    edge_sweep.sums_cleared = edge_sweep.asks.courant_sums;
    return edge_sweep.sums_cleared ? work.cell_sum.data() : nullptr;
  }
  // The fault of lane k of a pair of edges the sweep took at once (mvFlowModelEdges.h).
  // A pair of the sweep beside dry cells edge by edge (mvFlowModelEdges.h).
  template <class Pairs, class Flux>
  bool pairEdgeByEdge(Pairs& side, Flux& flux, std::uint64_t i, mvEdgeSides::TwoEdgeCells c,
                      mvEdgeSides::lanes::Pair z_l, mvEdgeSides::lanes::Pair z_r, int wet_lanes);
  template <class Pairs>
  static SweepFault pairFault(Pairs side, std::uint64_t i, mvEdgeSides::TwoEdgeCells c, mvEdgeSides::lanes::Pair z_l,
                              mvEdgeSides::lanes::Pair z_r, int k);

  // ---- edge factors (computeEdgeFactors): the side factors (fact_1_F1, fact_1_F1_L,
  // fact_1_F1_R); the others only while the log tables are written ----
  struct EdgeFactors {
    std::vector<double> fact_1_F1, fact_2_F2, fact_2_F3, fact_2_S2, fact_3_F2, fact_3_F3, fact_3_S2;
    std::vector<double> fact_1_F1_L, fact_1_F1_R, fact_2_F2_L, fact_2_F2_R, fact_2_F3_L, fact_2_F3_R, fact_2_S2_L,
        fact_2_S2_R, fact_3_F2_L, fact_3_F2_R, fact_3_F3_L, fact_3_F3_R, fact_3_S2_L, fact_3_S2_R;
    // A porosity dividing the factors (the porosity models set it before computeEdgeFactors).
    mvModelViews::Porosity porosity;
  } factors;
  // The cell porosity of a porosity model (the one of factors.porosity), null for the others.
  const double* cellPorosity() const { return factors.porosity.phi ? factors.porosity.phi->data() : nullptr; }
  // What the water of each cell presses on a closed edge with, over `depths` (those of the step's
  // start), for the neighbours of a cell "limit_flux" limits; none where the first conserved
  // variable is not a depth.
  mvDivergenceCorrection::RestPressure restPressure(const std::vector<double>& depths) const {
    if (conserved != &h) return {};
    return {depths.data(), cellPorosity()};
  }

  // ---- momentum diffusion, the parabolic step (parabComputeExplicit), set up by setParabParameters ----
  struct MomentumDiffusion {
    bool active = false;        // model_momentum_diffusion is not "none"
    double coefficient = 1e-6;  // m2/s, whatever input.solv holds
    // per internal edge: the diffusion coefficient over the edge, and the flux of the field diffused
    std::vector<double> edge_coefficient, edge_flux;
  } diffusion;

  // ---- source terms: those of the run's options, in the order of the step (mvSourceTerms),
  // made by setUpOptions; each holds its maps ----
  mvSourceTerms::List source_terms;
  // What the terms read of the model.
  mvSourceTerm::Model source_model;
  // Each term's volume of the step is tallied (mvSourceTerm::volume), for a water balance term
  // by term; off in a run.
  bool tally_source_volumes = false;
  // A term of the model's own (a variant's), after those of the list.
  void addSourceTerm(std::unique_ptr<mvSourceTerm> term) { source_terms.push_back(std::move(term)); }

  // ---- the numerics of the run as enumerations, set once at set-up (setUpOptions) ----
  struct Numerics {
    NumScheme scheme = NumScheme::unknown;
    DivCorr div_corr = DivCorr::none;
    bool detect_negative_depths = false;  // negative_depth_detection "active": a negative depth stops
    bool topo_discontinuous = false;
  } numerics;

  // ---- set-up products of the mesh for the edge loops and the balance ----
  std::vector<mvBcKind> edge_bnd_bc_kind;
  // the runs of the internal edges in the rows of a grid of quadrilaterals, which the balance takes
  // without reading their cells (mvFiniteVolume::findEdgeRuns)
  std::vector<mvFiniteVolume::EdgeRun> edge_int_runs;
  // ---- the step's work buffers, sized at set-up (sizeWorkVectors) so that a step allocates nothing ----
  struct Work {
    // the Courant sums of the time step, then the boundary outflows, or the room of the outflows
    // of SWES's "limit_flux" (nothing reads them after the time step)
    std::vector<double> cell_sum;
    // sqrt(g h) of every cell, for the first-order sides of a model that sets celerities (once
    // per cell rather than once per side)
    bool celerities = false;
    std::vector<double> celerity;
    // 1 / max(eps, h) of every cell, for the sides of a model that sets inverse_depths
    bool inverse_depths = false;
    std::vector<double> inverse_depth;
    // The state kept before the balance in the room of celerity, inverse_depth and, with "limit_flux",
    // cell_sum (keptStateDone): a model with both celerities and inverse_depths may ask it.
    bool kept_state_in_work = false;
    std::vector<double> bnd_speed;              // time step: entering speeds at boundaries
    std::vector<double> eta, slope_x, slope_y;  // MUSCL-EVR
    // MUSCL-EVR: the neighbour-gradient weights of every cell, set once per run (mvHyp)
    std::vector<double> muscl_slope_weights;
    mvDivergenceCorrection::FluxLimitWork flux_limit;  // "limit_flux"
  } work;

  // ---- the passes over the cells after the balance (hypStep, hypNegativeDepths) ----
  struct CellClosing {
    // False for a model with a negative-depth or velocity-bound step of its own: the shared
    // passes then never run as one.
    bool shared = true;
    // The passes that run as one in this step, set by hypStep: where nothing reads the cells
    // between the balance and the clipping of negative depths, the balance leaves its round-off
    // to the clipping's pass (round_off); where no step changes them between the clipping and the
    // velocity bounds either, that pass bounds them too (velocity_bounds) and correctVelocity has
    // nothing left to do.
    bool round_off = false;
    bool velocity_bounds = false;
    // The last source term of this step applied the velocity bounds in its pass (applySourceTerms).
    bool bounds_in_sources = false;
    // The first source term takes the pass after the balance into its own (round_off, with
    // friction first and nothing between them that reads the cells): hypNegativeDepths leaves it.
    bool in_sources = false;
    // The balance closes the cells below the grid's runs of edges as their last terms come
    // (round_off, and nothing between the balance and this pass reads what it changes: "limit_flux"
    // after it reads the depths below -1e-16 that it leaves, no source term taking the pass), and
    // the pass closes the cells it left (mvFiniteVolume::ClosingInBalance, set up where the shared
    // passes run); in_balance_done: the last balance did, and no correction balanced cells again.
    bool in_balance = false, in_balance_done = false;
    // steps the balance closes no cell after one that left it too many (below_runs.whole) or
    // whose closing the correction after it undid
    std::uint64_t in_balance_wait = 0;
    mvFiniteVolume::ClosingInBalance below_runs;
    // The speed bound of the cells at or below h_min that hold water, from the wet cells of the
    // last pass after the balance (mvFiniteVolume::ThinCellSpeed).
    mvFiniteVolume::ThinCellSpeed thin_speed;
  } closing;

  // ---- the time loop's steps ----
  struct Steps {
    std::uint64_t count = 0;  // steps made by the time loop
    // consecutive steps below the floors of checkStepAdvances (1e-6 and 1e-9 of the run)
    std::uint64_t slow = 0, short_run = 0;
    // "limit_timestep": the step it shortened in this step (0 where it left it) and the cell that
    // set the shorter one, with that cell's depth; over a stretch of steps, the time they made
    // and the time the steps they were shortened from would have made, and the last shortening
    struct Shortened {
      double from = 0.0, to = 0.0, depth = 0.0, t = 0.0;
      std::uint64_t cell = 0;
    } shortened, last_shortened;
    double stretch_taken = 0.0, stretch_allowed = 0.0;
    std::uint64_t stretch_steps = 0;
    bool correction_crawl_told = false;
    // Set by a model's fluxes, correction or storage check when it fails: hypStep ends there.
    bool failed = false;
  } steps;

  // ---- the parts of the mesh a step computes ----
  // An edge whose two cells hold no water passes nothing and adds nothing to a Courant sum, and
  // a cell that holds none and has no such edge is left as it is by every pass of the step:
  // where most of the mesh is dry, the passes of a step visit only the internal edges with a
  // cell that holds water (a film too) and the cells of those edges and of the boundary edges, in
  // runs of consecutive numbers in ascending order; elsewhere the whole mesh, one run each. The
  // results are the same to the bit. MUSCL-EVR rebuilds a dry cell's sides on its limited free
  // surface, whose slope a wet neighbour may tilt: its edges take the cells next to water too
  // (and the few whose bottoms alone leave them a slope: see allowActiveParts), so that the
  // cells of the step reach two rings beyond the water.
  struct ActiveParts {
    std::vector<mvFiniteVolume::Run> cells, edges;
    // while the runs are built, as bitmaps (one bit per cell or edge, a word to spare at the
    // end): the cells that hold water, the cells whose edges the step computes (with MUSCL-EVR
    // those and their neighbours and the tilted dry cells), the edges and cells of the step; the
    // cells of the boundary edges (set at set-up). The tilted dry cells; the internal edges
    // outside the grid's rows (edge_int_runs), which the bitmaps of the rows' edges and cells
    // take a word at a time: by_rows where they are few, else cell after cell.
    std::vector<mvIndex> tilted;
    std::vector<std::uint64_t> held_bits, reach_bits, edge_bits, cell_bits, boundary_bits;
    std::vector<mvFiniteVolume::Run> loose_edges;
    bool by_rows = false;
    bool second_ring = false;       // MUSCL-EVR: the neighbours of the water too
    bool allowed = false;           // set at set-up: the model and the run parameters permit it
    bool sparse = false;            // the runs are the parts; else the whole mesh
    std::uint64_t dense_steps = 0;  // steps over the whole mesh until it is looked at again
  } active;
  mvFiniteVolume::Runs activeCells() const {
    return active.sparse ? mvFiniteVolume::Runs(active.cells) : mvFiniteVolume::Runs(mvFiniteVolume::Run{0, cell_nb});
  }
  mvFiniteVolume::Runs activeEdges() const {
    return active.sparse ? mvFiniteVolume::Runs(active.edges)
                         : mvFiniteVolume::Runs(mvFiniteVolume::Run{0, edge_int_nb});
  }
  // Set by a model whose own passes over the cells and edges of a step visit activeCells() and
  // activeEdges() alone.
  bool steps_over_active_parts = false;
  // False makes every step compute the whole mesh (for the tests that compare the two).
  bool skip_dry_parts = true;
  void allowActiveParts();
};

#endif
