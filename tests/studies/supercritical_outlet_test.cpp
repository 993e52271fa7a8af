// A dam break leaving a flat frictionless channel through a critical-outflow end: 10 m x 1 m of
// 20 quads, 0.5 m of water behind x = 5 m onto a dry bed (or onto 0.01 m), "fr" 1 at x = 10 m,
// walls elsewhere, 4 s, every model and scheme, div_corr none and limit_flux. The front reaches
// the end supercritical, and no wave comes in from outside there: the end lets the flow leave
// with what it carries. Checked at every step:
// - the outlet cell is never emptied while its neighbour holds water;
// - the end never takes more than 1.5 times what arrives from the neighbour in the step;
// - no step after the front arrives is shorter than half the step before it arrived;
// and, over the dry bed, the water that has left by 4 s is Ritter's exact outflow at x = 10 m:
// the flow there is supercritical from the front on, so the end does not change it.
// Before, the end drained the thin fast front at the celerity of the outgoing invariant: with
// limit_flux the outlet cell was emptied in 7 to 15 steps, with none the outflow reached 1.8 to
// 27 times what arrived and the step fell to a sixth of its value.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analytic.h"
#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

const double h_min = 1e-5;  // the default
const std::size_t outlet = 19, neighbour = 18;

struct Variant {
  std::string model, scheme, div_corr;
  double downstream;  // initial depth beyond x = 5 m
};

std::string name(const Variant& v) {
  return v.model + " " + v.scheme + " " + v.div_corr + " downstream " + std::to_string(v.downstream);
}

// The run's state after every step: the maps (one per step) and the step ends (probe lines).
struct Steps {
  std::vector<Table> maps;
  std::vector<double> t;
};

bool run(const Variant& v, Study& s, Steps& out) {
  std::string ic = "Nonunif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
  for (int c = 0; c < 20; ++c) ic += (c < 10 ? std::string("0.5") : std::to_string(v.downstream)) + " 0 0\n";
  s.write("input/initial_conditions_map.txt", ic);
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -2\ntypes\nq fr\n\ntime wall east\n0 0 1\n10000 0 1\n");
  s.write("input/probe_locations.txt", "x y name\n9.75 0.5 outlet\n");
  s.write("input/input.solv", "model_hyperb " + v.model + "\nnum_scheme " + v.scheme +
                                  "\nt_max 4\ndt_map -1\ndt_time_series 0.000001\ndiv_corr " + v.div_corr +
                                  "\nn_it_div_max 100\nmodel_friction none\nstore_flag default\n"
                                  "output_format txt\nn_decimal 15\n");
  s.run();
  if (s.conv.exit_code != 0 || s.solve.exit_code != 0) return false;
  out.maps = s.maps();
  out.t = studytest::readTable(s.path("output/ProbesTimeSeries.txt"), "time")["time"];
  return out.t.size() >= out.maps.size();
}

double depthSum(const Table& map) {
  double v = 0.0;
  for (double h : map["water_depth"]) v += h;
  return v;
}

// Ritter's dam break onto a dry bed, 0.5 m deep behind x = 5 m: the discharge at x = 10 m,
// integrated over the first 4 s (m3 per metre of width).
double ritterOutflow() {
  const int n = 100000;
  double v = 0.0;
  for (int k = 0; k < n; ++k) {
    const double t = (k + 0.5) * 4.0 / n, xi = 5.0 / t;
    v += analytic::ritterDepth(0.5, xi) * analytic::ritterVelocity(0.5, xi) * 4.0 / n;
  }
  return v;
}

void check(const Variant& v) {
  SCOPED_TRACE(name(v));
  Study s("outletchannel");
  Steps st;
  ASSERT_TRUE(run(v, s, st)) << s.solve.err.substr(s.solve.err.size() > 1500 ? s.solve.err.size() - 1500 : 0);
  const double area = 0.5;  // every cell; constant porosities cancel from every ratio below
  std::size_t arrival = 0;  // the step in which the front reached the outlet cell
  int emptied = 0, overdrawn = 0, short_steps = 0;
  double before = 0.0;
  for (std::size_t k = 1; k < st.maps.size(); ++k) {
    const Table &a = st.maps[k - 1], &b = st.maps[k];
    const double dt = st.t[k] - st.t[k - 1];
    if (st.t[k] >= 4.0) break;  // the last step is cut at t_max
    const double h_out = b["water_depth"][outlet], h_next = b["water_depth"][neighbour];
    if (a["water_depth"][outlet] > h_min && h_out <= 0.0 && h_next > 1e-3) ++emptied;
    if (arrival == 0) {
      if (h_out > v.downstream + 1e-3) arrival = k;
      else
        before = dt;
      continue;
    }
    // what left through the end and what came in from the neighbour within the step
    const double left = (depthSum(a) - depthSum(b)) * area;
    const double arrived = (h_out - a["water_depth"][outlet]) * area + left;
    if (left > 1.5 * arrived + 1e-12) ++overdrawn;
    if (dt < 0.5 * before) ++short_steps;
  }
  ASSERT_GT(arrival, 0u) << "the front never reached the end";
  EXPECT_EQ(emptied, 0);
  EXPECT_EQ(overdrawn, 0);
  EXPECT_EQ(short_steps, 0);
  // local inertia carries no advection: its front is another (slower) one
  if (v.downstream == 0.0 && v.model != "liswes") {
    const double left = (depthSum(st.maps.front()) - depthSum(st.maps.back())) * area;
    EXPECT_NEAR(left / ritterOutflow(), 1.0, 0.1);
  }
}

class SupercriticalOutlet : public ::testing::TestWithParam<murvtest::ModelScheme> {};

TEST_P(SupercriticalOutlet, TheEndPassesTheFlowThatReachesIt) {
  for (const char* div_corr : {"none", "limit_flux"})
    for (double downstream : {0.0, 0.01}) check({GetParam().model, GetParam().scheme, div_corr, downstream});
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SupercriticalOutlet, ::testing::ValuesIn(murvtest::modelSchemes()),
                         murvtest::modelSchemeName);

}  // namespace
