#include "murvSolver/common/mvSolverParam.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvKeyTable.h"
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
constexpr mvSourceLoc loc_porosity_rainfall{unit_path, "setModelPorosityRainfall", 738};
constexpr mvSourceLoc loc_runoff{unit_path, "setModelRunoff", 752};
constexpr mvSourceLoc loc_num_scheme{unit_path, "setNumScheme", 824};

using Setter = int (mvSolverParam::*)(const std::string&);

struct KeyEntry {
  const char* key;
  Setter setter;
  bool counted;  // false for setters that never refuse or that stop the run themselves
};

// The keys in the order the reader compares them.
const KeyEntry key_rows[] = {
    {"cfl_max", &mvSolverParam::setCFLMax, true},
    {"contact_restitution", &mvSolverParam::setCoeffRestitution, true},
    {"contact_ext_margin", &mvSolverParam::setContactExtMargin, true},
    {"ddp_chi_phi_max", &mvSolverParam::setDdpChiPhiMax, true},
    {"ddp_chi_theta_max", &mvSolverParam::setDdpChiThetaMax, true},
    {"ddp_ztab0_log", &mvSolverParam::setDdpZtab0Log, true},
    {"div_corr", &mvSolverParam::setDivergenceCorrection, true},
    {"dt_map", &mvSolverParam::setDtMap, true},
    {"dt_max", &mvSolverParam::setDtMax, true},
    {"dt_time_series", &mvSolverParam::setDtTimeSeries, true},
    {"force_boundary_phi_gamma", &mvSolverParam::setForceBoundaryPhiGamma, true},
    {"fr_max", &mvSolverParam::setFrMax, true},
    {"gravity", &mvSolverParam::setGravity, true},
    {"h_min", &mvSolverParam::setHmin, true},
    {"hotstart_time", &mvSolverParam::setHotstart, true},
    {"log_write", &mvSolverParam::setLogWrite, true},
    {"model_building", &mvSolverParam::setModelBuilding, true},
    {"model_friction", &mvSolverParam::setModelFriction, true},
    {"model_hyperb", &mvSolverParam::setModelHyperb, false},
    {"model_infiltration", &mvSolverParam::setModelInfiltration, true},
    {"model_logjam", &mvSolverParam::setModelLogJam, true},
    {"model_porosity_rainfall", &mvSolverParam::setModelPorosityRainfall, false},
    {"model_runoff", &mvSolverParam::setModelRunoff, false},
    {"model_singular_head_loss", &mvSolverParam::setModelSingularHeadLoss, true},
    {"model_transport_reaction", &mvSolverParam::setModelTransportReaction, true},
    {"model_transport_diffusion", &mvSolverParam::setModelTransportDiffusion, true},
    {"model_wind", &mvSolverParam::setModelWind, true},
    {"model_momentum_diffusion", &mvSolverParam::setMomentumDiffusion, false},
    {"model_momentum_dissipation", &mvSolverParam::setMomentumDissipation, true},
    {"momentum_diffusion_coefficient", &mvSolverParam::setMomentumDiffusionCoefficient, true},
    {"negative_depth_detection", &mvSolverParam::setNegativeDepthDetection, true},
    {"n_decimal", &mvSolverParam::setNDecimal, true},
    {"n_it_div_max", &mvSolverParam::setNitDivMax, true},
    {"n_por_tab_max", &mvSolverParam::setNPorTabMax, true},
    {"num_scheme", &mvSolverParam::setNumScheme, false},
    {"output_format", &mvSolverParam::setOutputFormat, true},
    {"phi_min", &mvSolverParam::setPhiMin, true},
    {"q_section", &mvSolverParam::setHasQsection, true},
    {"read_wall_from_file", &mvSolverParam::setReadWallFromFile, true},
    {"store_flag", &mvSolverParam::setStoreFlag, true},
    {"t_0", &mvSolverParam::setT0, true},
    {"t_max", &mvSolverParam::setTmax, true},
    {"topo_discretization", &mvSolverParam::setTopoDisccretization, true},
    {"transport_diffusion_coefficient", &mvSolverParam::setTransportDiffusionCoefficient, true},
    {"transport_hydro", &mvSolverParam::setTransportHydro, true},
    {"v_max", &mvSolverParam::setVmax, true},
};
constexpr mvKeyTable<KeyEntry> key_table(key_rows);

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

