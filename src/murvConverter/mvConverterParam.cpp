/*
 * Reads the converter's settings from input.conv, checks them, and echoes them to a log file. The
 * reader looks up each key in a table of setters and passes it the value exactly as written. Each
 * setter validates that value, logs its own error lines, and returns true when it refuses it. File
 * names go through refusesFile, which keeps them inside the primary folder and requires that they
 * exist. The expected order is readInputFile, then checkConsistency, which also sees which keys
 * were given, then writeLog, which writes the values that were kept.
 */
#include "murvConverter/mvConverterParam.h"

#include <fstream>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvKeyTable.h"
#include "common/mvMessage.h"
#include "common/mvParameterFile.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {
constexpr const char* unit_path = "src/murvConverter/mvConverterParam";
constexpr mvSourceLoc loc_read_open{unit_path, "readInputFile", 52};
constexpr mvSourceLoc loc_read_refused{unit_path, "readInputFile", 187};
constexpr mvSourceLoc loc_consistency{unit_path, "checkConsistency", 201};
constexpr mvSourceLoc loc_write_log{unit_path, "writeLog", 236};

// A file name that would lead out of primary_files\: an absolute path (a leading separator or
// a drive letter) or a ".." step anywhere in it.
bool leavesFolder(const std::string& name) {
  // The first two tests catch absolute paths, for example "\data\mesh" or "/mesh" by the leading
  // separator and "C:mesh" by the drive colon.
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
  if (name.size() > 1 && name[1] == ':') return true;
  // The name is split at each separator, and only a segment that is exactly ".." leaves the
  // folder: "a\..\b" is refused, while "a..b" and "..x" are kept.
  std::size_t start = 0;
  // Using <= lets the last segment be checked even when it is empty, as after a trailing
  // separator; an empty name yields one empty segment and returns false.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// The keys in the order the reader compares them.
const mvKeySetter<mvConverterParam> key_rows[] = {
    {"a_min", &mvConverterParam::setAMin},
    {"bc_file", &mvConverterParam::setBcFile},
    {"default_bc", &mvConverterParam::setDefaultBc},
    {"mesh_file", &mvConverterParam::setMeshFile},
    {"overwrite", &mvConverterParam::setOverWrite},
    {"topo_file", &mvConverterParam::setTopoFile},
    {"topo_option", &mvConverterParam::setTopoOption},
    {"write_logs", &mvConverterParam::setWriteLogs},
};
constexpr mvKeyTable<mvKeySetter<mvConverterParam>> key_table(key_rows);

}  // namespace

mvConverterParam::mvConverterParam(mvIO* io) : io(io) {
  const mvMessage& m = logInfo();
  m << "Simulation folder: " << io->getFolder();
  // One empty line on the console only.
  m.stream() << "\n";
}

const std::vector<std::string>& mvConverterParam::acceptedKeys() {
  // The vector is built from the table on the first call, and later calls return that same vector.
  static const std::vector<std::string> keys = key_table.keys();
  return keys;
}

bool mvConverterParam::readInputFile() {
  const mvParameterFile::Faults faults{mvFile::input_converter_file, loc_read_open, loc_read_refused,
                                       mvParameterFile::UnknownKeyLine::atLine, false};
  // The parameter file is opened at its absolute path; the result is true when a value was
  // refused, since each setter reports its own refusal.
  return mvParameterFile::readKeys(io->absolutePath(mvFile::input_converter_file), faults, key_table, *this);
}

// ---- One setter per key: true when the value is refused ----

bool mvConverterParam::setAMin(const std::string& value) {
  bool ok = true;
  const double v = mvString::tokenToDouble(value, ok);
  // ok is false when the token is not a number, and a NaN fails v > 0.0, so "0", "-2" and "abc"
  // are refused while "1e-3" is stored.
  if (ok && v > 0.0) {
    a_min = v;
    return false;
  }
  logError() << "  unallowed value for parameter 'a_min'" << value;
  logError() << "    'amin' should be a positive number";
  return true;
}

bool mvConverterParam::setBcFile(const std::string& value) { return refusesFile("bc_file", value, bc_file); }

bool mvConverterParam::setDefaultBc(const std::string& value) {
  // The line counts as given even when its value is refused.
  default_bc_given = true;
  bool ok = true;
  const std::int32_t v = mvString::tokenToInt(value, ok);
  // Only strictly negative codes pass: "-1" is stored, while "0" and "3" are refused.
  if (ok && v < 0) {
    default_bc = v;
    return false;
  }
  logError() << "  unallowed value for parameter 'default_bc'" << value;
  logError() << "    'default_bc' should be negative";
  return true;
}

bool mvConverterParam::setMeshFile(const std::string& value) { return refusesFile("mesh_file", value, mesh_file); }

