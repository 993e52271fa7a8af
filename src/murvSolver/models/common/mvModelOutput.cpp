/*
 * Gathers the output shared by the flow models. Option texts become store and format flags, and
 * the depth and unit discharges become result-map columns, written as text and/or binary.
 * Time-series records go into SeriesBlock buffers, which sit in a static linked list so that an
 * exit handler can write whatever they still hold. The code also resolves discharge-section edges,
 * prints the progress line and the timing report, and builds the string columns of log tables. A
 * SeriesBlock needs a stream that stays alive for as long as the block does, and closeSeriesFile
 * writes the kept records before it closes the file.
 */
#include "murvSolver/models/common/mvModelOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvIOParse.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvConstants.h"

namespace {
// The source location that logFatal reports when a series file can't be written.
constexpr mvSourceLoc loc_series_file{"src/murvSolver/models/common/mvModelOutput", "checkSeriesFile", 140};
}  // namespace

namespace mvModelOutput {

// Matching is exact and case-sensitive, so a text such as "Default" falls through to none like any
// unknown text.
StoreFlag storeFlagOf(const std::string& text) {
  if (text == "default") return StoreFlag::defaults;
  if (text == "all") return StoreFlag::all;
  return StoreFlag::none;
}

// Any text other than "txt" or "all", the empty one included, selects binary output.
OutputFormat outputFormatOf(const std::string& text) {
  if (text == "txt") return OutputFormat::txt;
  if (text == "all") return OutputFormat::all;
  return OutputFormat::bin;
}

std::vector<std::string> hydroMapNames(StoreFlag flag) {
  if (flag == StoreFlag::none) return {};
  namespace rn = mvResultNames;
  // x, y and zb come first, in the same order as columns 0 to 2 filled by hydroColumns.
  std::vector<std::string> names = {rn::x, rn::y, rn::zb};
  names.insert(names.end(), rn::hydro_default.begin(), rn::hydro_default.end());
  if (flag == StoreFlag::all) names.insert(names.end(), rn::hydro_all_extra.begin(), rn::hydro_all_extra.end());
  return names;
}

std::vector<std::string> hydroBinaryNames(StoreFlag flag) {
  std::vector<std::string> names = hydroMapNames(flag);
  // The guard is needed because with StoreFlag::none the list is empty and begin() + 3 would lie
  // past its end.
  if (!names.empty()) names.erase(names.begin(), names.begin() + 3);
  return names;
}

void hydroColumns(StoreFlag flag, std::uint64_t cell_nb, const std::vector<double>& xg, const std::vector<double>& yg,
                  const std::vector<double>& zb, const std::vector<double>& h, const std::vector<double>& q,
                  const std::vector<double>& r, std::vector<std::vector<double>>& columns) {
  // The column count follows the flag: 7 state and magnitude columns, 14 with the derived
  // quantities, 0 for none.
  const std::size_t count = flag == StoreFlag::all ? 14 : flag == StoreFlag::defaults ? 7 : 0;
  columns.resize(count);
  for (auto& c : columns) c.resize(cell_nb);
  // With none, the resize above has already emptied any columns left from an earlier store.
  if (count == 0) return;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    columns[0][i] = xg[i];
    columns[1][i] = yg[i];
    columns[2][i] = zb[i];
    columns[3][i] = h[i];
    columns[4][i] = q[i];
    columns[5][i] = r[i];
    // Column 6 is the discharge magnitude; for example q = 3 and r = 4 give 5.
    columns[6][i] = std::sqrt(q[i] * q[i] + r[i] * r[i]);
  }
  if (count == 7) return;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    // The depth is floored at eps so that a dry cell divides by eps instead of zero; with zero
    // discharges its velocities stay 0.
    const double hf = std::max(h[i], mvConstants::eps);
    const double vn = std::sqrt(q[i] * q[i] + r[i] * r[i]) / hf;
    // The specific energy, v² / (2g) + h, computed from the floored velocity but the unfloored
    // depth.
    const double specific = 0.5 * vn * vn / mvConstants::g + h[i];
    // Column 7 is the water level, bottom plus depth.
    columns[7][i] = zb[i] + h[i];
    columns[8][i] = q[i] / hf;
    columns[9][i] = r[i] / hf;
    columns[10][i] = vn;
    // the celerity floored at 1e-16, also for a negative depth read from the initial map, whose
    // square root is not a number (std::max would pass it on)
    const double celerity = std::sqrt(mvConstants::g * h[i]);
    columns[11][i] = vn / (celerity > mvConstants::eps ? celerity : mvConstants::eps);
    columns[12][i] = specific;
    // The head, specific energy measured from the datum, i.e. specific energy plus bottom.
    columns[13][i] = specific + zb[i];
  }
}