// The refusal report: its first line, then the further lines, all at error level (or info).
void report(const std::string& first, const std::string& value, std::initializer_list<const char*> lines,
            bool info = false) {
  if (info) {
    logInfo() << first << value;
    for (const char* l : lines) logInfo() << l;
  } else {
    logError() << first << value;
    for (const char* l : lines) logError() << l;
  }
}

std::string unallowed(const char* name) { return std::string("  unallowed value for parameter '") + name + "'"; }

void refuse(const char* name, const std::string& value, std::initializer_list<const char*> lines, bool info = false) {
  report(unallowed(name), value, lines, info);
}

// A real value: false when the text is no number (the conversion has logged its two lines)
// or not a finite one: an infinite time or bound would make a run that never ends.
bool readReal(const std::string& text, double& value) {
  bool ok = true;
  value = mvString::tokenToDouble(text, ok);
  return ok && std::isfinite(value);
}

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
      model_building("none"),
      model_friction("none"),
      model_hyperb(mvModels::row(mvModels::default_model).name),
      model_infiltration("none"),
      model_logjam("none"),
      model_momentum_diffusion("none"),
      model_momentum_dissipation("none"),
      model_parab("none"),
      model_porosity_rainfall("water_only"),
      model_runoff("none"),
      model_singular_head_loss("none"),
      model_transport_diffusion("none"),
      model_transport_reaction("none"),
      model_wind("none"),
      num_scheme("godunov"),
      topo_discretization("discontinuous"),
      cfl_max(1.0),
      contact_ext_margin(0.01),
      contact_restitution(1.0),
      ddp_chi_phi_max(20.0),
      ddp_chi_theta_max(20.0),
      ddp_ztab0_log(false),
      div_corr("none"),
      dt_map(100.0),
      dt_max(10.0),
      dt_time_series(100.0),
      force_boundary_phi_gamma(false),
      fr_max(100.0),
      gravity(9.81),
      h_min(1e-5),
      h_min_ddp(0.001),
      has_qsection(false),
      hotstart(false),
      hotstart_time(0.0),
      log_write(false),
      momentum_diffusion_coefficient(1e-6),
      momentum_diffusion_tolerance(1e-6),
      momentum_diffusion_max_iter(10),
      n_decimal(10),
      n_it_div_max(10),
      n_por_tab_max(5),
      negative_depth_detection("none"),
      output_format("all"),
      phi_min(1e-16),
      read_wall_from_file(false),
      store_flag("default"),
      t_0(0.0),
      t_max(100.0),
      transport_hydro("compute"),
      transport_diffusion_coefficient(1e-6),
      v_max(100.0) {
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
  key_lines.assign(key_table.size(), 0);
  key_refused.assign(key_table.size(), false);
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
    const KeyEntry* entry = key_table.find(file.key());
    if (!entry) {
      file.reportUnknownKey(mvParameterFile::UnknownKeyLine::dashLine, mvFile::input_solver_file);
      unknown_key = true;
      continue;
    }
    key_lines[key_table.indexOf(entry)] = file.lineNumber();
    const int result = (this->*entry->setter)(file.value());
    key_refused[key_table.indexOf(entry)] = result != 0;
    if (result != 0) file.reportLine(mvFile::input_solver_file);
    else
      file.noteKey(mvFile::input_solver_file);
    if (entry->counted) refused += static_cast<std::uint64_t>(result);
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

void mvSolverParam::stopAfterReading(const mvSourceLoc& loc) {
  if (!stop_after_reading) stop_after_reading = &loc;
}

std::vector<std::string> mvSolverParam::acceptedKeys() { return key_table.keys(); }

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
  const KeyEntry* entry = key_table.find(key);
  const std::uint64_t line = entry && !key_lines.empty() ? key_lines[key_table.indexOf(entry)] : 0;
  if (line == 0) return "(not given in " + mvFile::input_solver_file + ": its default)";
  return "(line " + std::to_string(line) + " of " + mvFile::input_solver_file + ")";
}
}  // namespace

