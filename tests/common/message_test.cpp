#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "common/mvMessage.h"
#include "testUtil.h"

namespace {

// Captures what messages write: the console stream in memory, the log file in a temp folder.
class MessageCapture {
 public:
  MessageCapture() : old_(std::cerr.rdbuf(console_.rdbuf())) {
    logPath_ = dir_.path() / "console.log";
    log_.open(logPath_);
    mvMessage::outfile = &log_;
  }
  ~MessageCapture() {
    std::cerr.rdbuf(old_);
    mvMessage::outfile = nullptr;
  }
  std::string console() const { return console_.str(); }
  std::string logFile() {
    log_.flush();
    return murvtest::readFile(logPath_);
  }

 private:
  murvtest::TempDir dir_;
  std::ostringstream console_;
  std::streambuf* old_;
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

TEST(MessageLog, WarnPrefixIs31Bytes) {
  MessageCapture cap;
  logWarn();
  EXPECT_EQ(cap.console().size(), 31u + 1u);
}

TEST(MessageLog, OnlyWarningsAreCounted) {
  MessageCapture cap;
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
  const std::string expected = "[Info] [ 1 2 3 ]x \n[Info] [ ]\n[Info] ab \n[Info] [ " + withNul + " ]\n";
  EXPECT_EQ(cap.logFile(), expected);
}

TEST(MessageLog, AHugeTextShowsItsStartOnly) {
  MessageCapture cap;
  logError() << "line:" << std::string(1000000, 'x');
  EXPECT_EQ(cap.logFile(), "[Err.] line: " + std::string(300, 'x') + "[...] \n");
}

TEST(MessageLog, ConsoleOnlyStreamDoesNotReachTheLog) {
  MessageCapture cap;
  { logInfo() << "END INIT"; }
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
        logError() << "something failed";
        logFatal("C:\\murv\\src\\murvSolver\\main", "main", 120);
      },
      ::testing::ExitedWithCode(1),
      "\\[Fat\\.\\]\x1b\\[25m\x1b\\[0m src\\\\murvSolver\\\\main main 120\nFatal error occured\\. Quitting\\.\n");
  EXPECT_EQ(murvtest::readFile(logPath), "[Err.] something failed \n[Fat.] src\\murvSolver\\main main 120\n");
}

TEST(MessageLog, FinalizeClosesTheLog) {
  murvtest::TempDir dir;
  std::ofstream log(dir.path() / "x.log");
  mvMessage::outfile = &log;
  mvMessage::finalizeLog();
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(mvMessage::outfile, &log);
  mvMessage::outfile = nullptr;
}

}  // namespace
