#include "murvZone/mvZonePipeline.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvKeyTable.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvZone/mvZone.h"

namespace {

constexpr const char* unit_path = "src/murvZone/mvZonePipeline";
constexpr mvSourceLoc loc_read_open{unit_path, "readInput", 118};
constexpr mvSourceLoc loc_read_zone{unit_path, "readInput", 141};
constexpr mvSourceLoc loc_read_default{unit_path, "readInput", 158};
constexpr mvSourceLoc loc_read_link{unit_path, "readInput", 189};
constexpr mvSourceLoc loc_read_output{unit_path, "readInput", 204};
constexpr mvSourceLoc loc_export_unknown{unit_path, "exportValue", 286};
constexpr mvSourceLoc loc_write_open{unit_path, "writeFile", 341};
constexpr mvSourceLoc loc_write_stream{unit_path, "writeFile", 372};

constexpr const char* kind_cell = "cell";
constexpr const char* kind_edge_bnd = "edge_bnd";
constexpr const char* kind_edge_int = "edge_int";

// The location line of the pipeline's faults: an ordinary error line, the run ends in main.
void logLocation(const mvSourceLoc& loc) { logError() << loc.file << loc.function << loc.line; }

void logMisformatted(int lineNumber, const mvSourceLoc& loc) {
  logError() << "line is misformatted (line" << lineNumber << ")";
  logError() << "  in file" << mvFile::input_zone_file;
  logLocation(loc);
}

// A Block 2 or Block 3 line: at least `needed` tokens, the second a finite number (the
// conversion logs its own lines for one that is not); false otherwise.
bool splitValueLine(const std::string& line, std::size_t needed, std::vector<std::string>& tokens, double& value) {
  mvString::splitWhiteSpace(line, tokens);
  if (tokens.size() < needed) return false;
  bool ok = true;
  value = mvString::tokenToDouble(tokens[1], ok);
  return ok && std::isfinite(value);
}

// A value of a parameter map: at most six significant digits, as printf's %g writes it.
void appendNumber(std::string& out, double value) {
  char buffer[32];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, res.ptr);
}

}  // namespace

mvZonePipeline::mvZonePipeline(mvMesh* mesh, mvIO* io) : io(io), mesh(mesh) {
  map_kinds[mvFile::input_boussinesq_file] = kind_cell;
  map_kinds[mvFile::input_momentum_dissipation_parameters_map] = kind_cell;
  map_kinds[mvFile::input_dip_porosity_cell_file] = kind_cell;
  map_kinds[mvFile::input_dip_porosity_edge_bnd_file] = kind_edge_bnd;
  map_kinds[mvFile::input_dip_porosity_edge_int_file] = kind_edge_int;
  map_kinds[mvFile::input_friction_chezy_map] = kind_cell;
  map_kinds[mvFile::input_friction_manning_map] = kind_cell;
  map_kinds[mvFile::input_friction_strickler_map] = kind_cell;
  map_kinds[mvFile::input_initial_conditions_file] = kind_cell;
  map_kinds[mvFile::input_precipitation_stations] = kind_cell;
  map_kinds[mvFile::input_singular_head_loss_map] = kind_cell;
  map_kinds[mvFile::input_sp_porosity_cell_file] = kind_cell;
  map_kinds[mvFile::input_wind_stations] = kind_cell;
}

// The blocks in the order of their numbers in the messages.
const mvZonePipeline::Block mvZonePipeline::blocks[4] = {
    {"Block1: zones list BEGIN (compulsory line)", "Block1: zones list END (compulsory line)",
     &mvZonePipeline::readZone},
    {"Block2: default parameter value BEGIN (compulsory line)", "Block2: default parameter value END (compulsory line)",
     &mvZonePipeline::readDefault},
    {"Block3: linking variable-zone BEGIN (compulsory line)", "Block3: linking variable-zone END (compulsory line)",
     &mvZonePipeline::readLink},
    {"Block4: output file name BEGIN (compulsory line)", "Block4: output file name END (compulsory line)",
     &mvZonePipeline::readOutput},
};

