#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIOBinaryResult.h"
#include "common/mvPlatform.h"
#include "common/mvProgram.h"
#include "frameTestUtil.h"
#include "modelTexts.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvHotStartOutput.h"
#include "murvSolver/models/swes/mvSwes.h"
#include "studyFolder.h"

namespace {

using frametest::contains;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
namespace fs = std::filesystem;

// A copy of the small study, with its processed geometry written as the converter writes it.
// Its run parameters are set by whole lines (setLine).
class Study : public murvtest::StudyFolder {
 public:
  Study() : StudyFolder({murvtest::testData("frame/run")}) {
    mvIO io(str());
    fs::create_directories(path() / "log");
    std::ofstream log((path() / "log" / "converter.log").string());
    mvMessage::outfile = &log;
    mvMesh mesh(&io);
    mesh.importGeometry("primary_files\\mesh.2dm", "primary_files\\bc.txt", 0);
    mesh.writeGeometryFile(mvFile::input_geo_file, mvFile::input_converter_file, "primary_files\\mesh.2dm",
                           "primary_files\\bc.txt");
    mvMessage::outfile = nullptr;
  }
};

// Checks that the texts appear in the log in this order.
void expectInOrder(const std::string& log, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    const std::size_t found = log.find(t, at);
    ASSERT_NE(found, std::string::npos) << "missing after position " << at << ": " << t << "\n" << log;
    at = found + t.size();
  }
}

TEST(SolverRun, PhasesUpToModelBuilding) {
  Study study;
  murvtest::writeFile(study.path() / "output" / "earlier.txt", "kept");
  study.setLine("model_hyperb", "model_hyperb saint-venant");
  auto r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  const std::string log = study.log();
  expectInOrder(log, {"[Info] Command line: ", "[Info] Running version :  " MURV_VERSION " \n", "[Info] BEGIN INIT \n",
                      "[Info] Simulation folder: ", "[Info] BEGIN IMPORT \n",
                      "[Info] Import settings from: input\\input.solv \n",
                      "[Info] Importing parameters from file: input\\input.solv \n[Info] ...done \n",
                      "[Info] Checking parameter consistency \n[Info]         ...done \n",
                      "[Info] Check for (not mandatory) Extra Output Times from: ", "[Info] ...done \n",
                      "[Info] Importing probes info from: input\\probe_locations.txt \n",
                      "[Info]        2  probe(s) read \n", "[Info] END IMPORT \n[Info] END INIT \n",
                      "[Info] BEGIN MESH BUILDING \n[Info] Creating the mesh \n               ...done \n",
                      "[Info] Reading q sections \n", "       ...done \n[Info] END MESH BUILDING \n",
                      "[Info] BEGIN MODEL BUILDING \n[Info] Hyperbolic model creation \n",
                      "[Info]   model_hyp =  saint-venant \n[Err.] Hyperbolic model not implemented: saint-venant \n",
                      "[Fat.] src\\murvSolver\\models\\mvParent create "});
  EXPECT_FALSE(contains(log, "END MODEL BUILDING"));
  // The console shows an empty line after each END announcement; the log file does not.
  EXPECT_TRUE(contains(r.err, "[Info] END INIT \n\n"));
  EXPECT_TRUE(contains(r.err, "[Info] END MESH BUILDING \n\n"));
  EXPECT_FALSE(contains(log, "[Info] END INIT \n\n"));
  // The output folder is emptied only once a model exists.
  EXPECT_TRUE(fs::exists(study.path() / "output" / "earlier.txt"));
}

TEST(SolverRun, CompleteRunOfTheShallowWaterModel) {
  Study study;
  murvtest::writeFile(study.path() / "output" / "earlier.txt", "from another run");
  auto r = study.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string log = study.log();
  expectInOrder(log,
                {"[Info] END MODEL BUILDING \n", "[Info] BEGIN MODEL INITIALIZATION \n",
                 "[Info]   mvParent::setMeshTables - top  \n", "[Info] END MODEL INITIALIZATION \n",
                 "[Info] BEGIN MODEL COMPUTATION \n", "[Info] END MODEL COMPUTATION \n",
                 "[Info] \n[Info] *** REFERENCES *** \n", "[Info] 1 )  MURV " MURV_VERSION, "[Info] 2 )  SWEs model: ",
                 "[Info] 5 )  HLLC solver: ", "[EXIT]  Done \n       Solver ran with  0  warning(s) \n"});
  EXPECT_TRUE(contains(r.err, "[Info] END MODEL COMPUTATION \n\n"));
  // A run that is no hot start begins with an empty output folder.
  EXPECT_FALSE(fs::exists(study.path() / "output" / "earlier.txt"));
  EXPECT_TRUE(fs::exists(study.path() / "output" / "ResultHydro_p0000d00h01m00s000.txt"));
  EXPECT_TRUE(fs::exists(study.path() / "output" / "ResultTime_p0000d00h00m30s000half.txt"));
}

// output\ as a link to a folder elsewhere: refused before anything there is removed.
TEST(SolverRun, OutputFolderThatIsALinkIsRefusedBeforeAnythingIsRemoved) {
  Study study;
  murvtest::TempDir elsewhere;
  murvtest::writeFile(elsewhere.path() / "precious.txt", "keep");
  fs::create_directory_symlink(elsewhere.path(), study.path() / "output");
  auto r = study.run();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(contains(r.err,
                       "is a link to a folder elsewhere: the solver would remove files there. Nothing was "
                       "removed"))
      << r.err;
  EXPECT_EQ(murvtest::readFile(elsewhere.path() / "precious.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(study.path() / "output"));
}

TEST(SolverRun, FailedModelInitialisationEndsWithoutCountOrFatalLine) {
  Study study;
  // the probe is named with its line and its coordinates as written, not rounded to six digits
  murvtest::writeFile(study.path() / "input" / "probe_locations.txt",
                      "x y name\n0.6 0.3 P1\n650950.125 5412153.0625 OUT\n");
  auto r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  const std::string log = study.log();
  expectInOrder(log, {"[Info] END MODEL BUILDING \n", "[Info] BEGIN MODEL INITIALIZATION \n",
                      "[Err.] Error while looking for probe coordinates. Probe could be out of the mesh \n"
                      "[Err.]   probe OUT at x = 650950.125 y = 5412153.0625 lies in no cell of the mesh \n"
                      "[Err.]   in line 3 of input\\probe_locations.txt \n"
                      "[Err.] Error while initialising the model \n"});
  const std::string last = "[Err.] Error while initialising the model \n";
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
  EXPECT_FALSE(contains(log, "END MODEL INITIALIZATION"));
  EXPECT_FALSE(contains(log, "Solver ran with"));
  EXPECT_FALSE(contains(r.err, "Fatal error occured"));
}

TEST(SolverRun, InputFaultsEndTheRunEarly) {
  struct Case {
    const char* key;
    const char* line;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"cfl_max",
       " cfl_max 0.9",
       {"[Err.] line is misformatted \n[Err.]     in line 11 of input\\input.solv :  cfl_max 0.9 \n",
        "[Err.] Error in read() \n[Fat.] "}},
      // a typo in a number is not read as its leading digits
      {"t_max",
       "t_max 6O",
       {"[Err.]   value '6O' is not a number \n[Err.]   unallowed value for parameter 't_max' 6O \n"
        "[Err.]     't_max' should be a number \n[Err.]     in line 7 of input\\input.solv : t_max 6O \n",
        "[Err.] Error in read() \n"}},
      {"cfl_max",
       "CFL_Maxx 0.9",
       {"[Err.]   - Line 11 Unknown parameter: CFL_Maxx \n"
        "[Err.]     in line 11 of input\\input.solv : CFL_Maxx 0.9 \n[Fat.] "}},
      {"dt_max",
       "dt_max 0",
       {"[Err.]   unallowed value for parameter 'dt_max' 0 \n[Err.]     'dt_max' should be positive \n",
        "[Err.] Error in read() \n[Fat.] src\\murvSolver\\common\\mvSolverParam readParameters "}},
      {"t_max", "t_max inf", {"[Err.]     't_max' should be a number \n", "[Err.] Error in read() \n"}},
  };
  for (const Case& c : cases) {
    Study study;
    study.setLine(c.key, c.line);
    auto r = study.run();
    EXPECT_EQ(r.exit_code, 1) << c.line;
    const std::string log = study.log();
    for (const std::string& e : c.expected) EXPECT_TRUE(contains(log, e)) << c.line << "\n" << e << "\n" << log;
    EXPECT_FALSE(contains(log, "BEGIN MESH BUILDING")) << c.line;
    EXPECT_TRUE(contains(r.err, "Fatal error occured. Quitting.\n"));
  }
}

// A boundary type the model has no use for is refused at set-up, with the file, the line and
// the type, not at the first step of the computation.
// The boundary types a model takes, as its texts give them.
const char* typesOf(mvModelId id) { return murvtest::modelTexts()[static_cast<std::size_t>(id)]->boundary_types; }

TEST(SolverRun, BoundaryTypesTheModelDoesNotHandleAreRefusedWhenRead) {
  const char* const swes_types = typesOf(mvModelId::swes);
  const struct {
    const char* types;
    const char* message;
  } cases[] = {
      {"q phiWq", "[Err.] Boundary type 'phiWq' of code -2 is not handled by this model \n"},
      {"Q q", "[Err.] Boundary type 'Q' of code -1 is not handled by this model \n"},
      {"q c", "[Warn] Warning 'c-type' boundary condition has been renamed as 'fr' \n"},
  };
  for (const auto& c : cases) {
    Study study;
    murvtest::writeFile(study.path() / "input" / "hydro_boundary_time_series.txt",
                        std::string("boundaries\nn\n2\ncodes\n-1 -2\ntypes\n") + c.types +
                            "\n\ntime values\n0 0 0\n100 0 0\n");
    const auto r = study.run();
    EXPECT_EQ(r.exit_code, 1) << c.types;
    const std::string log = study.log();
    expectInOrder(log, {c.message});
    expectInOrder(log, {"[Err.]   in line 7 of input\\hydro_boundary_time_series.txt \n",
                        std::string("[Err.]   types handled by this model: ") + swes_types + " (case counts) \n",
                        "[Fat.] src\\murvSolver\\models\\mvParent initBoundaryConditions "});
    EXPECT_FALSE(contains(log, "BEGIN MODEL COMPUTATION")) << c.types;
  }
}

TEST(SolverRun, UnreadableGeometryStopsTheMeshBuilding) {
  Study study;
  // A geometry file of another layout version (the version text "2" follows its 8-byte length).
  const fs::path geo = study.path() / "input" / "geometry.murv";
  std::string bytes = murvtest::readFile(geo);
  ASSERT_EQ(bytes[8], '2');
  bytes[8] = '3';
  murvtest::writeFile(geo, bytes);
  auto r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  const std::string log = study.log();
  expectInOrder(log, {"[Info] BEGIN MESH BUILDING \n",
                      "[Err.] Error while building mesh \n[Fat.] src\\murvSolver\\main main "});
  EXPECT_FALSE(contains(log, "BEGIN MODEL BUILDING"));
}

TEST(SolverRun, NoSectionsNoSectionFile) {
  Study study;
  study.setLine("q_section", "q_section 0");
  fs::remove(study.path() / "input" / "qsection.txt");
  study.setLine("model_hyperb", "model_hyperb none");
  auto r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  const std::string log = study.log();
  EXPECT_TRUE(contains(log, "[Info] END MESH BUILDING \n"));
  EXPECT_FALSE(contains(log, "Reading q sections"));
}

}  // namespace

