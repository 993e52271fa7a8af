// A hydrograph let into a dry valley under limit_flux: a V-shaped valley 100 m long and 60 m wide
// (10 m squares, falling 15 % along and 30 % from each side toward its axis), a `q` column on the
// middle 20 m of its head rising to 2 m2/s in 30 s and falling back to 0 at 150 s, walls
// elsewhere, 200 s. The inflow cells drain down the valley faster than the boundary fills them;
// where the correction after the balance limited such a cell, it scaled the boundary's inflow
// with the cell's outflows, and the valley held 0.5 % to 0.6 % less than the hydrograph let in.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

const int along = 10, across = 6;

TEST(ValleyHydrograph, LimitFluxStoresWhatAQColumnLetsIn) {
  for (const murvtest::ModelScheme& c : murvtest::modelSchemes()) {
    SCOPED_TRACE(c.model + " " + c.scheme);
    Study s("steepchannel");
    const auto node = [](int i, int j) { return j * (along + 1) + i + 1; };
    std::string mesh = "MESH2D\n", bc;
    for (int j = 0; j <= across; ++j)
      for (int i = 0; i <= along; ++i) {
        const double x = 10.0 * i, y = 10.0 * j - 30.0;
        mesh += "ND " + std::to_string(node(i, j)) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                std::to_string(0.15 * (100.0 - x) + 0.3 * std::fabs(y)) + "\n";
      }
    for (int j = 0; j < across; ++j)
      for (int i = 0; i < along; ++i)
        mesh += "E4Q " + std::to_string(j * along + i + 1) + " " + std::to_string(node(i, j)) + " " +
                std::to_string(node(i + 1, j)) + " " + std::to_string(node(i + 1, j + 1)) + " " +
                std::to_string(node(i, j + 1)) + " 1\n";
    // the head's two middle edges (y from -10 to 10 m)
    for (int j = 2; j < 4; ++j) bc += std::to_string(node(0, j)) + " " + std::to_string(node(0, j + 1)) + " -3\n";
    s.write("primary_files/mesh.2dm", mesh);
    s.write("primary_files/bc.txt", "2\n" + bc);
    s.write("primary_files/input.conv",
            "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n");
    s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0 0 0\n");
    s.write("input/friction_manning_map.txt", "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.03 0.03 0\n");
    s.write("input/hydro_boundary_time_series.txt",
            "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall in\n0 0 0\n30 0 2\n150 0 0\n1000 0 0\n");
    s.write("input/input.solv", "model_hyperb " + c.model + "\nnum_scheme " + c.scheme +
                                    "\nt_max 200\ndt_map 200\ndiv_corr limit_flux\nmodel_friction manning\n"
                                    "store_flag default\noutput_format txt\nn_decimal 15\n");
    s.run();
    ASSERT_EQ(s.conv.exit_code, 0) << s.conv.err;
    ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
    const Table last = s.maps().back();
    // porosity 1: the DDP storage is the depth
    const std::vector<double>& stored_depth = last.has("theta") ? last["theta"] : last["water_depth"];
    double stored = 0.0;
    for (double h : stored_depth) stored += 100.0 * h;
    // the hydrograph's integral over the 20 m of the column
    const double let_in = 0.5 * 150.0 * 2.0 * 20.0;
    EXPECT_NEAR(stored, let_in, 1e-11 * let_in);
  }
}

}  // namespace
