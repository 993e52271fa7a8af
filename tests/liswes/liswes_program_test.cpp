// The local-inertia model as a user meets it: the dam-break example run with model_hyperb
// liswes, from the primary files through murvZone to the solver's results, beside the same study
// run by the shallow-water model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liswes/liswesStudy.h"
#include "testUtil.h"

namespace {

namespace fs = std::filesystem;
using murvtest::readFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string firstLine(const fs::path& file) {
  const std::string s = readFile(file);
  return s.substr(0, s.find('\n'));
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// The run ends cleanly; its files have the layout of a shallow-water run's and the same edge
// factors; the model's own lines are in the log; nothing is warned of (local inertia keeps this
// dam break below Froude number 1, on its triangles as on quadrilaterals); a map an earlier run
// left in output\ is gone.
TEST(LiswesProgram, ExampleStudyRunsWithTheLocalInertiaModel) {
  // the example with the liswes variant of its run parameters, and as it is
  const murvtest::StudyFolder liswes({murvtest::example("dambreak"), murvtest::testData("liswes/dambreak")});
  const murvtest::StudyFolder reference({murvtest::example("dambreak")});
  const fs::path& sim = liswes.path();
  const fs::path& swes = reference.path();
  const fs::path stale = sim / "output" / "ResultHydro_p0000d00h05m00s000.txt";  // a time this run never stores
  murvtest::writeFile(stale, "left by an earlier run\n");
  for (const murvtest::StudyFolder* study : {&liswes, &reference}) {
    const murvtest::RunResult run = study->runAll({"murvConverter", "murvZone", "murvSolver"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }

  const std::string log = readFile(sim / "log" / "console_Solver.log");
  // (with the tangential discharge carried by the mass flux, the triangles held cells up to
  // Froude number 1.33 that the same run on quadrilaterals never passes 0.88)
  EXPECT_FALSE(contains(log, "cell(s) hold flow above Froude number 1 in the stored maps")) << log;
  EXPECT_TRUE(contains(log, "Solver ran with  0  warning(s)")) << log;
  EXPECT_FALSE(fs::exists(stale));
  std::size_t at = 0;
  for (const char* line : {"mvLiswes::init - START", "mvLiswes::init - reading initial conditions",
                           "mvLiswes::init - friction_model = ", "mvLiswes::init - reading friction map",
                           "mvLiswes::init - compute edge factors", "mvLiswes::computeEdgeFactors - Compute boundary",
                           "mvLiswes::init - write log files", "mvLiwes - writeLogSolver",
                           "model_hyp                      = liswes", "mvLiswes - writeLogSolver done",
                           "mvLiswes - writeLogEdgeFactors done", "mvLiswes - writeLogFriction - model_friction = ",
                           "mvLiswes - writeLogFriction done", "mvLiswes::init - done"}) {
    const std::size_t next = log.find(line, at);
    EXPECT_NE(next, std::string::npos) << line;
    at = next == std::string::npos ? at : next;
  }
  EXPECT_FALSE(contains(log, "mvSwes")) << log;

  // the same files, heads and row counts as the shallow-water run
  for (const char* file : {"output/ResultHydro_p0000d00h01m00s000.txt", "output/ProbesTimeSeries.txt",
                           "output/ResultBoundaryFluxes.txt", "log/edge_int_factors.txt", "log/friction.txt"}) {
    ASSERT_TRUE(fs::exists(sim / file)) << file;
    EXPECT_EQ(firstLine(sim / file), firstLine(swes / file)) << file;
    EXPECT_EQ(count(readFile(sim / file), "\n"), count(readFile(swes / file), "\n")) << file;
  }
  EXPECT_EQ(readFile(sim / "log" / "edge_int_factors.txt"), readFile(swes / "log" / "edge_int_factors.txt"));
  EXPECT_EQ(fs::file_size(sim / "output" / "ResultHydro.bin"), fs::file_size(swes / "output" / "ResultHydro.bin"));

  // the reservoir has drained toward the outlet, and no depth is below zero
  const liswestest::ResultMap m = liswestest::readMap(sim / "output" / "ResultHydro_p0000d00h01m00s000.txt");
  ASSERT_EQ(m.size(), 480u);
  for (std::size_t k = 0; k < m.size(); ++k) {
    EXPECT_GE(m["water_depth"][k], 0.0);
    if (m["x"][k] < 9.0) {
      EXPECT_LT(m["water_depth"][k], 0.9);
    }
    if (m["x"][k] > 11.0) {
      EXPECT_GT(m["water_depth"][k], 0.1);
    }
  }
}

// Boundary types and values this model refuses stop the run at set-up, naming the file and the
// line (the boundary flux keeps its own check as the last guard); a negative depth under the
// detection stops it in the step, with the location of its own source; a station code beyond
// the stations stops it at set-up.
TEST(LiswesProgram, RefusedBoundariesAndStationCodesStopTheRun) {
  struct Case {
    const char* type;
    double value;
    const char* lines;
  };
  const Case cases[] = {
      {"fr", 1.5,
       "[Err.] incorrect value for 'fr'-type boundary condition: 1.5 \n[Err.]   value has to be between 0 and 1 \n"
       "[Err.]   in line 10 of input\\hydro_boundary_time_series.txt"},
      // the words the boundary flux knows but has no flux for
      {"rc1", 0.0, "[Err.] Boundary type 'rc1' of code -2 is not handled by this model \n"},
      {"rc2", 0.0, "[Err.] Boundary type 'rc2' of code -2 is not handled by this model \n"},
  };
  for (const Case& c : cases) {
    liswestest::Study s;
    s.side_code[0] = -2;
    s.conditions.push_back({-2, c.type, {{0.0, c.value}, {1e9, c.value}}});
    s.initial = [](double, double, double) { return liswestest::CellState{0.5, 0, 0}; };
    liswestest::StudyRun r;
    liswestest::run(s, r);
    EXPECT_EQ(r.solve.exit_code, 1) << c.type;
    const std::string log = r.log();
    EXPECT_TRUE(contains(log, c.lines)) << c.type << log;
    EXPECT_TRUE(contains(log, "src\\murvSolver\\models\\mvParent initBoundaryConditions")) << c.type << log;
    EXPECT_FALSE(contains(log, "BEGIN MODEL COMPUTATION")) << c.type << log;
  }
  // a type the model has no use for is refused at set-up, naming the file and the line
  {
    liswestest::Study s;
    s.side_code[0] = -2;
    s.conditions.push_back({-2, "c", {{0.0, 0.5}, {1e9, 0.5}}});
    liswestest::StudyRun r;
    liswestest::run(s, r);
    EXPECT_EQ(r.solve.exit_code, 1);
    const std::string log = r.log();
    EXPECT_TRUE(contains(log, "Warning 'c-type' boundary condition has been renamed as 'fr'")) << log;
    EXPECT_TRUE(contains(log, "in line 7 of input\\hydro_boundary_time_series.txt")) << log;
    EXPECT_TRUE(contains(log, "src\\murvSolver\\models\\mvParent initBoundaryConditions")) << log;
    EXPECT_FALSE(contains(log, "BEGIN MODEL COMPUTATION")) << log;
  }
  // with the negative-depth detection on and no correction, the first depth left below zero
  // stops the run with a line naming this model, at its location
  {
    liswestest::Study s;
    s.nx = 40, s.lx = 40;
    s.zb = [](double x, double) { return 0.05 * x; };
    s.initial = [](double x, double, double zb) {
      return x < 10 ? liswestest::CellState{0.8 - zb, 1.2, 0.0} : liswestest::CellState{0.0, 0.0, 0.0};
    };
    s.param["negative_depth_detection"] = "active";
    s.param["t_max"] = "30";
    liswestest::StudyRun r;
    liswestest::run(s, r);
    EXPECT_EQ(r.solve.exit_code, 1);
    EXPECT_TRUE(contains(r.log(), "] LISWES - Negative water depth")) << r.log();
    EXPECT_TRUE(contains(r.log(), "src/murvSolver/models/liswes/mvLiswesHyp hypCompute 211")) << r.log();
  }
  liswestest::Study s;
  s.param["model_runoff"] = "full_rainfall";
  liswestest::StudyRun r;
  murvtest::writeFile(r.path() / "input" / "precipitation_station_codes_map.txt", "Unif 1\n\ncode\n2\n");
  murvtest::writeFile(r.path() / "input" / "precipitation_time_series.txt",
                      "Rain\ntime rate\n1\n\n\n0 1e-5\n1000 1e-5\n");
  liswestest::run(s, r);
  EXPECT_EQ(r.solve.exit_code, 1);
  EXPECT_TRUE(contains(r.log(), "Station code out of range for cell")) << r.log();
  // cells without a station (code 0) are listed all together, not only the first of them
  {
    liswestest::Study s0;
    s0.param["model_runoff"] = "full_rainfall";
    liswestest::StudyRun r0;
    murvtest::writeFile(r0.path() / "input" / "precipitation_station_codes_map.txt",
                        "Unif 0\n\ncode\n1\n\n0\n1\n0\n1\n1\n1\n1\n1\n0\n1\n");
    murvtest::writeFile(r0.path() / "input" / "precipitation_time_series.txt",
                        "Rain\ntime rate\n1\n\n\n0 1e-5\n1000 1e-5\n");
    liswestest::run(s0, r0);
    EXPECT_EQ(r0.solve.exit_code, 1);
    EXPECT_TRUE(contains(r0.log(), "Precipitation station code is zero or smaller in cells =  [ 0 2 8 ]")) << r0.log();
    EXPECT_FALSE(contains(r0.log(), "Station code out of range for cell")) << r0.log();
  }
}

// A negative depth in the initial-conditions map would give the first-order sides a celerity that
// is not a number (the run stopped on a mass flux that is not a number) and the maps Froude
// numbers that are not numbers: the cell starts dry, with one counted warning.
TEST(LiswesProgram, NegativeInitialDepthStartsDry) {
  liswestest::Study s;
  s.initial = [](double x, double, double) { return liswestest::CellState{x > 4 && x < 5 ? -0.3 : 0.5, 0, 0}; };
  s.param["store_flag"] = "all";
  liswestest::StudyRun r;
  liswestest::run(s, r);
  ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
  EXPECT_TRUE(contains(r.log(), "negative water depth in 1 cell(s), set to 0")) << r.log();
  EXPECT_TRUE(contains(r.log(), "Solver ran with  1  warning(s)")) << r.log();
  EXPECT_EQ(r.map(0)["water_depth"][4], 0.0);
  for (int t : {0, 10}) {
    const std::string map = readFile(r.resultMap(t));
    EXPECT_FALSE(contains(map, "nan")) << map;
  }
}
