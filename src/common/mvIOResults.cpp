// Result files of the solver: time-stamped names, text result maps and log tables, hot-start
// maps and the binary result file.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "common/mvBinaryFile.h"
#include "common/mvGeometryFileLayout.h"
#include "common/mvIO.h"
#include "common/mvIOParse.h"
#include "common/mvPlatform.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"

namespace {

using mvIOParse::Span;

constexpr const char* unit_path = "src\\common\\mvIO";
constexpr mvSourceLoc loc_time_from_file_name{unit_path, "timeFromFileName", 111};
constexpr mvSourceLoc loc_create_txt_map{unit_path, "createTxtFileMapDecimal", 144};
constexpr mvSourceLoc loc_create_string_map{unit_path, "createFileMapString", 191};
constexpr mvSourceLoc loc_read_hotstart{unit_path, "readHotstartMapDataFile", 225};
constexpr mvSourceLoc loc_init_bin{unit_path, "initBinFileMapDecimal", 372};
constexpr mvSourceLoc loc_fill_bin{unit_path, "fillBinFileMapDecimal", 430};

// Larger precisions are not meaningful for a double and would only come from a wrapped
// negative count.
constexpr std::uint64_t max_decimals = 1000;
constexpr std::size_t out_buffer_size = std::size_t{1} << 20;
// the buffer the records of the binary result file go out through
constexpr std::size_t record_block_bytes = std::size_t{8} << 20;
constexpr std::uint64_t hotstart_columns = 7;

void appendDigits(std::string& out, std::uint64_t value, int digits) {
  char tmp[24];
  for (int i = digits - 1; i >= 0; --i) {
    tmp[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(tmp, static_cast<std::size_t>(digits));
}

// DDDDdHHhMMmSSsFFF. The millisecond is rounded (a half going down) and carried into the
// seconds, so that the stamp names the time rounded to the millisecond. Days beyond 9999
// lengthen the day field; a negative time is written as the stamp of its magnitude after "-".
void appendStamp(double t, std::string& out) {
  if (std::isnan(t)) t = 0.0;
  if (t < 0.0) {
    out += '-';
    t = -t;
  }
  const double whole = std::trunc(t);
  const double fraction = t - whole;
  std::uint64_t seconds =
      whole < 1.8e19 ? static_cast<std::uint64_t>(whole) : std::numeric_limits<std::uint64_t>::max() / 2;
  std::uint64_t millis = static_cast<std::uint64_t>(fraction * 1000.0 + 0.499999);
  if (millis >= 1000) {
    millis -= 1000;
    ++seconds;
  }
  const std::uint64_t days = seconds / 86400;
  const std::uint64_t rest = seconds % 86400;
  out += std::to_string(days / 1000);
  appendDigits(out, days % 1000, 3);
  out += 'd';
  appendDigits(out, rest / 3600, 2);
  out += 'h';
  appendDigits(out, rest % 3600 / 60, 2);
  out += 'm';
  appendDigits(out, rest % 60, 2);
  out += 's';
  appendDigits(out, millis, 3);
}

void refuseFileName(const std::string& name) {
  logError() << "File format not recognized :" << name;
  logError() << "Known formats are : ResultHydro_*, ResultTime_*.txt";
  logFatal(loc_time_from_file_name);
}

[[noreturn]] void refuseHotstartColumns(const std::string& fileName, std::uint64_t lineNumber, const std::string& line,
                                        std::size_t found) {
  logError() << "line " << lineNumber << " is misformatted";
  logError() << "  expecting" << hotstart_columns << "parameters (" << static_cast<std::uint64_t>(found) << "found)";
  logError() << "    in line" << lineNumber << "of" << fileName << ":" << line;
  if (lineNumber == 1 && found > hotstart_columns)
    logError() << "    a hot start reads a result map stored with 'store_flag default' (its" << hotstart_columns
               << "columns); a map stored with 'store_flag all' has more: run the study that writes the map with "
                  "'store_flag default'";
  logFatal(loc_read_hotstart);
  std::exit(1);  // not reached: the fatal message ends the program
}

// The header line of a result map, without its line end: each name padded to n + 7 characters,
// then a tab.
std::string txtMapHeader(const std::vector<std::string>& names, std::uint64_t n) {
  const std::size_t width = static_cast<std::size_t>(n) + 7;
  std::string header;
  for (const std::string& name : names) {
    header += name;
    if (name.size() < width) header.append(width - name.size(), ' ');
    header += '\t';
  }
  return header;
}

// The text of a result map: padded header, then one row per cell.
void writeTxtMap(std::ostream& out, const std::vector<std::string>& names,
                 const std::vector<std::vector<double>>& columns, std::uint64_t n) {
  const std::size_t rows = columns.empty() ? 0 : columns[0].size();
  const int precision = static_cast<int>(n);
  mvBinaryWriter buffer(out, out_buffer_size);
  buffer.putChars(txtMapHeader(names, n));
  buffer.putChar('\n');
  const std::size_t ncol = columns.size();
  const std::size_t rowRoom = ncol * (static_cast<std::size_t>(precision) + 17) + 1;
  for (std::size_t i = 0; i < rows; ++i) {
    char* w = buffer.reserve(rowRoom);
    for (std::size_t j = 0; j < ncol; ++j) {
      w = mvIOParse::writeScientific(w, columns[j][i], precision);
      *w++ = '\t';
    }
    *w++ = '\n';
    buffer.commit(w);
  }
}

// The lines of a file read in large blocks, each without its line end (LF or CR LF).
class BlockLines {
 public:
  explicit BlockLines(std::istream& file) : file(file), block(out_buffer_size) {}
  // False at the end of the file, or for a line longer than `longest`, which no map compared
  // with holds.
  bool next(std::string& line, std::size_t longest) {
    line.clear();
    for (;;) {
      if (at == held && !refill()) return !line.empty();
      const char* start = block.data() + at;
      const char* end = static_cast<const char*>(std::memchr(start, '\n', held - at));
      const std::size_t take = end ? static_cast<std::size_t>(end - start) : held - at;
      if (line.size() + take > longest) return false;
      line.append(start, take);
      at += take;
      if (end) {
        ++at;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
    }
  }
  bool atEnd() { return at == held && !refill(); }

 private:
  bool refill() {
    at = 0;
    held = static_cast<std::size_t>(file.rdbuf()->sgetn(block.data(), static_cast<std::streamsize>(block.size())));
    return held > 0;
  }
  std::istream& file;
  std::vector<char> block;
  std::size_t at = 0, held = 0;
};

// Errors after which a written file cannot be trusted end the run.
void checkWritten(std::ofstream& out, const std::string& fileName, const mvSourceLoc& loc) {
  out.close();
  if (out.fail()) {
    mvPlatform::noteFailure(fileName);
    logError() << fileName << "cannot be written";
    logFatal(loc);
  }
}

}  // namespace

void mvIO::computeFileNameFromTime(const double& t, std::string& fileName) const {
  std::string name = folder + fileName;
  appendStamp(t, name);
  name += ".txt";
  fileName = name;
}

void mvIO::computeFileNameFromTime(const double& t, std::string label, std::string& fileName) const {
  std::string name = folder + fileName;
  appendStamp(t, name);
  name += label;
  name += ".txt";
  fileName = name;
}

double mvIO::timeFromFileName(std::string name) {
  std::size_t start;
  if (name.compare(0, 12, "ResultHydro_") == 0) {
    start = 13;
  } else if (name.compare(0, 11, "ResultTime_") == 0) {
    start = 12;
  } else {
    refuseFileName(name);
    return 0.0;
  }
  bool negative = false;
  if (start < name.size() && name[start] == '-') {
    negative = true;
    ++start;
  }
  // Four day digits, more when the stamp was written for 10000 days or beyond.
  std::size_t dayLength = 4;
  while (start + dayLength < name.size() && name[start + dayLength] >= '0' && name[start + dayLength] <= '9')
    ++dayLength;
  if (name.size() < start + dayLength + 13) {
    refuseFileName(name);
    return 0.0;
  }
  // A field that does not convert has been reported by the conversion and counts as 0.
  bool ok = true;
  const std::uint64_t days = mvString::stringToUInt(name.substr(start, dayLength), ok);
  const std::uint64_t hours = mvString::stringToUInt(name.substr(start + dayLength + 1, 2), ok);
  const std::uint64_t minutes = mvString::stringToUInt(name.substr(start + dayLength + 4, 2), ok);
  const std::uint64_t seconds = mvString::stringToUInt(name.substr(start + dayLength + 7, 2), ok);
  const std::uint64_t millis = mvString::stringToUInt(name.substr(start + dayLength + 10, 3), ok);
  const double time = static_cast<double>(days * 86400 + hours * 3600 + minutes * 60) +
                      (static_cast<double>(millis) / 1000.0 + static_cast<double>(seconds));
  return negative ? -time : time;
}

bool mvIO::isResultMapName(const std::string& name, const std::string& root) {
  if (name.compare(0, root.size(), root) != 0) return false;
  std::size_t i = root.size();
  auto digits = [&](std::size_t count, char after) {
    for (std::size_t k = 0; k < count; ++k, ++i)
      if (i >= name.size() || name[i] < '0' || name[i] > '9') return false;
    if (after == '\0') return true;
    return i < name.size() && name[i++] == after;
  };
  if (i < name.size() && name[i] == '-') ++i;
  // Four day digits, more for 10000 days or beyond.
  if (!digits(4, '\0')) return false;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i >= name.size() || name[i++] != 'd') return false;
  if (!digits(2, 'h') || !digits(2, 'm') || !digits(2, 's') || !digits(3, '\0')) return false;
  const std::string ext = ".txt";
  if (name.size() < i + ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  // Maps of the result roots carry no label; an extraction-time map's label holds no blank,
  // since the solver removes blanks from it.
  const std::size_t labelLength = name.size() - ext.size() - i;
  if (root == "ResultTime_p") {
    for (std::size_t k = i; k < i + labelLength; ++k)
      if (mvString::isWhiteSpace(name[k])) return false;
    return true;
  }
  return labelLength == 0;
}

int mvIO::createTxtFileMapDecimal(const std::string& fileName, const std::vector<std::string>& names,
                                  const std::vector<std::vector<double>>& columns, std::uint64_t n) {
  if (n > max_decimals) {
    logError() << "Unable to write file" << fileName << ": number of decimals" << static_cast<std::int64_t>(n)
               << "out of range";
    logFatal(loc_create_txt_map);
  }
  const std::size_t rows = columns.empty() ? 0 : columns[0].size();
  for (const auto& column : columns) {
    if (column.size() < rows) {
      logError() << "Unable to write file" << fileName << ": columns of different lengths";
      logFatal(loc_create_txt_map);
    }
  }
  // A later program reads the map: it appears under its name only once complete, so that a
  // run stopped while writing it leaves no cut map behind.
  std::ofstream out;
  mvPlatform::openTemp(out, fileName);
  if (!out) {
    logError() << fileName << "cannot be opened";
    mvIO::reportNotAFile(fileName);
    logFatal(loc_create_txt_map);
  }
  writeTxtMap(out, names, columns, n);
  if (!mvPlatform::commitTemp(out, fileName)) {
    logError() << fileName << "cannot be written";
    logFatal(loc_create_txt_map);
  }
  return 0;
}

bool mvIO::sameStateTxtFileMapDecimal(const std::string& fileName, const std::vector<std::string>& names,
                                      const std::vector<std::vector<double>>& columns, std::uint64_t n,
                                      std::size_t state_columns) {
  const std::size_t rows = columns.empty() ? 0 : columns[0].size();
  if (n > max_decimals || state_columns > columns.size()) return false;
  for (const auto& column : columns)
    if (column.size() < rows) return false;
  std::ifstream in;
  mvPlatform::openIn(in, fileName, true);
  if (!in.is_open()) return false;
  const std::string header = txtMapHeader(names, n);
  BlockLines lines(in);
  std::string line;
  if (!lines.next(line, header.size()) || line != header) return false;
  const int precision = static_cast<int>(n);
  const std::size_t field_room = static_cast<std::size_t>(precision) + 32;
  std::vector<char> text(field_room);
  for (std::size_t i = 0; i < rows; ++i) {
    if (!lines.next(line, columns.size() * field_room)) return false;
    std::size_t at = 0;
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const std::size_t tab = line.find('\t', at);
      if (tab == std::string::npos) return false;
      if (j < state_columns) {
        const std::string_view field(line.data() + at, tab - at);
        const char* end = mvIOParse::writeScientific(text.data(), columns[j][i], precision);
        // The same text, or the same value: a state read from a copy of the map is the value of
        // its text, which a precision of 15 decimals or more need not write back alike.
        if (field != std::string_view(text.data(), static_cast<std::size_t>(end - text.data()))) {
          bool ok = true;
          if (mvString::tokenToDouble(field, ok) != columns[j][i] || !ok) return false;
        }
      }
      at = tab + 1;
    }
    if (at != line.size()) return false;
  }
  return lines.atEnd();
}

int mvIO::createFileMapString(const std::string& fileName, const std::vector<std::string>& names,
                              const std::vector<std::vector<std::string>>& columns) {
  const std::size_t rows = columns.empty() ? 0 : columns[0].size();
  for (const auto& column : columns) {
    if (column.size() < rows) {
      logError() << "Unable to write file" << fileName << ": columns of different lengths";
      logFatal(loc_create_string_map);
    }
  }
  std::ofstream out;
  mvPlatform::openOut(out, fileName);
  if (!out) {
    logError() << fileName << "cannot be opened";
    mvIO::reportNotAFile(fileName);
    logFatal(loc_create_string_map);
  }
  {
    mvBinaryWriter buffer(out, out_buffer_size);
    for (const std::string& name : names) {
      buffer.putChars(name);
      buffer.putChar('\t');
    }
    buffer.putChar('\n');
    for (std::size_t i = 0; i < rows; ++i) {
      for (const auto& column : columns) {
        buffer.putChars(column[i]);
        buffer.putChar('\t');
      }
      buffer.putChar('\n');
    }
  }
  checkWritten(out, fileName, loc_create_string_map);
  return 0;
}

int mvIO::readHotstartMapDataFile(const std::string& fileName, std::uint64_t cellCount, std::vector<std::string>& names,
                                  std::vector<std::vector<double>>& values) {
  std::ifstream in;
  mvPlatform::openIn(in, fileName);
  if (!in) {
    logError() << "    Unable to open file " << fileName;
    mvIO::reportNotAFile(fileName);
    logFatal(loc_read_hotstart);
  }
  logInfo() << "Importing parameters from file:" << fileName;
  names.assign(hotstart_columns, std::string());
  values.assign(hotstart_columns, std::vector<double>());

  std::string line;
  std::vector<Span> tokens;
  nextLine(in, line);
  mvIOParse::splitTokens(line, tokens);
  if (tokens.size() != hotstart_columns) refuseHotstartColumns(fileName, 1, line, tokens.size());
  for (std::uint64_t j = 0; j < hotstart_columns; ++j) {
    names[j] = tokens[j].str();
    logInfo() << "  param number and name = " << j << ", " << names[j];
  }
  // The count is checked against the file before anything is reserved for it.
  const std::int64_t size = mvPlatform::fileSize(fileName);
  const std::uint64_t reserveCount =
      size > 0 ? std::min<std::uint64_t>(cellCount, static_cast<std::uint64_t>(size) / 14 + 1) : 0;
  for (auto& column : values) column.reserve(reserveCount);

  for (std::uint64_t k = 0; k < cellCount; ++k) {
    const std::uint64_t lineNumber = k + 2;
    if (in.eof()) {
      logError() << "Not enough values in file" << fileName;
      logError() << "Expected/existing number of lines containing variable parameters:" << cellCount << k;
      logFatal(loc_read_hotstart);
    }
    nextLine(in, line);
    mvIOParse::splitTokens(line, tokens);
    if (tokens.size() != hotstart_columns) refuseHotstartColumns(fileName, lineNumber, line, tokens.size());
    for (std::uint64_t j = 0; j < hotstart_columns; ++j) {
      bool ok = true;
      const double v = mvIOParse::toDouble(tokens[j], ok);
      // A state of nan or inf (a map of a run that went wrong) would spread through the restart.
      if (!ok || !std::isfinite(v)) {
        logError() << "line is misformatted: format conversion";
        errorReadingLine(in, fileName, line, static_cast<int>(lineNumber), loc_read_hotstart.line,
                         loc_read_hotstart.function, loc_read_hotstart.file);
      }
      values[j].push_back(v);
    }
  }
  if (refuseExtraElementLines(in, fileName, cellCount, 1 + cellCount)) logFatal(loc_read_hotstart);
  in.close();
  logInfo() << "...done.";
  return 0;
}

namespace {
struct GeometryRead {
  std::string path;
  std::string identity;
};
GeometryRead geometry_read;

// Results paired with another mesh than the one computed on would look right and be wrong.
void refuseChangedGeometry(const std::string& geometryFile) {
  if (geometry_read.path != geometryFile || geometry_read.identity.empty()) return;
  if (mvPlatform::fileIdentity(geometryFile) == geometry_read.identity) return;
  logError() << "The file" << geometryFile
             << "changed after the mesh was read from it (was the converter run again?): the results would be"
             << "paired with another mesh. Run the solver again";
  logFatal(loc_init_bin);
}
}  // namespace

void mvIO::noteGeometryRead(const std::string& geometryFile) {
  geometry_read.path = geometryFile;
  geometry_read.identity = mvPlatform::fileIdentity(geometryFile);
}

namespace {
[[noreturn]] void refuseRecordTime(const std::string& resultFile, std::uint64_t record, double t, double previous) {
  logError() << resultFile << "cannot be continued by the hot start: it is damaged";
  mvIO::reportRecordTime(record, t, previous);
  logError() << "  remove it or move it aside, and it is written anew holding this run alone";
  logFatal(loc_init_bin);
  std::exit(1);  // not reached: the fatal message ends the program
}

void openGeometry(std::ifstream& in, const std::string& geometryFile) {
  mvPlatform::openIn(in, geometryFile, true);
  if (!in) {
    logError() << "can't open file " << geometryFile;
    mvIO::reportNotAFile(geometryFile);
    logFatal(loc_init_bin);
  }
}

// The length of the geometry section of the processed geometry file open in `in` (which is
// left at its start), and its cell count.
std::uint64_t geometrySectionLength(std::ifstream& in, const std::string& geometryFile, std::uint64_t& cells) {
  std::uint64_t length = 0;
  {
    mvBinaryReader walker(in, mvPlatform::fileSize(geometryFile));
    mvGeometryFileLayout::Counts counts;
    const char* what = "";
    if (!mvGeometryFileLayout::walkSection(
            walker, counts, [](const char*) {}, what)) {
      logError() << "can't read file " << geometryFile << ": geometry section incomplete";
      logFatal(loc_init_bin);
    }
    length = walker.offset();
    cells = counts.cells;
  }
  in.clear();
  in.seekg(0);
  return length;
}

// Whether the first n bytes of two files open from their start are the same.
bool sameStart(std::ifstream& a, std::ifstream& b, std::uint64_t n) {
  std::vector<char> blockA(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 20)));
  std::vector<char> blockB(blockA.size());
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t k = std::min<std::uint64_t>(n - done, blockA.size());
    a.read(blockA.data(), static_cast<std::streamsize>(k));
    b.read(blockB.data(), static_cast<std::streamsize>(k));
    if (!a || !b || std::memcmp(blockA.data(), blockB.data(), static_cast<std::size_t>(k)) != 0) return false;
    done += k;
  }
  return true;
}
}  // namespace

