#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "frameTestUtil.h"
#include "models.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/mvParent.h"

namespace {

using frametest::contains;
using frametest::LogCapture;
using frametest::SimFolder;

// A model that only opens the base's members to the tests.
class ProbeModel : public mvParent {
 public:
  bool execute() override { return false; }
  void importAttributesFromSolverParam(mvSolverParam* param) override {
    biblio_reference_list = param->getBiblioReferenceList();
    dt_map = param->getDtMap();
    dt_time_series = param->getDtTimeSeries();
  }
  bool init(mvMesh*) override { return false; }
  using mvParent::dt_map;
  using mvParent::dt_time_series;
  using mvParent::store_maps;
  using mvParent::store_time_series;
};

TEST(StorageClock, FlagsFromIntervals) {
  struct Case {
    double interval, t0, t1;
    bool due;
  };
  const Case cases[] = {
      {10, 9.5, 10.0, true},    // a multiple reached
      {10, 10.0, 10.4, false},  // just after one
      {10, 5, 35, true},        // several multiples in one step
      {10, -5, 5, false},       // quotients truncate toward zero
      {10, -12, -8, true},
      {-1, 3, 3.1, true},  // every step
      {-0.5, 3, 3.1, true},
      {0, 0, 1e9, false},  // never
      {1e-17, 0, 5, false},
      // Long runs with short intervals: quotients far beyond 32 bits still compare rightly.
      {1e-3, 3e7 - 1e-3, 3e7, true},
      {1e-3, 5e6, 5e6 + 1e-4, false},
      // A step from a multiple does not reach it again, though (4 + 0.1) - 0.1 rounds below 4;
      // a time written as a multiple is one, though 0.7 / 0.1 rounds below 7.
      {1, 4, 4 + 0.1, false},
      {0.1, 0.7, 0.72, false},
      {0.1, 0.69, 0.7, true},
  };
  for (const Case& c : cases) {
    ProbeModel m;
    m.dt_map = c.interval;
    m.dt_time_series = 1e30;
    m.store_maps = false;
    m.store_time_series = false;
    m.checkStoreStep(c.t0, c.t1);
    EXPECT_EQ(m.store_maps, c.due) << c.interval << " " << c.t0 << " " << c.t1;
    EXPECT_FALSE(m.store_time_series);
    // The two flags follow the same rule independently.
    ProbeModel s;
    s.dt_map = 0;
    s.dt_time_series = c.interval;
    s.store_maps = false;
    s.store_time_series = false;
    s.checkStoreStep(c.t0, c.t1);
    EXPECT_EQ(s.store_time_series, c.due);
    EXPECT_FALSE(s.store_maps);
  }
  // The step of dt that ended at t: the same clock.
  ProbeModel by_dt;
  by_dt.dt_map = 10;
  by_dt.dt_time_series = 10;
  by_dt.store_maps = false;
  by_dt.store_time_series = false;
  by_dt.checkStore(10.0, 0.5);
  EXPECT_TRUE(by_dt.store_maps);
  EXPECT_TRUE(by_dt.store_time_series);
  ProbeModel kept;
  kept.dt_map = 10;
  kept.dt_time_series = 10;
  kept.store_maps = true;
  kept.store_time_series = true;
  kept.checkStore(10.4, 0.4);
  EXPECT_TRUE(kept.store_maps);
  EXPECT_TRUE(kept.store_time_series);
}

TEST(TimeSeriesInterpolation, HeldOutsideLinearInside) {
  ProbeModel m;
  const std::vector<double> times{0, 10, 20};
  const std::vector<double> values{1, 3, 2};
  const std::pair<double, double> cases[] = {{-5, 1},   {0, 1},  {5, 2},   {10, 3},
                                             {15, 2.5}, {20, 2}, {100, 2}, {-1e-17, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(m.interpolateTimeSeries(times, values, c.first), c.second) << c.first;
  for (double t : {-10.0, 0.0, 5.0, 1e9}) EXPECT_EQ(m.interpolateTimeSeries({30}, {2.5}, t), 2.5);
  // A step series: equal times are passed by the search like a walk from the start.
  EXPECT_EQ(m.interpolateTimeSeries({0, 10, 10, 20}, {0, 1, 5, 5}, 10), 1);
}

TEST(TimeSeriesInterpolationDeathTest, SizesDiffer) {
  SimFolder sim;
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        ProbeModel m;
        m.interpolateTimeSeries({0, 1, 2}, {1, 2}, 0.5);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(contains(murvtest::readFile(logPath),
                       "[Err.] Time vector and Values vector have different sizes - stopping \n"
                       "[Err.] Time vector size   =  3 \n[Err.] Values vector size =  2 \n"
                       "[Fat.] src\\murvSolver\\models\\mvParent interpolateTimeSeries "));
}

mvSolverParam* readParams(SimFolder& sim, const std::string& solv) {
  sim.write("input/input.solv", solv);
  auto* p = new mvSolverParam(sim.io());
  EXPECT_FALSE(p->readInputFile());
  return p;
}

TEST(ReferenceList, EntriesFollowTheMethodsChosen) {
  struct Case {
    const char* solv;
    std::vector<std::string> labels;  // entry openings, after the suite's own
  };
  const Case cases[] = {
      {"t_max 100\n", {"SWEs model: ", "Godunov scheme: ", "HLL  solver: ", "HLLC solver: "}},
      {"model_hyperb dip\nnum_scheme muscl_evr\nmodel_runoff scs\nmodel_infiltration horton\nmodel_wind smithbanke\n",
       {"Integral porosity concept: ", "DIP model: ", "Godunov-type scheme: ", "MUSCL-EVR scheme: ", "SCS model: ",
        "Infiltration: ", "Wind stress:  "}},
      {"model_hyperb ddp\n", {"Godunov scheme: ", "HLL  solver: ", "HLLC solver: "}},
      {"model_hyperb liswes\nmodel_runoff full_rainfall\nmodel_infiltration h_proportional\n",
       {"LISWEs model: ", "Godunov scheme: ", "HLL  solver: ", "HLLC solver: "}},
      {"model_hyperb sp\nnum_scheme muscl_evr\n", {"SP model: ", "Godunov-type scheme: ", "MUSCL-EVR scheme: "}},
  };
  for (const Case& c : cases) {
    SimFolder sim;
    LogCapture capture(sim.path() / "x.log");
    mvSolverParam* p = readParams(sim, c.solv);
    const std::vector<std::string> list = p->getBiblioReferenceList();
    ASSERT_EQ(list.size(), c.labels.size() + 1) << c.solv;
    EXPECT_EQ(list[0].rfind("MURV " MURV_VERSION, 0), 0u);
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      EXPECT_EQ(list[i + 1].rfind(c.labels[i], 0), 0u) << list[i + 1];
      EXPECT_GT(list[i + 1].size(), c.labels[i].size() + 20);
    }
    delete p;
  }
}

TEST(ReferenceList, DisplayNumbersTheEntries) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam* p = readParams(sim, "model_hyperb ddp\n");
  ProbeModel m;
  m.importAttributesFromSolverParam(p);
  const std::string before = capture.text();
  m.displayBiblio();
  const std::string shown = capture.text().substr(before.size());
  const std::vector<std::string> list = p->getBiblioReferenceList();
  std::string expected =
      "[Info] \n[Info] *** REFERENCES *** \n"
      "[Info] The MURV modules you just used are based on (and not limited to) the research publications hereafter \n";
  for (std::size_t i = 0; i < list.size(); ++i)
    expected += "[Info] " + std::to_string(i + 1) + " )  " + list[i] + " \n";
  EXPECT_EQ(shown, expected);
  delete p;
}

// Every registered model, named in input.solv: the reference list of the run holds the row's
// publications right after the suite's own, and the factory makes a model of the name, a
// different class for every row (a maker copied without its class would make another row's).
TEST(ModelFactory, EveryRegisteredModelIsMadeAndCitedFromItsRow) {
  std::set<std::string> classes;
  for (const mvModelRow& row : mvModels::rows()) {
    SCOPED_TRACE(row.name);
    SimFolder sim;
    LogCapture capture(sim.path() / "x.log");
    mvSolverParam* p = readParams(sim, std::string("model_hyperb ") + row.name + "\n");
    const std::vector<std::string> list = p->getBiblioReferenceList();
    ASSERT_GE(list.size(), row.references.size() + 1);
    for (std::size_t i = 0; i < row.references.size(); ++i)
      EXPECT_EQ(list[i + 1], std::string(row.references[i].label) + row.references[i].citation);
    mvParent* model = mvParent::create(p, sim.io());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(classes.insert(typeid(*model).name()).second);
    EXPECT_TRUE(contains(capture.text(), std::string("[Info]   model_hyp =  ") + row.name + " \n"));
    delete p;
  }
}

// A model's fatal lines name its own files: every location of the texts it is given lies in its
// folder, and so does the one a shared step without a kept location forms from them (a model
// begun as a copy of another, its texts not yet its own, fails here).
TEST(ModelFactory, EveryRegisteredModelStopsAtLocationsOfItsOwnFolder) {
  for (const mvModelRow& row : mvModels::rows()) {
    SCOPED_TRACE(row.name);
    SimFolder sim;
    LogCapture capture(sim.path() / "x.log");
    mvSolverParam* p = readParams(sim, std::string("model_hyperb ") + row.name + "\n");
    const mvFlowModel* model = dynamic_cast<const mvFlowModel*>(mvParent::create(p, sim.io()));
    ASSERT_NE(model, nullptr);
    const mvModelTexts& t = model->modelTexts();
    const std::string slash = std::string("src/murvSolver/models/") + row.name + "/";
    const std::string backslash = std::string("src\\murvSolver\\models\\") + row.name + "\\";
    // the step fails instead where no location is given; a hot start's faults stop at
    // initial_conditions
    const std::set<const mvSourceLoc*> optional = {&t.div_corr_choice, &t.hot_start.column, &t.hot_start.model,
                                                   &t.hot_start.mesh, &t.hot_start.bottom};
    const mvSourceLoc step = t.stepLocation("sourceAnyTerm", 12);
    EXPECT_STREQ(step.function, "sourceAnyTerm");
    EXPECT_EQ(step.line, 12);
    for (const mvSourceLoc* loc :
         {&t.init_bnd_flux_file, &t.init_qsection_file, &t.cell_area, &t.initial_conditions, &t.friction_option,
          &t.runoff_option, &t.infiltration_option, &t.consistency, &t.time_step, &t.negative_depth, &t.friction,
          &t.wind, &t.scheme_choice, &t.div_corr_choice, &t.hot_start.column, &t.hot_start.model, &t.hot_start.mesh,
          &t.hot_start.bottom, &step}) {
      if (optional.count(loc) != 0 && loc->file == nullptr) continue;
      ASSERT_NE(loc->file, nullptr);
      const std::string file = loc->file;
      EXPECT_TRUE(file.rfind(slash, 0) == 0 || file.rfind(backslash, 0) == 0) << file;
      EXPECT_NE(loc->function, nullptr);
    }
    delete p;
  }
}

// The lines stand in the log in this order (a model added to the registry may stand between).
void expectCreateFatal(const std::string& solv, const std::vector<std::string>& lines) {
  SimFolder sim;
  const auto logPath = sim.path() / "fatal.log";
  sim.write("input/input.solv", solv);
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        mvSolverParam p(sim.io());
        p.readInputFile();
        mvParent::create(&p, sim.io());
      },
      ::testing::ExitedWithCode(1), "");
  const std::string log = murvtest::readFile(logPath);
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    at = found + line.size();
  }
  EXPECT_TRUE(contains(log, "[Fat.] src\\murvSolver\\models\\mvParent create ")) << log;
}

TEST(ModelFactoryDeathTest, UnknownNamesAreRefused) {
  expectCreateFatal("model_hyperb saint-venant\n", {"[Info]   model_hyp =  saint-venant \n"
                                                    "[Err.] Hyperbolic model not implemented: saint-venant \n"
                                                    "[Err.]   Allowed hyperbolic models (keyword model_hyperb) are: \n",
                                                    "[Err.]     - ddp    : depth-dependent porosity model \n",
                                                    "[Err.]     - dip    : dual Integral Porosity model \n",
                                                    "[Err.]     - liswes : local inertial shallow water model \n",
                                                    "[Err.]     - sp     : single porosity model \n",
                                                    "[Err.]     - swes   : classical shallow water model \n"});
}

}  // namespace
