#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "common/mvBoundaryCondition.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvBoundaryConditionRatingCurve.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/mvParent.h"

namespace {

constexpr mvSourceLoc loc_block{"src\\murvSolver\\models\\mvParent", "initBoundaryConditions", 29};
constexpr mvSourceLoc loc_missing_code{"src\\murvSolver\\models\\mvParent", "initBoundaryConditions", 96};
constexpr mvSourceLoc loc_bc_type{"src\\murvSolver\\models\\mvParent", "initBoundaryConditions", 63};
constexpr mvSourceLoc loc_twice{"src\\murvSolver\\models\\mvParent", "initBoundaryConditions", 88};
constexpr mvSourceLoc loc_bc_value{"src\\murvSolver\\models\\mvParent", "initBoundaryConditions", 70};

// True when `type` is one of the blank-separated words of `types` (null: any type).
bool handles(const char* types, const std::string& type) {
  if (!types) return true;
  const std::string list = std::string(" ") + types + " ";
  return !type.empty() && list.find(" " + type + " ") != std::string::npos;
}

// A condition whose type the model has no use for would stop the run at its first step (or,
// misspelt, never be what the user meant): it is refused with its file and line at set-up.
[[noreturn]] void refuseType(const std::string& type, std::int32_t code, const std::string& file, std::uint64_t line,
                             const char* types) {
  logError() << "Boundary type '" + type + "' of code" << code << "is not handled by this model";
  logError() << "  in line" << line << "of" << file;
  logError() << "  types handled by this model:" << types << "(case counts)";
  if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
  if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
  logFatal(loc_bc_type);
  std::exit(1);  // not reached: the fatal message ends the program
}

// A rating curve has no series: a column of its type would be read as a series taken at the
// level in place of the time, a silently wrong discharge. Its curve goes in the rating-curve file.
[[noreturn]] void refuseCurveColumn(const std::string& type, std::int32_t code) {
  logError() << "Boundary type '" + type + "' of code" << code << "is a rating curve: it is given in"
             << mvFile::input_hydro_boundary_rating_curve;
  logError() << "  not by a column of the time series, in line" << 7 << "of" << mvFile::input_hydro_boundary_timeseries;
  logFatal(loc_bc_type);
  std::exit(1);  // not reached: the fatal message ends the program
}

// A Froude number of an outflow lies in [0, 1]. Every model's boundary flux stops the run at a
// value outside it, but only at the step that reaches it, after output\ was emptied: the values
// are refused here, naming the file, the line and the code. The boundary fluxes keep their check.
bool valueOutOfRange(const std::string& type, double value) { return type == "fr" && !(value >= 0.0 && value <= 1.0); }

void refuseValuesOutOfRange(const std::vector<std::int32_t>& codes, const std::vector<std::string>& types,
                            const std::vector<std::vector<double>>& values, const std::vector<std::uint64_t>& lines) {
  bool refused = false;
  for (std::size_t k = 0; k < types.size(); ++k) {
    std::uint64_t count = 0, last = 0;
    for (std::size_t i = 0; i < values[k].size(); ++i) {
      if (!valueOutOfRange(types[k], values[k][i])) continue;
      if (count++ == 0) {
        // KEEP: the first two lines as the boundary flux writes them
        logError() << "incorrect value for 'fr'-type boundary condition:" << values[k][i];
        logError() << "  value has to be between 0 and 1";
        logError() << "  in line" << lines[i] << "of" << mvFile::input_hydro_boundary_timeseries << ": column"
                   << static_cast<std::uint64_t>(k + 2) << "of the line, code" << codes[k];
      }
      last = lines[i];
    }
    if (count > 1)
      logError() << "  and" << count - 1 << "more value(s) of code" << codes[k] << "outside 0 to 1, the last in line"
                 << last;
    refused = refused || count != 0;
  }
  if (refused) logFatal(loc_bc_value);
}

// A key-value line of a rating-curve block: the first token, then all further tokens joined.
std::vector<std::string> keyValue(const std::string& text) {
  return mvString::splitStrOnce(mvString::trim(text), mvString::regexWhiteSpace(), 1);
}

// The lines of block b of the rating-curve file: the header line, then six lines a block,
// the first a title; the code line is the block's second, the type line its third.
std::uint64_t codeLine(std::size_t b) { return 3 + 6 * static_cast<std::uint64_t>(b); }
std::uint64_t typeLine(std::size_t b) { return codeLine(b) + 1; }

[[noreturn]] void refuseBlock(const std::vector<std::string>& block, const char* detail, std::uint64_t line) {
  logError() << "Impossible to create rating curve boundary - 1st parameter";
  if (detail) logError() << detail;
  logError() << block;
  logError() << "  in line" << line << "of" << mvFile::input_hydro_boundary_rating_curve;
  logFatal(loc_block);
  std::exit(1);  // not reached: the fatal message ends the program
}

// The code of block b's code line: a number whose truncation is a negative 32-bit integer.
std::int32_t blockCode(const std::vector<std::string>& block, std::size_t b) {
  const std::vector<std::string> kv = keyValue(block[0]);
  if (kv[0] != "bc_code") refuseBlock(block, nullptr, codeLine(b));
  bool ok = true;
  const double v = mvString::tokenToDouble(kv[1], ok);
  const double code = std::trunc(v);
  if (!ok || !std::isfinite(v) || code >= 0.0 || code < -2147483648.0)
    refuseBlock(block, "  Parameter 'bc_code' has to be a negative integer", codeLine(b));
  return static_cast<std::int32_t>(code);
}

// One condition serves all the edges of a code: a code given twice would leave the second
// condition unused without a word, whichever of the two the user meant.
[[noreturn]] void refuseTwice(std::int32_t code, std::uint64_t line, const std::string& file,
                              const std::string& where) {
  logError() << "Boundary code" << code << "is defined twice: one condition serves all the edges of a code";
  logError() << "  in line" << line << "of" << file << where;
  logFatal(loc_twice);
  std::exit(1);  // not reached: the fatal message ends the program
}

// KEEP: a code with a column and a curve takes the column, as it always has: the curve is then
// never used, which is said, since it is rarely what was meant.
void warnCodesWithColumnAndCurve(const std::vector<std::int32_t>& rc_codes,
                                 const std::unordered_map<std::int32_t, std::size_t>& ts_column) {
  for (std::size_t k = 0; k < rc_codes.size(); ++k) {
    const auto column = ts_column.find(rc_codes[k]);
    if (column == ts_column.end()) continue;
    logWarn() << "Boundary code" << rc_codes[k] << "has a time-series column and a rating curve:"
              << "the time series serves its edges, the rating curve is not used";
    logEmpt() << "  column" << static_cast<std::uint64_t>(column->second + 1) << "in line 5 of"
              << mvFile::input_hydro_boundary_timeseries;
    logEmpt() << "  curve in line" << codeLine(k) << "of" << mvFile::input_hydro_boundary_rating_curve;
  }
}

}  // namespace