int mvIO::initBinFileMapDecimal(const std::string& resultFile, const std::string& geometryFile,
                                const std::vector<std::string>& names, double t_0, double t_max, double dt_map) {
  refuseChangedGeometry(geometryFile);
  std::ofstream out;
  mvPlatform::openOut(out, resultFile, true);
  if (!out) {
    logError() << resultFile << "cannot be opened";
    mvIO::reportNotAFile(resultFile);
    logFatal(loc_init_bin);
  }
  std::ifstream in;
  openGeometry(in, geometryFile);
  std::uint64_t cells = 0;
  const std::uint64_t length = geometrySectionLength(in, geometryFile, cells);
  // The section is copied byte for byte in large blocks.
  {
    std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(length, 8u << 20)));
    std::uint64_t copied = 0;
    while (copied < length) {
      const std::uint64_t n = std::min<std::uint64_t>(length - copied, block.size());
      in.read(block.data(), static_cast<std::streamsize>(n));
      if (!in) {
        logError() << "can't read file " << geometryFile << ": geometry section incomplete";
        logFatal(loc_init_bin);
      }
      out.write(block.data(), static_cast<std::streamsize>(n));
      copied += n;
    }
  }
  in.close();
  refuseChangedGeometry(geometryFile);
  {
    mvBinaryWriter buffer(out, 1 << 16);
    buffer.putU64(names.size() + 1);
    buffer.putText(mvResultNames::bottom_elevation);
    for (const std::string& name : names) buffer.putText(name);
    buffer.putF64(t_0);
    buffer.putF64(t_max);
    buffer.putF64(dt_map);
  }
  checkWritten(out, resultFile, loc_init_bin);
  return 0;
}

