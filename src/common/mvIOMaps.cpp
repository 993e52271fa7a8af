// Parameter maps: one set of values for every element, or one line per element.

#include <cmath>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvIOParse.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

using mvIOParse::Span;

// Every refusal and fatal exit in this file reports this one location, so a fault raised inside a
// helper still points at readVectorParameterFile.
constexpr mvSourceLoc loc_read_map{"src\\common\\mvIO", "readVectorParameterFile", 28};

// The fixed lines of a fault, then the file, the line and its text (a map is one of many
// files of the same layout: the line number alone does not say which).
[[noreturn]] void refuseLine(std::ifstream& in, const std::string& fileName, const std::string& line,
                             std::uint64_t lineNumber) {
  // The line number is narrowed to int for errorReadingLine, and the location goes in as line,
  // function, file, in that order.
  mvIO::errorReadingLine(in, fileName, line, static_cast<int>(lineNumber), loc_read_map.line, loc_read_map.function,
                         loc_read_map.file);
}

[[noreturn]] void refuseTokenCount(std::ifstream& in, const std::string& fileName, const std::string& line,
                                   std::uint64_t lineNumber, std::uint64_t expected, std::size_t found) {
  // The two counts are logged before refuseLine adds the file, the line number and the line's
  // text.
  logError() << "line " << lineNumber << " is misformatted";
  logError() << "  expecting" << expected << "parameters (" << found << "found)";
  refuseLine(in, fileName, line, lineNumber);
}

// The names that tell each column of a map kind, compared without case (the first is the one
// shown for a column whose name the header does not give), and what the columns hold.
using ColumnNames = std::vector<std::vector<const char*>>;
// names[c] lists the names accepted for column c; meaning is the text shown when the order is
// refused.
struct KnownColumns {
  ColumnNames names;
  const char* meaning;
};

// byPosition, and any kind not in the switch, yields `none`, whose empty name list makes
// refuseColumnOrder never refuse.
const KnownColumns& knownColumns(mvIO::MapColumns kind) {
  using K = KnownColumns;
  // Shared as the last column of every kind that has a direction.
  static const std::vector<const char*> direction = {"alpha", "angle", "direction"};
  static const K none{{}, ""};
  static const K manning{{{"n_1", "c_1", "k_1", "coeff_1"}, {"n_2", "c_2", "k_2", "coeff_2"}, direction},
                         "n along the direction, n across it, direction (degrees)"};
  static const K chezy{{{"C_1", "n_1", "k_1", "coeff_1"}, {"C_2", "n_2", "k_2", "coeff_2"}, direction},
                       "C along the direction, C across it, direction (degrees)"};
  static const K strickler{{{"K_1", "n_1", "c_1", "coeff_1"}, {"K_2", "n_2", "c_2", "coeff_2"}, direction},
                           "K along the direction, K across it, direction (degrees)"};
  static const K head_loss{{{"h_threshold", "threshold", "h"}, {"coeff_1", "k_1"}, {"coeff_2", "k_2"}, direction},
                           "depth threshold, coefficient along the direction, coefficient across it, direction "
                           "(degrees)"};
  // Two columns and no direction, so a header of three names is never checked against it.
  static const K scs{{{"I_a", "ia"}, {"S"}}, "initial abstraction, potential retention"};
  static const K dissipation{{{"coeff_1", "k_1"}, {"coeff_2", "k_2"}, direction},
                             "coefficient along the direction, coefficient across it, direction (degrees)"};
  switch (kind) {
    case mvIO::MapColumns::frictionManning:
      return manning;
    case mvIO::MapColumns::frictionChezy:
      return chezy;
    case mvIO::MapColumns::frictionStrickler:
      return strickler;
    case mvIO::MapColumns::singularHeadLoss:
      return head_loss;
    case mvIO::MapColumns::scs:
      return scs;
    case mvIO::MapColumns::momentumDissipation:
      return dissipation;
    case mvIO::MapColumns::byPosition:
      break;
  }
  return none;
}

// The column a name tells, or -1.
int columnOf(const ColumnNames& columns, const std::string& name) {
  // The known names are lowered on every call. The first column whose list holds the name wins, so
  // for manning "Alpha" gives column 2.
  const std::string lower = mvString::toLower(name);
  for (std::size_t c = 0; c < columns.size(); ++c)
    for (const char* known : columns[c])
      if (lower == mvString::toLower(known)) return static_cast<int>(c);
  return -1;
}

