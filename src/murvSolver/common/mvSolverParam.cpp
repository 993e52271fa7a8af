#include "murvSolver/common/mvSolverParam.h"

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvParameterFile.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvStorageSchedule.h"

namespace {

constexpr const char* unit_path = "src\\murvSolver\\common\\mvSolverParam";
constexpr mvSourceLoc loc_read_parameters{unit_path, "readParameters", 254};
constexpr mvSourceLoc loc_read_input_file_open{unit_path, "readInputFile", 271};
constexpr mvSourceLoc loc_read_input_file_key{unit_path, "readInputFile", 301};
constexpr mvSourceLoc loc_consistency_time{unit_path, "checkConsistency", 314};
constexpr mvSourceLoc loc_consistency_div{unit_path, "checkConsistency", 319};
constexpr mvSourceLoc loc_consistency_hotstart{unit_path, "checkHotStart", 331};
constexpr mvSourceLoc loc_extraction_open{unit_path, "readExtractionTime", 346};
constexpr int line_extraction_format = 359;
constexpr int line_extraction_label = 366;
constexpr mvSourceLoc loc_probes_open{unit_path, "readProbes", 389};
constexpr int line_probes_pieces = 400;
constexpr int line_probes_number = 408;

// Citations of the reference list (the suite itself first, then one per method; the models'
// own are in their registry rows).
constexpr const char* ref_suite = "MURV " MURV_VERSION
                                  ": two-dimensional free-surface flood flow on unstructured meshes, with "
                                  "shallow-water, local-inertia and porosity models.";
constexpr const char* ref_godunov =
    "Godunov, S.K. (1959). A difference method for numerical calculation of discontinuous solutions of the "
    "equations of hydrodynamics. Matematicheskii Sbornik 47(89)(3), 271-306.";
constexpr const char* ref_hll =
    "Harten, A., Lax, P.D., van Leer, B. (1983). On upstream differencing and Godunov-type schemes for "
    "hyperbolic conservation laws. SIAM Review 25(1), 35-61. https://doi.org/10.1137/1025002";
constexpr const char* ref_hllc =
    "Toro, E.F., Spruce, M., Speares, W. (1994). Restoration of the contact surface in the HLL-Riemann "
    "solver. Shock Waves 4(1), 25-34. https://doi.org/10.1007/BF01414629";
constexpr const char* ref_muscl =
    "van Leer, B. (1979). Towards the ultimate conservative difference scheme. V. A second-order sequel to "
    "Godunov's method. Journal of Computational Physics 32(1), 101-136. "
    "https://doi.org/10.1016/0021-9991(79)90145-1";
constexpr const char* ref_scs =
    "USDA Soil Conservation Service (1972). National Engineering Handbook, Section 4: Hydrology. U.S. "
    "Department of Agriculture, Washington, D.C.";
constexpr const char* ref_horton =
    "Horton, R.E. (1933). The role of infiltration in the hydrologic cycle. Transactions, American "
    "Geophysical Union 14(1), 446-460. https://doi.org/10.1029/TR014i001p00446";
constexpr const char* ref_smith_banke =
    "Smith, S.D., Banke, E.G. (1975). Variation of the sea surface drag coefficient with wind speed. "
    "Quarterly Journal of the Royal Meteorological Society 101(429), 665-673. "
    "https://doi.org/10.1002/qj.49710142920";

// An END announcement: the console gets one more empty line, the log file does not.
void announceEnd(const char* text) { (logInfo() << text).stream() << '\n'; }

// An extraction-time label becomes part of an output file name: only the token characters of
// the file formats, and no "..", so that no label can lead out of the output folder.
bool isSafeLabel(const std::string& label) {
  for (char c : label) {
    const bool good = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '.' || c == '+' || c == '-';
    if (!good) return false;
  }
  return label.find("..") == std::string::npos;
}

}  // namespace

mvSolverParam::mvSolverParam(mvIO* folder)
    : io(folder),
      model_parab("none"),
      h_min_ddp(0.001),
      momentum_diffusion_tolerance(1e-6),
      momentum_diffusion_max_iter(10) {
  for (const mvSolverKey& key : keys()) setDefault(key);
  (logInfo() << "Simulation folder: " << io->getFolder()).stream() << '\n';
}

