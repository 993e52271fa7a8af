// A standing long wave on a frictionless plane beach of slope 0.01 (Carrier and Greenspan's
// periodic runup), 100 m cells, driven by a level boundary 10 km offshore (100 m deep) that
// swings with a period of 900 s. The run starts from the linear standing wave at its lowest,
// where the water is at rest: the level -a J0(2 w sqrt(d / (g s))) at d from the still shoreline,
// whose shoreline swings by a = 4.07 m and whose fastest water is the shoreline's, a w / s =
// 2.84 m/s. On the way down the shoreline leaves thin films on the slope that the scheme drives
// far faster than that, fast enough that the velocity bounds act on some. The maps catch them
// below the bounds, at speeds no water of the flow reaches: the warning of the bounds names, for
// each cell it names, the fastest speed the stored maps hold of it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "liswes/liswesStudy.h"

namespace {

using liswestest::Study;
using liswestest::StudyRun;

constexpr double g = 9.81;

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(SwesShoreline, FilmsARecedingShorelineLeavesAreNamedWithTheirStoredSpeeds) {
  const double slope = 0.01, shore = 10000.0, T = 900.0, a = 4.07;
  const double w = 2 * 3.141592653589793 / T, k = 2 * w / std::sqrt(g * slope);
  // the linear standing wave at its lowest (beyond the shoreline the Bessel function continues as I0)
  auto level = [=](double x) {
    const double d = shore - x;
    return -a * (d >= 0 ? std::cyl_bessel_j(0.0, k * std::sqrt(d)) : std::cyl_bessel_i(0.0, k * std::sqrt(-d)));
  };
  Study s;
  s.nx = 150;
  s.lx = 15000.0;
  s.ly = 100.0;
  s.zb = [=](double x, double) { return slope * (x - shore); };
  s.initial = [=](double x, double, double zb) { return liswestest::CellState{std::max(0.0, level(x) - zb), 0, 0}; };
  s.side_code[0] = -2;
  std::vector<std::pair<double, double>> wall, offshore;
  for (double t = 0; t <= 1200; t += 3) {
    wall.push_back({t, 0.0});
    offshore.push_back({t, level(0.0) * std::cos(w * t)});
  }
  s.conditions = {{-1, "q", wall}, {-2, "z", offshore}};
  s.param["model_hyperb"] = "swes";
  s.param["t_max"] = "1000";
  s.param["dt_max"] = "10";
  s.param["dt_map"] = "10";
  s.param["dt_time_series"] = "100";
  s.param["h_min"] = "1e-5";
  s.param["div_corr"] = "limit_timestep";
  s.param["v_max"] = "100";
  s.param["fr_max"] = "100";
  StudyRun r;
  liswestest::run(s, r);
  ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
  const std::string log = r.log();
  // the bounds act on the thinnest films
  ASSERT_EQ(count(log, "[Warn] The velocity bounds (v_max = 100 m/s, fr_max = 100 )"), 1) << log;
  // per cell, the largest speed of the stored maps
  std::vector<double> speed(s.nx, 0.0);
  for (int t = 0; t <= 1000; t += 10) {
    const liswestest::ResultMap m = r.map(t);
    ASSERT_EQ(m.size(), static_cast<std::size_t>(s.nx));
    for (int c = 0; c < s.nx; ++c) {
      const double h = m["water_depth"][c];
      if (!(h > 1e-5)) continue;
      const double u = std::hypot(m["unit_discharge_x"][c], m["unit_discharge_y"][c]) / h;
      speed[c] = std::max(speed[c], u);
    }
  }
  // the five cells named, each with the fastest speed the stored maps hold of it
  int named = 0;
  double fastest = 0;
  for (std::size_t at = log.find("  cell "); at != std::string::npos; at = log.find("  cell ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const std::size_t up = line.find("; in the stored maps up to ");
    ASSERT_NE(up, std::string::npos) << line;
    const int c = std::stoi(line.substr(7));
    const double stored = std::stod(line.substr(up + 27));
    EXPECT_NEAR(stored, speed[c], 1e-4 * speed[c]) << line;
    fastest = std::max(fastest, stored);
    ++named;
  }
  EXPECT_GE(named, 1) << log;
  // and they run faster than any water of the flow (2.84 m/s)
  EXPECT_GT(fastest, 2.84) << log;
}
