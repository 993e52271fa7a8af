#include "murvPostProcess/mvPostProcessPipeline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "common/mvBinaryFile.h"
#include "common/mvFile.h"
#include "common/mvGeometryFileLayout.h"
#include "common/mvIO.h"
#include "common/mvIOBinaryResult.h"
#include "common/mvMessage.h"
#include "common/mvParameterFile.h"
#include "common/mvPlatform.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"

namespace {

constexpr const char* unit_path = "src\\murvPostProcess\\mvPostProcessPipeline";
constexpr mvSourceLoc loc_bin_open{unit_path, "importBinResults", 258};
constexpr mvSourceLoc loc_bin_corrupt{unit_path, "importBinResults", 266};
constexpr mvSourceLoc loc_bin_value{unit_path, "importBinResults", 284};
constexpr mvSourceLoc loc_bin_not_written{unit_path, "importBinResults", 256};
constexpr mvSourceLoc loc_txt_folder{unit_path, "importTxtResults", 480};
constexpr mvSourceLoc loc_txt_list{unit_path, "importTxtResults", 486};
constexpr mvSourceLoc loc_txt_empty{unit_path, "importTxtResults", 499};
constexpr mvSourceLoc loc_cells_open{unit_path, "readTxtCells", 530};
constexpr mvSourceLoc loc_cells_line{unit_path, "readTxtCells", 548};
constexpr mvSourceLoc loc_record_open{unit_path, "readTxtRecord", 575};
constexpr mvSourceLoc loc_record_map{unit_path, "readTxtRecord", 590};
constexpr mvSourceLoc loc_record_line{unit_path, "readTxtRecord", 612};
constexpr mvSourceLoc loc_geometry{unit_path, "readGeometryCellCount", 640};
constexpr mvSourceLoc loc_cell_lines{unit_path, "readCellLine", 660};

// t_max of a solver run whose parameter file does not give it.
constexpr double solver_default_t_max = 100.0;

// Bytes per block handed to a computation.
constexpr std::size_t block_bytes = std::size_t{8} << 20;

[[noreturn]] void binCorrupt(const char* what) {
  logError() << "  Truncated or corrupted file" << mvFile::output_map_binary_file << "(" << what << ")";
  logFatal(loc_bin_corrupt);
  std::exit(1);  // not reached
}

// Pieces of a line between runs of white space, as offsets into it; a line beginning with
// white space has an empty first piece, as the splitting of the other readers gives it.
struct Piece {
  std::size_t begin;
  std::size_t length;
};

void splitPieces(const std::string& line, std::vector<Piece>& pieces) {
  pieces.clear();
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && !mvString::isWhiteSpace(line[i])) ++i;
  pieces.push_back(Piece{0, i});
  while (i < n) {
    while (i < n && mvString::isWhiteSpace(line[i])) ++i;
    if (i == n) break;
    const std::size_t start = i;
    while (i < n && !mvString::isWhiteSpace(line[i])) ++i;
    pieces.push_back(Piece{start, i - start});
  }
}

// What the line should have held, then the line-reading report, which stops.
[[noreturn]] void badLine(std::ifstream& in, const std::string& file, const std::string& text, std::size_t number,
                          std::size_t expected, std::size_t found, const mvSourceLoc& loc) {
  logError() << "line is misformatted: expecting at least" << static_cast<std::uint64_t>(expected) << "values ("
             << static_cast<std::uint64_t>(found) << "found)";
  mvIO::errorReadingLine(in, file, text, static_cast<int>(number), loc.line, loc.function, loc.file);
}

bool isBlank(const std::string& line) {
  for (char c : line)
    if (!mvString::isWhiteSpace(c)) return false;
  return true;
}

[[noreturn]] void stopAtLine(std::ifstream& in, const std::string& file, const std::string& line, std::size_t number) {
  mvIO::errorReadingLine(in, file, line, static_cast<int>(number), loc_cell_lines.line, loc_cell_lines.function,
                         loc_cell_lines.file);
  std::exit(1);  // not reached
}

