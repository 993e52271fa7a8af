// The keys of input.solv as rows, and the one setter of each kind of key that reads them.

#include <cmath>

#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvParameterFile.h"
#include "common/mvString.h"
#include "murvSolver/common/mvSolverParam.h"

namespace {

// KEEP: the paths, functions and line numbers these stops have always printed.
constexpr const char* unit_path = "src\\murvSolver\\common\\mvSolverParam";
// Each of these locations is handed to stopAfterReading when its row's value is refused: setWord
// does so for rows built with stopsAt, and setScheme does so for every refusal.
constexpr mvSourceLoc loc_porosity_rainfall{unit_path, "setModelPorosityRainfall", 738};
constexpr mvSourceLoc loc_runoff{unit_path, "setModelRunoff", 752};
constexpr mvSourceLoc loc_num_scheme{unit_path, "setNumScheme", 824};

using P = mvSolverParam;
using R = mvRunParameters;

// A row as the table writes it: the fields of its kind, then what sets it apart.
struct Row : mvSolverKey {
  // Every builder copies the row, changes one field and returns the copy, so calls chain as in
  // real(...).named(...).toRun(...). The table keeps the last copy. named gives the name that
  // refuse prints in place of the key, so a refused fr_max is reported as 'Fr_max'.
  Row named(const char* parameter) const {
    Row r = *this;
    r.name = parameter;
    return r;
  }
  // Replaces the whole first line of a refusal. The refused value is appended straight after it,
  // so output_format prints its own text followed by the value.
  Row firstLine(const char* line) const {
    Row r = *this;
    r.first = line;
    return r;
  }
  // A refusal of such a row is written through logInfo instead of logError, but its setter still
  // returns 1.
  Row saidAsInfo() const {
    Row r = *this;
    r.info = true;
    return r;
  }
  // setWord then compares the value as written instead of lowering it first, so 'Active' is
  // refused for negative_depth_detection while 'active' passes.
  Row asWritten() const {
    Row r = *this;
    r.as_written = true;
    return r;
  }
  // A refused value is then not stored: setReal, setInteger and setWord leave the member at what
  // setDefault or an earlier line gave it.
  Row onlyAccepted() const {
    Row r = *this;
    r.only_accepted = true;
    return r;
  }
  // Only the address is kept, so the location must outlive the table; the ones used are the
  // namespace-scope constants above.
  Row stopsAt(const mvSourceLoc& loc) const {
    Row r = *this;
    r.stop = &loc;
    return r;
  }
  // The flag, and the record's member that takes it.
  Row sets(bool P::*flag_of_acceptance, bool R::*run_member) const {
    // setReal writes this flag as "the value was not refused", and setDefault clears it, so for
    // hotstart_time the flag is true only after an accepted line.
    Row r = *this;
    r.accepted = flag_of_acceptance;
    r.run_accepted = run_member;
    return r;
  }
  // The member of the models' record the value goes to (of the kind's type).
  Row toRun(double R::*member) const {
    // The type of the member pointer picks the overload, so .toRun(&R::n_decimal) fills
    // run_integer and .toRun(&R::log_write) fills run_flag.
    Row r = *this;
    r.run_real = member;
    return r;
  }
  Row toRun(std::int64_t R::*member) const {
    Row r = *this;
    r.run_integer = member;
    return r;
  }
  Row toRun(bool R::*member) const {
    Row r = *this;
    r.run_flag = member;
    return r;
  }
  Row toRun(std::string R::*member) const {
    Row r = *this;
    r.run_text = member;
    return r;
  }
};

// A limit's own lines replace the row's lines only when that limit is the one that fails; a limit
// built without lines falls back to the row's lines.
mvKeyLimit atLeast(double value, const char* lines = nullptr) { return {mvKeyLimit::atLeast, value, lines}; }
mvKeyLimit above(double value, const char* lines = nullptr) { return {mvKeyLimit::above, value, lines}; }
mvKeyLimit atMost(double value, const char* lines = nullptr) { return {mvKeyLimit::atMost, value, lines}; }

// Only the fields shared by every kind are set here; the rest keep the defaults of mvSolverKey.
Row row(const char* key, mvKeyKind kind, const char* lines) {
  Row r;
  r.key = key;
  r.kind = kind;
  r.lines = lines;
  return r;
}

// A number: `lines` refuse a text that is no number, and a failed limit that has no lines of its own.
Row real(const char* key, double P::*member, double fallback, const char* lines, mvKeyLimit a = {}, mvKeyLimit b = {}) {
  // The fallback is kept in number, which setDefault writes to the member before the file is read.
  // The two limits are tried in order by refusalOf.
  Row r = row(key, mvKeyKind::real, lines);
  r.real = member;
  r.number = fallback;
  r.limits[0] = a;
  r.limits[1] = b;
  return r;
}

Row integer(const char* key, std::int64_t P::*member, double fallback, const char* lines, mvKeyLimit a = {},
            mvKeyLimit b = {}) {
  // Built as a real with no real member, then switched to integer, so the fallback stays a double
  // and the limits compare the integer converted to double.
  Row r = real(key, nullptr, fallback, lines, a, b);
  r.kind = mvKeyKind::integer;
  r.integer = member;
  return r;
}

Row onOff(const char* key, bool P::*member, bool fallback, const char* lines) {
  // The flag's fallback is kept as 1.0 or 0.0; setDefault turns it back into a bool with number !=
  // 0.
  Row r = row(key, mvKeyKind::onOff, lines);
  r.flag = member;
  r.number = fallback ? 1.0 : 0.0;
  return r;
}

// The first word of `words` means true and any other word means false. With "true false" and
// fallback "false", placeAmong gives 1, so log_write starts false.
Row truth(const char* key, bool P::*member, const char* words, const char* fallback, const char* lines) {
  Row r = row(key, mvKeyKind::truth, lines);
  r.flag = member;
  r.words = words;
  r.word = fallback;
  return r;
}

// The fallback word is stored by setDefault as it stands; it is not checked against `words`.
Row word(const char* key, std::string P::*member, const char* words, const char* fallback, const char* lines) {
  Row r = row(key, mvKeyKind::word, lines);
  r.text = member;
  r.words = words;
  r.word = fallback;
  return r;
}

Row anyWord(const char* key, std::string P::*member, const char* fallback) {
  // A word row with no list and no refusal lines. setAnyWord stores any text without calling
  // placeAmong, so the null list is never scanned.
  Row r = word(key, member, nullptr, fallback, "");
  r.kind = mvKeyKind::anyWord;
  return r;
}

// The schemes are the registry's: the refusal lists those the model computes.
Row scheme(const char* key, std::string P::*member, const char* fallback) {
  // Switched to the scheme kind, so set sends it to setScheme, which checks the name against
  // mvModels instead of a word list.
  Row r = anyWord(key, member, fallback);
  r.kind = mvKeyKind::scheme;
  return r;
}

// The place of `value` among the blank-separated `words`, from 0; -1 when it is none of them.
int placeAmong(const std::string& value, const char* words) {
  // Walks the words one at a time, measuring each up to the next blank or the end. Example:
  // "chezy" in "none chezy manning strickler": "none" has n = 4 but the value's size is 5, so no
  // match; the walk skips 5 characters to "chezy", which matches with place 1.
  int place = 0;
  for (const char* w = words; *w != '\0'; ++place) {
    std::size_t n = 0;
    while (w[n] != '\0' && w[n] != ' ') ++n;
    // Requiring equal sizes stops a prefix from matching: "man" is not "manning".
    if (value.size() == n && value.compare(0, n, w, n) == 0) return place;
    // Steps past the blank; after the last word w lands on the terminator and the loop ends. An
    // empty list therefore yields -1.
    w += w[n] == ' ' ? n + 1 : n;
  }
  return -1;
}

// The caller appends the value directly after the closing quote.
std::string unallowed(const char* name) { return std::string("  unallowed value for parameter '") + name + "'"; }

// The refusal of `value`: its first line, then `lines` one message line each.
void refuse(const mvSolverKey& key, const std::string& value, const char* lines) {
  // The first line is the row's firstLine text if it has one, otherwise the unallowed line built
  // from its display name or, without one, its key; the refused value follows on the same message.
  const std::string first = key.first ? std::string(key.first) : unallowed(key.name ? key.name : key.key);
  // Each message line picks its stream again, so every line of an info row goes to logInfo.
  auto say = [&key]() { return key.info ? logInfo() : logError(); };
  say() << first << value;
  // Splits `lines` at each '\n' into separate messages, keeping tabs inside them; the last piece
  // is printed even without a trailing newline, and empty lines print the first line only.
  for (const char* at = lines; *at != '\0';) {
    const char* end = at;
    while (*end != '\0' && *end != '\n') ++end;
    say() << std::string(at, end);
    at = *end == '\n' ? end + 1 : end;
  }
}

// The lines that refuse the number `v` (null when every limit holds).
const char* refusalOf(const mvSolverKey& key, double v) {
  // The first failing limit decides the refusal. Example: a cfl_max of 0.0005 passes above(0.0)
  // but fails atLeast(0.001), so that limit's own line is printed; a value that fails above(0.0)
  // prints the row's "'cfl_max' should be positive".
  for (const mvKeyLimit& limit : key.limits)
    if (!limit.holds(v)) return limit.lines ? limit.lines : key.lines;
  return nullptr;
}

// A real value: false when the text is no number (the conversion has logged its two lines)
// or not a finite one: an infinite time or bound would make a run that never ends.
bool readReal(const std::string& text, double& value) {
  // tokenToDouble clears ok on a text that is no number; setReal then refuses with the row's lines
  // instead of a limit's.
  bool ok = true;
  value = mvString::tokenToDouble(text, ok);
  return ok && std::isfinite(value);
}

}  // namespace