bool mvZonePipeline::readInput() {
  const std::string& fileName = mvFile::input_zone_file;
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(fileName));
  if (!in.is_open()) {
    logError() << "    Unable to open" << fileName;
    mvIO::reportNotAFile(io->absolutePath(fileName));
    logLocation(loc_read_open);
    return true;
  }
  logInfo() << "Importing parameters for" << fileName;

  const mvKeyTable<Block> table(blocks);
  bool read[4] = {false, false, false, false};
  const Block* open = nullptr;  // null outside every block
  int lineNumber = 0;
  std::string line;
  while (mvIO::nextLine(in, line)) {
    ++lineNumber;
    if (!open) {
      // Outside the blocks only a whole opening line counts; everything else is ignored.
      open = table.find(line);
      continue;
    }
    if (line == open->end) {
      read[table.indexOf(open)] = true;
      open = nullptr;
      continue;
    }
    if (line.empty() || line[0] == '#' || line[0] == '=') continue;
    if ((this->*open->read)(line, lineNumber)) return true;
  }

  // A block still open here lost its closing line: it counts as not read.
  if (open) logError() << "End of file reached inside block" << static_cast<int>(table.indexOf(open) + 1);
  if (!open && read[0] && read[1] && read[3]) {
    if (!read[2]) {
      logWarn() << "Warning, block 3 not defined (only uniform values considered)";
    } else {
      logInfo() << "  Number of zones:" << zones.size();
      logInfo() << "...Done";
    }
    return false;
  }
  logError() << "Missing zone blocks in" << fileName;
  logError() << "Blocks read (1, 2, 3, 4): " << read[0] << read[1] << read[2] << read[3];
  return true;
}

bool mvZonePipeline::readZone(const std::string& line, int lineNumber) {
  mvZone* zone = mvZone::create(mesh, line);
  if (!zone) {
    logError() << "Incoherent data to construct a zone (line" << lineNumber << ")";
    logError() << "  in file" << mvFile::input_zone_file;
    logLocation(loc_read_zone);
    return true;
  }
  zones.push_back(zone);
  zone_lines.push_back(lineNumber);
  return false;
}

bool mvZonePipeline::readDefault(const std::string& line, int lineNumber) {
  std::vector<std::string> tokens;
  double value = 0.0;
  if (!splitValueLine(line, 2, tokens, value)) {
    logMisformatted(lineNumber, loc_read_default);
    return true;
  }
  default_names.push_back(tokens[0]);
  default_values.push_back(value);
  return false;
}

bool mvZonePipeline::readLink(const std::string& line, int lineNumber) {
  std::vector<std::string> tokens;
  double value = 0.0;
  if (!splitValueLine(line, 3, tokens, value)) {
    logMisformatted(lineNumber, loc_read_link);
    return true;
  }
  // Of two zones of one name, the later one takes the value.
  mvZone* zone = nullptr;
  for (mvZone* z : zones)
    if (z->getName() == tokens[2]) zone = z;
  if (!zone) {
    logError() << "Line" << lineNumber;
    logError() << "Impossible to define parameter for zone" << tokens[2];
    logError() << "This zone has not been defined in Block1";
    logError() << "  in file" << mvFile::input_zone_file;
    return true;
  }
  if (zone->addVariable(tokens[0], value, default_names) == 1) {
    logError() << "Error in zone->addVariable()";
    {
      mvMessage listing = logError();
      listing << tokens[0] << value << "[";
      for (const std::string& n : default_names) listing << n;
      listing << "]";
    }
    logError() << "  at line" << lineNumber << "of file" << mvFile::input_zone_file;
    logLocation(loc_read_link);
    return true;
  }
  return false;
}

bool mvZonePipeline::readOutput(const std::string& line, int lineNumber) {
  std::vector<std::string> tokens;
  mvString::splitWhiteSpace(line, tokens);
  // A map without a column cannot be written: refuse it here, with its line.
  if (tokens.size() < 2) {
    logError() << "No variable given for file" << tokens[0];
    logMisformatted(lineNumber, loc_read_output);
    return true;
  }
  output_files.push_back(tokens[0]);
  output_variables.emplace_back(tokens.begin() + 1, tokens.end());
  output_lines.push_back(lineNumber);
  return false;
}

