/*
 * Entry point of the zone tool: main hands runZone to mvProgram::run, and runZone starts the tool,
 * builds the mesh, then has the zone pipeline read its input, assign the cells and edges, and
 * compute the parameters, in that order. Each phase is first named through setPhase. A mesh build
 * failure is fatal; a pipeline failure logs the step and returns 1; success logs the warning count
 * and returns closeLog's status.
 */
#include <iostream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvProgram.h"
#include "murvZone/mvZonePipeline.h"

namespace {

// Source location handed to logFatal when the mesh fails to build.
constexpr mvSourceLoc loc_build_mesh{"src/murvZone/main", "main", 92};

void printCreatedFiles() {
  std::cout << "  A text file in the 'input' folder which name is defined automatically" << '\n';
}

// The fields are filled by position, so their order must match the declaration of
// mvProgram::Texts; printCreatedFiles is passed as a callback.
const mvProgram::Texts texts{
    "murvZone",
    " should receive exactly 1 parameter, received ",
    ".",
    "the 'primary_files' and 'input' folders",
    "  murvZone uses the geometry processed by murvConverter to generate spatially distributed hydrodynamic "
    "parameters over the computational mesh",
    "PARAMETERS :",
    "  The parameter can be:",
    "the 'primary_files' folder",
    &mvProgram::colon_options,
    printCreatedFiles,
};

int runZone(int argc, char** argv) {
  int status = 0;
  mvIO* io = mvProgram::startTool(argc, argv, texts, mvFile::log_zone_file, status);
  // A null mvIO ends the run with the status that startTool set.
  if (!io) return status;
  mvProgram::finishInterruptedMapSets(*io, texts.name);

  mvProgram::setPhase("building the mesh");
  logInfo() << "Read the mesh";
  mvMesh* mesh = new mvMesh(io);
  logInfo() << "...done";
  // A true result from build() is treated as a failure.
  if (mesh->build()) {
    logError() << "Error while building mesh";
    logFatal(loc_build_mesh);
  }

  mvZonePipeline* zone_pipeline = new mvZonePipeline(mesh, io);
  mvProgram::setPhase("reading the zones");
  if (zone_pipeline->readInput()) {
    logError() << "failure during zone_pipeline->readInput()";
    return 1;
  }
  mvProgram::setPhase("assigning the cells to the zones");
  // assignElements is compared with 0 while the other steps are tested as truth values; all three
  // treat nonzero as failure.
  if (zone_pipeline->assignElements() != 0) {
    logError() << "failure during zone_pipeline->assignElements()";
    return 1;
  }
  mvProgram::setPhase("writing the parameter maps");
  if (zone_pipeline->computeParam()) {
    logError() << "failure during zone_pipeline->computeParam()";
    return 1;
  }

  logInfo() << "Done";
  logEmpt() << "Zone ran with " << mvMessage::nb_warn << " warning(s)";
  // The value from closeLog becomes the exit status through mvProgram::run.
  return mvProgram::closeLog();
}

}  // namespace

int main(int argc, char** argv) { return mvProgram::run(texts.name, runZone, argc, argv); }
