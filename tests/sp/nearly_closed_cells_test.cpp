// Nearly closed cells in the three porosity models: the set-up names porosities between 0 and
// 0.01 that the model does not make solid, and a run whose stored maps hold speeds far beyond
// what their depth carries in cells of small porosity names those cells and the phi_min that
// makes them solid. A row of six cells run for no step (t_max = t_0) stores its initial state
// twice: what the maps hold is what the initial conditions give.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "models.h"
#include "sp/spStudy.h"

namespace {

using murvtest::StudyFolder;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One value per cell of the row, cell k spanning x in [k, k + 1).
sptest::Field perCell(std::vector<double> values) {
  return [values](double x, double) { return values[static_cast<std::size_t>(x)]; };
}

// The row of cells with porosities `phi` and every edge of porosity `edge_phi`, in the maps of
// `model` (the DDP maps: one level per element).
sptest::Study row(const std::string& model, const std::vector<double>& phi) {
  sptest::Study s;
  s.nx = 6;
  s.ny = 1;
  s.model = model;
  s.t_max = 0.0;
  s.phi = perCell(phi);
  return s;
}

murvtest::RunResult runRow(const sptest::Study& s, const std::vector<double>& phi, double edge_phi,
                           const StudyFolder& dir) {
  sptest::writeStudy(s, dir);
  const std::string edge = sptest::num(edge_phi);
  const mvPorosityMaps maps = murvtest::model(s.model).porosity_maps;
  if (maps == mvPorosityMaps::dip) {
    dir.write("input/DIP_cell_porosity_map.txt", sptest::cellMap(s, {"PhiW"}, {s.phi}));
    for (const char* f : {"DIP_edge_bnd_porosity_map.txt", "DIP_edge_int_porosity_map.txt"})
      dir.write(std::string("input/") + f, "Unif 1\n==== Default Param\nPhiG\n" + edge + "\n");
  } else if (maps == mvPorosityMaps::ddp) {
    std::string cells = "Unif\t0\n==== Default Param\nType\tParameters\n-2\t1\t0\t1\n==== Distrib\n";
    for (double p : phi) cells += "-2\t1\t0\t" + sptest::num(p) + "\n";
    dir.write("input/DDP_cell_porosity_map.txt", cells);
    for (const char* f : {"DDP_edge_bnd_porosity_map.txt", "DDP_edge_int_porosity_map.txt"})
      dir.write(std::string("input/") + f, "Unif 1\n==== Default Param\nType Parameters\n-2 1 0 " + edge + "\n");
  }
  return sptest::solve(dir);
}

struct ModelCase {
  const char* model;
  const char* cell_map;
  bool has_phi_min;
};
void PrintTo(const ModelCase& m, std::ostream* os) { *os << m.model; }

const ModelCase models[] = {{"sp", "input\\SP_cell_porosity_map.txt", true},
                            {"dip", "input\\DIP_cell_porosity_map.txt", true},
                            {"ddp", "input\\DDP_cell_porosity_map.txt", false}};

// How many times the console log holds `text` as a counted warning.
int warnings(const StudyFolder& dir, const std::string& text) {
  const std::string log = dir.log();
  int n = 0;
  for (std::size_t at = log.find("[Warn] " + text); at != std::string::npos; at = log.find("[Warn] " + text, at + 1))
    ++n;
  return n;
}

const char* const fast =
    "cell(s) of porosity 0.1 or less (nearly closed by buildings) hold speeds far beyond what "
    "their depth carries in the stored maps (Froude number above 5)";
const char* const no_phi_min =
    "the DDP model has no phi_min: a porosity of 0 for them (and the edges of such cells) "
    "in its maps makes them solid";

}  // namespace

// Each porosity model its own entry.
class NearlyClosedCells : public ::testing::TestWithParam<ModelCase> {};