int mvZonePipeline::assignElements() {
  const mvZoneElements elements(mesh);
  for (mvZone* zone : zones) {
    const int status = zone->assignElements(elements);
    if (status != 0) {
      logError() << "Error in zone->assignElements() for zone" << zone->getName();
      return status;
    }
  }
  // A zone that holds no cell centre (drawn in another coordinate system, or smaller than the
  // cells) gives its values to no cell: say so once, naming the first few by line.
  constexpr std::size_t listed = 5;
  std::size_t empty = 0;
  std::vector<int> first_lines;
  for (std::size_t z = 0; z < zones.size(); ++z) {
    if (!zones[z]->cells().empty()) continue;
    ++empty;
    if (first_lines.size() < listed) first_lines.push_back(zone_lines[z]);
  }
  if (empty > 0) {
    const mvMessage& m = logWarn();
    m << empty << "of the" << zones.size() << "zone(s) of" << mvFile::input_zone_file
      << "hold no cell centre, so their values reach no cell; first at line(s)";
    for (const int line : first_lines) m << line;
  }
  return 0;
}

bool mvZonePipeline::computeParam() {
  // Every map name is known before the first map is written, so that a misspelt one further down
  // leaves the maps of the lines above it as they were.
  for (std::size_t f = 0; f < output_files.size(); ++f) {
    const std::string path = mvFile::input_folder + output_files[f];
    if (map_kinds.find(path) == map_kinds.end()) {
      logError() << "Unknown file :" << path;
      logError() << "  asked for at line" << output_lines[f] << "of file" << mvFile::input_zone_file;
      logFatal(loc_export_unknown);
    }
  }
  bool incoherent = false;
  for (std::size_t f = 0; f < output_variables.size(); ++f)
    for (const std::string& variable : output_variables[f])
      if (!mvString::contains(default_names, variable)) {
        logError() << "Default value (Block2) have to be defined for variable" << variable;
        logError() << "  asked for at line" << output_lines[f] << "of file" << mvFile::input_zone_file;
        incoherent = true;
      }
  if (incoherent) {
    logError() << "parameters are incoherent";
    return true;
  }
  // The maps go to temporary names and take their own together once every one is complete: a
  // run that fails on any (a full disk) leaves the earlier zoning whole, never new friction
  // beside old initial conditions.
  maps.keepRecord(io->absolutePath(mvFile::input_zone_maps_record), io->getFolder(), "murvZone");
  for (std::uint64_t i = 0; i < output_files.size(); ++i) {
    if (exportValue(i)) {
      logError() << "Error while writing" << output_files[i];
      reportKeptMaps();
      return true;
    }
  }
  const std::size_t failed = maps.commit();
  if (failed != mvTempFileSet::none) {
    const std::string& name =
        failed == mvTempFileSet::record_failed ? mvFile::input_zone_maps_record : map_paths[failed];
    logError() << "    Unable to write" << name;
    mvIO::reportNotAFile(io->absolutePath(name));
    logLocation(loc_write_stream);
    logError() << "Error while writing" << name;
    if (maps.pending()) {
      logError() << "  The maps of" << mvFile::input_zone_file
                 << "are renamed in part:" << mvFile::input_zone_maps_record
                 << "stands, and the solver does not start on them; run murvZone again to finish them";
      return true;
    }
    reportKeptMaps();
    return true;
  }
  return false;
}

void mvZonePipeline::reportKeptMaps() {
  maps.abandon();
  std::vector<std::string> kept, absent;
  for (const std::string& name : output_files) {
    const std::string path = mvFile::input_folder + name;
    const std::string full_path = io->absolutePath(path);
    if (mvPlatform::nonRegularKind(full_path)) continue;  // a folder at its name: named already
    std::vector<std::string>& list = mvPlatform::exists(full_path) ? kept : absent;
    if (!mvString::contains(list, path)) list.push_back(path);
  }
  logError() << "  No map of" << mvFile::input_zone_file << "is written: the earlier zoning stays whole";
  if (!kept.empty()) {
    const mvMessage& m = logError();
    m << "    kept as they were:";
    for (const std::string& path : kept) m << path;
  }
  if (!absent.empty()) {
    const mvMessage& m = logError();
    m << "    not there before, and still not:";
    for (const std::string& path : absent) m << path;
  }
}

