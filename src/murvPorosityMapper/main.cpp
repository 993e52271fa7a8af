#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvProgram.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPorosityMapper/mvPorosityMapperPipeline.h"

namespace {

const char* const unit_path = "src\\murvPorosityMapper\\main";
constexpr mvSourceLoc loc_read{unit_path, "main", 97};
constexpr mvSourceLoc loc_consistency{unit_path, "main", 108};
constexpr mvSourceLoc loc_write{unit_path, "main", 119};
constexpr mvSourceLoc loc_build_mesh{unit_path, "main", 131};

}  // namespace

int main(int argc, char** argv) {
  mvPlatform::setErrorMode();
  const int status = mvProgram::handleArguments(argc, argv, mvProgram::version, mvProgram::printConverterUsage,
                                                mvProgram::printConverterHelp);
  if (status >= 0) return status;
  const std::string arg = argv[1];
  mvIO* io = mvProgram::openSimulationFolder(arg, mvFile::log_porositymapper_file);

  mvProgram::logVersionAndCommandLine(argv[0], arg);

  mvPorosityMapperParam* param = new mvPorosityMapperParam(io);

  logInfo() << "Importing porosity mapper parameters from file:" << mvFile::input_porosity_mapper_file;
  if (param->readInputFile(mvFile::input_porosity_mapper_file)) {
    // KEEP: the converter's class in the failure line, as the program has always written it;
    // the next line says which program and file
    logError() << "Failure during mvConverterParam::read";
    logError() << "  murvPorosityMapper stops: a value of" << mvFile::input_porosity_mapper_file << "is refused";
    logFatal(loc_read);
  }
  logInfo() << "...done";

  logInfo() << "Check input parameters consistency";
  if (!param->checkConsistency()) {
    logError() << "  incoherence detected.";
    logFatal(loc_consistency);
  }

  // KEEP: "Writting", and the converter's class in the failure line, as the program has always
  // written them
  logInfo() << "Writting porosity mapper parameters into file:"
            << io->absolutePath(mvFile::log_input_porosity_mapper_file);
  if (param->writeLog(mvFile::log_input_porosity_mapper_file)) {
    logError() << "Failure during mvConverterParam::write";
    logFatal(loc_write);
  }
  logInfo() << "...done";

  logInfo() << "Import mesh";
  mvMesh* mesh = new mvMesh(io);
  if (mesh->build()) {
    logError() << "Error while building mesh";
    logFatal(loc_build_mesh);
  }
  logInfo() << "...done";

  mvPorosityMapperPipeline* pipeline = new mvPorosityMapperPipeline(io, param, mesh);
  pipeline->init();
  pipeline->mapPorosity(param->getModel());

  logEmpt() << "Porosity mapper ran with " << mvMessage::nb_warn << " warning(s)";
  return mvProgram::closeLog();
}
