// The depth-dependent porosity model run as a user runs it: the dam-break study with buildings
// and a 0.3 m wall across the channel goes through the converter, the zoning, the porosity
// mapper (DDP maps from the footprints), the solver and the post-processing.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "studyFolder.h"

namespace {

namespace fs = murvtest::fs;

class DdpStudy : public ::testing::Test, public murvtest::StudyFolder {
 protected:
  // The converter, zoning and mapper outputs are made once; each test runs the solver on a copy.
  static void SetUpTestSuite() {
    prepared = new murvtest::StudyFolder({murvtest::example("dambreak_buildings"), murvtest::testData("ddp/street")});
    const auto run = prepared->runAll({"murvConverter", "murvZone", "murvPorosityMapper"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete prepared;
    prepared = nullptr;
  }
  void SetUp() override { murvtest::copyTree(prepared->path(), path()); }

  // Mean of a column of a text result map over the cells whose x lies in [x0, x1).
  double meanOver(const std::string& map, int column, double x0, double x1) const {
    std::istringstream in(file("output/" + map));
    std::string line;
    std::getline(in, line);
    double sum = 0.0;
    int n = 0;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::vector<double> row;
      double v;
      while (ls >> v) row.push_back(v);
      if (row.size() > static_cast<std::size_t>(column) && row[0] >= x0 && row[0] < x1) {
        sum += row[column];
        ++n;
      }
    }
    return n ? sum / n : std::nan("");
  }

  static murvtest::StudyFolder* prepared;
};

murvtest::StudyFolder* DdpStudy::prepared = nullptr;

const char* const map_t0 = "ResultHydro_p0000d00h00m00s000.txt";
const char* const map_t30 = "ResultHydro_p0000d00h00m30s000.txt";

}  // namespace

TEST_F(DdpStudy, WaterRisesOverTheWallAndThePostProcessingReadsTheResults) {
  const auto solver = run();
  ASSERT_EQ(solver.exit_code, 0) << solver.err;
  for (const char* t : {"00s", "05s", "10s", "15s", "20s", "25s", "30s"})
    EXPECT_TRUE(has(std::string("output/ResultHydro_p0000d00h00m") + t + "000.txt")) << t;
  EXPECT_TRUE(has("output/ResultHydro.bin"));
  EXPECT_EQ(file(std::string("output/") + map_t30).find("nan"), std::string::npos);
  // maps and probes only
  EXPECT_FALSE(has("output/ResultBoundaryFluxes.txt"));
  EXPECT_FALSE(has("output/qsection.txt"));
  EXPECT_NE(file("output/ProbesTimeSeries.txt").find("time\tReservoir_zb\tReservoir_h\tReservoir_q\tReservoir_r\t"),
            std::string::npos);

  // Behind the wall (x from 14.4 m) the 0.1 m layer has been raised by the water topping it;
  // on the wall the storage is less than the depth where the footprint covers the cells.
  EXPECT_NEAR(meanOver(map_t0, 3, 14.45, 15.0), 0.1, 1e-12);
  EXPECT_GT(meanOver(map_t30, 3, 14.45, 15.0), 0.25);
  EXPECT_LT(meanOver(map_t30, 14, 14.0, 14.4), meanOver(map_t30, 3, 14.0, 14.4));

  // the porosity tables and the edge factors in the log
  EXPECT_EQ(file("log/DDP_porosity_cells.txt").rfind("x\ty\tNbTab\n", 0), 0u);
  EXPECT_EQ(file("log/DDP_porosity_edge_int.txt").rfind("x\ty\tNbTab\tzTab\tPhi\tTheta\n", 0), 0u);
  EXPECT_EQ(file("log/edge_bnd_factors.txt").rfind("x\ty\tz\tidx_edge\tfact_1_F1\t", 0), 0u);
  EXPECT_EQ(file("log/edge_int_factors.txt").rfind("x\ty\tz\tidx_edge_int\tfact_1_F1_L\t", 0), 0u);
  // the listing has the model's two parameters in their places
  const std::string log = file("log/console_Solver.log");
  EXPECT_NE(log.find("n_it_div_max                   = 100000\nn_por_tab_max                  = 5\n"),
            std::string::npos);
  EXPECT_NE(log.find("model_momentum_diffusion       = none\nmodel_porosity_rainfall        = water_only\n"),
            std::string::npos);
  EXPECT_NE(log.find("mvSp - writeLogFriction - model_friction = "), std::string::npos);
  EXPECT_TRUE(has("log/friction.txt"));
  EXPECT_TRUE(has("log/Boussinesq_log_file.txt"));

  const auto post = run("murvPostProcess");
  ASSERT_EQ(post.exit_code, 0) << post.err;
  EXPECT_TRUE(has("output/ResultHydro_Max.txt"));
  EXPECT_TRUE(has("output/SubmersionDurations.txt"));
}

TEST_F(DdpStudy, TheSetUpLogsNoEdgeFactorLinesAndReadsTheHeadLossMapOnce) {
  // The shared set-up logs lines this model does not have: the edge-factor steps and a second
  // "friction map read" after the singular head loss map.
  set("model_singular_head_loss", "active");
  murvtest::writeFile(path() / "input" / "singular_head_loss_map.txt",
                      "Unif\t1\n==== Default Param\nh\tk1\tk2\talpha\n0.1\t0.5\t0.5\t0\n");
  const auto solver = run();
  ASSERT_EQ(solver.exit_code, 0) << solver.err;
  EXPECT_NE(solver.err.find("mvDdp::init - compute edge factors"), std::string::npos);
  EXPECT_EQ(solver.err.find("computeEdgeFactors - "), std::string::npos);
  const std::size_t head_loss = solver.err.find("mvDdp::init - reading singular head loss map");
  ASSERT_NE(head_loss, std::string::npos);
  EXPECT_LT(solver.err.find("- friction map read"), head_loss);
  EXPECT_EQ(solver.err.find("- friction map read", head_loss), std::string::npos);
  EXPECT_NE(solver.err.find("mvSp - writeSingularHeadLoss done"), std::string::npos);
}

TEST_F(DdpStudy, StepsTheModelDoesNotComputeAreRefusedAtInitialisation) {
  set("model_infiltration", "horton");
  const auto refused = run();
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("model_infiltration"), std::string::npos);
  EXPECT_NE(refused.err.find("Error while initialising the model"), std::string::npos);
}