// A header that names a column at another column's place: the values would be read as other
// quantities (a direction as a roughness), so the map is refused, naming both orders.
void refuseColumnOrder(std::ifstream& in, const std::string& fileName, const std::string& line,
                       const std::vector<std::string>& names, mvIO::MapColumns kind) {
  const KnownColumns& known = knownColumns(kind);
  const ColumnNames& columns = known.names;
  // Only a header with exactly the kind's number of columns is checked; any other count passes
  // unchecked here.
  if (columns.size() != names.size()) return;
  std::vector<std::string> expected(columns.size());
  bool misplaced = false;
  for (std::size_t p = 0; p < names.size(); ++p) {
    // An unknown name neither marks a misplacement nor fills `expected`, so its column later shows
    // the first known name.
    const int c = columnOf(columns, names[p]);
    if (c < 0) continue;
    // Example for manning, header "alpha n_1 n_2": alpha at 0 belongs to column 2, so the map is
    // misplaced. Then n_1 gives column 0 and n_2 column 1, and `wanted` becomes "n_1 n_2 alpha".
    misplaced = misplaced || c != static_cast<int>(p);
    expected[static_cast<std::size_t>(c)] = names[p];
  }
  if (!misplaced) return;
  std::string given, wanted;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    given += (c ? " " : "") + names[c];
    // A column the header names nowhere is shown by the first name in its list.
    wanted += (c ? " " : "") + (expected[c].empty() ? std::string(columns[c][0]) : expected[c]);
  }
  logError() << "line 3 of" << fileName << "names the columns" << given << "in another order than they are read";
  logError() << "  they are read by position, in the order" << wanted << "(" + std::string(known.meaning) + ")";
  refuseLine(in, fileName, line, 3);
}

}  // namespace

