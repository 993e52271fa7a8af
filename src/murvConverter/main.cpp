/*
 * Runs the converter for one simulation folder: mvProgram::startTool opens the run, and a null
 * result ends it with the status it set. The parameters of input.conv are then read, checked and
 * echoed to their log. The mesh is imported, corrected, checked and logged, and the geometry file
 * is written last. The parameters come first because the mesh steps take their file names, default
 * code, topography option and a_min threshold from them. main only hands runConverter and the
 * program name to mvProgram::run.
 */
#include <iostream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvProgram.h"
#include "murvConverter/mvConverterParam.h"

namespace {

constexpr const char* unit_path = "src/murvConverter/main";
constexpr mvSourceLoc loc_read{unit_path, "main", 98};
constexpr mvSourceLoc loc_consistency{unit_path, "main", 104};
constexpr mvSourceLoc loc_write{unit_path, "main", 111};
constexpr mvSourceLoc loc_import{unit_path, "main", 120};
constexpr mvSourceLoc loc_topography{unit_path, "main", 128};
constexpr mvSourceLoc loc_mesh_logs{unit_path, "main", 138};

// Lists the one file the converter creates; it is the last entry of texts, given as a function
// rather than called here.
void printCreatedFiles() { std::cout << "  " << mvFile::input_geo_file << '\n'; }

// The same texts go to startTool and to mvProgram::run, which takes the program name from the
// first entry.
const mvProgram::Texts texts{
    "murvConverter",
    " should receive 1 parameter and received ",
    "",
    "the 'primary_files' folder",
    "  murvConverter processes the mesh so as to derive all the necessary numerical parameters prior to the "
    "computations",
    "PARAMETER :",
    "  The parameter can be::",  // KEEP: the double colon, as the help has always shown it
    "the 'primary_files' folder",
    &mvProgram::colon_options,
    printCreatedFiles,
};

// The converter's parameters: read, checked and echoed to their log file.
void readParameters(mvConverterParam& param, const mvIO& io) {
  mvProgram::setPhase("reading the parameters");
  logInfo() << "Importing converter parameters from file:" << mvFile::input_converter_file;
  // readInputFile returns true when a value was refused, so true here is the failure.
  if (param.readInputFile()) {
    logError() << "Failure during mvConverterParam::read";
    logFatal(loc_read);
  }
  logInfo() << "...done";

  logInfo() << "Check input parameters consistency";
  // The opposite sense from readInputFile: checkConsistency returns true when the settings agree.
  if (!param.checkConsistency()) {
    logError() << "  incoherence detected.";
    logFatal(loc_consistency);
  }

  // KEEP: "Writting", as users and scripts match the line
  logInfo() << "Writting converter parameters into file:" << io.absolutePath(mvFile::log_input_conv_file);
  // Any value other than 0 counts as a failure.
  if (param.writeLog() != 0) {
    logError() << "Failure during mvConverterParam::write";
    logFatal(loc_write);
  }
  logInfo() << "...done";
}

// The mesh: imported with its boundary codes, its topography corrected where asked, its quality
// checked and, where asked, its log tables written.
void processMesh(mvMesh& mesh, mvConverterParam& param) {
  mvProgram::setPhase("importing the mesh");
  logInfo() << "Import mesh";
  // The negative code travels widened with its sign.
  const std::uint64_t default_code = static_cast<std::uint64_t>(static_cast<std::int64_t>(param.getDefaultBc()));
  // The widening keeps the bits of the negative code: a default_bc of -5 becomes -5 as a 64-bit
  // signed value, then 2^64 - 5 as the unsigned code importGeometry takes.
  if (mesh.importGeometry(param.getMeshFileName(), param.getBcFileName(), default_code) != 0) {
    logError() << "Failure during mvMesh::importGeometry";
    logFatal(loc_import);
  }
  logInfo() << "...done";

  if (param.correctTopography()) {
    mvProgram::setPhase("correcting the topography");
    logInfo() << "Correcting topography";
    if (mesh.topographyCorrection(param.getTopoFileName(), param.getTopoOption()) != 0) {
      logError() << "Failure during importTopography";
      logFatal(loc_topography);
    }
    logInfo() << "...done";
  }

  mvProgram::setPhase("checking the mesh quality");
  logInfo() << "Check mesh quality";
  // a_min was accepted only above zero; it stays at its default of -1 when the key is absent.
  mesh.checkQuality(param.getAMin());
  logInfo() << "...done";

  if (param.getWriteLogs()) {
    mvProgram::setPhase("writing the mesh log files");
    logInfo() << "Write mesh log files";
    // A table that cannot be written completely ends the run rather than pass for a whole one.
    if (mesh.writeLog()) {
      logError() << "Failure during mvMesh::writeLog";
      logFatal(loc_mesh_logs);
    }
    logInfo() << "...done";
  }
}

int runConverter(int argc, char** argv) {
  int status = 0;
  mvIO* io = mvProgram::startTool(argc, argv, texts, mvFile::log_converter_file, status);
  if (!io) return status;

  // The constructor logs the simulation folder it reads from io.
  mvConverterParam* param = new mvConverterParam(io);

  readParameters(*param, *io);
  mvMesh* mesh = new mvMesh(io);
  processMesh(*mesh, *param);

  mvProgram::setPhase("writing the geometry file");
  logInfo() << "Writing output file:" << mvFile::input_geo_file;
  // The geometry file is given the names of input.conv and of the mesh and boundary-code files
  // that produced it.
  mesh->writeGeometryFile(mvFile::input_geo_file, mvFile::input_converter_file, param->getMeshFileName(),
                          param->getBcFileName());
  logInfo() << "...done";

  // nb_warn counts the warnings logged over the whole run.
  logEmpt() << "Converter ran with " << mvMessage::nb_warn << " warning(s)";
  // The status closeLog returns becomes the converter's exit status.
  return mvProgram::closeLog();
}

}  // namespace

int main(int argc, char** argv) { return mvProgram::run(texts.name, runConverter, argc, argv); }
