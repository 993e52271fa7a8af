#include <iostream>
#include <string>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvProgram.h"
#include "murvPostProcess/mvPostProcessParam.h"
#include "murvPostProcess/mvPostProcessPipeline.h"

namespace {

constexpr const char* unit_path = "src\\murvPostProcess\\main";
constexpr mvSourceLoc loc_read_param{unit_path, "main", 95};
constexpr mvSourceLoc loc_write_param{unit_path, "main", 117};
constexpr mvSourceLoc loc_compute_max{unit_path, "main", 130};
constexpr mvSourceLoc loc_compute_submersion{unit_path, "main", 141};

void printCreatedFiles() {
  std::cout << "  ['output/ResultHydro_Max.txt' and 'output/ResultHydro_DateOfMax.txt'] and/or SubmersionDurations.txt"
            << '\n';
}

const mvProgram::Texts texts{
    "murvPostProcess",
    " should receive exactly 1 parameter, received ",
    ".",
    "the 'primary_files' folder",
    "  murvPostProcess processes the simulation results to compute things such as maximum values or submersion "
    "durations",
    "PARAMETERS :",
    "  The parameter can be:",
    "the 'input' and 'output' folders",
    &mvProgram::to_options,
    printCreatedFiles,
};

int runPostProcess(int argc, char** argv) {
  int status = 0;
  // Results that a stopped hot start left partly set aside would make tables of neither run.
  mvIO* io = mvProgram::startTool(argc, argv, texts, mvFile::log_postprocess_file, status, true);
  if (!io) return status;

  mvPostProcessParam* param = new mvPostProcessParam(io);

  mvProgram::setPhase("reading the parameters");
  logInfo() << "Importing post process parameters from file:" << mvFile::input_postprocess_file;
  if (param->readInputFile()) {
    logError() << "Failure while reading port process parameters from file" << mvFile::input_postprocess_file;
    logFatal(loc_read_param);
  }
  logInfo() << "...done";

  // KEEP: "writting" in these lines, as users and scripts match them
  logInfo() << "Writting post process parameters into file:" << io->absolutePath(mvFile::log_input_postproc_file);
  if (param->writeLog()) {
    logError() << "Failure while writting postprocess parameters into file" << mvFile::log_input_postproc_file;
    logFatal(loc_write_param);
  }
  logInfo() << "...done";

  // Per-cell tables of millions of cells: large pages spare most of the first touches.
  mvPlatform::prepareLargeHeap();
  mvPostProcessPipeline* pipeline = new mvPostProcessPipeline(io, param);

  const bool max = param->getComputeMax();
  const bool submersions = param->getFirstSubmersion() || param->getSubmersionDurations() != "none";
  // A run that writes no table would otherwise end as a complete one, without a word.
  if (!max && !submersions) {
    const mvMessage& warning = logWarn();
    warning << mvFile::input_postprocess_file;
    if (param->gaveNoKey()) warning << "is empty or holds only comments: every key keeps its default, and";
    warning << "asks for nothing to compute (compute_max 0, first_submersion 0, submersion_durations none):"
            << "no table is written";
  }
  mvProgram::setPhase("computing the maxima");
  if (max && pipeline->computeMax()) {
    logError() << "Failure while computing max";
    logFatal(loc_compute_max);
  }
  mvProgram::setPhase("computing the submersion durations");
  if (submersions && pipeline->computeSubmersions()) {
    logError() << "Failure while computing submersion durations";
    logFatal(loc_compute_submersion);
  }
  // The log stays open to the end (every line is flushed); a line it lost makes no success.
  return mvMessage::logFailed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return mvProgram::run(texts.name, runPostProcess, argc, argv); }
