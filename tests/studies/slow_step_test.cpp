// Porosity maps with sliver cells, as a building corner leaves them: a cell of porosity 1e-4
// beside open ones. With the default phi_min the flow through such a cell runs into the velocity
// bounds, step after step, and the run must say so at its end; with phi_min 0.01 the cell is
// solid, the bounds never act and the run takes far fewer steps. A porosity so small that the
// step collapses must stop the run with the cell that sets the step, not leave it running; a
// dt_max so small is refused before the run starts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The 10 m x 1 m dry channel with an inflow of 0.1 m2/s at its upstream end, SP porosity 0.8
// but `sliver` in four cells (two at 2.5 m, two at 7.5 m).
void writeSliverStudy(const Study& s, const std::string& sliver, const std::string& phi_min, double t_max) {
  std::string map = "Nonunif 0\n==== Default Param\nPhiW\n0.8\n==== Distrib\n";
  for (int c = 0; c < 60; ++c) map += (c == 10 || c == 11 || c == 40 || c == 41) ? sliver + "\n" : "0.8\n";
  s.write("input/SP_cell_porosity_map.txt", map);
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq q q\n\ntime wall far in\n0 0 0 0.1\n1000 0 0 0.1\n");
  s.write("input/input.solv", "model_hyperb sp\nnum_scheme godunov\nt_max " + std::to_string(t_max) +
                                  "\ndt_map 1.0\ndt_time_series 0.000001\ncfl_max 0.9\nh_min 0.0001\n"
                                  "store_flag all\noutput_format txt\nphi_min " +
                                  phi_min + "\n");
}

struct SliverRun {
  int exit_code;
  std::string err;
  double fastest;     // largest speed over every stored map (m/s)
  std::size_t steps;  // one boundary-flux line per step
};

SliverRun runSliver(const std::string& phi_min) {
  Study s("drychannel");
  writeSliverStudy(s, "1e-4", phi_min, 4.0);
  s.run();
  SliverRun r{s.solve.exit_code, s.solve.err, 0.0, 0};
  if (s.conv.exit_code != 0 || r.exit_code != 0) return r;
  for (const Table& m : s.maps())
    for (std::size_t c = 0; c < m.rows(); ++c)
      if (m["water_depth"][c] > 1e-3)
        r.fastest = std::max(r.fastest, m["unit_discharge_norm"][c] / m["water_depth"][c]);
  r.steps = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time").rows();
  return r;
}

TEST(SliverPorosity, VelocityBoundsAreReportedAndPhiMinRemovesThem) {
  const SliverRun bounded = runSliver("1e-16");
  ASSERT_EQ(bounded.exit_code, 0) << bounded.err;
  // one warning at the end, with what the bounds did and the lever
  EXPECT_TRUE(
      contains(bounded.err, "The velocity bounds (v_max = 100 m/s, fr_max = 100 ) scaled the discharge down in"))
      << bounded.err;
  // the cells with their speed, depth and porosity, and the phi_min that closes them
  EXPECT_TRUE(contains(bounded.err, " m , porosity 0.0001 \n")) << bounded.err;
  EXPECT_TRUE(contains(bounded.err, "4 of these cells are nearly closed (porosity 0.1 or less)")) << bounded.err;
  EXPECT_TRUE(contains(bounded.err, "phi_min 0.0001 (now 1e-16 ) makes them solid")) << bounded.err;

  const SliverRun solid = runSliver("0.01");
  ASSERT_EQ(solid.exit_code, 0) << solid.err;
  EXPECT_FALSE(contains(solid.err, "velocity bounds")) << solid.err;
  // a channel fed 0.1 m2/s moves at most a few metres per second, and with the slivers solid
  // the step is no longer set by them
  EXPECT_GT(solid.fastest, 0.1);
  EXPECT_LT(solid.fastest, 5.0);
  EXPECT_LT(solid.steps * 3, bounded.steps);
}

