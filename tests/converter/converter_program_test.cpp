/*
 * Runs the built murvConverter as a separate program on copies of the dambreak example and the
 * channel fixture. It checks the files the program creates, its refusals and its command-line
 * handling. One test reads the written geometry back through mvIO and mvMesh to check that it is
 * complete. Each test copies its study into its own TempDir, and most runs receive the study
 * folder as their only argument.
 */
#include <gtest/gtest.h>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "testUtil.h"

namespace {

using murvtest::quote;
using murvtest::readFile;
using murvtest::runProgram;
using murvtest::TempDir;
using murvtest::writeFile;
namespace fs = std::filesystem;

// Path of a study under the converter test data.
std::string fixture(const std::string& name) { return std::string(MURV_TEST_DATA_DIR) + "/converter/" + name; }

TEST(ConverterProgram, ConvertsTheExampleAndRefusesToOverwrite) {
  TempDir tmp;
  const fs::path sim = tmp.path() / "dambreak";
  murvtest::copyTree(std::string(MURV_SOURCE_DIR) + "/examples/dambreak", sim);
  auto r = runProgram("murvConverter", quote(sim.string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* f : {"input/geometry.murv", "log/input.conv", "log/console_Converter.log", "log/cells.txt",
                        "log/edges_boundary.txt", "log/edges_intern.txt", "log/nodes.txt"})
    EXPECT_TRUE(fs::exists(sim / f)) << f;
  EXPECT_FALSE(fs::exists(sim / "input/geometry.murv.tmp"));
  const std::string log = readFile(sim / "log/console_Converter.log");
  // MURV_VERSION is a string macro joined to the literals beside it at compile time.
  EXPECT_NE(log.find("[Info] Version :  " MURV_VERSION " \n[Info] Command line: "), std::string::npos);
  EXPECT_NE(log.find("Converter ran with  0  warning(s) \n"), std::string::npos);

  // the file is complete: a reader rebuilds the mesh with its boundaries
  mvIO io(sim.string());
  mvMesh mesh(&io);
  // build returns false on success; the example must give 480 cells and 3 boundary codes.
  ASSERT_FALSE(mesh.build());
  EXPECT_EQ(mesh.getCellsList().size(), 480u);
  EXPECT_EQ(mesh.getBcCodes().size(), 3u);

  const std::string before = readFile(sim / "input/geometry.murv");
  // The second run keeps the example's overwrite setting, so it must stop and leave the file byte
  // for byte as before.
  r = runProgram("murvConverter", quote(sim.string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("The destination file exists"), std::string::npos);
  EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos);
  EXPECT_EQ(readFile(sim / "input/geometry.murv"), before);
}

TEST(ConverterProgram, OverwriteWarningsAndFailedImport) {
  TempDir tmp;
  const fs::path sim = tmp.path() / "channel";
  murvtest::copyTree(fixture("channel"), sim);
  const std::string conv = readFile(sim / "primary_files/input.conv");
  writeFile(sim / "primary_files/input.conv", conv + "overwrite 1\na_min 1.0\n");
  writeFile(sim / "input/geometry.murv", "old");
  auto r = runProgram("murvConverter", quote(sim.string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(readFile(sim / "input/geometry.murv"), "old");
  // the 16 triangles of area 0.5 are smaller than 1.0: two warnings; the overwrite of line 5
  // given again on line 6: one more, naming both lines and the value taken
  EXPECT_NE(r.err.find("16 cells have their area smaller than 1 m2"), std::string::npos);
  EXPECT_NE(r.err.find(
                "[Warn]   parameter 'overwrite' given twice in primary_files\\input.conv : line 5 (0) and line 6 "
                "(1); the last line is taken: 1 \n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(readFile(sim / "log/console_Converter.log").find("Converter ran with  3  warning(s)"), std::string::npos);

  // an import that fails leaves neither a geometry file nor a partial one
  fs::remove(sim / "input/geometry.murv");
  // The element refers to nodes 2 and 3, which are never given, so the import fails after the
  // parameters are accepted.
  writeFile(sim / "primary_files/mesh.2dm", "ND 1 0 0 0\nE3T 1 1 2 3\n");
  r = runProgram("murvConverter", quote(sim.string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Node 2 for cell 1 does not exist"), std::string::npos);
  EXPECT_FALSE(fs::exists(sim / "input/geometry.murv"));
  EXPECT_FALSE(fs::exists(sim / "input/geometry.murv.tmp"));
}

// Log files that are links to files elsewhere are replaced, the files they point to untouched.
TEST(ConverterProgram, LogFilesThatAreLinksAreReplaced) {
  TempDir tmp;
  const fs::path sim = tmp.path() / "channel";
  murvtest::copyTree(fixture("channel"), sim);
  fs::create_directories(sim / "log");
  const fs::path outside = tmp.path() / "outside.txt";
  writeFile(outside, "keep");
  // The same outside file is the target of three links in log.
  for (const char* f : {"log/cells.txt", "log/input.conv", "log/nodes.txt"}) fs::create_symlink(outside, sim / f);
  const auto r = runProgram("murvConverter", quote(sim.string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(readFile(outside), "keep");
  for (const char* f : {"log/cells.txt", "log/input.conv", "log/nodes.txt"}) {
    // Each link must be replaced by a regular file with content, while the target keeps its text.
    EXPECT_FALSE(fs::is_symlink(sim / f)) << f;
    EXPECT_GT(fs::file_size(sim / f), 0u) << f;
  }
}

TEST(ConverterProgram, FilesNotGivenStopTheRunWhereTheyAreOpened) {
  struct Case {
    const char* conv;
    const char* message;
  } cases[] = {
      // no mesh_file: the mesh path is the simulation folder itself
      {"default_bc -1\n", "Could not open file"},
      // a correction method without its point file
      {"mesh_file mesh.2dm\ndefault_bc -1\ntopo_option min\n", "Unable to open the topography correction file:"},
      // a folder where the mesh file should be
      {"mesh_file sub\ndefault_bc -1\n", "Could not open file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conv);
    TempDir tmp;
    const fs::path sim = tmp.path() / "channel";
    murvtest::copyTree(fixture("channel"), sim);
    // sub is created in every case; only the third case names it as the mesh.
    fs::create_directories(sim / "primary_files/sub");
    writeFile(sim / "primary_files/input.conv", c.conv);
    auto r = runProgram("murvConverter", quote(sim.string()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(sim / "input/geometry.murv"));
  }
}

TEST(ConverterProgram, CommandLine) {
  auto r = runProgram("murvConverter", "");
  EXPECT_EQ(r.exit_code, 1);
  // 56 is the length of the whole first line, LF included.
  EXPECT_EQ(r.err.substr(0, 56), "murvConverter should receive 1 parameter and received 0\n");
  r = runProgram("murvConverter", "a b");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("and received 2\n  The parameter can be:\n"), std::string::npos);
  for (const char* opt : {"-h", "--help"}) {
    r = runProgram("murvConverter", opt);
    EXPECT_EQ(r.exit_code, 0);
    // The help text writes 'can be::' with two colons, unlike the error text.
    EXPECT_NE(r.out.find("  The parameter can be::\n"), std::string::npos);
    EXPECT_NE(r.out.find("CREATED FILES :\n  input\\geometry.murv\n"), std::string::npos);
  }
  r = runProgram("murvConverter", "--version");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "MURV version " MURV_VERSION "\n");
  TempDir tmp;
  // A folder named -H that does not exist is taken as a path, not as the help option.
  r = runProgram("murvConverter", quote((tmp.path() / "-H").string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("does not exist\nUse option -h or --help to display option menu\n"), std::string::npos);

  // a folder without its parameter file
  r = runProgram("murvConverter", quote(tmp.str()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("  Unable to open: primary_files\\input.conv"), std::string::npos);
  // The console log is created in log even though the run stops on the missing parameter file.
  EXPECT_TRUE(fs::exists(tmp.path() / "log/console_Converter.log"));
}

}  // namespace
