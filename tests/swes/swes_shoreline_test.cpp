// Carrier and Greenspan's periodic runup: a standing long wave on a frictionless plane beach of
// slope 0.01, period 900 s, whose level swings by 1 m 50 km offshore and whose shoreline swings
// by 4.09 m. The study is the beach's last 10 km and 5 km of land behind it in 100 m cells, the
// exact level imposed 10 km offshore, the exact state as the start. No water of the exact flow
// runs faster than the shoreline at its fastest, 2.856 m/s; a receding shoreline must not leave
// cells that run many times faster.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "liswes/liswesStudy.h"

namespace {

using liswestest::Study;
using liswestest::StudyRun;

constexpr double g = 9.81;
constexpr double pi = 3.141592653589793;

// The exact solution (Carrier and Greenspan 1958), by the hodograph transform of the nonlinear
// equations. In the scales L (horizontal), s L (vertical), sqrt(g s L) (speed) and
// sqrt(L / (g s)) (time), with d the distance seaward of the still shoreline, the depth
// c^2 = d + eta and the seaward speed v: sigma = 4 c, lambda = 2 (t - v) and
//   v = -A J1(sigma) cos(lambda) / sigma,  eta = A J0(sigma) sin(lambda) / 4 - v^2 / 2,
//   d = sigma^2 / 16 - eta,  t = lambda / 2 + v.
// The period in t is pi, which sets L; A sets the amplitude. The shoreline is sigma = 0, where
// v = -A cos(lambda) / 2: |v| <= A |J1(sigma) / sigma| <= A / 2 everywhere else.
struct CarrierGreenspan {
  double s, L, A;
  CarrierGreenspan(double slope, double period, double offshore, double amplitude)
      : s(slope), L(g * slope * period * period / (pi * pi)) {
    // the level's amplitude at `offshore`, to first order in A (the exact one differs by 5e-5)
    A = 4 * amplitude / (s * L * std::fabs(std::cyl_bessel_j(0.0, 4 * std::sqrt(offshore / L))));
  }
  double speedScale() const { return std::sqrt(g * s * L); }
  double topSpeed() const { return A / 2 * speedScale(); }
  struct State {
    bool wet;
    double level, u;  // m, m/s towards the land
  };
  // at d m seaward of the still shoreline and t s: the fixed point of sigma = 4 sqrt(d + eta),
  // lambda = 2 (t - v), a contraction of ratio about A
  State at(double d_m, double t_s) const {
    const double d = d_m / L, t = t_s * std::sqrt(g * s / L);
    double sigma = 4 * std::sqrt(std::max(d, 0.0)), lambda = 2 * t, v = 0, eta = 0;
    for (int k = 0; k < 200; ++k) {
      const double j1_over = sigma < 1e-9 ? 0.5 : std::cyl_bessel_j(1.0, sigma) / sigma;
      v = -A * std::cos(lambda) * j1_over;
      eta = A / 4 * std::cyl_bessel_j(0.0, sigma) * std::sin(lambda) - v * v / 2;
      const double next_sigma = 4 * std::sqrt(std::max(d + eta, 0.0)), next_lambda = 2 * (t - v);
      const bool done = std::fabs(next_sigma - sigma) < 1e-13 && std::fabs(next_lambda - lambda) < 1e-13;
      sigma = next_sigma;
      lambda = next_lambda;
      if (done) break;
    }
    return {d + eta > 0, eta * s * L, -v * speedScale()};
  }
};

const CarrierGreenspan beach(0.01, 900.0, 50000.0, 1.0);
constexpr double shore = 10000.0;  // the still shoreline's x; the level is imposed at x = 0

Study runup(double t_max, const std::string& v_max, const std::string& fr_max) {
  Study s;
  s.nx = 150;
  s.lx = 15000.0;
  s.ly = 100.0;
  s.zb = [](double x, double) { return beach.s * (x - shore); };
  s.initial = [](double x, double, double zb) {
    const CarrierGreenspan::State e = beach.at(shore - x, 0.0);
    const double h = e.wet ? std::max(0.0, e.level - zb) : 0.0;
    return liswestest::CellState{h, h * e.u, 0};
  };
  s.side_code[0] = -2;
  std::vector<std::pair<double, double>> wall, offshore;
  for (double t = 0; t <= t_max + 30; t += 3) {
    wall.push_back({t, 0.0});
    offshore.push_back({t, beach.at(shore, t).level});
  }
  s.conditions = {{-1, "q", wall}, {-2, "z", offshore}};
  s.param["model_hyperb"] = "swes";
  s.param["t_max"] = std::to_string(static_cast<int>(t_max));
  s.param["dt_max"] = "10";
  s.param["dt_map"] = "10";
  s.param["dt_time_series"] = "100";
  s.param["h_min"] = "1e-5";
  s.param["div_corr"] = "limit_timestep";
  s.param["v_max"] = v_max;
  s.param["fr_max"] = fr_max;
  return s;
}

double speed(const liswestest::ResultMap& m, int c) {
  return std::hypot(m["unit_discharge_x"][c], m["unit_discharge_y"][c]) / m["water_depth"][c];
}

}  // namespace

