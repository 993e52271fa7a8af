/*
 * Tests mvParent::initBoundaryConditions through a subclass that makes its boundary tables public.
 * Each test writes a two-triangle mesh and its edge codes into a temporary simulation folder, then
 * writes the boundary time series and, for some tests, a rating-curve file. It then runs the
 * set-up and checks which condition each boundary edge points to, along with the log text. The
 * death tests run the set-up in a child process with EXPECT_EXIT and expect exit code 1. The
 * parent then reads the log file that the child wrote.
 */
#include <gtest/gtest.h>

#include "common/geometry/mvMesh.h"
#include "common/mvBoundaryCondition.h"
#include "frameTestUtil.h"
#include "murvSolver/models/common/mvBoundaryConditionRatingCurve.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/mvParent.h"

namespace {

using frametest::contains;
using frametest::LogCapture;
using frametest::SimFolder;

// The overridden members get bodies that do nothing and are never called here; the
// using-declarations make the protected boundary tables readable by the tests.
class BcModel : public mvParent {
 public:
  bool execute() override { return false; }
  void importAttributesFromSolverParam(mvSolverParam*) override {}
  bool init(mvMesh*) override { return false; }
  using mvParent::bc_rating_curves;
  using mvParent::bc_time_series;
  using mvParent::edge_bnd_bc;
  using mvParent::edge_bnd_bc_code;
  using mvParent::edge_bnd_nb;
};

// The unit square cut along its diagonal: the bottom edge has code -1, the three others -2.
void prepareMesh(SimFolder& sim, BcModel& model) {
  // Four nodes and two triangles; bc.txt gives the edge 1-2 code -1 and the three other outer
  // edges code -2, so every test must give both codes a condition.
  sim.write("primary_files/mesh.2dm",
            "MESH2D\nND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nE3T 1 1 2 3 1\n"
            "E3T 2 1 3 4 1\n");
  sim.write("primary_files/bc.txt", "4\n1 2 -1\n2 3 -2\n3 4 -2\n4 1 -2\n");
  mvMesh mesh(sim.io());
  // The paths use backslashes, the same form in which the log messages below name the input files.
  mesh.importGeometry("primary_files\\mesh.2dm", "primary_files\\bc.txt", 0);
  model.setIOPointer(sim.io());
  model.setMeshTables(&mesh);
}

std::string timeSeries(const std::string& codes, const std::string& types, const std::string& data) {
  // Counts the words of codes: a character starts a word when it is not a space and is first or
  // follows a space, so "-2 -1 -7" gives 3.
  std::size_t n = 0;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] != ' ' && (i == 0 || codes[i - 1] == ' ')) ++n;
  return "title\nheadings\n" + std::to_string(n) + "\nbc codes\n" + codes + "\nbc types\n" + types + "\n\n\n" + data;
}

std::string block(const std::string& code, const std::string& type, const std::string& z0, const std::string& d1,
                  const std::string& d2) {
  return "----\n" + code + "\n" + type + "\n" + z0 + "\n" + d1 + "\n" + d2 + "\n";
}

TEST(BoundarySetUp, TimeSeriesOnly) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  BcModel m;
  prepareMesh(sim, m);
  sim.write("input/hydro_boundary_time_series.txt", timeSeries("-2 -1 -7", "h q z", "0 1 2 3\n10 2 4 6\n"));
  EXPECT_FALSE(m.initBoundaryConditions());
  // Code -7 is on no edge but still gets its own condition, so there are three.
  ASSERT_EQ(m.bc_time_series.size(), 3u);
  EXPECT_TRUE(m.bc_rating_curves.empty());
  ASSERT_EQ(m.edge_bnd_bc.size(), m.edge_bnd_nb);
  for (std::uint64_t e = 0; e < m.edge_bnd_nb; ++e) {
    // Each column serves the edges of its code: the first column (-2) serves three edges and the
    // second (-1) serves the bottom edge.
    mvBoundaryCondition* expected = m.edge_bnd_bc_code[e] == -2 ? m.bc_time_series[0] : m.bc_time_series[1];
    EXPECT_EQ(m.edge_bnd_bc[e], expected);
  }
  EXPECT_EQ(m.bc_time_series[1]->getBCType(), "q");
  // The q column of code -1 holds 2 at t=0 and 4 at t=10, so t=5 interpolates linearly to 3.
  m.bc_time_series[1]->computeValBC(5.0);
  EXPECT_DOUBLE_EQ(m.bc_time_series[1]->getBCVal(), 3.0);
  // With no rating-curve file, the log says that no rating curve is given.
  EXPECT_TRUE(contains(capture.text(),
                       "[Info]   Assigning the boundary time series \n[Info]   ... Done \n"
                       "[Info]   Assigning the rating curves \n"
                       "[Info]   ... no rating curve boundary condition \n"));
}