// Bounds that act on open cells (porosity 1 everywhere, a speed bound of 0.3 m/s that the front
// of the inflow passes) name the cells, their depth and porosity, and leave phi_min out: it
// could change nothing there.
TEST(SliverPorosity, VelocityBoundsOnOpenCellsNameThemWithoutPhiMin) {
  Study s("drychannel");
  writeSliverStudy(s, "1", "1e-16", 4.0);
  s.write("input/SP_cell_porosity_map.txt", "Unif 1\n==== Default Param\nPhiW\n1\n");
  s.write("input/input.solv", s.file("input/input.solv") + "v_max 0.3\n");
  s.run();
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
  const std::string& err = s.solve.err;
  EXPECT_TRUE(contains(err, "The velocity bounds (v_max = 0.3 m/s, fr_max = 100 ) scaled the discharge down in"))
      << err;
  EXPECT_TRUE(contains(err, " m , porosity 1 \n")) << err;
  EXPECT_FALSE(contains(err, "phi_min")) << err;
}

TEST(SliverPorosity, ARunThatCannotReachTMaxStopsNamingTheCell) {
  // a round-off porosity at the inflow cells: the least inflow makes a depth and wave speed so
  // large that the step falls below 1e-9 of the run
  Study s("drychannel");
  std::string map = "Nonunif 0\n==== Default Param\nPhiW\n0.8\n==== Distrib\n";
  for (int c = 0; c < 60; ++c) map += (c == 0 || c == 1 || c == 30 || c == 31) ? "1e-30\n" : "0.8\n";
  writeSliverStudy(s, "0.8", "0", 4.0);
  s.write("input/SP_cell_porosity_map.txt", map);
  s.run();
  ASSERT_EQ(s.conv.exit_code, 0);
  EXPECT_EQ(s.solve.exit_code, 1);
  const std::string& err = s.solve.err;
  EXPECT_TRUE(contains(err, "SP - the run cannot reach t_max: the time step has stayed below 4e-09 s")) << err;
  EXPECT_TRUE(contains(err, "the Courant condition of cell")) << err;
  EXPECT_TRUE(contains(err, "its porosity 1e-30 is above phi_min = 0")) << err;
  EXPECT_TRUE(contains(err, "[Fat.]")) << err;
}

// A dt_max that holds every step below 1e-9 of t_max - t_0 is known to stall the run from
// input.solv alone: refused there, naming its line and the bound, before output\ is touched.
TEST(SliverPorosity, ADtMaxThatCannotReachTMaxIsRefusedWithTheParameters) {
  struct Case {
    const char* t_max;
    const char* dt_max;
    const char* bound;
  };
  const Case cases[] = {
      {"3600", "1e-08", "3.6e-06"},    // a typo for 1e-3 in an hour's run
      {"4", "1e-09", "4e-09"},         // 1e-09 s in a 4 s run
      {"1000000000000", "1", "1000"},  // a t_max of 1e12 s with steps of a second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.t_max) + " " + c.dt_max);
    Study s("drychannel");
    writeSliverStudy(s, "0.8", "0.01", std::stod(c.t_max));
    s.write("input/input.solv", s.file("input/input.solv") + "dt_max " + c.dt_max + "\n");
    s.write("output/earlier.txt", "the earlier run\n");
    s.run();
    ASSERT_EQ(s.conv.exit_code, 0);
    const std::string& err = s.solve.err;
    EXPECT_EQ(s.solve.exit_code, 1);
    EXPECT_TRUE(contains(err, std::string("parameter 'dt_max' = ") + c.dt_max)) << err;
    EXPECT_TRUE(contains(err, "(line 11 of input\\input.solv) cannot reach t_max: every step would stay below " +
                                  std::string(c.bound) + " s"))
        << err;
    EXPECT_TRUE(contains(err, "nothing in output\\ was touched")) << err;
    EXPECT_EQ(s.file("output/earlier.txt"), "the earlier run\n");
  }
}

}  // namespace
