#ifndef MV_SOLVER_PARAM_H
#define MV_SOLVER_PARAM_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/mvKeyTable.h"
#include "murvSolver/common/mvRunParameters.h"

class mvIO;
class mvParameterFile;
class mvSolverParam;
struct mvSourceLoc;

// How a key of input.solv reads its value; mvSolverParam has one setter per kind.
enum class mvKeyKind {
  real,     // a finite number within the row's limits
  integer,  // a whole number within the row's limits
  onOff,    // 0 or 1, a bool member
  truth,    // one of the row's two words, the first meaning true, a bool member
  word,     // one of the row's words
  anyWord,  // any word, lower-cased (whoever uses it refuses what it cannot take)
  scheme,   // a scheme of the model registry that the model named on an earlier line computes
};

// A check of a number: at least, above or at most `value`. `lines`: the refusal's lines after
// its first when the check fails (null: the key's own).
struct mvKeyLimit {
  enum Op { none, atLeast, above, atMost };
  Op op = none;
  double value = 0.0;
  const char* lines = nullptr;
  bool holds(double v) const {
    return op == atLeast ? v >= value : op == above ? v > value : op == atMost ? v <= value : true;
  }
};

// One key of input.solv: the member its value goes to (the one of its kind's type), the member
// of the models' record that takes it from there (none where no model reads it), its default,
// what it accepts and the lines that refuse the rest.
struct mvSolverKey {
  const char* key = nullptr;
  mvKeyKind kind = mvKeyKind::anyWord;
  double mvSolverParam::*real = nullptr;
  std::int64_t mvSolverParam::*integer = nullptr;
  bool mvSolverParam::*flag = nullptr;
  std::string mvSolverParam::*text = nullptr;
  double mvRunParameters::*run_real = nullptr;
  std::int64_t mvRunParameters::*run_integer = nullptr;
  bool mvRunParameters::*run_flag = nullptr;
  std::string mvRunParameters::*run_text = nullptr;
  bool mvRunParameters::*run_accepted = nullptr;  // the record's copy of `accepted`
  // Whether a model reads the key: runParameters copies it into the record.
  bool reachesRun() const { return run_real || run_integer || run_flag || run_text; }
  double number = 0.0;          // the default of a number or of a 0-or-1 key
  const char* word = nullptr;   // the default of a word key
  const char* words = nullptr;  // the words accepted, lower case, a blank between two
  mvKeyLimit limits[2];         // the checks of a number, in order: the first that fails refuses
  // The refusal: "  unallowed value for parameter '<name>'" (or `first`, another first line),
  // the value as written, then `lines`, one message line each, '\n' between two.
  const char* name = nullptr;  // null: the key
  const char* first = nullptr;
  const char* lines = "";
  bool info = false;                        // the refusal is said at info level (it still counts)
  bool as_written = false;                  // a word compared and stored as written, not lower-cased
  bool only_accepted = false;               // the member changes only when the value is accepted
  bool mvSolverParam::*accepted = nullptr;  // a flag that says whether the last value was accepted
  const mvSourceLoc* stop = nullptr;        // a refusal stops the run there once the file is read
};

// The run parameters of murvSolver: every value of input\input.solv, the optional probe and
// extraction-time lists and the reference list of the methods chosen. Read once by the
// solver's main, copied by the flow model, deleted before the computation.
class mvSolverParam {
 public:
  explicit mvSolverParam(mvIO* folder);
  ~mvSolverParam() = default;

  int readParameters();
  bool readInputFile();
  // Every key input.solv accepts, in the order the reader compares them.
  static std::vector<std::string> acceptedKeys() { return keys().keys(); }
  int checkConsistency();
  bool readExtractionTime();
  bool readProbes();
  void setExtractionTimes(const std::vector<std::pair<std::uint32_t, std::string>>& times);
  void setReferenceList();

  // The keys of input.solv, in the order the reader compares them: the reader, the defaults and
  // the check of the user page's key tables all read these rows.
  static const mvKeyTable<mvSolverKey>& keys();

