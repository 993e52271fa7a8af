// The single-porosity model as a user meets it: the example study run with its porosity and
// Boussinesq maps made by murvZone, the files and tables it writes, and the faults it refuses
// before the first step.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sp/spStudy.h"
#include "studyFolder.h"

namespace {

namespace fs = std::filesystem;
using murvtest::firstLine;
using murvtest::mapColumn;
using murvtest::StudyFolder;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// The dam-break example with a built-up reach (porosity 0.6, Boussinesq coefficient 1.1) and a
// solid block in it, maps by murvZone: the run ends cleanly, the block keeps its water, the
// regular maps carry the four porosity columns, the extraction maps do not, and the porosity
// and Boussinesq tables are written.
TEST(SpProgram, ExampleStudyWithZonedPorosityAndBoussinesqMaps) {
  const StudyFolder study({murvtest::example("dambreak"), murvtest::testData("sp/dambreak")});
  study.write("input/extraction_times_list.txt", "30 half\n");
  const murvtest::RunResult run = study.runAll({"murvConverter", "murvZone", "murvSolver"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string log = study.log();
  EXPECT_TRUE(contains(log, "Solver ran with  0  warning(s)")) << log;
  EXPECT_TRUE(contains(log, "mvSp::init - reading Boussinesq coeff. map"));
  EXPECT_TRUE(contains(log, "mvSp::init - reading porosity map"));
  // the listing names the rain option between the diffusion and the runoff ones
  EXPECT_TRUE(contains(log,
                       "model_momentum_diffusion       = none\nmodel_porosity_rainfall        = water_only\n"
                       "model_runoff                   = none\n"));
  // the tables in their order: listing, Boussinesq, porosity, edge factors, then the options
  std::size_t at = 0;
  for (const char* line :
       {"mvSp - writeLogSolver done", "mvSp - writeLogBoussinesq done", "mvSp - writeLogPorosity done",
        "mvSp - writeLogEdgeFactors done", "mvSp - writeLogFriction - model_friction =  manning"}) {
    const std::size_t next = log.find(line, at);
    EXPECT_NE(next, std::string::npos) << line;
    at = next == std::string::npos ? at : next;
  }

  const fs::path last = study.resultMap(60);
  const std::vector<std::string> porosity_columns = {"phi_by_water_depth", "phi_by_unit_discharge_x",
                                                     "phi_by_unit_discharge_y", "phi_by_unit_discharge_norm"};
  const std::vector<double> x = mapColumn(last, "x"), y = mapColumn(last, "y");
  const std::vector<double> h = mapColumn(last, "water_depth");
  const std::vector<double> phi_h = mapColumn(last, "phi_by_water_depth");
  const std::vector<double> norm = mapColumn(last, "unit_discharge_norm");
  const std::vector<double> phi_norm = mapColumn(last, "phi_by_unit_discharge_norm");
  ASSERT_EQ(h.size(), 480u);
  int block = 0;
  for (std::size_t c = 0; c < h.size(); ++c) {
    const bool in_block = x[c] > 13 && x[c] < 14 && y[c] > 1.5 && y[c] < 2.5;
    const bool in_town = x[c] > 12 && x[c] < 16;
    if (in_block) {
      ++block;
      EXPECT_EQ(h[c], 0.05) << c;  // solid: never changed
      EXPECT_EQ(phi_h[c], 0.0) << c;
    } else {
      // the map holds 10 decimals
      EXPECT_NEAR(phi_h[c], (in_town ? 0.6 : 1.0) * h[c], 1e-10 * (1 + h[c])) << c;
    }
    EXPECT_EQ(phi_norm[c], norm[c]) << c;
  }
  EXPECT_GT(block, 0);
  std::string head = firstLine(murvtest::readFile(last));
  EXPECT_TRUE(contains(head, "total_head")) << head;
  for (const std::string& name : porosity_columns) EXPECT_TRUE(contains(head, name)) << name;
  head = firstLine(study.file("output/ResultTime_p0000d00h00m30s000half.txt"));
  EXPECT_TRUE(contains(head, "total_head")) << head;
  EXPECT_FALSE(contains(head, "phi_by")) << head;

  EXPECT_EQ(firstLine(study.file("log/Boussinesq_log_file.txt")), "x\ty\tidx_cell\tBoussinesq_coefficient\t");
  EXPECT_EQ(firstLine(study.file("log/SP_porosity_cells.txt")), "x\ty\tidx_cell\tporosity_cell\t");
  const std::string porosity = study.file("log/SP_porosity_cells.txt");
  EXPECT_TRUE(contains(porosity, "\t0.600000\t\n"));
  EXPECT_TRUE(contains(porosity, "\t0.000000\t\n"));
  EXPECT_TRUE(contains(study.file("log/Boussinesq_log_file.txt"), "\t1.100000\t\n"));
  EXPECT_TRUE(study.has("output/ResultHydro.bin"));
}

// Faults found before the first step, with the line that names each.
TEST(SpProgram, RefusesBadMapsAndBoundaryTypesBeforeTheFirstStep) {
  struct Case {
    const char* what;
    sptest::Field beta, phi;
    const char* west;
    const char* extra_solv;
    const char* message;
  };
  const sptest::Field one = [](double, double) { return 1.0; };
  const sptest::Field beta_cell4 = [](double x, double) { return x > 4 && x < 5 ? 0.99 : 1.0; };
  const sptest::Field phi_high = [](double x, double) { return x > 6 ? 1.2 : 1.0; };
  const Case cases[] = {
      {"Boussinesq below 1", beta_cell4, one, "q", "",
       "Cell = 4  - boussinesq coeff. should be >= 1 but is equal to  0.99"},
      // far above any published coefficient: the wave speeds would make steps too short to end
      {"Boussinesq above 10", [](double x, double) { return x > 4 && x < 5 ? 1e10 : 1.0; }, one, "q", "",
       "Cell = 4  - boussinesq coeff. should be <= 10 but is equal to  1e+10"},
      {"porosity above 1, first cell only", one, phi_high, "q", "",
       "Cell = 6  - porosity should belong to [0,1] but is equal to  1.2"},
      // Boussinesq problems come before porosity problems
      {"both", beta_cell4, phi_high, "q", "", "boussinesq coeff. should be >= 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sptest::Study s;
    s.h = [](double, double) { return 0.5; };
    s.beta = c.beta;
    s.phi = c.phi;
    s.west.type = c.west;
    s.solv = c.extra_solv;
    StudyFolder dir;
    const murvtest::RunResult run = sptest::run(s, dir);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    EXPECT_FALSE(contains(run.err, "porosity should belong") && std::string(c.what) == "both");
    // the refused value is named with its map and line (cell k stands on line 6 + k)
    if (std::string(c.what) == "Boussinesq below 1") {
      EXPECT_TRUE(contains(run.err, "in line 10 of input\\Boussinesq_map.txt")) << run.err;
    }
    if (std::string(c.what) == "porosity above 1, first cell only") {
      EXPECT_TRUE(contains(run.err, "in line 12 of input\\SP_cell_porosity_map.txt")) << run.err;
    }
  }
  // both maps are required in every run; the model evaluates no rating curve
  struct Edit {
    const char* what;
    void (*edit)(const StudyFolder&);
    const char* message;
  };
  const Edit edits[] = {
      {"no porosity map", [](const StudyFolder& d) { fs::remove(d.path("input/SP_cell_porosity_map.txt")); },
       "SP_cell_porosity_map.txt"},
      {"no Boussinesq map", [](const StudyFolder& d) { fs::remove(d.path("input/Boussinesq_map.txt")); },
       "Boussinesq_map.txt"},
      {"station code above the stations",
       [](const StudyFolder& d) {
         d.set("model_runoff", "full_rainfall");
         d.write("input/precipitation_station_codes_map.txt", "Unif 1\n\ncode\n2\n");
         d.write("input/precipitation_time_series.txt", "Rain\ntime rate\n1\n\n\n0 1e-4\n");
       },
       "Station code out of range for cell  0  - value =  2"},
      {"rating curve",
       [](const StudyFolder& d) {
         d.write("input/hydro_boundary_time_series.txt",
                 "Boundary conditions\n\n3\ncodes\n-2 -3 -4\ntypes\nq q q\n\nt a b c\n0 0 0 0\n"
                 "1000 0 0 0\n");
         d.write("input/hydro_boundary_rating_curve.txt",
                 "rating curves\n----\nbc_code -1\ntype powerlaw\nz0 0\na 2\nb 1.5\n");
       },
       "Boundary type 'powerlaw' of code -1 is not handled by this model"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    sptest::Study s;
    s.h = [](double, double) { return 0.5; };
    StudyFolder dir;
    sptest::writeStudy(s, dir);
    e.edit(dir);
    ASSERT_EQ(dir.run("murvConverter").exit_code, 0);
    const murvtest::RunResult run = dir.run();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, e.message)) << run.err;
  }
}

// The model has no hot start: hotstart_time is refused, naming the models that take it, before
// output\ is touched (a run from the initial conditions would empty it).
TEST(SpProgram, HotStartTimeIsRefusedBeforeTheOutputFolderIsTouched) {
  sptest::Study s;
  s.h = [](double, double) { return 0.3; };
  s.t_max = 5;
  s.solv = "hotstart_time 100\n";
  StudyFolder dir;
  dir.write("output/ResultHydro_p0000d00h01m40s000.txt", "an earlier run\n");
  const murvtest::RunResult run = sptest::run(s, dir);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(dir.file("output/ResultHydro_p0000d00h01m40s000.txt"), "an earlier run\n");
  EXPECT_TRUE(contains(run.err, "is given, but the model sp has no hot start: only swes take(s) it")) << run.err;
}

// The example study with buildings, as scripts/run_example.sh runs it: the cell porosities from
// the footprints (murvPorosityMapper), the zoned maps, the single-porosity run and the
// post-processing all end cleanly; the water of the reservoir spreads among the buildings.
TEST(SpProgram, BuildingsExampleFromFootprintsToMaxima) {
  const StudyFolder study({murvtest::example("dambreak_buildings")});
  const murvtest::RunResult run =
      study.runAll({"murvConverter", "murvZone", "murvPorosityMapper", "murvSolver", "murvPostProcess"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const fs::path last = study.resultMap(60);
  const std::vector<double> x = mapColumn(last, "x"), h = mapColumn(last, "water_depth");
  const std::vector<double> phi_h = mapColumn(last, "phi_by_water_depth");
  ASSERT_EQ(h.size(), 480u);
  int built = 0;
  for (std::size_t c = 0; c < h.size(); ++c) {
    EXPECT_GE(h[c], 0.0);
    if (phi_h[c] < h[c] * (1 - 1e-9)) ++built;  // a cell with buildings in it
    if (x[c] > 10.5 && x[c] < 11) {
      EXPECT_GT(h[c], 0.2) << c;  // the wave has passed the dam
    }
  }
  EXPECT_GT(built, 0);
  EXPECT_TRUE(contains(study.log(), "Solver ran with  0  warning(s)"));
}

// The buildings example with its footprints shifted by 2 mm along x and 3 mm along y, so that
// their sides leave 18 sliver cells (porosity 0.004 to 0.01): with the default phi_min the
// set-up names them, the dam-break wave drives them to speeds far beyond what their depth
// carries, and the run ends naming the fastest and the phi_min that makes them solid. With that
// phi_min the run is quiet.
TEST(SpProgram, SliversOfShiftedFootprintsAreNamedAndThePhiMinGivenQuietsThem) {
  const StudyFolder study({murvtest::example("dambreak_buildings")});
  std::istringstream in(study.file("primary_files/buildings.txt"));
  std::string line, shifted;
  std::getline(in, line);
  shifted = line + "\n";
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> v;
    for (double x; words >> x;) v.push_back(x);
    for (std::size_t k = 0; k + 1 < v.size(); ++k) shifted += sptest::num(v[k] + (k % 2 == 0 ? 0.002 : 0.003)) + " ";
    shifted += sptest::num(v.back()) + "\n";
  }
  study.write("primary_files/buildings.txt", shifted);
  const murvtest::RunResult prepared = study.runAll({"murvConverter", "murvZone", "murvPorosityMapper"});
  ASSERT_EQ(prepared.exit_code, 0) << prepared.err;

  murvtest::RunResult run = study.run();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "18 cell(s) and 0 edge(s) have a porosity above phi_min = 1e-16 and below 0.01"))
      << run.err;
  EXPECT_TRUE(contains(run.err,
                       "hold speeds far beyond what their depth carries in the stored maps (Froude number "
                       "above 5)"))
      << run.err;
  EXPECT_TRUE(contains(run.err, "phi_min 0.01 (now 1e-16 ) makes them solid")) << run.err;

  study.set("phi_min", "0.01");
  run = study.run();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "Solver ran with  0  warning(s)")) << run.err;
}
