/*
 * Tests how mvSolverParam reads two optional files of the simulation folder: the extraction-times
 * list and the probe locations. Each test writes the input files into a fresh SimFolder, captures
 * the log with LogCapture, builds an mvSolverParam on sim.io() and calls readExtractionTime or
 * readProbes. It then checks the lists the getters return and the exact log lines. The death tests
 * run the reader in a child process that must exit with code 1, then read the log file that child
 * wrote and look for the error text and the "[Fat.]" line naming the reader.
 */
#include <gtest/gtest.h>

#include "frameTestUtil.h"
#include "murvSolver/common/mvSolverParam.h"

namespace {

using frametest::contains;
using frametest::LogCapture;
using frametest::SimFolder;

// A missing list is not a failure: the reader returns false, the list stays empty, and the log
// names the path it looked for.
TEST(ExtractionTimes, AbsentFileGivesAnEmptyList) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam p(sim.io());
  EXPECT_FALSE(p.readExtractionTime());
  EXPECT_TRUE(p.getExtractionTimes().empty());
  EXPECT_TRUE(
      contains(capture.text(), "[Info] Check for (not mandatory) Extra Output Times from: " + sim.io()->getFolder() +
                                   "input\\extraction_times_list.txt \n"
                                   "[Info] ... no Extra Output Times file provided \n"));
}

TEST(ExtractionTimes, SortedWithLabelsAndDuplicatesWarned) {
  SimFolder sim;
  sim.write("input/extraction_times_list.txt",
            "# time label\n7200   two hours\n3600 peak\n\n3600 again\n10800\n  900\tsmall  one  \n");
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam p(sim.io());
  // nb_warn is a global counter, so only its growth across this one read is compared.
  const int before = mvMessage::nb_warn;
  EXPECT_FALSE(p.readExtractionTime());
  // the duplicate, and the times after the t_max of 100 s (the default): one warning for all
  EXPECT_EQ(mvMessage::nb_warn - before, 2);
  const auto& list = p.getExtractionTimes();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], std::make_pair(900u, std::string("smallone")));
  EXPECT_EQ(list[1], std::make_pair(3600u, std::string("peak")));
  EXPECT_EQ(list[2], std::make_pair(7200u, std::string("twohours")));
  EXPECT_EQ(list[3], std::make_pair(10800u, std::string("")));
  const std::string log = capture.text();
  EXPECT_TRUE(contains(log, "[Warn] time 3600 duplicated at line 5 (IGNORED) \n")) << log;
  EXPECT_TRUE(contains(log,
                       "[Warn] 4 extraction time(s) of input\\extraction_times_list.txt after t_max = 100 s: the "
                       "run ends before them and writes no map of them: 900 s (line 7), 3600 s (line 3), 7200 s "
                       "(line 2), 10800 s (line 6) \n"))
      << log;
  EXPECT_TRUE(contains(log, "[Info] ...done \n"));
}

// The log file is read only after the child has exited; expected must appear somewhere in it,
// beside the fatal location of readExtractionTime.
void expectExtractionFatal(const std::string& content, const std::string& expected) {
  SimFolder sim;
  sim.write("input/extraction_times_list.txt", content);
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        mvSolverParam p(sim.io());
        p.readExtractionTime();
      },
      ::testing::ExitedWithCode(1), "");
  const std::string log = murvtest::readFile(logPath);
  EXPECT_TRUE(contains(log, expected)) << content << "\n" << log;
  EXPECT_TRUE(contains(log, "[Fat.] src\\murvSolver\\common\\mvSolverParam readExtractionTime ")) << log;
}

TEST(ExtractionTimesDeathTest, BadLinesStop) {
  // A line beginning with "=" or a blank before "#" is no comment here.
  expectExtractionFatal("100 a\n=200 b\n", "[Err.] line is misformatted: format conversion \n");
  expectExtractionFatal("100 a\n #200 b\n", "line= 2 :   #200 b");
  expectExtractionFatal("abc\n", "line= 1 :  abc");
  expectExtractionFatal("100,5 a\n", "line= 1 :  100,5 a");
  // 90.5 s or 3600s would become another time; -5 would wrap round to a time beyond any run
  expectExtractionFatal("90.5 a\n", "value '90.5' is not a whole number");
  expectExtractionFatal("3600s a\n", "line= 1 :  3600s a");
  expectExtractionFatal("-5 a\n", "value '-5' is not a whole number of 0 or more");
  // A label becomes part of an output file name: it may not lead out of the output folder.
  for (const char* bad : {"100 ../../etc\n", "100 a/b\n", "100 a\\b\n", "100 x..y\n", "100 a:b\n", "100 a*\n"}) {
    expectExtractionFatal(std::string("# c\n") + bad, "[Err.] line is misformatted: a label holds only letters");
  }
}

// The map of a time is output\ResultTime_p<stamp><label>.txt: a label that makes its name too long
// for the file system (255 bytes here) would fail the run when the time comes; it is refused when
// the list is read, naming the line.
TEST(ExtractionTimesDeathTest, ALabelTooLongForAFileNameStops) {
  // "ResultTime_p", a stamp of 17 characters and ".txt" leave 222 characters for the label
  const std::string longest(222, 'a');
  SimFolder sim;
  // At 50 s the 222-character label gives a name of exactly 12 + 17 + 222 + 4 = 255 bytes, which
  // is accepted. One more character, as in the case below, gives 256 and is refused.
  sim.write("input/extraction_times_list.txt", "50 " + longest + "\n");
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam p(sim.io());
  p.readExtractionTime();
  ASSERT_EQ(p.getExtractionTimes().size(), 1u);
  expectExtractionFatal("50 a\n60 " + longest + "b\n",
                        "[Err.] line is misformatted: the label of 223 characters makes the file name of its map "
                        "ResultTime_p0000d00h01m00s000" +
                            longest + "b.txt 256 characters long, more than the 255 a file name may have \n");
  expectExtractionFatal("50 a\n60 " + longest + "b\n", "line= 2 :  60 " + longest + "b");
}

