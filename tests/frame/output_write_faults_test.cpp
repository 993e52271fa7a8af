#include <gtest/gtest.h>

#include <string>

#include "testUtil.h"

namespace {

namespace fs = std::filesystem;

// The small study converted as a user converts it, then the solver run on a disk that fills
// up while it writes one of its output files.
class FullDiskRun {
 public:
  FullDiskRun() {
    murvtest::copyTree(fs::path(MURV_TEST_DATA_DIR) / "frame" / "run", dir.path());
    const murvtest::RunResult conv = murvtest::runProgram("murvConverter", murvtest::quote(dir.str()));
    EXPECT_EQ(conv.exit_code, 0) << conv.err;
  }
  murvtest::RunResult run(const std::string& failingFile) {
    return murvtest::runProgramOnFullDisk("murvSolver", murvtest::quote(dir.str()), failingFile);
  }
  fs::path output(const std::string& name) const { return dir.path() / "output" / name; }

 private:
  murvtest::TempDir dir;
};

// A result map that cannot be written whole ends the run naming it, and leaves neither a cut
// map nor its temporary for a later program to read.
TEST(SolverWriteFaults, ResultMapIsWrittenWholeOrNotAtAll) {
  FullDiskRun study;
  const std::string map = "ResultHydro_p0000d00h00m10s000.txt";
  const murvtest::RunResult r = study.run("output/" + map + ".tmp:300");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find(map + " cannot be written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(study.output(map)));
  EXPECT_FALSE(fs::exists(study.output(map + ".tmp")));
  // The maps written before it are whole, and the series hold the records of the steps before
  // it (every 5 s: the last one just after 5 s), which waited in memory to be written in a block.
  EXPECT_TRUE(fs::exists(study.output("ResultHydro_p0000d00h00m00s000.txt")));
  for (const char* series : {"ResultBoundaryFluxes.txt", "ProbesTimeSeries.txt", "qsection.txt"}) {
    const std::string text = murvtest::readFile(study.output(series));
    const std::size_t last = text.rfind('\n', text.size() - 2);
    ASSERT_NE(last, std::string::npos) << series;
    const double time = std::stod(text.substr(last + 1));
    EXPECT_TRUE(time >= 5.0 && time < 10.0) << series << "\n" << text;
  }
}

// A series file that the disk cannot take ends the run naming it (it used to end with exit 0
// and a series cut after a few hundred bytes), at its header as well as at a later record.
TEST(SolverWriteFaults, SeriesFilesThatCannotBeWrittenEndTheRun) {
  struct Case {
    const char* file;
    const char* bytes;
  };
  const Case cases[] = {
      {"ProbesTimeSeries.txt", "0"},       {"ProbesTimeSeries.txt", "500"}, {"ResultBoundaryFluxes.txt", "0"},
      {"ResultBoundaryFluxes.txt", "300"}, {"qsection.txt", "0"},           {"qsection.txt", "300"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " after " + c.bytes + " bytes");
    FullDiskRun study;
    const murvtest::RunResult r = study.run(std::string("output/") + c.file + ":" + c.bytes);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("can't write file "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("output\\") + c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Fatal error occured"), std::string::npos) << r.err;
  }
}

}  // namespace