namespace {

// The variable header must be this run's: the bottom elevation, then the same names (read past
// the geometry section; `count` the file's variable count).
bool sameVariableHeader(mvBinaryReader& r, std::uint64_t section, const std::vector<std::string>& names,
                        std::uint64_t& count) {
  bool same = r.skip(section) && r.getU64(count) && count == names.size() + 1;
  for (std::uint64_t k = 0; same && k < count; ++k) {
    const std::string& wanted = k == 0 ? mvResultNames::bottom_elevation : names[k - 1];
    std::uint64_t length = 0;
    same = r.getU64(length) && length == wanted.size();
    std::string text(static_cast<std::size_t>(same ? length : 0), '\0');
    same = same && r.getBytes(text.data(), length) && text == wanted;
  }
  return same;
}

// Records come in the order of storage: those before t_0 are the ones kept. A time that is no
// number or goes back is a damaged file, which is not continued (nor written over).
std::uint64_t recordsBefore(mvBinaryReader& r, const std::string& resultFile, std::uint64_t records,
                            std::uint64_t recordBytes, double t_0) {
  std::uint64_t kept = 0;
  double previous = 0.0;
  while (kept < records) {
    double t = 0.0;
    if (!r.getF64(t)) break;
    if (!std::isfinite(t) || (kept > 0 && t < previous)) refuseRecordTime(resultFile, kept + 1, t, previous);
    if (!(t < t_0)) break;
    previous = t;
    ++kept;
    if (!r.skip(recordBytes - 8)) break;
  }
  return kept;
}

}  // namespace

