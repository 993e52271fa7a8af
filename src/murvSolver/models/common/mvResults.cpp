// The results of a run: output\ prepared, the result files created or continued, the maps and
// series lines written when due, and the checks of the stored maps (mvResults.h).

#include "murvSolver/models/common/mvResults.h"

#include <algorithm>
#include <charconv>
#include <memory>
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
  // The shortest text of a double that reads back to it takes at most 24 characters, so 32 leave
  // room; std::to_chars writes no terminating null, so the string is cut at res.ptr.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// The cells whose stored Froude number exceeds `limit`: how many, the five of the largest
// Froude number with their centre and speed.
void reportBeyondFroude(const out::StoredMaxima& maxima, double limit, const char* tag, const std::vector<double>& xg,
                        const std::vector<double>& yg) {
  // Only cells of the stored maxima are scanned; with no maxima kept, the froude table is empty
  // and nothing is said.
  std::vector<std::uint64_t> fast;
  for (std::uint64_t i = 0; i < maxima.froude.size(); ++i)
    if (maxima.froude[i] > limit) fast.push_back(i);
  if (fast.empty()) return;
  // Largest Froude number first, ties by the smaller cell index, so the listing does not depend on
  // the sort: Froude numbers 3, 5, 5 in cells 2, 7, 4 list as 4, 7, 2.
  std::sort(fast.begin(), fast.end(), [&](std::uint64_t a, std::uint64_t b) {
    return maxima.froude[a] > maxima.froude[b] || (maxima.froude[a] == maxima.froude[b] && a < b);
  });
  logWarn() << std::to_string(fast.size()) + " cell(s) hold flow above Froude number" << limit
            << std::string("in the stored maps, where the ") + tag +
                   " model does not hold: local inertia drops the convective momentum flux, so a supercritical "
                   "flow breaks into dry and wet pulses and its depths and discharges there are wrong (on a 2 % "
                   "channel at Froude number 2.24, depths from 0 to 5.9 times the normal depth and an outflow of "
                   "0.04 % of the inflow); the shallow-water model (model_hyperb swes) holds there";
  // Only the first five of the sorted cells are named; the count in the warning still covers them
  // all.
  constexpr std::size_t named = 5;
  for (std::size_t k = 0; k < fast.size() && k < named; ++k) {
    const std::uint64_t i = fast[k];
    logEmpt() << "  cell" << static_cast<ULL>(i) << "at (" << mvString::numberToStr(xg[i], 'f', 2)
              << mvString::numberToStr(yg[i], 'f', 2) << "): Froude number" << maxima.froude[i] << ", speed"
              << maxima.speed[i] << "m/s";
  }
}

}  // namespace

// The three series must be pushed in the order of SeriesId, because probe_series,
// boundary_flux_series and qsection_series index this vector; the last argument marks the series
// that createFiles skips when the run writes no boundary series.
mvResults::mvResults(const Parts& model) : parts(model), io(model.io), run(model.run), dt_map(model.dt_map) {
  // in the order of SeriesId
  series.push_back(std::make_unique<Series>(mvFile::output_probes_file, model.probes, false));
  series.push_back(std::make_unique<Series>(mvFile::output_boundary_fluxes_file, model.boundary_fluxes, true));
  series.push_back(std::make_unique<Series>(mvFile::output_qsection_file, model.qsections, true));
}

// ---- set-up ----

