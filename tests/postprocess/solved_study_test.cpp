#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "common/mvFile.h"
#include "common/mvIOBinaryResult.h"
#include "common/mvPlatform.h"
#include "common/mvProgram.h"
#include "studyFolder.h"

namespace {

namespace fs = std::filesystem;
using murvtest::StudyFolder;

// The channel of tests/data/postprocess/solved, run once by the converter and the solver:
// t_max 30 s, maps at 0, 10, 20 and 30 s, an extraction-time map at 12 s, the binary file.
class SolvedStudy : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    solved = new StudyFolder({murvtest::testData("postprocess/solved")});
    ASSERT_EQ(solved->run("murvConverter").exit_code, 0);
    ASSERT_EQ(solved->run().exit_code, 0);
  }
  static void TearDownTestSuite() {
    delete solved;
    solved = nullptr;
  }
  static StudyFolder* solved;
};
StudyFolder* SolvedStudy::solved = nullptr;

const char* const map_20s = "output\\ResultHydro_p0000d00h00m20s000.txt";
const char* const map_0s = "output\\ResultHydro_p0000d00h00m00s000.txt";

// Replaces field `column` (from 0) of line `line` (from 1) of a tab-separated map.
void setField(const fs::path& file, int line, int column, const std::string& text) {
  std::string s = murvtest::readFile(file);
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) at = s.find('\n', at) + 1;
  for (int c = 0; c < column; ++c) at = s.find('\t', at) + 1;
  s.replace(at, s.find('\t', at) - at, text);
  murvtest::writeFile(file, s);
}

// Writes `value` over variable `variable` (from 1 after the bottom elevation) of cell `cell` in
// record `record` (from 1) of the binary result file; without a cell, over the record's time.
void setBinaryValue(const fs::path& file, std::size_t record, std::size_t cell, std::size_t variable, double value,
                    bool time = false) {
  mvBinaryResultReader bin;
  ASSERT_TRUE(bin.open(file.string()));
  std::vector<double> x, y, zb;
  std::vector<std::string> names;
  ASSERT_TRUE(bin.readHeader(x, y, zb, names));
  const std::uint64_t header = fs::file_size(file) - bin.left();
  const std::uint64_t offset =
      header + (record - 1) * bin.recordBytes() + (time ? 0 : 8 + 8 * (cell * bin.valuesPerCell() + variable));
  std::string s = murvtest::readFile(file);
  std::memcpy(&s[offset], &value, 8);
  murvtest::writeFile(file, s);
}

void setBinaryTime(const fs::path& file, std::size_t record, double time) {
  setBinaryValue(file, record, 0, 0, time, true);
}

struct RunCase {
  const char* name;
  const char* params;  // lines added to the study's input.postproc
  std::function<void(const StudyFolder&)> alter;
  int exit_code;
  std::string message;  // a part of the console output; a warning when the run ends with 0
};

// Results of a run that did not end, results no table may be made from, and a parameter file
// with an unknown key, in the folder as the solver left it. A run that ends with 0 writes its
// three tables with at most the one warning expected; a run that ends with 1 writes none.
TEST_F(SolvedStudy, WhatTheResultsAreIsSaidOrTheRunIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RunCase cases[] = {
      {"complete run", "", [](const StudyFolder&) {}, 0, ""},
      // a file left by a killed run is held by no process: nothing is running
      {"lock file of a killed run", "", [](const StudyFolder& d) { d.write("murvSolver.lock", "999999\n"); }, 0, ""},
      {"last map missing", "",
       [](const StudyFolder& d) { fs::remove(d.path("output\\ResultHydro_p0000d00h00m30s000.txt")); }, 0,
       "The result maps of output\\ end at time 20 before t_max 30 of input\\input.solv : the run was stopped "
       "or failed"},
      {"only the first map", "",
       [](const StudyFolder& d) {
         for (const char* t : {"10", "20", "30"})
           fs::remove(d.path(std::string("output\\ResultHydro_p0000d00h00m") + t + "s000.txt"));
       },
       0, "The result maps of output\\ end at time 0 before t_max 30"},
      // its results are still being written: no table is made of them
      {"solver still running", "", [](const StudyFolder&) {}, 1,
       "is in use by a murvSolver run (process " + std::to_string(::getpid()) +
           " ) (lock file murvSolver.lock): murvPostProcess would read files that the run is writing \n[Err.]   "
           "Nothing was changed; run murvPostProcess again once the run has ended"},
      {"nan depth in a text map", "", [](const StudyFolder& d) { setField(d.path(map_20s), 5, 3, "nan"); }, 1,
       "  Value nan of water_depth for cell 3 in file output\\ResultHydro_p0000d00h00m20s000.txt line 5 is not a "
       "finite number"},
      {"-inf discharge in a text map", "", [](const StudyFolder& d) { setField(d.path(map_20s), 41, 6, "-inf"); }, 1,
       "  Value -inf of unit_discharge_norm for cell 39 in file output\\ResultHydro_p0000d00h00m20s000.txt line 41"},
      {"Infinity bottom level in the first map", "",
       [](const StudyFolder& d) { setField(d.path(map_0s), 2, 2, "Infinity"); }, 1,
       "  Value Infinity of zb for cell 0 in file output\\ResultHydro_p0000d00h00m00s000.txt line 2"},
      {"nan depth in a binary record", "input_format bin\n",
       [nan](const StudyFolder& d) { setBinaryValue(d.path(mvFile::output_map_binary_file), 3, 7, 1, nan); }, 1,
       "  Value nan of water_depth for cell 7 in record 3 (time 20 ) of file output\\ResultHydro.bin is not a "
       "finite number"},
      // a damaged record time would make every duration and date nan, or pass for a later state
      {"nan time of a binary record", "input_format bin\n",
       [nan](const StudyFolder& d) { setBinaryTime(d.path(mvFile::output_map_binary_file), 3, nan); }, 1,
       "  Truncated or corrupted file output\\ResultHydro.bin ( record time ) \n[Err.] "
       "  record 3 holds the time nan : not a number of seconds"},
      {"binary record time going back", "input_format bin\n",
       [](const StudyFolder& d) { setBinaryTime(d.path(mvFile::output_map_binary_file), 3, 5.0); }, 1,
       "  record 3 holds the time 5 s, before the time 10 s of record 2 : times go forward"},
      {"unknown key", "compute_maximum 1\n", [](const StudyFolder&) {}, 1,
       "  - Line 8 Unknown parameter: compute_maximum \n[Err.]     in line 8 "
       "of input\\input.postproc : compute_maximum 1"},
  };
  const std::string tables[] = {mvFile::output_map_max_file, mvFile::output_map_max_date_file,
                                mvFile::output_map_submersion_durations};
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StudyFolder dir({solved->path()});
    dir.write("input/input.postproc", dir.file("input/input.postproc") + c.params);
    c.alter(dir);
    const bool running = std::string(c.name) == "solver still running";
    if (running) {
      ASSERT_EQ(mvProgram::holdFolder(dir.str(), "murvSolver").result, mvPlatform::RunLock::taken);
    }
    const murvtest::RunResult r = dir.run("murvPostProcess");
    if (running) mvPlatform::releaseRunLock();

    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    for (const std::string& t : tables) EXPECT_EQ(fs::exists(dir.path(t)), c.exit_code == 0) << t;
    // refused parameters are not echoed either, nor those of a run refused at its start
    EXPECT_EQ(dir.has("log/input.postproc"), std::string(c.name) != "unknown key" && !running);
    if (c.exit_code == 0) {
      // said once, though both computations read the results
      const std::size_t warning = r.err.find("[Warn]");
      EXPECT_EQ(warning == std::string::npos, c.message.empty()) << r.err;
      if (warning != std::string::npos) {
        EXPECT_EQ(r.err.find("[Warn]", warning + 1), std::string::npos) << r.err;
      }
    } else {
      EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos) << r.err;
    }
  }
}

