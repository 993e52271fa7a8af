#ifndef MV_MODEL_TEXTS_H
#define MV_MODEL_TEXTS_H

// A flow model's fixed texts for the shared layer: the names that begin its messages, the source
// locations of the fatal messages raised by shared steps on its behalf, and the small
// differences of its console and log output. One constant per model, built field by field in
// its main file (see mvSwes.cpp). KEEP: the texts with their blanks and spellings, and the
// locations, which name the files and lines the fatal lines have always printed (not this tree's).

#include "common/mvMessage.h"

struct mvModelTexts {
  const char* name;  // the class name that begins the set-up and log texts: "mvSwes"
  const char* tag;   // the short name that begins its error lines: "SWES"
  // The model's unit path as its locations write it ("src/murvSolver/models/swes/mvSwes"): the
  // file a fatal line of a shared step names where the texts keep no location of their own.
  const char* unit_path;

  // The fatal location of a shared step for which the texts keep none (a source term's set-up
  // or step): the model's unit path, the function that stops and the line where it does, given
  // at the stop as `logFatal(texts.stepLocation(__func__, __LINE__))`. One rule for every model,
  // so that a new step needs no location in each model's texts.
  mvSourceLoc stepLocation(const char* function, int line) const { return {unit_path, function, line}; }

  // Fatal locations of the shared set-up, kept as the model has always printed them.
  mvSourceLoc init_bnd_flux_file;  // output\ResultBoundaryFluxes.txt cannot be created
  mvSourceLoc init_qsection_file;  // output\qsection.txt cannot be created
  mvSourceLoc cell_area;           // a cell without area
  mvSourceLoc initial_conditions;  // a state column missing from the initial-conditions map
  mvSourceLoc friction_option;     // option texts the map set-up does not handle
  mvSourceLoc runoff_option;
  mvSourceLoc infiltration_option;
  mvSourceLoc consistency;  // the parameter checks
  // Fatal locations of the hot start (a model whose row offers one): a state column missing from
  // the map, a map of another model, of another mesh, of other bottom levels. Not given: the
  // location of initial_conditions.
  struct HotStart {
    mvSourceLoc column{nullptr, nullptr, 0};
    mvSourceLoc model{nullptr, nullptr, 0};
    mvSourceLoc mesh{nullptr, nullptr, 0};
    mvSourceLoc bottom{nullptr, nullptr, 0};
  } hot_start;
  // Fatal locations of the shared steps of the time loop.
  mvSourceLoc time_step;       // a step that is not positive or does not advance t
  mvSourceLoc negative_depth;  // negative depth with detection "active"
  mvSourceLoc friction;        // friction law not handled
  mvSourceLoc wind;            // wind law not handled
  // Fatal locations of the hyperbolic step's choices: a numerical scheme the model has no edge
  // states for, a divergence-correction option it does not handle (none given: the step fails).
  mvSourceLoc scheme_choice;
  mvSourceLoc div_corr_choice{nullptr, nullptr, 0};

  const char* negative_step;  // error text of a negative candidate time step

  // Time loop.
  bool storage_clock_before_check;  // the storage clock of a step starts before checkStore

  // Name that begins the messages of the option log tables (friction, runoff, head loss, wind),
  // where a model's texts give another one than `name`; null: `name`.
  const char* log_tables = nullptr;
  const char* logTables() const { return log_tables ? log_tables : name; }
  // The name that opens the run-parameter listing, where it is not `name`.
  const char* log_solver_opening = nullptr;

  // Result maps and binary records with store flag "all" end with the four porosity-weighted
  // columns (cell porosity of factors.porosity): the single and dual integral porosity models.
  bool porosity_columns = false;

  // Set-up lines some models do not log: the closing line of the head-loss map (which repeats
  // the friction map's) and the lines of computeEdgeFactors.
  bool head_loss_closing_line = true;
  bool edge_factor_lines = true;
  // The index column of the internal edges' factor table.
  const char* edge_int_factor_index = "idx_edge";

  // The Froude number above which the model's equations no longer hold (0: none). A run whose
  // stored maps hold faster cells ends with one warning naming them: local inertia drops the
  // convective momentum flux, which a supercritical flow cannot do without.
  double froude_validity = 0.0;

  // The boundary type words the model's boundary fluxes handle, separated by blanks: a
  // condition of any other type is refused when the boundary files are read. Every model names
  // its words in its own texts (the one list of them; the solver's page lists the same).
  const char* boundary_types = "h z q fr";
};

#endif
