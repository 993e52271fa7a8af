#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mvIO.h"
#include "servicesTestUtil.h"

namespace {

using servicesTest::TempDir;
using servicesTest::writeFile;

// Outputs of one read, plus everything the read logged to stderr.
struct Read {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  std::string err;
};

// Pre-fills the outputs with stale contents of other sizes, so the equality checks prove the
// reader replaces them instead of appending; stderr is captured around the call for the log
// checks.
Read readMap(const std::string& path, std::uint64_t nParams, std::uint64_t nElements) {
  Read r;
  r.names = {"old"};
  r.values = {{1.0}, {2.0}, {3.0}};
  testing::internal::CaptureStderr();
  mvIO::readVectorParameterFile(path, nParams, nElements, r.names, r.values);
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(ParameterMap, UniformMapsWhateverTheSeparatorsOfLineOne) {
  TempDir dir;
  const std::string path = dir.file("map.txt");
  for (const char* first : {"Unif 1", "Unif\t1", "Unif,1", "Unif=1", "Label 1"}) {
    writeFile(path, std::string(first) + "\n==== Default Param\nn_x\tn_y\n0.03 2\ntrailing text\n");
    const Read r = readMap(path, 2, 3);
    EXPECT_EQ(r.names, (std::vector<std::string>{"n_x", "n_y"})) << first;
    EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0.03, 0.03, 0.03}, {2, 2, 2}})) << first;
    EXPECT_EQ(r.err.find("[Warn]"), std::string::npos);
    EXPECT_NE(r.err.find("Parameter uniformity =  1"), std::string::npos);
    EXPECT_NE(r.err.find("Assigning uniform variable - record, value =  1 2"), std::string::npos);
  }
  writeFile(path, "Unif 1\n\nh\n1.5\n");
  EXPECT_EQ(readMap(path, 1, 0).values, (std::vector<std::vector<double>>{{}}));
}

TEST(ParameterMap, PerElementMapAsTheToolsWriteIt) {
  TempDir dir;
  const std::string path = dir.file("map.txt");
  const std::string head = "Unif\t0\n==== Default Param\nporosity\tz\n1\t0\n==== Distrib\n";
  writeFile(path, head + "0.5\t1.5e-3\n0.25\t-2\r\n1\t3\n");
  Read r = readMap(path, 2, 3);
  EXPECT_EQ(r.names, (std::vector<std::string>{"porosity", "z"}));
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0.5, 0.25, 1}, {1.5e-3, -2, 3}}));
  EXPECT_EQ(r.err.find("[Warn]"), std::string::npos);
  EXPECT_NE(r.err.find("...done."), std::string::npos);
  // blank lines after the elements are not data, nor the rows of bare separators a spreadsheet
  // leaves at the end of a CSV file: a line that holds no field
  for (const char* tail : {"\n  \t\r\n\n", ",,\r\n,,\r\n", ";;\n\t;\n"}) {
    SCOPED_TRACE(tail);
    // The element rows mix space and comma separators ahead of the trailing field-less lines.
    writeFile(path, head + "0.5 1\n0.25,2\n1 3\n" + tail);
    r = readMap(path, 2, 3);
    EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0.5, 0.25, 1}, {1, 2, 3}}));
    EXPECT_EQ(r.err.find("[Warn]"), std::string::npos);
    EXPECT_NE(r.err.find("...done."), std::string::npos);
  }
}

TEST(ParameterMapDeathTest, RefusedMapsNameTheLine) {
  TempDir dir;
  const std::string path = dir.file("map.txt");
  const std::string head = "Unif 0\nx\nh\n1\nx\n";
  const struct {
    std::string content;
    const char* message;
  } cases[] = {
      // each fault names the map's file and line after its own lines: a study has many maps
      {"Unif 1 2\nx\nh\n1\n",
       "line  1  is misformatted: number of arguments =  3[^\n]*\n.*map.txt , line= 1 :  Unif 1 2"},
      {"", "line  1  is misformatted: number of arguments =  0"},
      {"Unif x\nx\nh\n1\n",
       "value 'x' is not a whole number[^\n]*\n.*line is misformatted: format conversion[^\n]*\n.*Can't read file "
       "[^\n]*, line= 1 :  Unif x"},
      {"Unif -1\nx\nh\n1\n",
       "Incorrect value for 'Unif' parameter[^\n]*\n.*  allowed value for parameter 'Unif' : 0 or 1[^\n]*\n"
       ".*map.txt , line= 1 :  Unif -1"},
      {"Unif 2\nx\nh\n1\n", "Incorrect value for 'Unif' parameter"},
      {"Unif 1\nx\nh g\n1\n",
       "line  3  is misformatted[^\n]*\n.*  expecting 1 parameters \\( 2 found\\)[^\n]*\n.*map.txt , line= 3 :  h g"},
      {"Unif 1\nx\nh\n1,5\n", "line  4  is misformatted[^\n]*\n.*  expecting 1 parameters \\( 2 found\\)"},
      {"Unif 1\nx\nh\nabc\n",
       "Assigning uniform variable - record, value =  0 0 [^\n]*\n.*line is misformatted: "
       "format conversion[^\n]*\n.*line= 4 :  abc"},
      // nElements - 1 element lines: with a final line end the next read is an empty line.
      {head + "1\n2\n", "line  8  is misformatted[^\n]*\n.*  expecting 1 parameters \\( 0 found\\)"},
      {head + "1\n2",
       "Not enough values in file[^\n]*\n.*Expected/existing number of lines containing variable "
       "parameters: 3 2"},
      {"Unif 0\nx\nh\n", "Not enough values in file[^\n]*\n.*parameters: 3 0"},
      {head + "1 2\n2\n3\n",
       "line  6  is misformatted[^\n]*\n.*  expecting 1 parameters \\( 2 found\\)[^\n]*\n.*map.txt , line= 6 :  1 2"},
      {head + "1\n\n3\n", "line  7  is misformatted[^\n]*\n.*\\( 0 found\\)"},
      {head + "1\n2\nx3\n", "format conversion[^\n]*\n.*line= 8 :  x3"},
      {head + "1\nnan\n3\n", "format conversion[^\n]*\n.*line= 7 :  nan"},
      {"Unif 1\nx\nh\n-inf\n", "format conversion[^\n]*\n.*line= 4 :  -inf"},
      // more element lines than elements: a map of another mesh, whose first lines would pass
      {head + "1\n2\n3\n4\n5\n",
       "File [^\n]*map.txt holds 5 element lines for 3 elements: it is a map of another mesh[^\n]*\n"
       ".*  first line after the 3 element lines: line 9 : 4"},
      {head + "1\n2\n3\n\n \nmore\n", "holds 4 element lines for 3 elements[^\n]*\n.*line 11 : more"},
  };
  // Each map overwrites the same file. The call must exit with code 1 and print a match for the
  // case's regex, and the map content is shown if it does not.
  for (const auto& c : cases) {
    writeFile(path, c.content);
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    EXPECT_EXIT(mvIO::readVectorParameterFile(path, 1, 3, names, values), testing::ExitedWithCode(1), c.message)
        << c.content;
  }
  // A file that does not exist is refused at the open, with the same exit code.
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  EXPECT_EXIT(mvIO::readVectorParameterFile(dir.file("nothing.txt"), 1, 3, names, values), testing::ExitedWithCode(1),
              "    Unable to open file  [^\n]*nothing.txt");
}