mvIO::BinContinuation mvIO::examineBinFileMapDecimal(const std::string& resultFile, const std::string& geometryFile,
                                                     const std::vector<std::string>& names, double t_0) {
  refuseChangedGeometry(geometryFile);
  BinContinuation c;
  if (!mvPlatform::exists(resultFile)) {
    c.why = "there is none of an earlier run";
    return c;
  }
  // A link is not written through: the file would be another study's.
  if (!mvPlatform::isRegularFile(resultFile)) {
    c.why = "what stands at its name is not a file of the study";
    return c;
  }
  std::ifstream geometry;
  openGeometry(geometry, geometryFile);
  std::uint64_t cells = 0;
  const std::uint64_t section = geometrySectionLength(geometry, geometryFile, cells);
  std::ifstream earlier;
  mvPlatform::openIn(earlier, resultFile, true);
  const std::int64_t size = mvPlatform::fileSize(resultFile);
  if (!earlier || size < 0) {
    c.why = "the earlier one cannot be read";
    return c;
  }
  if (static_cast<std::uint64_t>(size) < section || !sameStart(geometry, earlier, section)) {
    c.why = "the earlier one holds another mesh";
    return c;
  }
  earlier.clear();
  earlier.seekg(0);
  mvBinaryReader r(earlier, size);
  std::uint64_t count = 0;
  const bool same = sameVariableHeader(r, section, names, count);
  double earlier_t_0 = 0.0, earlier_t_max = 0.0, earlier_dt_map = 0.0;
  if (!same || !r.getF64(earlier_t_0) || !r.getF64(earlier_t_max) || !r.getF64(earlier_dt_map)) {
    c.why = "the earlier one holds other variables (another store_flag or model)";
    return c;
  }
  const std::uint64_t header = r.offset();
  // A cell count and a variable count of this run: the record size cannot overflow where a
  // record of this run fits in memory.
  const std::uint64_t recordBytes = 8 + 8 * count * cells;
  const std::uint64_t records = (static_cast<std::uint64_t>(size) - header) / recordBytes;
  c.kept = recordsBefore(r, resultFile, records, recordBytes, t_0);
  c.dropped = records - c.kept;
  earlier.close();
  geometry.close();
  refuseChangedGeometry(geometryFile);
  c.header_bytes = header;
  c.kept_bytes = header + c.kept * recordBytes;
  c.size = static_cast<std::uint64_t>(size);
  c.earlier_t_0 = earlier_t_0;
  c.continued = true;
  return c;
}