bool mvSolverParam::weighable(const char* key) const {
  const KeyEntry* entry = key_table.find(key);
  if (!entry || key_lines.empty()) return true;
  const std::size_t i = key_table.indexOf(entry);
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
    fault(loc_num_scheme);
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
  run.cfl_max = cfl_max;
  run.div_corr_option = div_corr;
  run.dt_max = dt_max;
  run.extraction_times = extraction_times;
  run.fr_max = fr_max;
  run.has_qsection = has_qsection;
  run.h_min = h_min;
  run.hotstart = hotstart;
  run.hotstart_time = hotstart_time;
  run.log_write = log_write;
  run.map_storage_mode = store_flag;
  run.model_friction = model_friction;
  run.model_hyp = model_hyperb;
  run.model_infiltration = model_infiltration;
  run.model_momentum_diffusion = model_momentum_diffusion;
  run.model_runoff = model_runoff;
  run.model_singular_head_loss = model_singular_head_loss;
  run.model_wind = model_wind;
  run.negative_depth_detection = negative_depth_detection;
  run.num_scheme = num_scheme;
  run.n_decimal = n_decimal;
  run.n_it_div_max = n_it_div_max;
  run.output_format = output_format;
  run.probe_names = probe_names;
  run.probe_x = probe_x;
  run.probe_y = probe_y;
  run.topo_discretization = topo_discretization;
  run.t_0 = t_0;
  run.t_max = t_max;
  run.v_max = v_max;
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

// ---- Real values ----

namespace {
constexpr double cfl_max_lowest = 0.001;
}  // namespace

int mvSolverParam::setCFLMax(const std::string& value) {
  const bool ok = readReal(value, cfl_max);
  // A Courant number of 0 gives a time step of 0 and a run that never ends; one below 0.001
  // (fifty times below the smallest in use, 0.05) makes a run take a thousand times its normal
  // number of steps, and the smallest positive numbers make steps that never reach t_max.
  if (ok && cfl_max >= cfl_max_lowest) return 0;
  if (ok && cfl_max > 0.0) {
    refuse("cfl_max", value,
           {"    'cfl_max' should be at least 0.001: a smaller Courant number gives steps too short for a run to end"});
    return 1;
  }
  refuse("cfl_max", value, {"    'cfl_max' should be positive"});
  return 1;
}

int mvSolverParam::setCoeffRestitution(const std::string& value) {
  const bool ok = readReal(value, contact_restitution);
  if (ok && contact_restitution >= 0.0 && contact_restitution <= 1.0) return 0;
  refuse("CoeffRestitution", value, {"    'CoeffRestitution' should be in [0, 1]"});
  return 1;
}

int mvSolverParam::setContactExtMargin(const std::string& value) {
  const bool ok = readReal(value, contact_ext_margin);
  if (ok && contact_ext_margin >= 0.0) return 0;
  refuse("ContactExtmargin", value, {});
  return 1;
}

int mvSolverParam::setDdpChiPhiMax(const std::string& value) {
  const bool ok = readReal(value, ddp_chi_phi_max);
  if (ok && ddp_chi_phi_max >= 1.0) return 0;
  refuse("ddp_chi_phi_max", value, {"    allowed values for parameter 'ddp_chi_phi_max' must be larger than unity."});
  return 1;
}

int mvSolverParam::setDdpChiThetaMax(const std::string& value) {
  const bool ok = readReal(value, ddp_chi_theta_max);
  if (ok && ddp_chi_theta_max >= 1.0) return 0;
  refuse("ddp_chi_theta_max", value,
         {"    allowed values for parameter 'ddp_chi_theta_max' must be larger than unity."});
  return 1;
}

int mvSolverParam::setDtMap(const std::string& value) {
  const bool ok = readReal(value, dt_map);
  if (ok && dt_map >= -1.0) return 0;
  refuse("dt_map", value, {"    'dt_map' should be positive or =-1 "});
  return 1;
}

int mvSolverParam::setDtMax(const std::string& value) {
  const bool ok = readReal(value, dt_max);
  // A largest time step of 0 gives a run that never ends.
  if (ok && dt_max > 0.0) return 0;
  refuse("dt_max", value, {"    'dt_max' should be positive"});
  return 1;
}

int mvSolverParam::setDtTimeSeries(const std::string& value) {
  const bool ok = readReal(value, dt_time_series);
  if (ok && dt_time_series >= 0.0) return 0;
  refuse("dt_time_series", value, {"    'dt_time_series' should be positive"});
  return 1;
}

int mvSolverParam::setFrMax(const std::string& value) {
  const bool ok = readReal(value, fr_max);
  if (ok && fr_max > 0.0) return 0;
  refuse("Fr_max", value, {"    'Fr_max' should be a positive number"});
  return 1;
}

int mvSolverParam::setGravity(const std::string& value) {
  const bool ok = readReal(value, gravity);
  if (ok && gravity >= 0.0) return 0;
  refuse("gravity", value, {"    'gravity' should be positive"});
  return 1;
}

int mvSolverParam::setHmin(const std::string& value) {
  const bool ok = readReal(value, h_min);
  if (ok && h_min >= 0.0) return 0;
  refuse("h_min", value, {"    'h_min' should be positive"});
  return 1;
}

int mvSolverParam::setHotstart(const std::string& value) {
  const bool ok = readReal(value, hotstart_time);
  hotstart = ok;
  if (!ok) {
    refuse("hotstart_time", value, {"    'hotstart_time' should be a number"});
    return 1;
  }
  // A negative time has no result-file name to start from.
  if (hotstart_time < 0.0) {
    hotstart = false;
    refuse("hotstart_time", value, {"    'hotstart_time' should not be negative"});
    return 1;
  }
  return 0;
}

int mvSolverParam::setMomentumDiffusionCoefficient(const std::string& value) {
  double v = 0.0;
  const bool ok = readReal(value, v);
  if (ok && v >= 0.0) {
    momentum_diffusion_coefficient = v;
    return 0;
  }
  refuse("momentum_diffusion_coefficient", value, {"    It must be a real, positive number'"});
  return 1;
}

int mvSolverParam::setPhiMin(const std::string& value) {
  const bool ok = readReal(value, phi_min);
  if (ok && phi_min >= 0.0) return 0;
  refuse("phi_min", value, {"    'phi_min' should be positive"});
  return 1;
}

int mvSolverParam::setT0(const std::string& value) {
  const bool ok = readReal(value, t_0);
  if (!ok) {
    refuse("t_0", value, {"    't_0' should be a number"});
    return 1;
  }
  // A negative time has no result-file name: the results could not be read back.
  if (t_0 < 0.0) {
    refuse("t_0", value, {"    't_0' should not be negative"});
    return 1;
  }
  return 0;
}

int mvSolverParam::setTmax(const std::string& value) {
  const bool ok = readReal(value, t_max);
  if (ok) return 0;
  refuse("t_max", value, {"    't_max' should be a number"});
  return 1;
}

int mvSolverParam::setTransportDiffusionCoefficient(const std::string& value) {
  const bool ok = readReal(value, transport_diffusion_coefficient);
  if (ok) return 0;
  refuse("transport_diffusion_coefficient", value, {"    transport_diffusion_coefficient' should be a number"});
  return 1;
}

int mvSolverParam::setVmax(const std::string& value) {
  const bool ok = readReal(value, v_max);
  if (ok && v_max > 0.0) return 0;
  refuse("v_max", value, {"    'v_max' should be a positive number"});
  return 1;
}

// ---- Integer values ----

int mvSolverParam::setNDecimal(const std::string& value) {
  bool ok = true;
  n_decimal = mvString::tokenToInt(value, ok);
  if (ok && n_decimal >= 0 && n_decimal <= 17) return 0;
  if (ok && n_decimal > 17) {
    // More decimals than a double holds only lengthens every result file.
    refuse("n_decimal", value,
           {"    'n_decimal' should be a positive integer", "    'n_decimal' should be at most 17"});
  } else {
    refuse("n_decimal", value, {"    'n_decimal' should be a positive integer"});
  }
  return 1;
}

int mvSolverParam::setNitDivMax(const std::string& value) {
  bool ok = true;
  n_it_div_max = mvString::tokenToInt(value, ok);
  if (ok && n_it_div_max >= 0) return 0;
  refuse("n_it_div_max", value, {"    'n_it_div_max' should be positive"});
  return 1;
}

int mvSolverParam::setNPorTabMax(const std::string& value) {
  bool ok = true;
  n_por_tab_max = mvString::tokenToInt(value, ok);
  // A porosity table needs at least two points.
  if (ok && n_por_tab_max > 1) return 0;
  refuse("n_por_tab_max", value, {"    'n_por_tab_max' should be larger than 1"});
  return 1;
}

// ---- Switches ----

int mvSolverParam::setDdpZtab0Log(const std::string& value) {
  if (mvParameterFile::readSwitch(value, ddp_ztab0_log)) return 0;
  refuse("ddp_ztab0_log", value, {"    allowed values for parameter 'ddp_ztab0_log'", "    - 0\t", "    - 1\t"});
  return 1;
}

int mvSolverParam::setForceBoundaryPhiGamma(const std::string& value) {
  if (mvParameterFile::readSwitch(value, force_boundary_phi_gamma)) return 0;
  refuse("force_boundary_phi_gamma", value,
         {"    allowed values for parameter 'force_boundary_phi_gamma'",
          "    - 0\tdo not authorize boundary values of phi_gamma to be different from internal values",
          "    - 1\tauthorize boundary values of phi_gamma to be different from internal values"},
         true);
  return 1;
}

int mvSolverParam::setHasQsection(const std::string& value) {
  if (mvParameterFile::readSwitch(value, has_qsection)) return 0;
  refuse("q_section", value,
         {"    allowed values for parameter 'q_section'", "    - 0\tno q sections", "    - 1\tq sections are computed"},
         true);
  return 1;
}

int mvSolverParam::setReadWallFromFile(const std::string& value) {
  if (mvParameterFile::readSwitch(value, read_wall_from_file)) return 0;
  refuse("read_wall_from_file", value,
         {"    allowed values for parameter 'read_wall_from_file'", "    - 0\tno file are taking as input",
          "    - 1\ta file will be used as input"});
  return 1;
}

// ---- Keywords ----

int mvSolverParam::setDivergenceCorrection(const std::string& value) {
  div_corr = mvString::toLower(value);
  if (mvParameterFile::isOneOf(div_corr, {"none", "limit_flux", "limit_timestep"})) return 0;
  refuse("divergence_correction", value,
         {"    allowed values for parameter 'divergence_correction'", "    - none\tno divergence correction",
          "    - limit_flux\tfluxes correction ", "    - limit_timestep\ttimestep correction"});
  return 1;
}

int mvSolverParam::setLogWrite(const std::string& value) {
  const std::string v = mvString::toLower(value);
  if (v == "true" || v == "false") {
    log_write = v == "true";
    return 0;
  }
  refuse("log_write", value, {"    Allowed values are 'true' or 'false'"});
  return 1;
}

int mvSolverParam::setModelBuilding(const std::string& value) {
  model_building = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_building, {"none", "cell_average"})) return 0;
  refuse("model_building", value,
         {"    allowed values for parameter 'model_building'", "    'none'\tno building exchange",
          "    'cell_average'\tcell_average building exchange"});
  return 1;
}

