// The two computations of the post-processing program. Each keeps per cell and variable only
// what its result needs, updated record by record as the import streams them.

#include <algorithm>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvResultNames.h"
#include "murvPostProcess/mvPostProcessPipeline.h"

namespace {

constexpr std::uint64_t table_precision = 10;
constexpr double not_wet = -999.0;

// Running maxima and their dates. A variable whose name holds "_norm" carries its two
// predecessors (its x and y components) along: they take their values at the time of the norm's
// maximum. A component ("_x", "_y") without a norm after it keeps the first record's values.
class MaxSink : public mvResultSink {
 public:
  bool begin(const mvPostProcessPipeline& results) override {
    const std::vector<std::string>& names = results.getVariableNames();
    nVars = names.size();
    nCells = results.cellCount();
    kind.assign(nVars, plain);
    for (std::size_t v = 0; v < nVars; ++v) {
      if (names[v].find("_norm") != std::string::npos) kind[v] = norm;
      else if (names[v].find("_x") != std::string::npos || names[v].find("_y") != std::string::npos)
        kind[v] = component;
    }
    maxima.assign(nVars, std::vector<double>(nCells, 0.0));
    dates.assign(nVars, std::vector<double>(nCells, 0.0));
    carried.assign(nVars, {});
    improved.assign(nVars, {});
    for (std::size_t v = 0; v < nVars; ++v) {
      if (kind[v] != norm) continue;
      improved[v].assign(nCells, 0);
      carried[v].assign(std::min<std::size_t>(v, 2), std::vector<double>(nCells, 0.0));
    }
    started.assign(nVars, 0);
    firstOfVar.assign(nVars, 0);
    return false;
  }

  void beginRecord(double t, const std::vector<char>& presentVars) override {
    time = t;
    present = &presentVars;
    for (std::size_t v = 0; v < nVars; ++v) {
      firstOfVar[v] = presentVars[v] && !started[v];
      if (presentVars[v]) started[v] = 1;
    }
  }

  void block(std::size_t first, std::size_t count, const double* data, std::size_t stride) override {
    // Slices small enough to stay in the cache while every variable passes over them.
    const std::size_t slice = 4096;
    for (std::size_t done = 0; done < count; done += slice)
      blockSlice(first + done, std::min(slice, count - done), data + done * stride, stride);
  }

  void blockSlice(std::size_t first, std::size_t count, const double* data, std::size_t stride) {
    for (std::size_t v = 0; v < nVars; ++v) {
      if (!(*present)[v]) continue;
      double* mx = maxima[v].data() + first;
      double* dt = dates[v].data() + first;
      const double* x = data + v;
      if (firstOfVar[v]) {
        for (std::size_t c = 0; c < count; ++c) {
          mx[c] = x[c * stride];
          dt[c] = time;
        }
        continue;
      }
      if (kind[v] == plain) {
        for (std::size_t c = 0; c < count; ++c) {
          const double value = x[c * stride];
          if (value > mx[c]) {
            mx[c] = value;
            dt[c] = time;
          }
        }
      } else if (kind[v] == norm) {
        char* up = improved[v].data() + first;
        const std::size_t nCarried = carried[v].size();
        for (std::size_t c = 0; c < count; ++c) {
          const double value = x[c * stride];
          if (value > mx[c]) {
            mx[c] = value;
            dt[c] = time;
            up[c] = 1;
            for (std::size_t p = 0; p < nCarried; ++p)
              if ((*present)[v - 1 - p]) carried[v][p][first + c] = data[c * stride + v - 1 - p];
          }
        }
      }
    }
  }

  // The components take the values of their norm's maximum, later norms last.
  void finish() {
    for (std::size_t v = 0; v < nVars; ++v) {
      if (kind[v] != norm) continue;
      for (std::size_t p = 0; p < carried[v].size(); ++p) {
        std::vector<double>& mx = maxima[v - 1 - p];
        std::vector<double>& dt = dates[v - 1 - p];
        for (std::size_t i = 0; i < nCells; ++i) {
          if (!improved[v][i]) continue;
          mx[i] = carried[v][p][i];
          dt[i] = dates[v][i];
        }
      }
    }
  }

  std::vector<std::vector<double>> maxima;
  std::vector<std::vector<double>> dates;

 private:
  enum Kind { plain, norm, component };
  std::size_t nVars = 0;
  std::size_t nCells = 0;
  std::vector<Kind> kind;
  std::vector<std::vector<std::vector<double>>> carried;  // per norm: values of v-1, v-2 at its maximum
  std::vector<std::vector<char>> improved;                // per norm: maximum above the first record's
  std::vector<char> started;
  std::vector<char> firstOfVar;
  const std::vector<char>* present = nullptr;
  double time = 0.0;
};

// Wet periods of every cell, from the water depths in ascending time order.
class SubmersionSink : public mvResultSink {
 public:
  explicit SubmersionSink(double h_min) : h_min(h_min) {}

  bool begin(const mvPostProcessPipeline& results) override {
    const std::vector<std::string>& names = results.getVariableNames();
    depth = -1;
    for (std::size_t v = 0; v < names.size(); ++v) {
      if (names[v] == mvResultNames::water_depth) {
        depth = static_cast<int>(v);
        break;
      }
    }
    if (depth < 0) {
      logError() << "No variable named 'water_depth' in the results: the submersions cannot be computed";
      return true;
    }
    const std::size_t n = results.cellCount();
    wet.assign(n, 0);
    ever_wet.assign(n, 0);
    first_date.assign(n, not_wet);
    start.assign(n, not_wet);
    end.assign(n, not_wet);
    longest.assign(n, 0.0);
    total.assign(n, 0.0);
    records = 0;
    return false;
  }

