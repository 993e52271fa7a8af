// The dual-integral-porosity model run as a user runs it: the dam-break study among buildings
// goes through the converter, the zoning, the porosity mapper (DIP maps from the footprints),
// the solver and the post-processing.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "studies/studyRun.h"
#include "studyFolder.h"

namespace {

namespace fs = murvtest::fs;

using murvtest::firstLine;
using murvtest::tableRows;

// The buildings study with the model's run parameters; `force_boundary_porosity` false sets
// force_boundary_phi_gamma to 0.
struct BuildingsStudy : murvtest::StudyFolder {
  explicit BuildingsStudy(bool force_boundary_porosity)
      : StudyFolder({murvtest::example("dambreak_buildings"), murvtest::testData("dip/town")}) {
    if (!force_boundary_porosity) set("force_boundary_phi_gamma", "0");
  }
};

}  // namespace

TEST(DipProgram, BuildingsStudyRunsFromFootprintsToMaxima) {
  BuildingsStudy s(true);
  for (const char* program : {"murvConverter", "murvZone", "murvPorosityMapper"}) {
    const auto res = s.run(program);
    ASSERT_EQ(res.exit_code, 0) << program << "\n" << res.err;
  }
  const auto solver = s.run("murvSolver");
  ASSERT_EQ(solver.exit_code, 0) << solver.err;
  EXPECT_NE(solver.err.find("Solver ran with  0  warning(s)"), std::string::npos);
  EXPECT_NE(solver.err.find("mvDip::init - done"), std::string::npos);
  EXPECT_NE(solver.err.find("mvSp - writeLogEdgeFactors"), std::string::npos);
  EXPECT_NE(solver.err.find("mvSp - writeLogBoussinesq"), std::string::npos);
  EXPECT_NE(solver.err.find("mvDip - writeLogPorosity done"), std::string::npos);
  EXPECT_EQ(solver.err.find("computeEdgeFactors - "), std::string::npos);  // the model logs no such lines

  // the porosity tables and the Boussinesq table of the log
  EXPECT_EQ(firstLine(s.file("log/DIP_porosity_cells.txt")), "x\ty\tidx_cell\tphi_Omega\t");
  EXPECT_EQ(firstLine(s.file("log/DIP_porosity_edge_int.txt")),
            "x\ty\tidx_edge\tphi_Gamma\tphi_Omega_L\tphi_Omega_R\t");
  EXPECT_EQ(firstLine(s.file("log/Boussinesq_log_file.txt")), "x\ty\tidx_cell\tBoussinesq_coefficient\t");

  // maps with the porosity-weighted columns; cells under a building never change, the water
  // elsewhere has moved; phi_by_water_depth is the depth times the cell porosity
  const auto phi = tableRows(s.file("log/DIP_porosity_cells.txt"), 1);
  const auto first = tableRows(s.file("output/ResultHydro_p0000d00h00m00s000.txt"), 1);
  const auto last = tableRows(s.file("output/ResultHydro_p0000d00h00m30s000.txt"), 1);
  ASSERT_EQ(first.size(), phi.size());
  ASSERT_EQ(last.size(), phi.size());
  ASSERT_EQ(last[0].size(), 18u);
  int solid = 0, moved = 0;
  for (std::size_t c = 0; c < phi.size(); ++c) {
    const double p = phi[c][3];
    EXPECT_NEAR(last[c][14], last[c][3] * p, 1e-8 * (1 + last[c][3]));
    if (p == 0.0) {
      ++solid;
      EXPECT_EQ(last[c][3], first[c][3]) << c;
      EXPECT_EQ(last[c][4], 0.0) << c;
    } else if (std::fabs(last[c][3] - first[c][3]) > 1e-3) {
      ++moved;
    }
  }
  EXPECT_GT(solid, 0);
  EXPECT_GT(moved, 100);

  // post-processing reads the binary results
  const auto post = s.run("murvPostProcess");
  ASSERT_EQ(post.exit_code, 0) << post.err;
  const auto maxima = tableRows(s.file("output/ResultHydro_Max.txt"), 1);
  EXPECT_EQ(maxima.size(), phi.size());
}