// setDefault writes the fallback of every row, and set routes each line of input.solv to the
// setter of its row's kind. The hotstart_time row also drives the hotstart flag, and the fallback
// of model_hyperb is the name of the registry's default model.
const mvSolverKey mvSolverParam::key_rows[] = {
    // A Courant number of 0 gives a time step of 0 and a run that never ends; one below 0.001
    // (fifty times below the smallest in use, 0.05) makes a run take a thousand times its normal
    // number of steps, and the smallest positive numbers make steps that never reach t_max.
    real("cfl_max", &P::cfl_max, 1.0, "    'cfl_max' should be positive", above(0.0),
         atLeast(0.001,
                 "    'cfl_max' should be at least 0.001: a smaller Courant number gives steps too short for a run "
                 "to end"))
        .toRun(&R::cfl_max),
    real("contact_restitution", &P::contact_restitution, 1.0, "    'CoeffRestitution' should be in [0, 1]",
         atLeast(0.0), atMost(1.0))
        .named("CoeffRestitution"),
    real("contact_ext_margin", &P::contact_ext_margin, 0.01, "", atLeast(0.0)).named("ContactExtmargin"),
    real("ddp_chi_phi_max", &P::ddp_chi_phi_max, 20.0,
         "    allowed values for parameter 'ddp_chi_phi_max' must be larger than unity.", atLeast(1.0)),
    real("ddp_chi_theta_max", &P::ddp_chi_theta_max, 20.0,
         "    allowed values for parameter 'ddp_chi_theta_max' must be larger than unity.", atLeast(1.0)),
    onOff("ddp_ztab0_log", &P::ddp_ztab0_log, false,
          "    allowed values for parameter 'ddp_ztab0_log'\n"
          "    - 0\t\n"
          "    - 1\t"),
    // limit_flux by default: with none the clipping of negative depths makes water at every
    // wet/dry front, many times the rain on a catchment
    word("div_corr", &P::div_corr, "none limit_flux limit_timestep", "limit_flux",
         "    allowed values for parameter 'divergence_correction'\n"
         "    - none\tno divergence correction\n"
         "    - limit_flux\tfluxes correction \n"
         "    - limit_timestep\ttimestep correction")
        .named("divergence_correction")
        .toRun(&R::div_corr_option),
    real("dt_map", &P::dt_map, 100.0, "    'dt_map' should be positive or =-1 ", atLeast(-1.0)),
    // A largest time step of 0 gives a run that never ends.
    real("dt_max", &P::dt_max, 10.0, "    'dt_max' should be positive", above(0.0)).toRun(&R::dt_max),
    real("dt_time_series", &P::dt_time_series, 100.0, "    'dt_time_series' should be positive", atLeast(0.0)),
    onOff("force_boundary_phi_gamma", &P::force_boundary_phi_gamma, false,
          "    allowed values for parameter 'force_boundary_phi_gamma'\n"
          "    - 0\tdo not authorize boundary values of phi_gamma to be different from internal values\n"
          "    - 1\tauthorize boundary values of phi_gamma to be different from internal values")
        .saidAsInfo(),
    real("fr_max", &P::fr_max, 100.0, "    'Fr_max' should be a positive number", above(0.0))
        .named("Fr_max")
        .toRun(&R::fr_max),
    real("gravity", &P::gravity, 9.81, "    'gravity' should be positive", atLeast(0.0)),
    real("h_min", &P::h_min, 1e-5, "    'h_min' should be positive", atLeast(0.0)).toRun(&R::h_min),
    // A negative time has no result-file name to start from.
    real("hotstart_time", &P::hotstart_time, 0.0, "    'hotstart_time' should be a number",
         atLeast(0.0, "    'hotstart_time' should not be negative"))
        .sets(&P::hotstart, &R::hotstart)
        .toRun(&R::hotstart_time),
    truth("log_write", &P::log_write, "true false", "false", "    Allowed values are 'true' or 'false'")
        .toRun(&R::log_write),
    word("model_building", &P::model_building, "none cell_average", "none",
         "    allowed values for parameter 'model_building'\n"
         "    'none'\tno building exchange\n"
         "    'cell_average'\tcell_average building exchange"),
    word("model_friction", &P::model_friction, "none chezy manning strickler", "none",
         "  Allowed values are:\n"
         "    'none'\t no friction model\n"
         "    'chezy'\t Chezy friction model\n"
         "    'manning'\t Manning friction model\n"
         "    'strickler'\t  Strickler friction model")
        .firstLine("  invalid value for parameter 'model_friction'")
        .toRun(&R::model_friction),
    anyWord("model_hyperb", &P::model_hyperb, mvModels::row(mvModels::default_model).name).toRun(&R::model_hyp),
    word("model_infiltration", &P::model_infiltration, "none h_proportional horton", "none",
         "    allowed values for the 'model_infiltration' parameter are\n"
         "    - none\t(no infiltration computed)\n"
         "    - h_proportional\t(proportional to water depth)\n"
         "    - horton\t(Hortonian runoff, Ksat-based)")
        .firstLine("  Invalid value for parameter 'model_infiltration'")
        .toRun(&R::model_infiltration),
    word("model_logjam", &P::model_logjam, "none rk4 forwardeuler", "none",
         "    allowed values for parameter 'model_logjam'\n"
         "    - none\tno log jam model\n"
         "    - ForwardEuler\t log jam model solved with a ForwardEuler scheme\n"
         "    - RK4\t log jam model solved with a RK4 scheme"),
    word("model_porosity_rainfall", &P::model_porosity_rainfall, "everywhere water_only", "water_only",
         "    allowed values are:\n"
         "    - everywhere\train falling onto water + land is converted to runoff\n"
         "    - water_only\train falling onto land infiltrates instantaneously and is lost")
        .stopsAt(loc_porosity_rainfall),
    word("model_runoff", &P::model_runoff, "none full_rainfall infiltration_coefficient runoff_coefficient scs", "none",
         "    allowed values for parameter 'model_runoff'\n"
         "    - none\tno precipitation model\n"
         "    - full_rainfall\tthe whole rainfall becomes runoff\n"
         "    - infiltration_coefficient\tpart of the rainfall infiltrates, by a coefficient per cell\n"
         "    - runoff_coefficient\tpart of the rainfall runs off, by a coefficient per cell\n"
         "    - scs\tSCS curve number runoff model")
        .stopsAt(loc_runoff)
        .toRun(&R::model_runoff),
    word("model_singular_head_loss", &P::model_singular_head_loss, "none active", "none",
         "    allowed values for parameter 'model_singular_head_loss'\n"
         "    - none\tno singular head loss model\n"
         "    - active\tsingular head loss model")
        .toRun(&R::model_singular_head_loss),
    word("model_transport_reaction", &P::model_transport_reaction, "none active", "none",
         "    'model_transport_reaction' shoulde be 'none' or 'active'"),
    word("model_transport_diffusion", &P::model_transport_diffusion, "none active", "none",
         "    allowed values for parameter 'model_transport_diffusion'\n"
         "    - none\tno scalar diffusion model\n"
         "    - active\tscalar diffusion model"),
    word("model_wind", &P::model_wind, "none smithbanke", "none",
         "    allowed values for parameter 'model_wind'\n"
         "    - none\tno wind model\n"
         "    - smithbanke\tSmith & Banke wind model")
        .toRun(&R::model_wind),
    anyWord("model_momentum_diffusion", &P::model_momentum_diffusion, "none").toRun(&R::model_momentum_diffusion),
    word("model_momentum_dissipation", &P::model_momentum_dissipation, "none active", "none",
         "    allowed values for parameter 'model_momentum_dissipation'\n"
         "    - none\tno momentum dissipation\n"
         "    - active\tmomentum dissipation computed")
        .onlyAccepted(),
    real("momentum_diffusion_coefficient", &P::momentum_diffusion_coefficient, 1e-6,
         "    It must be a real, positive number'", atLeast(0.0))
        .onlyAccepted(),
    word("negative_depth_detection", &P::negative_depth_detection, "none active", "none",
         "    allowed values for parameter 'negative_depth_detection'\n"
         "    - none\tno check\n"
         "    - active\tstop the program if the water depth is negative")
        .asWritten()
        .onlyAccepted()
        .toRun(&R::negative_depth_detection),
    // More decimals than a double holds only lengthens every result file.
    integer("n_decimal", &P::n_decimal, 10, "    'n_decimal' should be a positive integer", atLeast(0.0),
            atMost(17.0,
                   "    'n_decimal' should be a positive integer\n"
                   "    'n_decimal' should be at most 17"))
        .toRun(&R::n_decimal),
    integer("n_it_div_max", &P::n_it_div_max, 100000, "    'n_it_div_max' should be positive", atLeast(0.0))
        .toRun(&R::n_it_div_max),
    // A porosity table needs at least two points.
    integer("n_por_tab_max", &P::n_por_tab_max, 5, "    'n_por_tab_max' should be larger than 1", atLeast(2.0)),
    scheme("num_scheme", &P::num_scheme, "godunov").stopsAt(loc_num_scheme).toRun(&R::num_scheme),
    word("output_format", &P::output_format, "bin txt all", "all",
         "    allowed values for parameter 'output'\n"
         "    - bin\tbinary output file generated\n"
         "    - txt\ttext output files generated\n"
         "    - all\tbinary and text files generated")
        .firstLine("  unallowed value for parameter 'output' :")
        .toRun(&R::output_format),
    real("phi_min", &P::phi_min, 1e-16, "    'phi_min' should be positive", atLeast(0.0)),
    onOff("q_section", &P::has_qsection, false,
          "    allowed values for parameter 'q_section'\n"
          "    - 0\tno q sections\n"
          "    - 1\tq sections are computed")
        .saidAsInfo()
        .toRun(&R::has_qsection),
    onOff("read_wall_from_file", &P::read_wall_from_file, false,
          "    allowed values for parameter 'read_wall_from_file'\n"
          "    - 0\tno file are taking as input\n"
          "    - 1\ta file will be used as input"),
    word("store_flag", &P::store_flag, "none default all", "default",
         "    allowed values for parameter 'StoreFlag'\n"
         "    - none\tno output txt file\n"
         "    - default\tstore only h, q, r\n"
         "    - all\tstore all the variables")
        .named("StoreFlag")
        .toRun(&R::map_storage_mode),
    // A negative time has no result-file name: the results could not be read back.
    real("t_0", &P::t_0, 0.0, "    't_0' should be a number", atLeast(0.0, "    't_0' should not be negative"))
        .toRun(&R::t_0),
    real("t_max", &P::t_max, 100.0, "    't_max' should be a number").toRun(&R::t_max),
    word("topo_discretization", &P::topo_discretization, "discontinuous", "discontinuous",
         "    allowed values for parameter 'topo_discretization'\n"
         "    - discontinuous\t hllc solver uses only the discontinuous discretized topography")
        .toRun(&R::topo_discretization),
    real("transport_diffusion_coefficient", &P::transport_diffusion_coefficient, 1e-6,
         "    transport_diffusion_coefficient' should be a number"),
    word("transport_hydro", &P::transport_hydro, "compute read", "compute",
         "    allowed values for parameter 'transport_hydro'\n"
         "    - compute\t compute hydro solving the equations\n"
         "    - read\t read hydro from a file "),
    real("v_max", &P::v_max, 100.0, "    'v_max' should be a positive number", above(0.0)).toRun(&R::v_max),
};

