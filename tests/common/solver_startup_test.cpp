/*
 * Runs the murvSolver executable through runProgram and checks its start-up behaviour from the
 * captured exit code, standard output and standard error. It covers the version and help texts,
 * the usage message for a wrong count of arguments, arguments that only look like options being
 * taken as folder paths, and the refusal of a missing folder or a plain file. It also checks what
 * an empty study folder leaves behind. Some tests inspect the filesystem afterwards to show what
 * was or was not created.
 */
#include <gtest/gtest.h>

#include "testUtil.h"

namespace {

namespace fs = std::filesystem;
using murvtest::quote;
using murvtest::runProgram;
using murvtest::TempDir;

// A printf format whose single %d receives the count of parameters the program got; usageFor fills
// it in.
const char* const usage =
    "murvSolver should receive only 1 parameter and received %d.\n"
    "  The parameter can be:\n"
    "    the path of the simulation folder (containing the 'input' folder)\n"
    "    -h or --help to show this message\n"
    "    -v or     --version to show the version of the program\n";

// Formats the usage text for n parameters into a 512-byte buffer, which holds the message with a
// one- or two-digit count.
std::string usageFor(int n) {
  char buf[512];
  std::snprintf(buf, sizeof buf, usage, n);
  return buf;
}

TEST(SolverStartUp, HelpVersionAndUsage) {
  auto v = runProgram("murvSolver", "-v");
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "MURV version " MURV_VERSION "\n");
  EXPECT_EQ(runProgram("murvSolver", "--version").out, "MURV version " MURV_VERSION "\n");

  auto h = runProgram("murvSolver", "--help");
  EXPECT_EQ(h.exit_code, 0);
  // rfind with start position 0 can only match at the beginning, so this checks that the help text
  // starts with the DESCRIPTION header.
  EXPECT_EQ(h.out.rfind("\nDESCRIPTION :\n", 0), 0u);
  // Each doubled backslash in the literal is one backslash in the expected text, the separator the
  // help text prints in its paths.
  EXPECT_NE(h.out.find("CREATED FILES :\n  'output\\ResultBoundaryFluxes.txt' and 'output\\ResultHydro_p*.txt' and "
                       "'output\\ResultTransport_p*.txt'\n"),
            std::string::npos);
  EXPECT_NE(h.out.find("governing equations. \n  It uses"), std::string::npos);
  EXPECT_EQ(runProgram("murvSolver", "-h").out, h.out);

  // An empty argument string gives the program no parameters, so the usage line reports 0 and the
  // exit code is 1.
  auto none = runProgram("murvSolver", "");
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, usageFor(0));
  // The shell splits "a b c" into three parameters, so the usage line reports 3.
  auto three = runProgram("murvSolver", "a b c");
  EXPECT_EQ(three.exit_code, 1);
  EXPECT_EQ(three.err, usageFor(3));
}

TEST(SolverStartUp, CaseAndDashesMakeAFolderPath) {
  // Option matching is exact and case-sensitive, so each of these is taken as a folder name and
  // refused as a missing folder; the single quotes make the shell pass it unchanged.
  for (const char* arg : {"-H", "-V", "-help"}) {
    auto r = runProgram("murvSolver", std::string("'") + arg + "'");
    EXPECT_EQ(r.exit_code, 1) << arg;
    EXPECT_EQ(r.err,
              std::string("Folder ") + arg + " does not exist\nUse option -h or --help to display option menu\n");
  }
}

TEST(SolverStartUp, MissingFolderOrFileIsRefusedWithoutCreatingAnything) {
  TempDir dir;
  const auto missing = dir.path() / "nothing";
  auto r = runProgram("murvSolver", quote(missing.string()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Folder " + missing.string() + " does not exist\nUse option -h or --help to display option menu\n");
  // The refusal must not create the folder it was given.
  EXPECT_FALSE(fs::exists(missing));

  const auto file = dir.path() / "file";
  murvtest::writeFile(file, "x");
  auto f = runProgram("murvSolver", quote(file.string()));
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_NE(f.err.find("is not a directory"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(SolverStartUp, EmptyFolderGetsLogAndOutputAndAFailureNotASuccess) {
  TempDir dir;
  // The folder is given both without and with a trailing slash; the log's command line must echo
  // each exactly as passed.
  for (const std::string& arg : {dir.str(), dir.str() + "/"}) {
    auto r = runProgram("murvSolver", quote(arg));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(fs::is_directory(dir.path() / "log"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "output"));
    // The log must sit in the log subfolder, not in a file whose name holds a backslash at the
    // folder's root.
    EXPECT_FALSE(fs::exists(dir.path() / "log\\console_Solver.log"));
    const std::string log = murvtest::readFile(dir.path() / "log" / "console_Solver.log");
    const std::string first = "[Info] Command line: " + std::string(MURV_BIN_DIR) + "/murvSolver " + arg + " \n" +
                              "[Info] Running version :  " MURV_VERSION " \n";
    // Only the first two log lines are compared exactly; the rest of the log is checked for a
    // fatal entry.
    EXPECT_EQ(log.substr(0, first.size()), first);
    EXPECT_NE(log.find("[Fat.] src"), std::string::npos);
    EXPECT_NE(r.err.find("Fatal error occured. Quitting.\n"), std::string::npos);
  }
}

}  // namespace
