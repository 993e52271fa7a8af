#include <iostream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvPlatform.h"
#include "common/mvProgram.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/mvParent.h"

namespace {

constexpr mvSourceLoc loc_build{"src\\murvSolver\\main", "main", 99};
constexpr mvSourceLoc loc_lock{"src\\murvSolver\\main", "main", 63};
constexpr mvSourceLoc loc_map_sets{"src\\murvSolver\\main", "main", 71};

// One run per study folder: two runs would empty each other's output folder and interleave
// their records in one binary result file. Taken before the folder is touched, so that a
// second run stops without removing the first one's log or results.
mvPlatform::RunLock holdFolder(const mvIO& io) {
  const std::string lockPath = io.absolutePath(mvFile::run_lock_file);
  const mvPlatform::RunLock lock = mvPlatform::takeRunLock(lockPath);
  if (lock.result == mvPlatform::RunLock::held) {
    logError() << "The simulation folder" << io.getFolder() << "is in use by another murvSolver run (process"
               << lock.holder << "). Wait for it to end; if no run is going on, remove the file" << lockPath;
    logFatal(loc_lock);
  }
  if (lock.result == mvPlatform::RunLock::failed) {
    logError() << "Can't create the lock file" << lockPath << "that holds the simulation folder for this run";
    mvIO::reportNotAFile(lockPath);
    logFatal(loc_lock);
  }
  return lock;
}

// An END announcement: the console gets one more empty line, the log file does not.
void announceEnd(const char* text) { (logInfo() << text).stream() << '\n'; }

// The lock of an earlier run that did not end, taken over: its results may be incomplete.
void sayLockTakenOver(const mvPlatform::RunLock& lock) {
  if (lock.result != mvPlatform::RunLock::takenOver) return;
  const mvMessage& warning = logWarn();
  warning << "The lock file" << mvFile::run_lock_file << "of an earlier run that did not end";
  if (lock.holder != 0) warning << "(process" << lock.holder << ")";
  warning << "is taken over: its results in" << mvFile::output_folder << "may be incomplete";
}

// MESH BUILDING: the processed geometry and, when asked, the discharge sections.
mvMesh* buildMesh(mvIO* io, const mvSolverParam& param) {
  mvProgram::setPhase("building the mesh");
  logInfo() << "BEGIN MESH BUILDING";
  logInfo() << "Creating the mesh";
  mvMesh* mesh = new mvMesh(io);
  logEmpt() << "        ...done";
  // The run reads the geometry file into flat tables: it never needs an object per element.
  if (mesh->build(mvMesh::Form::tables)) {
    logError() << "Error while building mesh";
    logFatal(loc_build);
  }
  if (param.getHasQsection()) {
    logInfo() << "Reading q sections";
    mesh->readQSections();
    logEmpt() << "...done";
  }
  announceEnd("END MESH BUILDING");
  return mesh;
}

// MODEL BUILDING: the flow model that model_hyperb names.
mvParent* buildModel(mvSolverParam* param, mvIO* io) {
  mvProgram::setPhase("building the model");
  logInfo() << "BEGIN MODEL BUILDING";
  logInfo() << "Hyperbolic model creation";
  mvParent* model = mvParent::create(param, io);
  logInfo() << "...done";
  announceEnd("END MODEL BUILDING");
  return model;
}

// The models of the registry, one line each: name, description, the schemes it computes and
// what else it offers. Scripts and benches take the list of models from here.
void printModels() {
  std::cout << std::endl;
  std::cout << "MODELS (keyword model_hyperb) :" << std::endl;
  for (const mvModelRow& row : mvModels::rows()) {
    std::string line = "  " + mvModels::paddedName(row) + " : " + row.description + "; num_scheme";
    const char* separator = " ";
    for (const mvScheme& s : mvModels::schemes()) {
      if ((row.schemes & s.bit) == 0) continue;
      line += separator + std::string(s.name);
      separator = " or ";
    }
    if (row.hot_start) line += "; hot start";
    if (row.porosity_maps != mvPorosityMaps::none) line += "; porosity maps of murvPorosityMapper";
    std::cout << line << std::endl;
  }
}

void printCreatedFiles() {
  std::cout << "  '" << mvFile::output_boundary_fluxes_file << "' and '" << mvFile::output_hydro_map_file_root
            << "*.txt' and '" << mvFile::output_transport_map_file_root << "*.txt'" << std::endl;
  printModels();
}

// KEEP: the blanks in the usage's -v line, as the program has always written it.
constexpr mvProgram::OptionLines options{mvProgram::to_options.usage_help,
                                         "    -v or     --version to show the version of the program",
                                         mvProgram::to_options.help_help, mvProgram::to_options.help_version};

const mvProgram::Texts texts{
    "murvSolver",
    " should receive only 1 parameter and received ",
    ".",
    "the 'input' folder",
    "  murvSolver is the computational engine that solves the governing equations. \n  It uses the files "
    "generated by murvConverter and murvZone as inputs, plus additional input files that can be manually edited.",
    "PARAMETERS :",
    "  The parameter can be:",
    "the 'input' folder",
    &options,
    printCreatedFiles,
};

int runSolver(int argc, char** argv) {
  mvPlatform::setErrorMode();
  const int status = mvProgram::handleArguments(argc, argv, texts);
  if (status >= 0) return status;
  const std::string arg = argv[1];
  const mvPlatform::RunLock lock = holdFolder(mvIO(arg));
  mvIO* io = mvProgram::openSimulationFolder(arg, mvFile::log_solver_file);

  logInfo() << "Command line:" << std::string(argv[0]) + " " + arg;
  logInfo() << "Running version : " << mvProgram::version;
  sayLockTakenOver(lock);
  // Maps that a tool was stopped while writing or renaming would be read partly of two runs.
  mvProgram::refuseInterruptedMapSets(*io, loc_map_sets);

  // INIT: run parameters, probes and extraction times.
  mvProgram::setPhase("reading the run parameters");
  logInfo() << "BEGIN INIT";
  mvSolverParam* param = new mvSolverParam(io);
  param->readParameters();
  announceEnd("END INIT");

  mvMesh* mesh = buildMesh(io, *param);
  mvParent* model = buildModel(param, io);

  // A hot start continues from earlier results; any other run starts with an empty output folder.
  // hotstart_time with a model that has no hot start was refused with the parameters.
  model->importAttributesFromSolverParam(param);

  // The model reads and checks every input first; only then does it empty the output folder (or,
  // on a hot start, set the earlier maps after t_0 aside) and create its result files, so that a
  // run refused for an input leaves the earlier results as they were.
  mvProgram::setPhase("initialising the model");
  logInfo() << "BEGIN MODEL INITIALIZATION";
  if (model->init(mesh)) {
    logError() << "Error while initialising the model";
    return 1;
  }
  announceEnd("END MODEL INITIALIZATION");
  // The model holds flat copies of all it needs; it freed the mesh elements once they were made.
  delete param;
  delete mesh;

  mvProgram::setPhase("computing");
  logInfo() << "BEGIN MODEL COMPUTATION";
  if (model->execute()) {
    // KEEP: the text of a failed initialisation, which scripts match for any failed run; the next
    // line says which phase failed.
    logError() << "Error while initialising the model";
    logError() << "  the computation stopped (not the initialisation): the lines above give the cause";
    return 1;
  }
  announceEnd("END MODEL COMPUTATION");

  model->displayBiblio();

  logExit() << " Done";
  logEmpt() << "Solver ran with " << mvMessage::nb_warn << " warning(s)";
  return mvProgram::closeLog();
}

}  // namespace

int main(int argc, char** argv) { return mvProgram::run(texts.name, runSolver, argc, argv); }