const mvKeyTable<mvSolverKey>& mvSolverParam::keys() {
  // Built from key_rows on the first call only; every later call returns the same table.
  static const mvKeyTable<mvSolverKey> table(key_rows);
  return table;
}

void mvSolverParam::setDefault(const mvSolverKey& key) {
  // Writes each row's fallback into its member, dispatching on the row's kind in the same way as
  // set.
  switch (key.kind) {
    case mvKeyKind::real:
      this->*key.real = key.number;
      break;
    case mvKeyKind::integer:
      // The fallback is kept as a double and truncated here; the integer fallbacks in the table
      // are whole numbers such as 100000.
      this->*key.integer = static_cast<std::int64_t>(key.number);
      break;
    case mvKeyKind::onOff:
      this->*key.flag = key.number != 0.0;
      break;
    case mvKeyKind::truth:
      // The fallback word is placed among the words like a value read from the file, so "false" at
      // place 1 gives false.
      this->*key.flag = placeAmong(key.word, key.words) == 0;
      break;
    case mvKeyKind::word:
    case mvKeyKind::anyWord:
    case mvKeyKind::scheme:
      this->*key.text = key.word;
      break;
  }
  // Until a line of its key is accepted, the acceptance flag stays false.
  if (key.accepted) this->*key.accepted = false;
}