void writeResultMap(const mvIO& io, double t, const std::vector<std::string>& names,
                    const std::vector<std::vector<double>>& columns, std::uint64_t n_decimal, OutputFormat format) {
  // Text and binary are independent tests, so OutputFormat::all writes both.
  if (writesText(format)) {
    std::string fileName = mvFile::output_hydro_map_file_root;
    // Completes the root in place with a stamp derived from t.
    io.computeFileNameFromTime(t, fileName);
    mvIO::createTxtFileMapDecimal(fileName, names, columns, n_decimal);
  }
  // The binary record goes to one fixed file path whatever t is; t is passed along with the
  // columns.
  if (writesBinary(format)) mvIO::fillBinFileMapDecimal(io.absolutePath(mvFile::output_map_binary_file), t, columns);
}

void writeExtractionMap(const mvIO& io, double t, const std::string& label, const std::vector<std::string>& names,
                        const std::vector<std::vector<double>>& columns, std::uint64_t n_decimal) {
  // Extraction maps are always text, whatever the output format.
  std::string fileName = mvFile::output_extraction_time_file_root;
  io.computeFileNameFromTime(t, label, fileName);
  mvIO::createTxtFileMapDecimal(fileName, names, columns, n_decimal);
}

void keepStoredMaxima(StoredMaxima& maxima, std::uint64_t cell_nb, const std::vector<double>& h,
                      const std::vector<double>& q, const std::vector<double>& r, double h_min) {
  // Unsized maxima mean the run keeps none, and the loop is skipped.
  if (!maxima.kept()) return;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    // The negated test also skips a NaN depth, and with h_min >= 0 it keeps the division below
    // away from zero.
    if (!(h[i] > h_min)) continue;
    const double speed = std::sqrt(q[i] * q[i] + r[i] * r[i]) / h[i];
    maxima.keep(i, speed, speed / std::sqrt(mvConstants::g * h[i]));
  }
}

// writeScientific fills buf and returns the length written, so only those characters are appended.
void appendNumber(std::string& line, double value) {
  char buf[64];
  line.append(buf, mvIOParse::writeScientific(buf, value, 10));
}

std::string probeDescriptionLine(const std::string& name, double x, double y) {
  std::string line = name + "\t";
  appendNumber(line, x);
  line += '\t';
  appendNumber(line, y);
  line += '\n';
  return line;
}

// Names form the outer loop and suffixes the inner one, matching appendProbeRecord's
// probes-then-columns order. Every field, the last included, ends with a tab, as in the records.
std::string probeHeaderLine(const std::vector<std::string>& names, const std::vector<const char*>& suffixes) {
  std::string line = "time\t";
  for (const std::string& n : names)
    for (const char* s : suffixes) {
      line += n;
      line += s;
      line += '\t';
    }
  line += '\n';
  return line;
}

void appendProbeRecord(SeriesBlock& block, double t, const std::vector<std::uint64_t>& probe_cells,
                       const std::vector<const std::vector<double>*>& columns, std::string& line) {
  // The caller's buffer is cleared and refilled, so its capacity carries over from one record to
  // the next.
  line.clear();
  appendNumber(line, t);
  line += '\t';
  for (std::uint64_t c : probe_cells)
    for (const std::vector<double>* col : columns) {
      appendNumber(line, (*col)[c]);
      line += '\t';
    }
  line += '\n';
  block.add(line);
}

// The head of the doubly linked list of live blocks, walked by writeAllAtExit.
SeriesBlock* SeriesBlock::alive = nullptr;

