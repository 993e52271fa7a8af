/*
 * Builds rating-curve boundaries, which turn a water level into a discharge, and evaluates them.
 * create picks the interp or powerlaw kind from the type word. initialise then reads block texts 3
 * to 5: the z0 line and the kind's two data lines. Any text it refuses goes through refuse, which
 * echoes the block and its file lines and ends with a fatal message, so setSource has to come
 * before initialise for those lines to be named. computeValBC then sets bc_value from z: zero at
 * or below z0 and negative above it.
 */
#include "murvSolver/models/common/mvBoundaryConditionRatingCurve.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvConstants.h"

namespace {

constexpr const char* unit_path = "src\\murvSolver\\models\\common\\mvBoundaryConditionRatingCurve";
// Source locations handed to logFatal, one by create and one by every refusal during initialise.
constexpr mvSourceLoc loc_create{unit_path, "create", 73};
constexpr mvSourceLoc loc_initialise{unit_path, "initialise", 58};

// A key-value line: the first white-space separated token, then the others joined.
void splitKeyValue(const std::string& text, std::string& key, std::string& value) {
  std::vector<std::string> parts = mvString::splitStrOnce(mvString::trim(text), mvString::regexWhiteSpace(), 1);
  // The key is the first token of the trimmed text, and the value holds the tokens after it.
  key = parts[0];
  value = parts[1];
}

// A finite number, or false after the conversion's own report.
bool readNumber(const std::string& text, double& value) {
  bool ok = true;
  value = mvString::tokenToDouble(text, ok);
  // A text that converts but is not finite, such as an infinity, is refused as well.
  return ok && std::isfinite(value);
}

enum class ListRead { ok, badKey, badNumber };

// A list line: its key, then at least one number (each finite, offset added).
ListRead readList(const std::string& text, const char* key, std::vector<double>& out, double offset) {
  std::vector<std::string> tokens = mvString::splitStr(mvString::trim(text), mvString::regexWhiteSpace());
  // A wrong key and a key with no numbers after it both give badKey, so the caller logs no detail
  // line for either.
  if (tokens.size() < 2 || tokens[0] != key) return ListRead::badKey;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    double v;
    if (!readNumber(tokens[i], v)) return ListRead::badNumber;
    // The offset turns heights into levels: with z0 = 100, "h_val 0 1.5" stores 100 and 101.5,
    // while q_val is read with offset 0.
    out.push_back(offset + v);
  }
  return ListRead::ok;
}

}  // namespace

mvBoundaryConditionRating::mvBoundaryConditionRating(std::string type)
    : mvBoundaryCondition(std::move(type)), variable_name("q"), z0(0.0) {}

void mvBoundaryConditionRating::setSource(const std::string& file, std::uint64_t code_line) {
  source_file = file;
  source_line = code_line;
}

void mvBoundaryConditionRating::reportLines(int first, int last) const {
  if (source_file.empty()) return;
  if (first == last) logError() << "  in line" << source_line + first - 1 << "of" << source_file;
  else
    logError() << "  in lines" << source_line + first - 1 << "and" << source_line + last - 1 << "of" << source_file;
}

void mvBoundaryConditionRating::refuse(const char* parameter, const char* detail, const std::vector<std::string>& block,
                                       int first, int last) const {
  logError() << std::string("Impossible to create rating curve boundary - ") + parameter;
  if (detail) logError() << detail;
  logError() << block;
  reportLines(first, last);
  logFatal(loc_initialise);
  std::abort();  // not reached: the fatal message ends the program
}

void mvBoundaryConditionRating::readZ0(const std::vector<std::string>& block) {
  // Both kinds of initialise read block[2] to block[4], so a block of fewer than five texts is
  // refused before any of them is indexed.
  if (block.size() < 5) refuse("3rd parameter", nullptr, block, 3, 3);
  std::string key, value;
  splitKeyValue(block[2], key, value);
  if (key != "z0") refuse("3rd parameter", nullptr, block, 3, 3);
  if (!readNumber(value, z0)) refuse("3rd parameter", "  Parameter 'z0' has to be number", block, 3, 3);
}

mvBoundaryConditionRating* mvBoundaryConditionRating::create(const std::string& type, const std::string& file,
                                                             std::uint64_t type_line) {
  // The curve comes from new, and its z0 and data stay unset until initialise runs.
  if (type == "interp") return new mvBoundaryConditionRatingInterp(type);
  if (type == "powerlaw") return new mvBoundaryConditionRatingPowerLaw(type);
  logError() << "Creating rating curve";
  logError() << "  Unknown rating curve type:" << type;
  logError() << "  Allowed rating curve types (keyword type) are:";
  logError() << "    - interp   : discharge is interpolated based on the user-defined rating-curve";
  logError() << "    - powerlaw : discharge is computed based on a powerlaw";
  if (!file.empty()) logError() << "  in line" << type_line << "of" << file;
  logFatal(loc_create);
  return nullptr;
}

