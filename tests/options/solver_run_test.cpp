// murvSolver run as a user runs it, on small studies that use the options: a sloping channel
// with a Manning map and an inflow hydrograph, a closed box under rain with a Horton loss.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analytic.h"
#include "studyFolder.h"

namespace {

namespace fs = std::filesystem;
using murvtest::StudyFolder;

// Copies the fixture into `dir`, appends the edit to its input.solv, builds its geometry with
// the converter, then runs the solver.
murvtest::RunResult runStudy(const std::string& fixture, const murvtest::StudyFolder& dir,
                             const std::string& solv_edit = std::string()) {
  murvtest::copyTree(murvtest::testData("options/" + fixture), dir.path());
  if (!solv_edit.empty()) dir.write("input/input.solv", dir.file("input/input.solv") + solv_edit);
  const murvtest::RunResult conv = dir.run("murvConverter");
  EXPECT_EQ(conv.exit_code, 0) << conv.err;
  return dir.run();
}

using murvtest::mapColumn;

}  // namespace

// A 100 m channel on a slope of 1e-3 with Manning's n = 0.03 and 1 m2/s flowing in: the depth
// upstream settles on the normal depth (q n / sqrt(S))^(3/5).
TEST(OptionsSolverRun, ChannelWithManningMapReachesNormalDepth) {
  StudyFolder dir;
  const murvtest::RunResult run = runStudy("channel", dir);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const double hn = std::pow(1.0 * 0.03 / std::sqrt(0.001), 0.6);
  const std::vector<double> x = mapColumn(dir.path() / "output" / "ResultHydro_p0000d00h50m00s000.txt", "x");
  const std::vector<double> h = mapColumn(dir.path() / "output" / "ResultHydro_p0000d00h50m00s000.txt", "water_depth");
  ASSERT_EQ(h.size(), 100u);
  for (std::size_t c = 0; c < h.size(); ++c)
    if (x[c] > 10 && x[c] < 50) {
      EXPECT_NEAR(h[c], hn, 0.005 * hn) << x[c];
    }
  const std::string table = murvtest::readFile(dir.path() / "log" / "friction.txt");
  EXPECT_EQ(table.substr(0, table.find('\n')), "x\ty\tidx_cell\tmanning_coeff_1\tmanning_coeff_2\tmanning_alpha\t");
  const std::string log = murvtest::readFile(dir.path() / "log" / "console_Solver.log");
  EXPECT_NE(log.find("mvSwes::init - reading friction map"), std::string::npos);
}