// A header that gives a column's name at another column's place would have the values read as
// other quantities (a direction as a roughness): refused, naming both orders. Other names are
// read by position.
TEST(ParameterMapDeathTest, ColumnsNamedInAnotherOrderAreRefused) {
  using K = mvIO::MapColumns;
  TempDir dir;
  const std::string path = dir.file("map.txt");
  const struct {
    K kind;
    std::string names;
    const char* order;
  } refused[] = {
      {K::frictionManning, "alpha n_1 n_2", "n_1 n_2 alpha"},
      {K::frictionManning, "N_2\tN_1\tAlpha", "N_1 N_2 Alpha"},
      {K::frictionManning, "alpha x y", "n_1 n_2 alpha"},
      {K::frictionChezy, "C_2 C_1 angle", "C_1 C_2 angle"},
      {K::frictionStrickler, "K_1 alpha K_2", "K_1 K_2 alpha"},
      {K::singularHeadLoss, "alpha h k_1 k_2", "h k_1 k_2 alpha"},
      {K::scs, "S I_a", "I_a S"},
      {K::momentumDissipation, "coeff_2 coeff_1 direction", "coeff_1 coeff_2 direction"},
  };
  for (const auto& c : refused) {
    // The value count follows the header's word count, so only the names can cause the refusal.
    const std::size_t n = mvIO::stringSplit(c.names).size();
    std::string values;
    for (std::size_t k = 0; k < n; ++k) values += " 1";
    for (const std::string& map : {"Unif 1\nx\n" + c.names + "\n" + values + "\n",
                                   "Unif 0\nx\n" + c.names + "\nx\nx\n" + values + "\n" + values + "\n"}) {
      writeFile(path, map);
      std::vector<std::string> names;
      std::vector<std::vector<double>> columns;
      EXPECT_EXIT(mvIO::readVectorParameterFile(path, n, 2, names, columns, c.kind), testing::ExitedWithCode(1),
                  "line 3 of [^\n]*map.txt names the columns[^\n]*in another order than they are read[^\n]*\n"
                  ".*  they are read by position, in the order " +
                      std::string(c.order) + " \\(")
          << c.names;
    }
  }
  // the expected order, names unknown to the kind, or a map read without names: by position
  const struct {
    K kind;
    std::string names;
  } accepted[] = {
      {K::frictionManning, "n_1 n_2 alpha"}, {K::frictionManning, "rough_x rough_y theta"},
      {K::frictionChezy, "c_1 C_2 ALPHA"},   {K::singularHeadLoss, "h q r dir"},
      {K::byPosition, "alpha n_1 n_2"},      {K::scs, "I_a S"},
  };
  // Each column holds its position plus one, so any reordering would show. Names match regardless
  // of case ('c_1 C_2 ALPHA'), and byPosition skips the check. The log is captured only to keep it
  // out of the test output.
  for (const auto& c : accepted) {
    const std::size_t n = mvIO::stringSplit(c.names).size();
    std::string values;
    for (std::size_t k = 0; k < n; ++k) values += " " + std::to_string(k + 1);
    writeFile(path, "Unif 1\nx\n" + c.names + "\n" + values + "\n");
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
    testing::internal::CaptureStderr();
    mvIO::readVectorParameterFile(path, n, 1, names, columns, c.kind);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(columns.size(), n) << c.names;
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(columns[k], std::vector<double>{double(k + 1)}) << c.names;
  }
}

}  // namespace
