// Curve-number runoff in the porosity models: 70 mm of rain over a closed flat box of porosity
// 0.5 with Ia = 10 mm and S = 50 mm runs off (70 - 10)^2 / (70 - 10 + 50) = 32.73 mm of water
// per square metre of ground. Rain on the water only puts that depth on the open fraction;
// rain on the whole cell gathers the runoff of the whole cell area in its open fraction, twice
// as deep (65.45 mm), as the other runoff options do. A solid cell gets none of it. Before,
// "everywhere" gave 32.7 mm, as "water_only" does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models.h"
#include "sp/spStudy.h"

namespace {

using murvtest::StudyFolder;

std::vector<double> runBox(const std::string& model, const std::string& where, const StudyFolder& dir) {
  sptest::Study s;
  s.nx = 4;
  s.ny = 1;
  s.dx = 50.0;
  s.dy = 50.0;
  s.model = model;
  s.t_max = 700.0;
  // cell 0 solid in SP (DIP would need its edges closed as well: all open there)
  const mvPorosityMaps maps = murvtest::model(model).porosity_maps;
  const bool solid = maps == mvPorosityMaps::sp;
  s.phi = [solid](double x, double) { return solid && x < 50 ? 0.0 : 0.5; };
  s.solv = "dt_max 10\nphi_min 0.01\nmodel_runoff scs\nmodel_porosity_rainfall " + where + "\n";
  sptest::writeStudy(s, dir);
  if (maps == mvPorosityMaps::dip) {
    dir.write("input/DIP_cell_porosity_map.txt", sptest::cellMap(s, {"PhiW"}, {s.phi}));
    for (const char* f : {"DIP_edge_bnd_porosity_map.txt", "DIP_edge_int_porosity_map.txt"})
      dir.write(std::string("input/") + f, "Unif 1\n==== Default Param\nPhiG\n0.5\n");
  }
  dir.write("input/precipitation_station_codes_map.txt", "Unif 1\n\ncode\n1\n");
  dir.write("input/precipitation_time_series.txt", "Rain\ntime rate\n1\n\n\n0 1e-4\n700 1e-4\n");
  dir.write("input/scs_parameter_map.txt", "Unif 1\n\nia s\n0.01 0.05\n");
  const murvtest::RunResult run = sptest::solve(dir);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return murvtest::mapColumn(dir.resultMap(700), "water_depth");
}

}  // namespace

TEST(CurveNumberRunoff, RainOnTheWholeCellGathersItsRunoffInTheOpenFraction) {
  const double runoff = (0.07 - 0.01) * (0.07 - 0.01) / (0.07 - 0.01 + 0.05);  // 32.73 mm
  for (const char* model : {"sp", "dip"}) {
    for (const char* where : {"everywhere", "water_only"}) {
      SCOPED_TRACE(std::string(model) + " " + where);
      StudyFolder dir;
      const std::vector<double> h = runBox(model, where, dir);
      ASSERT_EQ(h.size(), 4u);
      const double expected = std::string(where) == "everywhere" ? runoff / 0.5 : runoff;
      for (std::size_t c = 1; c < h.size(); ++c) EXPECT_NEAR(h[c], expected, 1e-12) << c;
      // SP's solid cell: nothing "everywhere", the water_only depth otherwise
      const bool solid_everywhere =
          murvtest::model(model).porosity_maps == mvPorosityMaps::sp && std::string(where) == "everywhere";
      EXPECT_NEAR(h[0], solid_everywhere ? 0.0 : expected, 1e-12);
    }
  }
}
