// Hand-written time series: boundary conditions, rating-curve blocks and station series.

#include <cmath>

#include "common/mvIO.h"
#include "common/mvIOParse.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

using mvIOParse::Span;

constexpr const char* unit_path = "src\\common\\mvIO";
constexpr mvSourceLoc loc_boundary_series{unit_path, "readBoundaryTimeSeriesFile", 64};
constexpr mvSourceLoc loc_rating_curve{unit_path, "readBoundaryRatingCurveFile", 116};
constexpr mvSourceLoc loc_scalar_series{unit_path, "readTimeSeriesScalarFile", 141};
constexpr mvSourceLoc loc_vector_series{unit_path, "readTimeSeries2dVectorFile", 141};

// The reader's line fault: what it expected, then the line-reading report, which stops.
[[noreturn]] void refuseLine(std::ifstream& in, const std::string& path, const std::string& line,
                             std::uint64_t lineNumber, const mvSourceLoc& loc) {
  logError() << "line is misformatted: format conversion";
  mvIO::errorReadingLine(in, path, line, static_cast<int>(lineNumber), loc.line, loc.function, loc.file);
}

// A data line holds the time and exactly the values its header calls for. A line with a value
// too many was written for other columns (one left out of the header, a value typed twice):
// read by position, it would give conditions and stations values not meant for them.
void checkValueCount(std::ifstream& in, const std::string& path, const std::string& line, std::uint64_t lineNumber,
                     std::uint64_t expected, std::size_t found, const mvSourceLoc& loc) {
  if (found == expected) return;
  logError() << "line is misformatted: expecting" << expected << "values (" << static_cast<std::uint64_t>(found)
             << "found)";
  mvIO::errorReadingLine(in, path, line, static_cast<int>(lineNumber), loc.line, loc.function, loc.file);
}

double fieldToDouble(std::ifstream& in, const std::string& path, const std::string& line, std::uint64_t lineNumber,
                     const std::vector<Span>& fields, std::size_t index, const mvSourceLoc& loc) {
  bool ok = true;
  const double v = mvIOParse::toDouble(fields[index], ok);
  // A time or value of nan or inf would spread through the whole run unnoticed.
  if (!ok || !std::isfinite(v)) refuseLine(in, path, line, lineNumber, loc);
  return v;
}

void refuseCount(std::uint64_t n, std::size_t found, const char* what) {
  logError() << "incorrect number of specified boundary conditions";
  logError() << n << "defined at line 3";
  logError() << static_cast<std::uint64_t>(found) << what;
  logFatal(loc_boundary_series);
}

void refuseNoValues(const std::string& path, const mvSourceLoc& loc) {
  logError() << "The file " << path << " does not contain any boundary condition values";
  logFatal(loc);
}

// The sample lines of a boundary time-series file, from line 10 on: a time, then the n
// conditions' values.
void readSeriesSamples(std::ifstream& in, const std::string& path, std::uint64_t n, std::vector<double>& times,
                       std::vector<std::vector<double>>& values, std::vector<std::uint64_t>* lines) {
  const mvSourceLoc& loc = loc_boundary_series;
  std::string line;
  std::vector<Span> fields;
  values.resize(n);
  std::uint64_t lineNumber = 9;
  while (!in.eof()) {
    mvIO::nextLine(in, line);
    ++lineNumber;
    if (line.empty()) continue;
    mvIOParse::splitTrimmedWhiteSpace(line, fields);
    checkValueCount(in, path, line, lineNumber, n + 1, fields.size(), loc);
    const double time = fieldToDouble(in, path, line, lineNumber, fields, 0, loc);
    // The conditions interpolate between samples: a time going back is refused at its line.
    if (!times.empty() && !(time > times.back())) {
      logError() << "Error while building bc";
      logError() << "  Time values have to be strictly increasing:" << mvString::timeText(times.back())
                 << "is followed by" << mvString::timeText(time);
      mvIO::errorReadingLine(in, path, line, static_cast<int>(lineNumber), loc.line, loc.function, loc.file);
    }
    times.push_back(time);
    if (lines) lines->push_back(lineNumber);
    for (std::uint64_t k = 1; k <= n; ++k)
      values[k - 1].push_back(fieldToDouble(in, path, line, lineNumber, fields, k, loc));
  }
}

}  // namespace

