// The results of a run: output\ prepared, the result files created or continued, the maps and
// series lines written when due, and the checks of the stored maps (mvResults.h).

#include "murvSolver/models/common/mvResults.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvHotStartOutput.h"

namespace out = mvModelOutput;

namespace {

using ULL = unsigned long long;

// A coordinate as the shortest text that reads back to it: the point a user looks for in the
// probe file, not a six-digit rounding of it.
std::string fullCoordinate(double value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// The cells whose stored Froude number exceeds `limit`: how many, the five of the largest
// Froude number with their centre and speed.
void reportBeyondFroude(const out::StoredMaxima& maxima, double limit, const char* tag, const std::vector<double>& xg,
                        const std::vector<double>& yg) {
  std::vector<std::uint64_t> fast;
  for (std::uint64_t i = 0; i < maxima.froude.size(); ++i)
    if (maxima.froude[i] > limit) fast.push_back(i);
  if (fast.empty()) return;
  std::sort(fast.begin(), fast.end(), [&](std::uint64_t a, std::uint64_t b) {
    return maxima.froude[a] > maxima.froude[b] || (maxima.froude[a] == maxima.froude[b] && a < b);
  });
  logWarn() << std::to_string(fast.size()) + " cell(s) hold flow above Froude number" << limit
            << std::string("in the stored maps, where the ") + tag +
                   " model does not hold: local inertia drops the convective momentum flux, so a supercritical "
                   "flow breaks into dry and wet pulses and its depths and discharges there are wrong (on a 2 % "
                   "channel at Froude number 2.24, depths from 0 to 5.9 times the normal depth and an outflow of "
                   "0.04 % of the inflow); the shallow-water model (model_hyperb swes) holds there";
  constexpr std::size_t named = 5;
  for (std::size_t k = 0; k < fast.size() && k < named; ++k) {
    const std::uint64_t i = fast[k];
    logEmpt() << "  cell" << static_cast<ULL>(i) << "at (" << mvString::numberToStr(xg[i], 'f', 2)
              << mvString::numberToStr(yg[i], 'f', 2) << "): Froude number" << maxima.froude[i] << ", speed"
              << maxima.speed[i] << "m/s";
  }
}

}  // namespace

mvResults::mvResults(const Parts& model)
    : parts(model),
      io(model.io),
      run(model.run),
      dt_map(model.dt_map),
      boundary_flux_block(model.boundary_fluxes),
      probe_block(model.probes),
      qsection_block(model.qsections) {}

// ---- set-up ----

void mvResults::logUnwrittenOutputs(const char* name, const char* tag) const {
  logInfo() << std::string(name) +
                   "::init - this model writes no boundary fluxes (output\\ResultBoundaryFluxes.txt), no discharge"
                   " sections (output\\qsection.txt) and no extraction-time maps";
  if (qsection_ignored)
    logWarn() << "q_section 1 is ignored: the " + std::string(tag) + " model computes no discharge sections";
  if (extraction_times_ignored)
    logWarn() << "The extraction times of input\\extraction_times_list.txt are ignored: the " + std::string(tag) +
                     " model writes no extraction-time maps";
}

void mvResults::setUpOptions() {
  store_flag = out::storeFlagOf(run.map_storage_mode);
  output_format = out::outputFormatOf(run.output_format);
}

bool mvResults::takeProbeCells(std::vector<std::uint64_t> cells) {
  probe_cells = std::move(cells);
  probe_nb = run.probe_names.size();
  if (probe_cells.size() >= probe_nb) return true;
  const std::uint64_t k = probe_cells.size();
  logError() << "Error while looking for probe coordinates. Probe could be out of the mesh";
  logError() << "  probe" << run.probe_names[k] << "at x =" << fullCoordinate(run.probe_x[k])
             << "y =" << fullCoordinate(run.probe_y[k]) << "lies in no cell of the mesh";
  // the header is line 1 of the probe file, probe k its line k + 2
  logError() << "  in line" << static_cast<ULL>(k + 2) << "of" << mvFile::input_probe_locations_file;
  return false;
}

void mvResults::setUpExtractionTimes(bool continues) {
  has_extraction_time = !run.extraction_times.empty();
  if (!continues) return;
  // A time at t_0 too: the earlier run stored its map, and this run would store it again after
  // its first step, a little later, under the same label.
  while (has_extraction_time && static_cast<double>(run.extraction_times[extraction_time_index].first) <= run.t_0) {
    const auto& entry = run.extraction_times[extraction_time_index];
    const bool before = static_cast<double>(entry.first) < run.t_0;
    logInfo() << "Hot start: extraction time" << entry.first << "s (label '" + entry.second + "') of"
              << mvFile::input_extraction_time_file << (before ? "is before" : "is at")
              << "t_0 =" << mvString::timeText(run.t_0) << "s: skipped, it belongs to the earlier run";
    if (++extraction_time_index >= run.extraction_times.size()) has_extraction_time = false;
  }
}

void mvResults::setUpMapChecks(const mvModelViews::Mesh& mesh, bool maxima, bool rain) {
  if (store_flag == StoreFlag::none) return;
  if (maxima && !stored_maxima.kept()) stored_maxima.size(mesh.cell_nb, false);
  if (rain) mvRainSlope::setUp(mesh, rain_slope);
}

void mvResults::prepareFolder(bool continues, const Heads& heads, const std::function<void()>& fill_map_t0) {
  if (!continues) {
    sayEarlierRunFoldersRemoved();
    io->createEmptyOutputFolder(true);
    return;
  }
  prepareHotStart(heads, fill_map_t0);
}

void mvResults::askRoom(const Heads& heads, std::uint64_t cells, std::uint64_t loop_bytes) {
  const bool binary = run.output_format == "bin" || run.output_format == "all";
  const bool text = run.output_format == "txt" || run.output_format == "all";
  // x, y, the bottom and the binary file's variables: every column a map of the run holds
  const std::uint64_t map_bytes = store_flag == StoreFlag::none ? 0 : (heads.binary_names.size() + 3) * 8 * cells;
  // and a little for the files' streams and names
  constexpr std::uint64_t streams = std::uint64_t{1} << 19;
  const std::uint64_t files = mvIO::resultFilesRoom(io->absolutePath(mvFile::input_geo_file), map_bytes, binary, text);
  mvPlatform::askRoom(files + loop_bytes + streams);
}

void mvResults::sayEarlierRunFoldersRemoved() const {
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

void mvResults::prepareHotStart(const Heads& heads, const std::function<void()>& fill_map_t0) {
  // First what a stopped hot start left half done: the map of t_0 and the later files are then
  // where it put them.
  mvHotStartOutput::finishInterrupted(*io);
  mvHotStartOutput::Binary binary;
  binary.written = run.output_format == "bin" || run.output_format == "all";
  if (binary.written) binary.names = heads.binary_names;
  std::vector<mvHotStartOutput::Series> series = {
      {mvFile::output_probes_file, probe_nb == 0 ? std::string() : probeHead()},
      {mvFile::output_boundary_fluxes_file, out::boundaryFluxHeader(heads.bc_codes)},
      {mvFile::output_qsection_file, out::qsectionHeader(heads.qsection_names)}};
  mvHotStartOutput::prepare(*io, run.t_0, run.t_max, dt_map, replacedMapAtStart(fill_map_t0), binary, series);
  continued_files.binary = binary.continued;
  continued_files.probes = series[0].continued;
  continued_files.boundary_fluxes = series[1].continued;
  continued_files.qsections = series[2].continued;
}

std::string mvResults::replacedMapAtStart(const std::function<void()>& fill_map_t0) {
  if (store_flag == StoreFlag::none || !out::writesText(output_format)) return {};
  std::string path = mvFile::output_hydro_map_file_root;
  io->computeFileNameFromTime(run.t_0, path);
  if (!mvPlatform::exists(path) && !mvPlatform::isLink(path)) return {};
  fill_map_t0();
  // Of the same state, the map is this run's of t_0: its derived columns (the discharge norm, ...)
  // are written anew from the state read back, which can change their last digit.
  if (mvIO::sameStateTxtFileMapDecimal(path, current_map.names, current_map.columns,
                                       static_cast<std::uint64_t>(run.n_decimal), out::map_state_columns))
    return {};
  return path.substr(io->absolutePath(mvFile::output_folder).size());
}

void mvResults::createFiles(const Heads& heads, bool boundary_series,
                            const std::vector<std::vector<std::string>>& qsections,
                            const std::vector<std::vector<std::int32_t>>& qsection_signs, const SeriesLocs& locs) {
  if ((run.output_format == "bin" || run.output_format == "all") && !continued_files.binary)
    mvIO::initBinFileMapDecimal(io->absolutePath(mvFile::output_map_binary_file),
                                io->absolutePath(mvFile::input_geo_file), heads.binary_names, run.t_0, run.t_max,
                                dt_map);
  createProbes();
  if (boundary_series) createSeriesFiles(heads, qsections, qsection_signs, locs);
}

std::string mvResults::probeHead() const {
  std::string head;
  for (std::uint64_t k = 0; k < probe_nb; ++k)
    head += out::probeDescriptionLine(run.probe_names[k], run.probe_x[k], run.probe_y[k]);
  head += out::probeHeaderLine(run.probe_names, {"_zb", "_h", "_q", "_r"});
  return head;
}

void mvResults::createProbes() {
  parts.probe_path = io->absolutePath(mvFile::output_probes_file);
  if (probe_nb == 0) return;
  std::ofstream& file = parts.probes;
  mvPlatform::openOut(file, parts.probe_path, false, continued_files.probes);
  out::checkSeriesFile(file, *io, mvFile::output_probes_file);
  if (!continued_files.probes) mvIO::writeTxtLine(file, probeHead());
  out::checkSeriesFile(file, *io, mvFile::output_probes_file);
}

void mvResults::createSeriesFiles(const Heads& heads, const std::vector<std::vector<std::string>>& qsections,
                                  const std::vector<std::vector<std::int32_t>>& qsection_signs,
                                  const SeriesLocs& locs) {
  auto open = [this](std::ofstream& file, const std::string& name, const mvSourceLoc& loc, bool continued) {
    const std::string path = io->absolutePath(name);
    mvPlatform::openOut(file, path, false, continued);
    if (!file.is_open()) {
      logError() << "can't create file " << path;
      mvIO::reportNotAFile(path);
      logFatal(loc);
    }
  };
  std::ofstream& fluxes = parts.boundary_fluxes;
  open(fluxes, mvFile::output_boundary_fluxes_file, locs.boundary_fluxes, continued_files.boundary_fluxes);
  if (!continued_files.boundary_fluxes) out::writeBoundaryFluxHeader(fluxes, heads.bc_codes);
  out::checkSeriesFile(fluxes, *io, mvFile::output_boundary_fluxes_file);
  std::ofstream& sections = parts.qsections;
  open(sections, mvFile::output_qsection_file, locs.qsections, continued_files.qsections);
  if (!continued_files.qsections) out::writeQsectionHeader(sections, heads.qsection_names);
  out::checkSeriesFile(sections, *io, mvFile::output_qsection_file);
  qsection_edges = out::resolveSections(qsections, qsection_signs);
}

// ---- maps ----

void mvResults::writeMap(double time) {
  out::writeResultMap(*io, time, current_map.names, current_map.columns, static_cast<std::uint64_t>(run.n_decimal),
                      output_format);
}

void mvResults::writeExtractionMap(double time, const std::string& label) {
  out::writeExtractionMap(*io, time, label, current_map.names, current_map.columns,
                          static_cast<std::uint64_t>(run.n_decimal));
}

const std::string* mvResults::nextExtractionReached(double t) {
  if (!has_extraction_time || t < static_cast<double>(run.extraction_times[extraction_time_index].first))
    return nullptr;
  const std::string* label = &run.extraction_times[extraction_time_index].second;
  if (++extraction_time_index >= run.extraction_times.size()) has_extraction_time = false;
  return label;
}

void mvResults::keepMapChecks(const mvModelViews::Mesh& mesh, const std::vector<double>& h,
                              const std::vector<double>& q, const std::vector<double>& r) {
  if (!rain_slope.active()) return;
  mvRainSlope::keep(mesh, h, q, r, run.h_min, rain_slope);
}

void mvResults::reportMapChecks(const mvModelViews::Mesh& mesh, double froude_validity, const char* tag,
                                const Stations& rain, double t) const {
  if (froude_validity > 0.0 && stored_maxima.kept())
    reportBeyondFroude(stored_maxima, froude_validity, tag, mesh.cell_xg, mesh.cell_yg);
  mvRainSlope::report(mesh, rain_slope, rain.code, rain.times, rain.rates, run.t_0, t);
}

// ---- series ----

void mvResults::appendProbeLine(double time, const std::vector<const std::vector<double>*>& columns) {
  out::appendProbeRecord(probe_block, time, probe_cells, columns, series_line);
  out::checkSeriesFile(parts.probes, *io, mvFile::output_probes_file);
}

void mvResults::appendBoundaryFluxLine(double time, const std::vector<std::vector<std::uint64_t>>& code_edges,
                                       const std::vector<double>& edge_bnd_F1,
                                       const std::vector<double>& edge_bnd_length) {
  out::appendBoundaryFluxRecord(boundary_flux_block, time, code_edges, edge_bnd_F1, edge_bnd_length, series_line);
  out::checkSeriesFile(parts.boundary_fluxes, *io, mvFile::output_boundary_fluxes_file);
}

void mvResults::appendQsectionLine(double time, const std::vector<double>& edge_bnd_F1,
                                   const std::vector<double>& edge_bnd_length, const std::vector<double>& edge_int_F1,
                                   const std::vector<double>& edge_int_length) {
  out::appendQsectionRecord(qsection_block, time, qsection_edges, edge_bnd_F1, edge_bnd_length, edge_int_F1,
                            edge_int_length, series_line);
  out::checkSeriesFile(parts.qsections, *io, mvFile::output_qsection_file);
}

void mvResults::flushSeries(bool when_due) {
  out::flushSeriesFile(boundary_flux_block, *io, mvFile::output_boundary_fluxes_file, when_due);
  out::flushSeriesFile(probe_block, *io, mvFile::output_probes_file, when_due);
  out::flushSeriesFile(qsection_block, *io, mvFile::output_qsection_file, when_due);
}

void mvResults::closeProbes() { out::closeSeriesFile(probe_block, *io, mvFile::output_probes_file); }

void mvResults::closeQsections() { out::closeSeriesFile(qsection_block, *io, mvFile::output_qsection_file); }

void mvResults::closeBoundaryFluxes() {
  out::closeSeriesFile(boundary_flux_block, *io, mvFile::output_boundary_fluxes_file);
}
