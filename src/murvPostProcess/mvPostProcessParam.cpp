/*
 * Reads the post-processing parameters and echoes them to a log file. readInputFile hands each key
 * and value to the parameter-file reader's callback, which looks the key up in key_table and calls
 * that row's setter. Each setter parses and checks its text, stores it (texts lower-cased), and on
 * a refused value logs the allowed ones and returns true. keys_given counts the known keys met, so
 * gaveNoKey can tell an empty file from one that was read. main calls readInputFile, then
 * writeLog, which writes the values held after the read, defaults included.
 */
#include "murvPostProcess/mvPostProcessParam.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvKeyTable.h"
#include "common/mvMessage.h"
#include "common/mvParameterFile.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

// Source locations that the fault reports and logFatal name when reading or logging fails.
constexpr const char* unit_path = "src\\murvPostProcess\\mvPostProcessParam";
constexpr mvSourceLoc loc_read_open{unit_path, "readInputFile", 100};
constexpr mvSourceLoc loc_read_values{unit_path, "readInputFile", 167};
constexpr mvSourceLoc loc_write_log{unit_path, "writeLog", 353};

// The keys in the order the reader compares them.
const mvKeySetter<mvPostProcessParam> key_rows[] = {
    {"compute_max", &mvPostProcessParam::setcomputeMax},
    {"first_submersion", &mvPostProcessParam::setFirstSubmersion},
    {"h_min", &mvPostProcessParam::setHmin},
    {"input_format", &mvPostProcessParam::setInputFormat},
    {"input_max", &mvPostProcessParam::setInputMax},
    {"input_submersion", &mvPostProcessParam::setInputSubmersion},
    {"submersion_durations", &mvPostProcessParam::setSubmersionDurations},
};
// Built once from key_rows: find maps a key text to its row, or null for an unknown key, and
// keys() gives the list that acceptedKeys returns.
constexpr mvKeyTable<mvKeySetter<mvPostProcessParam>> key_table(key_rows);

}  // namespace

mvPostProcessParam::mvPostProcessParam(mvIO* io) : io(io) {
  const mvMessage& m = logInfo();
  m << "Simulation folder: " << io->getFolder();
  m.stream() << '\n';  // an empty line on the console only
}

// Returns false as soon as readSwitch accepts the text; any other text is refused, after the
// allowed values are listed.
bool mvPostProcessParam::setcomputeMax(const std::string& value) {
  if (mvParameterFile::readSwitch(value, compute_max)) return false;
  logError() << "  unallowed value for parameter 'compute_max'" << value;
  logError() << "    allowed values for parameter 'compute_max'";
  logError() << "    - 0\tno computation maximums";
  logError() << "    - 1\tcompute the maximums";
  return true;
}

bool mvPostProcessParam::setFirstSubmersion(const std::string& value) {
  if (mvParameterFile::readSwitch(value, first_submersion)) return false;
  logError() << "  unallowed value for parameter 'first_submersion'" << value;
  logError() << "    allowed values for parameter 'first_submersion'";
  logError() << "    - 0\tno computation of first submersion date";
  logError() << "    - 1\tcompute the date of first submersion";
  return true;
}

// h_min holds the converted text even when it is refused. Zero is accepted: the submersion
// computation counts a cell as wet only when its depth is strictly above h_min, so with 0.01 a
// depth of exactly 0.01 is dry, and with 0 any positive depth is wet.
bool mvPostProcessParam::setHmin(const std::string& value) {
  bool ok = true;
  h_min = mvString::tokenToDouble(value, ok);
  // "nan" and "inf" convert, but no depth is ever above them: every cell would stay dry.
  if (ok && std::isfinite(h_min) && h_min >= 0.0) return false;
  logError() << "  unallowed value for parameter 'h_min'" << value;
  logError() << "    'h_min' should be positive";
  return true;
}

bool mvPostProcessParam::setInputFormat(const std::string& value) {
  // The text is stored lower-cased, so "BIN" is accepted and later compared and echoed as "bin";
  // the pipeline's import compares with "txt" and "bin".
  input_format = mvString::toLower(value);
  if (mvParameterFile::isOneOf(input_format, {"bin", "txt"})) return false;
  logError() << "  invalid value for parameter 'input_format'" << value;
  logError() << "  Allowed values are:";
  logError() << "    'bin'\t use binary output to compute max";
  logError() << "    'txt'\t use txt output to compute max";
  return true;
}

