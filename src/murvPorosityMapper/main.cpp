/*
 * Runs the porosity mapper for one simulation folder. After startTool, it settles map sets left by
 * an interrupted run, then reads, checks and echoes input.pmap. It builds the mesh and hands the
 * parameters and mesh to the pipeline, which maps the porosity of the chosen model. The help
 * lists, for each model that has porosity maps, the files the mapper writes for it. main hands
 * runMapper and the program name to mvProgram::run.
 */
#include <iostream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvProgram.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPorosityMapper/mvPorosityMapperPipeline.h"

namespace {

constexpr const char* unit_path = "src\\murvPorosityMapper\\main";
constexpr mvSourceLoc loc_read{unit_path, "main", 97};
constexpr mvSourceLoc loc_consistency{unit_path, "main", 108};
constexpr mvSourceLoc loc_write{unit_path, "main", 119};
constexpr mvSourceLoc loc_build_mesh{unit_path, "main", 131};

// The maps each model with porosity maps gets, as the mapper writes them (model key of input.pmap).
void printCreatedFiles() {
  // Models whose porosity_maps is none are skipped; sp models list one cell file, and dip and ddp
  // models list a cell file and two edge files.
  for (const mvModelRow& row : mvModels::rows()) {
    switch (row.porosity_maps) {
      case mvPorosityMaps::none:
        continue;
      case mvPorosityMaps::sp:
        std::cout << "  model " << row.name << ": " << mvFile::input_sp_porosity_cell_file << std::endl;
        break;
      case mvPorosityMaps::dip:
        std::cout << "  model " << row.name << ": " << mvFile::input_dip_porosity_cell_file << ", "
                  << mvFile::input_dip_porosity_edge_bnd_file << ", " << mvFile::input_dip_porosity_edge_int_file
                  << std::endl;
        break;
      case mvPorosityMaps::ddp:
        std::cout << "  model " << row.name << ": " << mvFile::input_ddp_porosity_cell_file << ", "
                  << mvFile::input_ddp_porosity_edge_bnd_file << ", " << mvFile::input_ddp_porosity_edge_int_file
                  << std::endl;
        break;
    }
  }
}

const mvProgram::Texts texts{
    "murvPorosityMapper",
    " should receive 1 parameter and received ",
    "",
    "the 'primary_files' folder",
    "  murvPorosityMapper computes the porosity maps of the porosity models from building footprints or a raster "
    "of building heights over the processed mesh",
    "PARAMETER :",
    "  The parameter can be:",
    "the 'primary_files' folder",
    &mvProgram::colon_options,
    printCreatedFiles,
};

int runMapper(int argc, char** argv) {
  int status = 0;
  mvIO* io = mvProgram::startTool(argc, argv, texts, mvFile::log_porositymapper_file, status);
  if (!io) return status;
  // This comes before any parameter is read; the record heading mvTempFileSet writes names the
  // next murvPorosityMapper run as the one that undoes or finishes a stopped map set.
  mvProgram::finishInterruptedMapSets(*io, texts.name);

  mvPorosityMapperParam* param = new mvPorosityMapperParam(io);

  mvProgram::setPhase("reading the parameters");
  logInfo() << "Importing porosity mapper parameters from file:" << mvFile::input_porosity_mapper_file;
  // Unlike the converter, the mapper's reader is given the parameter file name; true means a value
  // was refused.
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
  // A nonzero result is the failure, as for the converter.
  if (param->writeLog(mvFile::log_input_porosity_mapper_file)) {
    logError() << "Failure during mvConverterParam::write";
    logFatal(loc_write);
  }
  logInfo() << "...done";

  mvProgram::setPhase("building the mesh");
  logInfo() << "Import mesh";
  mvMesh* mesh = new mvMesh(io);
  // The mesh is built here rather than imported, and a nonzero result is the failure.
  if (mesh->build()) {
    logError() << "Error while building mesh";
    logFatal(loc_build_mesh);
  }
  logInfo() << "...done";

  mvPorosityMapperPipeline* pipeline = new mvPorosityMapperPipeline(io, param, mesh);
  mvProgram::setPhase("mapping the porosity");
  // init is called before mapPorosity, and the model chosen in input.pmap selects which maps are
  // written.
  pipeline->init();
  pipeline->mapPorosity(param->getModel());

  logEmpt() << "Porosity mapper ran with " << mvMessage::nb_warn << " warning(s)";
  // The status closeLog returns becomes the mapper's exit status.
  return mvProgram::closeLog();
}

}  // namespace

int main(int argc, char** argv) { return mvProgram::run(texts.name, runMapper, argc, argv); }
