// The result files of a run: output\ emptied or, for a run that continues an earlier one, kept
// up to t_0; the binary result file, the probe and boundary series created (or continued) at
// set-up; and the stores of the maps and series at the storage times.

#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvHotStartOutput.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace out = mvModelOutput;

std::vector<std::string> mvFlowModel::binaryResultNames() const {
  std::vector<std::string> names = out::hydroBinaryNames(output.store_flag_kind);
  if (texts.porosity_columns && output.store_flag_kind == out::StoreFlag::all)
    mvPorosityModel::appendPorosityNames(names);
  return names;
}

void mvFlowModel::prepareOutputFolder() {
  if (!continuesEarlierRun()) {
    sayEarlierRunFoldersRemoved();
    io->createEmptyOutputFolder(true);
    return;
  }
  prepareHotStartOutput();
}

void mvFlowModel::sayEarlierRunFoldersRemoved() const {
  const std::string outDir = io->absolutePath(mvFile::output_folder);
  std::vector<std::string> names;
  if (!mvPlatform::listDirectory(outDir, names)) return;
  std::string which;
  std::uint64_t count = 0;
  for (const std::string& name : names) {
    const std::string root = "earlier_run";
    bool set_aside = name == root;
    if (name.size() > root.size() + 1 && name.compare(0, root.size() + 1, root + "_") == 0)
      set_aside = name.find_first_not_of("0123456789", root.size() + 1) == std::string::npos;
    if (!set_aside || !mvPlatform::isDirectory(outDir + name)) continue;
    which += (count++ == 0 ? "" : ", ") + mvFile::output_folder + name + "\\";
  }
  if (count == 0) return;
  logWarn() << "This run is no hot start: it empties" << mvFile::output_folder << "and removes the" << count
            << "folder(s) of results that hot starts set aside there:" << which;
}

void mvFlowModel::prepareHotStartOutput() {
  // First what a stopped hot start left half done: the map of t_0 and the later files are then
  // where it put them.
  mvHotStartOutput::finishInterrupted(*io);
  mvHotStartOutput::Binary binary;
  binary.written = run.output_format == "bin" || run.output_format == "all";
  if (binary.written) binary.names = binaryResultNames();
  std::vector<mvHotStartOutput::Series> series = {{mvFile::output_probes_file,
                                                   output.probe_nb == 0 ? std::string() : probeHead()},
                                                  {mvFile::output_boundary_fluxes_file,
                                                   out::boundaryFluxHeader(bc_codes)},
                                                  {mvFile::output_qsection_file, out::qsectionHeader(qsection_names)}};
  mvHotStartOutput::prepare(*io, run.t_0, run.t_max, dt_map, replacedMapAtStart(), binary, series);
  output.continued_files.binary = binary.continued;
  output.continued_files.probes = series[0].continued;
  output.continued_files.boundary_fluxes = series[1].continued;
  output.continued_files.qsections = series[2].continued;
}

std::string mvFlowModel::replacedMapAtStart() {
  if (output.store_flag_kind == out::StoreFlag::none || !out::writesText(output.output_format_kind)) return {};
  std::string path = mvFile::output_hydro_map_file_root;
  io->computeFileNameFromTime(run.t_0, path);
  if (!mvPlatform::exists(path) && !mvPlatform::isLink(path)) return {};
  fillResultMap(output.store_flag_kind);
  // Of the same state, the map is this run's of t_0: its derived columns (the discharge norm, ...)
  // are written anew from the state read back, which can change their last digit.
  if (mvIO::sameStateTxtFileMapDecimal(path, output.map_names, output.map_columns,
                                       static_cast<std::uint64_t>(run.n_decimal), out::map_state_columns))
    return {};
  return path.substr(io->absolutePath(mvFile::output_folder).size());
}

void mvFlowModel::createResultFiles() {
  if ((run.output_format == "bin" || run.output_format == "all") && !output.continued_files.binary)
    initBinaryResultFile(binaryResultNames());
  initProbes();
  if (model_row.boundary_series) initSeriesFiles();
}

void mvFlowModel::initBinaryResultFile(const std::vector<std::string>& names) {
  mvIO::initBinFileMapDecimal(io->absolutePath(mvFile::output_map_binary_file),
                              io->absolutePath(mvFile::input_geo_file), names, run.t_0, run.t_max, dt_map);
}

