#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/mvModels.h"
#include "frameTestUtil.h"
#include "murvSolver/common/mvSolverParam.h"

namespace {

using frametest::contains;
using frametest::LogCapture;
using frametest::SimFolder;

// Reads an input.solv of the given text; returns what readInputFile returned, the log text
// and the record for checks.
struct ReadResult {
  bool failed;
  std::string log;
};

ReadResult readSolv(SimFolder& sim, mvSolverParam*& param, const std::string& text) {
  sim.write("input/input.solv", text);
  LogCapture capture(sim.path() / "read.log");
  param = new mvSolverParam(sim.io());
  ReadResult r;
  r.failed = param->readInputFile();
  r.log = capture.text();
  return r;
}

struct KeyCase {
  const char* line;
  bool refused;
  const char* expected;  // log text that must appear (lines joined by "\n"); empty: nothing
  std::function<bool(const mvSolverParam&)> check;
};

const std::vector<KeyCase>& keyCases() {
  static const std::vector<KeyCase> cases = {
      {"model_friction MaNNing", false, "", [](const mvSolverParam& p) { return p.getModelFriction() == "manning"; }},
      {"negative_depth_detection Active", true,
       "[Err.]   unallowed value for parameter 'negative_depth_detection' Active \n"
       "[Err.]     allowed values for parameter 'negative_depth_detection' \n"
       "[Err.]     - none\tno check \n"
       "[Err.]     - active\tstop the program if the water depth is negative \n",
       [](const mvSolverParam& p) { return p.getNegativeDepthDetection() == "none"; }},
      {"model_singular_head_loss Active", false, "",
       [](const mvSolverParam& p) { return p.getModelSingularHeadLoss() == "active"; }},
      {"h_min 0", false, "", [](const mvSolverParam& p) { return p.getHMin() == 0.0; }},
      {"gravity 0", false, "", [](const mvSolverParam& p) { return p.getGravity() == 0.0; }},
      // A Courant number or largest step of 0 would give a run that never ends.
      {"cfl_max 0", true,
       "[Err.]   unallowed value for parameter 'cfl_max' 0 \n[Err.]     'cfl_max' should be positive \n", nullptr},
      {"dt_max 0", true,
       "[Err.]   unallowed value for parameter 'dt_max' 0 \n[Err.]     'dt_max' should be positive \n", nullptr},
      {"dt_max -3", true, "[Err.]     'dt_max' should be positive \n", nullptr},
      {"cfl_max 0.5", false, "", [](const mvSolverParam& p) { return p.getCFLMax() == 0.5; }},
      // far below any Courant number in use: steps too short for the run to end
      {"cfl_max 1e-320", true,
       "[Err.]   unallowed value for parameter 'cfl_max' 1e-320 \n"
       "[Err.]     'cfl_max' should be at least 0.001: a smaller Courant number gives steps too short for a run to "
       "end \n",
       nullptr},
      {"cfl_max 0.0009", true, "[Err.]     'cfl_max' should be at least 0.001", nullptr},
      {"cfl_max 0.001", false, "", [](const mvSolverParam& p) { return p.getCFLMax() == 0.001; }},
      {"fr_max 0", true,
       "[Err.]   unallowed value for parameter 'Fr_max' 0 \n[Err.]     'Fr_max' should be a positive number \n",
       nullptr},
      {"v_max -1", true,
       "[Err.]   unallowed value for parameter 'v_max' -1 \n[Err.]     'v_max' should be a positive number \n",
       nullptr},
      {"dt_map -1", false, "", [](const mvSolverParam& p) { return p.getDtMap() == -1.0; }},
      {"dt_map -0.5", false, "", [](const mvSolverParam& p) { return p.getDtMap() == -0.5; }},
      {"dt_map -2", true,
       "[Err.]   unallowed value for parameter 'dt_map' -2 \n[Err.]     'dt_map' should be positive or =-1  \n",
       nullptr},
      {"dt_time_series 0", false, "", [](const mvSolverParam& p) { return p.getDtTimeSeries() == 0.0; }},
      {"contact_restitution 1", false, "", [](const mvSolverParam& p) { return p.getContactRestitution() == 1.0; }},
      {"contact_restitution 1.01", true,
       "[Err.]   unallowed value for parameter 'CoeffRestitution' 1.01 \n"
       "[Err.]     'CoeffRestitution' should be in [0, 1] \n",
       nullptr},
      {"contact_ext_margin -0.1", true, "[Err.]   unallowed value for parameter 'ContactExtmargin' -0.1 \n", nullptr},
      {"ddp_chi_phi_max 1", false, "", [](const mvSolverParam& p) { return p.getDdpChiPhiMax() == 1.0; }},
      {"ddp_chi_phi_max 0.99", true,
       "[Err.]   unallowed value for parameter 'ddp_chi_phi_max' 0.99 \n"
       "[Err.]     allowed values for parameter 'ddp_chi_phi_max' must be larger than unity. \n",
       nullptr},
      {"ddp_chi_theta_max abc", true,
       "[Err.]   value 'abc' is not a number \n"
       "[Err.]   unallowed value for parameter 'ddp_chi_theta_max' abc \n",
       nullptr},
      {"q_section 2", true,
       "[Info]   unallowed value for parameter 'q_section' 2 \n"
       "[Info]     allowed values for parameter 'q_section' \n"
       "[Info]     - 0\tno q sections \n"
       "[Info]     - 1\tq sections are computed \n",
       [](const mvSolverParam& p) { return !p.getHasQsection(); }},
      {"q_section 1", false, "", [](const mvSolverParam& p) { return p.getHasQsection(); }},
      {"force_boundary_phi_gamma 1", false, "", [](const mvSolverParam& p) { return p.getForceBoundaryPhiGamma(); }},
      {"ddp_ztab0_log 2", true,
       "[Err.]   unallowed value for parameter 'ddp_ztab0_log' 2 \n"
       "[Err.]     allowed values for parameter 'ddp_ztab0_log' \n[Err.]     - 0\t \n[Err.]     - 1\t \n",
       [](const mvSolverParam& p) { return !p.getDdpZtab0Log(); }},
      {"read_wall_from_file x", true,
       "[Err.]   unallowed value for parameter 'read_wall_from_file' x \n"
       "[Err.]     allowed values for parameter 'read_wall_from_file' \n",
       nullptr},
      {"hotstart_time 0", false, "",
       [](const mvSolverParam& p) { return p.getHotstart() && p.getHotstartTime() == 0.0; }},
      {"hotstart_time abc", true, "[Err.]     'hotstart_time' should be a number \n",
       [](const mvSolverParam& p) { return !p.getHotstart(); }},
      // A negative time has no result-file name to start from.
      {"hotstart_time -10", true, "[Err.]     'hotstart_time' should not be negative \n",
       [](const mvSolverParam& p) { return !p.getHotstart(); }},
      {"log_write TRUE", false, "", [](const mvSolverParam& p) { return p.getLogWrite(); }},
      {"log_write 1", true,
       "[Err.]   unallowed value for parameter 'log_write' 1 \n[Err.]     Allowed values are 'true' or 'false' \n",
       [](const mvSolverParam& p) { return !p.getLogWrite(); }},
      {"n_por_tab_max 0", true, "[Err.]     'n_por_tab_max' should be larger than 1 \n", nullptr},
      {"n_por_tab_max 1", true, "[Err.]     'n_por_tab_max' should be larger than 1 \n", nullptr},
      {"n_por_tab_max -4", true, "[Err.]     'n_por_tab_max' should be larger than 1 \n", nullptr},
      {"n_por_tab_max 2", false, "", [](const mvSolverParam& p) { return p.getNPorTabMax() == 2; }},
      // a whole number is expected: 7.9 is not read as 7
      {"n_decimal 7.9", true,
       "[Err.]   value '7.9' is not a whole number \n[Err.]   unallowed value for parameter 'n_decimal' 7.9 \n",
       nullptr},
      {"n_decimal 0", false, "", [](const mvSolverParam& p) { return p.getNDecimal() == 0; }},
      {"n_decimal 17", false, "", [](const mvSolverParam& p) { return p.getNDecimal() == 17; }},
      {"n_decimal -1", true, "[Err.]     'n_decimal' should be a positive integer \n", nullptr},
      {"n_decimal 18", true, "[Err.]     'n_decimal' should be at most 17 \n", nullptr},
      {"n_decimal x", true, "[Err.]   unallowed value for parameter 'n_decimal' x \n", nullptr},
      {"n_it_div_max -1", true, "[Err.]     'n_it_div_max' should be positive \n", nullptr},
      {"n_it_div_max 0", false, "", [](const mvSolverParam& p) { return p.getNItDivMax() == 0; }},
      // Infinite or undefined reals would give runs that never end.
      {"cfl_max inf", true, "[Err.]   unallowed value for parameter 'cfl_max' inf \n", nullptr},
      {"t_max inf", true, "[Err.]     't_max' should be a number \n", nullptr},
      {"t_max nan", true, "[Err.]     't_max' should be a number \n", nullptr},
      // a decimal comma would be read as its integer part
      {"t_max 1,5", true, "[Err.]   decimal comma in the number 1,5 (write a decimal point) \n", nullptr},
      {"n_decimal 7,5", true, "[Err.]   unallowed value for parameter 'n_decimal' 7,5 \n", nullptr},
      {"ddp_chi_phi_max inf", true, "[Err.]   unallowed value for parameter 'ddp_chi_phi_max' inf \n", nullptr},
      {"transport_diffusion_coefficient -inf", true,
       "[Err.]     transport_diffusion_coefficient' should be a number \n", nullptr},
      {"t_0 -1", true, "[Err.]     't_0' should not be negative \n", nullptr},
      {"t_0 30", false, "", [](const mvSolverParam& p) { return p.getT0() == 30.0; }},
      {"t_max -5", false, "", [](const mvSolverParam& p) { return p.getTMax() == -5.0; }},
      {"model_hyperb SWES", false, "", [](const mvSolverParam& p) { return p.getModelHyp() == "swes"; }},
      {"model_hyperb anything", false, "", [](const mvSolverParam& p) { return p.getModelHyp() == "anything"; }},
      {"model_momentum_diffusion Whatever", false, "",
       [](const mvSolverParam& p) { return p.getModelMomentumDiffusion() == "whatever"; }},
      {"model_momentum_dissipation on", true, "[Err.]     - active\tmomentum dissipation computed \n",
       [](const mvSolverParam& p) { return p.getModelMomentumDissipation() == "none"; }},
      {"momentum_diffusion_coefficient -1", true, "[Err.]     It must be a real, positive number' \n",
       [](const mvSolverParam& p) { return p.getMomentumDiffusionCoefficient() == 1e-6; }},
      {"div_corr LIMIT_FLUX", false, "",
       [](const mvSolverParam& p) { return p.getDivergenceCorrection() == "limit_flux"; }},
      {"div_corr some", true,
       "[Err.]   unallowed value for parameter 'divergence_correction' some \n"
       "[Err.]     allowed values for parameter 'divergence_correction' \n"
       "[Err.]     - none\tno divergence correction \n"
       "[Err.]     - limit_flux\tfluxes correction  \n"
       "[Err.]     - limit_timestep\ttimestep correction \n",
       nullptr},
      {"model_friction darcy", true,
       "[Err.]   invalid value for parameter 'model_friction' darcy \n[Err.]   Allowed values are: \n"
       "[Err.]     'none'\t no friction model \n[Err.]     'chezy'\t Chezy friction model \n"
       "[Err.]     'manning'\t Manning friction model \n[Err.]     'strickler'\t  Strickler friction model \n",
       nullptr},
      {"model_infiltration Green", true,
       "[Err.]   Invalid value for parameter 'model_infiltration' Green \n"
       "[Err.]     allowed values for the 'model_infiltration' parameter are \n",
       nullptr},
      {"output_format Bin2", true, "[Err.]   unallowed value for parameter 'output' : Bin2 \n", nullptr},
      {"output_format TXT", false, "", [](const mvSolverParam& p) { return p.getOutputFormat() == "txt"; }},
      {"store_flag some", true, "[Err.]   unallowed value for parameter 'StoreFlag' some \n", nullptr},
      {"model_transport_reaction x", true, "[Err.]     'model_transport_reaction' shoulde be 'none' or 'active' \n",
       nullptr},
      {"model_building cell_average", false, "",
       [](const mvSolverParam& p) { return p.getModelBuildingsExchange() == "cell_average"; }},
      {"model_building x", true, "[Err.]     'cell_average'\tcell_average building exchange \n", nullptr},
      {"model_logjam RK4", false, "", [](const mvSolverParam& p) { return p.getModelLogJam() == "rk4"; }},
      {"model_logjam x", true, "[Err.]     - ForwardEuler\t log jam model solved with a ForwardEuler scheme \n",
       nullptr},
      {"model_wind smithbanke", false, "", [](const mvSolverParam& p) { return p.getModelWind() == "smithbanke"; }},
      {"model_wind x", true, "[Err.]     - smithbanke\tSmith & Banke wind model \n", nullptr},
      {"model_transport_diffusion x", true, "[Err.]     - active\tscalar diffusion model \n", nullptr},
      {"topo_discretization continuous", true,
       "[Err.]     - discontinuous\t hllc solver uses only the discontinuous discretized topography \n", nullptr},
      {"transport_hydro x", true, "[Err.]     - read\t read hydro from a file  \n", nullptr},
      {"phi_min -1", true, "[Err.]     'phi_min' should be positive \n", nullptr},
      {"model_porosity_rainfall Everywhere", false, "",
       [](const mvSolverParam& p) { return p.getModelPorosityRainfall() == "everywhere"; }},
      {"model_runoff SCS", false, "", [](const mvSolverParam& p) { return p.getModelRunoff() == "scs"; }},
      {"num_scheme MUSCL_EVR", false, "", [](const mvSolverParam& p) { return p.getNumScheme() == "muscl_evr"; }},
  };
  return cases;
}

TEST(SolverParamKeys, EachValueIsAcceptedOrRefusedWithItsReport) {
  for (const KeyCase& c : keyCases()) {
    SimFolder sim;
    mvSolverParam* p = nullptr;
    ReadResult r = readSolv(sim, p, std::string("# case\n") + c.line + "\n");
    EXPECT_EQ(r.failed, c.refused) << c.line << "\n" << r.log;
    EXPECT_EQ(contains(r.log, "[Info] ...done \n"), !c.refused) << c.line;
    if (c.expected[0] != '\0') {
      EXPECT_TRUE(contains(r.log, c.expected)) << c.line << "\n" << r.log;
    }
    if (c.check) {
      EXPECT_TRUE(c.check(*p)) << c.line;
    }
    delete p;
  }
}

TEST(SolverParamKeys, DefaultsOfAFileOfOneKeyAndItsReferenceList) {
  SimFolder sim;
  mvSolverParam* p = nullptr;
  ReadResult r = readSolv(sim, p, "# only comments\n=== and this\n\nmodel_hyperb swes\n");
  EXPECT_FALSE(r.failed);
  EXPECT_TRUE(contains(r.log, "[Info] Simulation folder:  " + sim.io()->getFolder() + " \n"));
  EXPECT_TRUE(contains(r.log, "[Info] Importing parameters from file: input\\input.solv \n[Info] ...done \n"));
  EXPECT_EQ(p->getModelHyp(), "swes");
  EXPECT_EQ(p->getNumScheme(), "godunov");
  EXPECT_EQ(p->getModelPorosityRainfall(), "water_only");
  EXPECT_EQ(p->getStoreFlag(), "default");
  EXPECT_EQ(p->getOutputFormat(), "all");
  EXPECT_EQ(p->getTopoDiscretization(), "discontinuous");
  EXPECT_EQ(p->getTransportHydro(), "compute");
  EXPECT_EQ(p->getCFLMax(), 1.0);
  EXPECT_EQ(p->getDtMap(), 100.0);
  EXPECT_EQ(p->getDtMax(), 10.0);
  EXPECT_EQ(p->getDtTimeSeries(), 100.0);
  EXPECT_EQ(p->getTMax(), 100.0);
  EXPECT_EQ(p->getT0(), 0.0);
  EXPECT_EQ(p->getHMin(), 1e-5);
  EXPECT_EQ(p->getHMinDdp(), 0.001);
  EXPECT_EQ(p->getGravity(), 9.81);
  EXPECT_EQ(p->getPhiMin(), 1e-16);
  EXPECT_EQ(p->getNDecimal(), 10);
  EXPECT_EQ(p->getNItDivMax(), 100000);
  EXPECT_EQ(p->getNPorTabMax(), 5);
  EXPECT_EQ(p->getMomentumDiffMaxIter(), 10);
  EXPECT_EQ(p->getMomentumDiffConvergenceEps(), 1e-6);
  EXPECT_EQ(p->getDdpChiPhiMax(), 20.0);
  EXPECT_FALSE(p->getHotstart());
  EXPECT_FALSE(p->getHasQsection());
  EXPECT_FALSE(p->getLogWrite());
  EXPECT_EQ(p->getBiblioReferenceList().size(), 5u);
  delete p;
}

namespace {

// The number of members of an aggregate: the most initialisers its braces take, looked for from
// above (a list that initialises every member, so that no member is left to its default).
struct AnyMember {
  template <class T>
  operator T() const;
};
template <class T, std::size_t... I>
constexpr auto bracesTake(std::index_sequence<I...>, int) -> decltype(T{(void(I), AnyMember{})...}, true) {
  return true;
}
template <class T, std::size_t... I>
constexpr bool bracesTake(std::index_sequence<I...>, ...) {
  return false;
}
template <class T, std::size_t N = 64>
constexpr std::size_t memberCount() {
  if constexpr (N == 0 || bracesTake<T>(std::make_index_sequence<N>(), 0)) return N;
  else
    return memberCount<T, N - 1>();
}

// The words of a row's list, in order.
std::vector<std::string> wordsOf(const char* words) {
  std::istringstream in(words ? words : "");
  std::vector<std::string> list;
  for (std::string w; in >> w;) list.push_back(w);
  return list;
}

// A value of a row other than its default and accepted by it, as written in input.solv (the
// default where the row accepts no other).
std::string otherValue(const mvSolverKey& key) {
  switch (key.kind) {
    case mvKeyKind::real:
    case mvKeyKind::integer:
      for (double v : {key.number * 0.5, key.number + 1.0}) {
        if (key.kind == mvKeyKind::integer) v = std::floor(v);
        if (v != key.number && key.limits[0].holds(v) && key.limits[1].holds(v)) {
          std::ostringstream text;
          text.precision(17);
          text << v;
          return text.str();
        }
      }
      break;
    case mvKeyKind::onOff:
      return key.number != 0.0 ? "0" : "1";
    case mvKeyKind::truth:
    case mvKeyKind::word:
      for (const std::string& w : wordsOf(key.words))
        if (w != key.word) return w;
      // a key of one word: its default, which the record's empty member does not hold
      return key.word;
    case mvKeyKind::anyWord:
      return std::string("not_") + key.word;
    case mvKeyKind::scheme:
      for (const mvScheme& s : mvModels::schemes())
        if (key.word != std::string(s.name)) return s.name;
      break;
  }
  ADD_FAILURE() << key.key << ": no value other than its default";
  return "";
}

}  // namespace

// The record a model takes carries every value read: each key whose row names a member of the
// record is given a value of its own row other than its default, and that value must be there;
// and every member of the record is named by a row or is one of the lists that are no key, so
// that a key a model reads cannot stay out of the record.
TEST(SolverParamKeys, TheModelsRecordCarriesEveryValueRead) {
  std::string text;
  std::size_t rows_to_run = 0, flags_to_run = 0;
  for (const mvSolverKey& key : mvSolverParam::keys()) {
    if (!key.reachesRun()) {
      EXPECT_EQ(key.run_accepted, nullptr) << key.key;
      continue;
    }
    ++rows_to_run;
    if (key.run_accepted) ++flags_to_run;
    text += std::string(key.key) + " " + otherValue(key) + "\n";
  }
  // the probe and extraction-time lists and the flags of acceptance are the members no key's
  // value fills
  const std::size_t lists = 4;
  EXPECT_EQ(rows_to_run + flags_to_run + lists, memberCount<mvRunParameters>())
      << "a member of mvRunParameters that no row of mvSolverKeys.cpp names (.toRun), or a row naming none";

  SimFolder sim;
  mvSolverParam* p = nullptr;
  ReadResult r = readSolv(sim, p, text);
  ASSERT_FALSE(r.failed) << text << r.log;
  sim.write("input/probe_locations.txt", "header\n1.5 2 P1\n-3 4e1\tP2\n");
  {
    LogCapture capture(sim.path() / "probes.log");
    ASSERT_FALSE(p->readProbes());
  }
  p->setExtractionTimes({{50, "peak"}, {60, "end"}});
  const mvRunParameters run = p->runParameters();
  const mvRunParameters defaults{};
  for (const mvSolverKey& key : mvSolverParam::keys()) {
    if (!key.reachesRun()) continue;
    SCOPED_TRACE(key.key);
    const std::string value = otherValue(key);
    if (key.run_real) {
      EXPECT_EQ(run.*key.run_real, std::stod(value));
    }
    if (key.run_integer) {
      EXPECT_EQ(run.*key.run_integer, std::stoll(value));
    }
    if (key.run_flag) {
      EXPECT_EQ(run.*key.run_flag, value == "1" || value == wordsOf(key.words).front());
    }
    if (key.run_text) {
      EXPECT_EQ(run.*key.run_text, value);
    }
    if (key.run_accepted) {
      EXPECT_TRUE(run.*key.run_accepted);
      EXPECT_FALSE(defaults.*key.run_accepted);
    }
  }
  EXPECT_EQ(run.extraction_times, (std::vector<std::pair<std::uint32_t, std::string>>{{50, "peak"}, {60, "end"}}));
  EXPECT_EQ(run.probe_names, (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(run.probe_x, (std::vector<double>{1.5, -3}));
  EXPECT_EQ(run.probe_y, (std::vector<double>{2, 40}));
  delete p;
}

// A run on the defaults alone (SWES, no friction, 100 s) is no study anyone meant to run.
TEST(SolverParamReading, AFileWithoutAnyParameterIsRefused) {
  for (const char* text : {"", "# only comments\n=== and this\n\n"}) {
    SimFolder sim;
    mvSolverParam* p = nullptr;
    ReadResult r = readSolv(sim, p, text);
    EXPECT_TRUE(r.failed) << text;
    EXPECT_TRUE(contains(r.log,
                         "[Err.]   no parameter read from input\\input.solv : the file is empty or holds only "
                         "comments \n"))
        << r.log;
    EXPECT_FALSE(contains(r.log, "...done"));
    delete p;
  }
}

TEST(SolverParamReading, LayoutOfLines) {
  // Trailing blanks and a tab between key and value are fine; keys are case-free.
  {
    SimFolder sim;
    mvSolverParam* p = nullptr;
    ReadResult r = readSolv(sim, p, "T_MAX 500   \ndt_map\t50\r\n#x y z\n=\n");
    EXPECT_FALSE(r.failed) << r.log;
    EXPECT_EQ(p->getTMax(), 500.0);
    EXPECT_EQ(p->getDtMap(), 50.0);
    delete p;
  }
  // Lines of blanks, lines beginning with a blank or tab, a key alone and a trailing comment.
  for (const char* bad : {"   ", " cfl_max 1", "\tcfl_max 1", "cfl_max", "cfl_max 1 # one", " # comment"}) {
    SimFolder sim;
    mvSolverParam* p = nullptr;
    ReadResult r = readSolv(sim, p, std::string("t_max 50\n") + bad + "\nfr_max 0\n");
    EXPECT_TRUE(r.failed) << bad;
    EXPECT_TRUE(contains(r.log, "[Err.] line is misformatted \n[Err.]     in line 2 of input\\input.solv : " +
                                    std::string(bad) + " \n"))
        << bad << r.log;
    EXPECT_TRUE(contains(r.log, "'Fr_max' 0 \n[Err.]     'Fr_max' should be a positive number \n[Err.]     in line 3"))
        << "the lines after the bad one are read too" << r.log;
    delete p;
  }
}

// A key given twice takes its last line, with a counted warning naming both lines and the value.
TEST(SolverParamReading, AKeyGivenTwiceTakesItsLastLineWithAWarning) {
  SimFolder sim;
  mvSolverParam* p = nullptr;
  const int before = mvMessage::nb_warn;
  ReadResult r = readSolv(sim, p, "t_max 50\n#\nT_MAX 500\ndt_map 10\n");
  EXPECT_FALSE(r.failed) << r.log;
  EXPECT_EQ(p->getTMax(), 500.0);
  EXPECT_EQ(mvMessage::nb_warn - before, 1);
  EXPECT_TRUE(contains(r.log,
                       "[Warn]   parameter 'T_MAX' given twice in input\\input.solv : line 1 (50) and line 3 "
                       "(500); the last line is taken: 500 \n"))
      << r.log;
  delete p;
}

TEST(SolverParamReading, TwoRefusalsAreBothReportedAndNoListIsBuilt) {
  SimFolder sim;
  mvSolverParam* p = nullptr;
  ReadResult r = readSolv(sim, p, "# 1\n\nfr_max 0\n#4\n#5\n#6\n#7\n#8\nv_max 0\n");
  EXPECT_TRUE(r.failed);
  EXPECT_TRUE(contains(r.log, "'Fr_max' 0"));
  EXPECT_TRUE(contains(r.log, "'v_max' 0"));
  EXPECT_FALSE(contains(r.log, "...done"));
  EXPECT_TRUE(p->getBiblioReferenceList().empty());
  delete p;
}

// The run ends inside the reader; the log file (written by the child) is checked afterwards.
void expectFatal(const std::string& solv, const std::vector<std::string>& expected, const std::string& absent = "") {
  SimFolder sim;
  sim.write("input/input.solv", solv);
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        mvSolverParam p(sim.io());
        p.readParameters();
      },
      ::testing::ExitedWithCode(1), "Fatal error occured. Quitting.");
  const std::string log = murvtest::readFile(logPath);
  for (const std::string& e : expected) EXPECT_TRUE(contains(log, e)) << e << "\n" << log;
  if (!absent.empty()) {
    EXPECT_FALSE(contains(log, absent)) << absent << "\n" << log;
  }
}

// Every fault of input.solv is reported with its line in one run: the file is read to its end,
// and the run then stops where the first fault of the heaviest kind stops on its own (a refused
// model_runoff, num_scheme or model_porosity_rainfall; else an unknown key; else "Error in
// read()" after a misformatted line or a refused value).
TEST(SolverParamDeathTest, EveryFaultIsReportedBeforeTheStop) {
  const std::string fr_max = "'Fr_max' 0 \n[Err.]     'Fr_max' should be a positive number \n[Err.]     in line ";
  expectFatal("t_max 10\nmodel_runoff active\nfr_max 0\n",
              {"[Err.]   unallowed value for parameter 'model_runoff' active \n"
               "[Err.]     allowed values for parameter 'model_runoff' \n"
               "[Err.]     - none\tno precipitation model \n[Err.]     - full_rainfall\t",
               "[Err.]     - infiltration_coefficient\t", "[Err.]     - runoff_coefficient\t",
               "[Err.]     - scs\tSCS curve number runoff model \n[Err.]     in line 2 of input\\input.solv : "
               "model_runoff active \n",
               fr_max + "3", "[Fat.] src\\murvSolver\\common\\mvSolverParam setModelRunoff 752\n"});
  expectFatal("#\nmodel_hyperb ddp\nnum_scheme muscl_evr\nfr_max 0\n",
              {"[Err.]   parameter 'num_scheme' cannot be 'muscl_evr' for 'model_hyp' =   ddp \n"
               "[Err.]     allowed values for parameter 'num_scheme' \n[Err.]     - godunov\tGodunov scheme \n"
               "[Err.]     in line 3 of input\\input.solv : num_scheme muscl_evr \n",
               fr_max + "4", "[Fat.] src\\murvSolver\\common\\mvSolverParam setNumScheme 824\n"});
  expectFatal("num_scheme second\n",
              {"[Err.]   unallowed value for parameter 'num_scheme' second \n",
               "[Err.]     - muscl_evr\tMUSCL  eigenvector-based linear reconstruction scheme \n[Err.]     in line 1 ",
               "[Fat.] src\\murvSolver\\common\\mvSolverParam setNumScheme 824\n"});
  // the first stopping refusal gives the place, whatever comes after it
  expectFatal("model_porosity_rainfall nowhere\nDt_Mapp 3\nnum_scheme second\n",
              {"[Err.]     allowed values are: \n",
               "[Err.]     - water_only\train falling onto land infiltrates instantaneously and is lost \n"
               "[Err.]     in line 1 of input\\input.solv : model_porosity_rainfall nowhere \n",
               "[Err.]   - Line 2 Unknown parameter: Dt_Mapp \n", "'num_scheme' second",
               "[Fat.] src\\murvSolver\\common\\mvSolverParam setModelPorosityRainfall 738\n"});
  // An unknown key on line 3, a key without value on line 6 and a refused h_min on line 8.
  expectFatal(
      "t_max 10\n#\nDt_Mapp 3\n#\n#\ncfl_max\n#\nh_min -1\n",
      {"[Err.]   - Line 3 Unknown parameter: Dt_Mapp \n[Err.]     in line 3 of input\\input.solv : Dt_Mapp 3 \n",
       "[Err.] line is misformatted \n[Err.]     in line 6 of input\\input.solv : cfl_max \n",
       "'h_min' -1 \n[Err.]     'h_min' should be positive \n[Err.]     in line 8 of input\\input.solv : h_min -1 \n"
       "[Fat.] src\\murvSolver\\common\\mvSolverParam readInputFile 301\n"});
  expectFatal("t_max 10\n cfl_max 1\nfr_max 0\n",
              {"[Err.] line is misformatted \n[Err.]     in line 2 of input\\input.solv :  cfl_max 1 \n", fr_max + "3",
               "[Err.] Error in read() \n[Fat.] src\\murvSolver\\common\\mvSolverParam readParameters "});
  expectFatal("fr_max 0\nv_max 0\n", {"'v_max' 0", "[Err.] Error in read() \n[Fat.] "});
}

// The cross-checks come in the same run as the refusals of single values: a file with a refused
// dt_max and a t_max below t_0 names both. A check that would weigh a refused value, or a default
// where a line could not be read (the key meant may stand there), is left for the run that reads
// the mended file.
TEST(SolverParamDeathTest, CrossChecksInTheSamePassAsTheRefusals) {
  const std::string time_check = "[Err.]    Maximum simulation time must be larger than initial time: t_max > t_0 \n";
  const std::string error_in_read =
      "[Err.] Error in read() \n[Fat.] src\\murvSolver\\common\\mvSolverParam readParameters";
  struct Case {
    const char* solv;
    std::vector<std::string> expected;
    std::string absent;
  } cases[] = {
      {"dt_max 0\nt_max -5\n",
       {"[Err.]   unallowed value for parameter 'dt_max' 0 \n",
        time_check + "[Err.]     't_max' = -5 s (line 2 of input\\input.solv) is below 't_0' = 0 s (not given in "
                     "input\\input.solv: its default) \n",
        error_in_read},
       ""},
      {"fr_max 0\ndiv_corr LIMIT_FLUX\nn_it_div_max 0\n",
       {"[Err.]    Please correct parameter 'n_it_div_max' \n[Err.]     'div_corr' = limit_flux (line 2 of ",
        error_in_read},
       ""},
      {"hotstart_time 10\nt_0 20\nt_max 60\nv_max 0\n",
       {"[Err.]   parameter 'hotstart_time' = 10 s (line 1 of input\\input.solv) differs from 't_0' = 20 s (line 2 of "
        "input\\input.solv) \n",
        error_in_read},
       ""},
      // both times given and read: named beside an unknown key, which keeps its stop
      {"t_0 600\nt_max 500\nDt_Mapp 3\n",
       {time_check, "[Fat.] src\\murvSolver\\common\\mvSolverParam readInputFile 301\n"},
       ""},
      // a refused t_max, or one left at its default beside a misformatted line, is not weighed
      {"t_0 600\nt_max x\n", {error_in_read}, "Maximum simulation time"},
      {"t_0 600\nt_max 500 s\n", {"[Err.] line is misformatted \n", error_in_read}, "Maximum simulation time"},
      {"t_0 -1\nt_max -5\n", {"'t_0' should not be negative", error_in_read}, "Maximum simulation time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solv);
    expectFatal(c.solv, c.expected, c.absent);
  }
}

TEST(SolverParamDeathTest, MissingFile) {
  SimFolder sim;
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        mvSolverParam p(sim.io());
        p.readParameters();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(contains(murvtest::readFile(logPath),
                       "[Err.]     Unable to open: input\\input.solv: No such file or directory \n[Fat.] "));
}

TEST(SolverParamConsistencyDeathTest, CrossChecks) {
  expectFatal("t_0 60\nt_max 50\n",
              {"[Err.]    Maximum simulation time must be larger than initial time: t_max > t_0 \n"
               "[Err.]     't_max' = 50 s (line 2 of input\\input.solv) is below 't_0' = 60 s (line 1 of "
               "input\\input.solv) \n"
               "[Fat.] src\\murvSolver\\common\\mvSolverParam checkConsistency "});
  // two times that six significant digits would show alike (1.00003e+06) with their own digits
  expectFatal("hotstart_time 1000031\nt_0 1000032\nt_max 1000090\n",
              {"[Err.]   parameter 'hotstart_time' = 1000031 s (line 1 of input\\input.solv) differs from 't_0' = "
               "1000032 s (line 2 of input\\input.solv) \n"});
  expectFatal("div_corr limit_flux\nn_it_div_max 0\n",
              {"[Err.] Max. number of iteration expected (divergence correction is activated) \n"
               "[Err.]    Please correct parameter 'n_it_div_max' \n"
               "[Err.]     'div_corr' = limit_flux (line 1 of input\\input.solv) with 'n_it_div_max' = 0 (line 2 of "
               "input\\input.solv) \n[Fat.] "});

  // a scheme the model named on a later line does not compute: refused here, not at the first step
  expectFatal("num_scheme MUSCL_EVR\nmodel_hyperb ddp\n",
              {"[Err.]   parameter 'num_scheme' cannot be 'muscl_evr' for 'model_hyp' =   ddp \n"
               "[Err.]     allowed values for parameter 'num_scheme' \n[Err.]     - godunov\tGodunov scheme \n"
               "[Err.]     'num_scheme' = muscl_evr (line 1 of input\\input.solv) and 'model_hyperb' = ddp (line 2 of "
               "input\\input.solv) \n[Fat.] src\\murvSolver\\common\\mvSolverParam setNumScheme 824\n"});
  // a dt_max that holds every step below 1e-9 of the run, at which the loop would stop it
  expectFatal("t_max 4\ndt_max 3.9e-9\n",
              {"[Err.]   parameter 'dt_max' = 3.9e-09 s (line 2 of input\\input.solv) cannot reach t_max: every step "
               "would stay below 4e-09 s (1e-9 of t_max - t_0 = 4 s), and such a run stops after a thousand steps \n"
               "[Err.]     't_0' = 0 s (not given in input\\input.solv: its default) and 't_max' = 4 s (line 1 of "
               "input\\input.solv) \n",
               "[Fat.] src\\murvSolver\\common\\mvSolverParam checkConsistency 314\n"});
  // every cross-check that fails is named before the stop, at the first one's place
  expectFatal("t_max -5\ndiv_corr limit_flux\nn_it_div_max 0\n",
              {"[Err.]    Maximum simulation time must be larger than initial time: t_max > t_0 \n",
               "[Err.]    Please correct parameter 'n_it_div_max' \n",
               "[Fat.] src\\murvSolver\\common\\mvSolverParam checkConsistency 314\n"});

  struct Case {
    const char* solv;
    int warnings;
    std::function<bool(const mvSolverParam&)> check;
  };
  const Case cases[] = {
      {"t_0 50\nt_max 50\ndt_map -1\ndt_time_series 0\n", 0, nullptr},
      {"cfl_max 1.5\n", 3, [](const mvSolverParam& p) { return p.getCFLMax() == 1.0; }},
      {"cfl_max 1.0\n", 0, [](const mvSolverParam& p) { return p.getCFLMax() == 1.0; }},
      {"dt_map 200\n", 1, nullptr},
      {"dt_time_series 200\n", 1, nullptr},
      {"div_corr limit_timestep\nn_it_div_max 0\n", 0, nullptr},
      {"t_0 999910800\nt_max 999910830.5\n", 2, nullptr},
      // dt_max at 1e-9 of the run: the loop stops a run only below it
      {"t_max 4\ndt_max 4e-9\ndt_map 1\ndt_time_series 1\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    SimFolder sim;
    mvSolverParam* p = nullptr;
    ReadResult r = readSolv(sim, p, c.solv);
    ASSERT_FALSE(r.failed) << c.solv;
    LogCapture capture(sim.path() / "check.log");
    const int before = mvMessage::nb_warn;
    EXPECT_EQ(p->checkConsistency(), 0);
    EXPECT_EQ(mvMessage::nb_warn - before, c.warnings) << c.solv;
    if (c.check) {
      EXPECT_TRUE(c.check(*p)) << c.solv;
    }
    if (c.warnings == 3) {
      EXPECT_TRUE(contains(capture.text(),
                           "[Warn]    Courant number defined value: CFLmax= 1.5 \n"
                           "[Warn]      CFLmax has to be smaller than 1 for stability constraint \n"
                           "[Warn]      CFLmax has been reduced to 1 \n"));
    }
    if (std::string(c.solv) == "dt_map 200\n") {
      EXPECT_TRUE(contains(capture.text(),
                           "[Warn]    Time step for map storage greater than Tmax => no maps will be stored \n"
                           "            but the result maps of t_0 = 0 s and of t_max = 100 s are stored \n"));
    }
    // times that six significant digits would show alike (9.99911e+08) with all their digits
    if (c.warnings == 2) {
      EXPECT_TRUE(contains(capture.text(), "of t_0 = 999910800 s and of t_max = 999910830.5 s are stored \n"))
          << capture.text();
    }
    delete p;
  }
}

}  // namespace