TEST(DipProgram, BoundaryPorosityUnlikeTheInnerEdgesIsRefusedUnlessForced) {
  BuildingsStudy s(false);
  for (const char* program : {"murvConverter", "murvZone", "murvPorosityMapper"})
    ASSERT_EQ(s.run(program).exit_code, 0) << program;
  const auto solver = s.run("murvSolver");
  EXPECT_EQ(solver.exit_code, 1);
  EXPECT_NE(solver.err.find("different than internal edge porosity"), std::string::npos) << solver.err;
  EXPECT_NE(solver.err.find("This error can be ignored with parameter 'force_boundary_phi_gamma' set to '1'"),
            std::string::npos);
  EXPECT_NE(solver.err.find("src\\murvSolver\\models\\dip\\mvDip"), std::string::npos);
}

// An edge porosity above phi_min but below 1e-16 leaves the edge open with no flux that can be
// computed: the run stopped at the step the water reached it, after output\ was emptied. It is
// refused at set-up, naming the map and its line, and the earlier results stay as they were.
TEST(DipProgram, AnEdgePorosityTooSmallForAFluxIsRefusedBeforeOutputIsTouched) {
  studytest::Study s("lake");
  s.write("input/input.solv",
          "model_hyperb dip\nt_max 1\ndt_map 1\nphi_min 0\nforce_boundary_phi_gamma 1\noutput_format txt\n");
  s.run();
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
  auto outputs = [&s] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(s.path("output")))
      files[e.path().filename().string()] = murvtest::readFile(e.path());
    return files;
  };
  const auto earlier = outputs();
  const struct {
    const char* map;
    const char* message;
  } cases[] = {
      {"input/DIP_edge_bnd_porosity_map.txt",
       "Boundary edge = 0  - porosity = 1e-20 is above phi_min = 0 but below 1e-16: the flow through it cannot be "
       "computed \n[Err.]   in line 4 of input\\DIP_edge_bnd_porosity_map.txt \n[Err.]   and "},
      {"input/DIP_edge_int_porosity_map.txt", "Internal edge = 0  - porosity = 1e-20 is above phi_min = 0"},
  };
  for (const auto& c : cases) {
    const std::string kept = s.file(c.map);
    s.write(c.map, "Unif 1\n==== Default Param\nPhiG\n1e-20\n");
    const auto r = s.StudyFolder::run("murvSolver");
    EXPECT_EQ(r.exit_code, 1) << c.map;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("raise phi_min (input.solv) to 1e-16 or more"), std::string::npos) << r.err;
    EXPECT_TRUE(outputs() == earlier) << c.map;
    s.write(c.map, kept);
  }
}

TEST(DipProgram, NegativeInitialDepthStartsDryAndHeadLossMapLogsItsOwnLines) {
  BuildingsStudy s(true);
  for (const char* program : {"murvConverter", "murvZone", "murvPorosityMapper"})
    ASSERT_EQ(s.run(program).exit_code, 0) << program;
  // cell 0 starts at a depth of -1 (the Froude number of the first map was not a number); the
  // singular head loss is switched on
  const fs::path ic = s.path() / "input" / "initial_conditions_map.txt";
  std::string text = murvtest::readFile(ic);
  const std::size_t first = text.find("==== Distrib\n") + 13;
  text.replace(first, text.find('\n', first) - first, "-1\t0\t0");
  murvtest::writeFile(ic, text);
  murvtest::writeFile(s.path() / "input" / "singular_head_loss_map.txt",
                      "Unif\t1\n==== Default Param\nth\tc1\tc2\talpha\n0.01\t0.1\t0.1\t0\n==== Distrib\n");
  const fs::path solv = s.path() / "input" / "input.solv";
  murvtest::writeFile(solv, murvtest::readFile(solv) + "model_singular_head_loss active\n");

  const auto solver = s.run("murvSolver");
  ASSERT_EQ(solver.exit_code, 0) << solver.err;
  EXPECT_NE(solver.err.find("negative water depth in"), std::string::npos);
  for (const char* map : {"output/ResultHydro_p0000d00h00m00s000.txt", "output/ResultHydro_p0000d00h00m30s000.txt"}) {
    const std::string out = s.file(map);
    EXPECT_EQ(out.find("nan"), std::string::npos) << map;
    EXPECT_GE(tableRows(out, 1)[0][3], 0.0) << map;
  }
  // the head-loss map has no closing line: the friction map's closes the friction map only
  const std::size_t read = solver.err.find("- friction map read");
  ASSERT_NE(read, std::string::npos);
  EXPECT_EQ(solver.err.find("- friction map read", read + 1), std::string::npos);
  EXPECT_NE(solver.err.find("mvDip::init - reading singular head loss map"), std::string::npos);
}