int mvSolverParam::setModelFriction(const std::string& value) {
  model_friction = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_friction, {"none", "chezy", "manning", "strickler"})) return 0;
  report("  invalid value for parameter 'model_friction'", value,
         {"  Allowed values are:", "    'none'\t no friction model", "    'chezy'\t Chezy friction model",
          "    'manning'\t Manning friction model", "    'strickler'\t  Strickler friction model"});
  return 1;
}

int mvSolverParam::setModelHyperb(const std::string& value) {
  model_hyperb = mvString::toLower(value);
  return 0;
}

int mvSolverParam::setModelInfiltration(const std::string& value) {
  model_infiltration = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_infiltration, {"none", "h_proportional", "horton"})) return 0;
  report("  Invalid value for parameter 'model_infiltration'", value,
         {"    allowed values for the 'model_infiltration' parameter are", "    - none\t(no infiltration computed)",
          "    - h_proportional\t(proportional to water depth)", "    - horton\t(Hortonian runoff, Ksat-based)"});
  return 1;
}

int mvSolverParam::setModelLogJam(const std::string& value) {
  model_logjam = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_logjam, {"none", "rk4", "forwardeuler"})) return 0;
  refuse("model_logjam", value,
         {"    allowed values for parameter 'model_logjam'", "    - none\tno log jam model",
          "    - ForwardEuler\t log jam model solved with a ForwardEuler scheme",
          "    - RK4\t log jam model solved with a RK4 scheme"});
  return 1;
}