// The value of column `column` on file line `number` (the line of cell number - 2): the plain
// decimal texts the solver writes are converted in place; any other text goes through the
// shared conversion, which reports a text that is no number. A map that does not hold numbers
// ends the run, naming the file and the line; so does nan or inf, which would otherwise pass
// for a maximum or, compared with h_min, for a dry cell.
double pieceValue(std::ifstream& in, const std::string& file, const std::string& line, std::size_t number,
                  const Piece& piece, const std::string& column) {
  const char* begin = line.data() + piece.begin;
  const char* end = begin + piece.length;
  double value = 0.0;
  bool converted = false;
  if (begin != end && *begin != '+') {
    const char* p = begin + (*begin == '-' ? 1 : 0);
    const bool hex = end - p > 1 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    const auto res = std::from_chars(begin, end, value, std::chars_format::general);
    converted = !hex && res.ec == std::errc() && res.ptr == end;
  }
  if (!converted) {
    bool ok = true;
    value = mvString::tokenToDouble(std::string(begin, piece.length), ok);
    if (!ok) {
      logError() << "line is misformatted: format conversion";
      stopAtLine(in, file, line, number);
    }
  }
  if (!std::isfinite(value)) {
    logError() << "  Value" << std::string(begin, piece.length) << "of" << column << "for cell"
               << static_cast<std::uint64_t>(number - 2) << "in file" << file << "line"
               << static_cast<std::uint64_t>(number) << "is not a finite number";
    stopAtLine(in, file, line, number);
  }
  return value;
}

// Reads the line of cell `cell` (file line cell + 2) of a map that must hold `cells` cell lines:
// a map that ends before, or whose line ends inside (a run stopped while writing it), is
// refused rather than read in part.
void readCellLine(std::ifstream& in, const std::string& file, std::size_t cell, std::size_t cells, std::string& line) {
  const bool got = mvIO::nextLine(in, line);
  if (got && !in.eof()) return;
  if (got) {
    logError() << "  File" << file << "ends inside line" << static_cast<std::uint64_t>(cell + 2)
               << ": the map is incomplete";
  } else {
    logError() << "  Not enough lines in file" << file << ": expected" << static_cast<std::uint64_t>(cells)
               << "cell lines as the cells of" << mvFile::input_geo_file << ", found"
               << static_cast<std::uint64_t>(cell);
  }
  logFatal(loc_cell_lines);
}

// After the last cell line only blank lines may follow: a map with more cell lines than the
// mesh has cells is a map of another mesh, whose first lines would pass for this one's.
void refuseExtraCellLines(std::ifstream& in, const std::string& file, std::size_t cells, std::string& line) {
  std::size_t number = cells + 1;
  while (mvIO::nextLine(in, line)) {
    ++number;
    if (isBlank(line)) continue;
    logError() << "  File" << file << "holds more cell lines than the" << static_cast<std::uint64_t>(cells)
               << "cells of" << mvFile::input_geo_file << "(line" << static_cast<std::uint64_t>(number)
               << "): it is a map of another mesh";
    logFatal(loc_cell_lines);
  }
}

// The cell count of the study, from the processed geometry file: the text maps must hold a
// line for every cell.
std::size_t readGeometryCellCount(const mvIO& io) {
  const std::string& name = mvFile::input_geo_file;
  std::ifstream in;
  mvPlatform::openIn(in, io.absolutePath(name), true);
  if (!in.is_open()) {
    logError() << "  Unable to open file" << name << ": the number of cells of the result maps is taken from it";
    mvIO::reportNotAFile(io.absolutePath(name));
    logFatal(loc_geometry);
  }
  mvBinaryReader r(in, mvPlatform::fileSize(io.absolutePath(name)), 4096);
  mvGeometryFileLayout::Counts counts;
  const char* what = "";
  if (!mvGeometryFileLayout::readCounts(r, counts, what) ||
      counts.cells > r.left() / mvGeometryFileLayout::cell::bytes) {
    logError() << "  Truncated or corrupted file" << name << "(" << what << ")";
    logFatal(loc_geometry);
  }
  // Maps of no cell would give empty tables and a run that looks complete.
  if (counts.cells == 0) {
    logError() << "  The geometry file" << name << "holds no cell";
    logFatal(loc_geometry);
  }
  return static_cast<std::size_t>(counts.cells);
}

