#ifndef MV_MODEL_OUTPUT_H
#define MV_MODEL_OUTPUT_H

// What every flow model writes the same way, as functions over the model's arrays: result
// maps and records, the three time series, the log tables, the progress lines and the timing
// report of the time loop. Each model calls them with what differs: its columns, its texts.

#include <cstdint>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "murvSolver/models/common/mvFiniteVolume.h"

class mvIO;

namespace mvModelOutput {

// ---- Result maps ----

enum class StoreFlag { none, defaults, all };
StoreFlag storeFlagOf(const std::string& text);  // "default", "all"; anything else stores nothing

enum class OutputFormat { bin, txt, all };
OutputFormat outputFormatOf(const std::string& text);
inline bool writesText(OutputFormat f) { return f != OutputFormat::bin; }
inline bool writesBinary(OutputFormat f) { return f != OutputFormat::txt; }

// Column names of the hydraulic result map (7 with "default", 14 with "all", none otherwise)
// and the names given to the binary header (the same without x, y and zb).
std::vector<std::string> hydroMapNames(StoreFlag flag);
std::vector<std::string> hydroBinaryNames(StoreFlag flag);
// A result map begins with x, y, zb and the state (water_depth, unit_discharge_x,
// unit_discharge_y); every column after them is derived from these.
constexpr std::size_t map_state_columns = 6;

// Fills `columns` (reused between stores) with the hydraulic result columns of every cell.
void hydroColumns(StoreFlag flag, std::uint64_t cell_nb, const std::vector<double>& xg, const std::vector<double>& yg,
                  const std::vector<double>& zb, const std::vector<double>& h, const std::vector<double>& q,
                  const std::vector<double>& r, std::vector<std::vector<double>>& columns);

// Text map "root<stamp>.txt" and/or one record of the binary result file, by output format.
void writeResultMap(const mvIO& io, double t, const std::vector<std::string>& names,
                    const std::vector<std::vector<double>>& columns, std::uint64_t n_decimal, OutputFormat format);
// Text map "output\ResultTime_p<stamp><label>.txt", whatever the output format.
void writeExtractionMap(const mvIO& io, double t, const std::string& label, const std::vector<std::string>& names,
                        const std::vector<std::vector<double>>& columns, std::uint64_t n_decimal);

// ---- Maxima of the stored maps ----

// Per cell, over the stored maps in which it is wet: its largest speed and its largest Froude
// number, and, where the porosity changes with the level (DDP), its porosity in the map of that
// Froude number. Kept by the porosity models, by a model whose equations hold up to a Froude
// number (local inertia) and by one without porosity, at the storage times only (nothing in the step),
// so that a run can say where its maps hold speeds no flow reaches. Empty: not kept.
struct StoredMaxima {
  std::vector<double> speed, froude, porosity;
  bool kept() const { return !speed.empty(); }
  void size(std::uint64_t cell_nb, bool level_porosity) {
    speed.assign(cell_nb, 0.0);
    froude.assign(cell_nb, 0.0);
    porosity.assign(level_porosity ? cell_nb : 0, 1.0);
  }
  // One wet cell of a stored map.
  void keep(std::uint64_t i, double cell_speed, double cell_froude, double cell_porosity = 1.0) {
    if (cell_speed > speed[i]) speed[i] = cell_speed;
    if (cell_froude > froude[i]) {
      froude[i] = cell_froude;
      if (!porosity.empty()) porosity[i] = cell_porosity;
    }
  }
};

// Every cell deeper than h_min of the state (depth h, unit discharges q, r) about to be stored:
// speed |(q, r)| / h and Froude number speed / sqrt(g h), as the result maps give them.
void keepStoredMaxima(StoredMaxima& maxima, std::uint64_t cell_nb, const std::vector<double>& h,
                      const std::vector<double>& q, const std::vector<double>& r, double h_min);

// ---- Time series ----

// The records of a series file, kept in memory and written to it in blocks of whole records: a
// write and a flush for every record cost a small run storing at every step a tenth of its time.
// The block is written by the first record, by a record that makes it 64 kB long, once `interval`
// (a second) has passed since the last write (looked at with every record and at the end of every
// step), at every stored map, at the end of the run and at any exit of the process, a fatal stop
// included. A run that is killed may lack the records of about its last second, or of its last
// step when a step takes longer.
class SeriesBlock {
 public:
  explicit SeriesBlock(std::ofstream& file, std::int64_t interval = 1000000000);  // nanoseconds
  ~SeriesBlock();
  SeriesBlock(const SeriesBlock&) = delete;
  SeriesBlock& operator=(const SeriesBlock&) = delete;