SeriesBlock::SeriesBlock(std::ofstream& file, std::int64_t write_interval)
    : out(file), interval(write_interval), next_write(std::numeric_limits<std::int64_t>::min()), next_alive(alive) {
  // The function-local static registers the exit handler only once, at the first construction; a
  // failed registration is ignored.
  static const bool handler = std::atexit(writeAllAtExit) == 0;
  (void)handler;
  // The new block is pushed at the head of the list.
  if (alive != nullptr) alive->prev_alive = this;
  alive = this;
}

SeriesBlock::~SeriesBlock() {
  // Records still kept are written before the block leaves the list; the stream's state is not
  // checked here.
  write();
  // A block with no predecessor is the head, so the head moves on to its successor.
  if (prev_alive != nullptr) prev_alive->next_alive = next_alive;
  else
    alive = next_alive;
  if (next_alive != nullptr) next_alive->prev_alive = prev_alive;
}

void SeriesBlock::add(const std::string& record) {
  pending += record;
  // the first record is written at once, as are those of a series stored less than once a second
  if (pending.size() >= due_bytes || mvPlatform::steadyNanoseconds() >= next_write) write();
}

bool SeriesBlock::write() {
  // Returning false lets callers skip checking a stream that nothing touched.
  if (pending.empty()) return false;
  out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
  out.flush();
  pending.clear();
  // The next timed write falls one interval after this one, e.g. 1 s after it with the default 1e9
  // ns.
  next_write = mvPlatform::steadyNanoseconds() + interval;
  return true;
}

bool SeriesBlock::writeWhenDue() {
  // Short-circuit evaluation means write only runs when records are pending and the interval has
  // passed.
  return !pending.empty() && mvPlatform::steadyNanoseconds() >= next_write && write();
}

// A fatal stop ends the process with exit(): the records of the steps made up to it are
// written; a failure here goes unreported, the run already ends with its fatal message.
void SeriesBlock::writeAllAtExit() {
  for (SeriesBlock* b = alive; b != nullptr; b = b->next_alive) b->write();
}

void checkSeriesFile(const std::ofstream& file, const mvIO& io, const std::string& name) {
  // good() turns false after a failed open, write, flush or close, so one test covers all of them.
  if (file.good()) return;
  mvPlatform::noteFailure(name);
  logError() << "can't write file " << io.absolutePath(name);
  mvIO::reportNotAFile(io.absolutePath(name));
  logFatal(loc_series_file);
}

void flushSeriesFile(SeriesBlock& block, const mvIO& io, const std::string& name, bool when_due) {
  // The stream is checked only when something was written.
  if (when_due ? block.writeWhenDue() : block.write()) checkSeriesFile(block.file(), io, name);
}

void closeSeriesFile(SeriesBlock& block, const mvIO& io, const std::string& name) {
  std::ofstream& file = block.file();
  // An already closed file is left alone, so a second call does nothing.
  if (!file.is_open()) return;
  // Pending records must go out before the close, or they would be lost.
  block.write();
  file.close();
  checkSeriesFile(file, io, name);
}

std::string boundaryFluxHeader(const std::vector<std::int32_t>& bc_codes) {
  std::string line = "time";
  // Codes appear in the given order, tab-separated. Unlike probe lines, this header has no
  // trailing tab.
  for (std::int32_t code : bc_codes) line += '\t' + std::to_string(code);
  line += '\n';
  return line;
}

void writeBoundaryFluxHeader(std::ofstream& file, const std::vector<std::int32_t>& bc_codes) {
  file << boundaryFluxHeader(bc_codes);
  // Flushed at once, so the header reaches the file before any buffered record.
  file.flush();
}

void appendBoundaryFluxRecord(SeriesBlock& block, double t, const std::vector<std::vector<std::uint64_t>>& code_edges,
                              const std::vector<double>& edge_bnd_F1, const std::vector<double>& edge_bnd_length,
                              std::string& line) {
  line.clear();
  appendNumber(line, t);
  for (const auto& edges : code_edges) {
    double sum = 0.0;
    // For example, edges with F1 = 0.5 and 2.0 over lengths 2 and 1 sum to 3.0.
    for (std::uint64_t i : edges) sum += edge_bnd_F1[i] * edge_bnd_length[i];
    line += '\t';
    appendNumber(line, sum);
  }
  line += '\n';
  block.add(line);
}