int mvSolverParam::setModelPorosityRainfall(const std::string& value) {
  model_porosity_rainfall = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_porosity_rainfall, {"everywhere", "water_only"})) return 0;
  refuse("model_porosity_rainfall", value,
         {"    allowed values are:", "    - everywhere\train falling onto water + land is converted to runoff",
          "    - water_only\train falling onto land infiltrates instantaneously and is lost"});
  stopAfterReading(loc_porosity_rainfall);
  return 1;
}

int mvSolverParam::setModelRunoff(const std::string& value) {
  model_runoff = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_runoff,
                               {"none", "full_rainfall", "infiltration_coefficient", "runoff_coefficient", "scs"}))
    return 0;
  refuse("model_runoff", value,
         {"    allowed values for parameter 'model_runoff'", "    - none\tno precipitation model",
          "    - full_rainfall\tthe whole rainfall becomes runoff",
          "    - infiltration_coefficient\tpart of the rainfall infiltrates, by a coefficient per cell",
          "    - runoff_coefficient\tpart of the rainfall runs off, by a coefficient per cell",
          "    - scs\tSCS curve number runoff model"});
  stopAfterReading(loc_runoff);
  return 1;
}

int mvSolverParam::setModelSingularHeadLoss(const std::string& value) {
  model_singular_head_loss = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_singular_head_loss, {"none", "active"})) return 0;
  refuse("model_singular_head_loss", value,
         {"    allowed values for parameter 'model_singular_head_loss'", "    - none\tno singular head loss model",
          "    - active\tsingular head loss model"});
  return 1;
}

