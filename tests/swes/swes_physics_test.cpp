// The shallow-water model driven through the shared time loop against physics on small meshes:
// a lake at rest stays at rest, a closed box keeps its volume, dam breaks follow the analytic
// solutions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analytic.h"
#include "layer/gridModel.h"
#include "layer/swesGrid.h"

namespace {

using analytic::g;

void setMuscl(GridModel& s, bool muscl) {
  s.numerics.scheme = muscl ? GridModel::NumScheme::musclEvr : GridModel::NumScheme::godunov;
}

// L1 error of the depth along a channel of length 100 and width 1, dam at 50, at time tEnd.
double damBreakError(int nx, double hL, double hR, bool muscl, double tEnd) {
  SwesGrid grid = SwesGrid::make(nx, 1, 100.0, 1.0, false, [](double, double) { return 0.0; });
  GridModel s(grid);
  setMuscl(s, muscl);
  s.run.h_min = 1e-6;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) s.h[c] = grid.cell_xg[c] < 50.0 ? hL : hR;
  s.runUntil(tEnd);
  double err = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
    err += std::fabs(s.h[c] - analytic::damBreakDepth(hL, hR, 50.0, grid.cell_xg[c], tEnd)) * grid.cell_area[c];
  return err;
}

double uneven(double x, double y) { return 0.3 * std::sin(0.7 * x) * std::cos(0.5 * y) + 0.05 * x; }

}  // namespace

static void expectLakeStaysAtRest(bool muscl, double level, bool withDryCells) {
  // triangles over a wavy, sloping bottom, closed by walls
  SwesGrid grid = SwesGrid::make(12, 8, 12.0, 8.0, true, uneven);
  GridModel s(grid);
  setMuscl(s, muscl);
  int dry = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    s.h[c] = std::max(0.0, level - grid.cell_zb[c]);
    if (s.h[c] <= s.run.h_min) ++dry;
  }
  ASSERT_EQ(dry > 0, withDryCells);
  const std::vector<double> h0 = s.h;
  for (int k = 0; k < 400; ++k) s.step();
  double qmax = 0, dhmax = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    qmax = std::max({qmax, std::fabs(s.q[c]), std::fabs(s.r[c])});
    dhmax = std::max(dhmax, std::fabs(s.h[c] - h0[c]));
  }
  EXPECT_LT(qmax, 1e-12);
  EXPECT_LT(dhmax, 1e-12);
}

class SwesLakeAtRest : public ::testing::TestWithParam<bool> {};

TEST_P(SwesLakeAtRest, StaysAtRestOverUnevenBottomWithWalls) { expectLakeStaysAtRest(GetParam(), 1.5, false); }

TEST(SwesLakeAtRestGodunov, StaysAtRestBesideDryIslands) {
  // cells above the level are dry steps: the wet cells beside them see walls
  expectLakeStaysAtRest(false, 0.45, true);
}

