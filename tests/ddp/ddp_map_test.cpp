// Reader of the depth-dependent porosity maps: header, uniform and per-element laws, and the
// refusals (bad header, too few laws, malformed law lines).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mvMessage.h"
#include "murvSolver/models/ddp/mvDdpPorosityMap.h"
#include "testUtil.h"

using murvtest::TempDir;
using murvtest::writeFile;

namespace {

const std::string header0 = "Unif\t0\n==== Default Param\nType\tParameters\n1 2 0 1\n==== Distrib\n";

// refused holds what readPorosityFile returns, where true means the map was refused; warnings is
// how many warnings the read added.
struct Read {
  bool refused;
  std::vector<std::string> names;
  mvDdpLevels::Laws laws;
  int warnings;
};

// mvMessage::nb_warn is a running count shared by every test, so only its growth during this one
// read is counted.
Read readMap(const std::string& content, std::uint64_t n) {
  TempDir dir;
  const std::string path = (dir.path() / "map.txt").string();
  writeFile(path, content);
  Read r;
  const int before = mvMessage::nb_warn;
  r.refused = mvDdpMap::readPorosityFile(path, n, r.names, r.laws);
  r.warnings = mvMessage::nb_warn - before;
  return r;
}

// Copies law i as lawSize(i) values starting at law(i).
std::vector<double> lawOf(const Read& r, std::uint64_t i) {
  return std::vector<double>(r.laws.law(i), r.laws.law(i) + r.laws.lawSize(i));
}

}  // namespace

TEST(DdpPorosityMap, UniformLawGoesToEveryElementAndNothingAfterItIsRead) {
  const Read r = readMap("Unif 1\n====\nType Parameters\n1 2 0.0 0.8\nthis line is not read\n", 3);
  ASSERT_FALSE(r.refused);
  EXPECT_EQ(r.names, (std::vector<std::string>{"Type", "Parameters"}));
  ASSERT_EQ(r.laws.size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(lawOf(r, i), (std::vector<double>{1, 2, 0, 0.8}));
  EXPECT_EQ(r.warnings, 0);

  // a kind without elements (no internal edge) keeps no law
  const Read none = readMap("Unif 1\n====\nType Parameters\n1 2 0.0 0.8\n", 0);
  ASSERT_FALSE(none.refused);
  EXPECT_EQ(none.laws.size(), 0u);
}

// Three laws of three types: the pre-tabulated one has 2 + 2*3 = 8 values, type 3 with count 5 has
// 2 + 5 = 7, and type 0 with count 3 has 2 + 3 = 5.
TEST(DdpPorosityMap, OneLawPerElementWithOrWithoutTrailingBlankLines) {
  const std::string laws = "-2\t3\t0\t0.5\t3\t0.8\t6\t1\n3 5 0 0.2 1 0.6 0.9\n0 3 0 1 3";
  for (const char* tail : {"", "\n", "\n\n \t\n"}) {
    SCOPED_TRACE(tail);
    const Read r = readMap(header0 + laws + tail, 3);
    ASSERT_FALSE(r.refused);
    ASSERT_EQ(r.laws.size(), 3u);
    EXPECT_EQ(lawOf(r, 0), (std::vector<double>{-2, 3, 0, 0.5, 3, 0.8, 6, 1}));
    EXPECT_EQ(lawOf(r, 1), (std::vector<double>{3, 5, 0, 0.2, 1, 0.6, 0.9}));
    EXPECT_EQ(lawOf(r, 2), (std::vector<double>{0, 3, 0, 1, 3}));
    EXPECT_EQ(r.warnings, 0);
  }
  // a further law after the elements' (blank lines between or not): a map of another mesh
  for (const char* tail : {"\n1 2 0 1\n", "\n\nextra text\n"}) {
    SCOPED_TRACE(tail);
    // Both tails make the reader count a fourth element line, whether a valid law or text after a
    // blank line, and the refusal names 4 lines against 3 elements.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(readMap(header0 + laws + tail, 3).refused);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("holds 4 element lines for 3 elements"), std::string::npos);
  }
}

// Three laws for four elements are refused with or without a final newline; a flag other than 0 or
// 1, an empty file or a file that cannot be opened is refused too.
TEST(DdpPorosityMap, RefusedHeadersAndMissingLawsFailTheRead) {
  const std::string three = "1 2 0 1\n1 2 0 1\n1 2 0 1";
  EXPECT_TRUE(readMap(header0 + three, 4).refused);         // too few laws, last line unended
  EXPECT_TRUE(readMap(header0 + three + "\n", 4).refused);  // too few laws, last line ended
  EXPECT_TRUE(readMap("Unif 0 extra\n", 1).refused);        // three tokens on line 1
  EXPECT_TRUE(readMap("Unif -1\n", 1).refused);
  EXPECT_TRUE(readMap("Unif 2\n", 1).refused);
  EXPECT_TRUE(readMap("", 1).refused);
  std::vector<std::string> names;
  mvDdpLevels::Laws laws;
  EXPECT_TRUE(mvDdpMap::readPorosityFile("/nonexistent/folder/map.txt", 1, names, laws));
}

// These faults end the process with code 1 rather than returning a refusal, so each case runs as a
// death test matched against stderr.
TEST(DdpPorosityMapDeathTest, MalformedLawLinesStopNamingTheirLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  };
  const std::vector<Case> cases = {
      // a count that does not fit the type names the map's file as well as the line
      {"pairs missing", header0 + "-1 3 0.0 0.5 1.0 0.5\n",
       "line +6 +is misformatted[^\n]*\n.*porosity_law_type = +-1 +is not compatible with +5 parameters\\.[^\n]*\n"
       ".*Can't read file .*map.txt , line= 6 :  -1 3 0.0 0.5 1.0 0.5"},
      {"type 3 without its count", header0 + "1 2 0 1\n3 0 0.2 1 0.6 0.9\n",
       "porosity_law_type = 3, case expecting 5 more parameters .* but got +5 \\.(.|\n)*map.txt , line= 7 :"},
      {"unknown type", header0 + "4 2 0 1\n", "porosity_law_type = +4 +is not compatible with +3 parameters\\."},
      {"count not a number", header0 + "0 x 0 1\n", "format conversion[^\n]*\n.*map.txt , line= 6 :  0 x 0 1"},
      {"blank line between laws", header0 + "1 2 0 1\n\n1 2 0 1\n", "Can't read file .*map.txt , line= 7 :"},
      {"type without count", header0 + "-2\n", "Can't read file .*map.txt , line= 6 :"},
      {"value not a number", header0 + "1 2 0 abc\n", "format conversion(.|\\n)*line= 6 :"},
      {"repeated heights", header0 + "0 3 0 1 1\n", "strictly ascending(.|\\n)*line= 6 :"},
      {"uniform law not a number", "Unif 1\n==\nType\nx 2 0 1\n", "format conversion(.|\\n)*line= 4 :"},
      {"flag not a number", "Unif x\n", "format conversion(.|\\n)*line= 1 :"},
  };
  // Several cases hold fewer than two laws, so the malformed line must stop the read before any
  // count of laws could refuse it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(readMap(c.content, 2), ::testing::ExitedWithCode(1), c.message);
  }
}