bool mvParent::initBoundaryConditions() {
  std::vector<std::int32_t> ts_codes, rc_codes;
  std::unordered_map<std::int32_t, std::size_t> ts_column;  // the column of each code
  readTimeSeriesConditions(ts_codes, ts_column);
  readRatingCurveConditions(rc_codes);
  warnCodesWithColumnAndCurve(rc_codes, ts_column);
  assignEdgeConditions(ts_codes, rc_codes);
  return false;
}

void mvParent::readTimeSeriesConditions(std::vector<std::int32_t>& ts_codes,
                                        std::unordered_map<std::int32_t, std::size_t>& ts_column) {
  logInfo() << "  Assigning the boundary time series";
  std::vector<std::string> ts_types;
  std::vector<double> ts_times;
  std::vector<std::vector<double>> ts_values;
  std::vector<std::uint64_t> ts_lines;
  io->readBoundaryTimeSeriesFile(io->absolutePath(mvFile::input_hydro_boundary_timeseries), ts_codes, ts_types,
                                 ts_times, ts_values, &ts_lines);
  for (std::size_t k = 0; k < ts_types.size(); ++k)
    if (!handles(boundary_types, ts_types[k]))
      refuseType(ts_types[k], ts_codes[k], mvFile::input_hydro_boundary_timeseries, 7, boundary_types);
    else if (mvBoundaryConditionRating::isKind(ts_types[k]))
      refuseCurveColumn(ts_types[k], ts_codes[k]);
  refuseValuesOutOfRange(ts_codes, ts_types, ts_values, ts_lines);
  ts_column.reserve(ts_codes.size());
  for (std::size_t k = 0; k < ts_codes.size(); ++k) {
    const auto placed = ts_column.emplace(ts_codes[k], k);
    if (!placed.second)
      refuseTwice(ts_codes[k], 5, mvFile::input_hydro_boundary_timeseries,
                  "(columns " + std::to_string(placed.first->second + 1) + " and " + std::to_string(k + 1) + ")");
  }
  for (std::size_t k = 0; k < ts_types.size(); ++k) {
    auto* bc = new mvBoundaryConditionTimeSeries(ts_types[k]);
    bc->setSource(mvFile::input_hydro_boundary_timeseries);
    bc->initialise(ts_times, ts_values[k]);
    bc_time_series.push_back(bc);
  }
  logInfo() << "  ... Done";
}

