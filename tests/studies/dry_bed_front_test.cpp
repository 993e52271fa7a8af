// Ritter's dam break onto a dry bed, as a user runs it, at the default h_min and at the 1e-3 m the
// docs advise for floods over dry land: a flat closed channel 400 m x 2.5 m of 1.25 m squares, 1 m
// of still water behind x = 200 m, no friction, 20 s. The front (the last cell deeper than 1 mm)
// stands where the analytic front of the same depth stands, less what the smearing of the tip
// takes (13 % of its travel on these cells under Godunov, 17 % under MUSCL-EVR with limit_flux),
// and at the same place under both h_min.
// Before, a cell at or below h_min lost its discharge at every step: the water running into the
// dry cells ahead of the front lost its momentum, and at h_min 1e-3 the front ran 7.5 m (6 cells)
// behind that of 1e-5 after 20 s, 22.5 m behind the analytic one (24 m behind after 60 s on a
// channel 2 km long).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analytic.h"
#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

const int nx = 320, ny = 2;
const double dx = 1.25, dam = 200.0, h0 = 1.0, t_end = 20.0, front_depth = 1e-3;

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The channel's study under `model`, `scheme` and `h_min`; the map at t_end, empty when a program
// failed.
Table runDamBreak(Study& s, const murvtest::ModelScheme& v, const char* h_min) {
  std::string mesh = "MESH2D\n";
  const auto node = [](int i, int j) { return std::to_string(j * (nx + 1) + i + 1); };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) mesh += "ND " + node(i, j) + " " + number(i * dx) + " " + number(j * dx) + " 0\n";
  std::string initial = "Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
  int e = 1;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      mesh += "E4Q " + std::to_string(e++) + " " + node(i, j) + " " + node(i + 1, j) + " " + node(i + 1, j + 1) + " " +
              node(i, j + 1) + " 1\n";
      initial += (i + 0.5) * dx < dam ? "1 0 0\n" : "0 0 0\n";
    }
  s.write("primary_files/mesh.2dm", mesh);
  s.write("primary_files/input.conv", "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n");
  s.write("input/initial_conditions_map.txt", initial);
  s.write("input/hydro_boundary_time_series.txt", "Boundary conditions\n\n1\ncodes\n-1\ntypes\nq\n\ntime wall\n0 0\n");
  s.write("input/input.solv", "model_hyperb " + v.model + "\nnum_scheme " + v.scheme + "\nt_max " + number(t_end) +
                                  "\ndt_max 1\ndt_map " + number(t_end) +
                                  "\ndt_time_series 1000\ncfl_max 0.9\ndiv_corr limit_flux\nh_min " + h_min +
                                  "\nmodel_friction none\nstore_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  if (s.conv.exit_code != 0 || s.solve.exit_code != 0) return Table();
  return s.maps().back();
}

// The x of the last cell centre deeper than front_depth.
double frontOf(const Table& map) {
  double front = 0.0;
  for (std::size_t c = 0; c < map.rows(); ++c)
    if (map["water_depth"][c] > front_depth) front = std::max(front, map["x"][c]);
  return front;
}

class DryBedFront : public ::testing::TestWithParam<murvtest::ModelScheme> {};

TEST_P(DryBedFront, HMinOfAMillimetreDoesNotHoldTheFrontBack) {
  const murvtest::ModelScheme v = GetParam();
  const double c0 = std::sqrt(analytic::g * h0);
  // the analytic front of the same depth, at the last cell centre the exact solution wets that deep
  double exact_front = 0.0;
  for (int i = 0; i < nx; ++i) {
    const double x = (i + 0.5) * dx;
    if (analytic::ritterDepth(h0, (x - dam) / t_end) > front_depth) exact_front = x;
  }
  double fronts[2];
  int k = 0;
  for (const char* h_min : {"0.00001", "0.001"}) {
    SCOPED_TRACE(std::string("h_min ") + h_min);
    Study s("flatchannel");
    const Table map = runDamBreak(s, v, h_min);
    ASSERT_GT(map.rows(), 0u) << s.conv.err << s.solve.err;
    ASSERT_EQ(map.rows(), static_cast<std::size_t>(nx * ny));
    double volume = 0.0, fastest = 0.0;
    for (std::size_t c = 0; c < map.rows(); ++c) {
      const double h = map["water_depth"][c];
      EXPECT_GE(h, 0.0);
      volume += h * dx * dx;
      const double qx = map["unit_discharge_x"][c], qy = map["unit_discharge_y"][c];
      if (h > 0.0) fastest = std::max(fastest, std::sqrt(qx * qx + qy * qy) / h);
    }
    EXPECT_NEAR(volume, h0 * dam * ny * dx, 1e-12 * h0 * dam * ny * dx);
    // no water runs faster than the exact front, 2 c0: the thin cells' speeds stay bounded
    EXPECT_LE(fastest, 2.0 * c0);
    fronts[k++] = frontOf(map);
  }
  EXPECT_LE(std::fabs(fronts[1] - fronts[0]), 2.0 * dx) << fronts[0] << " " << fronts[1];
  // the local-inertia model carries no advection: its front is not Ritter's
  if (v.model == "liswes") return;
  for (const double front : fronts) {
    EXPECT_LE(front, exact_front);
    EXPECT_GE(front - dam, 0.8 * (exact_front - dam)) << front << " against " << exact_front;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, DryBedFront, ::testing::ValuesIn(murvtest::modelSchemes()),
                         murvtest::modelSchemeName);

}  // namespace