std::string mvFlowModel::probeHead() const {
  std::string head;
  for (std::uint64_t k = 0; k < output.probe_nb; ++k)
    head += out::probeDescriptionLine(run.probe_names[k], run.probe_x[k], run.probe_y[k]);
  head += out::probeHeaderLine(run.probe_names, {"_zb", "_h", "_q", "_r"});
  return head;
}

void mvFlowModel::initProbes() {
  probe_file_path = io->absolutePath(mvFile::output_probes_file);
  if (output.probe_nb == 0) return;
  mvPlatform::openOut(probe_file, probe_file_path, false, output.continued_files.probes);
  out::checkSeriesFile(probe_file, *io, mvFile::output_probes_file);
  if (!output.continued_files.probes) mvIO::writeTxtLine(probe_file, probeHead());
  out::checkSeriesFile(probe_file, *io, mvFile::output_probes_file);
}

void mvFlowModel::initSeriesFiles() {
  auto open = [this](std::ofstream& file, const std::string& name, const mvSourceLoc& loc, bool continued) {
    const std::string path = io->absolutePath(name);
    mvPlatform::openOut(file, path, false, continued);
    if (!file.is_open()) {
      logError() << "can't create file " << path;
      mvIO::reportNotAFile(path);
      logFatal(loc);
    }
  };
  open(boundary_flux_file, mvFile::output_boundary_fluxes_file, texts.init_bnd_flux_file,
       output.continued_files.boundary_fluxes);
  if (!output.continued_files.boundary_fluxes) out::writeBoundaryFluxHeader(boundary_flux_file, bc_codes);
  out::checkSeriesFile(boundary_flux_file, *io, mvFile::output_boundary_fluxes_file);
  open(qsection_file, mvFile::output_qsection_file, texts.init_qsection_file, output.continued_files.qsections);
  if (!output.continued_files.qsections) out::writeQsectionHeader(qsection_file, qsection_names);
  out::checkSeriesFile(qsection_file, *io, mvFile::output_qsection_file);
  output.qsection_edges = out::resolveSections(qsections, qsection_signs);
}

void mvFlowModel::fillResultMap(out::StoreFlag flag) {
  output.map_names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, output.map_columns);
  if (texts.porosity_columns && flag == out::StoreFlag::all) {
    mvPorosityModel::appendPorosityNames(output.map_names);
    mvPorosityModel::appendPorosityColumns(cell_nb, *factor_porosity.phi, h, q, r, output.map_columns);
  }
}

void mvFlowModel::storeResultMaps(const std::string& store_flag, double& time) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  fillResultMap(flag);
  out::writeResultMap(*io, time, output.map_names, output.map_columns, static_cast<std::uint64_t>(run.n_decimal),
                      output.output_format_kind);
  out::keepStoredMaxima(output.stored_maxima, cell_nb, h, q, r, run.h_min);
  keepStoredMapChecks();
}

void mvFlowModel::storeResultExtractionTimes(const std::string& store_flag, double& time, const std::string& label) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  output.map_names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, output.map_columns);
  out::writeExtractionMap(*io, time, label, output.map_names, output.map_columns,
                          static_cast<std::uint64_t>(run.n_decimal));
  out::keepStoredMaxima(output.stored_maxima, cell_nb, h, q, r, run.h_min);
  keepStoredMapChecks();
}

void mvFlowModel::storeResultProbes(double& time) {
  out::appendProbeRecord(output.probe_block, time, output.probe_cells, {&cell_zb, &h, &q, &r}, output.series_line);
  out::checkSeriesFile(probe_file, *io, mvFile::output_probes_file);
}

void mvFlowModel::storeResultBoundaryFluxes(double& time) {
  out::appendBoundaryFluxRecord(output.boundary_flux_block, time, bc_code_edges, edge_bnd_F1, edge_bnd_length,
                                output.series_line);
  out::checkSeriesFile(boundary_flux_file, *io, mvFile::output_boundary_fluxes_file);
}

void mvFlowModel::storeResultQsections(double& time) {
  out::appendQsectionRecord(output.qsection_block, time, output.qsection_edges, edge_bnd_F1, edge_bnd_length,
                            edge_int_F1, edge_int_length, output.series_line);
  out::checkSeriesFile(qsection_file, *io, mvFile::output_qsection_file);
}