bool mvConverterParam::setOverWrite(const std::string& value) {
  // readSwitch returns true when it could read the value into over_write.
  if (mvParameterFile::readSwitch(value, over_write)) return false;
  logError() << "  unallowed value for parameter 'overwrite'" << value;
  logError() << "    allowed values for parameter 'overwrite'";
  logError() << "    - 0\t do not overwrite existing files";
  logError() << "    - 1\t please overwrite existing files";
  return true;
}

bool mvConverterParam::setTopoFile(const std::string& value) {
  // Setting topo_file alone switches the correction on, even when the name is refused, and
  // checkConsistency then requires topo_option.
  topography = true;
  return refusesFile("topo_file", value, topo_file);
}

bool mvConverterParam::setTopoOption(const std::string& value) {
  topography = true;
  // The value is compared and stored in lower case, so "MAX" is kept as "max".
  const std::string v = mvString::toLower(value);
  if (v == "min" || v == "max" || v == "mean") {
    topo_option = v;
    return false;
  }
  logError() << "  unallowed value for parameter 'topo_option'" << value;
  logError() << "    allowed values for parameter 'topo_option'";
  logError() << "    'min'\tno building exchange";
  logError() << "    'max'\tcell_average building exchange";
  logError() << "    'mean'\tcell_average building exchange";
  return true;
}

bool mvConverterParam::setWriteLogs(const std::string& value) {
  if (mvParameterFile::readSwitch(value, write_logs)) return false;
  logError() << "  unallowed value for parameter 'write_logs'" << value;
  logError() << "    allowed values for parameter 'write_logs'";
  logError() << "    - 0\t do not write log files";
  logError() << "    - 1\t write log files";
  return true;
}

// A file name is taken inside primary_files\ and must exist there; the member holds the
// relative path even when the name is refused.
bool mvConverterParam::refusesFile(const char* key, const std::string& value, std::string& member) {
  member = mvFile::primary_folder + value;
  if (leavesFolder(value)) {
    logError() << std::string("  unallowed value for parameter '") + key + "'" << value;
    logError() << "    the file must lie inside" << mvFile::primary_folder << "(no absolute path, no '..')";
    return true;
  }
  // The existence test takes the absolute path of the file inside the simulation folder, not the
  // name as written.
  if (!mvPlatform::exists(io->absolutePath(member))) {
    logError() << std::string("  unallowed value for parameter '") + key + "'" << value;
    logError() << "    could not find file named" << member;
    return true;
  }
  return false;
}

bool mvConverterParam::checkConsistency() {
  // This check runs before the others, and over_write defaults to false, so an existing geometry
  // file stops the run unless overwrite is 1.
  if (mvPlatform::exists(io->absolutePath(mvFile::input_geo_file)) && !over_write) {
    logError() << "The destination file exists";
    logError() << "  Specify keyword 'overwrite' to 1 (in the primary_files/input.conv file) if you really want to "
                  "erase this file";
    logFatal(loc_consistency);
  }
  bool result = true;
  if (!default_bc_given) {
    logError() << "Incorrect inputs murvConverter";
    logError() << "  Option 'default_bc' has to be user defined";
    result = false;
  }
  // A missing topo_option returns at once, so a missing default_bc is not reported in the same
  // run.
  if (topography && topo_option.empty()) {
    logError() << "Topography correction is activated (user has either defined parameter 'topo_file' or 'topo_option'";
    logError() << "Topography file has been given but no topo_option parameter ";
    logError() << "  (mandatory, should be min, max, or mean)";
    return false;
  }
  return result && default_bc_given;
}

int mvConverterParam::writeLog() {
  std::ofstream out;
  mvPlatform::openOut(out, io->absolutePath(mvFile::log_input_conv_file));
  if (!out.is_open()) {
    logError() << "    Can't create file " << mvFile::log_input_conv_file;
    logFatal(loc_write_log);
  }
  // a_min is written in exponent notation with 15 digits, so the log holds the value as it was
  // read.
  out << "a_min\t" << mvString::numberToStr(a_min, 'e', 15) << "\n";
  out << "bc_file\t" << bc_file << "\n";
  out << "default_bc\t" << default_bc << "\n";
  out << "mesh_file\t" << mesh_file << "\n";
  out << "overwrite\t" << (over_write ? "1" : "0") << "\n";
  // Without topography the two keys still get a line each, so every key of input.conv appears in
  // the log.
  if (topography) {
    out << "topo_file\t" << topo_file << "\n";
    out << "topo_option\t" << topo_option << "\n";
  } else {
    out << "topo_file\ttopography correction not activated = no file defined\n";
    out << "topo_option\ttopography correction not activated = no option defined\n";
  }
  out.close();
  // The check follows close so that failures in buffered writes and in the close are also caught.
  if (out.fail()) {
    mvPlatform::noteFailure(mvFile::log_input_conv_file);
    logError() << "    Can't create file " << mvFile::log_input_conv_file;
    logFatal(loc_write_log);
  }
  // Every failure goes through logFatal, so the only value returned is 0.
  return 0;
}