namespace {

// One run per study folder: a second run on a held folder stops before touching it; a lock
// left by a killed run is taken over with a warning; every end of a run removes its lock.
TEST(SolverRun, OneRunPerStudyFolder) {
  Study study;
  ASSERT_EQ(study.run().exit_code, 0);
  const fs::path lockFile = study.path() / mvFile::run_lock_file;
  EXPECT_FALSE(fs::exists(lockFile));
  const std::string firstLog = study.log();
  murvtest::writeFile(study.path() / "output" / "sentinel.txt", "first run");

  // This test holds the folder as a running solver would.
  ASSERT_EQ(mvProgram::holdFolder(study.path().string(), "murvSolver").result, mvPlatform::RunLock::taken);
  auto r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.err, "is in use by another murvSolver run (process " + std::to_string(getpid()) + " )"))
      << r.err;
  EXPECT_TRUE(fs::exists(study.path() / "output" / "sentinel.txt"));
  EXPECT_TRUE(fs::exists(study.path() / "output" / "ResultHydro_p0000d00h01m00s000.txt"));
  EXPECT_EQ(study.log(), firstLog);
  mvPlatform::releaseRunLock();
  EXPECT_FALSE(fs::exists(lockFile));

  // A lock file nobody holds: the run that left it was killed.
  murvtest::writeFile(lockFile, "999999\n");
  r = study.run();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(study.log(),
                       "[Warn] The lock file murvSolver.lock of an earlier run that did not end (process "
                       "999999 ) is taken over"))
      << study.log();
  EXPECT_FALSE(fs::exists(lockFile));

  // A fatal stop removes the lock too.
  study.setLine("t_max", "t_max abc");
  r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(fs::exists(lockFile));
}

}  // namespace

namespace {

// A console log that cannot be written whole (a full disk): said on the console, and the run
// that would otherwise end with success ends with exit code 1.
TEST(SolverRun, AConsoleLogThatCannotBeWrittenIsSaidAndFailsTheRun) {
  Study study;
  const auto r =
      murvtest::runProgramOnFullDisk("murvSolver", murvtest::quote(study.path().string()), "console_Solver.log:400");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(count(r.err, "The console log file log\\console_Solver.log cannot be written"), 1u) << r.err;
  EXPECT_TRUE(contains(r.err, "Solver ran with")) << r.err;
  EXPECT_EQ(fs::file_size(study.path() / "log" / "console_Solver.log"), 400u);
}

}  // namespace

namespace {

// The geometry section copied into the binary result file comes from the file the mesh was
// built from: a geometry written anew in between (the converter run again) stops the run.
TEST(SolverRunDeathTest, AGeometryWrittenAnewAfterTheMeshWasReadStopsTheRun) {
  Study study;
  mvIO io(study.path().string());
  const std::string geo = io.absolutePath(mvFile::input_geo_file);
  const std::string bin = (study.path() / "ResultHydro.bin").string();
  mvMesh mesh(&io);
  ASSERT_FALSE(mesh.build());
  EXPECT_EQ(mvIO::initBinFileMapDecimal(bin, geo, {"water_depth"}, 0.0, 1.0, 1.0), 0);
  const std::string bytes = murvtest::readFile(study.path() / "input" / "geometry.murv");
  fs::remove(study.path() / "input" / "geometry.murv");
  murvtest::writeFile(study.path() / "input" / "geometry.murv", bytes);
  EXPECT_EXIT(mvIO::initBinFileMapDecimal(bin, geo, {"water_depth"}, 0.0, 1.0, 1.0), testing::ExitedWithCode(1),
              "changed after the mesh was read from it");
}

}  // namespace

namespace {

// A hot-start map is taken row by row: a map of another mesh with as many cells (here the
// rows of this mesh's map in reverse order) is refused, naming the map and the first row.
TEST(SolverRun, AHotStartMapOfAnotherMeshIsRefused) {
  Study study;
  ASSERT_EQ(study.run().exit_code, 0);
  std::istringstream in(murvtest::readFile(study.path() / "output" / "ResultHydro_p0000d00h00m30s000.txt"));
  std::string header, line;
  std::getline(in, header);
  std::vector<std::string> rows;
  while (std::getline(in, line)) rows.push_back(line);
  std::string reversed = header + "\n";
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) reversed += *it + "\n";
  murvtest::writeFile(study.path() / "input" / "ResultHydro_p0000d00h00m30s000.txt", reversed);
  study.setLine("hotstart_time", "hotstart_time 30");
  study.setLine("t_0", "t_0 30");
  const auto r = study.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.err, "The hot-start map " + study.path().string() +
                                  "\\input\\ResultHydro_p0000d00h00m30s000.txt is not a map of this mesh:"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "the first on line 2 ( cell 0")) << r.err;
}

}  // namespace

namespace {

// Every file under a folder (links not followed) with its bytes.
std::map<std::string, std::string> folderContent(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[fs::relative(e.path(), dir).string()] = e.is_symlink()        ? "link"
                                                  : e.is_regular_file() ? murvtest::readFile(e.path())
                                                                        : "folder";
  return files;
}

// The map a complete run stored at 30 s, with `edit` applied to its header and rows.
std::string editedMap(const Study& study,
                      const std::function<void(std::vector<std::string>& fields, bool header)>& edit) {
  std::istringstream in(murvtest::readFile(study.path() / "output" / "ResultHydro_p0000d00h00m30s000.txt"));
  std::string line, map;
  for (bool header = true; std::getline(in, line); header = false) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string f; std::getline(row, f, '\t');) fields.push_back(f);
    edit(fields, header);
    for (const std::string& f : fields) map += f + "\t";
    map += "\n";
  }
  return map;
}

