// Parameter maps: one set of values for every element, or one line per element.

#include <cmath>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvIOParse.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

using mvIOParse::Span;

constexpr mvSourceLoc loc_read_map{"src\\common\\mvIO", "readVectorParameterFile", 28};

// The fixed lines of a fault, then the file, the line and its text (a map is one of many
// files of the same layout: the line number alone does not say which).
[[noreturn]] void refuseLine(std::ifstream& in, const std::string& fileName, const std::string& line,
                             std::uint64_t lineNumber) {
  mvIO::errorReadingLine(in, fileName, line, static_cast<int>(lineNumber), loc_read_map.line, loc_read_map.function,
                         loc_read_map.file);
}

[[noreturn]] void refuseTokenCount(std::ifstream& in, const std::string& fileName, const std::string& line,
                                   std::uint64_t lineNumber, std::uint64_t expected, std::size_t found) {
  logError() << "line " << lineNumber << " is misformatted";
  logError() << "  expecting" << expected << "parameters (" << found << "found)";
  refuseLine(in, fileName, line, lineNumber);
}

}  // namespace

std::string mvIO::mapWriter(const std::string& fileName) {
  const std::string zone = "murvZone writes it: name it in Block 4 of " + mvFile::input_zone_file + " and run murvZone";
  const std::string mapper = "murvPorosityMapper writes it (" + mvFile::input_porosity_mapper_file + ", model ";
  const std::string or_zone = "), or murvZone from Block 4 of " + mvFile::input_zone_file;
  const std::string by_hand =
      "no program of the suite writes it: write it by hand (one value for every cell, or one "
      "line per cell, as every parameter map)";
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
  const bool uniform = tokens.size() == 2 && tokens[1].n == 1 && tokens[1].p[0] == '1';
  return uniform ? 4 : 6 + element;
}

void mvIO::readVectorParameterFile(const std::string& fileName, std::uint64_t nParams, std::uint64_t nElements,
                                   std::vector<std::string>& names, std::vector<std::vector<double>>& values) {
  std::ifstream in;
  mvPlatform::openIn(in, fileName);
  if (!in) {
    logError() << "    Unable to open file " << fileName;
    const std::string writer = mapWriter(fileName);
    if (!writer.empty()) logError() << "    " + writer;
    logFatal(loc_read_map);
  }
  logInfo() << "Importing parameters from file:" << fileName;
  names.assign(nParams, std::string());
  values.assign(nParams, std::vector<double>());

  std::string line;
  std::vector<Span> tokens;

  nextLine(in, line);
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

  nextLine(in, line);
  nextLine(in, line);
  mvIOParse::splitTokens(line, tokens);
  if (tokens.size() != nParams) refuseTokenCount(in, fileName, line, 3, nParams, tokens.size());
  for (std::uint64_t p = 0; p < nParams; ++p) {
    names[p] = tokens[p].str();
    logInfo() << "  param number and name = " << p << ", " << names[p];
  }

  if (flag == 1) {
    nextLine(in, line);
    mvIOParse::splitTokens(line, tokens);
    if (tokens.size() != nParams) refuseTokenCount(in, fileName, line, 4, nParams, tokens.size());
    for (std::uint64_t p = 0; p < nParams; ++p) {
      values[p].clear();
      ok = true;
      const double v = mvIOParse::toDouble(tokens[p], ok);
      logInfo() << "Assigning uniform variable - record, value = " << p << (ok ? v : 0.0);
      // A parameter of nan or inf would spread through the whole computation unnoticed.
      if (!ok || !std::isfinite(v)) {
        logError() << "line is misformatted: format conversion";
        refuseLine(in, fileName, line, 4);
      }
      values[p].assign(nElements, v);
    }
    in.close();
    logInfo() << "...done.";
    return;
  }

  nextLine(in, line);
  nextLine(in, line);
  for (auto& column : values) {
    column.clear();
    column.reserve(nElements);
  }
  for (std::uint64_t k = 0; k < nElements; ++k) {
    const std::uint64_t lineNumber = 6 + k;
    if (in.eof()) {
      logError() << "Not enough values in file" << fileName;
      logError() << "Expected/existing number of lines containing variable parameters:" << nElements << k;
      logFatal(loc_read_map);
    }
    nextLine(in, line);
    mvIOParse::splitTokens(line, tokens);
    if (tokens.size() != nParams) refuseTokenCount(in, fileName, line, lineNumber, nParams, tokens.size());
    for (std::uint64_t p = 0; p < nParams; ++p) {
      ok = true;
      const double v = mvIOParse::toDouble(tokens[p], ok);
      if (!ok || !std::isfinite(v)) {
        logError() << "line is misformatted: format conversion";
        refuseLine(in, fileName, line, lineNumber);
      }
      values[p].push_back(v);
    }
  }
  if (!in.eof()) {
    nextLine(in, line);
    if (!line.empty()) logWarn() << "Additional lines found in file " << fileName << " will be ignored.";
  }
  in.close();
  logInfo() << "...done.";
}