int mvSolverParam::readParameters() {
  logInfo() << "BEGIN IMPORT";
  logInfo() << "Import settings from:" << mvFile::input_solver_file;
  if (readInputFile()) {
    logError() << "Error in read()";
    logFatal(loc_read_parameters);
  }
  logInfo() << "Checking parameter consistency";
  checkConsistency();
  logInfo() << "        ...done";
  readExtractionTime();
  logInfo() << "Importing probes info from:" << mvFile::input_probe_locations_file;
  readProbes();
  announceEnd("END IMPORT");
  return 0;
}

bool mvSolverParam::readInputFile() {
  mvParameterFile file;
  if (!file.open(io->absolutePath(mvFile::input_solver_file))) {
    logError() << "    Unable to open:" << mvFile::input_solver_file;
    mvIO::reportNotAFile(io->absolutePath(mvFile::input_solver_file));
    logFatal(loc_read_input_file_open);
  }
  logInfo() << "Importing parameters from file:" << mvFile::input_solver_file;

  // Every fault is reported with its line and the file is read to its end before the run stops,
  // so that a user mends them all at once; each stop keeps the place it has on its own.
  std::uint64_t refused = 0;
  std::uint64_t read = 0;
  bool misformatted = false;
  bool unknown_key = false;
  stop_after_reading = nullptr;
  key_lines.assign(keys().size(), 0);
  key_refused.assign(keys().size(), false);
  while (file.next()) {
    if (!file.isPair()) {
      logError() << "line is misformatted";
      file.reportLine(mvFile::input_solver_file);
      logError() << "    expected 2 elements : 1 parameter name and 1 parameter value (a comment is a line of its "
                    "own, beginning with #)";
      misformatted = true;
      continue;
    }
    ++read;
    const mvSolverKey* key = keys().find(file.key());
    if (!key) {
      file.reportUnknownKey(mvParameterFile::UnknownKeyLine::dashLine, mvFile::input_solver_file);
      unknown_key = true;
      continue;
    }
    refused += takeLine(*key, file);
  }
  // The cross-checks of the values read come in the same pass, so that one run names every
  // fault; the reading's own stop comes first.
  unread_lines = misformatted || unknown_key;
  if (read != 0 && (stop_after_reading || unknown_key || misformatted || refused != 0)) reportInconsistencies();
  if (stop_after_reading) logFatal(*stop_after_reading);
  if (unknown_key) logFatal(loc_read_input_file_key);
  if (misformatted) return true;
  // A run on the defaults alone is not a study: an empty file is a mistake (a file saved
  // empty, a study folder not yet filled).
  if (read == 0) {
    logError() << "  no parameter read from" << mvFile::input_solver_file
               << ": the file is empty or holds only comments";
    return true;
  }
  if (refused != 0) return true;
  logInfo() << "...done";
  setReferenceList();
  return false;
}

std::uint64_t mvSolverParam::takeLine(const mvSolverKey& key, mvParameterFile& file) {
  const std::size_t k = keys().indexOf(&key);
  key_lines[k] = file.lineNumber();
  key_refused[k] = set(key, file.value()) != 0;
  if (!key_refused[k]) {
    file.noteKey(mvFile::input_solver_file);
    return 0;
  }
  file.reportLine(mvFile::input_solver_file);
  // a refusal that stops the run is not counted: the stop keeps its own place
  return key.stop ? 0 : 1;
}

void mvSolverParam::stopAfterReading(const mvSourceLoc& loc) {
  if (!stop_after_reading) stop_after_reading = &loc;
}