// t_max of the solver's parameter file, the end the text maps of a complete run reach; false
// when the file cannot be read or its t_max is no number (the solver refuses such a file, so
// the maps are not of it). The file is another program's: nothing of it is reported here.
bool runEndTime(const mvIO& io, double& t_max) {
  mvParameterFile file;
  if (!file.open(io.absolutePath(mvFile::input_solver_file))) return false;
  std::string value;
  bool given = false;
  while (file.next()) {
    if (!file.isPair() || file.key() != "t_max") continue;
    value = file.value();  // the last line of a key given twice wins, as in the solver
    given = true;
  }
  file.close();
  if (!given) {
    t_max = solver_default_t_max;
    return true;
  }
  const char* begin = value.data() + (!value.empty() && value[0] == '+' ? 1 : 0);
  const char* end = value.data() + value.size();
  const auto res = std::from_chars(begin, end, t_max, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == end && std::isfinite(t_max);
}

// A hot start that wrote its maps to the binary result file only: the time it started from and the
// lines of input.solv that say so. Read from the solver's parameter file as the solver reads it
// (the last line of a key given twice wins); nothing of that file is reported here.
struct BinaryOnlyHotStart {
  double t_0 = 0.0;
  std::uint64_t hotstart_line = 0, format_line = 0;
};
bool binaryOnlyHotStart(const mvIO& io, BinaryOnlyHotStart& run) {
  mvParameterFile file;
  if (!file.open(io.absolutePath(mvFile::input_solver_file))) return false;
  std::string format, hotstart;
  while (file.next()) {
    if (!file.isPair()) continue;
    if (file.key() == "output_format") {
      format = mvString::toLower(file.value());
      run.format_line = file.lineNumber();
    } else if (file.key() == "hotstart_time") {
      hotstart = file.value();
      run.hotstart_line = file.lineNumber();
    }
  }
  file.close();
  if (format != "bin" || hotstart.empty()) return false;
  const char* begin = hotstart.data() + (hotstart[0] == '+' ? 1 : 0);
  const char* end = hotstart.data() + hotstart.size();
  const auto res = std::from_chars(begin, end, run.t_0, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == end && std::isfinite(run.t_0);
}

// Whether the binary result file begins with records before `t_0`: a hot start continued it from
// the earlier run's records.
bool binaryHoldsRecordsBefore(const mvIO& io, double t_0) {
  mvBinaryResultReader reader;
  std::vector<double> x, y, zb;
  std::vector<std::string> names;
  double first = 0.0;
  return reader.open(io.absolutePath(mvFile::output_map_binary_file)) && reader.readHeader(x, y, zb, names) &&
         reader.left() >= reader.recordBytes() && reader.beginRecord(first) && first < t_0;
}

// A solver run with output_format txt writes no binary result file (a run empties output\ first, a
// hot start sets the earlier file aside): a binary file in output\ beside such a parameter file is
// of an earlier run, whose results would be taken for the last run's.
void refuseBinaryNotWritten(const mvIO& io) {
  mvParameterFile file;
  if (!file.open(io.absolutePath(mvFile::input_solver_file))) return;
  std::string format;
  std::uint64_t line = 0;
  while (file.next()) {
    if (!file.isPair() || file.key() != "output_format") continue;
    format = mvString::toLower(file.value());  // the last line of a key given twice wins, as in the solver
    line = file.lineNumber();
  }
  file.close();
  if (format != "txt") return;
  logError() << "  The file" << mvFile::output_map_binary_file
             << "was not written by the last solver run:" << mvFile::input_solver_file
             << "(line " + std::to_string(line) + ") has output_format txt, which writes text maps only";
  logError() << "    it holds the results of an earlier run; post-process the text maps (input_format txt), or run"
             << "the solver again with output_format bin or all";
  logFatal(loc_bin_not_written);
}

// A run stopped early (killed, or out of disk) leaves records that end before t_max: the
// tables then cover only part of the run, which the user must know.
void warnEarlyEnd(const std::string& name, const std::vector<double>& times, double t_max, std::uint64_t cut,
                  std::uint64_t recordBytes) {
  const mvMessage& warning = logWarn();
  warning << "The results of" << name;
  if (times.empty()) warning << "hold no complete record";
  else
    warning << "end at time" << mvString::timeText(times.back());
  warning << "before t_max" << mvString::timeText(t_max);
  if (cut != 0) warning << "(the last record is cut short:" << cut << "bytes of" << recordBytes << "are dropped)";
}

}  // namespace

mvPostProcessPipeline::mvPostProcessPipeline(mvIO* io, mvPostProcessParam* param) : param(param), io(io) {}

void mvPostProcessPipeline::clearResults() {
  cell_x.clear();
  cell_y.clear();
  cell_zb.clear();
  variable_names.clear();
  times.clear();
}

bool mvPostProcessPipeline::importResults(const std::string& format, const std::string& kind, mvResultSink& sink,
                                          bool timeOrder) {
  if (format == "txt") {
    if (kind == "all" || kind == "resulthydro" || kind == "resulttime") return importTxtResults(kind, sink, timeOrder);
    return false;
  }
  if (format == "bin" && importBinResults(sink)) {
    logError() << "Failure while import binary result files";
    return true;
  }
  return false;
}

bool mvPostProcessPipeline::importBinResults(mvResultSink& sink) {
  const std::string& name = mvFile::output_map_binary_file;
  logInfo() << "Reading file:" << name;
  refuseBinaryNotWritten(*io);
  mvBinaryResultReader bin;
  if (!bin.open(io->absolutePath(name))) {
    logError() << "  Unable to open file" << name;
    mvIO::reportNotAFile(io->absolutePath(name));
    logFatal(loc_bin_open);
  }
  if (!bin.readHeader(cell_x, cell_y, cell_zb, variable_names)) binCorrupt(bin.fault());
  if (cell_x.empty()) binCorrupt("no cell");
  if (sink.begin(*this)) return true;

  const double t_max = bin.getTMax();
  const std::uint64_t recordBytes = bin.recordBytes();
  const std::uint64_t nCells = cell_x.size();
  const std::vector<char> present(variable_names.size(), 1);
  if (bin.getT0() > t_max) return false;
  std::uint64_t cut = 0;  // bytes of a record cut short at the end of the file
  while (bin.left() > 0) {
    if (bin.left() < recordBytes) {
      cut = bin.left();
      break;
    }
    double t = 0.0;
    if (!bin.beginRecord(t)) binCorrupt(bin.fault());
    // A time that is no number would make every duration and date nan, and one that goes back
    // would be taken for a later state: either is a damaged file.
    if (!std::isfinite(t) || (!times.empty() && t < times.back())) {
      logError() << "  Truncated or corrupted file" << name << "( record time )";
      mvIO::reportRecordTime(times.size() + 1, t, times.empty() ? 0.0 : times.back());
      logFatal(loc_bin_corrupt);
    }
    sink.beginRecord(t, present);
    for (std::uint64_t done = 0; done < nCells;) {
      std::uint64_t first = 0, n = 0;
      const double* values = bin.nextCells(first, n);
      if (!values) binCorrupt(bin.fault());
      refuseNonFinite(values, first, n, bin.valuesPerCell(), times.size() + 1, t);
      // The first value of a cell is its bottom elevation.
      sink.block(static_cast<std::size_t>(first), static_cast<std::size_t>(n), values + 1,
                 static_cast<std::size_t>(bin.valuesPerCell()));
      done += n;
    }
    times.push_back(t);
    if (!(t < t_max)) break;
  }
  if ((cut != 0 || (!times.empty() && times.back() < t_max)) && !early_end_said) {
    early_end_said = true;
    warnEarlyEnd(name, times, t_max, cut, recordBytes);
  }
  return false;
}

// nan or inf would pass for a maximum or, compared with h_min, for a dry cell: a record that
// holds one is refused, naming it, the cell and the variable. The bottom elevation each cell
// begins with is not used and not examined.
void mvPostProcessPipeline::refuseNonFinite(const double* values, std::uint64_t first, std::uint64_t count,
                                            std::uint64_t stride, std::size_t record, double time) const {
  // One pass without a branch over the whole block (nan and inf have every exponent bit set);
  // the value is looked for only when there is one.
  constexpr std::uint64_t exponent = 0x7ff0000000000000ULL;
  std::uint64_t all = 0;
  const std::uint64_t n = count * stride;
  for (std::uint64_t k = 0; k < n; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, values + k, 8);
    all |= static_cast<std::uint64_t>((bits & exponent) == exponent);
  }
  if (all == 0) return;
  for (std::uint64_t c = 0; c < count; ++c) {
    const double* cell = values + c * stride;
    for (std::uint64_t v = 1; v < stride; ++v) {
      if (std::isfinite(cell[v])) continue;
      logError() << "  Value" << cell[v] << "of" << variable_names[static_cast<std::size_t>(v - 1)] << "for cell"
                 << first + c << "in record" << static_cast<std::uint64_t>(record) << "(time"
                 << mvString::timeText(time) << ") of file" << mvFile::output_map_binary_file
                 << "is not a finite number";
      logFatal(loc_bin_value);
    }
  }
}

