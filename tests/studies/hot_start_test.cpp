// A hot start continues the earlier run: a run stopped at 10 s and continued from its map of
// 10 s ends as the single run to 20 s does, and keeps the earlier run's maps and series lines. The
// layer reads the stored state for every registry row that offers the hot start, so this holds
// for each such model as a user runs it, and for any model of depth and discharges run under a
// test row that offers it (in process: the program's registry refuses the hot start there).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "models.h"
#include "murvSolver/common/mvRunParameters.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvResults.h"
#include "murvSolver/models/dip/mvDip.h"
#include "murvSolver/models/liswes/mvLiswes.h"
#include "murvSolver/models/sp/mvSp.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;
namespace fs = std::filesystem;

const char* const map_of_10 = "ResultHydro_p0000d00h00m10s000.txt";
const char* const map_of_20 = "output/ResultHydro_p0000d00h00m20s000.txt";

// The flat channel, filled to 0.3 m, its west end letting in a rising discharge: the state moves
// all along the run. `model` is the one input.solv names; a continuation starts at t_0 > 0. Every
// series is written, a line at every step: two probes and a section across the channel.
void writeInputs(Study& s, const std::string& model, double t_0, double t_max) {
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0.3 0 0\n");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall west\n0 0 0\n20 0 0.6\n");
  s.write("input/probe_locations.txt", "x y name\n2.5 0.5 west\n30.5 0.5 east\n");
  // the edge at x = 10 (nodes 11 and 52 of the 41 x 2 nodes)
  s.write("input/qsection.txt", "1\n11 52 x10\n");
  std::string solv = "model_hyperb " + model + "\nnum_scheme godunov\nt_max " + std::to_string(t_max) +
                     "\ndt_max 0.5\ncfl_max 0.9\ndt_map 10\ndt_time_series 1e-6\nq_section 1\n"
                     "h_min 0.00001\ndiv_corr none\nmodel_friction none\nstore_flag default\noutput_format all\n"
                     "n_decimal 15\n";
  if (t_0 > 0.0) solv += "t_0 10\nhotstart_time 10\n";
  s.write("input/input.solv", solv);
}

// The run stopped at 10 s: its map of 10 s copied into input\ for the continuation; without
// `keep_initial_conditions`, no initial-conditions map left (a continuation does not read it).
void prepareContinuation(Study& s, const std::string& model, bool keep_initial_conditions) {
  fs::copy_file(s.path("output") / map_of_10, s.path("input") / map_of_10);
  writeInputs(s, model, 10.0, 20.0);
  if (!keep_initial_conditions) fs::remove(s.path("input/initial_conditions_map.txt"));
}

void expectSameState(const Table& single, const Table& continued) {
  ASSERT_EQ(single.rows(), continued.rows());
  for (const char* column : {"water_depth", "unit_discharge_x", "unit_discharge_y"})
    for (std::size_t c = 0; c < single.rows(); ++c)
      ASSERT_NEAR(single[column][c], continued[column][c], 1e-9) << column << " cell " << c;
}

// The single run to 20 s, through the programs.
Table singleRun(const std::string& model) {
  Study s("flatchannel");
  writeInputs(s, model, 0.0, 20.0);
  s.run();
  EXPECT_EQ(s.solve.exit_code, 0) << s.solve.err;
  return studytest::readTable(s.path(map_of_20), "x");
}

// The series files a run writes, as its results hold them.
std::vector<std::string> seriesFiles() {
  mvIO* io = nullptr;
  const mvRunParameters run;
  const double dt_map = 0.0;
  std::ofstream fluxes, probes, sections;
  std::string probe_path;
  const mvResults results({io, run, dt_map, fluxes, probes, sections, probe_path});
  return results.seriesFiles();
}

// The lines of a series file that begin with a number: its records.
std::vector<std::vector<double>> seriesRecords(const fs::path& file) {
  std::vector<std::vector<double>> records;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    char* end = nullptr;
    std::strtod(line.c_str(), &end);
    if (end == line.c_str()) continue;
    std::istringstream values(line);
    std::vector<double> record;
    for (double v; values >> v;) record.push_back(v);
    records.push_back(record);
  }
  return records;
}

// The volume of water in the channel (cells of 1 m2) in a result map.
double storedVolume(const fs::path& map) {
  const Table table = studytest::readTable(map, "x");
  double volume = 0.0;
  for (double h : table["water_depth"]) volume += h;
  return volume;
}

