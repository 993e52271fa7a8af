#include "murvConverter/mvConverterParam.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvParameterFile.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {
const char* const unit_path = "src/murvConverter/mvConverterParam";
constexpr mvSourceLoc loc_read_open{unit_path, "readInputFile", 52};
constexpr mvSourceLoc loc_read_refused{unit_path, "readInputFile", 187};
constexpr mvSourceLoc loc_consistency{unit_path, "checkConsistency", 201};
constexpr mvSourceLoc loc_write_log{unit_path, "writeLog", 236};

// A file name that would lead out of primary_files\: an absolute path (a leading separator or
// a drive letter) or a ".." step anywhere in it.
bool leavesFolder(const std::string& name) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
  if (name.size() > 1 && name[1] == ':') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}
}  // namespace

mvConverterParam::mvConverterParam(mvIO* io) : io(io) {
  const mvMessage& m = logInfo();
  m << "Simulation folder: " << io->getFolder();
  // One empty line on the console only.
  m.stream() << "\n";
}

const std::vector<std::string>& mvConverterParam::acceptedKeys() {
  static const std::vector<std::string> keys{"a_min",     "bc_file",   "default_bc",  "mesh_file",
                                             "overwrite", "topo_file", "topo_option", "write_logs"};
  return keys;
}

bool mvConverterParam::readInputFile() {
  mvParameterFile file;
  if (!file.open(io->absolutePath(mvFile::input_converter_file))) {
    logError() << "  Unable to open:" << mvFile::input_converter_file;
    logFatal(loc_read_open);
  }
  int errors = 0;
  // The file names are taken inside primary_files\ and must exist there.
  auto fileValue = [&](const std::string& key, const std::string& value, std::string& member) {
    member = mvFile::primary_folder + value;
    if (leavesFolder(value)) {
      logError() << "  unallowed value for parameter '" + key + "'" << value;
      logError() << "    the file must lie inside" << mvFile::primary_folder << "(no absolute path, no '..')";
      return false;
    }
    if (!mvPlatform::exists(io->absolutePath(member))) {
      logError() << "  unallowed value for parameter '" + key + "'" << value;
      logError() << "    could not find file named" << member;
      return false;
    }
    return true;
  };
  auto reportUnknown = [&] {
    logError() << " Unknown parameter at line" << file.lineNumber() << ":" << file.keyAsWritten();
    ++errors;
  };
  const std::vector<std::string>& known = acceptedKeys();
  while (file.next()) {
    if (!file.isPair()) {
      file.reportMisformatted();
      ++errors;
      continue;
    }
    const std::string& key = file.key();
    const std::string& value = file.value();
    // The list decides what is known (and is what the user reference is checked against).
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      reportUnknown();
      continue;
    }
    bool ok = true;
    const int before = errors;
    if (key == "a_min") {
      const double v = mvString::tokenToDouble(value, ok);
      if (ok && v > 0.0) {
        a_min = v;
      } else {
        logError() << "  unallowed value for parameter 'a_min'" << value;
        logError() << "    'amin' should be a positive number";
        ++errors;
      }
    } else if (key == "bc_file") {
      if (!fileValue(key, value, bc_file)) ++errors;
    } else if (key == "default_bc") {
      default_bc_given = true;
      const std::int32_t v = mvString::tokenToInt(value, ok);
      if (ok && v < 0) {
        default_bc = v;
      } else {
        logError() << "  unallowed value for parameter 'default_bc'" << value;
        logError() << "    'default_bc' should be negative";
        ++errors;
      }
    } else if (key == "mesh_file") {
      if (!fileValue(key, value, mesh_file)) ++errors;
    } else if (key == "overwrite") {
      const std::int32_t v = mvString::tokenToInt(value, ok);
      if (ok && (v == 0 || v == 1)) {
        over_write = v == 1;
      } else {
        logError() << "  unallowed value for parameter 'overwrite'" << value;
        logError() << "    allowed values for parameter 'overwrite'";
        logError() << "    - 0\t do not overwrite existing files";
        logError() << "    - 1\t please overwrite existing files";
        ++errors;
      }
    } else if (key == "topo_file") {
      topography = true;
      if (!fileValue(key, value, topo_file)) ++errors;
    } else if (key == "topo_option") {
      topography = true;
      const std::string v = mvString::toLower(value);
      if (v == "min" || v == "max" || v == "mean") {
        topo_option = v;
      } else {
        logError() << "  unallowed value for parameter 'topo_option'" << value;
        logError() << "    allowed values for parameter 'topo_option'";
        logError() << "    'min'\tno building exchange";
        logError() << "    'max'\tcell_average building exchange";
        logError() << "    'mean'\tcell_average building exchange";
        ++errors;
      }
    } else if (key == "write_logs") {
      const std::int32_t v = mvString::tokenToInt(value, ok);
      if (ok && (v == 0 || v == 1)) {
        write_logs = v == 1;
      } else {
        logError() << "  unallowed value for parameter 'write_logs'" << value;
        logError() << "    allowed values for parameter 'write_logs'";
        logError() << "    - 0\t do not write log files";
        logError() << "    - 1\t write log files";
        ++errors;
      }
    } else {
      reportUnknown();
    }
    if (errors > before) file.reportLine(mvFile::input_converter_file);
  }
  file.close();
  if (errors > 0) {
    logError() << "  Unallowed value(s) in parameter file";
    logFatal(loc_read_refused);
  }
  return false;
}

bool mvConverterParam::checkConsistency() {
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
  out << "a_min\t" << mvString::numberToStr(a_min, 'e', 15) << "\n";
  out << "bc_file\t" << bc_file << "\n";
  out << "default_bc\t" << default_bc << "\n";
  out << "mesh_file\t" << mesh_file << "\n";
  out << "overwrite\t" << (over_write ? "1" : "0") << "\n";
  if (topography) {
    out << "topo_file\t" << topo_file << "\n";
    out << "topo_option\t" << topo_option << "\n";
  } else {
    out << "topo_file\ttopography correction not activated = no file defined\n";
    out << "topo_option\ttopography correction not activated = no option defined\n";
  }
  out.close();
  if (out.fail()) {
    logError() << "    Can't create file " << mvFile::log_input_conv_file;
    logFatal(loc_write_log);
  }
  return 0;
}