TEST_P(SwesLakeAtRest, ClosedBoxWithHumpKeepsItsVolume) {
  SwesGrid grid = SwesGrid::make(16, 10, 16.0, 10.0, true, uneven);
  GridModel s(grid);
  setMuscl(s, GetParam());
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double dx = grid.cell_xg[c] - 8, dy = grid.cell_yg[c] - 5;
    s.h[c] = 1.5 - grid.cell_zb[c] + 0.5 * std::exp(-(dx * dx + dy * dy) / 4);
  }
  const double v0 = s.volume();
  for (int k = 0; k < 300; ++k) s.step();
  EXPECT_NEAR(s.volume(), v0, 1e-12 * v0);
  // the hump has moved: the test is not trivially at rest
  double qmax = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) qmax = std::max(qmax, std::fabs(s.q[c]));
  EXPECT_GT(qmax, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SwesLakeAtRest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MusclEvr" : "Godunov"; });

TEST(SwesDamBreak, WetBedStokerConvergesAndMusclIsSharper) {
  const double e1 = damBreakError(50, 2.0, 0.5, false, 4.0);
  const double e2 = damBreakError(100, 2.0, 0.5, false, 4.0);
  const double e3 = damBreakError(200, 2.0, 0.5, false, 4.0);
  EXPECT_LT(e2, e1);
  EXPECT_LT(e3, e2);
  EXPECT_LT(e3, 0.5 * e1);
  const double m2 = damBreakError(100, 2.0, 0.5, true, 4.0);
  const double m3 = damBreakError(200, 2.0, 0.5, true, 4.0);
  EXPECT_LT(m3, m2);
  EXPECT_LT(m2, e2);
  EXPECT_LT(m3, e3);
  // the total depth error is small against the 100 m2 of water moved
  EXPECT_LT(m3, 1.0);
}

TEST(SwesDamBreak, DryBedRitterConvergesAndMusclIsSharper) {
  const double e1 = damBreakError(50, 1.0, 0.0, false, 4.0);
  const double e2 = damBreakError(100, 1.0, 0.0, false, 4.0);
  const double e3 = damBreakError(200, 1.0, 0.0, false, 4.0);
  EXPECT_LT(e2, e1);
  EXPECT_LT(e3, e2);
  const double m2 = damBreakError(100, 1.0, 0.0, true, 4.0);
  const double m3 = damBreakError(200, 1.0, 0.0, true, 4.0);
  EXPECT_LT(m3, m2);
  // the dry front smears both schemes alike on coarse meshes; on the finer one MUSCL-EVR wins
  EXPECT_LT(m3, e3);
}

TEST(SwesDamBreak, SymmetricBreakStaysSymmetric) {
  // a column of water in the middle of a closed channel spreads the same way both ways
  SwesGrid grid = SwesGrid::make(40, 1, 40.0, 1.0, false, [](double, double) { return 0.0; });
  GridModel s(grid);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) s.h[c] = std::fabs(grid.cell_xg[c] - 20) < 5 ? 2.0 : 0.5;
  for (int k = 0; k < 100; ++k) s.step();
  for (std::uint64_t c = 0; c < 20; ++c) {
    EXPECT_NEAR(s.h[c], s.h[39 - c], 1e-12);
    EXPECT_NEAR(s.q[c], -s.q[39 - c], 1e-12);
  }
}

// Thacker's planar surface oscillating without friction in a paraboloid bowl: the shoreline moves
// over the bowl's wall, so cells dry and wet every step. A cell left at or below h_min moves no
// faster than the fastest wet water, else its velocity q/h grows without bound and the step
// collapses (to 1e-7 s with MUSCL-EVR). Half a period on 3,200 triangles: the step stays that of the start and the
// depths follow the exact solution.
class SwesWetDry : public ::testing::TestWithParam<bool> {};

TEST_P(SwesWetDry, FrictionlessBowlKeepsItsStepAndFollowsTheMovingShoreline) {
  const double a = 1.0, h0 = 0.1, eta = 0.5, L = 4.0, w = std::sqrt(2 * g * h0) / a;
  auto bottom = [&](double x, double y) {
    const double r2 = (x - L / 2) * (x - L / 2) + (y - L / 2) * (y - L / 2);
    return -h0 * (1 - r2 / (a * a));
  };
  auto exact = [&](double x, double y, double t) {
    const double level =
        eta * h0 / (a * a) * (2 * (x - L / 2) * std::cos(w * t) + 2 * (y - L / 2) * std::sin(w * t) - eta);
    return std::max(0.0, level - bottom(x, y));
  };
  SwesGrid grid = SwesGrid::make(40, 40, L, L, true, bottom);
  GridModel s(grid);
  setMuscl(s, GetParam());
  s.run.h_min = 1e-3;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    s.h[c] = exact(grid.cell_xg[c], grid.cell_yg[c], 0.0);
    s.r[c] = s.h[c] * eta * w;  // u = 0, v = eta w at t = 0
  }
  const double t_end = 3.141592653589793 / w;
  s.run.t_max = t_end;
  s.step();
  const double first_step = s.dt;
  double smallest = first_step;
  for (int k = 0; k < 2000 && s.t < t_end; ++k) {
    s.step();
    if (s.t < t_end) smallest = std::min(smallest, s.dt);
  }
  ASSERT_EQ(s.t, t_end) << "the run did not end: step " << s.dt;
  EXPECT_GT(smallest, 0.5 * first_step);
  double error = 0, volume = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    error += std::fabs(s.h[c] - exact(grid.cell_xg[c], grid.cell_yg[c], t_end)) * grid.cell_area[c];
    volume += s.h[c] * grid.cell_area[c];
  }
  EXPECT_LT(error, 0.12 * volume);
}