// Returns the hint on which program writes the named map, or an empty string when the name matches
// no listed map.
std::string mvIO::mapWriter(const std::string& fileName) {
  const std::string zone = "murvZone writes it: name it in Block 4 of " + mvFile::input_zone_file + " and run murvZone";
  const std::string mapper = "murvPorosityMapper writes it (" + mvFile::input_porosity_mapper_file + ", model ";
  const std::string or_zone = "), or murvZone from Block 4 of " + mvFile::input_zone_file;
  const std::string by_hand =
      "no program of the suite writes it: write it by hand (one value for every cell, or one "
      "line per cell, as every parameter map)";
  // The table is built on each call. Its names are references to the mvFile strings, and only the
  // writer texts are composed here.
  const struct {
    const std::string& name;
    std::string writer;
  } writers[] = {
      {mvFile::input_friction_manning_map, zone},
      {mvFile::input_friction_chezy_map, zone},
      {mvFile::input_friction_strickler_map, zone},
      {mvFile::input_initial_conditions_file, zone},
      {mvFile::input_singular_head_loss_map, zone},
      {mvFile::input_boussinesq_file, zone},
      {mvFile::input_momentum_dissipation_parameters_map, zone},
      {mvFile::input_precipitation_stations, zone},
      {mvFile::input_wind_stations, zone},
      {mvFile::input_sp_porosity_cell_file, mapper + "sp" + or_zone},
      {mvFile::input_dip_porosity_cell_file, mapper + "dip" + or_zone},
      {mvFile::input_dip_porosity_edge_bnd_file, mapper + "dip" + or_zone},
      {mvFile::input_dip_porosity_edge_int_file, mapper + "dip" + or_zone},
      {mvFile::input_ddp_porosity_cell_file, mapper + "ddp)"},
      {mvFile::input_ddp_porosity_edge_bnd_file, mapper + "ddp)"},
      {mvFile::input_ddp_porosity_edge_int_file, mapper + "ddp)"},
      {mvFile::input_runoff_runoff_coefficient_map, by_hand},
      {mvFile::input_runoff_infiltration_coefficient_map, by_hand},
      {mvFile::input_runoff_scs_parameter_map, by_hand},
      {mvFile::input_infiltration_h_proportional_parameter_map, by_hand},
      {mvFile::input_infiltration_horton_parameter_map, by_hand},
  };
  const auto endsWith = [&fileName](const std::string& tail) {
    return fileName.size() >= tail.size() && fileName.compare(fileName.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (const auto& w : writers) {
    // the map's own name, without the folder
    const std::string bare = w.name.substr(mvFile::input_folder.size());
    // The given name matches when it equals the bare name or ends with it after a backslash or a
    // slash. So "maps/x.txt" matches x.txt, and "mymaps_x.txt" does not.
    if (fileName == bare || endsWith("\\" + bare) || endsWith("/" + bare)) return w.writer;
  }
  return std::string();
}

std::uint64_t mvIO::parameterMapLine(const std::string& fileName, std::uint64_t element) {
  std::ifstream in;
  mvPlatform::openIn(in, fileName);
  std::string line;
  nextLine(in, line);
  std::vector<Span> tokens;
  mvIOParse::splitTokens(line, tokens);
  // The flag is judged by its text alone: only a second token that is exactly "1" counts as
  // uniform, and any other spelling is taken as per element.
  const bool uniform = tokens.size() == 2 && tokens[1].n == 1 && tokens[1].p[0] == '1';
  return uniform ? 4 : 6 + element;
}

namespace {

// Line 1 of a map: its uniformity flag, 0 or 1.
int readUniformity(std::ifstream& in, const std::string& fileName, std::string& line, std::vector<Span>& tokens) {
  // The first token is a label and is not checked; the flag must be the second of exactly two.
  mvIO::nextLine(in, line);
  mvIOParse::splitTokens(line, tokens);
  if (tokens.size() != 2) {
    logError() << "line " << 1 << " is misformatted: number of arguments = " << tokens.size();
    refuseLine(in, fileName, line, 1);
  }
  bool ok = true;
  const int flag = mvString::tokenToInt(tokens[1].str(), ok);
  if (!ok) {
    logError() << "line is misformatted: format conversion";
    refuseLine(in, fileName, line, 1);
  }
  if (flag != 0 && flag != 1) {
    logError() << "Incorrect value for 'Unif' parameter";
    logError() << "  allowed value for parameter 'Unif' : 0 or 1";
    refuseLine(in, fileName, line, 1);
  }
  logInfo() << "Parameter uniformity = " << flag;
  return flag;
}

// A uniform map's values, line 4: each column filled with its one value.
void readUniformValues(std::ifstream& in, const std::string& fileName, std::string& line, std::vector<Span>& tokens,
                       std::uint64_t nElements, std::vector<std::vector<double>>& values) {
  // The column count comes from values.size(), which the caller sets to nParams before calling.
  const std::uint64_t nParams = values.size();
  mvIO::nextLine(in, line);
  mvIOParse::splitTokens(line, tokens);
  if (tokens.size() != nParams) refuseTokenCount(in, fileName, line, 4, nParams, tokens.size());
  for (std::uint64_t p = 0; p < nParams; ++p) {
    values[p].clear();
    bool ok = true;
    const double v = mvIOParse::toDouble(tokens[p], ok);
    // The value is logged before it is checked, as 0.0 when conversion failed.
    logInfo() << "Assigning uniform variable - record, value = " << p << (ok ? v : 0.0);
    // A parameter of nan or inf would spread through the whole computation unnoticed.
    if (!ok || !std::isfinite(v)) {
      logError() << "line is misformatted: format conversion";
      refuseLine(in, fileName, line, 4);
    }
    // Every element gets the column's one value, nElements copies of it.
    values[p].assign(nElements, v);
  }
}

// A map of one line per element, from line 6 on.
void readElementValues(std::ifstream& in, const std::string& fileName, std::string& line, std::vector<Span>& tokens,
                       std::uint64_t nElements, std::vector<std::vector<double>>& values) {
  const std::uint64_t nParams = values.size();
  mvIO::nextLine(in, line);
  mvIO::nextLine(in, line);
  for (auto& column : values) {
    column.clear();
    column.reserve(nElements);
  }
  for (std::uint64_t k = 0; k < nElements; ++k) {
    const std::uint64_t lineNumber = 6 + k;
    // Checked before each element line, so a short file stops fatally with the expected count and
    // the k lines found.
    if (in.eof()) {
      logError() << "Not enough values in file" << fileName;
      logError() << "Expected/existing number of lines containing variable parameters:" << nElements << k;
      logFatal(loc_read_map);
    }
    mvIO::nextLine(in, line);
    mvIOParse::splitTokens(line, tokens);
    // Tokens are runs of letters, digits and "-_.+", so commas, tabs or spaces all separate
    // values, and each line must give exactly nParams of them.
    if (tokens.size() != nParams) refuseTokenCount(in, fileName, line, lineNumber, nParams, tokens.size());
    for (std::uint64_t p = 0; p < nParams; ++p) {
      bool ok = true;
      const double v = mvIOParse::toDouble(tokens[p], ok);
      // nan and inf are refused here as in a uniform map.
      if (!ok || !std::isfinite(v)) {
        logError() << "line is misformatted: format conversion";
        refuseLine(in, fileName, line, lineNumber);
      }
      values[p].push_back(v);
    }
  }
}

}  // namespace

void mvIO::readVectorParameterFile(const std::string& fileName, std::uint64_t nParams, std::uint64_t nElements,
                                   std::vector<std::string>& names, std::vector<std::vector<double>>& values,
                                   MapColumns columns) {
  std::ifstream in;
  mvPlatform::openIn(in, fileName);
  if (!in) {
    logError() << "    Unable to open file " << fileName;
    mvIO::reportNotAFile(fileName);
    const std::string writer = mapWriter(fileName);
    if (!writer.empty()) logError() << "    " + writer;
    logFatal(loc_read_map);
  }
  logInfo() << "Importing parameters from file:" << fileName;
  // Both are sized to nParams first; the helpers take the column count from values.size().
  names.assign(nParams, std::string());
  values.assign(nParams, std::vector<double>());

  std::string line;
  std::vector<Span> tokens;
  const int flag = readUniformity(in, fileName, line, tokens);

  nextLine(in, line);
  nextLine(in, line);
  mvIOParse::splitTokens(line, tokens);
  if (tokens.size() != nParams) refuseTokenCount(in, fileName, line, 3, nParams, tokens.size());
  for (std::uint64_t p = 0; p < nParams; ++p) {
    names[p] = tokens[p].str();
    logInfo() << "  param number and name = " << p << ", " << names[p];
  }
  // Runs only after the names are stored, so an order refusal can show them.
  refuseColumnOrder(in, fileName, line, names, columns);

  if (flag == 1) {
    readUniformValues(in, fileName, line, tokens, nElements, values);
    in.close();
    logInfo() << "...done.";
    return;
  }
  readElementValues(in, fileName, line, tokens, nElements, values);
  if (refuseExtraElementLines(in, fileName, nElements, 5 + nElements)) logFatal(loc_read_map);
  in.close();
  logInfo() << "...done.";
}

bool mvIO::refuseExtraElementLines(std::ifstream& in, const std::string& fileName, std::uint64_t nElements,
                                   std::uint64_t lastLine) {
  std::string line, first;
  std::vector<Span> tokens;
  // `number` is raised before each line is looked at, so the first line read is numbered lastLine
  // + 1.
  std::uint64_t number = lastLine, firstNumber = 0, extra = 0;
  while (nextLine(in, line)) {
    ++number;
    // A line that holds no field is blank: a spreadsheet ends a CSV file with rows of bare
    // separators (",,").
    mvIOParse::splitTokens(line, tokens);
    // Lines with no token are skipped but still counted, so line numbers stay true.
    if (tokens.empty()) continue;
    // Only the first non-blank extra line is kept for the message; later ones only add to the
    // count.
    if (extra++ == 0) {
      first = line;
      firstNumber = number;
    }
  }
  // True only when extra lines exist; the caller decides whether that is fatal.
  if (extra == 0) return false;
  // Its first lines would pass for this mesh's elements, and the values be given to the wrong ones.
  logError() << "File" << fileName << "holds" << nElements + extra << "element lines for" << nElements
             << "elements: it is a map of another mesh (or of another kind of element)";
  logError() << "  first line after the" << nElements << "element lines: line" << firstNumber << ":" << first;
  return true;
}