TEST(BoundarySetUp, RatingCurvesAndPrecedence) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  BcModel m;
  prepareMesh(sim, m);
  // Code -1 has a column and a rating curve: the column serves it, and the curve, still built
  // and checked, is said to be unused; code -2 takes its rating curve.
  sim.write("input/hydro_boundary_time_series.txt", timeSeries("-3 -1", "h q", "0 1 2\n"));
  sim.write("input/hydro_boundary_rating_curve.txt",
            "rating curves\n" + block("bc_code -1", "type powerlaw", "z0 0", "a 2", "b 1.5") +
                block("  bc_code   -2.9  ", " type inter p ", "z0 100", "h_val 0 1 2", "q_val 0 10 30"));
  EXPECT_FALSE(m.initBoundaryConditions());
  ASSERT_EQ(m.bc_rating_curves.size(), 2u);
  // " type inter p " is read as "interp", and "-2.9" with its surrounding spaces as code -2, so
  // spaces inside a value are dropped and the code is truncated.
  EXPECT_EQ(m.bc_rating_curves[1]->getBCType(), "interp");
  for (std::uint64_t e = 0; e < m.edge_bnd_nb; ++e) {
    // The cast gives both branches of the conditional one pointer type.
    mvBoundaryCondition* expected =
        m.edge_bnd_bc_code[e] == -1 ? static_cast<mvBoundaryCondition*>(m.bc_time_series[1]) : m.bc_rating_curves[1];
    EXPECT_EQ(m.edge_bnd_bc[e], expected) << e;
  }
  EXPECT_TRUE(contains(capture.text(),
                       "[Info]   Assigning the rating curves \n[Info]   ... Done \n"
                       "[Warn] Boundary code -1 has a time-series column and a rating curve: the time series serves "
                       "its edges, the rating curve is not used \n"
                       "         column 2 in line 5 of input\\hydro_boundary_time_series.txt \n"
                       "         curve in line 3 of input\\hydro_boundary_rating_curve.txt \n"))
      << capture.text();
}

// A rating file with only a title builds no curve, yet it logs "Done" rather than the message for
// a missing file.
TEST(BoundarySetUp, EmptyRatingFileAddsNothing) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  BcModel m;
  prepareMesh(sim, m);
  sim.write("input/hydro_boundary_time_series.txt", timeSeries("-1 -2", "h h", "0 1 2\n"));
  sim.write("input/hydro_boundary_rating_curve.txt", "only a title\n");
  EXPECT_FALSE(m.initBoundaryConditions());
  EXPECT_TRUE(m.bc_rating_curves.empty());
  EXPECT_TRUE(contains(capture.text(), "[Info]   Assigning the rating curves \n[Info]   ... Done \n"));
}

// The input files are written in the parent. The log capture lives inside the child so that its
// text reaches the file, which the parent reads after the exit. The empty pattern accepts any
// stderr. An empty rating string means no rating file is written.
void expectSetUpFatal(const std::string& series, const std::string& rating, const std::vector<std::string>& expected) {
  SimFolder sim;
  sim.write("input/hydro_boundary_time_series.txt", series);
  if (!rating.empty()) sim.write("input/hydro_boundary_rating_curve.txt", rating);
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        BcModel m;
        prepareMesh(sim, m);
        m.initBoundaryConditions();
      },
      ::testing::ExitedWithCode(1), "");
  const std::string log = murvtest::readFile(logPath);
  for (const std::string& e : expected) EXPECT_TRUE(contains(log, e)) << e << "\n" << log;
}