// A closed basin on a slope drains under Manning friction: the upper part dries. The edges at its
// fronts take only the water above the edge's bottom, so no depth goes below zero in the balance
// and even with no correction the volume is kept to round-off (before, the flux written on the
// levels carried the bed's fall across the thin films, and the clipping made more than a
// thousandth of the volume); "limit_flux" keeps it too.
TEST_P(SwesWetDry, ADrainingBasinKeepsItsVolume) {
  const SwesGrid grid = SwesGrid::make(60, 20, 300.0, 100.0, false,
                                       [](double x, double y) { return 0.01 * (300 - x) + 0.002 * std::fabs(y - 50); });
  for (mvDivergenceCorrection::Option option :
       {mvDivergenceCorrection::Option::none, mvDivergenceCorrection::Option::limitFlux}) {
    GridModel s(grid);
    setMuscl(s, GetParam());
    s.run.h_min = 1e-6;
    s.numerics.div_corr = option;
    s.setFriction(mvSourceSteps::FrictionLaw::manning, 0.03, 0.03, 0.0);
    s.h.assign(grid.cell_nb, 0.05);
    const double v0 = s.volume();
    s.runUntil(1200.0);
    EXPECT_NEAR(s.volume(), v0, 1e-13 * v0);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, SwesWetDry, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MusclEvr" : "Godunov"; });

// A film running up a flat bed against a dry step it does not top: the step is a wall, which
// stops the film with a reflected shock; behind it the water stands at the shock's depth h*,
// u = (h* - h) sqrt(g/2 (h* + h) / (h* h)), and nothing runs back. With the rarefaction's
// pressure on the wall, c*^4 / 2g with c* = c + u/2, a film of 1 mm at 2 m/s was thrown back at
// 8.8 m/s, and one of 3 mm at 2.4 m/s.
TEST_P(SwesWetDry, FilmAgainstADryStepIsStoppedNotThrownBack) {
  struct Case {
    double h, u;
  };
  for (const Case film : {Case{1e-3, 1.0}, Case{1e-3, 2.0}, Case{3e-3, 2.0}}) {
    SCOPED_TRACE(testing::Message() << film.h * 1e3 << " mm at " << film.u << " m/s");
    // the shock's depth, by bisection
    double lo = film.h, hi = 1.0;
    for (int k = 0; k < 100; ++k) {
      const double hs = 0.5 * (lo + hi);
      ((hs - film.h) * std::sqrt(0.5 * g * (hs + film.h) / (hs * film.h)) < film.u ? lo : hi) = hs;
    }
    const double shock_depth = lo;
    const SwesGrid grid =
        SwesGrid::make(200, 1, 4.0, 0.02, false, [](double x, double) { return x > 3.0 ? 1.0 : 0.0; });
    GridModel s(grid);
    setMuscl(s, GetParam());
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
      if (grid.cell_xg[c] < 3.0) {
        s.h[c] = film.h;
        s.q[c] = film.h * film.u;
      }
    const double volume = s.volume();
    double back = 0, deepest = 0;
    // while the film still arrives (its tail leaves the wall upstream) and the shock has crossed a
    // few cells
    s.run.t_max = 1.0;
    while (s.t < s.run.t_max) {
      s.step();
      for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
        if (!(s.h[c] > s.run.h_min)) continue;
        back = std::max(back, -s.q[c] / s.h[c]);
        deepest = std::max(deepest, s.h[c]);
      }
    }
    EXPECT_LT(back, 0.05 * film.u);
    EXPECT_NEAR(deepest, shock_depth, 0.05 * shock_depth);
    EXPECT_NEAR(s.volume(), volume, 1e-14);
  }
}