bool mvIO::sameStateBinRecordsMapDecimal(const std::string& resultFile, const BinContinuation& c, double t_0,
                                         const std::vector<std::vector<double>>& columns, std::uint64_t n,
                                         std::size_t state_columns) {
  if (!c.continued || c.dropped == 0 || n > max_decimals || columns.size() < state_columns || state_columns < 3)
    return false;
  const std::size_t rows = columns[0].size();
  for (const auto& column : columns)
    if (column.size() != rows) return false;
  const std::uint64_t ncol = columns.size() - 2;
  const std::uint64_t record_bytes = 8 + 8 * ncol * rows;
  if (c.size - c.kept_bytes != c.dropped * record_bytes) return false;
  std::ifstream in;
  mvPlatform::openIn(in, resultFile, true);
  const std::int64_t size = mvPlatform::fileSize(resultFile);
  if (!in.is_open() || size != static_cast<std::int64_t>(c.size)) return false;
  in.seekg(static_cast<std::streamoff>(c.kept_bytes));
  mvBinaryReader r(in, size - static_cast<std::int64_t>(c.kept_bytes));
  const int precision = static_cast<int>(n);
  std::vector<char> a(static_cast<std::size_t>(precision) + 32), b(a.size());
  const auto same = [&](double earlier, double now) {
    if (earlier == now) return true;
    const char* ea = mvIOParse::writeScientific(a.data(), earlier, precision);
    const char* eb = mvIOParse::writeScientific(b.data(), now, precision);
    const std::string_view text(a.data(), static_cast<std::size_t>(ea - a.data()));
    if (text == std::string_view(b.data(), static_cast<std::size_t>(eb - b.data()))) return true;
    // the state read from a map of it is the value of its text (sameStateTxtFileMapDecimal)
    bool ok = true;
    return mvString::tokenToDouble(text, ok) == now && ok;
  };
  std::vector<double> row(ncol);
  for (std::uint64_t k = 0; k < c.dropped; ++k) {
    double t = 0.0;
    if (!r.getF64(t) || t != t_0) return false;
    for (std::size_t i = 0; i < rows; ++i) {
      if (!r.getBytes(row.data(), 8 * ncol)) return false;
      for (std::size_t j = 2; j < state_columns; ++j)
        if (!same(row[j - 2], columns[j][i])) return false;
    }
  }
  return true;
}