// A run refused for an input leaves the earlier run's output\ exactly as it was: every input,
// the hot-start map included, is read and checked before anything there is removed, moved or
// written.
TEST(SolverRun, ARefusedRunLeavesTheEarlierResultsAsTheyWere) {
  Study study;
  ASSERT_EQ(study.run().exit_code, 0);
  const fs::path input = study.path() / "input";
  const std::string hotstartMap = "ResultHydro_p0000d00h00m30s000.txt";
  auto hotStart = [&](Study& s, const std::string& map) {
    if (!map.empty()) murvtest::writeFile(input / hotstartMap, map);
    s.setLine("hotstart_time", "hotstart_time 30");
    s.setLine("t_0", "t_0 30");
  };
  const struct {
    const char* what;
    std::function<void(Study&)> prepare;
    std::string message;
  } cases[] = {
      {"a typo in the initial conditions",
       [&](Study&) { murvtest::writeFile(input / "initial_conditions_map.txt", "Unif\t1\n====\nh q r\n1 0 O\n"); },
       "initial_conditions_map.txt , line= 4 :  1 0 O"},
      {"a time going back in the boundary series",
       [&](Study&) {
         murvtest::writeFile(input / "hydro_boundary_time_series.txt",
                             "boundaries\nn\n2\ncodes\n-1 -2\ntypes\nq q\n\ntime values\n0 0 0\n100 0 0\n50 0 0\n");
       },
       "hydro_boundary_time_series.txt"},
      // values a boundary flux would refuse only at the step that reaches them
      {"a Froude number above 1 in a later line of the boundary series",
       [&](Study&) {
         murvtest::writeFile(
             input / "hydro_boundary_time_series.txt",
             "boundaries\nn\n2\ncodes\n-1 -2\ntypes\nq fr\n\ntime values\n0 0 0.5\n30 0 1\n100 0 1.2\n");
       },
       "incorrect value for 'fr'-type boundary condition: 1.2 \n[Err.]   value has to be between 0 and 1 \n"
       "[Err.]   in line 12 of input\\hydro_boundary_time_series.txt : column 3 of the line, code -2 \n"},
      {"a boundary type the local-inertia model knows but does not compute",
       [&](Study& s) {
         s.setLine("model_hyperb", "model_hyperb liswes");
         murvtest::writeFile(input / "hydro_boundary_time_series.txt",
                             "boundaries\nn\n2\ncodes\n-1 -2\ntypes\nq rc1\n\ntime values\n0 0 0\n100 0 0\n");
       },
       "Boundary type 'rc1' of code -2 is not handled by this model \n[Err.]   in line 7 of "
       "input\\hydro_boundary_time_series.txt \n[Err.]   types handled by this model: " +
           std::string(typesOf(mvModelId::liswes)) + " (case counts)"},
      {"a scheme the model named below it does not compute",
       [&](Study& s) {
         s.setLine("model_hyperb", "# the model below");
         s.setLine("num_scheme", "num_scheme muscl_evr");
         s.setLine("model_hyperb", "model_hyperb ddp");
       },
       "parameter 'num_scheme' cannot be 'muscl_evr' for 'model_hyp' =   ddp"},
      // the cross-checks in the same run as a refused value
      {"a largest step of 0 and t_max below t_0",
       [&](Study& s) {
         s.setLine("dt_max", "dt_max 0");
         s.setLine("t_max", "t_max -5");
       },
       "Maximum simulation time must be larger than initial time: t_max > t_0 \n[Err.]     't_max' = -5 s (line 7 of "
       "input\\input.solv) is below 't_0' = 0 s (line 6 of input\\input.solv)"},
      {"a typo in the friction map",
       [&](Study&) { murvtest::writeFile(input / "friction_manning_map.txt", "Unif\t1\n====\nnx ny nz\n0.03 0.03\n"); },
       "expecting 3 parameters ( 2 found)"},
      {"a probe off the mesh",
       [&](Study&) { murvtest::writeFile(input / "probe_locations.txt", "x y name\n0.6 0.3 P1\n99 99 OUT\n"); },
       "Probe could be out of the mesh"},
      {"a missing hot-start map", [&](Study& s) { hotStart(s, ""); }, "Unable to open file"},
      {"a hot-start map with a column too few",
       [&](Study& s) { hotStart(s, editedMap(s, [](std::vector<std::string>& f, bool) { f.pop_back(); })); },
       "    in line 1 of " + study.path().string() + "\\input\\" + hotstartMap + " : x "},
      {"a hot-start map stored with store_flag all",
       [&](Study& s) {
         hotStart(s, editedMap(s, [](std::vector<std::string>& f, bool header) {
                    f.push_back(header ? "velocity_x" : "0");
                    f.push_back(header ? "velocity_y" : "0");
                  }));
       },
       "    a hot start reads a result map stored with 'store_flag default' (its 7 columns); a map stored with "
       "'store_flag all' has more: run the study that writes the map with 'store_flag default'"},
      {"a hot-start map of other bottom levels",
       [&](Study& s) {
         hotStart(s, editedMap(s, [](std::vector<std::string>& f, bool header) {
                    if (!header) f[2] = std::to_string(std::stod(f[2]) + 5.0);
                  }));
       },
       "does not hold the bottom levels of this mesh: 2 cell(s) differ by more than 0.01 m, the first on line 2 ( "
       "cell 0 , zb 5 in the map, 0 in the mesh )"},
      {"a hot-start time other than t_0 (the state of 30 s would meet the boundary series of 0 s)",
       [&](Study& s) {
         hotStart(s, editedMap(s, [](std::vector<std::string>&, bool) {}));
         s.setLine("t_0", "t_0 0");
       },
       "parameter 'hotstart_time' = 30 s (line 17 of input\\input.solv) differs from 't_0' = 0 s (line 6 of "
       "input\\input.solv)"},
      {"a hot-start time given to a model without a hot start",
       [&](Study& s) {
         hotStart(s, editedMap(s, [](std::vector<std::string>&, bool) {}));
         s.setLine("model_hyperb", "model_hyperb liswes");
       },
       "parameter 'hotstart_time' (line 17 of input\\input.solv) is given, but the model liswes has no hot start: "
       "only swes take(s) it"},
      // hotstart_time lost while editing: the run would empty output\ and start again from the
      // initial conditions stamped from t_0
      {"the hot-start map of t_0 in input\\ but no hotstart_time",
       [&](Study& s) {
         hotStart(s, editedMap(s, [](std::vector<std::string>&, bool) {}));
         s.setLine("hotstart_time", "# hotstart_time 30");
       },
       "the map input\\ResultHydro_p0000d00h00m30s000.txt that a hot start from t_0 = 30 s (line 6 of "
       "input\\input.solv) reads is there, but input\\input.solv has no 'hotstart_time'"},
      {"a hot-start map of the depth-dependent porosity model",
       [&](Study& s) {
         hotStart(s, editedMap(s, [](std::vector<std::string>& f, bool header) {
                    if (header) f[6] = "unit_disch_norm  ";
                  }));
       },
       "was stored by a porosity model (its column unit_disch_norm ): its depths are not this model's"},
  };
  const std::string inputs = (study.path() / "input.kept").string();
  fs::copy(input, inputs, fs::copy_options::recursive);
  const auto earlier = folderContent(study.path() / "output");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare(study);
    const auto r = study.run();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_TRUE(folderContent(study.path() / "output") == earlier);
    fs::remove_all(input);
    fs::copy(inputs, input, fs::copy_options::recursive);
  }
}

// A hot start moves the earlier results from t_0 on into the first of output\earlier_run\,
// earlier_run_2\, ... that does not exist: a link at the folder it would take is refused, naming
// it, before anything moves, as output\ itself is.
TEST(SolverRun, AHotStartRefusesAnEarlierRunFolderThatIsALink) {
  for (const char* taken : {"earlier_run", "earlier_run_2"}) {
    SCOPED_TRACE(taken);
    Study study;
    ASSERT_EQ(study.run().exit_code, 0);
    murvtest::TempDir elsewhere;
    const std::string map40 = "ResultHydro_p0000d00h00m40s000.txt";
    murvtest::writeFile(elsewhere.path() / map40, "another study's map");
    if (std::string(taken) == "earlier_run_2") fs::create_directory(study.path() / "output" / "earlier_run");
    fs::create_directory_symlink(elsewhere.path(), study.path() / "output" / taken);
    fs::copy_file(study.path() / "output" / "ResultHydro_p0000d00h00m30s000.txt",
                  study.path() / "input" / "ResultHydro_p0000d00h00m30s000.txt");
    study.setLine("hotstart_time", "hotstart_time 30");
    study.setLine("t_0", "t_0 30");
    const auto earlier = folderContent(study.path() / "output");
    const auto r = study.run();
    EXPECT_EQ(r.exit_code, 1);
    // 3 maps, the binary file and the 3 series from t_0 on
    EXPECT_TRUE(contains(r.err, "The folder " + study.path().string() + "\\output\\" + taken +
                                    "\\ is a link to a folder elsewhere: the hot start would move 7 file(s) of an "
                                    "earlier run there"))
        << r.err;
    EXPECT_EQ(murvtest::readFile(elsewhere.path() / map40), "another study's map");
    EXPECT_TRUE(folderContent(study.path() / "output") == earlier);
  }
}

}  // namespace