  std::ofstream& file() const { return out; }
  // Keeps one record (whole lines) and writes the block when it is due.
  void add(const std::string& record);
  // Writes and flushes the records kept; false when there were none. The stream's state tells
  // whether they went.
  bool write();
  // The same once the interval since the last write has passed; false before.
  bool writeWhenDue();

  static constexpr std::size_t due_bytes = 64 * 1024;

 private:
  std::ofstream& out;
  std::string pending;
  std::int64_t interval;
  std::int64_t next_write;  // steady clock time from which the next record writes the block
  // Every block alive, written by the exit handler.
  SeriesBlock* prev_alive = nullptr;
  SeriesBlock* next_alive = nullptr;
  static SeriesBlock* alive;
  static void writeAllAtExit();
};

// A series file (name: its mvFile constant) that failed to open, or whose last write, flush or
// close failed (a full disk): the run stops with "can't write file " and its path, rather than
// end as if the series were complete.
void checkSeriesFile(const std::ofstream& file, const mvIO& io, const std::string& name);
// Writes the records a block keeps (with when_due, only once its interval has passed) and checks
// the write.
void flushSeriesFile(SeriesBlock& block, const mvIO& io, const std::string& name, bool when_due = false);
// Writes the records a block keeps, closes its file when it is open and checks the close.
void closeSeriesFile(SeriesBlock& block, const mvIO& io, const std::string& name);

// A real number of the time series: scientific notation with 10 decimals.
void appendNumber(std::string& line, double value);

std::string probeDescriptionLine(const std::string& name, double x, double y);
std::string probeHeaderLine(const std::vector<std::string>& names, const std::vector<const char*>& suffixes);
// One record: the time, then for every probe the value of each column in its cell.
void appendProbeRecord(SeriesBlock& block, double t, const std::vector<std::uint64_t>& probe_cells,
                       const std::vector<const std::vector<double>*>& columns, std::string& line);

std::string boundaryFluxHeader(const std::vector<std::int32_t>& bc_codes);
void writeBoundaryFluxHeader(std::ofstream& file, const std::vector<std::int32_t>& bc_codes);
// Discharge entering through each code: the sum of F1 x length over its edges, in list order.
void appendBoundaryFluxRecord(SeriesBlock& block, double t, const std::vector<std::vector<std::uint64_t>>& code_edges,
                              const std::vector<double>& edge_bnd_F1, const std::vector<double>& edge_bnd_length,
                              std::string& line);

// A discharge-section edge resolved once from its name ("bnd_<i>" or "int_<i>") and sign.
struct SectionEdge {
  enum Kind : std::uint8_t { boundary, internal, other } kind;
  std::uint64_t index;
  double sign;
};
std::vector<std::vector<SectionEdge>> resolveSections(const std::vector<std::vector<std::string>>& qsections,
                                                      const std::vector<std::vector<std::int32_t>>& signs);
std::string qsectionHeader(const std::vector<std::string>& names);
void writeQsectionHeader(std::ofstream& file, const std::vector<std::string>& names);
void appendQsectionRecord(SeriesBlock& block, double t, const std::vector<std::vector<SectionEdge>>& sections,
                          const std::vector<double>& edge_bnd_F1, const std::vector<double>& edge_bnd_length,
                          const std::vector<double>& edge_int_F1, const std::vector<double>& edge_int_length,
                          std::string& line);

// ---- Time loop ----

// The progress of the time loop on standard output: the simulated time reached against t_max,
// the step, and an estimate of the computing time left (from the pace so far). On a terminal it
// is one line, rewritten at most ten times a second and cut to the terminal's width; into a file
// or a pipe it is one line at most every five seconds of computing. The run's last line gives
// the computing time of the loop. Times are seconds of the steady clock since the loop began.
class ProgressReport {
 public:
  ProgressReport(std::ostream& out, bool terminal, int columns, double t_0, double t_max);
  // After each step.
  void step(double t, std::uint64_t step_nb, double seconds);
  // After the last step: the closing line (ended on a terminal too).
  void finish(double t, std::uint64_t step_nb, double seconds);

