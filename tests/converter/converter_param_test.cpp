/*
 * Checks mvConverterParam, the reader of primary_files/input.conv, directly in the test process.
 * Each Folder writes a parameter file and empty inputs into a temporary study and gives the reader
 * an mvIO on it. readInputFile parses the lines, checkConsistency judges the set of values, and
 * writeLog echoes them to log/input.conv. Fatal refusals end the process, so they are checked with
 * death tests that match the error stream against a regular expression.
 */
#include <gtest/gtest.h>

#include "common/mvIO.h"
#include "murvConverter/mvConverterParam.h"
#include "testUtil.h"

namespace {

using murvtest::readFile;
using murvtest::TempDir;
using murvtest::writeFile;
namespace fs = std::filesystem;

// A simulation folder with the given input.conv and a few files in primary_files.
struct Folder {
  TempDir tmp;
  // Allocated with new and kept for the folder's life; the reader is given the pointer.
  mvIO* io;
  explicit Folder(const std::string& conv) {
    writeFile(tmp.path() / "primary_files/input.conv", conv);
    writeFile(tmp.path() / "primary_files/Mesh.2dm", "");
    writeFile(tmp.path() / "primary_files/bc.txt", "");
    writeFile(tmp.path() / "primary_files/topo.txt", "");
    fs::create_directories(tmp.path() / "primary_files/dir");
    // m.2dm exists outside primary_files, so the path refusals below must hold even when the named
    // file is there.
    writeFile(tmp.path() / "outside/m.2dm", "");  // a file beside the study's primary_files
    fs::create_directories(tmp.path() / "log");
    io = new mvIO(tmp.str());
  }
};

TEST(ConverterParam, AcceptedValues) {
  // Lines starting with # or = and blank lines are skipped, names match regardless of case, and
  // trailing spaces after a value are dropped.
  Folder f(
      "# comment\n= also a comment\n\nA_MIN 2\ndefault_bc -1\nmesh_file Mesh.2dm   \nbc_file dir\noverwrite 1\n"
      "topo_file topo.txt\ntopo_option MEAN\nwrite_logs 0\ndefault_bc -4\n");
  mvConverterParam p(f.io);
  // readInputFile returns false when no line is refused.
  EXPECT_FALSE(p.readInputFile());
  EXPECT_EQ(p.getAMin(), 2.0);
  EXPECT_EQ(p.getDefaultBc(), -4);  // the last accepted line sets it
  // Names are returned joined to primary_files with a backslash.
  EXPECT_EQ(p.getMeshFileName(), "primary_files\\Mesh.2dm");
  EXPECT_EQ(p.getBcFileName(), "primary_files\\dir");  // a directory passes the existence test
  EXPECT_TRUE(p.getOverWrite());
  EXPECT_EQ(p.getTopoFileName(), "primary_files\\topo.txt");
  // The option is kept in lower case.
  EXPECT_EQ(p.getTopoOption(), "mean");
  EXPECT_TRUE(p.correctTopography());
  EXPECT_FALSE(p.getWriteLogs());
  EXPECT_TRUE(p.checkConsistency());
}

TEST(ConverterParam, RefusedLinesAreAllReportedThenFatal) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"a_min 0", "unallowed value for parameter 'a_min' 0 \n.*'amin' should be a positive number"},
      {"a_min -5", "'amin' should be a positive number"},
      {"a_min 1e999", "unallowed value for parameter 'a_min' 1e999"},
      {"default_bc 0", "'default_bc' should be negative"},
      {"default_bc 3", "'default_bc' should be negative"},
      {"default_bc abc", "unallowed value for parameter 'default_bc' abc"},
      {"default_bc -99999999999", "'default_bc' should be negative"},
      {"overwrite 2", "- 1\t please overwrite existing files"},
      {"overwrite -1", "allowed values for parameter 'overwrite'"},
      {"write_logs 5", "- 0\t do not write log files"},
      {"topo_option median", "'mean'\tcell_average building exchange"},
      {"mesh_file none.2dm", "could not find file named primary_files.none.2dm"},
      // names that lead out of primary_files\ are refused, whether or not the file exists there
      {"mesh_file ..\\..\\outside\\m.2dm",
       "'mesh_file' ..\\\\..\\\\outside\\\\m.2dm \n.*the file must lie inside "
       "primary_files\\\\ \\(no absolute path, no '..'\\)"},
      {"mesh_file ..\\outside\\m.2dm", "the file must lie inside"},
      {"bc_file ../outside/m.2dm", "the file must lie inside"},
      {"topo_file sub\\..\\..\\outside\\m.2dm", "the file must lie inside"},
      {"mesh_file /etc/hostname", "the file must lie inside"},
      {"mesh_file C:\\m.2dm", "the file must lie inside"},
      // a number with a typo in it is refused with the line, not read as its leading part
      {"a_min 2x", "value '2x' is not a number \n.*'a_min' 2x(.|\n)*in line 1 of primary_files.input.conv : a_min 2x"},
      {"default_bc -1.7", "value '-1.7' is not a whole number"},
      {"overwrite 1.9", "value '1.9' is not a whole number(.|\n)*- 0\t do not overwrite"},
      {"topo_file none.txt", "unallowed value for parameter 'topo_file' none.txt"},
      {" default_bc -1",
       "line 1 is misformatted:  default_bc -1 \n.*expected 2 elements : 1 parameter name and 1 parameter value \n"
       ".*    in line 1 of primary_files.input.conv :  default_bc -1 \n"},
      {"default_bc -1 # remark", "line 1 is misformatted:"},
      {"   ", "line 1 is misformatted:"},
      {"Frobnicate 1", " Unknown parameter at line 1 : Frobnicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Folder f(std::string(c.line) + "\n");
    // EXPECT_EXIT runs the block in a child process. The std::exit(0) makes a reader that returns
    // without stopping fail the expected exit code 1. In the pattern, dots match the path
    // separator and the brackets of (s).
    EXPECT_EXIT(
        {
          mvConverterParam p(f.io);
          p.readInputFile();
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), std::string(c.message) + "(.|\n)*Unallowed value.s. in parameter file");
  }
  // several faults: each reported with its line before the single stop
  Folder f("a_min 0\n# fine\nwrite_logs 3\nmesh_file\n");
  // mesh_file with no value counts as a misformatted line, and all three faults must appear in
  // file order before the stop.
  EXPECT_EXIT(
      {
        mvConverterParam p(f.io);
        p.readInputFile();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "'a_min' 0(.|\n)*'write_logs' 3(.|\n)*line 4 is misformatted(.|\n)*Unallowed");
}

