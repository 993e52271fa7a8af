// Uniform supercritical flow down a 2 % slope (tests/data/studies/steepchannel: 60 m x 1 m of
// 1 m quads, Manning 0.015, porosity 1 where a model has one): 0.5 m2/s enter at x = 0 and
// leave through a critical-outflow end, at Froude 2.24 on the normal depth of 0.1716 m.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

const double S0 = 0.02, dx = 1.0;
const std::size_t outlet = 59, upstream = 58, settled = 55;

// Writes the run of `model` with "fr" `froude` at the end into `s` and runs it: 120 s of the
// scheme, `solv` adding lines of input.solv.
void run(Study& s, const std::string& model, const std::string& froude, const std::string& scheme = "godunov",
         const std::string& solv = "") {
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq fr q\n\n"
          "time wall out in\n0 0 " +
              froude + " 0.5\n10000 0 " + froude + " 0.5\n");
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0.172 0.5 0\n");
  s.write("input/input.solv", "model_hyperb " + model + "\nnum_scheme " + scheme +
                                  "\nt_max 120\ndt_map 120\nmodel_friction manning\n"
                                  "store_flag default\noutput_format txt\nn_decimal 15\n" +
                                  solv);
  s.run();
  EXPECT_EQ(s.conv.exit_code, 0);
  EXPECT_EQ(s.solve.exit_code, 0) << model << " " << s.solve.err;
}

// The last map of a 120 s run of `model` with "fr" `froude` at the end.
Table run(const std::string& model, const std::string& froude) {
  Study s("steepchannel");
  run(s, model, froude);
  return s.maps().back();
}

// A flow that reaches the end faster than its waves takes nothing from outside: the critical
// end lets it leave as it comes, whatever its Froude number. The depth-dependent porosity model
// let out the Froude number times the celerity and held the flow back: its outlet cell rose to
// 1.7 times the normal depth with "fr" 1 and 2.7 times with "fr" 0.5. (Local inertia carries no
// advection, so this regime is not its own.)
TEST(SteepChannel, CriticalEndPassesASupercriticalFlowUnchanged) {
  for (const std::string& model : murvtest::modelNames()) {
    if (model == "liswes") continue;
    for (const char* froude : {"1", "0.5"}) {
      SCOPED_TRACE(model + " fr " + froude);
      const Table last = run(model, froude);
      const double h_up = last["water_depth"][upstream];
      EXPECT_NEAR(last["water_depth"][outlet] / h_up, 1.0, 0.01);
      EXPECT_NEAR(h_up, 0.1723, 0.004);
    }
  }
}

// The models that take the bottom as steps between cells (DIP and DDP) push the water down the
// slope with the hydrostatic thrust on each step's riser, g dz (h - dz/2) per metre of edge,
// where the others take the slope's own force g h dz: a share S0 dx / (2 h) less, so that
// Manning's normal depth, h ~ S^(-3/10), is (1 - S0 dx / (2 h))^(-3/10) deeper: 0.1750 m
// against 0.1719 m here (1.8 %), half of it on cells half as long, nothing on a mild slope. (The
// cells stand 0.2 % above the normal depth of 0.1716 m: the inflow cell is deeper, and the flow
// falls back to the normal depth along the channel.)
TEST(SteepChannel, StepModelsSettleDeeperByTheStepThrust) {
  std::map<std::string, double> depth;
  for (const std::string& model : murvtest::modelNames())
    if (model != "liswes") depth[model] = run(model, "1")["water_depth"][settled];
  const double h_swes = depth.at("swes");
  EXPECT_NEAR(h_swes, 0.1719, 2e-4);
  EXPECT_NEAR(depth.at("sp") / h_swes, 1.0, 1e-4);
  for (const char* model : {"dip", "ddp"}) {
    SCOPED_TRACE(model);
    const double h = depth.at(model);
    EXPECT_NEAR(h, 0.1750, 2e-4);
    EXPECT_NEAR(h / h_swes, std::pow(1.0 - S0 * dx / (2.0 * h), -0.3), 2e-4);
  }
}

// The first line of the boundary-flux and section series holds the fluxes of the initial state,
// here the uniform flow itself: 0.5 m3/s in and out. It read 0 whatever flowed, so that every
// hydrograph began with a drop to 0 (after a hot start in mid-flood too) and a volume balance of
// the series (trapezoids over its lines) missed half an interval of the flow: here 0.25 m3 of
// the 10 m3 that enter in 20 s, through the inflow, the section at x = 30 m and the outflow.
TEST(SteepChannel, SeriesBeginWithTheFluxesOfTheInitialState) {
  // the trapezoidal integral of a series column over the run
  const auto integral = [](const Table& t, const std::string& column) {
    double v = 0.0;
    for (std::size_t k = 1; k < t.rows(); ++k)
      v += 0.5 * (t[column][k] + t[column][k - 1]) * (t["time"][k] - t["time"][k - 1]);
    return v;
  };
  for (const std::string model : {"swes", "sp", "dip"})
    for (const char* scheme : {"godunov", "muscl_evr"}) {
      SCOPED_TRACE(model + " " + scheme);
      Study s("steepchannel");
      s.write("input/qsection.txt", "1\n31 92 middle\n");
      run(s, model, "1", scheme, "t_max 20\ndt_map 20\ndt_time_series 1\nq_section 1\n");
      const Table flux = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
      const Table section = studytest::readTable(s.path("output/qsection.txt"), "time");
      ASSERT_GE(section.rows(), 2u);
      EXPECT_EQ(flux["time"][0], 0.0);
      EXPECT_EQ(flux["-3"][0], 0.5);
      EXPECT_NEAR(flux["-2"][0], -0.5, 1e-9);  // a supercritical flow leaves with its own discharge
      EXPECT_NEAR(integral(flux, "-3"), 10.0, 1e-9);
      // the water below the section (cells of 1 m2 from x = 30 m on) against what crossed it
      const std::vector<Table> maps = s.maps();
      double below = 0.0;
      for (std::size_t c = 30; c < 60; ++c) below += maps.back()["water_depth"][c] - maps.front()["water_depth"][c];
      EXPECT_NEAR(integral(section, "middle") + integral(flux, "-2"), below, 0.02);
    }
}

}  // namespace