TEST(SwesShoreline, ARecedingShorelineLeavesNoCellFasterThanTwiceTheFlow) {
  EXPECT_NEAR(beach.topSpeed(), 2.856, 1e-3);
  const Study s = runup(1800, "100", "100");
  StudyRun r;
  liswestest::run(s, r);
  ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
  // The bounds act on no film faster than twice the flow. The tip of a runup is as thin as h_min and
  // runs at the shoreline's speed, past Froude 100 below (u / 100)^2 / g (2e-5 m at 1.4 m/s): the
  // exact tip's Froude number is unbounded.
  const std::string log = r.log();
  const std::size_t bounded = log.find("The velocity bounds");
  if (bounded != std::string::npos) {
    const std::size_t at = log.find("the fastest, ", bounded);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_LE(std::stod(log.substr(at + 13)), 2 * beach.topSpeed()) << log.substr(bounded, 400);
  }
  double fastest = 0, level_error = 0;
  int at_cell = -1, at_time = -1;
  for (int t = 910; t <= 1800; t += 10) {
    const liswestest::ResultMap m = r.map(t);
    ASSERT_EQ(m.size(), static_cast<std::size_t>(s.nx));
    for (int c = 0; c < s.nx; ++c) {
      const double x = (c + 0.5) * 100.0, zb = beach.s * (x - shore);
      if (m["water_depth"][c] > 1e-3 && speed(m, c) > fastest) {
        fastest = speed(m, c);
        at_cell = c;
        at_time = t;
      }
      // the wave itself is the exact one where the water is deep (5 to 10 km offshore)
      if (x < 5000.0)
        level_error = std::max(level_error, std::fabs(m["water_depth"][c] + zb - beach.at(shore - x, t).level));
    }
  }
  EXPECT_LT(level_error, 0.25);  // of a swing of 2.7 m there
  EXPECT_LE(fastest, 2 * beach.topSpeed()) << "cell " << at_cell << " at " << at_time << " s";
}

// The bounds set below the flow's speeds act on the shoreline, and the warning names the cells
// they acted on, each with the fastest speed the stored maps hold of it.
TEST(SwesShoreline, TheBoundWarningNamesEachCellWithItsStoredSpeed) {
  const Study s = runup(300, "2", "100");
  StudyRun r;
  liswestest::run(s, r);
  ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
  const std::string log = r.log();
  ASSERT_NE(log.find("[Warn] The velocity bounds (v_max = 2 m/s, fr_max = 100 )"), std::string::npos) << log;
  // per cell, the largest speed of the stored maps; those of the steps are held at the bound (the
  // exact start runs up to 2.77 m/s)
  std::vector<double> stored(s.nx, 0.0);
  double fastest_stepped = 0;
  for (int t = 0; t <= 300; t += 10) {
    const liswestest::ResultMap m = r.map(t);
    ASSERT_EQ(m.size(), static_cast<std::size_t>(s.nx));
    for (int c = 0; c < s.nx; ++c) {
      if (!(m["water_depth"][c] > 1e-5)) continue;
      stored[c] = std::max(stored[c], speed(m, c));
      if (t > 0) fastest_stepped = std::max(fastest_stepped, speed(m, c));
    }
  }
  EXPECT_LE(fastest_stepped, 2.0 * (1 + 1e-9));
  int named = 0;
  for (std::size_t at = log.find("  cell "); at != std::string::npos; at = log.find("  cell ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const std::size_t up = line.find("; in the stored maps up to ");
    ASSERT_NE(up, std::string::npos) << line;
    const int c = std::stoi(line.substr(7));
    ASSERT_GE(c, 0);
    ASSERT_LT(c, s.nx);
    EXPECT_NEAR(std::stod(line.substr(up + 27)), stored[c], 1e-4 * stored[c]) << line;
    // a cell of the swinging shoreline
    EXPECT_GT(stored[c], 1.0) << line;
    ++named;
  }
  EXPECT_EQ(named, 5) << log;
}