bool mvZonePipeline::exportValue(std::uint64_t position) {
  const std::string path = mvFile::input_folder + output_files[position];
  const std::vector<std::string>& names = output_variables[position];
  const auto kind = map_kinds.find(path);
  if (kind == map_kinds.end()) {
    logError() << "Unknown file :" << path;
    logFatal(loc_export_unknown);
  }
  const bool cells = kind->second == kind_cell;
  const bool edgesBnd = kind->second == kind_edge_bnd;
  const std::size_t rows = cells      ? mesh->getCellsList().size()
                           : edgesBnd ? mesh->getEdgeBoundaryList().size()
                                      : mesh->getEdgeInternList().size();
  const std::size_t cols = names.size();

  // The default line shows the last Block 2 entry of a name, the rows start from its first.
  std::vector<double> defaults(cols, 0.0);
  std::vector<double> start(cols, 0.0);
  for (std::size_t c = 0; c < cols; ++c) {
    bool first = true;
    for (std::size_t d = 0; d < default_names.size(); ++d) {
      if (default_names[d] != names[c]) continue;
      if (first) start[c] = default_values[d];
      defaults[c] = default_values[d];
      first = false;
    }
  }
  std::vector<double> table(rows * cols);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) table[r * cols + c] = start[c];

  // Zones in file order and their values in file order: the later write wins.
  for (const mvZone* zone : zones) {
    const std::vector<std::string>& variables = zone->variableNames();
    for (std::size_t v = 0; v < variables.size(); ++v) {
      const double value = zone->getValue(v);
      for (std::size_t c = 0; c < cols; ++c) {
        if (names[c] != variables[v]) continue;
        if (cells) {
          for (const mvCell* e : zone->cells()) table[e->getIdx() * cols + c] = value;
        } else if (edgesBnd) {
          for (const mvEdgeBoundary* e : zone->edgesBoundary()) table[e->getIdx() * cols + c] = value;
        } else {
          for (const mvEdgeIntern* e : zone->edgesIntern()) table[e->getIdx() * cols + c] = value;
        }
      }
    }
  }

  if (writeFile(path, table, names, defaults)) {
    logError() << "Error in writeFile";
    return true;
  }
  return false;
}

bool mvZonePipeline::writeFile(const std::string& path, const std::vector<double>& table,
                               const std::vector<std::string>& names, const std::vector<double>& defaults) {
  logInfo() << "Writing" << path;
  // The map goes to its temporary name, and takes its own with the other maps of the zoning
  // (computeParam): a failed run leaves the maps it had (or none), never a cut one that the
  // solver could take for whole.
  const std::string full_path = io->absolutePath(path);
  std::ofstream& out = maps.open(full_path);
  map_paths.push_back(path);
  if (!out.is_open()) {
    logError() << "    Unable to open" << path;
    mvIO::reportNotAFile(full_path);
    logLocation(loc_write_open);
    return true;
  }
  const std::size_t cols = names.size();
  std::string text = "Unif\t0\n==== Default Param\n";
  for (std::size_t c = 0; c < cols; ++c) {
    if (c) text += '\t';
    text += names[c];
  }
  text += '\n';
  for (std::size_t c = 0; c < cols; ++c) {
    if (c) text += '\t';
    appendNumber(text, defaults[c]);
  }
  text += "\n==== Distrib\n";
  const std::size_t rows = cols ? table.size() / cols : 0;
  constexpr std::size_t flush_size = 1 << 20;
  text.reserve(flush_size + 4096);
  for (std::size_t r = 0; r < rows; ++r) {
    const double* row = table.data() + r * cols;
    for (std::size_t c = 0; c < cols; ++c) {
      if (c) text += '\t';
      appendNumber(text, row[c]);
    }
    text += '\n';
    if (text.size() >= flush_size) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!maps.close(maps.size() - 1)) {
    logError() << "    Unable to write" << path;
    logLocation(loc_write_stream);
    return true;
  }
  logInfo() << "... done";
  return false;
}
