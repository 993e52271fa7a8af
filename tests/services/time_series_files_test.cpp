/*
 * Tests the mvIO readers of boundary time series, rating curve and station time series files, and
 * where their fatal messages point. Each case writes a file into a temporary folder and reads it
 * back. The tests check what an accepted layout returns, and that each refused file ends the
 * process with exit code 1 and a message naming the line at fault. Lines are counted from 1, and
 * blank lines count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mvIO.h"
#include "servicesTestUtil.h"

namespace {

using servicesTest::TempDir;
using servicesTest::writeFile;

using Columns = std::vector<std::vector<double>>;

struct BoundarySeries {
  std::vector<std::int32_t> codes;
  std::vector<std::string> types;
  std::vector<double> times;
  Columns values;
};

// Any return code other than 0 fails the test here; on a refused file the reader exits before it
// returns.
BoundarySeries readBoundary(const std::string& path) {
  BoundarySeries s;
  mvIO io("sim");
  EXPECT_EQ(io.readBoundaryTimeSeriesFile(path, s.codes, s.types, s.times, s.values), 0);
  return s;
}

const std::string boundary_head = "title\nnumber of bc\n 2 conditions\ncodes\n  -1\t  -2 \ntypes\nh\tQ\nx\nt v1 v2\n";

TEST(BoundaryTimeSeriesFile, CodesTypesTimesAndColumns) {
  TempDir dir;
  const std::string path = dir.file("bc.txt");
  // The blank line is skipped, CRLF endings and leading blanks or tabs are accepted, and each data
  // line gives one time followed by one value per condition; the values come back transposed, one
  // column per condition.
  writeFile(path, boundary_head + "0 1 2\n\n10 3 4\r\n  20\t5 6\n");
  const BoundarySeries s = readBoundary(path);
  EXPECT_EQ(s.codes, (std::vector<std::int32_t>{-1, -2}));
  EXPECT_EQ(s.types, (std::vector<std::string>{"h", "Q"}));
  EXPECT_EQ(s.times, (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(s.values, (Columns{{1, 3, 5}, {2, 4, 6}}));
  // Nine lines ending with a line break: no data line.
  writeFile(path, "a\nb\n1\nc\n3\nd\nq\ne\nf\n");
  const BoundarySeries empty = readBoundary(path);
  EXPECT_EQ(empty.codes, (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(empty.times.empty());
  EXPECT_EQ(empty.values, (Columns{{}}));
}

TEST(BoundaryTimeSeriesFileDeathTest, RefusedFilesNameTheLine) {
  TempDir dir;
  const std::string path = dir.file("bc.txt");
  const struct {
    std::string content;
    const char* message;
  } cases[] = {
      {"a\nb\nx\n", "format conversion[^\n]*\n.*Can't read file [^\n]*, line= 3 :  x"},
      {"a\nb\n0\nc\n\nd\n\ne\nf\n",
       "incorrect number of specified boundary conditions[^\n]*\n.* 0 defined at line 3 "
       "[^\n]*\n.* 1 bc_codes defined at line 5"},
      {"a\nb\n1\nc\n\nd\nh\ne\nf\n", "value '' is not a whole number[^\n]*\n.*format conversion[^\n]*\n.*line= 5 "},
      {"a\nb\n1\nc\n99999999999\nd\nh\ne\nf\n",
       "value '99999999999' is out of range[^\n]*\n.*format conversion[^\n]*\n.*line= 5 "},
      {"a\nb\n2\nc\n-1 -2\nd\nh\ne\nf\n", " 1 bc_types defined at line 7"},
      {"a\nb\n1\nc\n-1\nd\nh\ne\nf", "The file  [^\n]*bc.txt  does not contain any boundary condition values"},
      {"a\nb\n1\nc\n-1\nd\nh\n", "does not contain any boundary condition values"},
      {boundary_head + "0 1 2\n10 3 4\n\nx2 5 6\n", "format conversion[^\n]*\n.*line= 13 :  x2 5 6"},
      {boundary_head + "0 1 2\n   \n", "expecting 3 values \\( 1 found\\)[^\n]*\n.*line= 11 "},
      {boundary_head + "0 1 2\n10 nan 4\n", "format conversion[^\n]*\n.*line= 11 :  10 nan 4"},
      {boundary_head + "inf 1 2\n", "format conversion[^\n]*\n.*line= 10 :  inf 1 2"},
      // A line short of values is refused with its number, not read past its end.
      {boundary_head + "0 1 2\n10 3\n", "expecting 3 values \\( 2 found\\)[^\n]*\n.*line= 11 :  10 3"},
      {boundary_head + "0\n", "expecting 3 values \\( 1 found\\)[^\n]*\n.*line= 10 :  0"},
      // and a line with a value too many: read by position, it would feed the wrong columns
      {boundary_head + "0 1 2\n10 0 0.2 1\n", "expecting 3 values \\( 4 found\\)[^\n]*\n.*line= 11 :  10 0 0.2 1"},
      // times that go back (or repeat) are refused at their line
      {boundary_head + "0 1 2\n10 3 4\n\n5 5 6\n",
       "strictly increasing: 10 is followed by 5 [^\n]*\n.*line= 13 :  5 5 6"},
      {boundary_head + "0 1 2\n0 3 4\n", "strictly increasing: 0 is followed by 0 [^\n]*\n.*line= 11 :  0 3 4"},
      // a decimal comma would be read as its integer part
      {boundary_head + "0 1 2\n10 0,2 4\n", "decimal comma in the number 0,2 [^\n]*\n.*line= 11 :  10 0,2 4"},
      {"a\nb\n1,0\nc\n-1\nd\nh\ne\nf\n0 1\n", "decimal comma[^\n]*\n.*line= 3 "},
  };
  for (const auto& c : cases) {
    writeFile(path, c.content);
    // The file is rewritten before each case, and the reader runs in the death test's child
    // process.
    EXPECT_EXIT(readBoundary(path), testing::ExitedWithCode(1), c.message) << c.content;
  }
  EXPECT_EXIT(readBoundary(dir.file("none.txt")), testing::ExitedWithCode(1), "none.txt cannot be opened");
}

std::vector<std::vector<std::string>> readBlocks(const std::string& path) {
  std::vector<std::vector<std::string>> blocks;
  mvIO io("sim");
  EXPECT_EQ(io.readBoundaryRatingCurveFile(path, blocks), 0);
  return blocks;
}

// The first line is a header. After it, every six lines make a block: the first line is dropped
// and the next five are kept as raw text, spaces included. A block cut short is padded with empty
// strings.
TEST(RatingCurveFile, BlocksOfFiveTexts) {
  TempDir dir;
  const std::string path = dir.file("rc.txt");
  const std::string block = "# curve\nbc_code -3\n type interp \nz0 100\nh_val 0 1\nq_val 0 10\n";
  for (const std::string& content : {std::string("header"), std::string("header\n")}) {
    writeFile(path, content);
    EXPECT_TRUE(readBlocks(path).empty());
  }
  // The second block has no final line break and is still read whole; the CR of the header line
  // does not end up in any block.
  writeFile(path, "header\r\n" + block + block.substr(0, block.size() - 1));
  auto blocks = readBlocks(path);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1], (std::vector<std::string>{"bc_code -3", " type interp ", "z0 100", "h_val 0 1", "q_val 0 10"}));
  // The extra line break after a full block starts a second block, which comes back as five empty
  // strings.
  writeFile(path, "header\n" + block + "\n");
  blocks = readBlocks(path);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1], std::vector<std::string>(5));
  writeFile(path, "header\n# cut\nbc_code -1\ntype powerlaw");
  EXPECT_EQ(readBlocks(path), (std::vector<std::vector<std::string>>{{"bc_code -1", "type powerlaw", "", "", ""}}));
}

TEST(RatingCurveFileDeathTest, MissingFile) {
  TempDir dir;
  EXPECT_EXIT(readBlocks(dir.file("none.txt")), testing::ExitedWithCode(1), "none.txt cannot be opened");
}

TEST(StationTimeSeriesFiles, ScalarAndTwoComponentSeries) {
  TempDir dir;
  const std::string path = dir.file("rain.txt");
  writeFile(path, "title\nheads\n 2 stations\nx\ny\n0 1 2\n\n\t10 3 4\r\n20 5 6\n");
  std::vector<double> times;
  Columns values;
  EXPECT_EQ(mvIO::readTimeSeriesScalarFile(path, times, values), 0);
  EXPECT_EQ(times, (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(values, (Columns{{1, 3, 5}, {2, 4, 6}}));

  writeFile(path, "t\nh\n2\nx\ny\n0 10 0 20 90\n60 5 180 0 270\n");
  std::vector<double> wtimes;
  Columns speed, direction;
  EXPECT_EQ(mvIO::readTimeSeries2dVectorFile(path, wtimes, speed, direction), 0);
  EXPECT_EQ(wtimes, (std::vector<double>{0, 60}));
  EXPECT_EQ(speed, (Columns{{10, 5}, {20, 0}}));
  EXPECT_EQ(direction, (Columns{{0, 180}, {90, 270}}));

  // Five lines and a final line break: no data; N = 0 reads the times alone.
  writeFile(path, "a\nb\n3\nc\nd\n");
  times.clear();
  values.clear();
  mvIO::readTimeSeriesScalarFile(path, times, values);
  EXPECT_TRUE(times.empty());
  // Three stations and no data lines give three empty columns.
  EXPECT_EQ(values, Columns(3));
  writeFile(path, "a\nb\n0\nc\nd\n5\n7\n");
  times.clear();
  values.clear();
  mvIO::readTimeSeriesScalarFile(path, times, values);
  EXPECT_EQ(times, (std::vector<double>{5, 7}));
  EXPECT_TRUE(values.empty());
}

// The scalar reader expects 1 + N values per line and the vector reader 1 + 2N, so two vector
// stations need 5. A negative or malformed count is refused, and so is one too large to fit. The
// message for a file with no data names boundary condition values here too.
TEST(StationTimeSeriesFilesDeathTest, RefusedFiles) {
  TempDir dir;
  const std::string path = dir.file("s.txt");
  const struct {
    std::string content;
    bool vector;
    const char* message;
  } cases[] = {
      {"a\nb\n", false, "format conversion[^\n]*\n.*line= 3 "},
      {"a\nb\n-1\nc\nd\n", false, "'-1' is not a whole number of 0 or more[^\n]*\n.*\n.*line= 3 :  -1"},
      // a typo in the count is not read as its leading digits
      {"a\nb\n2O stations\nc\nd\n0 1 2\n", false, "'2O' is not a whole number[^\n]*\n.*\n.*line= 3 :  2O stations"},
      {"a\nb\n4000000000\nc\nd\n", true, "number of stations out of range"},
      {"a\nb\n1\nc\nd", false, "The file  [^\n]*s.txt  does not contain any boundary condition values"},
      {"a\nb\n1\nc\nd\n0 1\n\n5 x\n", false, "format conversion[^\n]*\n.*line= 8 :  5 x"},
      {"a\nb\n1\nc\nd\n \t \n", false, "expecting 2 values \\( 1 found\\)[^\n]*\n.*line= 6 "},
      {"a\nb\n1\nc\nd\n0 -inf\n", false, "format conversion[^\n]*\n.*line= 6 :  0 -inf"},
      {"a\nb\n1\nc\nd\n0 1 NaN\n", true, "format conversion[^\n]*\n.*line= 6 :  0 1 NaN"},
      {"a\nb\n2\nc\nd\n0 1 2\n5 1\n", false, "expecting 3 values \\( 2 found\\)[^\n]*\n.*line= 7 :  5 1"},
      {"a\nb\n2\nc\nd\n0 1 2 3\n", true, "expecting 5 values \\( 4 found\\)[^\n]*\n.*line= 6 "},
      // a value too many, or any value where the count says no station
      {"a\nb\n1\nc\nd\n0 1\n\n10 1 5\n", false, "expecting 2 values \\( 3 found\\)[^\n]*\n.*line= 8 :  10 1 5"},
      {"a\nb\n1\nc\nd\n0 1 270 9\n", true, "expecting 3 values \\( 4 found\\)[^\n]*\n.*line= 6 "},
      {"a\nb\n0\nc\nd\n5 1\n", false, "expecting 1 values \\( 2 found\\)[^\n]*\n.*line= 6 :  5 1"},
      {"a\nb\n1\nc\nd\n0 1\n3600 2,5\n", false, "decimal comma[^\n]*\n.*line= 7 :  3600 2,5"},
  };
  for (const auto& c : cases) {
    writeFile(path, c.content);
    std::vector<double> times;
    Columns a, b;
    if (c.vector)
      EXPECT_EXIT(mvIO::readTimeSeries2dVectorFile(path, times, a, b), testing::ExitedWithCode(1), c.message)
          << c.content;
    else
      EXPECT_EXIT(mvIO::readTimeSeriesScalarFile(path, times, a), testing::ExitedWithCode(1), c.message) << c.content;
  }
  std::vector<double> times;
  Columns a;
  EXPECT_EXIT(mvIO::readTimeSeriesScalarFile(dir.file("none.txt"), times, a), testing::ExitedWithCode(1),
              "none.txt cannot be opened");
}

}  // namespace

namespace {

// The fatal line names the reader that stopped, from src on, with backslashes.
TEST(ServicesFatalLocationsDeathTest, FatalLinesNameTheReader) {
  // Each reader gets a path that does not exist, or timeFromFileName gets a name it cannot read.
  // The fatal line must then give the reader's source path from src on, with backslashes (doubled
  // in the regex), followed by its name and a line number.
  TempDir dir;
  const std::string missing = dir.file("none.txt");
  std::vector<std::string> names;
  Columns values, other;
  std::vector<double> times;
  std::vector<std::int32_t> codes;
  std::vector<std::vector<std::string>> blocks;
  mvIO io("sim");
  EXPECT_EXIT(mvIO::readVectorParameterFile(missing, 1, 1, names, values), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO readVectorParameterFile [0-9]+");
  EXPECT_EXIT(mvIO::readHotstartMapDataFile(missing, 1, names, values), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO readHotstartMapDataFile [0-9]+");
  EXPECT_EXIT(io.readBoundaryTimeSeriesFile(missing, codes, names, times, values), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO readBoundaryTimeSeriesFile [0-9]+");
  EXPECT_EXIT(io.readBoundaryRatingCurveFile(missing, blocks), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO readBoundaryRatingCurveFile [0-9]+");
  EXPECT_EXIT(mvIO::readTimeSeriesScalarFile(missing, times, values), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO readTimeSeriesScalarFile [0-9]+");
  EXPECT_EXIT(mvIO::readTimeSeries2dVectorFile(missing, times, values, other), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO readTimeSeries2dVectorFile [0-9]+");
  EXPECT_EXIT(mvIO::timeFromFileName("x"), testing::ExitedWithCode(1), "src\\\\common\\\\mvIO timeFromFileName [0-9]+");
  EXPECT_EXIT(mvIO::initBinFileMapDecimal(dir.file("r.bin"), missing, {}, 0, 1, 1), testing::ExitedWithCode(1),
              "src\\\\common\\\\mvIO initBinFileMapDecimal [0-9]+");
}

}  // namespace