void mvIO::cutBinFileMapDecimal(const std::string& resultFile, const BinContinuation& c, double t_0, double t_max,
                                double dt_map) {
  // Records from t_0 on are cut off (a record cut short by a stopped run with them), then the
  // time frame is written over the earlier one.
  double frame[3] = {c.kept > 0 ? c.earlier_t_0 : t_0, t_max, dt_map};
  if (!mvPlatform::truncateFile(resultFile, c.kept_bytes) ||
      !mvPlatform::overwriteBytes(resultFile, c.header_bytes - sizeof frame, frame, sizeof frame)) {
    logError() << resultFile << "cannot be written";
    logFatal(loc_init_bin);
  }
}

mvIO::BinContinuation mvIO::continueBinFileMapDecimal(const std::string& resultFile, const std::string& geometryFile,
                                                      const std::vector<std::string>& names, double t_0, double t_max,
                                                      double dt_map) {
  const BinContinuation c = examineBinFileMapDecimal(resultFile, geometryFile, names, t_0);
  if (c.continued) cutBinFileMapDecimal(resultFile, c, t_0, t_max, dt_map);
  return c;
}

std::uint64_t mvIO::resultFilesRoom(const std::string& geometryFile, std::uint64_t map_bytes, bool binary, bool text) {
  // Creating the binary file: the reader of the geometry section (whose buffer, grown, is held
  // twice for a moment), then the block the section is copied through; a hot start's
  // examination of the file it continues reads with the same.
  const std::int64_t size = mvPlatform::fileSize(geometryFile);
  const std::uint64_t copied = std::min<std::uint64_t>(size > 0 ? static_cast<std::uint64_t>(size) : 0, 8u << 20);
  const std::uint64_t creating =
      binary ? std::max<std::uint64_t>(2 * (mvBinaryReader::default_chunk + 4096), copied) : 0;
  // Storing a map: its columns, the binary file's record buffer, a text writer's buffer.
  const std::uint64_t storing =
      map_bytes + (binary ? record_block_bytes : 0) + (text ? static_cast<std::uint64_t>(out_buffer_size) : 0);
  return std::max(creating, storing);
}

