// The programs under a limit on their address space (ulimit -v, as shared servers and batch
// queues set one): a study runs to its end under a limit a little above what it needs, and a
// limit too small ends a program with an error naming its step and the memory it asked for,
// exit code 1, never an abort, and with no temporary left in the study.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "frame/exampleChain.h"
#include "studyFolder.h"

namespace {

using namespace murvtest;

const char* const programs[] = {"murvConverter", "murvZone", "murvSolver", "murvPostProcess"};

std::string limited(std::uint64_t kib) { return "ulimit -v " + std::to_string(kib) + " && "; }

std::vector<std::string> temporaries(const StudyFolder& study) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(study.path()))
    if (entry.path().extension() == ".tmp") left.push_back(entry.path().string());
  return left;
}

TEST(MemoryLimit, StudyRunsUnderAModestLimit) {
  if (addressSanitizer) GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
  StudyFolder study({example("dambreak")});
  ASSERT_NO_FATAL_FAILURE(prepareExampleChain(study));
  // A quarter of a gigabyte: the heap once asked for 2 GiB at its first growth here.
  for (const char* program : programs) {
    const RunResult r = study.run(program, limited(256 * 1024));
    EXPECT_EQ(r.exit_code, 0) << program << "\n" << r.err;
  }
  EXPECT_TRUE(study.has("output/ResultHydro_Max.txt"));
}

// From a limit too small to load a program up to one it runs under (about 20 MiB here): each program either runs,
// or stops with the report of the shortage (exit code 1), or cannot be loaded at all.
TEST(MemoryLimit, ShortageIsReportedNeverAnAbort) {
  if (addressSanitizer) GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
  StudyFolder study({example("dambreak")});
  ASSERT_NO_FATAL_FAILURE(prepareExampleChain(study));
  const std::regex report(
      "Not enough memory while [a-z ]+: (murv[A-Za-z]+) asked for [0-9.]+ MiB \\(([0-9]+) bytes\\)"
      " more, holding [0-9.]+ MiB \\(([0-9]+) bytes\\), beyond the limit of [0-9.]+ MiB \\(([0-9]+) "
      "bytes\\) set on its address space \\(ulimit -v\\)");
  for (const char* program : programs) {
    int reports = 0, runs = 0;
    const std::string geometry = study.file("input/geometry.murv");
    for (const std::uint64_t mib : {6, 9, 12, 16, 18, 24, 32}) {
      const RunResult r = study.run(program, limited(mib * 1024));
      const std::string where = std::string(program) + " under " + std::to_string(mib) + " MiB\n" + r.err;
      // 127: the loader could not map the program and its libraries (the programs never end so).
      if (r.exit_code == 127) continue;
      ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << where;
      EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << where;
      EXPECT_TRUE(temporaries(study).empty()) << where;
      if (r.exit_code == 0) {
        ++runs;
        continue;
      }
      std::smatch m;
      ASSERT_TRUE(std::regex_search(r.err, m, report)) << where;
      EXPECT_EQ(m[1].str(), program);
      EXPECT_EQ(m[4].str(), std::to_string(mib * 1024 * 1024));
      // What it held when the request was refused and what it asked pass the limit (but for the
      // little the heap may hold free at its end), whatever the program freed before the report.
      const double asked = std::stod(m[2].str()), held = std::stod(m[3].str());
      EXPECT_GT(asked + held + (1 << 20), static_cast<double>(mib * 1024 * 1024)) << where;
      EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos) << where;
      ++reports;
      // The converter writes the geometry whole or not at all.
      EXPECT_EQ(study.file("input/geometry.murv"), geometry) << where;
      // A solver that stopped leaves no results for the post-processing: the next limit's run
      // starts from the complete ones again.
      if (std::string(program) == "murvSolver") {
        ASSERT_EQ(study.run("murvSolver").exit_code, 0);
      }
    }
    EXPECT_GT(reports, 0) << program << " never ran short between 6 and 32 MiB";
    EXPECT_GT(runs, 0) << program << " never ran between 6 and 32 MiB";
  }
}

// Every file of output\, by its path there.
std::map<std::string, std::string> outputFiles(const StudyFolder& study) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(study.path("output")))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), study.path("output")).string()] = readFile(entry.path());
  return files;
}

// The solver takes what its time loop needs before it empties output\: under any limit, a run
// short of memory leaves the earlier run's results whole (its maps, series and the tables
// post-processed from them), and one that runs writes the same results.
TEST(MemoryLimit, AShortageLeavesTheEarlierResultsWhole) {
  if (addressSanitizer) GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
  StudyFolder study({example("dambreak")});
  ASSERT_NO_FATAL_FAILURE(prepareExampleChain(study));
  const std::map<std::string, std::string> earlier = outputFiles(study);
  ASSERT_TRUE(earlier.count("ResultHydro_Max.txt"));
  int shortages = 0;
  for (std::uint64_t mib = 8; mib <= 40; mib += 2) {
    const RunResult r = study.run("murvSolver", limited(mib * 1024));
    const std::string where = "under " + std::to_string(mib) + " MiB\n" + r.err;
    if (r.exit_code == 127) continue;
    if (r.exit_code == 0) {
      // the run's own results, those of the post-processing aside
      for (const auto& [name, bytes] : outputFiles(study)) EXPECT_EQ(bytes, earlier.at(name)) << name << where;
      ASSERT_EQ(study.run("murvPostProcess").exit_code, 0);
      continue;
    }
    ASSERT_EQ(r.exit_code, 1) << where;
    ASSERT_NE(r.err.find("Not enough memory while"), std::string::npos) << where;
    ++shortages;
    EXPECT_EQ(outputFiles(study), earlier) << where;
  }
  EXPECT_GT(shortages, 0);
}

}  // namespace
