// What a boundary can deliver, on a flat frictionless channel 40 m x 1 m of 1 m squares, closed
// but for its west end:
// - a depth held at the end feeds at most critical flow, h* sqrt(g h*), whatever the Courant
//   number, and the stream it sends reflects off the far wall to the exact bore depth;
// - a hydrograph rising from 0 over a dry mesh lets in its whole integral, whatever dt_max;
// - an outflow larger than the water its cell holds takes only that water, and the boundary
//   series reports what left;
// - every model refuses a Froude number outside [0, 1].

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analytic.h"
#include "models.h"
#include "studies/studyRun.h"

using analytic::g;

namespace {

using studytest::Study;
using studytest::Table;

struct Channel {
  std::string model, scheme = "godunov";
  std::string type = "h";  // of the west end
  std::string series;      // its "time value" lines
  double h0 = 0.0, q0 = 0.0, cfl = 0.9, dt_max = 1.0, t_max = 60.0;
  std::string div_corr = "none";
};

std::string name(const Channel& s) {
  return s.model + " " + s.scheme + " " + s.type + " h0=" + std::to_string(s.h0) + " cfl=" + std::to_string(s.cfl) +
         " dt_max=" + std::to_string(s.dt_max) + " " + s.div_corr;
}

struct Outcome {
  std::vector<Table> maps;
  Table flux;  // empty for DDP, which writes no boundary-flux lines
  std::vector<double> area;
};

// Runs the channel; false when a program failed.
bool run(const Channel& c, Outcome& o, Study& s) {
  s.write("input/initial_conditions_map.txt",
          "Unif 1\n==== Default Param\nh q r\n" + std::to_string(c.h0) + " " + std::to_string(c.q0) + " 0\n");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq " + c.type + "\n\ntime wall west\n" + c.series);
  char numbers[200];
  std::snprintf(numbers, sizeof numbers, "t_max %.17g\ndt_max %.17g\ncfl_max %.17g\n", c.t_max, c.dt_max, c.cfl);
  s.write("input/input.solv", "model_hyperb " + c.model + "\nnum_scheme " + c.scheme + "\n" + numbers +
                                  "dt_map 1\ndt_time_series 0.000001\nh_min 0.00001\ndiv_corr " + c.div_corr +
                                  "\nmodel_friction none\nstore_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  if (s.conv.exit_code != 0 || s.solve.exit_code != 0) return false;
  o.maps = s.maps();
  if (murvtest::model(c.model).boundary_series)
    o.flux = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
  o.area = studytest::cellAreas(s.path("primary_files/mesh.2dm"));
  return true;
}

double volume(const Outcome& o, const Table& map) { return studytest::storedVolume(o.area, map, 1.0); }

double largestDepth(const Outcome& o) {
  double top = 0.0;
  for (const Table& m : o.maps)
    for (double h : m["water_depth"]) top = std::max(top, h);
  return top;
}

// Largest discharge the west end let in within one step (m3/s over its 1 m).
double largestInflow(const Outcome& o) {
  double top = 0.0;
  for (double q : o.flux["-3"]) top = std::max(top, q);
  return top;
}

// Volume through the west end: each line holds the discharge of the step ending at its time.
double volumeThrough(const Outcome& o) {
  double v = 0.0;
  const std::vector<double>& t = o.flux["time"];
  for (std::size_t k = 1; k < t.size(); ++k) v += o.flux["-3"][k] * (t[k] - t[k - 1]);
  return v;
}

const char* const held_02 = "0 0 0.2\n10000 0 0.2\n";

// Every model under every scheme it runs.
class BoundaryChannelScheme : public ::testing::TestWithParam<murvtest::ModelScheme> {};

// A depth of 0.2 m held at the end of the dry channel: at most the critical discharge
// 0.2 sqrt(0.2 g) = 0.2801 m2/s enters, and its reflection off the far wall stands at the
// exact bore depth 0.4340 m, the same at Courant numbers 0.3 and 0.9. Before, the inflow grew
// with every step the first cell stayed below the held depth (0.45 m2/s at 0.9, 0.66 at 0.3)
// and the reflection stood 0.59 and 0.79 m deep. The local-inertia model has no advection:
// its inflow is bounded the same way, its reflection is its own.
TEST_P(BoundaryChannelScheme, AHeldDepthFeedsAtMostCriticalFlowIntoADryChannel) {
  const double critical = 0.2 * std::sqrt(g * 0.2);
  double depth[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    Channel c;
    c.model = GetParam().model;
    c.scheme = GetParam().scheme;
    c.type = k == 0 ? "h" : "z";  // over a bottom at 0, a level is the depth
    c.series = held_02;
    c.cfl = k == 0 ? 0.9 : 0.3;
    SCOPED_TRACE(name(c));
    Study s("flatchannel");
    Outcome o;
    ASSERT_TRUE(run(c, o, s)) << s.solve.out.substr(s.solve.out.size() > 1500 ? s.solve.out.size() - 1500 : 0);
    depth[k] = largestDepth(o);
    if (murvtest::model(c.model).boundary_series) {
      EXPECT_LE(largestInflow(o), 1.02 * critical);
    }
    if (c.model != "liswes") {
      EXPECT_NEAR(depth[k], 0.434, 0.015);
    }
  }
  EXPECT_NEAR(depth[0], depth[1], 0.01);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, BoundaryChannelScheme, ::testing::ValuesIn(murvtest::modelSchemes()),
                         murvtest::modelSchemeName);

// The models with advection under every scheme they run: the local-inertia model has none, and
// its bore is another.
std::vector<murvtest::ModelScheme> withAdvection() {
  std::vector<murvtest::ModelScheme> cases;
  for (const murvtest::ModelScheme& c : murvtest::modelSchemes())
    if (c.model != "liswes") cases.push_back(c);
  return cases;
}

class BoundaryChannelAdvection : public ::testing::TestWithParam<murvtest::ModelScheme> {};

// Subcritical inflow into water at 0.1 m, and a lake at the held level: the boundary lets in
// what the inner wave asks for (the exact bore: 0.1716 m2/s, reflection 0.3372 m), and holds
// the lake at rest exactly.
TEST_P(BoundaryChannelAdvection, SubcriticalInflowAndTheLakeAtRestKeepTheirBoundaryFlux) {
  for (double h0 : {0.1, 0.2}) {
    Channel c;
    c.model = GetParam().model;
    c.scheme = GetParam().scheme;
    c.type = h0 == 0.1 ? "h" : "z";
    c.series = held_02;
    c.h0 = h0;
    c.t_max = h0 == 0.1 ? 40.0 : 10.0;
    SCOPED_TRACE(name(c));
    Study s("flatchannel");
    Outcome o;
    ASSERT_TRUE(run(c, o, s));
    if (h0 == 0.1) {
      EXPECT_NEAR(largestDepth(o), 0.3372, 0.005);
      if (murvtest::model(c.model).boundary_series) {
        EXPECT_NEAR(o.flux["-3"].back(), 0.1716, 0.003);
      }
    } else {
      for (double h : o.maps.back()["water_depth"]) EXPECT_NEAR(h, 0.2, 1e-12);
      for (double q : o.maps.back()["unit_discharge_x"]) EXPECT_NEAR(q, 0.0, 1e-12);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, BoundaryChannelAdvection, ::testing::ValuesIn(withAdvection()),
                         murvtest::modelSchemeName);

// Every model.
class BoundaryChannel : public ::testing::TestWithParam<std::string> {};

// Hydrographs rising from 0 over the dry channel: what the channel stores is the integral of
// the series to round-off, at dt_max 1 s and 10 s alike. Before, the step read the series at
// its start, where it was still 0: at dt_max 10 s the first hydrograph lost 12 % and the short
// one everything.
TEST_P(BoundaryChannel, AHydrographFromZeroIsStoredWhole) {
  struct Hydrograph {
    const char* series;
    double integral;  // m3 over the 1 m end
  };
  const Hydrograph hydrographs[] = {{"0 0 0\n20 0 0.05\n40 0 0\n", 1.0}, {"0 0 0\n5 0 0.05\n10 0 0\n", 0.25}};
  const std::string& model = GetParam();
  for (double dt_max : {1.0, 10.0})
    for (const Hydrograph& hg : hydrographs) {
      Channel c;
      c.model = model;
      c.type = "q";
      c.series = hg.series;
      c.dt_max = dt_max;
      // the local-inertia front over the dry bed clips depths below zero without a correction
      c.div_corr = "limit_flux";
      SCOPED_TRACE(name(c) + " " + hg.series);
      Study s("flatchannel");
      Outcome o;
      ASSERT_TRUE(run(c, o, s));
      EXPECT_NEAR(volume(o, o.maps.back()), hg.integral, 1e-9 * hg.integral);
      if (murvtest::model(c.model).boundary_series) {
        EXPECT_NEAR(volumeThrough(o), hg.integral, 1e-9 * hg.integral);
      }
    }
}

// An outflow larger than the water of its cell: a discharge of 1 m2/s out of water 5 cm deep,
// and a Froude outflow from a film barely above h_min running fast toward the end. The end takes
// what the cell holds and no more; what the boundary series reports leaving is what the
// channel lost, with no correction and with "limit_timestep". Before, the whole prescribed
// outflow was reported while the emptied cell was clipped (and the Froude outflow of the
// local-inertia model spiked to hundreds of m3/s).
TEST_P(BoundaryChannel, AnOutflowTakesNoMoreThanItsCellHolds) {
  struct Drain {
    const char* type;
    const char* series;
    double h0, q0;
  };
  const Drain drains[] = {{"q", "0 0 -1\n10000 0 -1\n", 0.05, 0.0}, {"fr", "0 0 1\n10000 0 1\n", 2e-5, -1e-3}};
  const std::string& model = GetParam();
  for (const char* div_corr : {"none", "limit_timestep"})
    for (const Drain& d : drains) {
      Channel c;
      c.model = model;
      c.type = d.type;
      c.series = d.series;
      c.h0 = d.h0;
      c.q0 = d.q0;
      c.t_max = 5.0;
      c.div_corr = div_corr;
      SCOPED_TRACE(name(c));
      Study s("flatchannel");
      Outcome o;
      ASSERT_TRUE(run(c, o, s));
      const double start = volume(o, o.maps.front()), end = volume(o, o.maps.back());
      if (murvtest::model(c.model).boundary_series) {
        if (std::string(d.type) == "q") {
          EXPECT_NEAR(-volumeThrough(o), start - end, 1e-9 * start);
        } else {
          // the film racing toward the end is clipped inside the channel too, so only the
          // first step is checked: the end takes what its cell holds (2e-5 m3), no more
          const std::vector<double>& t = o.flux["time"];
          EXPECT_GE(o.flux["-3"][1] * (t[1] - t[0]), -d.h0 * o.area[0] - 1e-15);
        }
      }
      EXPECT_GE(end, 0.0);
      EXPECT_LE(end, start);
      for (const Table& m : o.maps)
        for (double h : m["water_depth"]) EXPECT_GE(h, 0.0);
    }
}

TEST_P(BoundaryChannel, EveryModelRefusesAFroudeNumberOutsideZeroToOne) {
  const std::string& model = GetParam();
  for (const char* fr : {"1.5", "-0.2"}) {
    Channel c;
    c.model = model;
    c.type = "fr";
    c.series = std::string("0 0 ") + fr + "\n10000 0 " + fr + "\n";
    c.h0 = 0.1;
    c.t_max = 1.0;
    SCOPED_TRACE(name(c) + " fr " + fr);
    Study s("flatchannel");
    Outcome o;
    EXPECT_FALSE(run(c, o, s));
    EXPECT_EQ(s.solve.exit_code, 1);
    const std::string log = s.solve.out + s.solve.err;
    EXPECT_NE(log.find(std::string("incorrect value for 'fr'-type boundary condition: ") + fr), std::string::npos)
        << log;
    EXPECT_NE(log.find("value has to be between 0 and 1"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, BoundaryChannel, ::testing::ValuesIn(murvtest::flowModels()), murvtest::modelName);

}  // namespace