void mvParent::readRatingCurveConditions(std::vector<std::int32_t>& rc_codes) {
  logInfo() << "  Assigning the rating curves";
  std::unordered_map<std::int32_t, std::size_t> rc_block;  // the block of each code
  const std::string rating_path = io->absolutePath(mvFile::input_hydro_boundary_rating_curve);
  if (!mvPlatform::exists(rating_path)) {
    logInfo() << "  ... no rating curve boundary condition";
  } else {
    std::vector<std::vector<std::string>> blocks;
    io->readBoundaryRatingCurveFile(rating_path, blocks);
    const std::string& file = mvFile::input_hydro_boundary_rating_curve;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const std::vector<std::string>& block = blocks[b];
      if (block.size() != 5) refuseBlock(block, nullptr, codeLine(b));
      const std::vector<std::string> type = keyValue(block[1]);
      if (type[0] != "type") refuseBlock(block, nullptr, typeLine(b));
      mvBoundaryConditionRating* curve = mvBoundaryConditionRating::create(type[1], file, typeLine(b));
      if (!handles(boundary_types, type[1]))
        refuseType(type[1], blockCode(block, b), file, typeLine(b), boundary_types);
      curve->setSource(file, codeLine(b));
      curve->initialise(block);
      bc_rating_curves.push_back(curve);
      const std::int32_t code = blockCode(block, b);
      const auto placed = rc_block.emplace(code, b);
      if (!placed.second)
        refuseTwice(code, codeLine(b), file, "(also in line " + std::to_string(codeLine(placed.first->second)) + ")");
      rc_codes.push_back(code);
    }
    logInfo() << "  ... Done";
  }
}

// Each code's condition serves all its edges: its column, or else its curve.
void mvParent::assignEdgeConditions(const std::vector<std::int32_t>& ts_codes,
                                    const std::vector<std::int32_t>& rc_codes) {
  std::unordered_map<std::int32_t, mvBoundaryCondition*> by_code;
  by_code.reserve(ts_codes.size() + rc_codes.size());
  for (std::size_t k = 0; k < ts_codes.size(); ++k) by_code.emplace(ts_codes[k], bc_time_series[k]);
  for (std::size_t k = 0; k < rc_codes.size(); ++k) by_code.emplace(rc_codes[k], bc_rating_curves[k]);

  edge_bnd_bc.reserve(edge_bnd_nb);
  for (std::uint64_t e = 0; e < edge_bnd_nb; ++e) {
    auto it = by_code.find(edge_bnd_bc_code[e]);
    if (it == by_code.end()) {
      logError() << "Error while assigning the boundary condtions";
      logError() << "Looking for bc code:" << edge_bnd_bc_code[e];
      logError() << " not found in " << mvFile::input_hydro_boundary_rating_curve << "or"
                 << mvFile::input_hydro_boundary_timeseries;
      logFatal(loc_missing_code);
    }
    edge_bnd_bc.push_back(it->second);
  }
}