int mvIO::readBoundaryTimeSeriesFile(const std::string& path, std::vector<std::int32_t>& codes,
                                     std::vector<std::string>& types, std::vector<double>& times,
                                     std::vector<std::vector<double>>& values,
                                     std::vector<std::uint64_t>* lines) const {
  const mvSourceLoc& loc = loc_boundary_series;
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in) {
    logError() << path << "cannot be opened";
    mvIO::reportNotAFile(path);
    logFatal(loc);
  }
  std::string line;
  std::vector<Span> fields;
  nextLine(in, line);
  nextLine(in, line);
  nextLine(in, line);
  bool ok = true;
  const std::uint64_t n = mvString::tokenToUInt(mvString::firstToken(line), ok);
  if (!ok) refuseLine(in, path, line, 3, loc);

  nextLine(in, line);
  nextLine(in, line);
  mvIOParse::splitTrimmedWhiteSpace(line, fields);
  if (fields.size() != n) refuseCount(n, fields.size(), "bc_codes defined at line 5");
  for (const Span& field : fields) {
    ok = true;
    const std::int32_t code = mvString::tokenToInt(field.str(), ok);
    if (!ok) refuseLine(in, path, line, 5, loc);
    codes.push_back(code);
  }

  nextLine(in, line);
  nextLine(in, line);
  mvIOParse::splitTrimmedWhiteSpace(line, fields);
  if (fields.size() != n) refuseCount(n, fields.size(), "bc_types defined at line 7");
  for (const Span& field : fields) types.push_back(field.str());

  nextLine(in, line);
  nextLine(in, line);
  if (in.eof()) refuseNoValues(path, loc);

  readSeriesSamples(in, path, n, times, values, lines);
  in.close();
  return 0;
}

int mvIO::readBoundaryRatingCurveFile(const std::string& path, std::vector<std::vector<std::string>>& blocks) const {
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in) {
    logError() << path << "cannot be opened";
    mvIO::reportNotAFile(path);
    logFatal(loc_rating_curve);
  }
  std::string line;
  nextLine(in, line);
  // A block is its first line (ignored) and five texts; a file that ends inside a block
  // leaves the missing texts empty.
  while (nextLine(in, line)) {
    std::vector<std::string> block(5);
    for (std::string& text : block) nextLine(in, text);
    blocks.push_back(std::move(block));
  }
  in.close();
  return 0;
}

namespace {

// Both station readers: `components` values per station after the time of each line.
void readStationSeries(const std::string& path, std::vector<double>& times,
                       const std::vector<std::vector<std::vector<double>>*>& outputs, std::uint64_t components,
                       const mvSourceLoc& loc) {
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in) {
    logError() << path << "cannot be opened";
    mvIO::reportNotAFile(path);
    logFatal(loc);
  }
  std::string line;
  mvIO::nextLine(in, line);
  mvIO::nextLine(in, line);
  mvIO::nextLine(in, line);
  const std::string countText = mvString::firstToken(line);
  bool ok = true;
  const std::uint64_t n = mvString::tokenToUInt(countText, ok);
  if (!ok) refuseLine(in, path, line, 3, loc);
  // A count that wraps from a negative number, or that no file of this size could list, is
  // refused before the station tables are sized by it.
  const std::int64_t size = mvPlatform::fileSize(path);
  if ((!countText.empty() && countText[0] == '-') || size < 0 || n > static_cast<std::uint64_t>(size)) {
    logError() << "line is misformatted: number of stations out of range";
    mvIO::errorReadingLine(in, path, line, 3, loc.line, loc.function, loc.file);
  }
  mvIO::nextLine(in, line);
  mvIO::nextLine(in, line);
  if (in.eof()) refuseNoValues(path, loc);

  for (std::vector<std::vector<double>>* out : outputs) out->resize(n);
  const std::uint64_t expected = 1 + components * n;
  std::vector<Span> fields;
  std::uint64_t lineNumber = 5;
  while (!in.eof()) {
    mvIO::nextLine(in, line);
    ++lineNumber;
    if (line.empty()) continue;
    mvIOParse::splitTrimmedWhiteSpace(line, fields);
    checkValueCount(in, path, line, lineNumber, expected, fields.size(), loc);
    times.push_back(fieldToDouble(in, path, line, lineNumber, fields, 0, loc));
    std::size_t field = 1;
    for (std::uint64_t k = 0; k < n; ++k)
      for (std::uint64_t c = 0; c < components; ++c)
        (*outputs[c])[k].push_back(fieldToDouble(in, path, line, lineNumber, fields, field++, loc));
  }
  in.close();
}

}  // namespace

int mvIO::readTimeSeriesScalarFile(const std::string& path, std::vector<double>& times,
                                   std::vector<std::vector<double>>& values) {
  readStationSeries(path, times, {&values}, 1, loc_scalar_series);
  return 0;
}

std::uint64_t mvIO::stationSeriesLine(const std::string& path, std::uint64_t record) {
  // As the readers count: five header lines, then one record per line that is not empty.
  std::ifstream in;
  mvPlatform::openIn(in, path);
  std::string line;
  std::uint64_t lineNumber = 0;
  std::uint64_t records = 0;
  while (nextLine(in, line)) {
    ++lineNumber;
    if (lineNumber <= 5 || line.empty()) continue;
    if (records++ == record) return lineNumber;
  }
  return 0;
}

int mvIO::readTimeSeries2dVectorFile(const std::string& path, std::vector<double>& times,
                                     std::vector<std::vector<double>>& first,
                                     std::vector<std::vector<double>>& second) {
  readStationSeries(path, times, {&first, &second}, 2, loc_vector_series);
  return 0;
}
