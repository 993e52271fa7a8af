// Uniform supercritical flow down a long 1 % slope at 20 m cells, under the second-order
// reconstruction of every model that offers it: 1,000 m x 20 m of 50 quads, Manning 0.02,
// 2 m2/s let in at the top and leaving through a critical-outflow end; normal depth 0.577 m,
// Froude 1.46. The cells carry the discharge let in, at the depth the first-order scheme gives
// (which the splitting of friction from the fluxes puts 1.6 % above the normal depth at these
// cells; DIP, which pushes the water down the slope with the thrust of each step's riser,
// 6.9 %). The second-order sides read their depth on the free surface above their cell's own
// bottom, S dx / 2 = 10 cm short of the cell's at the lower edge, and their discharges went with
// it: the flow ran 9 % deep (DIP 15 %) with cell discharges of 2.27-2.29 m2/s.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

const int cells = 50;

// The last map of an hour of the channel under `model` and `scheme`.
Table run(const std::string& model, const std::string& scheme) {
  Study s("steepchannel");
  std::string mesh = "MESH2D\n";
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= cells; ++i)
      mesh += "ND " + std::to_string(j * (cells + 1) + i + 1) + " " + std::to_string(20 * i) + " " +
              std::to_string(20 * j) + " " + std::to_string(-0.2 * i) + "\n";
  for (int i = 0; i < cells; ++i)
    mesh += "E4Q " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " " +
            std::to_string(cells + i + 3) + " " + std::to_string(cells + i + 2) + " 1\n";
  s.write("primary_files/mesh.2dm", mesh);
  s.write("primary_files/bc.txt", "2\n1 " + std::to_string(cells + 2) + " -3\n" + std::to_string(cells + 1) + " " +
                                      std::to_string(2 * cells + 2) + " -2\n");
  s.write("input/friction_manning_map.txt", "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.02 0.02 0\n");
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0.577 2 0\n");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq fr q\n\ntime wall out in\n0 0 1 2\n10000 0 1 2\n");
  s.write("input/input.solv", "model_hyperb " + model + "\nnum_scheme " + scheme +
                                  "\nt_max 3600\ndt_map 3600\nmodel_friction manning\ndiv_corr limit_flux\n"
                                  "store_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  EXPECT_EQ(s.conv.exit_code, 0) << s.conv.err;
  EXPECT_EQ(s.solve.exit_code, 0) << s.solve.err;
  return s.maps().back();
}

TEST(UniformSlope, SecondOrderSidesCarryTheDischargeAtTheFirstOrderDepth) {
  for (const murvtest::ModelScheme& c : murvtest::modelSchemes()) {
    // (local inertia carries no advection: this regime is not its own)
    if (c.scheme != "muscl_evr" || c.model == "liswes") continue;
    SCOPED_TRACE(c.model);
    const Table first = run(c.model, "godunov");
    const Table second = run(c.model, c.scheme);
    if (c.model == "swes") {
      EXPECT_NEAR(first["water_depth"][25] / 0.5771, 1.0156, 0.001);
    }
    // away from the inflow, whose depth the boundary does not give, and from the last two cells,
    // whose outflow edge takes first-order sides (the last stands 33 % deep, 18 % at three cells
    // across)
    for (int k = 10; k < cells - 2; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(second["unit_discharge_x"][k], 2.0, 0.02);
      EXPECT_NEAR(second["water_depth"][k] / first["water_depth"][k], 1.0, 0.01);
    }
  }
}

}  // namespace