TEST(ConverterParam, Consistency) {
  {
    // A file with no parameter fails the check.
    Folder f("# nothing\n");
    mvConverterParam p(f.io);
    p.readInputFile();
    EXPECT_FALSE(p.checkConsistency());
  }
  {
    // A topography file without an option fails the check.
    Folder f("default_bc -1\ntopo_file topo.txt\n");
    mvConverterParam p(f.io);
    p.readInputFile();
    EXPECT_FALSE(p.checkConsistency());
  }
  {
    // An option without a file passes here; it is refused only when the file is opened.
    Folder f("default_bc -1\ntopo_option min\n");
    mvConverterParam p(f.io);
    p.readInputFile();
    EXPECT_TRUE(p.checkConsistency());
  }
  // With overwrite left at 0, an existing geometry file ends the check with exit 1.
  Folder f("default_bc -1\n");
  writeFile(f.tmp.path() / "input/geometry.murv", "x");
  EXPECT_EXIT(
      {
        mvConverterParam p(f.io);
        p.readInputFile();
        p.checkConsistency();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "The destination file exists");
}

TEST(ConverterParam, Echo) {
  Folder f("default_bc -3\n");
  mvConverterParam p(f.io);
  p.readInputFile();
  // writeLog returns 0 and echoes the parameters in name order: unset a_min shows -1, unset file
  // names are empty, and write_logs is not echoed.
  EXPECT_EQ(p.writeLog(), 0);
  EXPECT_EQ(readFile(f.tmp.path() / "log/input.conv"),
            "a_min\t-1.000000000000000e+00\nbc_file\t\ndefault_bc\t-3\nmesh_file\t\noverwrite\t0\n"
            "topo_file\ttopography correction not activated = no file defined\n"
            "topo_option\ttopography correction not activated = no option defined\n");
}

}  // namespace
