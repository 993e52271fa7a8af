#include "murvPostProcess/mvPostProcessPipeline.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "64-bit IEEE doubles expected");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary result file is read as little-endian");

namespace {

const char* const unit_path = "src\\murvPostProcess\\mvPostProcessPipeline";
constexpr mvSourceLoc loc_bin_open{unit_path, "importBinResults", 258};
constexpr mvSourceLoc loc_bin_corrupt{unit_path, "importBinResults", 266};
constexpr mvSourceLoc loc_txt_folder{unit_path, "importTxtResults", 480};
constexpr mvSourceLoc loc_txt_list{unit_path, "importTxtResults", 486};
constexpr mvSourceLoc loc_txt_empty{unit_path, "importTxtResults", 499};
constexpr mvSourceLoc loc_cells_open{unit_path, "readTxtCells", 530};
constexpr mvSourceLoc loc_cells_line{unit_path, "readTxtCells", 548};
constexpr mvSourceLoc loc_record_open{unit_path, "readTxtRecord", 575};
constexpr mvSourceLoc loc_record_map{unit_path, "readTxtRecord", 590};
constexpr mvSourceLoc loc_record_line{unit_path, "readTxtRecord", 612};

// Bytes per block handed to a computation.
constexpr std::size_t block_bytes = std::size_t{8} << 20;

// Sequential reader of the binary result file that knows how much is left, so that no count
// read from the file can make it read, skip or allocate past the file's end.
class BinReader {
 public:
  bool open(const std::string& path) {
    mvPlatform::openIn(in, path, true);
    if (!in.is_open()) return false;
    const std::int64_t size = mvPlatform::fileSize(path);
    total = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    return true;
  }
  std::uint64_t remaining() const { return total - pos; }
  std::uint64_t position() const { return pos; }
  bool read(void* dest, std::uint64_t n) {
    if (n > remaining()) return false;
    in.read(static_cast<char*>(dest), static_cast<std::streamsize>(n));
    if (static_cast<std::uint64_t>(in.gcount()) != n) return false;
    pos += n;
    return true;
  }
  bool skip(std::uint64_t n) {
    if (n > remaining()) return false;
    if (n == 0) return true;
    in.seekg(static_cast<std::streamoff>(n), std::ios::cur);
    if (!in) return false;
    pos += n;
    return true;
  }
  bool u64(std::uint64_t& v) { return read(&v, 8); }
  bool f64(double& v) { return read(&v, 8); }
  // Skips `count` items of `size` bytes.
  bool skipItems(std::uint64_t count, std::uint64_t size) {
    if (size != 0 && count > remaining() / size) return false;
    return skip(count * size);
  }
  void close() { in.close(); }

 private:
  std::ifstream in;
  std::uint64_t total = 0;
  std::uint64_t pos = 0;
};

// The result records, read in chunks that begin at multiples of the chunk size in the file:
// reads that end inside a page make the system's read-ahead start over, at a fraction of the
// disk's speed. The values are used in place, 8-byte aligned, without a copy.
class RecordStream {
 public:
  // `start`: file offset of the first record; `unit`: the largest contiguous request.
  bool open(const std::string& path, std::uint64_t start, std::uint64_t unit) {
    in.rdbuf()->pubsetbuf(nullptr, 0);
    mvPlatform::openIn(in, path, true);
    if (!in.is_open()) return false;
    constexpr std::uint64_t step = std::uint64_t{8} << 20;
    chunk = (unit + step - 1) / step * step;
    const std::uint64_t room = (unit + 7) / 8 * 8;
    storage.assign(static_cast<std::size_t>((room + 8 + chunk) / 8 + 1), 0.0);
    // A file offset congruent to `start` modulo 8 must land on an aligned address.
    base = reinterpret_cast<char*>(storage.data()) + room + (8 - start % 8) % 8;
    next = start - start % chunk;
    in.seekg(static_cast<std::streamoff>(next));
    if (!in) return false;
    end = base;
    cur = base;
    if (!refill()) {  // no record at all
      cur = end;
      return true;
    }
    cur = base + (start - (next - chunk));
    return cur <= end;
  }
  std::uint64_t available() const { return static_cast<std::uint64_t>(end - cur); }
  // Pointer to n contiguous bytes, or null when the file ends first.
  const char* need(std::uint64_t n) {
    while (available() < n)
      if (!refill()) return nullptr;
    return cur;
  }
  void advance(std::uint64_t n) { cur += n; }