// Every file of the folder with its content, for a run that must change nothing.
std::map<std::string, std::string> folderContent(const fs::path& root) {
  std::map<std::string, std::string> content;
  for (const auto& e : fs::recursive_directory_iterator(root))
    content[fs::relative(e.path(), root).generic_string()] = e.is_regular_file() ? murvtest::readFile(e.path()) : "/";
  return content;
}

// A hot start stopped while it set the earlier run aside leaves output\ partly moved and cut, with
// its record: the tables would mix what is left of the earlier run with nothing of the next, so
// the post-processing is refused before anything is written; the record's temporary alone (a
// record not yet written whole, nothing moved) and no record post-process as before.
TEST_F(SolvedStudy, ResultsPartlySetAsideByAStoppedHotStartAreRefused) {
  const std::string record =
      "# murvSolver: a hot start sets the files of an earlier run aside; while this file stands, the next hot start "
      "finishes it\nfolder\toutput\\earlier_run\\\nt_0\t10\nmove\tResultHydro_p0000d00h00m20s000.txt\tmap\n"
      "move\tResultHydro_p0000d00h00m30s000.txt\tmap\n";
  const std::string pid = std::to_string(::getpid());
  const struct {
    const char* what;
    const char* file;  // where the record lies, from output\ (none: no record)
    bool running;      // a live solver holds the folder
    int exit_code;
    std::string said;
  } cases[] = {
      {"record stands", "earlier_run.pending", false, 1,
       "[Err.] A hot start was stopped while it set the files of the run before it aside (output\\earlier_run.pending "
       "stands): the results in output\\ are partly moved or cut, and murvPostProcess would read part of the earlier "
       "run \n[Err.]   Nothing was written; run the hot start (murvSolver) again, which finishes setting the earlier "
       "run aside, then run murvPostProcess again"},
      {"record stands beside a live solver", "earlier_run.pending", true, 1,
       "is in use by a murvSolver run (process " + pid +
           " ) (lock file murvSolver.lock): murvPostProcess would read files that the run is writing \n[Err.]   "
           "Nothing was changed; run murvPostProcess again once the run has ended"},
      {"record not written whole", "earlier_run.pending.tmp", false, 0, ""},
      {"no record", nullptr, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StudyFolder dir({solved->path()});
    // stopped after the first of the two later maps went into the folder
    fs::create_directories(dir.path("output/earlier_run"));
    fs::rename(dir.path("output\\ResultHydro_p0000d00h00m20s000.txt"),
               dir.path("output/earlier_run/ResultHydro_p0000d00h00m20s000.txt"));
    if (c.file) dir.write(std::string("output/") + c.file, record);
    if (c.running) {
      ASSERT_EQ(mvProgram::holdFolder(dir.str(), "murvSolver").result, mvPlatform::RunLock::taken);
    }
    const auto before = folderContent(dir.path());
    const murvtest::RunResult r = dir.run("murvPostProcess");
    const auto after = folderContent(dir.path());
    if (c.running) mvPlatform::releaseRunLock();
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 1) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos) << r.err;
      EXPECT_TRUE(after == before);
    } else {
      EXPECT_TRUE(dir.has(mvFile::output_map_max_file));
      EXPECT_TRUE(dir.has(mvFile::log_postprocess_file));
    }
  }
}

}  // namespace