int mvSolverParam::checkConsistency() {
  if (const mvSourceLoc* stop = reportInconsistencies()) logFatal(*stop);
  const double duration = t_max - t_0;
  // Every run stores the states of t_0 and t_max, whatever the interval, and the storage clock
  // stores at the step that reaches a whole multiple of the interval (its count from time 0,
  // truncated toward zero, changes): a run shorter than the interval may pass one. The warnings
  // say what is stored.
  auto storedTimes = [this](double interval, const char* what) {
    const double a = mvStorageSchedule::multiplesReached(t_0, interval);
    const double b = mvStorageSchedule::multiplesReached(t_max, interval);
    if (a < b)
      logEmpt() << "     but" << what << "of t_0 =" << mvString::timeText(t_0) << "s, of the step that reaches"
                << mvString::timeText((b > 0.0 ? b : a) * interval) << "s and of t_max =" << mvString::timeText(t_max)
                << "s are stored";
    else
      logEmpt() << "     but" << what << "of t_0 =" << mvString::timeText(t_0)
                << "s and of t_max =" << mvString::timeText(t_max) << "s are stored";
  };
  if (dt_map > duration) {
    logWarn() << "   Time step for map storage greater than Tmax => no maps will be stored";
    storedTimes(dt_map, "the result maps");
  }
  if (dt_time_series > duration) {
    logWarn() << "   Time step for probes storage greater than Tmax => no probes will be stored";
    storedTimes(dt_time_series, "the lines of the probe, boundary-flux and discharge-section series");
  }
  if (cfl_max > 1.0) {
    logWarn() << "   Courant number defined value: CFLmax=" << cfl_max;
    logWarn() << "     CFLmax has to be smaller than 1 for stability constraint";
    logWarn() << "     CFLmax has been reduced to 1";
    cfl_max = 1.0;
  }
  return 0;
}

namespace {
// Where a key was given, for the refusals that weigh two keys: "line n of input\input.solv", or
// that it was not given and holds its default.
std::string placeOfKey(const std::vector<std::uint64_t>& key_lines, const char* key) {
  const mvSolverKey* entry = mvSolverParam::keys().find(key);
  const std::uint64_t line = entry && !key_lines.empty() ? key_lines[mvSolverParam::keys().indexOf(entry)] : 0;
  if (line == 0) return "(not given in " + mvFile::input_solver_file + ": its default)";
  return "(line " + std::to_string(line) + " of " + mvFile::input_solver_file + ")";
}
}  // namespace

bool mvSolverParam::weighable(const char* key) const {
  const mvSolverKey* entry = keys().find(key);
  if (!entry || key_lines.empty()) return true;
  const std::size_t i = keys().indexOf(entry);
  if (key_refused[i]) return false;
  return key_lines[i] != 0 || !unread_lines;
}

const mvSourceLoc* mvSolverParam::reportInconsistencies() const {
  const mvSourceLoc* stop = nullptr;
  auto fault = [&stop](const mvSourceLoc& loc) {
    if (!stop) stop = &loc;
  };
  if (weighable("t_0") && weighable("t_max") && t_0 > t_max) {
    logError() << "   Maximum simulation time must be larger than initial time: t_max > t_0";
    logError() << "    't_max' =" << mvString::timeText(t_max) << "s" << placeOfKey(key_lines, "t_max")
               << "is below 't_0' =" << mvString::timeText(t_0) << "s" << placeOfKey(key_lines, "t_0");
    fault(loc_consistency_time);
  }
  // Every step is at most dt_max long: one below the step at which the loop gives up leaves the
  // run stopping after its first thousand steps, after output\ was emptied.
  const double stall_step = mvStepBound::stallStep(t_0, t_max);
  if (weighable("t_0") && weighable("t_max") && weighable("dt_max") && !(t_0 > t_max) && dt_max < stall_step) {
    logError() << "  parameter 'dt_max' =" << dt_max << "s" << placeOfKey(key_lines, "dt_max")
               << "cannot reach t_max: every step would stay below" << stall_step
               << "s (1e-9 of t_max - t_0 =" << mvString::timeText(t_max - t_0)
               << "s), and such a run stops after a thousand steps";
    logError() << "    't_0' =" << mvString::timeText(t_0) << "s" << placeOfKey(key_lines, "t_0")
               << "and 't_max' =" << mvString::timeText(t_max) << "s" << placeOfKey(key_lines, "t_max");
    logError() << "    raise dt_max to" << stall_step << "s or more (a longer step is still bounded by the Courant"
               << "condition), or shorten the run; nothing in" << mvFile::output_folder << "was touched";
    fault(loc_consistency_time);
  }
  if (weighable("div_corr") && weighable("n_it_div_max") && div_corr == "limit_flux" && n_it_div_max == 0) {
    logError() << "Max. number of iteration expected (divergence correction is activated)";
    logError() << "   Please correct parameter 'n_it_div_max'";
    logError() << "    'div_corr' = limit_flux" << placeOfKey(key_lines, "div_corr") << "with 'n_it_div_max' = 0"
               << placeOfKey(key_lines, "n_it_div_max");
    fault(loc_consistency_div);
  }
  if (weighable("t_0") && weighable("hotstart_time") && refuseHotStart()) fault(loc_consistency_hotstart);
  // The setter knows only a model_hyperb line above its own; a scheme the model does not compute
  // would otherwise stop the run at its first step, after output\ was emptied.
  const mvScheme* scheme = mvModels::findScheme(num_scheme);
  const mvModelRow* model = mvModels::find(model_hyperb);
  if (weighable("num_scheme") && scheme != nullptr && model != nullptr && (model->schemes & scheme->bit) == 0) {
    logError() << "  parameter 'num_scheme' cannot be '" + num_scheme + "' for 'model_hyp' =  " << model_hyperb;
    logError() << "    allowed values for parameter 'num_scheme'";
    for (const mvScheme& s : mvModels::schemes())
      if ((model->schemes & s.bit) != 0) logError() << std::string("    - ") + s.name + "\t" + s.meaning;
    logError() << "    'num_scheme' =" << num_scheme << placeOfKey(key_lines, "num_scheme")
               << "and 'model_hyperb' =" << model_hyperb << placeOfKey(key_lines, "model_hyperb");
    fault(*keys().find("num_scheme")->stop);
  }
  return stop;
}