std::vector<std::vector<SectionEdge>> resolveSections(const std::vector<std::vector<std::string>>& qsections,
                                                      const std::vector<std::vector<std::int32_t>>& signs) {
  // One edge list per section. `signs` needs an entry for every section, since signs[s] is read
  // for each s.
  std::vector<std::vector<SectionEdge>> out(qsections.size());
  for (std::size_t s = 0; s < qsections.size(); ++s) {
    for (std::size_t k = 0; k < qsections[s].size(); ++k) {
      const std::string& name = qsections[s][k];
      // An edge starts as other, and its sign defaults to +1 when its section's sign list is
      // shorter than its name list.
      SectionEdge e{SectionEdge::other, 0, k < signs[s].size() ? static_cast<double>(signs[s][k]) : 1.0};
      // For example, "int_12" gives kind internal with index 12, while "bnd_x" fails to parse and
      // "wall_3" has neither prefix, so both stay other.
      const std::size_t cut = name.find('_');
      const std::string kind = name.substr(0, cut);
      if (cut != std::string::npos && (kind == "bnd" || kind == "int")) {
        bool ok = true;
        e.index = mvString::stringToUInt(name.substr(cut + 1), ok);
        if (ok) e.kind = kind == "bnd" ? SectionEdge::boundary : SectionEdge::internal;
      }
      out[s].push_back(e);
    }
  }
  return out;
}

std::string qsectionHeader(const std::vector<std::string>& names) {
  std::string line = "time";
  for (const std::string& n : names) line += '\t' + n;
  line += '\n';
  return line;
}

void writeQsectionHeader(std::ofstream& file, const std::vector<std::string>& names) {
  file << qsectionHeader(names);
  file.flush();
}

void appendQsectionRecord(SeriesBlock& block, double t, const std::vector<std::vector<SectionEdge>>& sections,
                          const std::vector<double>& edge_bnd_F1, const std::vector<double>& edge_bnd_length,
                          const std::vector<double>& edge_int_F1, const std::vector<double>& edge_int_length,
                          std::string& line) {
  line.clear();
  appendNumber(line, t);
  for (const auto& edges : sections) {
    double sum = 0.0;
    for (const SectionEdge& e : edges) {
      // Edges of kind other, or with an index past the flux array, add nothing. The sign turns the
      // direction of an edge's flux.
      if (e.kind == SectionEdge::boundary && e.index < edge_bnd_F1.size())
        sum += edge_bnd_F1[e.index] * edge_bnd_length[e.index] * e.sign;
      else if (e.kind == SectionEdge::internal && e.index < edge_int_F1.size())
        sum += edge_int_F1[e.index] * edge_int_length[e.index] * e.sign;
    }
    line += '\t';
    appendNumber(line, sum);
  }
  line += '\n';
  block.add(line);
}

ProgressReport::ProgressReport(std::ostream& stream, bool on_terminal, int width, double start, double end)
    : out(stream), terminal(on_terminal), columns(width), t_0(start), t_max(end) {
  // The first line is due after one interval: 0.1 s on a terminal, 5 s otherwise.
  next = terminal ? terminal_interval : file_interval;
}

void ProgressReport::step(double t, std::uint64_t step_nb, double seconds) {
  if (seconds < next) return;
  write(t, step_nb, seconds, false);
  // The next line is timed from this one's clock reading, so a slow step shifts the schedule
  // instead of causing catch-up lines.
  next = seconds + (terminal ? terminal_interval : file_interval);
}

// The closing line is written whatever the interval.
void ProgressReport::finish(double t, std::uint64_t step_nb, double seconds) { write(t, step_nb, seconds, true); }

