#include <iostream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvProgram.h"
#include "murvZone/mvZonePipeline.h"

namespace {

constexpr mvSourceLoc loc_build_mesh{"src/murvZone/main", "main", 92};

void printUsage(int argc) {
  std::cerr << "murvZone should receive exactly 1 parameter,"
            << " received " << (argc - 1) << "." << std::endl;
  std::cerr << "  The parameter can be:" << std::endl;
  std::cerr << "    the path of the simulation folder (containing the 'primary_files' and 'input' folders)"
            << std::endl;
  std::cerr << "    -h or --help : displays the help menu" << std::endl;
  std::cerr << "    -v or --version : show the version of the program" << std::endl;
}

void printHelp() {
  std::cout << std::endl;
  std::cout << "DESCRIPTION :" << std::endl;
  std::cout << "  murvZone uses the geometry processed by murvConverter to generate spatially distributed "
               "hydrodynamic parameters over the computational mesh"
            << std::endl;
  std::cout << std::endl;
  std::cout << "PARAMETERS :" << std::endl;
  std::cout << "  murvZone should receive exactly 1 parameter" << std::endl;
  std::cout << "  The parameter can be:" << std::endl;
  std::cout << "    the path of the simulation folder (containing the 'primary_files' folder)" << std::endl;
  std::cout << "    -h or --help : show this message" << std::endl;
  std::cout << "    -v or --version : show the version of the program" << std::endl;
  std::cout << std::endl;
  std::cout << "CREATED FILES :" << std::endl;
  std::cout << "  A text file in the 'input' folder which name is defined automatically" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  mvPlatform::setErrorMode();
  const int status = mvProgram::handleArguments(argc, argv, mvProgram::version, printUsage, printHelp);
  if (status >= 0) return status;
  const std::string arg = argv[1];
  mvIO* io = mvProgram::openSimulationFolder(arg, mvFile::log_zone_file);

  mvProgram::logVersionAndCommandLine(argv[0], arg);

  logInfo() << "Read the mesh";
  mvMesh* mesh = new mvMesh(io);
  logInfo() << "...done";
  if (mesh->build()) {
    logError() << "Error while building mesh";
    logFatal(loc_build_mesh);
  }

  mvZonePipeline* zone_pipeline = new mvZonePipeline(mesh, io);
  if (zone_pipeline->readInput()) {
    logError() << "failure during zone_pipeline->readInput()";
    return 1;
  }
  if (zone_pipeline->assignElements() != 0) {
    logError() << "failure during zone_pipeline->assignElements()";
    return 1;
  }
  if (zone_pipeline->computeParam()) {
    logError() << "failure during zone_pipeline->computeParam()";
    return 1;
  }

  logInfo() << "Done";
  logEmpt() << "Zone ran with " << mvMessage::nb_warn << " warning(s)";
  return mvProgram::closeLog();
}