bool mvSolverParam::refuseHotStart() const {
  const mvModelRow* model = mvModels::find(model_hyperb);
  if (!model) return false;  // an unknown model is refused when it is made
  if (!hotstart) {
    // A run from the initial conditions empties output\, earlier_run* folders included: where
    // input\ holds the result map of t_0 that a hot start reads, hotstart_time was most likely
    // lost while editing, and that run would replace the study's results by a restart from the
    // initial conditions stamped from t_0.
    if (!model->hot_start || !(t_0 > 0.0)) return false;
    std::string map = mvFile::input_hydro_map_file_root;
    io->computeFileNameFromTime(t_0, map);
    if (!mvPlatform::exists(map)) return false;
    const std::string name = map.substr(io->getFolder().size());
    logError() << "  the map" << name << "that a hot start from t_0 =" << mvString::timeText(t_0) << "s"
               << placeOfKey(key_lines, "t_0") << "reads is there, but" << mvFile::input_solver_file
               << "has no 'hotstart_time' (the key that starts from it)";
    logError() << "    add 'hotstart_time' with the value of t_0 to continue from that map, keeping the earlier results"
               << "in" << mvFile::output_folder + ", or remove the map from" << mvFile::input_folder
               << "to start from the initial conditions, which empties" << mvFile::output_folder + ";"
               << "nothing in" << mvFile::output_folder << "was touched";
    return true;
  }
  if (!model->hot_start) {
    std::string takers;
    for (const mvModelRow& row : mvModels::rows())
      if (row.hot_start) takers += std::string(takers.empty() ? "" : ", ") + row.name;
    logError() << "  parameter 'hotstart_time'" << placeOfKey(key_lines, "hotstart_time") << "is given, but the model"
               << model_hyperb << "has no hot start: only" << takers << "take(s) it";
    logError() << "    remove 'hotstart_time' to start from the initial conditions, or choose a model that takes it;"
               << "nothing in" << mvFile::output_folder << "was touched";
    return true;
  }
  // The stored map holds the state of hotstart_time: a clock starting elsewhere would meet the
  // boundary series and stamp the maps at another time than the state's.
  if (hotstart_time != t_0) {
    logError() << "  parameter 'hotstart_time' =" << mvString::timeText(hotstart_time) << "s"
               << placeOfKey(key_lines, "hotstart_time") << "differs from 't_0' =" << mvString::timeText(t_0) << "s"
               << placeOfKey(key_lines, "t_0");
    logError() << "    a hot start continues from the map stored at hotstart_time: set t_0 to the same time;"
               << "nothing in" << mvFile::output_folder << "was touched";
    return true;
  }
  return false;
}

