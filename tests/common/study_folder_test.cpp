// What the programs take for the study folder and its files: the folder named and no other,
// and only regular files read or written, each program run on a copy of an example study.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/mvPlatform.h"
#include "testUtil.h"

namespace {

namespace fs = std::filesystem;
using murvtest::quote;
using murvtest::readFile;
using murvtest::runProgram;
using murvtest::TempDir;
using murvtest::writeFile;

const char* const programs[] = {"murvConverter", "murvZone", "murvPorosityMapper", "murvSolver", "murvPostProcess"};

TEST(StudyFolder, AFolderWhoseNameHoldsABackslashIsRefusedAndNoOtherIsTouched) {
  TempDir dir;
  // "case\b" beside "case/b": the mapping of separators would take the one for the other
  fs::create_directories(dir.path() / "case\\b");
  writeFile(dir.path() / "case/b/output/earlier.txt", "earlier results");
  writeFile(dir.path() / "x\\y/study/output/earlier.txt", "earlier results");
  for (const std::string& named : {std::string("case\\b"), std::string("x\\y/study")}) {
    const std::string arg = (dir.path() / named).string();
    for (const char* program : programs) {
      SCOPED_TRACE(std::string(program) + " " + arg);
      const auto r = runProgram(program, quote(arg));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_NE(r.err.find("Folder " + arg + " is refused: the name "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("holds a backslash"), std::string::npos);
    }
  }
  EXPECT_EQ(readFile(dir.path() / "case/b/output/earlier.txt"), "earlier results");
  EXPECT_EQ(readFile(dir.path() / "x\\y/study/output/earlier.txt"), "earlier results");
  EXPECT_FALSE(fs::exists(dir.path() / "case/b/log"));
  EXPECT_FALSE(fs::exists(dir.path() / "case\\b/log"));
  EXPECT_FALSE(fs::exists(dir.path() / "x/y"));

  // Run from inside such a folder, "." names it; a backslash that names no such folder is a
  // separator, as in the paths of a study.
  const auto inside = runProgram("murvPostProcess", ".", "cd " + quote((dir.path() / "case\\b").string()) + " && ");
  EXPECT_EQ(inside.err.find("is refused"), std::string::npos) << inside.err;
  EXPECT_TRUE(fs::is_directory(dir.path() / "case\\b/log"));
  fs::create_directories(dir.path() / "other/b");
  const auto separator = runProgram("murvPostProcess", quote((dir.path() / "other").string() + "\\b"));
  EXPECT_EQ(separator.err.find("is refused"), std::string::npos) << separator.err;
  EXPECT_TRUE(fs::is_directory(dir.path() / "other/b/log"));
}

// Example studies run once from their primary files to their results; each case works on a copy.
class StudyFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    studies = new TempDir;
    for (const char* name : {"dambreak", "dambreak_buildings"}) {
      const fs::path sim = studies->path() / name;
      murvtest::copyTree(fs::path(MURV_SOURCE_DIR) / "examples" / name, sim);
      for (const char* program : programs) {
        if (std::string(name) == "dambreak" && std::string(program) == "murvPorosityMapper") continue;
        const auto r = runProgram(program, quote(sim.string()));
        ASSERT_EQ(r.exit_code, 0) << name << " " << program << "\n" << r.err;
      }
    }
  }
  static void TearDownTestSuite() {
    delete studies;
    studies = nullptr;
  }
  // A copy of the solved example study.
  fs::path copy(const char* name) {
    const fs::path sim = dir.path() / name;
    murvtest::copyTree(studies->path() / name, sim);
    return sim;
  }
  static TempDir* studies;
  TempDir dir;
};
TempDir* StudyFiles::studies = nullptr;