  const std::vector<std::pair<std::uint32_t, std::string>>& getExtractionTimes() const { return extraction_times; }
  std::string getModelBuildingsExchange() const { return model_building; }
  std::string getModelFriction() const { return model_friction; }
  std::string getModelHyp() const { return model_hyperb; }
  std::string getModelInfiltration() const { return model_infiltration; }
  std::string getModelLogJam() const { return model_logjam; }
  std::string getModelMomentumDiffusion() const { return model_momentum_diffusion; }
  std::string getModelMomentumDissipation() const { return model_momentum_dissipation; }
  std::string getModelParab() const { return model_parab; }
  std::string getModelPorosityRainfall() const { return model_porosity_rainfall; }
  std::string getModelRunoff() const { return model_runoff; }
  std::string getModelSingularHeadLoss() const { return model_singular_head_loss; }
  std::string getModelTransportReaction() const { return model_transport_reaction; }
  std::string getModelWind() const { return model_wind; }
  std::string getNumScheme() const { return num_scheme; }
  std::string getTopoDiscretization() const { return topo_discretization; }
  double getCFLMax() const { return cfl_max; }
  std::vector<std::string> getBiblioReferenceList() const { return biblio_reference_list; }
  double getDdpChiPhiMax() const { return ddp_chi_phi_max; }
  double getDdpChiThetaMax() const { return ddp_chi_theta_max; }
  std::string getDivergenceCorrection() const { return div_corr; }
  double getDtMap() const { return dt_map; }
  double getDtMax() const { return dt_max; }
  double getDtTimeSeries() const { return dt_time_series; }
  bool getForceBoundaryPhiGamma() const { return force_boundary_phi_gamma; }
  double getFrMax() const { return fr_max; }
  double getGravity() const { return gravity; }
  double getHMin() const { return h_min; }
  double getHMinDdp() const { return h_min_ddp; }
  bool getHasQsection() const { return has_qsection; }
  bool getHotstart() const { return hotstart; }
  double getHotstartTime() const { return hotstart_time; }
  bool getLogWrite() const { return log_write; }
  double getMomentumDiffusionCoefficient() const { return momentum_diffusion_coefficient; }
  double getMomentumDiffConvergenceEps() const { return momentum_diffusion_tolerance; }
  std::int64_t getMomentumDiffMaxIter() const { return momentum_diffusion_max_iter; }
  std::int64_t getNDecimal() const { return n_decimal; }
  std::int64_t getNItDivMax() const { return n_it_div_max; }
  std::int64_t getNPorTabMax() const { return n_por_tab_max; }
  std::string getNegativeDepthDetection() const { return negative_depth_detection; }
  std::string getOutputFormat() const { return output_format; }
  double getPhiMin() const { return phi_min; }
  std::vector<std::string> getProbeNames() const { return probe_names; }
  std::vector<double> getProbeX() const { return probe_x; }
  std::vector<double> getProbeY() const { return probe_y; }
  std::string getStoreFlag() const { return store_flag; }
  double getT0() const { return t_0; }
  double getTMax() const { return t_max; }
  double getTransportDiffusionCoefficient() const { return transport_diffusion_coefficient; }
  double getVMax() const { return v_max; }
  // The run parameters a flow model holds, all in one record: the value of every key whose row
  // names a member of the record, and the probe and extraction-time lists.
  mvRunParameters runParameters() const;

  // Read-only views of the members that no flow model reads.
  double getContactRestitution() const { return contact_restitution; }
  double getContactExtMargin() const { return contact_ext_margin; }
  bool getDdpZtab0Log() const { return ddp_ztab0_log; }
  bool getReadWallFromFile() const { return read_wall_from_file; }
  std::string getModelTransportDiffusion() const { return model_transport_diffusion; }
  std::string getTransportHydro() const { return transport_hydro; }