// The chain writes every series as the single run does, line for line: the earlier run's lines up
// to 10 s, the line of the step that ended at 10 s among them, then the continuation's; so the sum
// of the boundary discharges times the steps closes the volume of the chain as of a single run.
// The earlier run ended at 10 s: its records there are the state the continuation starts from,
// and nothing is set aside.
TEST(HotStart, EveryModelThatOffersItContinuesAsTheSingleRun) {
  const std::vector<std::string> series = seriesFiles();
  ASSERT_FALSE(series.empty());
  for (const mvModelRow& row : mvModels::rows()) {
    if (!row.hot_start) continue;
    SCOPED_TRACE(row.name);
    Study single("flatchannel");
    writeInputs(single, row.name, 0.0, 20.0);
    single.run();
    ASSERT_EQ(single.solve.exit_code, 0) << single.solve.err;
    Study s("flatchannel");
    writeInputs(s, row.name, 0.0, 10.0);
    s.run();
    ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
    prepareContinuation(s, row.name, false);
    const murvtest::RunResult res = s.StudyFolder::run("murvSolver");
    ASSERT_EQ(res.exit_code, 0) << res.err;
    expectSameState(studytest::readTable(single.path(map_of_20), "x"), studytest::readTable(s.path(map_of_20), "x"));
    // the earlier run's maps are kept, nothing is set aside and no warning given
    EXPECT_TRUE(s.has("output/ResultHydro_p0000d00h00m00s000.txt"));
    EXPECT_FALSE(s.has("output/earlier_run"));
    EXPECT_EQ(s.file("log/console_Solver.log").find("[Warn]"), std::string::npos) << s.file("log/console_Solver.log");
    if (!row.boundary_series) continue;
    for (const std::string& name : series) {
      SCOPED_TRACE(name);
      const std::vector<std::vector<double>> one = seriesRecords(single.path(name));
      const std::vector<std::vector<double>> chain = seriesRecords(s.path(name));
      ASSERT_GT(one.size(), 20u);
      ASSERT_EQ(one.size(), chain.size());
      // (values of 10 significant digits, after a restart from a map of 15 decimals)
      for (std::size_t k = 0; k < one.size(); ++k) {
        ASSERT_EQ(one[k].size(), chain[k].size()) << "line " << k;
        for (std::size_t j = 0; j < one[k].size(); ++j)
          ASSERT_NEAR(one[k][j], chain[k][j], 2e-9 * std::max(1.0, std::fabs(one[k][j]))) << k << " " << j;
      }
    }
    // the volume let in through the boundaries, every step's discharge times its length
    const std::vector<std::vector<double>> flux = seriesRecords(s.path("output/ResultBoundaryFluxes.txt"));
    double let_in = 0.0;
    for (std::size_t k = 1; k < flux.size(); ++k)
      for (std::size_t j = 1; j < flux[k].size(); ++j) let_in += flux[k][j] * (flux[k][0] - flux[k - 1][0]);
    const double gained =
        storedVolume(s.path(map_of_20)) - storedVolume(s.path("output/ResultHydro_p0000d00h00m00s000.txt"));
    EXPECT_GT(let_in, 1.0);
    EXPECT_NEAR(gained, let_in, 1e-9 * let_in);
  }
}

// A model under a row of the test's, with the model's own texts.
template <class Model>
struct UnderRow : Model {
  explicit UnderRow(const mvModelRow& row) : Model(row, Model::fixedTexts()) {}
};

// The solver's phases in this process, the model given: true when one failed.
bool solveInProcess(Study& s, mvParent& model) {
  mvIO io(s.path().string());
  io.createEmptyFolders(mvFile::log_solver_file);
  std::ofstream log(s.path("log/console_Solver.log").string());
  mvMessage::outfile = &log;
  mvSolverParam param(&io);
  param.readParameters();
  mvMesh mesh(&io);
  bool failed = mesh.build(mvMesh::Form::tables);
  model.setIOPointer(&io);
  if (!failed) model.importAttributesFromSolverParam(&param);
  failed = failed || model.init(&mesh) || model.execute();
  mvMessage::outfile = nullptr;
  return failed;
}

template <class Model>
bool solveUnderRow(const mvModelRow& row, Study& s) {
  UnderRow<Model> model(row);
  return solveInProcess(s, model);
}

// The row's flag is all it takes: the layer reads the stored depth and discharges for the model,
// which has no reader of its own. (input.solv names swes, whose row the run parameters check
// hotstart_time against; the model run is the one made here.)
TEST(HotStart, AModelOfDepthAndDischargesContinuesUnderARowThatOffersIt) {
  struct Case {
    mvModelId id;
    bool (*solve)(const mvModelRow&, Study&);
  };
  const std::vector<Case> cases = {
      {mvModelId::liswes, solveUnderRow<mvLiswes>},
      {mvModelId::sp, solveUnderRow<mvSp>},
      {mvModelId::dip, solveUnderRow<mvDip>},
  };
  for (const Case& c : cases) {
    mvModelRow row = mvModels::row(c.id);
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.hot_start) << "the registry offers it: the test above runs it";
    row.hot_start = true;
    const Table single = singleRun(row.name);
    Study s("flatchannel");
    ASSERT_EQ(s.StudyFolder::run("murvConverter").exit_code, 0);
    writeInputs(s, "swes", 0.0, 10.0);
    ASSERT_FALSE(c.solve(row, s)) << s.file("log/console_Solver.log");
    // the initial-conditions map is left: a model that did not read the stored state would
    // start from it at 10 s, and end elsewhere
    prepareContinuation(s, "swes", true);
    ASSERT_FALSE(c.solve(row, s)) << s.file("log/console_Solver.log");
    expectSameState(single, studytest::readTable(s.path(map_of_20), "x"));
    EXPECT_TRUE(s.has("output/ResultHydro_p0000d00h00m00s000.txt"));
  }
}

}  // namespace