namespace {

// The times of the records of a binary result file and its time frame.
struct BinaryTimes {
  std::vector<double> times;
  double t_0 = 0, t_max = 0, dt_map = 0;
};
BinaryTimes binaryTimes(const std::string& path) {
  BinaryTimes b;
  mvBinaryResultReader reader;
  EXPECT_TRUE(reader.open(path));
  std::vector<double> x, y, zb;
  std::vector<std::string> names;
  EXPECT_TRUE(reader.readHeader(x, y, zb, names));
  b.t_0 = reader.getT0();
  b.t_max = reader.getTMax();
  b.dt_map = reader.getDtMap();
  while (reader.left() >= reader.recordBytes()) {
    double t = 0;
    EXPECT_TRUE(reader.beginRecord(t));
    std::uint64_t first = 0, n = 0;
    for (std::uint64_t done = 0; done < x.size(); done += n) EXPECT_NE(reader.nextCells(first, n), nullptr);
    b.times.push_back(t);
  }
  EXPECT_EQ(reader.left(), 0u);
  return b;
}

// A hot start's binary result file keeps the earlier records before t_0 (and takes the new time
// frame) when it holds this mesh and these variables; otherwise it is left as it is and said why.
TEST(SolverRun, AHotStartContinuesTheEarlierBinaryResultFile) {
  Study study;
  mvIO io(study.path().string());
  const std::string geo = io.absolutePath(mvFile::input_geo_file);
  const std::string bin = (study.path() / "ResultHydro.bin").string();
  mvMesh mesh(&io);
  ASSERT_FALSE(mesh.build());
  const std::vector<std::string> names = {"water_depth"};
  const std::vector<std::vector<double>> columns = {{0, 1}, {0, 1}, {7, 8}, {0.5, 0.25}};
  ASSERT_EQ(mvIO::initBinFileMapDecimal(bin, geo, names, 5, 20, 5), 0);
  for (double t : {5.0, 10.0, 20.0}) mvIO::fillBinFileMapDecimal(bin, t, columns);
  // a record cut short by a run that was stopped
  murvtest::writeFile(bin, murvtest::readFile(bin) + std::string(12, '\1'));

  mvIO::BinContinuation c = mvIO::continueBinFileMapDecimal(bin, geo, names, 10, 40, 2);
  EXPECT_TRUE(c.continued);
  EXPECT_EQ(c.kept, 1u);
  EXPECT_EQ(c.dropped, 2u);
  mvIO::fillBinFileMapDecimal(bin, 10, columns);
  BinaryTimes b = binaryTimes(bin);
  EXPECT_EQ(b.times, (std::vector<double>{5, 10}));
  EXPECT_EQ(b.t_0, 5.0);
  EXPECT_EQ(b.t_max, 40.0);
  EXPECT_EQ(b.dt_map, 2.0);

  // nothing before t_0: the header takes the run's t_0
  c = mvIO::continueBinFileMapDecimal(bin, geo, names, 2, 30, 2);
  EXPECT_TRUE(c.continued);
  EXPECT_EQ(c.kept, 0u);
  EXPECT_EQ(c.dropped, 2u);
  b = binaryTimes(bin);
  EXPECT_TRUE(b.times.empty());
  EXPECT_EQ(b.t_0, 2.0);

  // other variables, another mesh, no file: nothing changes
  const std::string before = murvtest::readFile(bin);
  c = mvIO::continueBinFileMapDecimal(bin, geo, {"water_depth", "unit_discharge_x"}, 2, 30, 2);
  EXPECT_FALSE(c.continued);
  EXPECT_TRUE(contains(c.why, "other variables")) << c.why;
  std::string otherMesh = before;
  otherMesh[200] ^= 1;
  murvtest::writeFile(bin, otherMesh);
  c = mvIO::continueBinFileMapDecimal(bin, geo, names, 2, 30, 2);
  EXPECT_FALSE(c.continued);
  EXPECT_TRUE(contains(c.why, "another mesh")) << c.why;
  EXPECT_EQ(murvtest::readFile(bin), otherMesh);
  fs::remove(bin);
  EXPECT_FALSE(mvIO::continueBinFileMapDecimal(bin, geo, names, 2, 30, 2).continued);
  EXPECT_FALSE(fs::exists(bin));
}

// A series file as text: its first `head` lines, then its lines with their times.
struct SeriesLines {
  std::string head;
  std::vector<std::pair<double, std::string>> lines;
};
SeriesLines seriesLines(const std::string& text, std::size_t head) {
  SeriesLines s;
  std::istringstream in(text);
  std::string line;
  for (std::size_t k = 0; k < head && std::getline(in, line); ++k) s.head += line + "\n";
  while (std::getline(in, line)) s.lines.emplace_back(std::stod(line), line);
  return s;
}

// The study's hot start from its map of 30 s.
void hotStartAt30(Study& study) {
  const std::string map30 = "ResultHydro_p0000d00h00m30s000.txt";
  fs::copy_file(study.path() / "output" / map30, study.path() / "input" / map30, fs::copy_options::overwrite_existing);
  study.setLine("hotstart_time", "hotstart_time 30");
  study.setLine("t_0", "t_0 30");
}

// A hot start keeps every result: output\ holds the earlier run up to t_0 and the hot start from
// t_0 on (maps, binary records, series lines), and what the earlier run wrote from t_0 on is in
// output\earlier_run\, with the post-processing tables made from its results.
TEST(SolverRun, AHotStartKeepsEveryResult) {
  Study study;
  const fs::path out = study.path() / "output";
  ASSERT_EQ(study.run().exit_code, 0);
  for (const char* table : {"ResultHydro_Max.txt", "ResultHydro_DateOfMax.txt", "SubmersionDurations.txt"})
    murvtest::writeFile(out / table, std::string("of the first run: ") + table);
  const auto first = folderContent(out);
  hotStartAt30(study);
  const auto r = study.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 3 maps, 3 tables, the binary file and 3 series
  EXPECT_TRUE(contains(r.err,
                       "Hot start: 10 file(s) of an earlier run are moved to output\\earlier_run\\ so that "
                       "they are not read with this run's results:"))
      << r.err;
  const fs::path aside = out / "earlier_run";
  for (const char* name : {"ResultHydro_p0000d00h00m40s000.txt", "ResultHydro_p0000d00h00m50s000.txt",
                           "ResultHydro_p0000d00h01m00s000.txt", "ResultHydro_Max.txt", "ResultHydro_DateOfMax.txt",
                           "SubmersionDurations.txt"})
    EXPECT_EQ(murvtest::readFile(aside / name), first.at(name)) << name;
  EXPECT_TRUE(fs::exists(out / "ResultHydro_p0000d00h01m00s000.txt"));
  EXPECT_FALSE(fs::exists(out / "ResultHydro_Max.txt"));
  EXPECT_EQ(murvtest::readFile(out / "ResultHydro_p0000d00h00m10s000.txt"),
            first.at("ResultHydro_p0000d00h00m10s000.txt"));

  // the binary file: the earlier records before t_0, then this run's; those from t_0 on aside
  // (times to the millisecond, as the map names give them)
  auto ms = [](std::vector<double> times) {
    for (double& t : times) t = std::round(t * 1000.0) / 1000.0;
    return times;
  };
  const std::vector<double> now = ms(binaryTimes((out / "ResultHydro.bin").string()).times);
  ASSERT_GE(now.size(), 4u);
  EXPECT_EQ(std::vector<double>(now.begin(), now.begin() + 4), (std::vector<double>{0, 10, 20, 30}));
  ASSERT_TRUE(fs::exists(aside / "ResultHydro.bin"));
  EXPECT_EQ(ms(binaryTimes((aside / "ResultHydro.bin").string()).times), (std::vector<double>{30, 40, 50, 60, 60}));

  // series: the earlier lines up to t_0, the line of the step that ended at t_0 included, then
  // this run's after t_0 (none of its own at t_0); the earlier ones after t_0 aside under the
  // same head
  for (const auto& [name, head] : std::map<std::string, std::size_t>{{"ResultBoundaryFluxes.txt", 1},
                                                                     {"qsection.txt", 1},
                                                                     {"ProbesTimeSeries.txt", 3}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(contains(r.err, "Hot start: output\\" + name + " keeps the 7 line(s) of the earlier run up to t_0"))
        << r.err;
    const SeriesLines earlier = seriesLines(first.at(name), head);
    const SeriesLines kept = seriesLines(murvtest::readFile(out / name), head);
    const SeriesLines set = seriesLines(murvtest::readFile(aside / name), head);
    EXPECT_EQ(kept.head, earlier.head);
    EXPECT_EQ(set.head, earlier.head);
    std::size_t k = 0;
    while (k < kept.lines.size() && kept.lines[k].first < 30.0) ++k;
    ASSERT_GT(k, 0u);
    ASSERT_LT(k + 1, kept.lines.size());
    EXPECT_EQ(kept.lines[k].first, 30.0);
    EXPECT_GT(kept.lines[k + 1].first, 30.0);
    std::vector<std::string> joined, whole;
    for (std::size_t i = 0; i <= k; ++i) joined.push_back(kept.lines[i].second);
    for (const auto& line : set.lines) joined.push_back(line.second);
    for (const auto& line : earlier.lines) whole.push_back(line.second);
    EXPECT_EQ(joined, whole);
  }
}

// A chain of scenarios: B hot-starts from A's map of 30 s with half a metre more water, then C
// from A's map of 50 s, taken from earlier_run\. C stores A's state at 50 s: B's map of 50 s, of
// another state, goes aside with B's later one instead of being replaced.
TEST(SolverRun, AHotStartSetsAsideTheMapOfT0OfAnotherState) {
  Study study;
  const fs::path out = study.path() / "output";
  const std::string map50 = "ResultHydro_p0000d00h00m50s000.txt";
  ASSERT_EQ(study.run().exit_code, 0);
  const std::string a50 = murvtest::readFile(out / map50);
  hotStartAt30(study);
  murvtest::writeFile(study.path() / "input" / "ResultHydro_p0000d00h00m30s000.txt",
                      editedMap(study, [](std::vector<std::string>& f, bool header) {
                        if (!header) f[3] = std::to_string(std::stod(f[3]) + 0.5);
                      }));
  ASSERT_EQ(study.run().exit_code, 0);
  const std::string b50 = murvtest::readFile(out / map50);
  ASSERT_NE(b50, a50);
  fs::copy_file(out / "earlier_run" / map50, study.path() / "input" / map50);
  study.setLine("hotstart_time", "hotstart_time 50");
  study.setLine("t_0", "t_0 50");
  const auto r = study.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "    " + map50 +
                                  ": the map of t_0, of another state than the one this run starts from and stores "
                                  "there"))
      << r.err;
  EXPECT_EQ(murvtest::readFile(out / "earlier_run_2" / map50), b50);
  EXPECT_EQ(murvtest::readFile(out / map50), a50);
}