mvBoundaryConditionRatingInterp::mvBoundaryConditionRatingInterp(std::string type)
    : mvBoundaryConditionRating(std::move(type)), segment_index(0), z_lo(0.0), z_hi(0.0), q_lo(0.0), q_hi(0.0) {}

void mvBoundaryConditionRatingInterp::initialise(const std::vector<std::string>& block) {
  // readZ0 has already refused blocks of fewer than five texts, so block[3] and block[4] exist
  // here.
  readZ0(block);
  ListRead read = readList(block[3], "h_val", z_val, z0);
  if (read != ListRead::ok)
    refuse("4th parameter", read == ListRead::badNumber ? "  Parameter 'h_val' has to be a number list" : nullptr,
           block, 4, 4);
  read = readList(block[4], "q_val", q_val, 0.0);
  if (read != ListRead::ok)
    refuse("5th parameter", read == ListRead::badNumber ? "  Parameter 'q_val' has to be a number list" : nullptr,
           block, 5, 5);
  // Each level is paired with the discharge at the same index, so the two lists must have the same
  // length.
  if (z_val.size() != q_val.size())
    refuse("4th and 5th parameters",
           "  Parameters 'h_val' and 'q_val' have to contain number lists with the same number of element", block, 4,
           5);
  // Interpolation needs a segment, and a segment needs two distinct levels in order.
  if (z_val.size() < 2)
    refuse("4th and 5th parameters", "  Parameters 'h_val' and 'q_val' have to contain at least two values", block, 4,
           5);
  // Strictly increasing levels give z_hi - z_lo > 0 in every segment, which keeps the division in
  // computeValBC off zero. Equal levels, or a level that is not a number, fail the !(>) test.
  for (std::size_t i = 1; i < z_val.size(); ++i)
    if (!(z_val[i] > z_val[i - 1]))
      refuse("4th parameter", "  Parameter 'h_val' has to be a strictly increasing number list", block, 4, 4);
  // The bracket starts at the first segment, and computeValBC walks it from there.
  loadSegment(0);
}

void mvBoundaryConditionRatingInterp::loadSegment(std::uint64_t k) {
  // Segment k spans z_val[k] to z_val[k + 1], so k must stay at or below z_val.size() - 2.
  segment_index = k;
  z_lo = z_val[k];
  z_hi = z_val[k + 1];
  q_lo = q_val[k];
  q_hi = q_val[k + 1];
}

void mvBoundaryConditionRatingInterp::computeValBC(const double& z) {
  if (z <= z0) {
    bc_value = 0.0;
    return;
  }
  while (segment_index > 0 && z_lo > z) loadSegment(segment_index - 1);
  // initialise required at least two levels, so this index is at least 0.
  const std::uint64_t last = z_val.size() - 2;
  while (segment_index < last && z > z_hi) loadSegment(segment_index + 1);
  bc_value = -(q_lo + (z - z_lo) / (z_hi - z_lo) * (q_hi - q_lo));
}

mvBoundaryConditionRatingPowerLaw::mvBoundaryConditionRatingPowerLaw(std::string type)
    : mvBoundaryConditionRating(std::move(type)), a(0.0), b(0.0) {}

void mvBoundaryConditionRatingPowerLaw::initialise(const std::vector<std::string>& block) {
  readZ0(block);
  std::string key, value;
  splitKeyValue(block[3], key, value);
  if (key != "a") refuse("4th parameter", nullptr, block, 4, 4);
  if (!readNumber(value, a) || a < 0.0)
    refuse("4th parameter", "  Parameter 'a' has to be a positive number", block, 4, 4);
  splitKeyValue(block[4], key, value);
  if (key != "b") refuse("5th parameter", nullptr, block, 5, 5);
  if (!readNumber(value, b) || b < 0.0)
    refuse("5th parameter", "  Parameter 'b' has to be a positive number", block, 5, 5);
  // Together with the sign checks above, this leaves a and b both above eps.
  if (std::fabs(a) < mvConstants::eps || std::fabs(b) < mvConstants::eps) {
    logError() << "Unsufficient parametrization";
    logError() << "User has to provide z0, a and b such as q=a.(z - z0)^b";
    logError() << "absolute value of a and b have to be greater than" << mvConstants::eps;
    reportLines(4, 5);
    logFatal(loc_initialise);
  }
}

void mvBoundaryConditionRatingPowerLaw::computeValBC(const double& z) {
  // exp(b log(z - z0)) is (z - z0)^b for z > z0. With a = 2, b = 1.5 and z - z0 = 4, bc_value is
  // -2 * 8 = -16.
  bc_value = z > z0 ? -a * std::exp(b * std::log(z - z0)) : 0.0;
}