TEST(BoundarySetUpDeathTest, Refusals) {
  // The prefix stops before the source line number, so any line in that function matches.
  const std::string fatal = "[Fat.] src\\murvSolver\\models\\mvParent initBoundaryConditions ";
  const std::string rc = " of input\\hydro_boundary_rating_curve.txt \n";
  // A code of the mesh in neither file: the first edge of that code is reported.
  expectSetUpFatal(timeSeries("-1", "h", "0 1\n"), "",
                   {"[Err.] Error while assigning the boundary condtions \n[Err.] Looking for bc code: -2 \n"
                    "[Err.]  not found in  input\\hydro_boundary_rating_curve.txt or "
                    "input\\hydro_boundary_time_series.txt \n" +
                    fatal});
  // A rating curve's type as a column of the series: it has no curve there.
  for (const char* curve : {"interp", "powerlaw"})
    expectSetUpFatal(timeSeries("-1 -2", std::string("h ") + curve, "0 1 0.5\n"), "",
                     {"[Err.] Boundary type '" + std::string(curve) +
                      "' of code -2 is a rating curve: it is given in input\\hydro_boundary_rating_curve.txt \n"
                      "[Err.]   not by a column of the time series, in line 7 of "
                      "input\\hydro_boundary_time_series.txt \n" +
                      fatal});
  // Only code -1 is in the series here, so code -2 of the mesh must come from the rating file in
  // every call below.
  const std::string ts = timeSeries("-1", "h", "0 1\n");
  // Type line with another key, and a block of five empty texts: the type line is named.
  expectSetUpFatal(ts, "t\n" + block("bc_code -2", "kind interp", "z0 0", "h_val 0 1", "q_val 0 1"),
                   {"[Err.] Impossible to create rating curve boundary - 1st parameter \n"
                    "[Err.] [ bc_code -2 kind interp z0 0 h_val 0 1 q_val 0 1 ]\n[Err.]   in line 4" +
                    rc + fatal});
  expectSetUpFatal(ts, "t\n" + block("", "", "", "", ""),
                   {"[Err.] Impossible to create rating curve boundary - 1st parameter \n[Err.] [      ]\n"
                    "[Err.]   in line 4" +
                    rc + fatal});
  // Code lines: another key; not a number; a value whose truncation is not negative. The
  // second block's code line is line 9.
  const std::string first = "t\n" + block("bc_code -7", "type powerlaw", "z0 0", "a 1", "b 1");
  // The second block's code line uses the key "code" rather than "bc_code".
  expectSetUpFatal(ts, first + block("code -2", "type powerlaw", "z0 0", "a 1", "b 1"),
                   {"[Err.] Impossible to create rating curve boundary - 1st parameter \n[Err.] [ code -2 ",
                    "[Err.]   in line 9" + rc + fatal});
  for (const char* bad : {"bc_code abc", "bc_code -0.5", "bc_code 0", "bc_code 3", "bc_code -1e12", "bc_code nan"}) {
    expectSetUpFatal(ts, "t\n" + block(bad, "type powerlaw", "z0 0", "a 1", "b 1"),
                     {"[Err.] Impossible to create rating curve boundary - 1st parameter \n"
                      "[Err.]   Parameter 'bc_code' has to be a negative integer \n[Err.] [ " +
                          std::string(bad),
                      "[Err.]   in line 3" + rc + fatal});
  }
  // The kind's own lines are checked before the code line, each refusal naming its lines.
  const std::string kind = "[Fat.] src\\murvSolver\\models\\common\\mvBoundaryConditionRatingCurve initialise ";
  // In each case, code 5 would itself be refused, but the error comes from the kind's own checks,
  // which shows that they come first.
  const struct {
    const char *z0, *d1, *d2, *message;
  } kinds[] = {
      {"zz 0", "h_val 0 1", "q_val 0 1", "- 3rd parameter \n[Err.] [ bc_code 5 type interp zz 0 "},
      {"z0 x", "h_val 0 1", "q_val 0 1", "  Parameter 'z0' has to be number \n"},
      {"z0 0", "h_val 0 x", "q_val 0 1", "  Parameter 'h_val' has to be a number list \n"},
      {"z0 0", "h_val 0 1", "q_val", "- 5th parameter \n"},
      {"z0 0", "h_val 0 1", "q_val 0 1 2", "- 4th and 5th parameters \n"},
      {"z0 0", "h_val 1 0", "q_val 0 1", "strictly increasing number list \n"},
  };
  const char* lines[] = {"[Err.]   in line 11", "[Err.]   in line 11",         "[Err.]   in line 12",
                         "[Err.]   in line 13", "[Err.]   in lines 12 and 13", "[Err.]   in line 12"};
  for (std::size_t k = 0; k < std::size(kinds); ++k)
    expectSetUpFatal(ts, first + block("bc_code 5", "type interp", kinds[k].z0, kinds[k].d1, kinds[k].d2),
                     {kinds[k].message, lines[k] + rc + kind});
  expectSetUpFatal(ts, first + block("bc_code -2", "type powerlaw", "z0 0", "a 0", "b 1"),
                   {"[Err.] Unsufficient parametrization \n", "[Err.]   in lines 12 and 13" + rc + kind});
  // Type names are matched with case, so "Interp" fails in create rather than in initialise.
  expectSetUpFatal(ts, first + block("bc_code -2", "type Interp", "z0 0", "h_val 0 1", "q_val 0 1"),
                   {"[Err.]   Unknown rating curve type: Interp \n",
                    "[Err.]   in line 10" + rc +
                        "[Fat.] src\\murvSolver\\models\\common\\mvBoundaryConditionRatingCurve create "});
}