// A hot start from an unedited copy of the dam break's map of 4 s keeps the earlier map of t_0
// and says nothing of it: the run stores the same state there, though the discharge norm it
// derives from the discharges read back differs in its last digit on many lines (also with 15
// decimals, which a value read back need not write alike). A copy with one depth edited holds
// another state: the earlier map goes aside, said so.
TEST(SolverRun, AHotStartFromAnUneditedCopyKeepsTheMapOfT0) {
  const std::string map4 = "ResultHydro_p0000d00h00m04s000.txt";
  const struct {
    const char* what;
    const char* n_decimal;
    bool edited;
  } cases[] = {
      {"an unedited copy", "10", false},
      {"an unedited copy, 15 decimals", "15", false},
      {"a depth edited", "10", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    murvtest::StudyFolder s({murvtest::example("dambreak")});
    s.set("t_max", "4");
    s.set("dt_map", "1");
    s.set("n_decimal", c.n_decimal);
    const murvtest::RunResult first = s.runAll({"murvConverter", "murvZone", "murvSolver"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string earlier = s.file("output/" + map4);
    std::string copy = earlier;
    if (c.edited) {
      // the depth of the first cell, the fourth value of the second line
      std::size_t at = copy.find('\n') + 1;
      for (int k = 0; k < 3; ++k) at = copy.find('\t', at) + 1;
      copy[at] = copy[at] == '1' ? '2' : '1';
    }
    s.write("input/" + map4, copy);
    s.set("t_0", "4");
    s.set("hotstart_time", "4");
    s.set("t_max", "5");
    const murvtest::RunResult r = s.run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(contains(r.err, map4 + ": the map of t_0, of another state"), c.edited) << r.err;
    EXPECT_EQ(fs::exists(s.path("output/earlier_run") / map4), c.edited);
    if (c.edited) {
      EXPECT_EQ(murvtest::readFile(s.path("output/earlier_run") / map4), earlier);
    }
    // the state columns of the run's map of t_0 are the copy's
    auto state = [](const std::string& map) {
      std::istringstream in(map);
      std::vector<std::string> lines;
      for (std::string line; std::getline(in, line);) {
        std::size_t at = 0;
        for (int k = 0; k < 6 && at != std::string::npos; ++k) at = line.find('\t', at + 1);
        lines.push_back(line.substr(0, at));
      }
      return lines;
    };
    EXPECT_EQ(state(s.file("output/" + map4)), state(copy));
  }
}

// A disk that fills up while a hot start sets the earlier run aside: the refusal gives the
// system's cause and moves nothing (the copies made are removed, the folder too), so that once
// room is made the rerun sets everything aside in output\earlier_run\, in one folder.
TEST(SolverRun, AHotStartStoppedByAFullDiskWhileSettingAsideMovesNothing) {
  const struct {
    const char* full_disk;
    const char* file;
  } cases[] = {
      {"earlier_run/ResultHydro.bin.tmp:100", "ResultHydro.bin"},
      // the last copy: the copies of the binary file and of two series are made and removed
      {"earlier_run/qsection.txt.tmp:0", "qsection.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full_disk);
    Study study;
    const fs::path out = study.path() / "output";
    ASSERT_EQ(study.run().exit_code, 0);
    hotStartAt30(study);
    const auto earlier = folderContent(out);
    const auto r = murvtest::runProgramOnFullDisk("murvSolver", murvtest::quote(study.path().string()), c.full_disk);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(contains(r.err, std::string("Can't move file output\\") + c.file +
                                    " to output\\earlier_run\\: No space left on device \n"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "  nothing was moved: output\\ holds the earlier run's results as they were")) << r.err;
    EXPECT_TRUE(folderContent(out) == earlier);
    const auto rerun = study.run();
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_TRUE(contains(rerun.err, "are moved to output\\earlier_run\\ so that")) << rerun.err;
    EXPECT_EQ(murvtest::readFile(out / "earlier_run" / "ResultHydro_p0000d00h00m40s000.txt"),
              earlier.at("ResultHydro_p0000d00h00m40s000.txt"));
    EXPECT_FALSE(fs::exists(out / "earlier_run_2"));
  }
}

// A hot start killed between any two steps of setting the earlier run aside is finished by the
// rerun in the same folder: output\ then holds, byte for byte, what an undisturbed hot start leaves
// (earlier_run\ included), and no temporary, no second folder, no record. A file-size limit
// (ulimit -f) met while it copies stops it as a full disk does, with nothing moved.
TEST(SolverRun, AHotStartKilledWhileSettingAsideIsFinishedByTheRerun) {
  auto prepare = [](Study& s) {
    ASSERT_EQ(s.run().exit_code, 0);
    murvtest::writeFile(s.path() / "output" / "ResultHydro_Max.txt", "of the first run");
    hotStartAt30(s);
  };
  // the undisturbed hot start, its steps traced
  Study reference;
  prepare(reference);
  const fs::path trace = reference.path() / "steps.txt";
  ASSERT_EQ(murvtest::runProgramKilledAt("murvSolver", murvtest::quote(reference.str()), 0, trace.string()).exit_code,
            0);
  const auto expected = folderContent(reference.path() / "output");
  ASSERT_TRUE(expected.count("earlier_run/ResultHydro.bin"));
  std::size_t first = 0, last = 0, n = 0;
  std::istringstream steps(murvtest::readFile(trace));
  for (std::string line; std::getline(steps, line);) {
    ++n;
    if (line.find("earlier_run.pending") == std::string::npos) continue;
    if (first == 0) first = n;
    if (line.find("\tremove\t") != std::string::npos) last = n;
  }
  ASSERT_GT(first, 0u);
  ASSERT_GT(last, first + 10);

  Study study;
  prepare(study);
  const fs::path out = study.path() / "output";
  const fs::path saved = study.path() / "saved";
  fs::copy(out, saved, fs::copy_options::recursive);
  const auto earlier = folderContent(out);
  auto restore = [&] {
    fs::remove_all(out);
    fs::copy(saved, out, fs::copy_options::recursive);
  };
  // the kills, from the record's first step to the step after its removal
  for (std::size_t k = first; k <= last + 1; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    restore();
    const auto killed = murvtest::runProgramKilledAt("murvSolver", murvtest::quote(study.str()), k);
    ASSERT_NE(killed.exit_code, 0);
    ASSERT_NE(killed.exit_code, 1) << killed.err;
    const auto rerun = study.run();
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_TRUE(folderContent(out) == expected);
  }
  // a file-size limit below the copy of the binary file's part from t_0 on
  restore();
  // 1 kB (the record fits, the copy does not); the messages through a pipe, which has no such limit
  const std::string command = "ulimit -f 2; '" MURV_BIN_DIR "/murvSolver' " + murvtest::quote(study.str()) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
  EXPECT_TRUE(contains(said, "Can't move file output\\ResultHydro.bin to output\\earlier_run\\: File too large"))
      << said;
  EXPECT_TRUE(contains(said, "nothing was moved")) << said;
  EXPECT_TRUE(folderContent(out) == earlier);
  ASSERT_EQ(study.run().exit_code, 0);
  EXPECT_TRUE(folderContent(out) == expected);
}

// A record of a setting aside that does not read as one, or that names a file no longer as the
// stopped run left it, stops the hot start naming the record's line, and nothing is moved.
TEST(SolverRun, AHotStartRefusesARecordOfASettingAsideItCannotFinish) {
  const std::string heading = "# murvSolver: a hot start sets the files of an earlier run aside\n";
  const struct {
    const char* what;
    std::string record;
    const char* line;
  } cases[] = {
      {"another folder", heading + "folder\toutput\\elsewhere\\\nt_0\t30\n", "(line 2 )"},
      {"a name with a separator", heading + "folder\toutput\\earlier_run\\\nt_0\t30\nmove\t..\\x\t\n", "(line 4 )"},
      {"a file of another size",
       heading + "folder\toutput\\earlier_run\\\nt_0\t30\ncopy\tqsection.txt\t10\t20\t99999\tits lines\n", "(line 4 )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Study study;
    ASSERT_EQ(study.run().exit_code, 0);
    hotStartAt30(study);
    const fs::path out = study.path() / "output";
    murvtest::writeFile(out / "earlier_run.pending", c.record);
    const auto earlier = folderContent(out);
    const auto r = study.run();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.err, "of an earlier hot start's setting aside cannot be finished " + std::string(c.line)))
        << r.err;
    EXPECT_TRUE(folderContent(out) == earlier);
  }
}

// What a hot start keeps of an earlier series: its head and the whole lines before t_0, up to the
// first that is not (a line at or after t_0, a time that is no number, a line cut short by a
// stopped run), then, where it keeps the line of t_0, the first line of t_0; later lines that
// only repeat it are no results of their own; a file of another head is not continued.
TEST(SolverRun, AHotStartKeepsTheSeriesLinesBeforeItsStart) {
  murvtest::TempDir dir;
  const std::string path = (dir.path() / "series.txt").string();
  const std::string head = "time\t-1\n";
  const struct {
    const char* what;
    std::string text;
    bool same_head;
    std::uint64_t kept_lines, later_lines;
    std::size_t keep;  // bytes kept
    bool keep_t_0 = false, holds_t_0 = false, only_repeats = false;
  } cases[] = {
      {"lines before and from t_0", head + "0\t1\n5\t2\n10\t3\n15\t4\n", true, 2, 2, head.size() + 8},
      {"all before t_0", head + "0\t1\n5\t2\n", true, 2, 0, head.size() + 8},
      {"a line cut short", head + "0\t1\n5\t2", true, 1, 0, head.size() + 4},
      {"a time that is no number", head + "0\t1\nnan\t2\n5\t3\n", true, 1, 2, head.size() + 4},
      {"a time in another form", head + "0\t1\n5.0000000000e+00\t2\n", true, 2, 0, head.size() + 23},
      {"the line of t_0 kept", head + "0\t1\n5\t2\n10\t3\n15\t4\n", true, 3, 1, head.size() + 13, true, true, false},
      {"the line of t_0 again, as a run that ended there writes it", head + "0\t1\n10\t3\n10\t3\n", true, 2, 1,
       head.size() + 9, true, true, true},
      {"a second line of t_0 of another state", head + "0\t1\n10\t3\n10\t4\n", true, 2, 1, head.size() + 9, true, true,
       false},
      {"no line of t_0 to keep", head + "0\t1\n15\t4\n", true, 1, 1, head.size() + 4, true, false, false},
      {"another head", "time\t-1\t-2\n0\t1\t1\n", false, 0, 0, 0},
      {"shorter than the head", "ti", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    murvtest::writeFile(path, c.text);
    const mvHotStartOutput::SeriesSplit split = mvHotStartOutput::examineSeries(path, head, 10.0, c.keep_t_0);
    EXPECT_EQ(split.same_head, c.same_head);
    EXPECT_EQ(split.kept_lines, c.kept_lines);
    EXPECT_EQ(split.later_lines, c.later_lines);
    EXPECT_EQ(split.keep, c.keep);
    EXPECT_EQ(split.holds_t_0, c.holds_t_0);
    if (c.later_lines > 0) {
      EXPECT_EQ(split.later_repeat_t_0, c.only_repeats);
    }
  }
}

// A second hot start from the same t_0 (the next scenario of a study) sets the first one's results
// aside in output\earlier_run_2\ and leaves earlier_run\ as it was. A series of other columns
// (here one probe less) goes there whole, and the run writes its own afresh.
TEST(SolverRun, ASecondHotStartFromTheSameTimeKeepsWhatTheFirstSetAside) {
  Study study;
  const fs::path out = study.path() / "output";
  ASSERT_EQ(study.run().exit_code, 0);
  hotStartAt30(study);
  ASSERT_EQ(study.run().exit_code, 0);
  const auto setAside = folderContent(out / "earlier_run");
  const std::string map40 = murvtest::readFile(out / "ResultHydro_p0000d00h00m40s000.txt");
  const std::string probes = murvtest::readFile(out / "ProbesTimeSeries.txt");
  study.setLine("dt_map", "dt_map 25");  // maps at 30, 50 and 60 s
  murvtest::writeFile(study.path() / "input" / "probe_locations.txt", "x y name\n0.6 0.3 P1\n");
  const auto r = study.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "are moved to output\\earlier_run_2\\ so that")) << r.err;
  EXPECT_TRUE(contains(r.err, "ProbesTimeSeries.txt: whole: this run writes other columns")) << r.err;
  EXPECT_TRUE(folderContent(out / "earlier_run") == setAside);
  EXPECT_EQ(murvtest::readFile(out / "earlier_run_2" / "ResultHydro_p0000d00h00m40s000.txt"), map40);
  EXPECT_FALSE(fs::exists(out / "ResultHydro_p0000d00h00m40s000.txt"));
  EXPECT_EQ(murvtest::readFile(out / "earlier_run_2" / "ProbesTimeSeries.txt"), probes);
  EXPECT_EQ(seriesLines(murvtest::readFile(out / "ProbesTimeSeries.txt"), 2).lines.front().first, 30.0);

  // a run from the initial conditions then empties output\: it names the folders it removes
  study.setLine("hotstart_time", "");
  study.setLine("t_0", "t_0 0");
  fs::remove(study.path() / "input" / "ResultHydro_p0000d00h00m30s000.txt");
  const auto fresh = study.run();
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  EXPECT_TRUE(contains(fresh.err,
                       "This run is no hot start: it empties output\\ and removes the 2 folder(s) of results that "
                       "hot starts set aside there: output\\earlier_run\\, output\\earlier_run_2\\"))
      << fresh.err;
  EXPECT_FALSE(fs::exists(out / "earlier_run"));
}

// An extraction time before or at t_0 at a hot start is the earlier run's: skipped with a note,
// not written at the first step under its label (beside the earlier run's map of it).
TEST(SolverRun, AHotStartSkipsExtractionTimesUpToItsStart) {
  Study study;
  const fs::path out = study.path() / "output";
  murvtest::writeFile(study.path() / "input" / "extraction_times_list.txt", "15 early\n30 half\n45 late\n");
  ASSERT_EQ(study.run().exit_code, 0);
  auto labelled = [&](const std::string& label) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
      if (contains(e.path().filename().string(), label)) names.push_back(e.path().filename().string());
    return names;
  };
  const std::vector<std::string> early = labelled("early"), half = labelled("half");
  ASSERT_EQ(early.size(), 1u);
  ASSERT_EQ(half.size(), 1u);
  hotStartAt30(study);
  const auto r = study.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* note : {"extraction time 15 s (label 'early') of input\\extraction_times_list.txt is before t_0 = "
                           "30 s: skipped, it belongs to the earlier run",
                           "extraction time 30 s (label 'half') of input\\extraction_times_list.txt is at t_0 = 30 s: "
                           "skipped, it belongs to the earlier run"})
    EXPECT_TRUE(contains(r.err, std::string("Hot start: ") + note)) << r.err;
  EXPECT_EQ(labelled("early"), early);
  EXPECT_EQ(labelled("half"), half);
  EXPECT_EQ(labelled("late").size(), 1u);
}