// A fifo at a file's name would hold the program at its open for ever (the timeout ends such a
// run, which the exit code tells): it is refused at once, naming it.
TEST_F(StudyFiles, AFifoAtAFileNameIsRefusedNamingIt) {
  const struct {
    const char* study;
    const char* program;
    const char* file;
    bool hot_start;
  } cases[] = {
      {"dambreak", "murvConverter", "primary_files/input.conv", false},
      {"dambreak", "murvConverter", "primary_files/bc.txt", false},
      {"dambreak", "murvZone", "primary_files/input.zone", false},
      {"dambreak", "murvZone", "input/geometry.murv", false},
      {"dambreak_buildings", "murvPorosityMapper", "primary_files/input.pmap", false},
      {"dambreak_buildings", "murvPorosityMapper", "primary_files/buildings.txt", false},
      {"dambreak", "murvSolver", "input/input.solv", false},
      {"dambreak", "murvSolver", "input/hydro_boundary_time_series.txt", false},
      {"dambreak", "murvSolver", "input/probe_locations.txt", false},
      {"dambreak", "murvSolver", "input/geometry.murv", false},
      {"dambreak", "murvSolver", "input/friction_manning_map.txt", false},
      {"dambreak", "murvSolver", "input/ResultHydro_p0000d00h00m30s000.txt", true},
      // outputs a hot start keeps and writes on
      {"dambreak", "murvSolver", "output/ProbesTimeSeries.txt", true},
      {"dambreak", "murvSolver", "output/ResultBoundaryFluxes.txt", true},
      {"dambreak", "murvSolver", "output/ResultHydro.bin", true},
      {"dambreak", "murvPostProcess", "input/input.postproc", false},
      {"dambreak", "murvPostProcess", "output/ResultHydro.bin", false},
      {"dambreak", "murvSolver", "murvSolver.lock", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.file);
    const fs::path sim = copy(c.study);
    if (std::string(c.file) == "primary_files/bc.txt") fs::remove(sim / "input/geometry.murv");
    if (c.hot_start) {
      fs::copy_file(sim / "output/ResultHydro_p0000d00h00m30s000.txt",
                    sim / "input/ResultHydro_p0000d00h00m30s000.txt");
      writeFile(sim / "input/input.solv", readFile(sim / "input/input.solv") + "t_0 30\nhotstart_time 30\n");
    }
    fs::remove(sim / c.file);
    ASSERT_EQ(mkfifo((sim / c.file).c_str(), 0600), 0);
    const auto r = runProgram(c.program, quote(sim.string()), "timeout 60 ");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string shown = c.file;
    if (shown.find('/') != std::string::npos) shown[shown.find('/')] = '\\';
    EXPECT_NE(r.err.find(shown + " is a fifo (named pipe) where a regular file is expected"), std::string::npos)
        << r.err;
    fs::remove_all(sim);
  }
  // Post-processing only looks whether a solver holds the lock file: a fifo there holds none.
  const fs::path sim = copy("dambreak");
  ASSERT_EQ(mkfifo((sim / "murvSolver.lock").c_str(), 0600), 0);
  const auto r = runProgram("murvPostProcess", quote(sim.string()), "timeout 60 ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_fifo(sim / "murvSolver.lock"));
}

// A map that crosses from murvZone to the solver is checked for what it says it is: a map of
// more lines than the mesh has cells (a map of another mesh) and a header naming the columns in
// another order than they are read stop the run before output\ is touched.
TEST_F(StudyFiles, AMapOfAnotherMeshOrOfColumnsInAnotherOrderIsRefused) {
  const struct {
    const char* map;
    std::string (*spoil)(const std::string&);
    const char* message;
  } cases[] = {
      {"friction_manning_map.txt",
       [](const std::string& text) {
         // the header murvZone writes for the Block 4 line "friction_manning_map.txt alpha n_1 n_2"
         const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;
         return text.substr(0, third) + "alpha\tn_1\tn_2" + text.substr(text.find('\n', third));
       },
       "friction_manning_map.txt names the columns alpha n_1 n_2 in another order than they are read"},
      {"initial_conditions_map.txt",
       [](const std::string& text) {
         // the lines of a larger mesh after this one's 480
         std::string more = text;
         for (int k = 0; k < 12; ++k) more += "1\t0\t0\n";
         return more + "\n\n";
       },
       "initial_conditions_map.txt holds 492 element lines for 480 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    const fs::path sim = copy("dambreak");
    const fs::path map = sim / "input" / c.map;
    writeFile(map, c.spoil(readFile(map)));
    const std::string results = readFile(sim / "output/ResultHydro_p0000d00h01m00s000.txt");
    const auto r = runProgram("murvSolver", quote(sim.string()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(readFile(sim / "output/ResultHydro_p0000d00h01m00s000.txt"), results);
    fs::remove_all(sim);
  }
}

// Every file of a folder, by its path inside it, with its content.
std::map<std::string, std::string> folderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
  return files;
}

// The tools replace the geometry and the maps that a solver run reads: while a run holds the folder
// they are refused, naming its process, before they touch anything. A lock file left by a killed
// run is held by no process and does not count.
TEST_F(StudyFiles, TheToolsRefuseToReplaceTheInputsOfARunningSolver) {
  const fs::path sim = copy("dambreak_buildings");
  // the converter's next scenario: a mesh given anew
  writeFile(sim / "primary_files/input.conv", readFile(sim / "primary_files/input.conv") + "overwrite 1\n");
  const fs::path lock = sim / "murvSolver.lock";
  // This test holds the folder as a running solver would.
  ASSERT_EQ(mvPlatform::takeRunLock(lock.string()).result, mvPlatform::RunLock::taken);
  const auto before = folderFiles(sim);
  for (const char* program : {"murvConverter", "murvZone", "murvPorosityMapper"}) {
    SCOPED_TRACE(program);
    const auto r = runProgram(program, quote(sim.string()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("is in use by a murvSolver run (process " + std::to_string(getpid()) +
                         " ) (lock file murvSolver.lock): " + program + " would replace files that the run reads"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::string("Nothing was changed; run ") + program + " again once the run has ended"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(folderFiles(sim) == before);
  }
  mvPlatform::releaseRunLock();

  writeFile(lock, "999999\n");
  for (const char* program : {"murvConverter", "murvZone", "murvPorosityMapper"}) {
    const auto r = runProgram(program, quote(sim.string()));
    EXPECT_EQ(r.exit_code, 0) << program << "\n" << r.err;
  }
}

}  // namespace