std::string durationText(double seconds) {
  char text[48];
  // The negated test sets NaN as well as negative spans to zero.
  if (!(seconds >= 0.0)) seconds = 0.0;
  if (seconds < 10.0) {
    // For example, 7.34 gives "7.3 s".
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 60.0) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 3600.0) {
    const long long s = std::llround(seconds);
    // For example, 185.4 s rounds to 185 and gives "3 min 05 s".
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  } else {
    const long long m = std::llround(seconds / 60.0);
    // For example, 7620 s gives 127 min, i.e. "2 h 07 min".
    std::snprintf(text, sizeof text, "%lld h %02lld min", m / 60, m % 60);
  }
  return text;
}

void ProgressReport::write(double t, std::uint64_t step_nb, double seconds, bool last) {
  const double span = t_max - t_0;
  // The done fraction is clamped to [0, 1], and a zero or negative span counts as done; t_0 = 0,
  // t_max = 100 and t = 25 give 0.25.
  const double done = span > 0.0 ? std::min(1.0, std::max(0.0, (t - t_0) / span)) : 1.0;
  line = "  ----> t = " + mvString::numberToStr(t, 'g', 6) + " s of " + mvString::numberToStr(t_max, 'g', 6) + " s (" +
         mvString::numberToStr(100.0 * done, 'f', 1) + " %), step " + std::to_string(step_nb);
  if (last) {
    line += ", " + durationText(seconds) + " of computing";
  } else if (done > 0.0) {
    // the pace so far carried over what is left of the simulated span
    line += ", about " + durationText(seconds * (1.0 - done) / done) + " left";
  }
  if (terminal) {
    // one line that is rewritten: never wider than the terminal, whose wrap would leave a row
    // behind at every rewrite, and cleared to its end (the previous line may have been longer)
    if (columns > 1 && line.size() > static_cast<std::size_t>(columns - 1)) line.resize(columns - 1);
    out << '\r' << line << "\x1b[K";
    if (last) out << '\n';
    // Set while the rewritten line lacks its newline; the last line clears it.
    mvMessage::console_line_open = !last;
  } else {
    out << line << '\n';
  }
  // Flushed so that every progress line shows at once.
  out.flush();
}

void logTimingReport(double total_ticks, const std::vector<ClockLine>& lines) {
  logEmpt();
  logEmpt();
  logInfo() << "Total clock time = " << total_ticks / 1000.0 << "s";
  for (const ClockLine& l : lines) {
    // a run too short for the clock to tick has no shares to give
    const long long share = total_ticks > 0.0 ? static_cast<long long>(l.ticks * 100.0 / total_ticks) : 0;
    logInfo() << l.label << l.ticks / 1000.0 << "s"
              << " (" << share << " % )";
  }
  logEmpt();
}

std::string fixed6(double value) { return mvString::numberToStr(value, 'f', 6); }

void elementColumns(const char* idx_name, std::uint64_t nb, const std::vector<double>& x, const std::vector<double>& y,
                    std::vector<std::string>& names, std::vector<std::vector<std::string>>& columns) {
  // Any earlier names and columns are replaced by the three base ones.
  names = {"x", "y", idx_name};
  columns.assign(3, {});
  for (auto& c : columns) c.reserve(nb);
  for (std::uint64_t i = 0; i < nb; ++i) {
    columns[0].push_back(fixed6(x[i]));
    columns[1].push_back(fixed6(y[i]));
    // The index column is the element's position in the arrays.
    columns[2].push_back(std::to_string(i));
  }
}

void addFixedColumn(const std::string& name, std::uint64_t nb, const std::vector<double>& values,
                    std::vector<std::string>& names, std::vector<std::vector<std::string>>& columns) {
  // Name and column are appended together so that they keep the same position.
  names.push_back(name);
  columns.emplace_back();
  columns.back().reserve(nb);
  for (std::uint64_t i = 0; i < nb; ++i) columns.back().push_back(fixed6(values[i]));
}

void addIntegerColumn(const std::string& name, std::uint64_t nb, const std::vector<std::uint64_t>& values,
                      std::vector<std::string>& names, std::vector<std::vector<std::string>>& columns) {
  names.push_back(name);
  columns.emplace_back();
  columns.back().reserve(nb);
  for (std::uint64_t i = 0; i < nb; ++i) columns.back().push_back(std::to_string(values[i]));
}

}  // namespace mvModelOutput