TEST(ExtractionTimes, SafeLabelsPass) {
  SimFolder sim;
  // Underscores, plus and minus signs and single dots are allowed in labels, while "x..y" above is
  // refused.
  sim.write("input/extraction_times_list.txt", "5 Peak_1.5+2-x\n6 a.b\n");
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam p(sim.io());
  p.readExtractionTime();
  ASSERT_EQ(p.getExtractionTimes().size(), 2u);
  EXPECT_EQ(p.getExtractionTimes()[0].second, "Peak_1.5+2-x");
}

TEST(Probes, AbsentFileLogsNothing) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam p(sim.io());
  const std::string before = capture.text();
  // With no probe file the reader returns false and writes nothing at all, so the whole log is
  // compared, not just a line.
  EXPECT_FALSE(p.readProbes());
  EXPECT_EQ(capture.text(), before);
  EXPECT_TRUE(p.getProbeNames().empty());
}

TEST(Probes, ListEndsAtTheFirstEmptyLine) {
  struct Case {
    const char* content;
    std::vector<std::string> names;
    bool emptyLine;
  };
  // The first line is always a header, so a file holding only one line gives no probes. Duplicate
  // names are kept. An empty line ends the list, so P2 after it is never read. Trailing blanks are
  // accepted.
  const Case cases[] = {
      {"x y name\n", {}, false},
      {"", {}, false},
      {"header\n1.5 2 P1\n-3 4e1\tP1\n", {"P1", "P1"}, false},
      {"header\n1.5 2 P1\n\n5 6 P2\n", {"P1"}, true},
      {"header\n1.5 2 P1   \n", {"P1"}, false},
  };
  for (const Case& c : cases) {
    SimFolder sim;
    sim.write("input/probe_locations.txt", c.content);
    LogCapture capture(sim.path() / "x.log");
    mvSolverParam p(sim.io());
    EXPECT_FALSE(p.readProbes());
    EXPECT_EQ(p.getProbeNames(), c.names) << c.content;
    EXPECT_EQ(p.getProbeX().size(), c.names.size());
    EXPECT_EQ(p.getProbeY().size(), c.names.size());
    const std::string log = capture.text();
    EXPECT_EQ(contains(log, "[Info]       Empty line encountered  \n"), c.emptyLine) << c.content;
    // The count line is logged even when no probe is read.
    EXPECT_TRUE(contains(log, "[Info]        " + std::to_string(c.names.size()) + "  probe(s) read \n")) << log;
  }
  SimFolder sim;
  sim.write("input/probe_locations.txt", "h\n1.5 2 P1\n-3 4e1\tP2\n");
  LogCapture capture(sim.path() / "x.log");
  mvSolverParam p(sim.io());
  p.readProbes();
  // "4e1" in exponent form and a tab as separator are both read: y becomes 40.
  EXPECT_EQ(p.getProbeX(), (std::vector<double>{1.5, -3}));
  EXPECT_EQ(p.getProbeY(), (std::vector<double>{2, 40}));
}

// Like expectExtractionFatal, but every given piece must appear, and the fatal location is
// readProbes.
void expectProbeFatal(const std::string& content, const std::vector<std::string>& expected) {
  SimFolder sim;
  sim.write("input/probe_locations.txt", content);
  const auto logPath = sim.path() / "fatal.log";
  EXPECT_EXIT(
      {
        LogCapture capture(logPath);
        mvSolverParam p(sim.io());
        p.readProbes();
      },
      ::testing::ExitedWithCode(1), "");
  const std::string log = murvtest::readFile(logPath);
  for (const std::string& e : expected) EXPECT_TRUE(contains(log, e)) << content << "\n" << log;
  EXPECT_TRUE(contains(log, "[Fat.] src\\murvSolver\\common\\mvSolverParam readProbes ")) << log;
}

TEST(ProbesDeathTest, BadLinesStop) {
  // A fourth column, a leading blank, a word where x stands, a decimal comma and a number followed
  // by letters each stop the run. Where the test expects it, the log also reports the line number.
  expectProbeFatal("h\n1 2 P1\n1 2 P2 extra\n", {"[Err.]  line is misformatted: 1 2 P2 extra \n", "line= 3 : "});
  expectProbeFatal("h\n 1 2 P1\n", {"[Err.]  line is misformatted:  1 2 P1 \n"});
  expectProbeFatal("h\n1 2 P1\nx 2 P2\n", {"[Err.] line is misformatted: format conversion \n", "line= 3 :  x 2 P2"});
  expectProbeFatal("h\n1,5 2 P1\n", {"decimal comma in the number 1,5", "line= 2 :  1,5 2 P1"});
  // a typo is not read as the number it begins with
  expectProbeFatal("h\n1 2 P1\n15O.5 2 P2\n", {"[Err.]   value '15O.5' is not a number \n", "line= 3 :  15O.5 2 P2"});
}

}  // namespace