 private:
  // The rows of keys(), in mvSolverKeys.cpp.
  static const mvSolverKey key_rows[];
  // A line of a known key: the value given to its kind's setter, the line noted (a key given
  // twice is warned) or reported after the refusal; 1 for a refusal that counts, 0 otherwise.
  std::uint64_t takeLine(const mvSolverKey& key, mvParameterFile& file);
  // A refusal that stops the run once the whole file is read (the first one keeps its place).
  void stopAfterReading(const mvSourceLoc& loc);
  // The cross-checks of values each key accepts alone: every one that fails is reported, naming
  // the lines and values it weighs; returns where the run stops for the first, null when all
  // hold. Made also after a faulty reading, skipping the checks that weigh a refused value or a
  // default where a line of the file could not be read (the value meant may stand there).
  const mvSourceLoc* reportInconsistencies() const;
  bool weighable(const char* key) const;
  // The setter of each kind of key: the value as written; 1 when refused, after the refusal's
  // lines, 0 otherwise.
  int set(const mvSolverKey& key, const std::string& value);
  int setReal(const mvSolverKey& key, const std::string& value);
  int setInteger(const mvSolverKey& key, const std::string& value);
  int setOnOff(const mvSolverKey& key, const std::string& value);
  int setTruth(const mvSolverKey& key, const std::string& value);
  int setWord(const mvSolverKey& key, const std::string& value);
  int setAnyWord(const mvSolverKey& key, const std::string& value);
  int setScheme(const mvSolverKey& key, const std::string& value);
  void setDefault(const mvSolverKey& key);
  // A hot start is refused (its lines reported, true returned) before anything in output\ is
  // touched when the model has none (the run would otherwise empty output\ and start again from
  // the initial conditions) or when its clock would not be the stored map's (hotstart_time other
  // than t_0); and so is a run without hotstart_time whose input\ holds the result map of its
  // t_0 > 0 (the key lost while editing: the run would empty output\).
  bool refuseHotStart() const;
  // Why the map of an extraction time under this label could not be written (its file name or
  // path too long for the file system), in three pieces: what, its name, how long; empty when it
  // can.
  std::vector<std::string> tooLongForAFileName(std::uint32_t time, const std::string& label) const;
  // One warning naming the extraction times after t_max (`lines`: the line of each time).
  void sayExtractionTimesAfterEnd(const std::vector<std::uint64_t>& lines) const;

  mvIO* io;
  std::vector<std::pair<std::uint32_t, std::string>> extraction_times;
  std::string model_building;
  std::string model_friction;
  std::string model_hyperb;
  std::string model_infiltration;
  std::string model_logjam;
  std::string model_momentum_diffusion;
  std::string model_momentum_dissipation;
  std::string model_parab;
  std::string model_porosity_rainfall;
  std::string model_runoff;
  std::string model_singular_head_loss;
  std::string model_transport_diffusion;
  std::string model_transport_reaction;
  std::string model_wind;
  std::string num_scheme;
  std::string topo_discretization;
  double cfl_max;
  std::vector<std::string> biblio_reference_list;
  double contact_ext_margin;
  double contact_restitution;
  double ddp_chi_phi_max;
  double ddp_chi_theta_max;
  bool ddp_ztab0_log;
  std::string div_corr;
  double dt_map;
  double dt_max;
  double dt_time_series;
  bool force_boundary_phi_gamma;
  double fr_max;
  double gravity;
  double h_min;
  double h_min_ddp;
  bool has_qsection;
  bool hotstart;
  double hotstart_time;
  // The line of input.solv that gave each key (0: not given), by its place in the key table.
  std::vector<std::uint64_t> key_lines;
  // Whether the last line of each key was refused, by its place in the key table.
  std::vector<bool> key_refused;
  // A line of input.solv was misformatted or named no key: a key not given may stand there.
  bool unread_lines = false;
  // Where the run stops once the whole of input.solv is read, set by the setters whose refusal
  // stops it (model_porosity_rainfall, model_runoff, num_scheme): the first of them; null when
  // none refused.
  const mvSourceLoc* stop_after_reading = nullptr;
  bool log_write;
  double momentum_diffusion_coefficient;
  double momentum_diffusion_tolerance;
  std::int64_t momentum_diffusion_max_iter;
  std::int64_t n_decimal;
  std::int64_t n_it_div_max;
  std::int64_t n_por_tab_max;
  std::string negative_depth_detection;
  std::string output_format;
  double phi_min;
  std::vector<std::string> probe_names;
  std::vector<double> probe_x;
  std::vector<double> probe_y;
  bool read_wall_from_file;
  std::string store_flag;
  double t_0;
  double t_max;
  std::string transport_hydro;
  double transport_diffusion_coefficient;
  double v_max;
};

#endif
