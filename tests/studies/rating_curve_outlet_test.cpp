// A rating curve at the end of a trapezoidal channel whose level stands just above the bank
// cells' beds (tests/data/studies/trapezoid): 20 m3/s enter on the 10 m bed, the curve q =
// 1.3 (z - 0)^1.5 m2/s lets them out at about 1.33 m, 8 cm over the banks' beds at 1.25 m. The
// curve reads the level alone: on a bank edge it asked a few centimetres of water for 2 m2/s,
// the outflow cap let out what the cell held, and the outflow chattered between 20 and 29.4
// m3/s while 20 m3/s entered, the outlet's bank cells held at 0.3 mm beside 39 mm upstream.
// Each edge now lets out at most the critical flow of its inner depth: a steady inflow leaves
// as a steady outflow, and the banks carry their film to the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

TEST(RatingCurveOutlet, SteadyInflowLeavesSteadilyOverBanksAboveTheCurvesBase) {
  Study s("trapezoid");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall in\n0 0 2\n10000 0 2\n");
  s.write("input/hydro_boundary_rating_curve.txt",
          "rating curves\n=== outlet\nbc_code -2\ntype powerlaw\nz0 0\na 1.3\nb 1.5\n");
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n1.25 0 0\n");
  s.write("input/input.solv",
          "model_hyperb swes\nnum_scheme godunov\nt_max 300\ndt_map 300\ndt_time_series 1\n"
          "model_friction none\nstore_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  ASSERT_EQ(s.conv.exit_code, 0);
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
  const Table flux = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
  double low = 1e300, high = -1e300;
  for (std::size_t k = 0; k < flux.rows(); ++k) {
    if (flux["time"][k] < 150.0) continue;
    low = std::min(low, -flux["-2"][k]);
    high = std::max(high, -flux["-2"][k]);
  }
  EXPECT_GT(low, 19.9);
  EXPECT_LT(high, 20.1);
  // the bank cells of the last column (x = 27.5 m) hold the film of their upstream neighbours
  const Table last = s.maps().back();
  for (std::size_t c = 0; c < last.rows(); ++c) {
    if (last["zb"][c] < 1.0 || last["x"][c] < 25.0) continue;
    SCOPED_TRACE(c);
    EXPECT_GT(last["water_depth"][c], 0.5 * last["water_depth"][c - 1]);
  }
}

}  // namespace
