/*
 * Reads the porosity mapper's parameter file into two lowercased settings, input and model, checks
 * them, and writes them back as a log. readInputFile hands each key to the setter that key_table
 * names for it; a setter returns true to refuse its value. getPorosityMaps looks the stored model
 * up in the model table on every call, so setModel and the rest of the program judge the same
 * lowercased name. writeLog ends the run through logFatal when its file cannot be opened or
 * written.
 */
#include "murvPorosityMapper/mvPorosityMapperParam.h"

#include <fstream>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvKeyTable.h"
#include "common/mvMessage.h"
#include "common/mvParameterFile.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {
constexpr const char* unit_path = "src\\murvPorosityMapper\\mvPorosityMapperParam";
constexpr mvSourceLoc loc_read_open{unit_path, "readInputFile", 61};
constexpr mvSourceLoc loc_read_refused{unit_path, "readInputFile", 129};
constexpr mvSourceLoc loc_write_log{unit_path, "writeLog", 149};

// The keys in the order the reader compares them.
const mvKeySetter<mvPorosityMapperParam> key_rows[] = {
    {"input", &mvPorosityMapperParam::setInput},
    {"model", &mvPorosityMapperParam::setModel},
};
constexpr mvKeyTable<mvKeySetter<mvPorosityMapperParam>> key_table(key_rows);
}  // namespace

mvPorosityMapperParam::mvPorosityMapperParam(mvIO* io) : io(io) {
  const mvMessage& m = logInfo();
  m << "Simulation folder: " << io->getFolder();
  // One empty line on the console only.
  m.stream() << "\n";
}

const std::vector<std::string>& mvPorosityMapperParam::acceptedKeys() {
  // Built once, on the first call, from the same table the reader uses, so the list always matches
  // the keys it accepts.
  static const std::vector<std::string> keys = key_table.keys();
  return keys;
}

bool mvPorosityMapperParam::readInputFile(std::string name) {
  // A refused value stops the reading at once; main then ends the run.
  const mvParameterFile::Faults faults{name, loc_read_open, loc_read_refused, mvParameterFile::UnknownKeyLine::atLine,
                                       true};
  return mvParameterFile::readKeys(io->absolutePath(name), faults, key_table, *this);
}

bool mvPorosityMapperParam::setInput(const std::string& value) {
  // Stored lowercased before the check, so "Raster" or "FOOTPRINT" is accepted; a refused value is
  // still stored.
  input = mvString::toLower(value);
  if (input == "footprint" || input == "raster") return false;
  logError() << "  Invalid value for parameter 'input'" << value;
  logError() << "    allowed values for the 'input' parameter are";
  logError() << "    - footprint\tInput file for buildings contains the building footprints";
  logError() << "    - raster\tInput file for building is a raster";
  return true;
}

bool mvPorosityMapperParam::setModel(const std::string& value) {
  model = mvString::toLower(value);
  // Any name whose model row has porosity maps is accepted; a name with no row, or a row whose
  // maps are none, is refused.
  if (getPorosityMaps() != mvPorosityMaps::none) return false;
  logError() << "  Invalid value for parameter 'model_hyp'" << value;
  logError() << "    allowed values for the 'model_hyp' parameter are";
  for (const mvModelRow* row : mvModels::byName())
    if (row->porosity_maps != mvPorosityMaps::none)
      logError() << std::string("    - ") + row->name + "\t" + row->mapper_description;
  // The lines above call the key by the solver's name for it.
  logError() << "    the key of" << mvFile::input_porosity_mapper_file
             << "is 'model': the porosity model whose maps murvPorosityMapper writes";
  return true;
}

mvPorosityMaps mvPorosityMapperParam::getPorosityMaps() const {
  const mvModelRow* row = mvModels::find(model);
  return row != nullptr ? row->porosity_maps : mvPorosityMaps::none;
}

// The model has no default a study could mean: a file without it is refused here, before the
// buildings are read, rather than at the mapping step.
bool mvPorosityMapperParam::checkConsistency() {
  // Only the literal value "none" is refused here; unknown names were already refused by setModel
  // while reading.
  if (model != "none") return true;
  std::vector<std::string> lines;
  for (const mvModelRow& row : mvModels::rows())
    if (row.porosity_maps != mvPorosityMaps::none) lines.push_back(std::string("'model ") + row.name + "'");
  std::string choice;
  for (std::size_t i = 0; i < lines.size(); ++i)
    choice += (i == 0 ? "" : i + 1 == lines.size() ? " or " : ", ") + lines[i];
  logError() << "  " + mvFile::input_porosity_mapper_file << "names no porosity model: add the line " + choice;
  return false;
}

bool mvPorosityMapperParam::writeLog(std::string name) {
  std::ofstream out;
  mvPlatform::openOut(out, io->absolutePath(name));
  if (!out.is_open()) {
    logError() << "    Can't create file " << name;
    logFatal(loc_write_log);
  }
  out << "model\t" << model << "\n";
  out << "input\t" << input << "\n";
  out.close();
  // Closing flushes the buffered lines, so a failed write shows only here, not at the open check
  // above.
  if (out.fail()) {
    mvPlatform::noteFailure(name);
    logError() << "    Can't create file " << name;
    logFatal(loc_write_log);
  }
  return false;
}