// A hot start that writes no binary file (output_format txt) moves the earlier one aside, and
// post-processing refuses a binary file that the last run, by input.solv, did not write (as a hot
// start left it beside text maps before): its maxima would be taken for the last run's.
TEST(SolverRun, ABinaryFileTheLastRunDidNotWriteIsNotPostProcessed) {
  Study study;
  ASSERT_EQ(study.run().exit_code, 0);
  const fs::path out = study.path() / "output";
  const std::string bin = murvtest::readFile(out / "ResultHydro.bin");
  study.setLine("output_format", "output_format txt");
  murvtest::writeFile(study.path() / "input" / "input.postproc", "compute_max 1\ninput_format bin\n");
  const auto post = murvtest::runProgram("murvPostProcess", murvtest::quote(study.path().string()));
  EXPECT_EQ(post.exit_code, 1);
  EXPECT_TRUE(contains(post.err,
                       "The file output\\ResultHydro.bin was not written by the last solver run: "
                       "input\\input.solv (line 15) has output_format txt"))
      << post.err;
  EXPECT_FALSE(fs::exists(out / "ResultHydro_Max.txt"));

  hotStartAt30(study);
  const auto r = study.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "ResultHydro.bin: whole: this run writes no binary result file (output_format txt)"))
      << r.err;
  EXPECT_FALSE(fs::exists(out / "ResultHydro.bin"));
  EXPECT_EQ(murvtest::readFile(out / "earlier_run" / "ResultHydro.bin"), bin);
}