bool mvSolverParam::readExtractionTime() {
  extraction_times.clear();
  const std::string path = io->absolutePath(mvFile::input_extraction_time_file);
  logInfo() << "Check for (not mandatory) Extra Output Times from:" << path;
  if (!mvPlatform::exists(path)) {
    logInfo() << "... no Extra Output Times file provided";
    return false;
  }
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "Unable to open the input file: " << mvFile::input_extraction_time_file;
    mvIO::reportNotAFile(path);
    logFatal(loc_extraction_open);
  }
  std::string line;
  std::uint64_t lineNumber = 0;
  std::vector<std::uint64_t> lines;  // the line of each time kept, beside extraction_times
  while (mvIO::nextLine(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> parts = mvString::splitStrOnce(mvString::trim(line), mvString::regexWhiteSpace(), 1);
    bool ok = true;
    const std::uint32_t time = mvString::tokenToUInt(parts[0], ok);
    if (!ok) {
      logError() << "line is misformatted: format conversion";
      mvIO::errorReadingLine(in, path, line, static_cast<int>(lineNumber), line_extraction_format, "readExtractionTime",
                             unit_path);
    }
    const std::string& label = parts[1];
    if (!isSafeLabel(label)) {
      logError() << "line is misformatted: a label holds only letters, digits and the characters _ . + - "
                    "(not ..)";
      mvIO::errorReadingLine(in, path, line, static_cast<int>(lineNumber), line_extraction_label, "readExtractionTime",
                             unit_path);
    }
    // Refused now rather than when its time comes, hours into the run, as a map that cannot be
    // opened.
    if (const std::vector<std::string> why = tooLongForAFileName(time, label); !why.empty()) {
      logError() << "line is misformatted: the label of" << static_cast<std::uint64_t>(label.size())
                 << "characters makes" << why[0] << why[1] << why[2];
      mvIO::errorReadingLine(in, path, line, static_cast<int>(lineNumber), line_extraction_label, "readExtractionTime",
                             unit_path);
    }
    auto it = extraction_times.begin();
    while (it != extraction_times.end() && it->first < time) ++it;
    if (it != extraction_times.end() && it->first == time) {
      logWarn() << "time" << time << "duplicated at line" << lineNumber << "(IGNORED)";
      continue;
    }
    lines.insert(lines.begin() + (it - extraction_times.begin()), lineNumber);
    extraction_times.insert(it, {time, label});
  }
  in.close();
  sayExtractionTimesAfterEnd(lines);
  logInfo() << "...done";
  return false;
}

std::vector<std::string> mvSolverParam::tooLongForAFileName(std::uint32_t time, const std::string& label) const {
  std::string path = mvFile::output_extraction_time_file_root;
  io->computeFileNameFromTime(static_cast<double>(time), label, path);
  // The map is stamped with the time of the step that reaches `time`, at most dt_max later,
  // whose stamp is longer only past 10000 days.
  std::string later = mvFile::output_extraction_time_file_root;
  io->computeFileNameFromTime(static_cast<double>(time) + dt_max, label, later);
  const std::uint64_t longer = later.size() > path.size() ? later.size() - path.size() : 0;
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  const std::string folder = io->getFolder();
  const std::uint64_t longest_name = mvPlatform::longestFileName(folder);
  if (name.size() + longer > longest_name)
    return {"the file name of its map", name,
            std::to_string(name.size() + longer) + " characters long, more than the " + std::to_string(longest_name) +
                " a file name may have"};
  const std::uint64_t longest_path = mvPlatform::longestPath(folder);
  if (path.size() + longer >= longest_path)
    return {"the path of its map", mvFile::output_folder + name,
            "in the simulation folder " + std::to_string(path.size() + longer) + " characters long, more than the " +
                std::to_string(longest_path - 1) + " a path may have"};
  return {};
}

