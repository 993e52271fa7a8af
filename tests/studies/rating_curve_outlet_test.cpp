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
#include <cmath>
#include <sstream>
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

// A rating curve at the end of a supercritical channel: the steep channel's 60 m of 1 m quads on
// a slope of 1 %, Manning 0.025, the curve the normal-flow relation q = sqrt(S) / n h^(5/3)
// from the outlet cell's bed. The flow reaches the end faster than its waves and leaves as it
// comes, at the depth it arrives with. The curve's discharge held the last cell at the critical
// depth of the flow: 1.124 h_n at q = 2 m2/s and 1.233 h_n at q = 8.
TEST(RatingCurveOutlet, SupercriticalFlowLeavesAtItsNormalDepth) {
  const double S0 = 0.01, n = 0.025;
  for (double q : {2.0, 8.0}) {
    SCOPED_TRACE(q);
    Study s("steepchannel");
    // the fixture's bed at half its slope
    std::istringstream mesh(s.file("primary_files/mesh.2dm"));
    std::string line, halved;
    while (std::getline(mesh, line)) {
      std::istringstream in(line);
      std::string card;
      double id = 0, x = 0, y = 0, z = 0;
      if (in >> card && card == "ND" && in >> id >> x >> y >> z) {
        std::ostringstream out;
        out.precision(17);
        out << "ND " << id << " " << x << " " << y << " " << z / 2;
        line = out.str();
      }
      halved += line + "\n";
    }
    s.write("primary_files/mesh.2dm", halved);
    const double h_n = std::pow(q * n / std::sqrt(S0), 0.6), z_out = -0.595;  // the outlet cell's bed
    std::ostringstream text;
    text.precision(17);
    text << "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall in\n0 0 " << q << "\n10000 0 " << q
         << "\n";
    s.write("input/hydro_boundary_time_series.txt", text.str());
    text.str("");
    text << "rating curves\n=== outlet\nbc_code -2\ntype powerlaw\nz0 " << z_out << "\na " << std::sqrt(S0) / n
         << "\nb " << 5.0 / 3.0 << "\n";
    s.write("input/hydro_boundary_rating_curve.txt", text.str());
    text.str("");
    text << "Unif 1\n==== Default Param\nh q r\n" << h_n << " " << q << " 0\n";
    s.write("input/initial_conditions_map.txt", text.str());
    s.write("input/friction_manning_map.txt", "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.025 0.025 0\n");
    s.write("input/input.solv",
            "model_hyperb swes\nnum_scheme godunov\nt_max 120\ndt_map 120\nmodel_friction manning\n"
            "store_flag default\noutput_format txt\nn_decimal 15\n");
    s.run();
    ASSERT_EQ(s.conv.exit_code, 0) << s.conv.err;
    ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
    const Table last = s.maps().back();
    EXPECT_NEAR(last["zb"][59], z_out, 1e-9);
    // the inflow, a discharge alone, enters at the critical depth and the profile falls towards
    // h_n down the channel (at q = 8 still 2.5 % above it 5 m before the end)
    const double h_end = last["water_depth"][59], h_up = last["water_depth"][58];
    EXPECT_LE(h_end, h_up);
    EXPECT_NEAR(h_end / h_up, 1.0, 0.01);
    EXPECT_NEAR(h_end / h_n, 1.0, 0.03);
  }
}

}  // namespace
