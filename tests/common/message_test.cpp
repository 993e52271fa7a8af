/*
 * Checks how mvMessage lays out message lines on the console and in the log file. MessageCapture
 * points std::cerr's buffer at a string stream and mvMessage::outfile at a log in a temporary
 * folder. Because these and mvMessage::colours are process-wide, it restores the cerr buffer and
 * the colours when it goes out of scope. Each logX() call yields an object that writes its line
 * when the full expression ends. Two tests look at whole processes: logFatal in a child, and the
 * colours of a program run under a pseudo-terminal.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "common/mvMessage.h"
#include "testUtil.h"

namespace {

// Captures what messages write: the console stream in memory, the log file in a temp folder.
// The console is taken as a terminal (coloured prefixes) unless `colours` says otherwise.
class MessageCapture {
 public:
  explicit MessageCapture(bool colours = true)
      : old_(std::cerr.rdbuf(console_.rdbuf())), old_colours_(mvMessage::colours) {
    logPath_ = dir_.path() / "console.log";
    log_.open(logPath_);
    mvMessage::outfile = &log_;
    mvMessage::colours = colours;
  }
  ~MessageCapture() {
    // The destructor body runs before members are destroyed, so std::cerr gets its old buffer back
    // before console_ goes away. outfile is cleared rather than restored, since log_ closes with
    // the object.
    std::cerr.rdbuf(old_);
    mvMessage::outfile = nullptr;
    mvMessage::colours = old_colours_;
  }
  std::string console() const { return console_.str(); }
  std::string logFile() {
    // Flushing puts log_'s buffered lines on disk before the file is read back.
    log_.flush();
    return murvtest::readFile(logPath_);
  }

 private:
  murvtest::TempDir dir_;
  // Must stay declared before old_: members are built in declaration order, and old_'s initialiser
  // hands console_'s buffer to std::cerr.
  std::ostringstream console_;
  std::streambuf* old_;
  bool old_colours_;
  std::filesystem::path logPath_;
  std::ofstream log_;
};

const std::string ESC = "\x1b";

TEST(MessageLog, LineLayoutPerLevel) {
  struct Case {
    const char* name;
    void (*emit)();
    std::string console;
    std::string log;
  };
  // Each item is followed by one blank and each line ends in a newline, so "with " then 2 gives
  // two blanks before the 2. The log's empty label is seven blanks, the width of "[Info] ". On the
  // console the EXIT label has no blank after it, so " Done" shows one blank there and two in the
  // log. Doubles print six significant digits: 0.1234567891 gives 0.123457.
  const Case cases[] = {
      {"info", [] { logInfo() << "BEGIN INIT"; }, "[Info] BEGIN INIT \n", "[Info] BEGIN INIT \n"},
      {"empty", [] { logEmpt() << "...done"; }, "...done \n", "       ...done \n"},
      {"exit", [] { logExit() << " Done"; }, ESC + "[38;5;10m" + ESC + "[1m[EXIT]" + ESC + "[25m" + ESC + "[0m Done \n",
       "[EXIT]  Done \n"},
      {"warn", [] { logWarn() << "w"; }, ESC + "[38;5;208m" + ESC + "[1m[Warn]" + ESC + "[25m" + ESC + "[0m w \n",
       "[Warn] w \n"},
      {"error", [] { logError() << "e"; }, ESC + "[38;5;196m" + ESC + "[1m[Err.]" + ESC + "[25m" + ESC + "[0m e \n",
       "[Err.] e \n"},
      {"count", [] { logEmpt() << "Solver ran with " << 2 << " warning(s)"; }, "Solver ran with  2  warning(s) \n",
       "       Solver ran with  2  warning(s) \n"},
      {"double", [] { logInfo() << 0.1234567891 << 1e20; }, "[Info] 0.123457 1e+20 \n", "[Info] 0.123457 1e+20 \n"},
  };
  for (const Case& c : cases) {
    MessageCapture cap;
    c.emit();
    EXPECT_EQ(cap.console(), c.console) << c.name;
    EXPECT_EQ(cap.logFile(), c.log) << c.name;
  }
}

// A console that is no terminal (a file, a pipe) or NO_COLOR gets the labels without colour
// sequences, each followed by the blank that follows the coloured one.
TEST(MessageLog, PlainLabelsWithoutColours) {
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { logExit() << " Done"; }, "[EXIT] Done \n"},
      {[] { logWarn() << "w"; }, "[Warn] w \n"},
      {[] { logError() << "e"; }, "[Err.] e \n"},
      {[] { logInfo() << "i"; }, "[Info] i \n"},
      {[] { logEmpt() << "x"; }, "x \n"},
  };
  for (const auto& [emit, console] : cases) {
    MessageCapture cap(false);
    emit();
    EXPECT_EQ(cap.console(), console);
  }
}

// The 31 bytes are ESC[38;5;208m (11), ESC[1m (4), [Warn] (6), ESC[25m (5), ESC[0m (4) and one
// blank. With no item written, the newline makes 32.
TEST(MessageLog, WarnPrefixIs31Bytes) {
  MessageCapture cap;
  logWarn();
  EXPECT_EQ(cap.console().size(), 31u + 1u);
}

TEST(MessageLog, OnlyWarningsAreCounted) {
  MessageCapture cap;
  // nb_warn keeps counting across tests, so it is compared with its value before.
  const int before = mvMessage::nb_warn;
  logWarn();
  EXPECT_EQ(mvMessage::nb_warn, before + 1);
  logInfo() << "x";
  logError() << "x";
  logEmpt() << "x";
  logExit() << "x";
  EXPECT_EQ(mvMessage::nb_warn, before + 1);
}

TEST(MessageLog, VectorsAndNulCharacters) {
  MessageCapture cap;
  logInfo() << std::vector<unsigned long long>{1, 2, 3} << "x";
  logInfo() << std::vector<unsigned long long>{};
  std::string withNul("ab\0cd", 5);
  logInfo() << withNul;
  logInfo() << std::vector<std::string>{withNul};
  // A vector prints as [ items ] with no blank after it. A string holding a NUL stops at the NUL
  // when written alone, but is written whole inside a vector.
  const std::string expected = "[Info] [ 1 2 3 ]x \n[Info] [ ]\n[Info] ab \n[Info] [ " + withNul + " ]\n";
  EXPECT_EQ(cap.logFile(), expected);
}

TEST(MessageLog, AHugeTextShowsItsStartOnly) {
  MessageCapture cap;
  // The million-character item shows its first 300 characters followed by [...], while the short
  // item before it is kept whole.
  logError() << "line:" << std::string(1000000, 'x');
  EXPECT_EQ(cap.logFile(), "[Err.] line: " + std::string(300, 'x') + "[...] \n");
}

TEST(MessageLog, ConsoleOnlyStreamDoesNotReachTheLog) {
  MessageCapture cap;
  { logInfo() << "END INIT"; }
  // Text sent through stream() reaches the console only, so the log gets just the label and the
  // line end for this message.
  logInfo().stream() << std::endl;
  EXPECT_EQ(cap.logFile(), "[Info] END INIT \n[Info] \n");
}

TEST(MessageLogDeathTest, FatalEndsTheProcessWithItsLocation) {
  murvtest::TempDir dir;
  const auto logPath = dir.path() / "fatal.log";
  EXPECT_EXIT(
      {
        std::ofstream log(logPath);
        mvMessage::outfile = &log;
        mvMessage::colours = true;
        logError() << "something failed";
        logFatal("C:\\murv\\src\\murvSolver\\main", "main", 120);
      },
      ::testing::ExitedWithCode(1),
      "\\[Fat\\.\\]\x1b\\[25m\x1b\\[0m src\\\\murvSolver\\\\main main 120\nFatal error occured\\. Quitting\\.\n");
  // The log holds the fatal line without the closing notice. The check needs the fatal path to
  // write the log out, since the child's ofstream is never destroyed.
  EXPECT_EQ(murvtest::readFile(logPath), "[Err.] something failed \n[Fat.] src\\murvSolver\\main main 120\n");
}

// A program's messages (murvZone on a folder without geometry: error and fatal lines) are
// coloured on a terminal only (a pseudo-terminal here), and not there when NO_COLOR is set to a
// non-empty value or the terminal is a dumb one; a console written to a file gets the plain labels.
TEST(ConsoleColours, OnlyOnATerminalWithoutNoColorNorDumbTerminal) {
  murvtest::TempDir dir;
  const std::string zone = murvtest::quote(std::string(MURV_BIN_DIR) + "/murvZone") + " " + murvtest::quote(dir.str());
  const murvtest::RunResult file = murvtest::runProgram("murvZone", murvtest::quote(dir.str()));
  EXPECT_EQ(file.exit_code, 1);
  EXPECT_NE(file.err.find("\n[Fat.] src"), std::string::npos) << file.err;
  EXPECT_EQ(file.err.find('\x1b'), std::string::npos) << file.err;

  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) to give the program a terminal";
  // An empty NO_COLOR keeps the colours, and an unset TERM still counts as a terminal. Only
  // NO_COLOR=1 and TERM=dumb give plain text.
  const std::pair<const char*, bool> cases[] = {{"TERM=xterm ", true},
                                                {"TERM=xterm NO_COLOR= ", true},
                                                {"TERM=xterm NO_COLOR=1 ", false},
                                                {"TERM=dumb ", false},
                                                {"-u TERM ", true}};
  for (const auto& [env, coloured] : cases) {
    SCOPED_TRACE(env);
    const std::string screen = (dir.path() / "screen").string();
    // script -qec runs the command on a pseudo-terminal with its transcript discarded, so what the
    // program shows on its terminal lands in the screen file.
    const std::string command =
        "script -qec \"env " + std::string(env) + zone + "\" /dev/null </dev/null >" + murvtest::quote(screen);
    // The exit code is ignored because murvZone ends with code 1 on this folder without geometry.
    std::system(command.c_str());
    const std::string out = murvtest::readFile(screen);
    EXPECT_NE(out.find("[Fat.]"), std::string::npos) << out;
    EXPECT_EQ(out.find(ESC + "[38;5;13m" + ESC + "[1;4m[Fat.]") != std::string::npos, coloured) << out;
    if (!coloured) {
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    }
  }
}

TEST(MessageLog, FinalizeClosesTheLog) {
  murvtest::TempDir dir;
  std::ofstream log(dir.path() / "x.log");
  mvMessage::outfile = &log;
  mvMessage::finalizeLog();
  EXPECT_FALSE(log.is_open());
  // finalizeLog closes the file but leaves outfile pointing at it, so outfile is cleared before
  // the stream goes out of scope.
  EXPECT_EQ(mvMessage::outfile, &log);
  mvMessage::outfile = nullptr;
}

}  // namespace