// A complete hot start that wrote its maps to the binary file only leaves the earlier run's text
// maps up to t_0: post-processing them says so, and where the whole run is.
TEST(SolverRun, PostProcessingTheTextMapsOfAHotStartThatWroteTheBinaryFileOnly) {
  const struct {
    const char* earlier_format;
    std::string advice;
  } cases[] = {
      {"all",
       "    to post-process the whole run, read output\\ResultHydro.bin (input_format bin): it holds the earlier "
       "run's records before t_0, then the hot start's"},
      {"txt",
       "    output\\ResultHydro.bin holds the hot start alone: to post-process the whole run, run the hot start "
       "again with output_format all, whose text maps follow the earlier run's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.earlier_format);
    Study study;
    study.setLine("output_format", std::string("output_format ") + c.earlier_format);
    ASSERT_EQ(study.run().exit_code, 0);
    hotStartAt30(study);
    study.setLine("output_format", "output_format bin");
    ASSERT_EQ(study.run().exit_code, 0);
    murvtest::writeFile(study.path() / "input" / "input.postproc", "compute_max 1\ninput_max resulthydro\n");
    const auto post = murvtest::runProgram("murvPostProcess", murvtest::quote(study.path().string()));
    EXPECT_EQ(post.exit_code, 0) << post.err;
    EXPECT_TRUE(contains(post.err,
                         "The result maps of output\\ end at time 30 before t_max 60 of input\\input.solv : the last "
                         "solver run, a hot start from t_0 = 30 s (hotstart_time, line 17), wrote its maps to "
                         "output\\ResultHydro.bin only (output_format bin, line 15) \n"
                         "    the text maps are the earlier run's, up to t_0: tables made from them leave out the hot "
                         "start \n" +
                             c.advice))
        << post.err;
    EXPECT_FALSE(contains(post.err, "stopped, failed")) << post.err;
  }
}

// A record time that is no number or goes back is a damaged file: the hot start does not keep
// such records (nor cut the file), it stops naming the record.
TEST(SolverRunDeathTest, AHotStartRefusesABinaryFileWhoseRecordTimesAreDamaged) {
  Study study;
  mvIO io(study.path().string());
  const std::string geo = io.absolutePath(mvFile::input_geo_file);
  const std::string bin = (study.path() / "ResultHydro.bin").string();
  mvMesh mesh(&io);
  ASSERT_FALSE(mesh.build());
  const std::vector<std::string> names = {"water_depth"};
  const std::vector<std::vector<double>> columns = {{0, 1}, {0, 1}, {7, 8}, {0.5, 0.25}};
  const struct {
    std::vector<double> times;
    const char* message;
  } cases[] = {
      {{5, std::numeric_limits<double>::quiet_NaN(), 20},
       "ResultHydro.bin cannot be continued by the hot start: it is damaged[^\n]*\n"
       ".*  record 2 holds the time nan : not a number of seconds"},
      {{5, 15, 10, 20}, "  record 3 holds the time 10 s, before the time 15 s of record 2 : times go forward"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(mvIO::initBinFileMapDecimal(bin, geo, names, 0, 40, 5), 0);
    for (double t : c.times) mvIO::fillBinFileMapDecimal(bin, t, columns);
    const std::string before = murvtest::readFile(bin);
    EXPECT_EXIT(mvIO::continueBinFileMapDecimal(bin, geo, names, 30, 40, 5), testing::ExitedWithCode(1), c.message);
    EXPECT_EQ(murvtest::readFile(bin), before);
  }
}

// Inputs damaged in ways a run must not read past: each is refused with exit 1, naming the
// file and the line (the texts users' scripts match stay as they were, the place is added).
TEST(SolverRun, DamagedInputsAreRefusedNamingFileAndLine) {
  const std::string series_head = "boundaries\nn\n2\ncodes\n-1 -2\ntypes\nq q\n\ntime values\n";
  const std::string curve = "----\nbc_code -2\ntype powerlaw\nz0 0\na 1\nb 1.5\n";
  const std::string one_code = "Unif\t1\n==== Default Param\ncode\n1\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // input\ files written
    std::vector<std::pair<std::string, std::string>> keys;   // input.solv lines set
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a boundary data line with a value too many",
       {{"hydro_boundary_time_series.txt", series_head + "0 0 0\n100 0 0.2 1\n"}},
       {},
       {"[Err.] line is misformatted: expecting 3 values ( 4 found) \n[Err.] Can't read file ",
        "input\\hydro_boundary_time_series.txt , line= 11 :  100 0 0.2 1 \n"}},
      {"a boundary series without a data line",
       {{"hydro_boundary_time_series.txt", series_head}},
       {},
       {"[Err.]   At least ont value have to be defined for the boundary condition \n[Err.]    0 values read \n"
        "[Err.]   in input\\hydro_boundary_time_series.txt : no data line below the column header (line 9); each "
        "data line holds a time and one value per code \n[Fat.] "}},
      // a missing map: which program writes it, or that none does
      {"an SP porosity map missing",
       {{"Boussinesq_map.txt", "Unif\t1\n==== Default Param\nbeta\n1\n"}},
       {{"model_hyperb", "model_hyperb sp"}},
       {"input\\SP_cell_porosity_map.txt: No such file or directory \n[Err.]     murvPorosityMapper writes it "
        "(primary_files\\input.pmap, "
        "model sp), or murvZone from Block 4 of primary_files\\input.zone \n[Fat.] "}},
      {"a runoff-coefficient map missing",
       {{"precipitation_station_codes_map.txt", one_code},
        {"precipitation_time_series.txt", "Rain\nt r\n1\n\n\n0 1e-4\n"}},
       {{"model_runoff", "model_runoff runoff_coefficient"}},
       {"input\\runoff_coefficient_map.txt: No such file or directory \n[Err.]     no program of the suite writes it: "
        "write it by hand"}},
      // sections take node positions: a pair of 2dm identifiers names no edge of a gmsh mesh
      {"a discharge section through no edge",
       {{"qsection.txt", "2\n1 3 diagonal\n4 99 right\n"}},
       {},
       {"[Err.] No edge found with nodes 4 and 99 \n[Err.]   in line 3 of input\\qsection.txt : 4 99 right \n"
        "[Err.]   a section names each edge by the positions of its two nodes among the ND lines of the mesh (the "
        "first ND line is 1), not by their identifiers; the mesh has",
        "nodes \n[Fat.] "}},
      {"a code in two columns",
       {{"hydro_boundary_time_series.txt", "b\nn\n3\ncodes\n-1 -2 -1\ntypes\nq q q\n\nt\n0 0 0 0\n"}},
       {},
       {"[Err.] Boundary code -1 is defined twice: one condition serves all the edges of a code \n"
        "[Err.]   in line 5 of input\\hydro_boundary_time_series.txt (columns 1 and 3) \n"}},
      {"a code in two rating-curve blocks",
       {{"hydro_boundary_time_series.txt", "b\nn\n1\ncodes\n-1\ntypes\nq\n\nt\n0 0\n"},
        {"hydro_boundary_rating_curve.txt", "curves\n" + curve + curve}},
       {},
       {"[Err.] Boundary code -2 is defined twice: one condition serves all the edges of a code \n"
        "[Err.]   in line 9 of input\\hydro_boundary_rating_curve.txt (also in line 3) \n"}},
      {"a rating-curve block refused",
       {{"hydro_boundary_rating_curve.txt", "curves\n----\nbc_code -2\ntype interp\nz0 0\nh_val 0 l\nq_val 0 1\n"}},
       {},
       {"[Err.]   Parameter 'h_val' has to be a number list \n[Err.] [ bc_code -2 type interp z0 0 h_val 0 l q_val 0 1 "
        "]\n"
        "[Err.]   in line 6 of input\\hydro_boundary_rating_curve.txt \n"}},
      {"a rain line with a value too many",
       {{"precipitation_station_codes_map.txt", one_code},
        {"precipitation_time_series.txt", "Rain\nt r\n1\n\n\n0 1e-4\n100 1e-4 5\n"}},
       {{"model_runoff", "model_runoff full_rainfall"}},
       {"[Err.] line is misformatted: expecting 2 values ( 3 found) \n",
        "input\\precipitation_time_series.txt , line= 7 :  100 1e-4 5 \n"}},
      {"rain times going back, counted in the file's lines",
       {{"precipitation_station_codes_map.txt", one_code},
        {"precipitation_time_series.txt", "Rain\nt r\n1\n\n\n0 1e-4\n50 1e-4\n\n20 1e-4\n"}},
       {{"model_runoff", "model_runoff full_rainfall"}},
       {"[Err.] Precipitation time series - non-increasing times for records =  1 2 \n"
        "[Err.]   in lines 7 and 9 of input\\precipitation_time_series.txt \n[Fat.] "}},
      {"a wind line with a value too many",
       {{"wind_station_codes_map.txt", one_code}, {"wind_time_series.txt", "Wind\nt v d\n1\n\n\n0 5 90\n100 5 90 3\n"}},
       {{"model_wind", "model_wind smithbanke"}},
       {"[Err.] line is misformatted: expecting 3 values ( 4 found) \n",
        "input\\wind_time_series.txt , line= 7 :  100 5 90 3 \n"}},
      {"an SP porosity map with two columns on a line",
       {{"Boussinesq_map.txt", "Unif\t1\n==== Default Param\nbeta\n1\n"},
        {"SP_cell_porosity_map.txt", "Unif\t0\n==== Default Param\nPhiW\n1\n==== Distrib\n1\n1 0.5\n"}},
       {{"model_hyperb", "model_hyperb sp"}},
       {"[Err.] line  7  is misformatted \n[Err.]   expecting 1 parameters ( 2 found) \n[Err.] Can't read file ",
        "input\\SP_cell_porosity_map.txt , line= 7 :  1 0.5 \n"}},
      {"an initial-conditions map without a depth column",
       {{"initial_conditions_map.txt", "Unif\t1\n==== Default Param\nhh q r\n1 0 0\n"}},
       {},
       {"[Err.] Could find neither h nor z in initial conditions. Stopping here. \n"
        "[Err.]   in line 3 of input\\initial_conditions_map.txt : names hh q r (h or z, q or u, r or v; lower case) \n"
        "[Fat.] "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Study study;
    for (const auto& f : c.files) murvtest::writeFile(study.path() / "input" / f.first, f.second);
    for (const auto& k : c.keys) study.setLine(k.first, k.second);
    const auto r = study.run();
    EXPECT_EQ(r.exit_code, 1);
    const std::string log = study.log();
    expectInOrder(log, c.expected);
    EXPECT_FALSE(contains(log, "BEGIN MODEL COMPUTATION"));
  }
}

// The converter names the file of an unknown key as well as its line.
TEST(SolverRun, AnUnknownConverterKeyIsRefusedNamingFileAndLine) {
  Study study;
  const fs::path conv = study.path() / "primary_files" / "input.conv";
  murvtest::writeFile(conv, murvtest::readFile(conv) + "overwrite 1\nMesh_Fiel mesh.2dm\n");
  const auto r = murvtest::runProgram("murvConverter", murvtest::quote(study.path().string()));
  EXPECT_EQ(r.exit_code, 1);
  expectInOrder(murvtest::readFile(study.path() / "log" / "console_Converter.log"),
                {"[Err.]  Unknown parameter at line 5 : Mesh_Fiel \n"
                 "[Err.]     in line 5 of primary_files\\input.conv : Mesh_Fiel mesh.2dm \n",
                 "[Err.]   Unallowed value(s) in parameter file \n[Fat.] "});
}

}  // namespace

namespace {

// The shallow-water model under a row of the test's: the shared steps read what the row offers.
class RowModel : public mvSwes {
 public:
  explicit RowModel(const mvModelRow& row) : mvSwes(row, mvSwes::fixedTexts()) {}
};

// The model run on the study in this process, through the phases of murvSolver; the console log
// holds its lines. True when a phase failed.
bool runInProcess(Study& study, mvParent& model) {
  mvIO io(study.path().string());
  io.createEmptyFolders(mvFile::log_solver_file);
  std::ofstream log((study.path() / "log" / "console_Solver.log").string());
  mvMessage::outfile = &log;
  mvSolverParam param(&io);
  param.readParameters();
  mvMesh mesh(&io);
  bool failed = mesh.build(mvMesh::Form::tables);
  if (!failed && param.getHasQsection()) mesh.readQSections();
  model.setIOPointer(&io);
  if (!failed) model.importAttributesFromSolverParam(&param);
  failed = failed || model.init(&mesh) || model.execute();
  mvMessage::outfile = nullptr;
  return failed;
}

std::set<std::string> outputFiles(const Study& study) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(study.path() / "output")) names.insert(e.path().filename().string());
  return names;
}