int mvSolverParam::set(const mvSolverKey& key, const std::string& value) {
  // Returns 1 when the value is refused and 0 otherwise; each kind has its own setter.
  switch (key.kind) {
    case mvKeyKind::real:
      return setReal(key, value);
    case mvKeyKind::integer:
      return setInteger(key, value);
    case mvKeyKind::onOff:
      return setOnOff(key, value);
    case mvKeyKind::truth:
      return setTruth(key, value);
    case mvKeyKind::word:
      return setWord(key, value);
    case mvKeyKind::anyWord:
      return setAnyWord(key, value);
    case mvKeyKind::scheme:
      return setScheme(key, value);
  }
  // Reached only by a kind that none of the cases names.
  return 0;
}

// A number is stored as read, refused or not (unless the key keeps only accepted values).
int mvSolverParam::setReal(const mvSolverKey& key, const std::string& value) {
  double v = 0.0;
  // A text that is no number, or is not finite, is refused with the row's own lines and skips the
  // limits.
  const bool ok = readReal(value, v);
  const char* refusal = ok ? refusalOf(key, v) : key.lines;
  // Unless the row keeps only accepted values, even a refused value is stored: a cfl_max of 0.0005
  // is logged as refused and still held, while a refused momentum_diffusion_coefficient keeps its
  // 1e-6.
  if (!refusal || !key.only_accepted) this->*key.real = v;
  // For hotstart_time "-5", the atLeast(0.0) limit refuses it, so hotstart becomes false while -5
  // is still stored.
  if (key.accepted) this->*key.accepted = !refusal;
  if (!refusal) return 0;
  refuse(key, value, refusal);
  return 1;
}

