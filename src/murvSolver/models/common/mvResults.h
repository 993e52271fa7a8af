#ifndef MV_RESULTS_H
#define MV_RESULTS_H

// The results of a run, with one owner beside the time loop: output\ (emptied, or kept up to t_0
// by a run that continues an earlier one, what that run wrote from t_0 on set aside), the clock
// that says when a map or a series line is due (the step aligned on the map times), the text
// maps and the binary result file, the extraction-time maps, the series and their blocks,
// and what the stored maps are checked for (maxima, rain on long cells). The flow model holds one
// and gives it the columns of its state at the storage times; it opens no result file itself.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/mvMessage.h"
#include "murvSolver/common/mvRunParameters.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvModelViews.h"
#include "murvSolver/models/common/mvStorageSchedule.h"

class mvIO;

class mvResults {
 public:
  // What of the model the results read and write, bound once at its construction: its folder, its
  // run parameters and map interval (read as they are when used), and its series streams
  // and the probe file's path (mvParent's), which the results open, write and close.
  struct Parts {
    mvIO* const& io;
    const mvRunParameters& run;
    const double& dt_map;
    std::ofstream& boundary_fluxes;
    std::ofstream& probes;
    std::ofstream& qsections;
    std::string& probe_path;
  };
  explicit mvResults(const Parts& parts);
  mvResults(const mvResults&) = delete;
  mvResults& operator=(const mvResults&) = delete;

  // ---- set-up, in this order ----
  // A model without boundary series: the discharge sections and extraction times the run
  // parameters asked for (dropped by the model on import) are told once at set-up.
  void noteUnwrittenOutputs(bool qsections, bool extraction_times) {
    qsection_ignored = qsections;
    extraction_times_ignored = extraction_times;
  }
  void logUnwrittenOutputs(const char* name, const char* tag) const;
  // Store flag and output format as enumerations.
  void setUpOptions();
  // Every probe in a cell (`cells`: those located, in order, up to the first off the mesh);
  // false (said) when one is off the mesh.
  bool takeProbeCells(std::vector<std::uint64_t> cells);
  // The extraction times of the run; a hot start (`continues`) passes over those up to t_0 with a
  // note: they belong to the earlier run, whose maps of them stay in output\.
  void setUpExtractionTimes(bool continues);
  // What the stored maps are checked for: their maxima (`maxima`: sized here where no model did).
  void setUpMapChecks(const mvModelViews::Mesh& mesh, bool maxima);
  // Once every input is read and checked: output\ emptied (its set-aside folders named), or,
  // where the run continues an earlier one, kept up to t_0 with the rest set aside. `fill_map_t0`
  // fills map() with the state the run stores at t_0, for the check of the map of t_0 that stands
  // there.
  struct Heads {
    std::vector<std::string> binary_names;  // the binary file's variables
    const std::vector<std::int32_t>& bc_codes;
    const std::vector<std::string>& qsection_names;
  };
  void prepareFolder(bool continues, const Heads& heads, const std::function<void()>& fill_map_t0);
  // Before prepareFolder, so that a shortage of memory stops the run with the earlier results
  // whole: the memory that the creation of the result files and the stores of a map (of `cells`
  // cells) take, with `loop_bytes` that the time loop may take besides, asked for once (and
  // given back at once: it is taken as the run goes).
  void askRoom(const Heads& heads, std::uint64_t cells, std::uint64_t loop_bytes);
  // The result files of the run created, or continued where prepareFolder kept them: the binary
  // file, the probe series and, with `boundary_series`, the boundary-flux and discharge-section
  // series (their failed creation stops at the model's locations).
  struct SeriesLocs {
    const mvSourceLoc& boundary_fluxes;
    const mvSourceLoc& qsections;
  };
  void createFiles(const Heads& heads, bool boundary_series, const std::vector<std::vector<std::string>>& qsections,
                   const std::vector<std::vector<std::int32_t>>& qsection_signs, const SeriesLocs& locs);

  // ---- the clock ----
  // The step cut to end just after the next map time it reaches, and at t_max.
  double alignStep(double t, double dt) { return schedule.alignStep(t, dt, dt_map, run.t_max); }
  // A correction shortened the aligned step.
  void stepShortened() { schedule.stepShortened(); }
  // The map-store flag after a step ending at t, from what the storage clock set in it.
  void decideMap(double t, bool& store_maps) const { schedule.decide(t, dt_map, store_maps); }
  const mvStorageSchedule& clock() const { return schedule; }
  mvStorageSchedule& clock() { return schedule; }