int mvIO::fillBinFileMapDecimal(const std::string& resultFile, double t,
                                const std::vector<std::vector<double>>& columns) {
  const std::size_t rows = columns.empty() ? 0 : columns[0].size();
  const std::size_t ncol = columns.size() > 2 ? columns.size() - 2 : 0;
  for (std::size_t j = 2; j < columns.size(); ++j) {
    if (columns[j].size() < rows) {
      logError() << "Unable to write file" << resultFile << ": columns of different lengths";
      logFatal(loc_fill_bin);
    }
  }
  std::ofstream out;
  mvPlatform::openOut(out, resultFile, true, true);
  if (!out) {
    logError() << resultFile << "cannot be opened";
    mvIO::reportNotAFile(resultFile);
    logFatal(loc_fill_bin);
  }
  // The record goes out in large blocks from a buffer kept for the run: records are written
  // many times, and touching fresh memory for each would cost more than the copy, while a
  // buffer of a whole record would hold a second copy of the results for the whole run.
  static std::vector<char> block;
  {
    mvBinaryWriter record(out, block, record_block_bytes);
    record.putF64(t);
    const std::size_t rowBytes = 8 * ncol;
    for (std::size_t i = 0; i < rows && ncol; ++i) {
      char* w = record.reserve(rowBytes);
      for (std::size_t j = 2; j < columns.size(); ++j, w += 8) std::memcpy(w, &columns[j][i], 8);
      record.commit(w);
    }
  }
  checkWritten(out, resultFile, loc_fill_bin);
  return 0;
}

void mvIO::reportRecordTime(std::uint64_t record, double t, double previous) {
  if (!std::isfinite(t)) {
    logError() << "  record" << record << "holds the time" << mvString::timeText(t) << ": not a number of seconds";
    return;
  }
  logError() << "  record" << record << "holds the time" << mvString::timeText(t) << "s, before the time"
             << mvString::timeText(previous) << "s of record" << record - 1 << ": times go forward";
}
