/*
 * Tests how murvPostProcess reads its parameters: each mvPostProcessParam setter on its own, then
 * whole input.postproc files and the command line through the program. A setter returns true when
 * it refuses a value and writes the reason to the error stream; writeLog writes every key back to
 * log\input.postproc as a tab-separated key and value. The whole-file tests check the echoed
 * defaults, key case and repeats, the reporting of every fault before the run stops, and the
 * program's arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "murvPostProcess/mvPostProcessParam.h"
#include "postTestUtil.h"

namespace {

namespace fs = std::filesystem;
using posttest::Study;

// Every value a setter accepts or refuses, with what it stores and the lines it writes.
struct SetterCase {
  const char* key;
  const char* value;
  // True when the setter must return true, that is, refuse the value.
  bool refused;
  const char* stored;  // the echo line of the key after the value, when accepted
  const char* lines;   // a part of the error lines when refused
};

// Word values are stored in lower case (BIN, ResultTime, ALL, Total); h_min is echoed in
// scientific form with 15 decimals; nan, inf and a decimal comma are refused.
const SetterCase setter_cases[] = {
    {"compute_max", "1", false, "compute_max\t1", ""},
    {"compute_max", "0", false, "compute_max\t0", ""},
    {"compute_max", "1.5", true, "", "value '1.5' is not a whole number"},
    {"compute_max", "2", true, "", "  unallowed value for parameter 'compute_max' 2 \n"},
    {"compute_max", "yes", true, "", "    - 1\tcompute the maximums"},
    {"first_submersion", "1", false, "first_submersion\t1", ""},
    {"first_submersion", "-1", true, "", "    - 0\tno computation of first submersion date"},
    {"h_min", "0", false, "h_min\t0.000000000000000e+00", ""},
    {"h_min", "0.25", false, "h_min\t2.500000000000000e-01", ""},
    {"h_min", "-0.5", true, "", "    'h_min' should be positive"},
    {"h_min", "abc", true, "", "value 'abc' is not a number"},
    {"h_min", "nan", true, "", "  unallowed value for parameter 'h_min' nan"},
    // a decimal comma would be read as its integer part
    {"h_min", "0,5", true, "", "decimal comma in the number 0,5 (write a decimal point)"},
    {"compute_max", "1,0", true, "", "  unallowed value for parameter 'compute_max' 1,0"},
    {"h_min", "inf", true, "", "    'h_min' should be positive"},
    {"input_format", "BIN", false, "input_format\tbin", ""},
    {"input_format", "txt", false, "input_format\ttxt", ""},
    {"input_format", "text", true, "", "    'bin'\t use binary output to compute max"},
    {"input_max", "ResultTime", false, "input_max\tresulttime", ""},
    {"input_max", "resulthydro", false, "input_max\tresulthydro", ""},
    {"input_max", "hydro", true, "", "  invalid value for parameter 'input_max' hydro"},
    {"input_submersion", "ALL", false, "input_submersion\tall", ""},
    {"input_submersion", "none", true, "",
     "    'resulthydro'\t Compute the submersion maps for ResultHydro**.txt files only"},
    {"submersion_durations", "Total", false, "submersion_durations\ttotal", ""},
    {"submersion_durations", "max", false, "submersion_durations\tmax", ""},
    {"submersion_durations", "some", true, "", "    'all'\t compute both the maximum and total submersion durations"},
};

// Any key not matched falls through to setSubmersionDurations, so every key in the table must be
// one of these seven.
bool callSetter(mvPostProcessParam& p, const std::string& key, const std::string& value) {
  if (key == "compute_max") return p.setcomputeMax(value);
  if (key == "first_submersion") return p.setFirstSubmersion(value);
  if (key == "h_min") return p.setHmin(value);
  if (key == "input_format") return p.setInputFormat(value);
  if (key == "input_max") return p.setInputMax(value);
  if (key == "input_submersion") return p.setInputSubmersion(value);
  return p.setSubmersionDurations(value);
}

TEST(PostProcessParam, SettersAcceptAndRefuseAsListed) {
  Study study(1, {});
  mvIO io(study.str());
  // The log folder must exist before writeLog writes the echo file.
  fs::create_directories(study.path("log\\"));
  for (const SetterCase& c : setter_cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    // A fresh parameter object per case, so no earlier case's value reaches the echo.
    mvPostProcessParam p(&io);
    testing::internal::CaptureStderr();
    const bool refused = callSetter(p, c.key, c.value);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, c.refused);
    if (c.refused) {
      EXPECT_NE(err.find(c.lines), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
      // writeLog rewrites the echo with every key; the case's line must be among them.
      p.writeLog();
      EXPECT_NE(study.file("log\\input.postproc").find(std::string(c.stored) + "\n"), std::string::npos);
    }
  }
}

TEST(PostProcessProgram, DefaultsAreEchoedAndNothingIsComputed) {
  Study study(2, {"water_depth"});
  // Only a comment, a blank line and a "====" line: all are skipped, so every key keeps its
  // default.
  study.params("# nothing but comments\n\n==== section\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // a run that writes no table says so, and why
  EXPECT_NE(r.err.find("[Warn] input\\input.postproc is empty or holds only comments: every key keeps its default, "
                       "and asks for nothing to compute (compute_max 0, first_submersion 0, submersion_durations "
                       "none): no table is written"),
            std::string::npos)
      << r.err;
  // The echo lists all seven keys in a fixed order with their defaults.
  EXPECT_EQ(study.file("log\\input.postproc"),
            "compute_max\t0\nfirst_submersion\t0\nh_min\t1.000000000000000e-02\ninput_format\ttxt\n"
            "input_max\tall\ninput_submersion\tall\nsubmersion_durations\tnone\n");
  EXPECT_FALSE(fs::exists(study.path(mvFile::output_map_max_file)));
  EXPECT_FALSE(fs::exists(study.path(mvFile::output_map_submersion_durations)));
  const std::string log = study.file(mvFile::log_postprocess_file);
  // MURV_VERSION is a macro, joined to the string literals at compile time.
  EXPECT_NE(log.find("[Info] Version :  " MURV_VERSION " \n[Info] Command line: "), std::string::npos) << log;
  EXPECT_NE(log.find("[Info] Simulation folder:  " + study.str() + "\\ \n[Info] Importing post process"),
            std::string::npos)
      << log;
}

TEST(PostProcessProgram, KeysAreCaseFreeAndTheLastLineOfAKeyWins) {
  Study study(2, {"water_depth"});
  // Upper-case keys and values with CR LF ends; compute_max is given twice, and the second value,
  // 0, is kept.
  study.params("COMPUTE_MAX 1\r\ncompute_max 0\r\nInput_Format BIN\r\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string echo = study.file("log\\input.postproc");
  EXPECT_NE(echo.find("compute_max\t0\n"), std::string::npos);
  // keys given, none that computes: the warning leaves the file's emptiness out
  EXPECT_NE(r.err.find("[Warn] input\\input.postproc asks for nothing to compute"), std::string::npos) << r.err;
  EXPECT_NE(echo.find("input_format\tbin\n"), std::string::npos);
}

TEST(PostProcessProgram, FaultsOfTheParameterFileAreReportedForTheWholeFile) {
  Study study(2, {"water_depth"});
  // A negative h_min, a blank line, a line with leading spaces, an unallowed value and an unknown
  // key: each fault is reported before the run stops.
  study.params("h_min -0.5\n\n  compute_max 1\ncompute_max 2\nthe_solver_key 3\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("unallowed value for parameter 'h_min' -0.5"), std::string::npos);
  // Leading spaces are not trimmed: they split the line into more than a name and a value.
  EXPECT_NE(r.err.find("  line 3 is misformatted:   compute_max 1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("    expected 2 elements : 1 parameter name and 1 parameter value \n"
                       "[Err.]     in line 3 of input\\input.postproc :   compute_max 1 "
                       "\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("unallowed value for parameter 'compute_max' 2"), std::string::npos);
  EXPECT_NE(r.err.find("  - Line 5 Unknown parameter: the_solver_key"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  Unallowed value(s) in parameter file"), std::string::npos);
  EXPECT_NE(r.err.find("src\\murvPostProcess\\mvPostProcessParam readInputFile 167"), std::string::npos);
  EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos);
  // A refused file leaves no echo behind.
  EXPECT_FALSE(fs::exists(study.path("log\\input.postproc")));
}

TEST(PostProcessProgram, AMissingParameterFileIsFatal) {
  Study study(2, {"water_depth"});
  const murvtest::RunResult r = study.run("murvPostProcess");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("  Unable to open: input\\input.postproc"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("src\\murvPostProcess\\mvPostProcessParam readInputFile 100"), std::string::npos);
}

TEST(PostProcessProgram, CommandLine) {
  // With no argument the usage line comes first in the error stream and the exit code is 1.
  murvtest::RunResult r = murvtest::runProgram("murvPostProcess", "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "murvPostProcess should receive exactly 1 parameter, received 0.\n");
  EXPECT_NE(r.err.find("    the path of the simulation folder (containing the 'primary_files' folder)\n"),
            std::string::npos);
  r = murvtest::runProgram("murvPostProcess", "a b");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(" received 2.\n"), std::string::npos);

  // -h prints the help to standard output and exits with 0.
  r = murvtest::runProgram("murvPostProcess", "-h");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.substr(0, 17), "\nDESCRIPTION :\n  ");
  EXPECT_NE(r.out.find("CREATED FILES :\n  ['output/ResultHydro_Max.txt' and 'output/ResultHydro_DateOfMax.txt'] "
                       "and/or SubmersionDurations.txt\n"),
            std::string::npos);
  r = murvtest::runProgram("murvPostProcess", "--version");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "MURV version " MURV_VERSION "\n");

  // -help is not an option, so it is taken as the folder path and refused.
  r = murvtest::runProgram("murvPostProcess", "-help");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Folder -help does not exist\nUse option -h or --help to display option menu\n");
}

}  // namespace