// Rain of 1e-4 m/s and a Horton loss of 2e-5 m/s on a closed flat box for 100 s: the box gains
// exactly 8 mm of water. Under a wind from the west the surface tilts up to the east; without
// wind, and with momentum diffusion, every cell gains the 8 mm.
TEST(OptionsSolverRun, RainBoxGainsRainLessInfiltration) {
  struct Case {
    const char* edit;
    bool wind;
  } cases[] = {{"div_corr limit_flux\nmodel_wind smithbanke\n", true},
               {"div_corr limit_timestep\nmodel_momentum_diffusion explicit\n", false}};
  for (const Case& c : cases) {
    StudyFolder dir;
    murvtest::writeFile(dir.path() / "input" / "wind_station_codes_map.txt", "Unif 1\n\ncode\n1\n");
    murvtest::writeFile(dir.path() / "input" / "wind_time_series.txt",
                        "Wind\ntime speed direction\n1\n\n\n0 15 270\n1000 15 270\n");
    const murvtest::RunResult run = runStudy("rainbox", dir, c.edit);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const fs::path map = dir.path() / "output" / "ResultHydro_p0000d00h01m40s000.txt";
    const std::vector<double> h = mapColumn(map, "water_depth");
    const std::vector<double> x = mapColumn(map, "x");
    ASSERT_EQ(h.size(), 25u);
    double sum = 0;
    for (double v : h) sum += v;
    EXPECT_NEAR(sum / 25, 0.108, 1e-12) << c.edit;
    if (c.wind) {
      EXPECT_GT(h[4] - h[0], 1e-5);  // east end (x = 9) above the west end (x = 1)
      EXPECT_EQ(x[4], 9.0);
      EXPECT_TRUE(fs::exists(dir.path() / "log" / "wind.txt"));
    } else {
      for (double v : h) EXPECT_NEAR(v, 0.108, 1e-12);
      const std::string log = murvtest::readFile(dir.path() / "log" / "console_Solver.log");
      EXPECT_NE(log.find("setParabParameters - top"), std::string::npos);
      EXPECT_NE(log.find("Not implemented yet"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(dir.path() / "log" / "runoff.txt"));
    EXPECT_TRUE(fs::exists(dir.path() / "log" / "infiltration.txt"));
  }
}

// A dry-bed dam break with the negative-depth detection on, which stops the run at the first
// negative depth after the balance: under either divergence correction the run completes, keeps
// its water and follows the Ritter solution h = (2 c0 - (x - x0) / t)^2 / (9 g) behind the front.
TEST(OptionsSolverRun, DryBedDamBreakUnderDivergenceCorrection) {
  for (const char* div_corr : {"limit_flux", "limit_timestep"}) {
    StudyFolder dir;
    const murvtest::RunResult run = runStudy("drydambreak", dir, std::string("div_corr ") + div_corr + "\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const fs::path map = dir.path() / "output" / "ResultHydro_p0000d00h00m08s000.txt";
    const std::vector<double> h = mapColumn(map, "water_depth");
    const std::vector<double> x = mapColumn(map, "x");
    ASSERT_EQ(h.size(), 200u);
    double sum = 0;
    for (double v : h) sum += v;
    EXPECT_NEAR(sum / 200, 0.5, 1e-12) << div_corr;
    for (std::size_t c = 0; c < h.size(); ++c) {
      if (x[c] > 40 && x[c] < 60) {
        const double ritter = analytic::ritterDepth(1.0, (x[c] - 50) / 8.0);
        EXPECT_NEAR(h[c], ritter, 0.03) << div_corr << " x " << x[c];
      }
    }
  }
}

// A station code beyond the stations of the rain series stops the run at set-up.
TEST(OptionsSolverRun, StationCodeBeyondStationsStops) {
  const StudyFolder dir({murvtest::testData("options/rainbox")});
  dir.write("input/precipitation_station_codes_map.txt", "Unif 1\n\ncode\n2\n");
  ASSERT_EQ(dir.run("murvConverter").exit_code, 0);
  const murvtest::RunResult run = dir.run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Station code out of range for cell"), std::string::npos) << run.err;
}

// Curve-number runoff on the closed flat box: Ia 10 mm, S 50 mm and 60 mm of rain in an hour
// (rising to its peak at 20 min, then falling) give (60 - 10)^2 / (60 - 10 + 50) = 25 mm of
// runoff. Hot-started at 30 min from the map of a run to then, the run carries the rain already
// fallen in every cell and ends where the single run does.
TEST(OptionsSolverRun, CurveNumberRunoffGoesOnAcrossAHotStart) {
  const std::string end_map = "output/ResultHydro_p0000d01h00m00s000.txt";
  auto study = [](const StudyFolder& dir, const std::string& t_max) {
    murvtest::copyTree(murvtest::testData("options/rainbox"), dir.path());
    dir.write("input/scs_parameter_map.txt", "Unif 1\n\nia s\n0.01 0.05\n");
    // 0 at 0, 2 x 0.06 / 3600 m/s at 1200 s, 0 at 3600 s: 60 mm in all
    dir.write("input/precipitation_time_series.txt",
              "Rain\ntime rate\n1\n\n\n0 0\n1200 3.3333333333333335e-05\n3600 0\n");
    dir.set("model_runoff", "scs");
    dir.set("model_infiltration", "none");
    dir.set("dt_map", "1800");
    dir.set("t_max", t_max);
    EXPECT_EQ(dir.run("murvConverter").exit_code, 0);
  };
  StudyFolder single, hot;
  study(single, "3600");
  const murvtest::RunResult one = single.run();
  ASSERT_EQ(one.exit_code, 0) << one.err;
  study(hot, "1800");
  ASSERT_EQ(hot.run().exit_code, 0);
  fs::copy_file(hot.path("output/ResultHydro_p0000d00h30m00s000.txt"),
                hot.path("input/ResultHydro_p0000d00h30m00s000.txt"));
  hot.set("hotstart_time", "1800");
  hot.set("t_0", "1800");
  hot.set("t_max", "3600");
  const murvtest::RunResult continued = hot.run();
  ASSERT_EQ(continued.exit_code, 0) << continued.err;
  EXPECT_NE(continued.err.find("the curve-number runoff ('scs') goes on from the rain of 0 s to t_0 = 1800 s"),
            std::string::npos)
      << continued.err;
  const std::vector<double> a = mapColumn(single.path(end_map), "water_depth");
  const std::vector<double> b = mapColumn(hot.path(end_map), "water_depth");
  ASSERT_EQ(a.size(), 25u);
  ASSERT_EQ(b.size(), 25u);
  for (std::size_t c = 0; c < a.size(); ++c) {
    EXPECT_NEAR(a[c], 0.125, 1e-7) << c;
    EXPECT_NEAR(b[c], a[c], 1e-9) << c;
  }
}
