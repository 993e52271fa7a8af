/*
 * Tests the mvIO writers of tab-separated result maps, the check that a written map already holds
 * a given state, and the reader of hot-start maps. Decimal maps are compared byte for byte with
 * printf's %e text over thousands of values and several precisions, including rounding ties and
 * carries. Write failures, including a simulated full disk from fullDisk.h, must end the run with
 * exit code 1, and a failed map write leaves nothing under its name or its temporary. Hot-start
 * maps made by the writer must read back within their precision, and malformed ones exit with
 * messages naming the file and line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/mvIO.h"
#include "fullDisk.h"
#include "servicesTestUtil.h"

namespace {

using servicesTest::readFile;
using servicesTest::TempDir;
using servicesTest::writeFile;

// Reference text: the C library's scientific notation with the given number of decimals.
std::string printfE(double v, int precision) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*e", precision, v);
  return buf;
}

// Each header name is padded with spaces to precision + 7 characters, the width of
// '-d.<decimals>e+XX' (17 at 10 decimals); a longer name is written whole. Every field ends with a
// tab. Row k holds element k of each column, so three columns of two values give two rows of three
// fields. The three-digit exponent of -1e-300 simply widens its field.
TEST(TextResultMap, HeaderPaddingAndNumberLayout) {
  TempDir dir;
  const std::string path = dir.file("map.txt");
  const std::string longName(20, 'n');
  mvIO::createTxtFileMapDecimal(path, {"x", longName, "zb"}, {{-0.5, 1.0}, {0.0, 2.5}, {1234.5678, -1e-300}}, 10);
  const std::string expected = std::string("x") + std::string(16, ' ') + "\t" + longName + "\t" + "zb" +
                               std::string(15, ' ') + "\t\n" +
                               "-5.0000000000e-01\t0.0000000000e+00\t1.2345678000e+03\t\n" +
                               "1.0000000000e+00\t2.5000000000e+00\t-1.0000000000e-300\t\n";
  EXPECT_EQ(readFile(path), expected);
}

// The fixed seed gives the same values on every run. The listed values cover both zeros, a
// subnormal, an infinity, NaN and the largest double.
TEST(TextResultMap, NumbersAreThePrintfScientificTextAtEveryPrecision) {
  TempDir dir;
  const std::string path = dir.file("map.txt");
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mant(-10.0, 10.0);
  std::uniform_int_distribution<int> expo(-310, 308);
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                9.99999999999,
                                1e-320,
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::max()};
  // Exponents from -310 to 308 spread the values from subnormals up to products that can overflow
  // to infinity.
  for (int i = 0; i < 500; ++i) values.push_back(mant(gen) * std::pow(10.0, expo(gen)));
  // The magnitudes of results, where the digits come from one scaled product: values next to a
  // half of the last digit kept (decimals of 11 to 13 digits ending in 5, and their neighbours),
  // carries into the next power of ten, and powers of ten at the ends of that road.
  std::uniform_int_distribution<long long> digits(100000000000LL, 9999999999999LL);
  std::uniform_int_distribution<int> small_expo(-25, 38);
  for (int i = 0; i < 3000; ++i) {
    // Replacing the last digit by 5 gives a decimal tie. For example, 123456789012 becomes
    // 123456789015, which with 'e-3' reads as 123456789.015. As a double it sits just off the tie,
    // and its neighbours toward zero (negated) and away from zero land on either side of it.
    const double tie = std::stod(std::to_string(digits(gen) / 10 * 10 + 5) + "e" + std::to_string(small_expo(gen)));
    values.insert(values.end(), {tie, -std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
    values.push_back(mant(gen) * std::pow(10.0, small_expo(gen)));
  }
  for (int e = -25; e <= 38; ++e) {
    const double p10 = std::stod("1e" + std::to_string(e));
    // These are each power of ten, the double just below it, and two multiples just above and just
    // below the half-way point where rounding at 10 decimals carries into the next power.
    values.insert(values.end(), {p10, std::nextafter(p10, 0.0), 9.99999999995 * p10, 9.9999999999949 * p10});
  }
  // Precision 0 gives no decimal point, and 25 asks for more digits than a double holds; the file
  // is rewritten at each precision.
  for (int precision : {0, 1, 3, 10, 11, 14, 15, 17, 25}) {
    mvIO::createTxtFileMapDecimal(path, {"v"}, {values}, static_cast<std::uint64_t>(precision));
    // The one-letter name 'v' is padded by precision + 6 spaces to reach the field width.
    std::string expected = "v" + std::string(precision + 6, ' ') + "\t\n";
    for (double v : values) expected += printfE(v, precision) + "\t\n";
    EXPECT_EQ(readFile(path), expected) << "precision " << precision;
  }
}

// Texts are written as given and transposed like numbers, so an empty string leaves an empty
// field. No names and no columns give just a line end, and an empty column gives the header alone.
TEST(TextResultMap, TableOfTextsAndEmptyTables) {
  TempDir dir;
  const std::string path = dir.file("log.txt");
  mvIO::createFileMapString(path, {"a", "b"}, {{"1", "2"}, {"x y", ""}});
  EXPECT_EQ(readFile(path), "a\tb\t\n1\tx y\t\n2\t\t\n");
  mvIO::createFileMapString(path, {}, {});
  EXPECT_EQ(readFile(path), "\n");
  mvIO::createTxtFileMapDecimal(path, {"a"}, {{}}, 10);
  EXPECT_EQ(readFile(path), "a" + std::string(16, ' ') + "\t\n");
}

// Whether a map in the folder holds a state: its leading columns compared (as text, or as the
// value a text reads back to), the columns derived from them only required to be there.
TEST(TextResultMap, SameStateComparesTheLeadingColumns) {
  // At 4 decimals the header fields are 11 characters wide, so 'h' is followed by 10 spaces.
  TempDir dir;
  const std::string path = dir.file("map.txt");
  const std::vector<std::string> names = {"h", "q", "norm"};
  const std::vector<std::vector<double>> columns = {{0.5, 1.25}, {0.1, -0.2}, {0.1, 0.2}};
  mvIO::createTxtFileMapDecimal(path, names, columns, 4);
  const std::string written = readFile(path);
  const std::string header = "h          \tq          \tnorm       \t\n";
  ASSERT_EQ(written, header + "5.0000e-01\t1.0000e-01\t1.0000e-01\t\n1.2500e+00\t-2.0000e-01\t2.0000e-01\t\n");
  const struct {
    const char* what;
    std::string text;
    bool same;
  } cases[] = {
      {"as written", written, true},
      {"a derived value in another last digit, CR LF",
       header + "5.0000e-01\t1.0000e-01\t1.0001e-01\t\r\n1.2500e+00\t-2.0000e-01\t2.0000e-01\t\r\n", true},
      {"a state value in more digits",
       header + "5.00000e-01\t1.0000e-01\t1.0000e-01\t\n" + "1.2500e+00\t-2.0000e-01\t2.0000e-01\t\n", true},
      {"another state value",
       header + "5.0001e-01\t1.0000e-01\t1.0000e-01\t\n" + "1.2500e+00\t-2.0000e-01\t2.0000e-01\t\n", false},
      {"a derived column missing", header + "5.0000e-01\t1.0000e-01\t\n1.2500e+00\t-2.0000e-01\t2.0000e-01\t\n", false},
      {"another header", "h\tq\tnorm\t\n5.0000e-01\t1.0000e-01\t1.0000e-01\t\n1.2500e+00\t-2.0000e-01\t2.0000e-01\t\n",
       false},
      {"a row less", header + "5.0000e-01\t1.0000e-01\t1.0000e-01\t\n", false},
      {"a row more", written + "1\t2\t3\t\n", false},
      {"no map at all", std::string(100000, 'x'), false},
  };
  for (const auto& c : cases) {
    writeFile(path, c.text);
    // The check runs at 4 decimals with 2 leading columns. h and q must read back to the same
    // values whatever digits they were written with, while norm only has to be present in each
    // row. The header is compared as text, so unpadded names fail, and the row count must match.
    EXPECT_EQ(mvIO::sameStateTxtFileMapDecimal(path, names, columns, 4, 2), c.same) << c.what;
  }
  // A file that does not exist answers false instead of ending the run.
  EXPECT_FALSE(mvIO::sameStateTxtFileMapDecimal(dir.file("none.txt"), names, columns, 4, 2));
}

TEST(TextResultMapDeathTest, FilesThatCannotBeWrittenEndTheRun) {
  TempDir dir;
  const std::string missingDir = dir.file("no_such_folder/map.txt");
  // A path inside a folder that does not exist fails at the open, for both writers.
  EXPECT_EXIT(mvIO::createTxtFileMapDecimal(missingDir, {"a"}, {{1.0}}, 10), testing::ExitedWithCode(1),
              "cannot be opened");
  EXPECT_EXIT(mvIO::createFileMapString(missingDir, {"a"}, {{"1"}}), testing::ExitedWithCode(1), "cannot be opened");
  // A full disk: the data is lost at the write, which must not pass for success.
  const std::vector<double> column(200000, 1.0);
  // The map goes through a temporary renamed into place (never onto a device): the disk fills
  // up under the temporary, and nothing is left under either name.
  const std::string map = dir.file("map.txt");
  // The simulated full disk is set on the temporary's name with a 1000-byte figure that the 200000
  // values exceed. It is reset by the empty name and 0 before the file checks.
  murvtest::setFullDisk("map.txt.tmp", 1000);
  EXPECT_EXIT(mvIO::createTxtFileMapDecimal(map, {"a"}, {column}, 10), testing::ExitedWithCode(1),
              "map.txt cannot be written");
  murvtest::setFullDisk("", 0);
  EXPECT_FALSE(std::filesystem::exists(map));
  EXPECT_FALSE(std::filesystem::exists(map + ".tmp"));
  const std::string table = dir.file("table.txt");
  // For the text table the limit is set under the table's own name.
  murvtest::setFullDisk("table.txt", 1000);
  EXPECT_EXIT(mvIO::createFileMapString(table, {"a"}, {std::vector<std::string>(200000, "abc")}),
              testing::ExitedWithCode(1), "table.txt cannot be written");
  murvtest::setFullDisk("", 0);
  // a device is no file to write: refused at the open, naming it
  EXPECT_EXIT(mvIO::createFileMapString("/dev/full", {"a"}, {{"abc"}}), testing::ExitedWithCode(1),
              "/dev/full cannot be opened[^\n]*\n.*/dev/full is a device where a regular file is expected");
}