int mvSolverParam::setModelTransportReaction(const std::string& value) {
  model_transport_reaction = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_transport_reaction, {"none", "active"})) return 0;
  refuse("model_transport_reaction", value, {"    'model_transport_reaction' shoulde be 'none' or 'active'"});
  return 1;
}

int mvSolverParam::setModelTransportDiffusion(const std::string& value) {
  model_transport_diffusion = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_transport_diffusion, {"none", "active"})) return 0;
  refuse("model_transport_diffusion", value,
         {"    allowed values for parameter 'model_transport_diffusion'", "    - none\tno scalar diffusion model",
          "    - active\tscalar diffusion model"});
  return 1;
}

int mvSolverParam::setModelWind(const std::string& value) {
  model_wind = mvString::toLower(value);
  if (mvParameterFile::isOneOf(model_wind, {"none", "smithbanke"})) return 0;
  refuse("model_wind", value,
         {"    allowed values for parameter 'model_wind'", "    - none\tno wind model",
          "    - smithbanke\tSmith & Banke wind model"});
  return 1;
}

int mvSolverParam::setMomentumDiffusion(const std::string& value) {
  model_momentum_diffusion = mvString::toLower(value);
  return 0;
}

int mvSolverParam::setMomentumDissipation(const std::string& value) {
  const std::string v = mvString::toLower(value);
  if (mvParameterFile::isOneOf(v, {"none", "active"})) {
    model_momentum_dissipation = v;
    return 0;
  }
  refuse("model_momentum_dissipation", value,
         {"    allowed values for parameter 'model_momentum_dissipation'", "    - none\tno momentum dissipation",
          "    - active\tmomentum dissipation computed"});
  return 1;
}