// Cells 1 and 5 are nearly closed (0.05, 0.02) and leave at Froude numbers above 5: named, the
// faster first, with phi_min 0.05 to make both solid. Not named: an open cell (0) and a half
// open one (2) as fast, a nearly closed one at Froude number 4 (3), one at or below h_min with
// a discharge (4), and, in SP and DIP, a cell already solid (phi_min 0.03). A run that stores no
// map has no maxima to speak of.
TEST_P(NearlyClosedCells, StoredSpeedsBeyondTheirDepthAreNamedWithThePhiMinThatClosesThem) {
  const std::vector<double> phi = {1.0, 0.05, 0.5, 0.08, 0.09, 0.02};
  const ModelCase& m = GetParam();
  sptest::Study s = row(m.model, phi);
  s.h = perCell({0.1, 0.1, 0.1, 0.1, 1e-5, 0.4});
  s.q = perCell({1.0, 0.5, 1.0, 0.4, 1e-4, 4.8});

  StudyFolder a;
  const murvtest::RunResult run = runRow(s, phi, 0.02, a);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.err, std::string("2 ") + fast)) << run.err;
  EXPECT_EQ(warnings(a, std::string("2 ") + fast), 1);
  const std::string lever = m.has_phi_min ? "phi_min 0.05 (now 1e-16 ) makes them solid" : no_phi_min;
  EXPECT_TRUE(contains(run.err, lever)) << run.err;
  const std::size_t fastest = run.err.find("  cell 5 at ( 5.50 0.50 ): porosity 0.02 , speed 12 m/s");
  const std::size_t second = run.err.find("  cell 1 at ( 1.50 0.50 ): porosity 0.05 , speed 5 m/s");
  EXPECT_NE(fastest, std::string::npos) << run.err;
  EXPECT_NE(second, std::string::npos) << run.err;
  EXPECT_LT(fastest, second);
  for (const char* quiet : {"cell 0 at", "cell 2 at", "cell 3 at", "cell 4 at"})
    EXPECT_FALSE(contains(run.err, quiet)) << quiet;

  // cell 5 solid where the model has phi_min
  s.solv = "phi_min 0.03\n";
  StudyFolder b;
  const murvtest::RunResult solid = runRow(s, phi, 0.02, b);
  ASSERT_EQ(solid.exit_code, 0) << solid.err;
  EXPECT_TRUE(contains(solid.err, std::string(m.has_phi_min ? "1 " : "2 ") + fast)) << solid.err;
  if (m.has_phi_min) {
    EXPECT_TRUE(contains(solid.err, "phi_min 0.05 (now 0.03 ) makes them solid")) << solid.err;
  }

  s.solv = "store_flag none\n";
  StudyFolder c;
  const murvtest::RunResult unstored = runRow(s, phi, 0.02, c);
  ASSERT_EQ(unstored.exit_code, 0) << unstored.err;
  EXPECT_FALSE(contains(unstored.err, fast)) << unstored.err;
}

// Cells 1 and 3 (0.004, 0.009) and every edge (0.003) are slivers; 0.01 is not. The set-up
// counts them in one warning and names the first five with their map lines (a uniform edge map:
// line 4). phi_min 0.005 leaves one cell above it, phi_min 0.01 none; the DDP model has no
// phi_min and names them all.
TEST_P(NearlyClosedCells, SliverPorositiesOfTheMapsAreCountedAtSetUp) {
  const std::vector<double> phi = {1.0, 0.004, 0.5, 0.009, 0.01, 0.2};
  const ModelCase& m = GetParam();
  sptest::Study s = row(m.model, phi);
  // the SP maps have no edge porosities
  const std::string edges = murvtest::model(m.model).porosity_maps == mvPorosityMaps::sp ? "0" : "19";
  StudyFolder a;
  const murvtest::RunResult run = runRow(s, phi, 0.003, a);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(warnings(a, "2 cell(s) and " + edges + " edge(s) have a porosity"), 1);
  EXPECT_TRUE(contains(run.err, "  cell 1 (line 7 of " + std::string(m.cell_map) + "): porosity 0.004")) << run.err;
  EXPECT_TRUE(contains(run.err, "  cell 3 (line 9 of " + std::string(m.cell_map) + "): porosity 0.009")) << run.err;
  EXPECT_FALSE(contains(run.err, "  cell 4 (")) << run.err;
  if (m.has_phi_min) {
    EXPECT_TRUE(contains(run.err, "2 cell(s) and " + edges +
                                      " edge(s) have a porosity above phi_min = 1e-16 and below 0.01 (slivers"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "phi_min 0.01 (input.solv) makes them solid")) << run.err;
  } else {
    EXPECT_TRUE(contains(run.err, "2 cell(s) and 19 edge(s) have a porosity between 0 and 0.01 at some level (slivers"))
        << run.err;
    EXPECT_TRUE(contains(run.err, no_phi_min)) << run.err;
  }
  if (std::string(m.model) != "sp") {
    const std::string edge_map =
        m.has_phi_min ? "input\\DIP_edge_bnd_porosity_map.txt" : "input\\DDP_edge_bnd_porosity_map.txt";
    EXPECT_TRUE(contains(run.err, "  boundary edge 2 (line 4 of " + edge_map + "): porosity 0.003")) << run.err;
    EXPECT_FALSE(contains(run.err, "  boundary edge 3 (")) << run.err;
  }

  s.solv = "phi_min 0.005\n";
  StudyFolder b;
  const murvtest::RunResult above = runRow(s, phi, 0.003, b);
  ASSERT_EQ(above.exit_code, 0) << above.err;
  const std::string counted = m.has_phi_min ? "1 cell(s) and 0 edge(s) have a porosity above phi_min = 0.005"
                                            : "2 cell(s) and 19 edge(s) have a porosity between 0 and 0.01";
  EXPECT_TRUE(contains(above.err, counted)) << above.err;

  s.solv = "phi_min 0.01\n";
  StudyFolder c;
  const murvtest::RunResult solid = runRow(s, phi, 0.003, c);
  ASSERT_EQ(solid.exit_code, 0) << solid.err;
  EXPECT_EQ(contains(solid.err, "(slivers left by building corners)"), !m.has_phi_min) << solid.err;
}

INSTANTIATE_TEST_SUITE_P(PorosityModels, NearlyClosedCells, ::testing::ValuesIn(models),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.model); });