TEST(TextResultMapDeathTest, ShortColumnsAndWrappedPrecisionAreRefused) {
  TempDir dir;
  EXPECT_EXIT(mvIO::createTxtFileMapDecimal(dir.file("m.txt"), {"a", "b"}, {{1.0, 2.0}, {1.0}}, 10),
              testing::ExitedWithCode(1), "columns of different lengths");
  // The precision -1 wraps to the largest uint64_t, and the message reports it back as -1.
  EXPECT_EXIT(mvIO::createTxtFileMapDecimal(dir.file("m.txt"), {"a"}, {{1.0}}, static_cast<std::uint64_t>(-1)),
              testing::ExitedWithCode(1), "number of decimals -1 out of range");
}

// ---- hot-start maps ----

const std::vector<std::string> default_names = {
    "x", "y", "zb", "water_depth", "unit_discharge_x", "unit_discharge_y", "unit_discharge_norm"};

// Builds seven columns, one per default name, with a different value at each column and cell:
// column 2, cell 4 holds 3 * 0.37 - 4 * 1.5e-3 = 1.104.
std::vector<std::vector<double>> sampleColumns(std::size_t cells) {
  std::vector<std::vector<double>> cols(7, std::vector<double>(cells));
  for (std::size_t j = 0; j < 7; ++j)
    for (std::size_t k = 0; k < cells; ++k) cols[j][k] = (j + 1) * 0.37 - static_cast<double>(k) * 1.5e-3;
  return cols;
}

