// A lake at rest over an uneven bed with dry mounds stays at rest in every model: a sloping,
// rippled bed (cell bottoms and edge midpoints at different levels), porosities that differ
// between cells and edges (and with the level, in the depth-dependent model), triangles and
// quadrilaterals listed either way round.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

class LakeAtRest : public ::testing::TestWithParam<murvtest::ModelScheme> {};

TEST_P(LakeAtRest, StaysAtRestBesideDryMounds) {
  const murvtest::ModelScheme& c = GetParam();
  Study s("lake");
  s.write("input/input.solv", "model_hyperb " + c.model + "\nnum_scheme " + c.scheme +
                                  "\nt_max 5.0\ndt_map 5.0\ncfl_max 0.9\nh_min 0.0001\ndiv_corr limit_flux\n"
                                  "store_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  ASSERT_EQ(s.conv.exit_code, 0);
  ASSERT_EQ(s.solve.exit_code, 0);
  const std::vector<Table> maps = s.maps();
  ASSERT_GE(maps.size(), 2u);
  const Table& first = maps.front();
  const Table& last = maps.back();
  int wet = 0, dry = 0;
  for (std::size_t k = 0; k < last.rows(); ++k) {
    if (first["water_depth"][k] > 0.0) {
      ++wet;
      EXPECT_NEAR(last["zb"][k] + last["water_depth"][k], 0.4, 1e-10) << "cell " << k;
    } else {
      ++dry;
      EXPECT_EQ(last["water_depth"][k], 0.0) << "cell " << k;
    }
    EXPECT_LT(std::fabs(last["unit_discharge_x"][k]) + std::fabs(last["unit_discharge_y"][k]), 1e-10) << "cell " << k;
  }
  EXPECT_GT(wet, 50);
  EXPECT_GT(dry, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, LakeAtRest, ::testing::ValuesIn(murvtest::modelSchemes()),
                         murvtest::modelSchemeName);

}  // namespace