// A Froude number outside [0, 1] would stop the run at the step that reaches it, after the output
// folder was emptied: it is refused when the series is read, naming its line, column and code,
// and how many more of the column are outside. Other types take any value.
TEST(BoundarySetUpDeathTest, FroudeNumbersOutsideZeroToOne) {
  // Here the fatal line carries its source line number, 70.
  const std::string fatal = "[Fat.] src\\murvSolver\\models\\mvParent initBoundaryConditions 70\n";
  const std::string file = " of input\\hydro_boundary_time_series.txt : column 3 of the line, code -2 \n";
  expectSetUpFatal(timeSeries("-1 -2", "h fr", "0 1.2 0.5\n\n10 0 1.2\n20 0 -0.1\n30 0 1\n"), "",
                   {"[Err.] incorrect value for 'fr'-type boundary condition: 1.2 \n"
                    "[Err.]   value has to be between 0 and 1 \n[Err.]   in line 12" +
                    file + "[Err.]   and 1 more value(s) of code -2 outside 0 to 1, the last in line 13 \n" + fatal});
  // 1.0000001 is printed as 1 in the message, yet it is still refused, so the check uses the value
  // read and not the printed one.
  expectSetUpFatal(timeSeries("-1 -2", "fr q", "0 1.0000001 3\n"), "",
                   {"[Err.] incorrect value for 'fr'-type boundary condition: 1 \n",
                    "[Err.]   in line 10 of input\\hydro_boundary_time_series.txt : column 2 of the line, code -1 \n" +
                        fatal});
}

// Froude values 0 and 1 are accepted, so both bounds are inclusive; the h column takes -3 and 7.
TEST(BoundarySetUp, FroudeNumbersFromZeroToOneAndOtherTypesAnyValue) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  BcModel m;
  prepareMesh(sim, m);
  sim.write("input/hydro_boundary_time_series.txt", timeSeries("-1 -2", "h fr", "0 -3 0\n10 7 1\n"));
  EXPECT_FALSE(m.initBoundaryConditions());
  EXPECT_EQ(m.bc_time_series.size(), 2u);
}

// One condition serves all the edges of a code: a code named twice is refused wherever it is,
// in use by an edge or not, naming both places.
TEST(BoundarySetUpDeathTest, CodeDefinedTwice) {
  const std::string fatal = "[Fat.] src\\murvSolver\\models\\mvParent initBoundaryConditions ";
  // The two columns of -1 are named by their positions, 1 and 3.
  expectSetUpFatal(timeSeries("-1 -2 -1", "q q h", "0 1 2 3\n"), "",
                   {"[Err.] Boundary code -1 is defined twice: one condition serves all the edges of a code \n"
                    "[Err.]   in line 5 of input\\hydro_boundary_time_series.txt (columns 1 and 3) \n" +
                    fatal});
  // Code -9 is on no edge of the mesh, and it is still refused.
  expectSetUpFatal(timeSeries("-1 -2 -9 -9", "q q h h", "0 1 2 3 4\n"), "",
                   {"[Err.] Boundary code -9 is defined twice", "(columns 3 and 4) \n" + fatal});
  const std::string curve = block("bc_code -2", "type powerlaw", "z0 0", "a 1", "b 1");
  expectSetUpFatal(timeSeries("-1", "q", "0 1\n"),
                   "t\n" + curve + block("bc_code -5", "type powerlaw", "z0 0", "a 1", "b 1") +
                       block("bc_code -2.5", "type interp", "z0 0", "h_val 0 1", "q_val 0 1"),
                   {"[Err.] Boundary code -2 is defined twice: one condition serves all the edges of a code \n"
                    "[Err.]   in line 15 of input\\hydro_boundary_rating_curve.txt (also in line 3) \n" +
                    fatal});
}

}  // namespace