// A faulty map stops the set-up with exit 1: a Boussinesq coefficient below 1 with its map line,
// a porosity map that cannot be read before the initial conditions are.
TEST_F(DdpStudy, AFaultyMapStopsTheSetUp) {
  const fs::path beta = path() / "input" / "Boussinesq_map.txt";
  const std::string beta_text = file("input/Boussinesq_map.txt");
  // the map lists every cell from its sixth line: cell 7 stands on line 13
  std::istringstream in(beta_text);
  std::string line, edited;
  for (int n = 1; std::getline(in, line); ++n) edited += (n == 13 ? std::string("0.99") : line) + "\n";
  murvtest::writeFile(beta, edited);
  auto r = run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Cell = 7  - boussinesq coeff. should be >= 1 but is equal to  0.99"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("in line 13 of input\\Boussinesq_map.txt"), std::string::npos) << r.err;

  murvtest::writeFile(beta, beta_text);
  fs::remove(path() / "input" / "DDP_edge_int_porosity_map.txt");
  r = run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Error while reading porosity file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error while initialising the model"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("reading initial conditions"), std::string::npos) << r.err;
}

// A computation that fails (a discharge that overflows) ends with the run's failure line and a
// line saying it was the computation, not the set-up, that stopped.
TEST_F(DdpStudy, AFailedComputationIsNamedAsSuch) {
  murvtest::writeFile(path() / "input" / "initial_conditions_map.txt",
                      "Unif\t1\n==== Default Param\nh\tq\tr\n1e200\t1e300\t0\n");
  const auto r = run();
  EXPECT_EQ(r.exit_code, 1);
  const std::string tail =
      "Error while computing hyperbolic part \n"
      "[Err.] Error while initialising the model \n"
      "[Err.]   the computation stopped (not the initialisation): the lines above give the cause \n";
  const std::string log = file("log/console_Solver.log");
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

TEST_F(DdpStudy, AHotStartTimeIsRefusedBeforeTheOutputFolderIsTouched) {
  // The model has no hot start: a run from the initial conditions would empty output\ and lose
  // the earlier results.
  set("hotstart_time", "5");
  murvtest::writeFile(path() / "output" / "ResultHydro_p0000d01h00m00s000.txt", "earlier\n");
  const auto r = run();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(has("output/ResultHydro_p0000d01h00m00s000.txt"));
  EXPECT_NE(r.err.find("is given, but the model ddp has no hot start: only swes take(s) it"), std::string::npos)
      << r.err;
  EXPECT_FALSE(has(std::string("output/") + map_t0));
}

TEST_F(DdpStudy, SaysOnceWhatItDoesNotWriteAndCountsThePreTabulatedLaws) {
  // The mapper writes a pre-tabulated law for every element: one warning per map with the
  // element count, not one per element. Sections asked for are not computed: said at set-up.
  set("q_section", "1");
  set("t_max", "1.0");
  murvtest::writeFile(path() / "input" / "qsection.txt", "1\n1 2 A\n");
  const auto r = run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string warning = "Using pre-tabulated porosities. Number of vertical porosity levels changed to";
  std::size_t count = 0;
  for (std::size_t at = r.err.find(warning); at != std::string::npos; at = r.err.find(warning, at + 1)) ++count;
  EXPECT_EQ(count, 3u) << r.err;  // cells, boundary edges, internal edges
  EXPECT_NE(r.err.find("element(s) of input\\DDP_cell_porosity_map.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("this model writes no boundary fluxes (output\\ResultBoundaryFluxes.txt)"), std::string::npos);
  EXPECT_NE(r.err.find("q_section 1 is ignored: the DDP model computes no discharge sections"), std::string::npos);
  EXPECT_FALSE(has("output/qsection.txt"));
}

// A log table or the probe series cut by a full disk ends the run with exit 1, naming the file.
TEST_F(DdpStudy, AFailedWriteOfALogTableOrTheProbesNamesTheFile) {
  murvtest::writeFile(path() / "input" / "probe_locations.txt", "x y name\n1.0 0.5 P1\n");
  const auto full = run();
  ASSERT_EQ(full.exit_code, 0) << full.err;
  const auto probeBytes = fs::file_size(path() / "output" / "ProbesTimeSeries.txt");
  struct Case {
    std::string file;
    std::uint64_t bytes;
  };
  const Case cases[] = {{"log/DDP_porosity_cells.txt", 100},
                        {"log/DDP_porosity_edge_int.txt", 0},
                        {"output/ProbesTimeSeries.txt", probeBytes - 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r =
        murvtest::runProgramOnFullDisk("murvSolver", murvtest::quote(str()), c.file + ":" + std::to_string(c.bytes));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string named = c.file;
    named.replace(named.find('/'), 1, "\\");
    EXPECT_NE(r.err.find("can't write file  " + str() + "\\" + named), std::string::npos) << r.err;
  }
}