void mvSolverParam::sayExtractionTimesAfterEnd(const std::vector<std::uint64_t>& lines) const {
  // A model that writes no extraction-time maps says so itself.
  const mvModelRow* model = mvModels::find(model_hyperb);
  if (model && !model->boundary_series) return;
  std::uint64_t first = extraction_times.size();
  while (first > 0 && static_cast<double>(extraction_times[first - 1].first) > t_max) --first;
  const std::uint64_t late = extraction_times.size() - first;
  if (late == 0) return;
  constexpr std::uint64_t named = 10;
  std::string which;
  for (std::uint64_t k = first; k < extraction_times.size() && k < first + named; ++k)
    which += (k == first ? "" : ", ") + std::to_string(extraction_times[k].first) + " s (line " +
             std::to_string(lines[k]) + ")";
  if (late > named) which += " and " + std::to_string(late - named) + " more";
  logWarn() << late << "extraction time(s) of" << mvFile::input_extraction_time_file
            << "after t_max =" << mvString::timeText(t_max)
            << "s: the run ends before them and writes no map of them:" << which;
}

bool mvSolverParam::readProbes() {
  const std::string path = io->absolutePath(mvFile::input_probe_locations_file);
  if (!mvPlatform::exists(path)) return false;
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "    Unable to open:" << path;
    mvIO::reportNotAFile(path);
    logFatal(loc_probes_open);
  }
  std::string line;
  mvIO::nextLine(in, line);  // the header, whatever it holds
  int lineNumber = 2;
  bool got = mvIO::nextLine(in, line);
  std::vector<std::string> pieces;
  while (got && !line.empty()) {
    mvString::splitWhiteSpace(line, pieces);
    if (pieces.size() != 3) {
      logError() << " line is misformatted:" << line;
      mvIO::errorReadingLine(in, path, line, lineNumber, line_probes_pieces, "readProbes", unit_path);
    }
    probe_names.push_back(pieces[2]);
    bool ok = true;
    const double x = mvString::tokenToDouble(pieces[0], ok);
    const double y = mvString::tokenToDouble(pieces[1], ok);
    if (!ok) {
      logError() << "line is misformatted: format conversion";
      mvIO::errorReadingLine(in, path, line, lineNumber, line_probes_number, "readProbes", unit_path);
    }
    probe_x.push_back(x);
    probe_y.push_back(y);
    got = mvIO::nextLine(in, line);
    ++lineNumber;
  }
  if (got) logInfo() << "      Empty line encountered ";
  in.close();
  logInfo() << "      " << static_cast<unsigned long long>(probe_names.size()) << " probe(s) read";
  return false;
}

void mvSolverParam::setExtractionTimes(const std::vector<std::pair<std::uint32_t, std::string>>& times) {
  extraction_times = times;
}

mvRunParameters mvSolverParam::runParameters() const {
  mvRunParameters run;
  for (const mvSolverKey& key : keys()) {
    if (key.run_real) run.*key.run_real = this->*key.real;
    if (key.run_integer) run.*key.run_integer = this->*key.integer;
    if (key.run_flag) run.*key.run_flag = this->*key.flag;
    if (key.run_text) run.*key.run_text = this->*key.text;
    if (key.run_accepted) run.*key.run_accepted = this->*key.accepted;
  }
  run.extraction_times = extraction_times;
  run.probe_names = probe_names;
  run.probe_x = probe_x;
  run.probe_y = probe_y;
  return run;
}

// KEEP: the labels as the reference list prints them, two blanks after "HLL" and "Wind stress:"
// included.
void mvSolverParam::setReferenceList() {
  std::vector<std::string> list;
  list.emplace_back(ref_suite);
  if (const mvModelRow* model = mvModels::find(model_hyperb))
    for (const mvModelReference& r : model->references) list.push_back(std::string(r.label) + r.citation);
  if (num_scheme == "godunov") {
    list.push_back(std::string("Godunov scheme: ") + ref_godunov);
    list.push_back(std::string("HLL  solver: ") + ref_hll);
    list.push_back(std::string("HLLC solver: ") + ref_hllc);
  } else if (num_scheme == "muscl_evr") {
    list.push_back(std::string("Godunov-type scheme: ") + ref_godunov);
    list.push_back(std::string("MUSCL-EVR scheme: ") + ref_muscl);
  }
  if (model_runoff == "scs") list.push_back(std::string("SCS model: ") + ref_scs);
  if (model_infiltration == "horton") list.push_back(std::string("Infiltration: ") + ref_horton);
  if (model_wind == "smithbanke") list.push_back(std::string("Wind stress:  ") + ref_smith_banke);
  biblio_reference_list = list;
}
