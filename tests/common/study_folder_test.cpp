// What the programs take for the study folder and its files: the folder named and no other,
// and only regular files read or written, each program run on a copy of an example study.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/mvPlatform.h"
#include "common/mvProgram.h"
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
      // every program holds the folder through its lock file
      {"dambreak", "murvSolver", "murvSolver.lock", false},
      {"dambreak", "murvZone", "murvSolver.lock", false},
      {"dambreak", "murvPostProcess", "murvSolver.lock", false},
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
  ASSERT_EQ(mvProgram::holdFolder(sim.string(), "murvSolver").result, mvPlatform::RunLock::taken);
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

namespace {

// Every program holds the folder while it runs: one whose files meet those of the program holding
// it (one writes what the other reads or writes: the geometry, the maps of input\, the results of
// output\) is refused at its start, naming that program and its process, and changes nothing;
// two whose files do not meet run together. A holder that was killed holds nothing.
TEST_F(StudyFiles, AProgramBesideAnotherWhoseFilesMeetIsRefusedNamingIt) {
  const struct {
    const char* first;   // held at its first step that changes the folder, the folder held
    const char* second;  // started meanwhile
    const char* reason;  // empty: both run
  } cases[] = {
      {"murvZone", "murvSolver", "would read files that the run is writing"},
      {"murvSolver", "murvPorosityMapper",
       "would replace files that the run reads, and its results would match neither"},
      {"murvSolver", "murvPostProcess", "would read files that the run is writing"},
      {"murvPostProcess", "murvSolver", "would replace files that the run reads, and its results would match neither"},
      {"murvConverter", "murvPostProcess", "would read files that the run is writing"},
      {"murvPorosityMapper", "murvZone", "would write files that the run is writing"},
      {"murvPostProcess", "murvPostProcess", "would write the files that the run writes"},
      {"murvZone", "murvPostProcess", ""},
  };
  const fs::path sim = copy("dambreak_buildings");
  writeFile(sim / "primary_files/input.conv", readFile(sim / "primary_files/input.conv") + "overwrite 1\n");
  const fs::path lock = sim / "murvSolver.lock";
  const fs::path until = dir.path() / "go";
  const fs::path trace = dir.path() / "steps.txt";
  const fs::path output = dir.path() / "first.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    fs::remove(until);
    fs::remove(trace);
    const pid_t first =
        murvtest::startProgramHeldAt(c.first, sim.string(), 1, until.string(), trace.string(), output.string());
    const auto before = folderFiles(sim);
    const auto r = runProgram(c.second, quote(sim.string()));
    if (*c.reason != '\0') {
      EXPECT_EQ(r.exit_code, 1);
      const std::string by = std::string(c.first) == c.second ? "another " : "a ";
      EXPECT_NE(r.err.find("is in use by " + by + c.first + " run (process " + std::to_string(first) +
                           " ) (lock file murvSolver.lock): " + c.second + " " + c.reason),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(std::string("Nothing was changed; run ") + c.second + " again once the run has ended"),
                std::string::npos)
          << r.err;
      EXPECT_TRUE(folderFiles(sim) == before);
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    EXPECT_EQ(murvtest::finishHeldProgram(first, until.string()), 0) << readFile(output);
    EXPECT_FALSE(fs::exists(lock));
  }
  // a second solver run, with the line it has always given
  fs::remove(until);
  fs::remove(trace);
  const pid_t solver =
      murvtest::startProgramHeldAt("murvSolver", sim.string(), 1, until.string(), trace.string(), output.string());
  const auto second = runProgram("murvSolver", quote(sim.string()));
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find("is in use by another murvSolver run (process " + std::to_string(solver) + " )"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(murvtest::finishHeldProgram(solver, until.string()), 0) << readFile(output);

  // Killed while they hold the folder: the next runs go on. The solver's next run is told that
  // the run before it did not end.
  ASSERT_NE(murvtest::runProgramKilledAt("murvSolver", quote(sim.string()), 1).exit_code, 0);
  ASSERT_NE(murvtest::runProgramKilledAt("murvZone", quote(sim.string()), 1).exit_code, 0);
  const auto zone = runProgram("murvZone", quote(sim.string()));
  EXPECT_EQ(zone.exit_code, 0) << zone.err;
  const auto next = runProgram("murvSolver", quote(sim.string()));
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_NE(next.err.find("The lock file murvSolver.lock of an earlier run that did not end (process"),
            std::string::npos)
      << next.err;
  EXPECT_FALSE(fs::exists(lock));
}

// The maps of murvZone's set, by name, with their content.
const char* const zone_maps[] = {"friction_manning_map.txt", "initial_conditions_map.txt", "Boussinesq_map.txt"};
std::vector<std::string> zoneMaps(const fs::path& sim) {
  std::vector<std::string> maps;
  for (const char* name : zone_maps) maps.push_back(readFile(sim / "input" / name));
  return maps;
}

// The step of a traced run that renames the temporary of its `n`-th map (from 1) onto its name.
std::uint64_t mapRenameStep(const fs::path& trace, int n) {
  std::istringstream in(readFile(trace));
  for (std::string line; std::getline(in, line);)
    if (line.find("\trename\t") != std::string::npos && line.find("_map.txt.tmp -> ") != std::string::npos && --n == 0)
      return std::stoull(line);
  return 0;
}

// A zoning stopped between its renames is completed only from the temporaries its record names:
// with one removed, the set cannot be completed; the mapper and the solver refuse, naming
// murvZone, and murvZone writes its whole set again. A record that gained blank lines (opened and
// saved by hand) is read as it was; one that cannot be read at all is written again by murvZone.
TEST_F(StudyFiles, AMapSetIsCompletedOnlyFromItsOwnTemporaries) {
  const fs::path sim = copy("dambreak_buildings");
  const fs::path record = sim / "input" / "murvZone_maps.pending";
  const std::vector<std::string> earlier = zoneMaps(sim);
  const fs::path zone = sim / "primary_files" / "input.zone";
  std::string changed = readFile(zone);
  changed.replace(changed.find("h    1.0"), 8, "h    2.0");
  changed.replace(changed.find("n_1  0.035"), 10, "n_1  0.045");
  changed.replace(changed.find("beta   1"), 8, "beta   2");
  writeFile(zone, changed);
  const fs::path trace = dir.path() / "steps.txt";
  ASSERT_EQ(murvtest::runProgramKilledAt("murvZone", quote(sim.string()), 0, trace.string()).exit_code, 0);
  const std::vector<std::string> next = zoneMaps(sim);
  for (std::size_t m = 0; m < next.size(); ++m) ASSERT_NE(next[m], earlier[m]) << zone_maps[m];
  const std::uint64_t first_rename = mapRenameStep(trace, 1);
  const std::uint64_t second_rename = mapRenameStep(trace, 2);
  ASSERT_GT(first_rename, 0u);
  ASSERT_GT(second_rename, first_rename);
  auto stopBetweenRenames = [&](std::uint64_t step) {
    for (std::size_t m = 0; m < earlier.size(); ++m) writeFile(sim / "input" / zone_maps[m], earlier[m]);
    ASSERT_NE(murvtest::runProgramKilledAt("murvZone", quote(sim.string()), step).exit_code, 0);
    ASSERT_TRUE(fs::exists(record));
  };

  // the friction map renamed, the two other temporaries removed by hand
  stopBetweenRenames(second_rename);
  fs::remove(sim / "input" / "initial_conditions_map.txt.tmp");
  fs::remove(sim / "input" / "Boussinesq_map.txt.tmp");
  const std::vector<std::string> mixed = zoneMaps(sim);
  ASSERT_EQ(mixed[0], next[0]);
  const auto mapper = runProgram("murvPorosityMapper", quote(sim.string()));
  EXPECT_EQ(mapper.exit_code, 1);
  EXPECT_NE(mapper.err.find("the temporary of input\\initial_conditions_map.txt is gone, so that set cannot be "
                            "completed"),
            std::string::npos)
      << mapper.err;
  EXPECT_NE(mapper.err.find("Nothing was changed; run murvZone again, which writes them all again"), std::string::npos)
      << mapper.err;
  EXPECT_EQ(mapper.err.find("take their names"), std::string::npos) << mapper.err;
  EXPECT_TRUE(zoneMaps(sim) == mixed);
  EXPECT_TRUE(fs::exists(record));
  EXPECT_EQ(runProgram("murvSolver", quote(sim.string())).exit_code, 1);
  auto rerun = runProgram("murvZone", quote(sim.string()));
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_NE(rerun.err.find("murvZone writes its maps again"), std::string::npos) << rerun.err;
  EXPECT_TRUE(zoneMaps(sim) == next);
  EXPECT_FALSE(fs::exists(record));

  // a record that gained blank lines, every temporary there: the mapper completes it
  stopBetweenRenames(first_rename);
  writeFile(record, "\n" + readFile(record) + "\n  \n");
  const auto completed = runProgram("murvPorosityMapper", quote(sim.string()));
  EXPECT_EQ(completed.exit_code, 0) << completed.err;
  EXPECT_NE(completed.err.find("the 3 map(s) of that run now all take their names"), std::string::npos)
      << completed.err;
  EXPECT_TRUE(zoneMaps(sim) == next);
  EXPECT_FALSE(fs::exists(record));

  // a record that cannot be read: murvZone, whose set it is, writes the set again
  stopBetweenRenames(second_rename);
  writeFile(record, readFile(record) + "not a line of a record\n");
  for (const char* refused : {"murvSolver", "murvPorosityMapper"}) {
    const auto r = runProgram(refused, quote(sim.string()));
    EXPECT_EQ(r.exit_code, 1) << refused;
    EXPECT_NE(r.err.find("Run murvZone again, which writes them all again"), std::string::npos) << r.err;
  }
  rerun = runProgram("murvZone", quote(sim.string()));
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_NE(rerun.err.find("input\\murvZone_maps.pending of maps written together cannot be read"), std::string::npos)
      << rerun.err;
  EXPECT_TRUE(zoneMaps(sim) == next);
  EXPECT_FALSE(fs::exists(record));
  for (const auto& entry : fs::directory_iterator(sim / "input")) EXPECT_NE(entry.path().extension(), ".tmp");
}

}  // namespace