int mvSolverParam::setNegativeDepthDetection(const std::string& value) {
  if (mvParameterFile::isOneOf(value, {"none", "active"})) {
    negative_depth_detection = value;
    return 0;
  }
  refuse("negative_depth_detection", value,
         {"    allowed values for parameter 'negative_depth_detection'", "    - none\tno check",
          "    - active\tstop the program if the water depth is negative"});
  return 1;
}

int mvSolverParam::setNumScheme(const std::string& value) {
  num_scheme = mvString::toLower(value);
  const mvScheme* scheme = mvModels::findScheme(num_scheme);
  const mvModelRow* model = mvModels::find(model_hyperb);
  // Only a model_hyperb line earlier in the file is known here; the model refuses the scheme
  // itself when it comes later.
  if (scheme != nullptr && model != nullptr && (model->schemes & scheme->bit) == 0) {
    logError() << "  parameter 'num_scheme' cannot be '" + num_scheme + "' for 'model_hyp' =  " << model_hyperb;
    logError() << "    allowed values for parameter 'num_scheme'";
    for (const mvScheme& s : mvModels::schemes())
      if ((model->schemes & s.bit) != 0) logError() << std::string("    - ") + s.name + "\t" + s.meaning;
    stopAfterReading(loc_num_scheme);
    return 1;
  }
  if (scheme != nullptr) return 0;
  logError() << unallowed("num_scheme") << value;
  logError() << "    allowed values for parameter 'num_scheme'";
  for (const mvScheme& s : mvModels::schemes()) logError() << std::string("    - ") + s.name + "\t" + s.meaning;
  stopAfterReading(loc_num_scheme);
  return 1;
}

int mvSolverParam::setOutputFormat(const std::string& value) {
  output_format = mvString::toLower(value);
  if (mvParameterFile::isOneOf(output_format, {"bin", "txt", "all"})) return 0;
  report("  unallowed value for parameter 'output' :", value,
         {"    allowed values for parameter 'output'", "    - bin\tbinary output file generated",
          "    - txt\ttext output files generated", "    - all\tbinary and text files generated"});
  return 1;
}

int mvSolverParam::setStoreFlag(const std::string& value) {
  store_flag = mvString::toLower(value);
  if (mvParameterFile::isOneOf(store_flag, {"none", "default", "all"})) return 0;
  refuse("StoreFlag", value,
         {"    allowed values for parameter 'StoreFlag'", "    - none\tno output txt file",
          "    - default\tstore only h, q, r", "    - all\tstore all the variables"});
  return 1;
}

int mvSolverParam::setTopoDisccretization(const std::string& value) {
  topo_discretization = mvString::toLower(value);
  if (topo_discretization == "discontinuous") return 0;
  refuse("topo_discretization", value,
         {"    allowed values for parameter 'topo_discretization'",
          "    - discontinuous\t hllc solver uses only the discontinuous discretized topography"});
  return 1;
}

int mvSolverParam::setTransportHydro(const std::string& value) {
  transport_hydro = mvString::toLower(value);
  if (mvParameterFile::isOneOf(transport_hydro, {"compute", "read"})) return 0;
  refuse("transport_hydro", value,
         {"    allowed values for parameter 'transport_hydro'", "    - compute\t compute hydro solving the equations",
          "    - read\t read hydro from a file "});
  return 1;
}