int mvSolverParam::setInteger(const mvSolverKey& key, const std::string& value) {
  bool ok = true;
  // Unlike setReal, this setter has no finiteness test and writes no acceptance flag. Example:
  // n_decimal 20 fails atMost(17.0), whose two lines are printed, and 20 is still stored.
  const std::int64_t v = mvString::tokenToInt(value, ok);
  const char* refusal = ok ? refusalOf(key, static_cast<double>(v)) : key.lines;
  if (!refusal || !key.only_accepted) this->*key.integer = v;
  if (!refusal) return 0;
  refuse(key, value, refusal);
  return 1;
}

int mvSolverParam::setOnOff(const mvSolverKey& key, const std::string& value) {
  // readSwitch writes the flag itself and reports whether the text was a valid switch; a refusal
  // here never stops.
  if (mvParameterFile::readSwitch(value, this->*key.flag)) return 0;
  refuse(key, value, key.lines);
  return 1;
}

int mvSolverParam::setTruth(const mvSolverKey& key, const std::string& value) {
  // The value is lowered before the search, so "TRUE" sets the flag to true.
  const int place = placeAmong(mvString::toLower(value), key.words);
  if (place >= 0) {
    this->*key.flag = place == 0;
    return 0;
  }
  refuse(key, value, key.lines);
  return 1;
}