  // ---- maps ----
  mvModelOutput::StoreFlag storeFlag() const { return store_flag; }
  bool hasProbes() const { return probe_nb != 0; }
  // The names and columns of the map about to be stored, filled by the model (reused between
  // stores).
  struct Map {
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
  };
  Map& map() { return current_map; }
  // The map filled, at `time`: a text map and/or a record of the binary file (by output format),
  // or the text map of an extraction time under its label.
  void writeMap(double time);
  void writeExtractionMap(double time, const std::string& label);
  // The extraction time t has reached, the next one first, its label; null once none is due.
  const std::string* nextExtractionReached(double t);
  // Maxima and checks of a stored map of depths h and discharges q, r.
  mvModelOutput::StoredMaxima& maxima() { return stored_maxima; }
  const mvModelOutput::StoredMaxima& maxima() const { return stored_maxima; }
  void keepMaxima(std::uint64_t cell_nb, const std::vector<double>& h, const std::vector<double>& q,
                  const std::vector<double>& r) {
    mvModelOutput::keepStoredMaxima(stored_maxima, cell_nb, h, q, r, run.h_min);
  }
  // The warning of the stored maps at the end of the run: flow above `froude_validity` (where the
  // model's equations hold up to it).
  void reportMapChecks(const mvModelViews::Mesh& mesh, double froude_validity, const char* tag) const;

  // ---- series ----
  // One line of each series at `time`: the probes (the value of each column in the probe's cell),
  // the discharge entering through each boundary code, the discharge through each section.
  void appendProbeLine(double time, const std::vector<const std::vector<double>*>& columns);
  // A probe line of the model's own making (a model whose probe columns are not plain cell
  // values): built in seriesLine(), then kept; the model checks the file and stops in its words.
  std::string& seriesLine() { return series_line; }
  const std::vector<std::uint64_t>& probeCells() const { return probe_cells; }
  void addSeriesLineToProbes() {
    if (!heldAtStart(probe_series)) block(probe_series).add(series_line);
  }
  bool probeFileGood() const { return parts.probes.good(); }
  void appendBoundaryFluxLine(double time, const std::vector<std::vector<std::uint64_t>>& code_edges,
                              const std::vector<double>& edge_bnd_F1, const std::vector<double>& edge_bnd_length);
  void appendQsectionLine(double time, const std::vector<double>& edge_bnd_F1,
                          const std::vector<double>& edge_bnd_length, const std::vector<double>& edge_int_F1,
                          const std::vector<double>& edge_int_length);
  // The records waiting in memory written: at every stored map, after a step once they have
  // waited a second (`when_due`), and before a failed step ends the run.
  void flushSeries(bool when_due);
  // The last records written and every series file closed.
  void closeSeries();
  // The files of the series (mvFile constants), in the order they are created.
  std::vector<std::string> seriesFiles() const;

 private:
  using StoreFlag = mvModelOutput::StoreFlag;
  std::string probeHead() const;
  void sayEarlierRunFoldersRemoved() const;
  void prepareHotStart(const Heads& heads, const std::function<void()>& fill_map_t0);
  std::string replacedMapAtStart(const std::function<void()>& fill_map_t0);
  void setSeriesHeads(const Heads& heads);

  Parts parts;
  // the model's, as parts binds them
  mvIO* const& io;
  const mvRunParameters& run;
  const double& dt_map;
  mvStorageSchedule schedule;

  StoreFlag store_flag = StoreFlag::none;
  mvModelOutput::OutputFormat output_format = mvModelOutput::OutputFormat::bin;
  std::uint64_t probe_nb = 0;
  std::vector<std::uint64_t> probe_cells;
  std::vector<std::vector<mvModelOutput::SectionEdge>> qsection_edges;
  bool has_extraction_time = false;
  std::uint64_t extraction_time_index = 0;
  bool qsection_ignored = false;
  bool extraction_times_ignored = false;
  // The binary file a hot start continues: it holds the earlier run's records before t_0 and this
  // run's time frame; the run appends to it.
  bool continued_binary = false;
  // One result series: its file (an mvFile constant) and the model's stream of it, the block its
  // records wait in, the head it begins with, and whether a hot start continues it (the file holds
  // the head and the earlier run's lines; the run appends). Creation, the hot start's treatment,
  // flushing and closing walk every series of `series`: a series is one more record there.
  struct Series {
    Series(const std::string& file_name, std::ofstream& stream, bool of_boundaries)
        : name(file_name), file(stream), block(stream), boundary(of_boundaries) {}
    const std::string& name;
    std::ofstream& file;
    mvModelOutput::SeriesBlock block;
    // written only by a model with boundary series
    bool boundary;
    // where a failed creation stops the run, with the model's location (null: as a failed write)
    const mvSourceLoc* create_fault = nullptr;
    std::string head;  // empty: the run writes no such series
    bool continued = false;
    // the file continued holds the earlier run's line of t_0: the run's own is not written
    bool holds_t_0 = false;
  };
  enum SeriesId { probe_series, boundary_flux_series, qsection_series };
  std::vector<std::unique_ptr<Series>> series;
  mvModelOutput::SeriesBlock& block(SeriesId id) { return series[id]->block; }
  // The run's first line of a series that holds the earlier run's line of t_0: passed over, once.
  bool heldAtStart(SeriesId id);
  // Buffers of the records, reused from one store to the next.
  Map current_map;
  std::string series_line;
  // Per cell, the largest speed and Froude number of the stored maps (sized by the porosity
  // models at their set-up, by a model with a froude_validity and by one without porosity).
  mvModelOutput::StoredMaxima stored_maxima;
};

#endif