// Whether a model writes the boundary series and continues an earlier run is its row's word
// (boundary_series, hot_start), not the model's: the same model under a row without them writes
// only maps and probes, and a hot start of it starts afresh.
TEST(ModelRow, BoundarySeriesAndHotStartFollowTheRow) {
  const mvModelRow& swes = mvModels::row(mvModelId::swes);
  const mvModelRow bare = [&swes] {
    mvModelRow r = swes;
    r.boundary_series = false;
    r.hot_start = false;
    return r;
  }();

  // the study asks for discharge sections and an extraction time
  for (const mvModelRow* row : {&swes, &bare}) {
    SCOPED_TRACE(row == &swes ? "registry row" : "row without series");
    Study study;
    RowModel model(*row);
    ASSERT_FALSE(runInProcess(study, model)) << study.log();
    const std::set<std::string> files = outputFiles(study);
    for (const char* series : {"ResultBoundaryFluxes.txt", "qsection.txt"})
      EXPECT_EQ(files.count(series), row->boundary_series ? 1u : 0u) << series;
    EXPECT_EQ(files.count("ProbesTimeSeries.txt"), 1u);
    EXPECT_EQ(files.count("ResultHydro_p0000d00h00m30s000.txt"), 1u);
    const std::string log = study.log();
    EXPECT_EQ(contains(log, "mvSwes::init - this model writes no boundary fluxes"), !row->boundary_series);
    EXPECT_EQ(contains(log, "q_section 1 is ignored: the SWES model computes no discharge sections"),
              !row->boundary_series);
    EXPECT_EQ(contains(log, "extraction_times_list.txt are ignored: the SWES model writes no extraction-time maps"),
              !row->boundary_series);
    std::size_t extraction_maps = 0;
    for (const std::string& f : files) extraction_maps += contains(f, "half") ? 1 : 0;
    EXPECT_EQ(extraction_maps, row->boundary_series ? 1u : 0u);
  }

  for (const mvModelRow* row : {&swes, &bare}) {
    SCOPED_TRACE(row == &swes ? "registry row" : "row without hot start");
    Study study;
    ASSERT_EQ(study.run().exit_code, 0);
    fs::copy_file(study.path() / "output" / "ResultHydro_p0000d00h00m30s000.txt",
                  study.path() / "input" / "ResultHydro_p0000d00h00m30s000.txt");
    study.setLine("hotstart_time", "hotstart_time 30");
    study.setLine("t_0", "t_0 30");
    RowModel model(*row);
    ASSERT_FALSE(runInProcess(study, model)) << study.log();
    // a continued run keeps the earlier maps before t_0; a fresh one empties output\ first
    EXPECT_EQ(outputFiles(study).count("ResultHydro_p0000d00h00m10s000.txt"), row->hot_start ? 1u : 0u);
  }
}

}  // namespace