bool mvPostProcessParam::setInputMax(const std::string& value) {
  input_max = mvString::toLower(value);
  // These are the three kinds the text import recognises; "all" reads both ResultHydro and
  // ResultTime maps.
  if (mvParameterFile::isOneOf(input_max, {"all", "resulttime", "resulthydro"})) return false;
  logError() << "  invalid value for parameter 'input_max'" << value;
  logError() << "  Allowed values are:";
  logError() << "    'all'\t Compute the maximum values for both ResultHydro**.txt and ResultTime**.txt files";
  logError() << "    'resulttime'\t  Compute the maximum values maps for ResultTime**.txt files only";
  logError() << "    'resulthydro'\t Compute the maximum values maps for ResultHydro**.txt files only";
  return true;
}

bool mvPostProcessParam::setInputSubmersion(const std::string& value) {
  input_submersion = mvString::toLower(value);
  if (mvParameterFile::isOneOf(input_submersion, {"all", "resulttime", "resulthydro"})) return false;
  logError() << "  invalid value for parameter 'input_submersion'" << value;
  logError() << "  Allowed values are:";
  logError() << "    'all'\t Compute the submersion maps for both ResultHydro**.txt and ResultTime**.txt files";
  logError() << "    'resulttime'\t  Compute the submersion maps for ResultTime**.txt files only";
  logError() << "    'resulthydro'\t Compute the submersion maps for ResultHydro**.txt files only";
  return true;
}

bool mvPostProcessParam::setSubmersionDurations(const std::string& value) {
  submersion_durations = mvString::toLower(value);
  // main asks for the submersion computation for any value but "none", or when first_submersion is
  // set.
  if (mvParameterFile::isOneOf(submersion_durations, {"none", "max", "total", "all"})) return false;
  logError() << "  invalid value for parameter 'submersion_durations'" << value;
  logError() << "  Allowed values are:";
  logError() << "    'none'\t no computation of submersion durations";
  logError() << "    'max'\t compute the maximum submersion durations";
  logError() << "    'total'\t compute the total submersion durations";
  logError() << "    'all'\t compute both the maximum and total submersion durations";
  return true;
}

// The static local is built on the first call only; later calls return the same list.
const std::vector<std::string>& mvPostProcessParam::acceptedKeys() {
  static const std::vector<std::string> keys = key_table.keys();
  return keys;
}

// keys_given is reset so that each read counts only its own keys. The callback counts a known key
// before its setter runs, so a refused value still counts as given. Unknown keys are returned as
// unknownKey for the reader to report; whether a refusal stops the run follows from the returned
// value, which main treats as a failure when true.
bool mvPostProcessParam::readInputFile() {
  const mvParameterFile::Faults faults{mvFile::input_postprocess_file, loc_read_open, loc_read_values,
                                       mvParameterFile::UnknownKeyLine::dashLine, false};
  keys_given = 0;
  return mvParameterFile::readKeys(io->absolutePath(mvFile::input_postprocess_file), faults,
                                   [this](const std::string& key, const std::string& value) {
                                     const mvKeySetter<mvPostProcessParam>* row = key_table.find(key);
                                     if (!row) return mvParameterFile::Taken::unknownKey;
                                     ++keys_given;
                                     return (this->*row->set)(value) ? mvParameterFile::Taken::refused
                                                                     : mvParameterFile::Taken::yes;
                                   });
}

// The keys are written in key_table order, one per line as key, tab, value; switches are written
// as 1 or 0 and h_min in 'e' notation with 15 digits.
bool mvPostProcessParam::writeLog() {
  std::ofstream out;
  mvPlatform::openOut(out, io->absolutePath(mvFile::log_input_postproc_file));
  // Both failures end in logFatal, so the closing return is reached only after a complete write.
  if (!out.is_open()) {
    logError() << "    Can't create file " << mvFile::log_input_postproc_file;
    logFatal(loc_write_log);
  }
  out << "compute_max" << '\t' << (compute_max ? "1" : "0") << '\n';
  out << "first_submersion" << '\t' << (first_submersion ? "1" : "0") << '\n';
  out << "h_min" << '\t' << mvString::numberToStr(h_min, 'e', 15) << '\n';
  out << "input_format" << '\t' << input_format << '\n';
  out << "input_max" << '\t' << input_max << '\n';
  out << "input_submersion" << '\t' << input_submersion << '\n';
  out << "submersion_durations" << '\t' << submersion_durations << '\n';
  out.close();
  // A disk that fills up while writing is as much a failure as a file that cannot be created.
  if (out.fail()) {
    mvPlatform::noteFailure(mvFile::log_input_postproc_file);
    logError() << "    Can't create file " << mvFile::log_input_postproc_file;
    logFatal(loc_write_log);
  }
  return false;
}
