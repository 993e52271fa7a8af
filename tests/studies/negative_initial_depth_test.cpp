// A negative initial depth beside wet cells (a depth map made by subtracting a level from a
// terrain that lies above it): the cell starts dry, with one counted warning, in every model
// that reads the depth; the run goes on, keeps its volume and writes numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

// The models whose initial depths the shared layer reads (the depth-dependent porosity model
// turns them into its storage itself).
std::vector<std::string> depthModels() {
  std::vector<std::string> models;
  for (const std::string& m : murvtest::flowModels())
    if (murvtest::model(m).porosity_maps != mvPorosityMaps::ddp) models.push_back(m);
  return models;
}

class NegativeInitialDepth : public ::testing::TestWithParam<std::string> {};

TEST_P(NegativeInitialDepth, StartsTheCellDry) {
  const std::string& model = GetParam();
  Study s("drychannel");
  std::string ic = "Nonunif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
  for (int c = 0; c < 60; ++c) ic += c == 4 ? "-0.2 0 0\n" : "0.3 0 0\n";
  s.write("input/initial_conditions_map.txt", ic);
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq q q\n\ntime a b c\n0 0 0 0\n1000 0 0 0\n");
  s.write("input/input.solv", "model_hyperb " + model +
                                  "\nnum_scheme godunov\nt_max 2.0\ndt_map 1.0\ncfl_max 0.9\nh_min 0.0001\n"
                                  "store_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  ASSERT_EQ(s.conv.exit_code, 0);
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err.substr(s.solve.err.size() > 3000 ? s.solve.err.size() - 3000 : 0);
  EXPECT_NE(s.solve.err.find("Initial conditions: negative water depth in 1 cell(s), set to 0"), std::string::npos);
  const std::vector<Table> maps = s.maps();
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0]["water_depth"][4], 0.0);
  const std::vector<double> area = studytest::cellAreas(s.path("primary_files/mesh.2dm"));
  // the porosity maps of the study: 0.8
  const double phi = murvtest::model(model).porosity_maps != mvPorosityMaps::none ? 0.8 : 1.0;
  const double v0 = studytest::storedVolume(area, maps[0], phi);
  for (const Table& m : maps) {
    for (double h : m["water_depth"]) ASSERT_TRUE(std::isfinite(h) && h >= 0.0) << h;
    EXPECT_NEAR(studytest::storedVolume(area, m, phi), v0, 1e-10 * v0);
  }
  EXPECT_GT(maps.back()["water_depth"][4], 0.0);  // the neighbours flow into it
}

INSTANTIATE_TEST_SUITE_P(EveryModel, NegativeInitialDepth, ::testing::ValuesIn(depthModels()), murvtest::modelName);

}  // namespace