  static constexpr double terminal_interval = 0.1;  // s
  static constexpr double file_interval = 5.0;      // s

 private:
  void write(double t, std::uint64_t step_nb, double seconds, bool last);
  std::ostream& out;
  bool terminal;
  int columns;
  double t_0, t_max;
  double next = 0.0;  // the clock reading from which the next line is due
  std::string line;
};
// A span of computing time as people read it: "42 s", "3 min 05 s", "2 h 07 min".
std::string durationText(double seconds);

// The timing report: total seconds, then each step's seconds and share of the total.
struct ClockLine {
  const char* label;
  double ticks;
};
void logTimingReport(double total_ticks, const std::vector<ClockLine>& lines);

// ---- Log tables ----

std::string fixed6(double value);  // "%f"
// Columns "x", "y", "idx_cell" (or "idx_edge") of a per-element table.
void elementColumns(const char* idx_name, std::uint64_t nb, const std::vector<double>& x, const std::vector<double>& y,
                    std::vector<std::string>& names, std::vector<std::vector<std::string>>& columns);
void addFixedColumn(const std::string& name, std::uint64_t nb, const std::vector<double>& values,
                    std::vector<std::string>& names, std::vector<std::vector<std::string>>& columns);
void addIntegerColumn(const std::string& name, std::uint64_t nb, const std::vector<std::uint64_t>& values,
                      std::vector<std::string>& names, std::vector<std::vector<std::string>>& columns);
// One line of the parameter listing: the name padded to 31 characters, "= ", the value.
template <class T>
void listingLine(std::ostream& out, const char* name, const T& value) {
  std::string label(name);
  if (label.size() < 31) label.resize(31, ' ');
  out << label << "= " << value << '\n';
}

// ---- What a model tallies for its reports ----

// What a flow model keeps over the run for what it tells at the end, beside its state, its step
// and its results (mvResults): the clocks of the timing report and the tallies of the end-of-run
// warnings. The model holds one (`tally`).
struct Tallies {
  // -- the timing report (process clock ticks) --
  double clock_start = 0.0;
  double clock_hyperbolic = 0.0, clock_lr_states = 0.0, clock_time_step = 0.0, clock_fluxes = 0.0, clock_balance = 0.0,
         clock_div_corr = 0.0, clock_parabolic = 0.0, clock_source = 0.0, clock_storage = 0.0;

  // -- the warnings at the end of the run --
  mvFiniteVolume::VelocityBoundTally velocity_bounds;
  // Water made by setting negative depths to 0 over the run (m3).
  double clipped_volume = 0.0;
  // Water let in over the run (m3): boundary inflow and rain (mvSourceTerm::tallyLetIn).
  double let_in_volume = 0.0;

  // -- the warnings given once, when it happens --
  bool flux_limit_cut_short = false;  // "limit_flux" stopped at its pass limit
  bool clipped_share = false;         // the clipping has made a share of the water given
  double stored_start = 0.0;          // water stored at the start of the run (m3)
};

}  // namespace mvModelOutput

#endif