  int requiredVariable() const override { return depth; }

  void beginRecord(double t, const std::vector<char>&) override {
    time = t;
    first_record = records == 0;
    ++records;
  }

  void block(std::size_t first, std::size_t count, const double* data, std::size_t stride) override {
    const double* h = data + depth;
    for (std::size_t c = 0; c < count; ++c) {
      const std::size_t i = first + c;
      const char now = h[c * stride] > h_min;
      if (first_record) {
        if (now) {
          first_date[i] = time;
          start[i] = time;
          ever_wet[i] = 1;
        }
      } else if (now && !wet[i]) {
        start[i] = time;
        if (!ever_wet[i]) {
          first_date[i] = time;
          ever_wet[i] = 1;
        }
      } else if (!now && wet[i]) {
        end[i] = time;
        if (time - start[i] > longest[i]) longest[i] = time - start[i];
      }
      wet[i] = now;
    }
  }

  // A cell still wet at the last time ends its wet period there.
  void finish() {
    if (records == 0) return;
    for (std::size_t i = 0; i < wet.size(); ++i) {
      if (wet[i]) {
        end[i] = time;
        if (time - start[i] > longest[i]) longest[i] = time - start[i];
      }
      if (ever_wet[i]) total[i] = end[i] - first_date[i];
    }
  }

  std::vector<double> first_date;
  std::vector<double> longest;
  std::vector<double> total;

 private:
  double h_min;
  int depth = -1;
  std::vector<char> wet;
  std::vector<char> ever_wet;
  std::vector<double> start;
  std::vector<double> end;
  std::size_t records = 0;
  bool first_record = true;
  double time = 0.0;
};

}  // namespace

bool mvPostProcessPipeline::writeTable(const std::string& file, const std::vector<std::string>& names,
                                       const std::vector<std::vector<double>>& columns) {
  // The writer itself reports a file that cannot be written and stops the program.
  return mvIO::createTxtFileMapDecimal(io->absolutePath(file), names, columns, table_precision) != 0;
}

bool mvPostProcessPipeline::computeMax() {
  clearResults();
  MaxSink sink;
  if (importResults(param->getInputFormat(), param->getInputMax(), sink, false)) return true;
  if (times.empty()) {
    logError() << "No result record found: the maxima cannot be computed";
    return true;
  }
  logInfo() << "Computing max and date of max";
  sink.finish();
  logInfo() << "...done";

  std::vector<std::string> names = {mvResultNames::x, mvResultNames::y, mvResultNames::bottom_elevation};
  names.insert(names.end(), variable_names.begin(), variable_names.end());
  // The cell columns are lent to the tables rather than copied: on a large mesh every fresh
  // page of memory costs.
  std::vector<std::vector<double>> columns;
  columns.reserve(3 + sink.maxima.size());
  columns.push_back(std::move(cell_x));
  columns.push_back(std::move(cell_y));
  columns.push_back(std::move(cell_zb));
  for (std::vector<double>& c : sink.maxima) columns.push_back(std::move(c));
  bool failed = writeTable(mvFile::output_map_max_file, names, columns);
  if (failed) {
    // KEEP: "writting" in these lines and in the submersion one, as users and scripts match them
    logError() << "Failure during writting max file" << mvFile::output_map_max_file;
  } else {
    for (std::size_t v = 0; v < sink.dates.size(); ++v) columns[3 + v] = std::move(sink.dates[v]);
    failed = writeTable(mvFile::output_map_max_date_file, names, columns);
    if (failed) logError() << "Failure during writting dates of max file" << mvFile::output_map_max_date_file;
  }
  cell_x = std::move(columns[0]);
  cell_y = std::move(columns[1]);
  cell_zb = std::move(columns[2]);
  return failed;
}

bool mvPostProcessPipeline::computeSubmersions() {
  clearResults();
  SubmersionSink sink(param->getHmin());
  if (importResults(param->getInputFormat(), param->getInputSubmersion(), sink, true)) return true;
  if (times.empty()) {
    logError() << "No result record found: the submersion durations cannot be computed";
    return true;
  }
  logInfo() << "Computing submersion durations";
  sink.finish();
  logInfo() << "...done";

  const std::vector<std::string> names = {mvResultNames::x,
                                          mvResultNames::y,
                                          mvResultNames::zb,
                                          mvResultNames::first_submersion_date,
                                          mvResultNames::max_submersion_duration,
                                          mvResultNames::total_submersion_duration};
  std::vector<std::vector<double>> columns;
  columns.reserve(6);
  for (std::vector<double>* c : {&cell_x, &cell_y, &cell_zb, &sink.first_date, &sink.longest, &sink.total})
    columns.push_back(std::move(*c));
  const bool failed = writeTable(mvFile::output_map_submersion_durations, names, columns);
  if (failed)
    logError() << "Failure during writting submersion durations file" << mvFile::output_map_submersion_durations;
  cell_x = std::move(columns[0]);
  cell_y = std::move(columns[1]);
  cell_zb = std::move(columns[2]);
  return failed;
}