int mvSolverParam::setWord(const mvSolverKey& key, const std::string& value) {
  // The value is lowered unless the row is asWritten, so "ForwardEuler" matches "forwardeuler" in
  // model_logjam's list. The lowered form is what gets stored.
  const std::string v = key.as_written ? value : mvString::toLower(value);
  const bool ok = placeAmong(v, key.words) >= 0;
  // Stored even when refused, unless the row keeps only accepted values; negative_depth_detection
  // keeps its earlier value instead.
  if (ok || !key.only_accepted) this->*key.text = v;
  if (ok) return 0;
  refuse(key, value, key.lines);
  // Rows built with stopsAt also pass their source location to stopAfterReading, after the refusal
  // lines have been logged.
  if (key.stop) stopAfterReading(*key.stop);
  return 1;
}

int mvSolverParam::setAnyWord(const mvSolverKey& key, const std::string& value) {
  // Any text is stored in lower case and nothing is refused here.
  this->*key.text = mvString::toLower(value);
  return 0;
}

int mvSolverParam::setScheme(const mvSolverKey& key, const std::string& value) {
  // The lowered name is stored before any check, so the member holds even a name that is then
  // refused.
  std::string& scheme_name = this->*key.text;
  scheme_name = mvString::toLower(value);
  const mvScheme* scheme = mvModels::findScheme(scheme_name);
  // model_hyperb holds its fallback or the value of an earlier line of the file.
  const mvModelRow* model = mvModels::find(model_hyperb);
  // Only a model_hyperb line earlier in the file is known here; the cross-checks refuse a scheme
  // that a later one does not compute.
  if (scheme != nullptr && model != nullptr && (model->schemes & scheme->bit) == 0) {
    // Both names are known, but the model's bit mask lacks this scheme's bit; only the schemes
    // whose bits the model sets are listed.
    logError() << "  parameter 'num_scheme' cannot be '" + scheme_name + "' for 'model_hyp' =  " << model_hyperb;
    logError() << "    allowed values for parameter 'num_scheme'";
    for (const mvScheme& s : mvModels::schemes())
      if ((model->schemes & s.bit) != 0) logError() << std::string("    - ") + s.name + "\t" + s.meaning;
    stopAfterReading(*key.stop);
    return 1;
  }
  // With no known model, a known scheme is enough.
  if (scheme != nullptr) return 0;
  // The name is not in the registry, so every scheme is listed with its meaning.
  logError() << unallowed(key.key) << value;
  logError() << "    allowed values for parameter 'num_scheme'";
  for (const mvScheme& s : mvModels::schemes()) logError() << std::string("    - ") + s.name + "\t" + s.meaning;
  stopAfterReading(*key.stop);
  return 1;
}