 private:
  bool refill() {
    const std::uint64_t tail = available();
    std::memmove(base - tail, cur, static_cast<std::size_t>(tail));
    in.read(base, static_cast<std::streamsize>(chunk));
    const std::uint64_t got = static_cast<std::uint64_t>(in.gcount());
    in.clear();
    cur = base - tail;
    end = base + got;
    next += chunk;
    return got > 0;
  }

  std::ifstream in;
  std::vector<double> storage;
  std::uint64_t chunk = 0;
  std::uint64_t next = 0;  // file offset of the next chunk
  char* base = nullptr;
  char* cur = nullptr;
  char* end = nullptr;
};

std::uint64_t u64At(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

double f64At(const unsigned char* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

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

// The value of a piece: the plain decimal texts the solver writes are converted in place; any
// other text goes through the shared conversion, which reports a text that is no number (0).
double pieceValue(const std::string& line, const Piece& piece) {
  const char* begin = line.data() + piece.begin;
  const char* end = begin + piece.length;
  if (begin != end && *begin != '+') {
    const char* p = begin + (*begin == '-' ? 1 : 0);
    const bool hex = end - p > 1 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    double value = 0.0;
    const auto res = std::from_chars(begin, end, value, std::chars_format::general);
    if (!hex && res.ec == std::errc()) return value;
  }
  bool ok = true;
  return mvString::stringToDouble(std::string(begin, piece.length), ok);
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
  BinReader bin;
  if (!bin.open(io->absolutePath(name))) {
    logError() << "  Unable to open file" << name;
    logFatal(loc_bin_open);
  }

  // Geometry section: only the cell centres and bottom levels are kept, the rest is stepped over.
  std::uint64_t length = 0;
  if (!bin.u64(length) || !bin.skip(length)) binCorrupt("version");
  std::uint64_t counts[5];
  for (std::uint64_t& c : counts)
    if (!bin.u64(c)) binCorrupt("counts");
  const std::uint64_t nCells = counts[0], nEdgesBnd = counts[1], nEdgesInt = counts[2], nNodes = counts[3],
                      nBoundaries = counts[4];
  if (nCells > bin.remaining() / 88) binCorrupt("cells");
  cell_x.reserve(nCells);
  cell_y.reserve(nCells);
  cell_zb.reserve(nCells);
  std::uint64_t listEntries = 0;  // connectivity entries of the cells and nodes, 8 bytes each
  const std::uint64_t maxEntries = bin.remaining() / 8;
  std::vector<unsigned char> buf;
  const std::uint64_t batch = 65536;
  for (std::uint64_t done = 0; done < nCells;) {
    const std::uint64_t n = std::min(batch, nCells - done);
    buf.resize(n * 88);
    if (!bin.read(buf.data(), n * 88)) binCorrupt("cells");
    for (std::uint64_t k = 0; k < n; ++k) {
      const unsigned char* r = buf.data() + k * 88;
      for (int f = 0; f < 4; ++f) {
        const std::uint64_t c = u64At(r + 16 + 8 * f);
        if (c > maxEntries || listEntries > maxEntries) binCorrupt("cells");
        listEntries += c;
      }
      cell_x.push_back(f64At(r + 64));
      cell_y.push_back(f64At(r + 72));
      cell_zb.push_back(f64At(r + 80));
    }
    done += n;
  }
  if (nNodes > bin.remaining() / 56) binCorrupt("nodes");
  for (std::uint64_t done = 0; done < nNodes;) {
    const std::uint64_t n = std::min(batch, nNodes - done);
    buf.resize(n * 56);
    if (!bin.read(buf.data(), n * 56)) binCorrupt("nodes");
    for (std::uint64_t k = 0; k < n; ++k) {
      const std::uint64_t c = u64At(buf.data() + k * 56 + 40);
      if (c > maxEntries || listEntries > maxEntries) binCorrupt("nodes");
      listEntries += c;
    }
    done += n;
  }
  if (!bin.skipItems(nEdgesBnd, 92) || !bin.skipItems(nEdgesInt, 96)) binCorrupt("edges");
  for (std::uint64_t b = 0; b < nBoundaries; ++b) {
    std::uint64_t n = 0;
    if (!bin.u64(n) || !bin.skipItems(n, 8)) binCorrupt("boundaries");
  }
  if (!bin.skipItems(nBoundaries, 4) || !bin.skipItems(listEntries, 8)) binCorrupt("connectivity");

  // Variable header: the bottom elevation comes first and is not a result variable.
  std::uint64_t nNames = 0;
  if (!bin.u64(nNames) || nNames == 0 || nNames > bin.remaining() / 8) binCorrupt("variable names");
  for (std::uint64_t k = 0; k < nNames; ++k) {
    if (!bin.u64(length) || length > bin.remaining()) binCorrupt("variable names");
    std::string text(length, '\0');
    if (!bin.read(text.data(), length)) binCorrupt("variable names");
    if (k > 0) variable_names.push_back(std::move(text));
  }
  double t_0 = 0.0, t_max = 0.0, dt_map = 0.0;
  if (!bin.f64(t_0) || !bin.f64(t_max) || !bin.f64(dt_map)) binCorrupt("time frame");

  if (sink.begin(*this)) {
    bin.close();
    return true;
  }

  // Result records: the time, then per cell its bottom elevation and its variables.
  const std::uint64_t perCell = nNames;
  if (nCells != 0 && perCell > (std::numeric_limits<std::uint64_t>::max() / 8 - 1) / nCells)
    binCorrupt("record size");
  const std::uint64_t cellBytes = 8 * perCell;
  const std::uint64_t recordBytes = 8 + cellBytes * nCells;
  std::uint64_t left = bin.remaining();
  const std::uint64_t start = bin.position();
  bin.close();
  RecordStream records;
  if (!records.open(io->absolutePath(name), start, cellBytes)) binCorrupt("result records");
  const std::vector<char> present(variable_names.size(), 1);
  if (!(t_0 > t_max)) {
    while (left > 0) {
      if (left < recordBytes) {
        logWarn() << "Incomplete result record at the end of file" << name << "(" << left << "bytes of"
                  << recordBytes << "): it is dropped";
        break;
      }
      const char* p = records.need(8);
      if (!p) binCorrupt("result record");
      double t = 0.0;
      std::memcpy(&t, p, 8);
      records.advance(8);
      sink.beginRecord(t, present);
      for (std::uint64_t first = 0; first < nCells;) {
        p = records.need(cellBytes);
        if (!p) binCorrupt("result record");
        const std::uint64_t n = std::min(nCells - first, records.available() / cellBytes);
        sink.block(static_cast<std::size_t>(first), static_cast<std::size_t>(n),
                   reinterpret_cast<const double*>(p) + 1, static_cast<std::size_t>(perCell));
        records.advance(n * cellBytes);
        first += n;
      }
      left -= recordBytes;
      times.push_back(t);
      if (!(t < t_max)) break;
    }
  }
  return false;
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
    if ((hydro && e.compare(0, 13, "ResultHydro_p") == 0) || (extraction && e.compare(0, 12, "ResultTime_p") == 0))
      kept.push_back(e);
  }
  if (kept.empty()) {
    logError() << "No text result file found in output folder :" << folder;
    logFatal(loc_txt_empty);
  }
  logInfo() << "...done";
  logInfo() << "Reading files from:" << folder;

  readTxtCells(kept.front());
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

void mvPostProcessPipeline::readTxtCells(const std::string& name) {
  const std::string relative = mvFile::output_folder + name;
  first_map = name;
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(relative));
  if (!in.is_open()) {
    logError() << "  Unable to open file" << relative;
    logFatal(loc_cells_open);
  }
  std::string line;
  std::vector<std::string> header;
  mvIO::nextLine(in, line);
  mvString::splitWhiteSpace(line, header);
  for (std::size_t k = 3; k < header.size(); ++k) variable_names.push_back(header[k]);

  std::vector<Piece> pieces;
  std::size_t lineNumber = 1;
  std::size_t blankLine = 0;  // blank lines are allowed only at the end of the file
  while (mvIO::nextLine(in, line)) {
    ++lineNumber;
    if (isBlank(line)) {
      if (blankLine == 0) blankLine = lineNumber;
      continue;
    }
    if (blankLine != 0) badLine(in, relative, "", blankLine, 3, 0, loc_cells_line);
    splitPieces(line, pieces);
    if (pieces.size() < 3) badLine(in, relative, line, lineNumber, 3, pieces.size(), loc_cells_line);
    if (cell_x.empty()) {
      // The solver writes lines of one width: the file size tells the cell count closely.
      const std::int64_t size = mvPlatform::fileSize(io->absolutePath(relative));
      const std::size_t estimate = size > 0 ? static_cast<std::size_t>(size) / (line.size() + 1) + 1 : 0;
      cell_x.reserve(estimate);
      cell_y.reserve(estimate);
      cell_zb.reserve(estimate);
    }
    cell_x.push_back(pieceValue(line, pieces[0]));
    cell_y.push_back(pieceValue(line, pieces[1]));
    cell_zb.push_back(pieceValue(line, pieces[2]));
  }
  in.close();
}

void mvPostProcessPipeline::readTxtRecord(const std::string& name, double time, mvResultSink& sink) {
  const std::string relative = mvFile::output_folder + name;
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(relative));
  if (!in.is_open()) {
    logError() << "  Unable to open file" << relative;
    logFatal(loc_record_open);
  }
  const std::size_t nVars = variable_names.size();
  const std::size_t nCells = cell_x.size();

  // Columns are matched by name, so that maps with other columns than the first (result maps
  // beside extraction-time maps of another store flag) give each variable its own values.
  std::string line;
  std::vector<std::string> header;
  mvIO::nextLine(in, line);
  mvString::splitWhiteSpace(line, header);
  std::vector<long> column(nVars, -1);
  const bool sameHeader = header.size() == nVars + 3 && std::equal(variable_names.begin(), variable_names.end(),
                                                                    header.begin() + 3);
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
    if (!mvIO::nextLine(in, line)) {
      logError() << "  Not enough lines in file" << relative << ": expected" << static_cast<std::uint64_t>(nCells)
                 << "cell lines as in" << mvFile::output_folder + first_map << ", found"
                 << static_cast<std::uint64_t>(i);
      logFatal(loc_record_map);
    }
    splitPieces(line, pieces);
    if (pieces.size() < needed)
      badLine(in, relative, line, i + 2, needed, pieces.size(), loc_record_line);
    double* row = values.data() + inBlock * stride;
    for (std::size_t k = 0; k < nVars; ++k)
      if (column[k] >= 0) row[k] = pieceValue(line, pieces[static_cast<std::size_t>(column[k])]);
    if (++inBlock == cellsPerBlock) {
      sink.block(first, inBlock, values.data(), stride);
      first += inBlock;
      inBlock = 0;
    }
  }
  if (inBlock > 0) sink.block(first, inBlock, values.data(), stride);
  in.close();
  times.push_back(time);
  logInfo() << "  file" << name << "done";
}