void mvResults::logUnwrittenOutputs(const char* name, const char* tag) const {
  // Always one info line; the two warnings follow only where the flags say a requested output was
  // dropped.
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
  // Both options become enums here, so this runs before setUpMapChecks, askRoom and
  // replacedMapAtStart, which read store_flag and output_format.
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
  // extraction_time_index is not reset here; on a hot start it advances past every time at or
  // before t_0, so with t_0 = 3600 and times 1800, 3600, 7200 the next map due is the one at 7200.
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

void mvResults::setUpMapChecks(const mvModelViews::Mesh& mesh, bool maxima) {
  // No stored maps means no maxima: stored_maxima then stays unkept and reportMapChecks says
  // nothing.
  if (store_flag == StoreFlag::none) return;
  if (maxima && !stored_maxima.kept()) stored_maxima.size(mesh.cell_nb, false);
}

void mvResults::setSeriesHeads(const Heads& heads) {
  // An empty head tells createFiles to open no probe file when the run has no probes.
  series[probe_series]->head = probe_nb == 0 ? std::string() : probeHead();
  series[boundary_flux_series]->head = out::boundaryFluxHeader(heads.bc_codes);
  series[qsection_series]->head = out::qsectionHeader(heads.qsection_names);
}

void mvResults::prepareFolder(bool continues, const Heads& heads, const std::function<void()>& fill_map_t0) {
  // Heads are set first on both paths: prepareHotStart hands them to the continuation check, and
  // createFiles writes them later.
  setSeriesHeads(heads);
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
    // Counts "earlier_run" itself or "earlier_run_" followed by digits alone: "earlier_run_12"
    // counts, "earlier_run_a" and the bare "earlier_run_" do not.
    if (name.size() > root.size() + 1 && name.compare(0, root.size() + 1, root + "_") == 0)
      set_aside = name.find_first_not_of("0123456789", root.size() + 1) == std::string::npos;
    // The folder path is joined without a separator, so it relies on absolutePath returning the
    // output folder with its trailing separator.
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
  // Called from within mvHotStartOutput::prepare only, which keeps the reference to fill_map_t0
  // valid; without stored maps there is no map of t_0 to compare, so the binary never counts as
  // the same state.
  binary.same_state = [this, &fill_map_t0](const mvIO::BinContinuation& c) {
    if (store_flag == StoreFlag::none) return false;
    fill_map_t0();
    return mvIO::sameStateBinRecordsMapDecimal(io->absolutePath(mvFile::output_map_binary_file), c, run.t_0,
                                               current_map.columns, static_cast<std::uint64_t>(run.n_decimal),
                                               out::map_state_columns);
  };
  std::vector<mvHotStartOutput::Series> files;
  // files is built in the order of series, so index k below matches each series to its own
  // continuation result.
  for (const std::unique_ptr<Series>& s : series) files.push_back({s->name, s->head});
  mvHotStartOutput::prepare(*io, run.t_0, run.t_max, dt_map, replacedMapAtStart(fill_map_t0), binary, files);
  continued_binary = binary.continued;
  for (std::size_t k = 0; k < series.size(); ++k) {
    series[k]->continued = files[k].continued;
    series[k]->holds_t_0 = files[k].holds_t_0;
  }
}

std::string mvResults::replacedMapAtStart(const std::function<void()>& fill_map_t0) {
  // Only a text map of t_0 can be replaced; an empty string means nothing to replace.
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
  // A continued binary keeps its header; only a fresh one is initialised with the names and time
  // range.
  if ((run.output_format == "bin" || run.output_format == "all") && !continued_binary)
    mvIO::initBinFileMapDecimal(io->absolutePath(mvFile::output_map_binary_file),
                                io->absolutePath(mvFile::input_geo_file), heads.binary_names, run.t_0, run.t_max,
                                dt_map);
  parts.probe_path = io->absolutePath(mvFile::output_probes_file);
  // Only the boundary flux and discharge section series get a fault location; the probe file,
  // without one, is judged by checkSeriesFile alone if it does not open.
  series[boundary_flux_series]->create_fault = &locs.boundary_fluxes;
  series[qsection_series]->create_fault = &locs.qsections;
  for (const std::unique_ptr<Series>& s : series) {
    if (s->head.empty() || (s->boundary && !boundary_series)) continue;
    const std::string path = io->absolutePath(s->name);
    // A continued series is opened to append, a fresh one anew, and only the fresh one gets its
    // head.
    mvPlatform::openOut(s->file, path, false, s->continued);
    if (s->create_fault && !s->file.is_open()) {
      logError() << "can't create file " << path;
      mvIO::reportNotAFile(path);
      logFatal(*s->create_fault);
    }
    out::checkSeriesFile(s->file, *io, s->name);
    if (!s->continued) {
      s->file << s->head;
      s->file.flush();
    }
    out::checkSeriesFile(s->file, *io, s->name);
  }
  // Section edges are resolved only when boundary series are written, as appendQsectionLine needs
  // them.
  if (boundary_series) qsection_edges = out::resolveSections(qsections, qsection_signs);
}

std::string mvResults::probeHead() const {
  std::string head;
  // One description line per probe, then one header line with four columns per probe: bed, depth
  // and the two discharges.
  for (std::uint64_t k = 0; k < probe_nb; ++k)
    head += out::probeDescriptionLine(run.probe_names[k], run.probe_x[k], run.probe_y[k]);
  head += out::probeHeaderLine(run.probe_names, {"_zb", "_h", "_q", "_r"});
  return head;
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
  // At most one label per call: if a step passes two extraction times, the second is returned on
  // the next call.
  if (!has_extraction_time || t < static_cast<double>(run.extraction_times[extraction_time_index].first))
    return nullptr;
  const std::string* label = &run.extraction_times[extraction_time_index].second;
  if (++extraction_time_index >= run.extraction_times.size()) has_extraction_time = false;
  return label;
}

void mvResults::reportMapChecks(const mvModelViews::Mesh& mesh, double froude_validity, const char* tag) const {
  // A limit of 0 or below turns the Froude check off.
  if (froude_validity > 0.0 && stored_maxima.kept())
    reportBeyondFroude(stored_maxima, froude_validity, tag, mesh.cell_xg, mesh.cell_yg);
}

// ---- series ----

bool mvResults::heldAtStart(SeriesId id) {
  Series& s = *series[id];
  // A continued series already holds its line of t_0; the first append after the start is dropped
  // once, so that line is not written twice.
  if (!s.holds_t_0) return false;
  s.holds_t_0 = false;
  return true;
}

void mvResults::appendProbeLine(double time, const std::vector<const std::vector<double>*>& columns) {
  if (heldAtStart(probe_series)) return;
  out::appendProbeRecord(block(probe_series), time, probe_cells, columns, series_line);
  out::checkSeriesFile(parts.probes, *io, mvFile::output_probes_file);
}

void mvResults::appendBoundaryFluxLine(double time, const std::vector<std::vector<std::uint64_t>>& code_edges,
                                       const std::vector<double>& edge_bnd_F1,
                                       const std::vector<double>& edge_bnd_length) {
  if (heldAtStart(boundary_flux_series)) return;
  out::appendBoundaryFluxRecord(block(boundary_flux_series), time, code_edges, edge_bnd_F1, edge_bnd_length,
                                series_line);
  out::checkSeriesFile(parts.boundary_fluxes, *io, mvFile::output_boundary_fluxes_file);
}

void mvResults::appendQsectionLine(double time, const std::vector<double>& edge_bnd_F1,
                                   const std::vector<double>& edge_bnd_length, const std::vector<double>& edge_int_F1,
                                   const std::vector<double>& edge_int_length) {
  if (heldAtStart(qsection_series)) return;
  out::appendQsectionRecord(block(qsection_series), time, qsection_edges, edge_bnd_F1, edge_bnd_length, edge_int_F1,
                            edge_int_length, series_line);
  out::checkSeriesFile(parts.qsections, *io, mvFile::output_qsection_file);
}

void mvResults::flushSeries(bool when_due) {
  // when_due is passed on, so each series decides whether its buffered block is written now.
  for (const std::unique_ptr<Series>& s : series) out::flushSeriesFile(s->block, *io, s->name, when_due);
}

void mvResults::closeSeries() {
  for (const std::unique_ptr<Series>& s : series) out::closeSeriesFile(s->block, *io, s->name);
}

std::vector<std::string> mvResults::seriesFiles() const {
  std::vector<std::string> names;
  for (const std::unique_ptr<Series>& s : series) names.push_back(s->name);
  return names;
}