bool mvPostProcessPipeline::importTxtResults(const std::string& kind, mvResultSink& sink, bool timeOrder) {
  const std::string& folder = mvFile::output_folder;
  logInfo() << "Scan output folder:" << folder;
  const std::string folderPath = io->absolutePath(folder);
  if (!mvPlatform::isDirectory(folderPath)) {
    logError() << "Missing folder:" << folder;
    logFatal(loc_txt_folder);
  }
  std::vector<std::string> entries;
  if (!mvPlatform::listDirectory(folderPath, entries)) {
    logError() << "Unable to list folder:" << folder;
    logFatal(loc_txt_list);
  }
  const bool hydro = kind == "resulthydro" || kind == "all";
  const bool extraction = kind == "resulttime" || kind == "all";
  std::vector<std::string> kept;
  for (const std::string& e : entries) {
    // Only names of the form the solver gives its maps: its own temporaries and a user's
    // copies beside them would otherwise be read as results of their stamp.
    if ((hydro && mvIO::isResultMapName(e, "ResultHydro_p")) ||
        (extraction && mvIO::isResultMapName(e, "ResultTime_p")))
      kept.push_back(e);
  }
  if (kept.empty()) {
    logError() << "No text result file found in output folder :" << folder;
    logFatal(loc_txt_empty);
  }
  sayTxtEarlyEnd(entries);
  logInfo() << "...done";
  logInfo() << "Reading files from:" << folder;

  const std::size_t cells = readGeometryCellCount(*io);
  readTxtCells(kept.front(), cells);
  if (sink.begin(*this)) return true;

  if (!timeOrder) {
    for (const std::string& name : kept) readTxtRecord(name, mvIO::timeFromFileName(name), sink);
  } else {
    // Sorted by time as a selection sort that swaps the first smallest remaining time into place,
    // so that maps of equal time come in the same order as when sorting after the import.
    std::vector<double> t(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) t[k] = mvIO::timeFromFileName(kept[k]);
    std::vector<std::size_t> order(kept.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (std::size_t pos = 0; pos < order.size(); ++pos) {
      std::size_t best = pos;
      for (std::size_t k = pos + 1; k < order.size(); ++k)
        if (t[order[k]] < t[order[best]]) best = k;
      std::swap(order[pos], order[best]);
    }
    for (std::size_t k : order) readTxtRecord(kept[k], t[k], sink);
  }
  logInfo() << "...done";
  return false;
}

// Text maps carry no t_max: the regular maps of a complete run reach the t_max of the solver's
// parameter file, since the state of t_max is always stored. Maps that end before it are of a
// run that was stopped, failed or is still going on, or the earlier run's before a hot start that
// wrote the binary file only; the tables then cover part of the run.
void mvPostProcessPipeline::sayTxtEarlyEnd(const std::vector<std::string>& entries) {
  if (early_end_said) return;
  bool found = false;
  double last = 0.0;
  for (const std::string& e : entries) {
    if (!mvIO::isResultMapName(e, "ResultHydro_p")) continue;
    const double t = mvIO::timeFromFileName(e);
    if (!found || t > last) last = t;
    found = true;
  }
  double t_max = 0.0;
  if (!found || !runEndTime(*io, t_max)) return;
  // The map of t_max is named after t_max rounded to the millisecond, a half going down.
  if (!(last < t_max - 0.0005)) return;
  early_end_said = true;
  // A complete hot start with output_format bin leaves the earlier run's text maps up to its t_0
  // and no text map of its own.
  BinaryOnlyHotStart hot;
  const bool hot_start = binaryOnlyHotStart(*io, hot);
  {
    const mvMessage& warning = logWarn();
    warning << "The result maps of" << mvFile::output_folder << "end at time" << mvString::timeText(last)
            << "before t_max" << mvString::timeText(t_max) << "of" << mvFile::input_solver_file << ":";
    if (!hot_start) {
      // (a solver still running holds the folder: murvPostProcess has refused it before this)
      warning << "the run was stopped or failed";
      return;
    }
    warning << "the last solver run, a hot start from t_0 =" << mvString::timeText(hot.t_0)
            << "s (hotstart_time, line " + std::to_string(hot.hotstart_line) + "), wrote its maps to"
            << mvFile::output_map_binary_file
            << "only (output_format bin, line " + std::to_string(hot.format_line) + ")";
  }
  logEmpt() << "    the text maps are the earlier run's, up to t_0: tables made from them leave out the hot start";
  if (binaryHoldsRecordsBefore(*io, hot.t_0))
    logEmpt() << "    to post-process the whole run, read" << mvFile::output_map_binary_file
              << "(input_format bin): it holds the earlier run's records before t_0, then the hot start's";
  else
    logEmpt() << "   " << mvFile::output_map_binary_file << "holds the hot start alone: to post-process the whole run,"
              << "run the hot start again with output_format all, whose text maps follow the earlier run's";
}

void mvPostProcessPipeline::readTxtCells(const std::string& name, std::size_t cells) {
  const std::string relative = mvFile::output_folder + name;
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(relative));
  if (!in.is_open()) {
    logError() << "  Unable to open file" << relative;
    mvIO::reportNotAFile(io->absolutePath(relative));
    logFatal(loc_cells_open);
  }
  std::string line;
  std::vector<std::string> header;
  mvIO::nextLine(in, line);
  mvString::splitWhiteSpace(line, header);
  for (std::size_t k = 3; k < header.size(); ++k) variable_names.push_back(header[k]);

  cell_x.reserve(cells);
  cell_y.reserve(cells);
  cell_zb.reserve(cells);
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < cells; ++i) {
    readCellLine(in, relative, i, cells, line);
    splitPieces(line, pieces);
    if (isBlank(line)) badLine(in, relative, "", i + 2, 3, 0, loc_cells_line);
    if (pieces.size() < 3) badLine(in, relative, line, i + 2, 3, pieces.size(), loc_cells_line);
    cell_x.push_back(pieceValue(in, relative, line, i + 2, pieces[0], mvResultNames::x));
    cell_y.push_back(pieceValue(in, relative, line, i + 2, pieces[1], mvResultNames::y));
    cell_zb.push_back(pieceValue(in, relative, line, i + 2, pieces[2], mvResultNames::zb));
  }
  refuseExtraCellLines(in, relative, cells, line);
  in.close();
}

