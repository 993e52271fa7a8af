/*
 * Tests how mvIO turns a simulation time into the stamp in result map names, and how it reads that
 * time back. computeFileNameFromTime appends the folder, root, stamp and ".txt" to the name it is
 * given. timeFromFileName reads the stamp that follows a known root. Stamps hold days, hours,
 * minutes, seconds and milliseconds, rounded to the millisecond with carries into the larger
 * fields. Names it cannot read end the process with exit code 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/mvFile.h"
#include "common/mvIO.h"

namespace {

// Offset 7 skips the 4 characters of the folder and separator plus the 3 of the root; the last 4
// characters are ".txt".
std::string stampOf(double t) {
  mvIO io("sim");
  std::string name = "R_p";
  io.computeFileNameFromTime(t, name);
  // "sim\" + root + stamp + ".txt"
  return name.substr(7, name.size() - 7 - 4);
}

// Each field is taken from the whole milliseconds: 3723.5 s is 3600 + 120 + 3 s and 500 ms, so it
// gives 01h02m03s500.
TEST(ResultTimeStamp, LayoutOfKnownTimes) {
  const struct {
    double t;
    const char* stamp;
  } cases[] = {
      {0.0, "0000d00h00m00s000"},
      {3723.5, "0000d01h02m03s500"},
      {86400.0, "0001d00h00m00s000"},
      {10000.0 * 86400.0 - 0.001, "9999d23h59m59s999"},
      {0.0005, "0000d00h00m00s000"},  // a half millisecond rounds down
      {0.0005001, "0000d00h00m00s001"},
      {0.4994, "0000d00h00m00s499"},
      // The millisecond carries into seconds, minutes, hours and days.
      {59.9996, "0000d00h01m00s000"},
      {3599.9999, "0000d01h00m00s000"},
      {86399.9995001, "0001d00h00m00s000"},
      {86400.0 - 1e-12, "0001d00h00m00s000"},
      // Beyond 9999 days the day field grows.
      {10000.0 * 86400.0 + 61.25, "10000d00h01m01s250"},
  };
  for (const auto& c : cases) EXPECT_EQ(stampOf(c.t), c.stamp) << "t = " << c.t;
}

// The folder is always joined with a backslash, even under a POSIX path; the root constants bring
// their own input or output subfolder; the label overload puts the label just before ".txt".
TEST(ResultTimeStamp, FullNamesWithAndWithoutLabel) {
  mvIO io("/tmp/case");
  std::string name = mvFile::output_hydro_map_file_root;
  io.computeFileNameFromTime(86400.0, name);
  EXPECT_EQ(name, "/tmp/case\\output\\ResultHydro_p0001d00h00m00s000.txt");
  name = mvFile::output_extraction_time_file_root;
  io.computeFileNameFromTime(86400.0, "_peak", name);
  EXPECT_EQ(name, "/tmp/case\\output\\ResultTime_p0001d00h00m00s000_peak.txt");
  name = mvFile::input_hydro_map_file_root;
  io.computeFileNameFromTime(3723.5, name);
  EXPECT_EQ(name, "/tmp/case\\input\\ResultHydro_p0000d01h02m03s500.txt");
}

// The stamp starts one character after a ResultHydro_ or ResultTime_ root; anything after the
// milliseconds, including a missing ".txt", is ignored.
TEST(ResultTimeStamp, TimeReadFromNames) {
  const struct {
    const char* name;
    double t;
  } cases[] = {
      {"ResultHydro_p0000d01h02m03s500.txt", 3723.5},
      {"ResultTime_p0001d00h00m00s000_anything.txt", 86400.0},
      {"ResultHydro_X0000d01h02m03s500.txt", 3723.5},  // the character after the root is free
      {"ResultHydro_p9999d23h59m59s999.txt", 10000.0 * 86400.0 - 0.001},
      {"ResultHydro_p10000d00h01m01s250.txt", 10000.0 * 86400.0 + 61.25},
      {"ResultHydro_p0000d00h00m00s000", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(mvIO::timeFromFileName(c.name), c.t) << c.name;
}

// name.substr(2) drops "f" and the separator. The expected milliseconds use the same rounding:
// 0.9995001 gives floor(999.5001 + 0.499999) = 1000, and 0.0004999 gives 0, so the time read back
// is never more than half a millisecond off.
TEST(ResultTimeStamp, RoundTripGivesTimeRoundedToMillisecond) {
  mvIO io("f");
  const double times[] = {0.0,           0.001,     0.0004999,   0.9994,        0.9995001,           1.9999,
                          59.99951,      3599.9996, 86399.99961, 123456.789012, 7.0 * 86400.0 + 0.5, 863999999.9991,
                          863999999.9996};
  for (double t : times) {
    std::string name = "ResultHydro_p";
    io.computeFileNameFromTime(t, name);
    const double back = mvIO::timeFromFileName(name.substr(2));
    const double expectedMs = std::floor(t * 1000.0 + 0.499999);
    EXPECT_NEAR(back * 1000.0, expectedMs, 1e-3) << name;
    EXPECT_LE(std::fabs(back - t), 0.0005 + 1e-9) << name;
  }
}

// The minus sign comes before the day field, so -5.25 s keeps its own name and does not share one
// with +5.25 s.
TEST(ResultTimeStamp, NegativeTimesStayDistinctAndReadBack) {
  EXPECT_EQ(stampOf(-5.25), "-0000d00h00m05s250");
  EXPECT_DOUBLE_EQ(mvIO::timeFromFileName("ResultHydro_p-0000d00h00m05s250.txt"), -5.25);
}

// The hour field "xx" counts as 0, leaving 2 min + 3 s + 500 ms = 123.5 s; the failed conversion
// is reported on stderr.
TEST(ResultTimeStamp, FieldThatIsNoNumberCountsZeroAndIsReported) {
  testing::internal::CaptureStderr();
  const double t = mvIO::timeFromFileName("ResultHydro_p0000dxxh02m03s500.txt");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_DOUBLE_EQ(t, 123.5);
  EXPECT_NE(err.find("stoul"), std::string::npos);
}

// A full path is refused because the root must start the name; a root with no stamp or a cut stamp
// is refused as well.
TEST(ResultTimeStampDeathTest, NamesThatAreNotResultMapsAreRefused) {
  const char* names[] = {
      "Result_p0000d01h02m03s500.txt",
      "/sim/output/ResultHydro_p0000d01h02m03s500.txt",  // a full path
      "ResultHydro_p",                                   // root alone
      "ResultHydro_p0000d01h02m03s5",                    // stamp cut short
      "ResultTime_",
  };
  for (const char* name : names) {
    EXPECT_EXIT(mvIO::timeFromFileName(name), testing::ExitedWithCode(1),
                "File format not recognized :[^\n]*\n.*Known formats are : ResultHydro_\\*, ResultTime_\\*\\.txt")
        << name;
  }
}

}  // namespace
