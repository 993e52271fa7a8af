#include "murvPorosityMapper/mvPorosityMapperParam.h"

#include <fstream>
#include <vector>

#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {
const char* const unit_path = "src\\murvPorosityMapper\\mvPorosityMapperParam";
constexpr mvSourceLoc loc_read_open{unit_path, "readInputFile", 61};
constexpr mvSourceLoc loc_read_refused{unit_path, "readInputFile", 129};
constexpr mvSourceLoc loc_write_log{unit_path, "writeLog", 149};
}  // namespace

mvPorosityMapperParam::mvPorosityMapperParam(mvIO* io) : io(io) {
  const mvMessage& m = logInfo();
  m << "Simulation folder: " << io->getFolder();
  // One empty line on the console only.
  m.stream() << "\n";
}

bool mvPorosityMapperParam::readInputFile(std::string name) {
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(name));
  if (!in.is_open()) {
    logError() << "  Unable to open:" << name;
    logFatal(loc_read_open);
  }
  int errors = 0;
  int line_number = 0;
  std::string line;
  std::vector<std::string> pieces;
  while (mvIO::nextLine(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#' || line[0] == '=') continue;
    mvString::splitWhiteSpace(line, pieces);
    if (pieces.size() != 2) {
      logError() << "  line" << line_number << "is misformatted:" << line;
      logError() << "    expected 2 elements : 1 parameter name and 1 parameter value";
      ++errors;
      continue;
    }
    const std::string key = mvString::toLower(pieces[0]);
    const std::string value = mvString::toLower(pieces[1]);
    if (key == "model") {
      model = value;
      if (value != "sp" && value != "dip" && value != "ddp") {
        logError() << "  Invalid value for parameter 'model_hyp'" << pieces[1];
        logError() << "    allowed values for the 'model_hyp' parameter are";
        logError() << "    - ddp\tDepth Dependant Porosity model";
        logError() << "    - dip\tDual Integral Porosity model";
        logError() << "    - sp\tSingle Porosity model";
        return true;
      }
    } else if (key == "input") {
      input = value;
      if (value != "footprint" && value != "raster") {
        logError() << "  Invalid value for parameter 'input'" << pieces[1];
        logError() << "    allowed values for the 'input' parameter are";
        logError() << "    - footprint\tInput file for buildings contains the building footprints";
        logError() << "    - raster\tInput file for building is a raster";
        return true;
      }
    } else {
      logError() << " Unknown parameter at line" << line_number << ":" << pieces[0];
      ++errors;
    }
  }
  if (errors != 0) {
    logError() << "  Unallowed value(s) in parameter file";
    logFatal(loc_read_refused);
  }
  return false;
}

bool mvPorosityMapperParam::checkConsistency() { return true; }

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
  if (out.fail()) {
    logError() << "    Can't create file " << name;
    logFatal(loc_write_log);
  }
  return false;
}