namespace {

// The column of each variable in a text map of this header (-1: none). Columns are matched by
// name, so that maps with other columns than the first (result maps beside extraction-time maps
// of another store flag) give each variable its own values.
std::vector<long> recordColumns(const std::vector<std::string>& header,
                                const std::vector<std::string>& variable_names) {
  const std::size_t nVars = variable_names.size();
  std::vector<long> column(nVars, -1);
  const bool sameHeader =
      header.size() == nVars + 3 && std::equal(variable_names.begin(), variable_names.end(), header.begin() + 3);
  if (sameHeader) {
    for (std::size_t k = 0; k < nVars; ++k) column[k] = static_cast<long>(k + 3);
  } else {
    std::unordered_map<std::string, std::vector<long>> byName;
    for (std::size_t j = 3; j < header.size(); ++j) byName[header[j]].push_back(static_cast<long>(j));
    std::unordered_map<std::string, std::size_t> used;
    for (std::size_t k = 0; k < nVars; ++k) {
      auto it = byName.find(variable_names[k]);
      std::size_t& n = used[variable_names[k]];
      if (it != byName.end() && n < it->second.size()) column[k] = it->second[n++];
    }
  }
  return column;
}

}  // namespace

void mvPostProcessPipeline::readTxtRecord(const std::string& name, double time, mvResultSink& sink) {
  const std::string relative = mvFile::output_folder + name;
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(relative));
  if (!in.is_open()) {
    logError() << "  Unable to open file" << relative;
    mvIO::reportNotAFile(io->absolutePath(relative));
    logFatal(loc_record_open);
  }
  const std::size_t nVars = variable_names.size();
  const std::size_t nCells = cell_x.size();

  std::string line;
  std::vector<std::string> header;
  mvIO::nextLine(in, line);
  mvString::splitWhiteSpace(line, header);
  const std::vector<long> column = recordColumns(header, variable_names);
  std::vector<char> present(nVars, 0);
  std::size_t needed = 0;
  for (std::size_t k = 0; k < nVars; ++k) {
    present[k] = column[k] >= 0;
    if (present[k]) needed = std::max(needed, static_cast<std::size_t>(column[k]) + 1);
  }
  const int required = sink.requiredVariable();
  if (required >= 0 && !present[static_cast<std::size_t>(required)]) {
    logError() << "  Column" << variable_names[static_cast<std::size_t>(required)] << "missing in file" << relative;
    logFatal(loc_record_map);
  }

  sink.beginRecord(time, present);
  const std::size_t stride = std::max<std::size_t>(nVars, 1);
  const std::size_t cellsPerBlock = std::max<std::size_t>(1, block_bytes / 8 / stride);
  std::vector<double> values(std::min(cellsPerBlock, std::max<std::size_t>(nCells, 1)) * stride, 0.0);
  std::vector<Piece> pieces;
  std::size_t first = 0;
  std::size_t inBlock = 0;
  for (std::size_t i = 0; i < nCells; ++i) {
    readCellLine(in, relative, i, nCells, line);
    splitPieces(line, pieces);
    if (pieces.size() < needed) badLine(in, relative, line, i + 2, needed, pieces.size(), loc_record_line);
    double* row = values.data() + inBlock * stride;
    for (std::size_t k = 0; k < nVars; ++k)
      if (column[k] >= 0)
        row[k] = pieceValue(in, relative, line, i + 2, pieces[static_cast<std::size_t>(column[k])], variable_names[k]);
    if (++inBlock == cellsPerBlock) {
      sink.block(first, inBlock, values.data(), stride);
      first += inBlock;
      inBlock = 0;
    }
  }
  if (inBlock > 0) sink.block(first, inBlock, values.data(), stride);
  refuseExtraCellLines(in, relative, nCells, line);
  in.close();
  times.push_back(time);
  logInfo() << "  file" << name << "done";
}