// The stale one-name list and the three empty columns are replaced by the file's 7 names and 7
// columns. The tolerance is relative, 1e-10 of each value, which matches 10 decimals.
TEST(HotstartMap, MapWrittenBySolverReadsBackToWrittenPrecision) {
  TempDir dir;
  const std::string path = dir.file("ResultHydro_p0000d00h00m10s000.txt");
  const auto cols = sampleColumns(5);
  mvIO::createTxtFileMapDecimal(path, default_names, cols, 10);
  std::vector<std::string> names = {"stale"};
  std::vector<std::vector<double>> values(3);
  mvIO::readHotstartMapDataFile(path, 5, names, values);
  EXPECT_EQ(names, default_names);
  ASSERT_EQ(values.size(), 7u);
  for (std::size_t j = 0; j < 7; ++j) {
    ASSERT_EQ(values[j].size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(values[j][k], cols[j][k], 1e-10 * std::fabs(cols[j][k]));
  }
}

// Header names other than the default names are accepted, and cell lines are split on spaces.
TEST(HotstartMap, BlankLinesAfterTheCellsAreNotData) {
  TempDir dir;
  const std::string path = dir.file("h.txt");
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  // An empty line after the cells, or none at all, gives no warning; CR LF reads like LF.
  for (const std::string& tail : {std::string(""), std::string("\n"), std::string("\n\n \t\n")}) {
    writeFile(path, "x\ty\tzb\th\tqx\tqy\tqn\r\n1 2 3 4 5 6 7\r\n1 2 3 4 5 6 8" + tail);
    testing::internal::CaptureStderr();
    mvIO::readHotstartMapDataFile(path, 2, names, values);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[Warn]"), std::string::npos);
    EXPECT_EQ(values[6], (std::vector<double>{7, 8}));
  }
}

TEST(HotstartMapDeathTest, RefusedMaps) {
  TempDir dir;
  const std::string path = dir.file("h.txt");
  const std::string header = "x y zb h qx qy qn\n";
  const struct {
    std::string content;
    const char* message;
  } cases[] = {
      // a wrong column count names the file and the line
      {"a b c d e f g h i j k l m n\n1\n",
       "line  1  is misformatted[^\n]*\n.*  expecting 7 parameters \\( 14 found\\)[^\n]*\n"
       ".*    in line 1 of [^\n]*h.txt : a b c d e f g h i j k l m n"},
      {header + "1 2 3 4 5 6 7\n",
       "line  3  is misformatted[^\n]*\n.*  expecting 7 parameters \\( 0 found\\)[^\n]*\n.*    in line 3 of "
       "[^\n]*h.txt :  \n"},
      {header + "1 2 3 4 5 6 7",
       "Not enough values in file[^\n]*\n.*Expected/existing number of lines containing "
       "variable parameters: 2 1"},
      {header + "1 2 3 4 5 6 7\n1 2 3 4 5 6\n", "line  3  is misformatted[^\n]*\n.*expecting 7 parameters \\( 6 found"},
      {header + "1 2 3 4 5 6 7\n1 2 3 4 5 6 7 8\n",
       "expecting 7 parameters \\( 8 found[^\n]*\n.*in line 3 of [^\n]*h.txt : 1 2 3 4 5 6 7 8"},
      {header + "1 2 3 4 5 6 7\n1 2 3 4 5 x 7\n",
       "line is misformatted: format conversion[^\n]*\n.*Can't read file [^\n]*h.txt , line= 3 :  1 2 3 4 5 x 7"},
      {header + "1 2 3 nan 5 6 7\n1 2 3 4 5 6 7\n",
       "line is misformatted: format conversion[^\n]*\n.*Can't read file [^\n]*h.txt , line= 2 :  1 2 3 nan 5 6 7"},
      {header + "1 2 3 4 5 6 7\n1 2 3 4 -inf 6 7\n", "format conversion[^\n]*\n.*line= 3 :  1 2 3 4 -inf 6 7"},
      // a map of another mesh, with more cell lines
      {header + "1 2 3 4 5 6 7\n1 2 3 4 5 6 8\n1 2 3 4 5 6 9\n\nlater\n",
       "File [^\n]*h.txt holds 4 element lines for 2 elements[^\n]*\n.*line 4 : 1 2 3 4 5 6 9"},
  };
  // Each map overwrites the same file and must exit with code 1 and a message matching its case.
  for (const auto& c : cases) {
    writeFile(path, c.content);
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    EXPECT_EXIT(mvIO::readHotstartMapDataFile(path, 2, names, values), testing::ExitedWithCode(1), c.message)
        << c.content;
  }
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  EXPECT_EXIT(mvIO::readHotstartMapDataFile(dir.file("missing.txt"), 2, names, values), testing::ExitedWithCode(1),
              "    Unable to open file  [^\n]*missing.txt");
}

}  // namespace
