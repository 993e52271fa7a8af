/*
 * Checks two boundary condition families. Time series turn a table of times and values into a
 * value at a time, a mean over a step or the largest value within it. Rating curves turn a water
 * level into a discharge, either from a level-discharge table or from a power law. Every query is
 * a compute call followed by getBCVal, which returns what the last compute left. The time series
 * keeps its place in the table between calls, so query order is part of each expectation, and
 * malformed input must end the process with exit code 1 and the printed message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvBoundaryConditionRatingCurve.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"

namespace {

using Block = std::vector<std::string>;

// Queries the points in the order given, reading getBCVal straight after each computeValBC.
std::vector<double> evaluate(mvBoundaryCondition& bc, const std::vector<double>& at) {
  std::vector<double> out;
  for (double x : at) {
    bc.computeValBC(x);
    out.push_back(bc.getBCVal());
  }
  return out;
}

TEST(BoundaryConditionTimeSeries, InterpolatesForwardAndHoldsOutsideTheTable) {
  mvBoundaryConditionTimeSeries bc("q");
  EXPECT_EQ(bc.getBCType(), "q");
  bc.initialise({0, 10, 20}, {1, 3, 5});
  // Outside the table the end values are held; 5 gives 1 + 0.5 x 2 = 2, and 15 gives 3 + 0.5 x 2 =
  // 4.
  EXPECT_EQ(evaluate(bc, {-5, 0, 5, 15, 20, 100}), (std::vector<double>{1, 1, 2, 4, 5, 5}));
  // The bracket (10, 20) does not move back: 5 lies below it.
  EXPECT_EQ(evaluate(bc, {5}), (std::vector<double>{3}));

  mvBoundaryConditionTimeSeries one("h");
  one.initialise({30}, {2.5});
  // A one-sample table is constant at every time.
  EXPECT_EQ(evaluate(one, {0, 30, 60}), (std::vector<double>{2.5, 2.5, 2.5}));

  // Two samples: past the second time the value stays the second sample's, also when the
  // time comes back to exactly that time.
  mvBoundaryConditionTimeSeries two("z");
  two.initialise({0, 10}, {1, 2});
  EXPECT_EQ(evaluate(two, {5, 15, 10, 1e9}), (std::vector<double>{1.5, 2, 2, 2}));
}

TEST(BoundaryConditionTimeSeries, FineStepsFollowTheLinearInterpolantExactly) {
  const std::vector<double> times = {0, 0.5, 3, 3.25, 100};
  const std::vector<double> values = {2, -1, 4, 4, 0};
  mvBoundaryConditionTimeSeries bc("q");
  bc.initialise(times, values);
  // The time only climbs, in steps of 0.01, so the bracket only moves forward. The reference takes
  // the segment with t in (t[i-1], t[i]] and holds the end values outside, including the flat
  // stretch from 3 to 3.25.
  for (double t = -1.0; t < 110.0; t += 0.01) {
    double expected = values.back();
    if (t <= times[0]) expected = values[0];
    for (std::size_t i = 1; i < times.size(); ++i)
      if (t > times[i - 1] && t <= times[i])
        expected = values[i - 1] + (t - times[i - 1]) / (times[i] - times[i - 1]) * (values[i] - values[i - 1]);
    bc.computeValBC(t);
    ASSERT_NEAR(bc.getBCVal(), expected, 1e-12) << t;
  }
}

// A step takes the mean of the series over its span and bounds its step with the largest value
// within it: intervals before the table, inside one segment, across samples and past the end.
TEST(BoundaryConditionTimeSeries, MeanAndLargestValueOverAStep) {
  struct Case {
    double t0, t1, mean, top;
  };
  // 0 at 10 s, 4 at 20 s, 0 at 40 s
  const Case cases[] = {
      {0, 10, 0.0, 0.0},       // before the table: the first value
      {0, 20, 1.0, 4.0},       // half held, half rising
      {10, 15, 1.0, 2.0},      // within one segment
      {15, 30, 3.0, 4.0},      // across the peak: ((2+4)/2 x 5 + (4+2)/2 x 10) / 15
      {30, 60, 1.0 / 3, 2.0},  // past the last sample: the last value
      {60, 60, 0.0, 0.0},      // an empty step: the value at its time
  };
  mvBoundaryConditionTimeSeries bc("q");
  bc.initialise({10, 20, 40}, {0, 4, 0});
  for (const Case& c : cases) {
    // Over (0, 20) the largest value is 4, reached at the step's end; over (30, 60) it is 2, the
    // level at 30.
    bc.computeMaxBC(c.t0, c.t1);
    EXPECT_DOUBLE_EQ(bc.getBCVal(), c.top) << c.t0 << " " << c.t1;
    // For (0, 20) the mean is (0 x 10 + 2 x 10) / 20 = 1; for (30, 60) it is (1 x 10 + 0 x 20) /
    // 30 = 1/3.
    bc.computeMeanBC(c.t0, c.t1);
    EXPECT_NEAR(bc.getBCVal(), c.mean, 1e-15) << c.t0 << " " << c.t1;
  }
  // a held value is kept exactly, however the step falls
  mvBoundaryConditionTimeSeries held("h");
  // A constant table must give exactly 0.1, with no round-off left by weighting the pieces.
  held.initialise({0, 1000}, {0.1, 0.1});
  for (double t0 : {0.0, 0.3, 7.77, 999.9}) {
    held.computeMeanBC(t0, t0 + 0.7);
    EXPECT_EQ(held.getBCVal(), 0.1);
  }
}

// A Froude number held at 1 over several samples stays 1 over a step across a sample: the
// shares of the pieces may sum to 1 + 2e-16, and 1.0000000000000002 stops the run.
TEST(BoundaryConditionTimeSeries, AMeanStaysWithinTheSamplesValues) {
  mvBoundaryConditionTimeSeries fr("fr");
  fr.initialise({0, 10, 20, 30}, {1, 1, 1, 1});
  // steps across the samples of 10 and 20 s whose shares sum above 1
  for (const auto& [t0, t1] :
       {std::pair{7.341657625228932, 15.647838477189534}, std::pair{17.341657625228932, 25.647838477189534}}) {
    fr.computeMeanBC(t0, t1);
    // Exact equality, so a mean of 1.0000000000000002 fails here.
    EXPECT_EQ(fr.getBCVal(), 1.0) << t0;
  }
  mvBoundaryConditionTimeSeries low("fr");
  low.initialise({0, 10, 20}, {0.25, 0.25, 0.0});
  // Steps of 3.1 s starting every 0.37 s cross the samples at 10 and 20 s and pass the table's
  // end; each mean must stay within [0, 0.25].
  for (double t0 = 0.0; t0 < 25.0; t0 += 0.37) {
    low.computeMeanBC(t0, t0 + 3.1);
    EXPECT_GE(low.getBCVal(), 0.0) << t0;
    EXPECT_LE(low.getBCVal(), 0.25) << t0;
  }
}

TEST(BoundaryConditionTimeSeriesDeathTest, RefusedTables) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> times, values;
    const char* message;
  } cases[] = {
      {{0, 1},
       {1},
       "Error while building bc[^\n]*\n.*   2 time values[^\n]*\n.*   1 variable values[^\n]*\n.*  Should "
       "be the same"},
      {{},
       {},
       "Error while building bc[^\n]*\n.*  At least ont value have to be defined for the boundary "
       "condition[^\n]*\n.*   0 values read"},
      {{0, 10, 10}, {1, 2, 3}, "Time values have to be strictly increasing: 10 is followed by 10"},
      {{0, 10, 5}, {1, 2, 3}, "strictly increasing: 10 is followed by 5"},
      {{0, nan}, {1, 2}, "strictly increasing"},
  };
  // Counts that differ, an empty table, a repeated time, a decreasing time and a NaN time must
  // each end the run.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          mvBoundaryConditionTimeSeries bc("h");
          bc.initialise(c.times, c.values);
        },
        testing::ExitedWithCode(1), c.message);
  }
}

// Five lines: code, type, then z0, h_val and q_val, which the messages call the 3rd, 4th and 5th
// parameters.
Block interpBlock(const std::string& z0, const std::string& h, const std::string& q) {
  return {"bc_code -1", "type interp", z0, h, q};
}

TEST(BoundaryConditionRating, InterpolatedCurveByHand) {
  std::unique_ptr<mvBoundaryConditionRating> bc(mvBoundaryConditionRating::create("interp"));
  EXPECT_EQ(bc->getBCType(), "interp");
  bc->initialise(interpBlock("z0 100", "h_val 0 1 2", "q_val 0 10 30"));
  // The result is minus the discharge at h = z - 100. 100.5 gives -5, levels at or below 100 give
  // 0, and 101.5 gives -(10 + 0.5 x 20) = -20. At 102.5 the last segment continues to -40, and the
  // closing 100.5 shows that levels may go back down.
  EXPECT_EQ(evaluate(*bc, {100.5, 99, 100, 101.5, 102.5, 100.5}), (std::vector<double>{-5, 0, 0, -20, -40, -5}));

  mvBoundaryConditionRatingInterp below("interp");
  below.initialise(interpBlock("  z0   100 ", "h_val\t0.5 1 2", "q_val 5 10 30"));
  // Extra spaces and a tab are accepted. h = 0.25, below the first level 0.5, continues the first
  // segment: 5 - 0.25 x 10 = 2.5.
  EXPECT_EQ(evaluate(below, {100.25}), (std::vector<double>{-2.5}));

  // The value of z0 is its tokens joined: "1 2" is 12.
  mvBoundaryConditionRatingInterp joined("interp");
  joined.initialise(interpBlock("z0 1 2", "h_val 0 1", "q_val 0 10"));
  EXPECT_EQ(evaluate(joined, {12.0, 12.5}), (std::vector<double>{0, -5}));
}

TEST(BoundaryConditionRating, SegmentFollowsLevelsUpAndDown) {
  mvBoundaryConditionRatingInterp bc("interp");
  // Levels jump between segments both ways: 7 gives 4 + 0.75 x 6 = 8.5, and 9 continues the last
  // segment to 10 + 1 x 1.5 = 11.5.
  bc.initialise(interpBlock("z0 0", "h_val 0 1 2 4 8", "q_val 0 1 3 4 10"));
  const double z[] = {0.5, 7.0, 1.5, 3.0, 0.25, 9.0, 2.0, 0.1};
  const double q[] = {-0.5, -8.5, -2.0, -3.5, -0.25, -11.5, -3.0, -0.1};
  for (int i = 0; i < 8; ++i) {
    bc.computeValBC(z[i]);
    EXPECT_DOUBLE_EQ(bc.getBCVal(), q[i]) << z[i];
  }
}

TEST(BoundaryConditionRating, PowerLawByHand) {
  std::unique_ptr<mvBoundaryConditionRating> bc(mvBoundaryConditionRating::create("powerlaw"));
  EXPECT_EQ(bc->getBCType(), "powerlaw");
  // z = 4 gives 2 x 4^1.5 = 16, returned as -16; levels at or below z0 give 0.
  bc->initialise({"bc_code -2", "type powerlaw", "z0 0", "a 2", "b 1.5"});
  const std::vector<double> v = evaluate(*bc, {4, 0, -1});
  EXPECT_NEAR(v[0], -16.0, 1e-12);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 0.0);
  mvBoundaryConditionRatingPowerLaw tiny("powerlaw");
  // Only the 3rd to 5th lines are read, and a = 1e-16 passes and returns -(1e-16 x 2) exactly.
  tiny.initialise({"", "", "z0 0", "a 1e-16", "b 1"});
  EXPECT_EQ(evaluate(tiny, {2})[0], -2e-16);
}

TEST(BoundaryConditionRatingDeathTest, RefusedBlocks) {
  // Matches the block echoed between brackets, each line followed by a space; five empty lines
  // give six spaces.
  const char* echo = "\\[ [^\n]*\\]";
  // z0 faults (wrong key, empty line, text, nan) report the 3rd parameter, and when h_val is bad
  // too only z0 is named. h_val faults report the 4th and q_val faults the 5th, while unequal
  // counts or fewer than two values report both. For the power law, keys are case-sensitive, a and
  // b must be positive and finite, and a = 0 gets the insufficient-parametrization message.
  const struct {
    bool interp;
    Block block;
    std::string message;
  } cases[] = {
      {true, interpBlock("zz 1", "h_val 0 1", "q_val 0 1"),
       "- 3rd parameter[^\n]*\n.*\\[ bc_code -1 type interp zz 1 h_val 0 1 q_val 0 1 \\]"},
      {true, interpBlock("", "h_val 0 1", "q_val 0 1"), "- 3rd parameter"},
      {true, interpBlock("z0 abc", "h_val x", "q_val 0 1"),
       "- 3rd parameter[^\n]*\n.*  Parameter 'z0' has to be number"},
      {true, interpBlock("z0 nan", "h_val 0 1", "q_val 0 1"), "Parameter 'z0' has to be number"},
      {true, interpBlock("z0 1", "h_val", "q_val 0 1"), "- 4th parameter[^\n]*\n.*" + std::string(echo)},
      {true, interpBlock("z0 1", "hval 0 1", "q_val 0 1"), "- 4th parameter"},
      {true, interpBlock("z0 1", "h_val 0 x", "q_val 0 1"),
       "- 4th parameter[^\n]*\n.*  Parameter 'h_val' has to be a "
       "number list"},
      {true, interpBlock("z0 1", "h_val 0 1", "q_val"), "- 5th parameter"},
      {true, interpBlock("z0 1", "h_val 0 1", "q_val 0 y"), "  Parameter 'q_val' has to be a number list"},
      {true, interpBlock("z0 1", "h_val 0 1", "q_val 0 1 2"),
       "- 4th and 5th parameters[^\n]*\n.*  Parameters 'h_val' "
       "and 'q_val' have to contain number lists with the same "
       "number of element"},
      {true, interpBlock("z0 1", "h_val 0", "q_val 5"),
       "- 4th and 5th parameters[^\n]*\n.*have to contain at least two "
       "values"},
      {true, interpBlock("z0 1", "h_val 0 1 1", "q_val 0 1 2"),
       "- 4th parameter[^\n]*\n.*  Parameter 'h_val' has to be "
       "a strictly increasing number list"},
      {true, interpBlock("z0 1", "h_val 2 1", "q_val 0 1"), "strictly increasing"},
      {true, {"", "", "", "", ""}, "- 3rd parameter[^\n]*\n.*\\[      \\]"},
      {true, {"bc_code -1"}, "- 3rd parameter"},
      {false, {"", "", "z0 0", "A 1", "b 1"}, "- 4th parameter[^\n]*\n.*" + std::string(echo)},
      {false, {"", "", "z0 0", "a -1", "b 1"}, "- 4th parameter[^\n]*\n.*  Parameter 'a' has to be a positive number"},
      {false, {"", "", "z0 0", "a inf", "b 1"}, "Parameter 'a' has to be a positive number"},
      {false, {"", "", "z0 0", "a 1", "c 1"}, "- 5th parameter"},
      {false, {"", "", "z0 0", "a 1", "b -2"}, "  Parameter 'b' has to be a positive number"},
      {false,
       {"", "", "z0 0", "a 0", "b 1"},
       "Unsufficient parametrization[^\n]*\n.*User has to provide z0, a and b "
       "such as q=a.\\(z - z0\\)\\^b[^\n]*\n.*absolute value of a and b have to "
       "be greater than 1e-16"},
  };
  // Each object is built inside the death-test child, and streaming the message shows which case
  // failed.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          if (c.interp) {
            mvBoundaryConditionRatingInterp bc("interp");
            bc.initialise(c.block);
          } else {
            mvBoundaryConditionRatingPowerLaw bc("powerlaw");
            bc.initialise(c.block);
          }
        },
        testing::ExitedWithCode(1), c.message)
        << c.message;
  }
  // Type names are case-sensitive: "Interp" is refused, and the message lists interp and powerlaw.
  EXPECT_EXIT(
      mvBoundaryConditionRating::create("Interp"), testing::ExitedWithCode(1),
      "Creating rating curve[^\n]*\n.*  Unknown rating curve type: Interp[^\n]*\n.*  Allowed rating curve types "
      "\\(keyword type\\) are:[^\n]*\n.*    - interp   : discharge is interpolated based on the user-defined "
      "rating-curve[^\n]*\n.*    - powerlaw : discharge is computed based on a powerlaw");
}

}  // namespace
