// Steady flow down the dry channel's 1 % slope in the depth-dependent porosity model: a
// discharge let in at the top leaves at critical depth at the bottom. Edges of a sloping bed
// stand between the bottoms of their cells; the flow must neither gain momentum from them (a
// thin sheet racing down the slope) nor hold it back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

TEST(SlopeFlow, DepthDependentPorosityCarriesTheInflowDownASlopeSteadily) {
  Study s("drychannel");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq fr q\n\ntime wall out in\n0 0 1 0.2\n1000 0 1 0.2\n");
  s.write("input/input.solv",
          "model_hyperb ddp\nnum_scheme godunov\nt_max 60.0\ndt_map 60.0\ncfl_max 0.9\nh_min 0.0001\n"
          "div_corr limit_flux\nstore_flag all\noutput_format txt\nn_decimal 15\n");
  s.run();
  ASSERT_EQ(s.conv.exit_code, 0);
  ASSERT_EQ(s.solve.exit_code, 0);
  const Table last = s.maps().back();
  for (std::size_t k = 0; k < last.rows(); ++k) {
    SCOPED_TRACE(k);
    // a frictionless sheet falling 10 cm gains less than 1.5 m/s over the speed it enters with
    EXPECT_LT(last["velocity_norm"][k], 3.0);
    EXPECT_GT(last["water_depth"][k], 0.05);
    // away from the outlet every cell passes the inflow (porosity 0.8 times the unit discharge)
    if (last["x"][k] < 9.0) {
      EXPECT_NEAR(0.8 * last["unit_discharge_x"][k], 0.2, 0.002);
    }
  }
}

}  // namespace
