// The local-inertia model run by the solver on small studies, against physics: a lake at rest
// stays at rest beside dry islands, closed boxes keep their water through wet/dry fronts, a
// flood wave crosses a dry rough plain as the analytic travelling wave, a slow dam break follows
// the shallow-water model, and runs over dry cells under either correction end without a
// negative depth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytic.h"
#include "liswes/liswesGridModel.h"
#include "liswes/liswesStudy.h"

namespace {

using liswestest::CellState;
using liswestest::Study;
using liswestest::StudyRun;

double uneven(double x, double y) { return 0.3 * std::sin(0.7 * x) * std::cos(0.5 * y) + 0.05 * x; }

// Largest discharge and largest depth change between two maps.
struct Change {
  double q = 0, dh = 0;
};
Change change(const liswestest::ResultMap& a, const liswestest::ResultMap& b) {
  Change c;
  for (std::size_t k = 0; k < a.size(); ++k) {
    c.q = std::max({c.q, std::fabs(b["unit_discharge_x"][k]), std::fabs(b["unit_discharge_y"][k])});
    c.dh = std::max(c.dh, std::fabs(b["water_depth"][k] - a["water_depth"][k]));
  }
  return c;
}

}  // namespace

// Triangles over a wavy sloping bottom, closed by walls. Cells above the level are dry steps the
// wet cells see as walls.
TEST(LiswesPhysics, LakeAtRestBesideDryIslands) {
  struct Case {
    const char* scheme;
    double level;
    bool dry_cells;
  } cases[] = {{"godunov", 0.45, true}, {"godunov", 1.5, false}, {"muscl_evr", 1.5, false}};
  for (const Case& c : cases) {
    Study s;
    s.nx = 12, s.ny = 8, s.lx = 12, s.ly = 8, s.triangles = true;
    s.zb = uneven;
    const double level = c.level;
    s.initial = [level](double, double, double zb) { return CellState{std::max(0.0, level - zb), 0, 0}; };
    s.param["num_scheme"] = c.scheme;
    s.param["t_max"] = "20";
    s.param["dt_map"] = "20";
    int dry = 0;
    for (const Study::Cell& cell : s.cells()) dry += cell.zb >= level;
    ASSERT_EQ(dry > 0, c.dry_cells);
    StudyRun r;
    liswestest::run(s, r);
    ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
    const liswestest::ResultMap start = r.map(0), end = r.map(20);
    ASSERT_EQ(end.size(), s.cells().size());
    const Change ch = change(start, end);
    EXPECT_LT(ch.q, 1e-12) << c.scheme << " " << c.level;
    EXPECT_LT(ch.dh, 1e-12) << c.scheme << " " << c.level;
  }
}

namespace {

// A slab of water running up a dry beach in a closed channel, and a hump of water over a wavy
// bottom with islands in a closed box: the shorelines move, cells dry and wet.
Study beachSlab() {
  Study s;
  s.nx = 40, s.ny = 1, s.lx = 40, s.ly = 1;
  s.zb = [](double x, double) { return 0.05 * x; };
  s.initial = [](double x, double, double zb) {
    return x < 10 ? CellState{0.8 - zb, 1.2, 0.0} : CellState{0.0, 0.0, 0.0};
  };
  s.param["t_max"] = "30";
  s.param["dt_map"] = "30";
  return s;
}

Study humpOverIslands() {
  Study s;
  s.nx = 16, s.ny = 10, s.lx = 16, s.ly = 10, s.triangles = true;
  s.zb = uneven;
  s.initial = [](double x, double y, double zb) {
    const double dx = x - 8, dy = y - 5;
    return CellState{std::max(0.0, 0.45 + 0.5 * std::exp(-(dx * dx + dy * dy) / 4) - zb), 0.0, 0.0};
  };
  s.param["t_max"] = "30";
  s.param["dt_map"] = "30";
  return s;
}

}  // namespace

// Under either correction no cell is left below zero to be clipped, so no water is created.
TEST(LiswesPhysics, ClosedBoxesWithWetDryFrontsKeepTheirVolume) {
  for (Study (*make)() : {beachSlab, humpOverIslands})
    for (const char* scheme : {"godunov", "muscl_evr"})
      for (const char* div_corr : {"limit_flux", "limit_timestep"}) {
        Study s = make();
        s.param["num_scheme"] = scheme;
        s.param["div_corr"] = div_corr;
        StudyRun r;
        liswestest::run(s, r);
        ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
        const liswestest::ResultMap start = r.map(0), end = r.map(30);
        ASSERT_EQ(end.size(), s.cells().size());
        const double v0 = liswestest::volume(s, start);
        EXPECT_NEAR(liswestest::volume(s, end), v0, 1e-12 * v0) << scheme << " " << div_corr << " " << s.nx;
        double moved = 0;
        for (double q : end["unit_discharge_x"]) moved = std::max(moved, std::fabs(q));
        EXPECT_GT(moved, 1e-3);  // the water is moving: the test is not trivially at rest
      }
}

// A flood wave fed at the west end of a flat, dry plain with Manning friction n: behind its front,
// which moves at the constant speed u, the depth is h = [7/3 n^2 u^2 (u t - x)]^(3/7), where
// friction balances the surface slope. The local inertia the model keeps adds a relative
// 3/4 u^2 / (g h) to that depth, below 1 % where it is compared (u = 0.2 m/s, h > 0.28 m). The
// west end is held at the depth of x = 0. Both schemes follow the profile; the front, where the
// depth falls through 0.05 m, is found within two cells by MUSCL-EVR and smeared ahead by the
// first-order scheme.
TEST(LiswesPhysics, FloodWaveOverDryPlainFollowsTheTravellingWave) {
  const double n = 0.077, u = 0.2, t_end = 1800.0;
  auto depth = [&](double x) {
    return u * t_end > x ? std::pow(7.0 / 3.0 * n * n * u * u * (u * t_end - x), 3.0 / 7.0) : 0.0;
  };
  const double x_front = u * t_end - std::pow(0.05, 7.0 / 3.0) / (7.0 / 3.0 * n * n * u * u);
  for (const char* scheme : {"godunov", "muscl_evr"}) {
    Study s;
    s.nx = 100, s.ny = 1, s.lx = 500, s.ly = 5;
    s.manning = n;
    s.side_code[0] = -2;
    Study::Condition west{-2, "h", {}};
    Study::Condition wall{-1, "q", {}};
    for (double t = 0; t <= t_end + 10; t += 5) {
      west.series.push_back({t, std::pow(7.0 / 3.0 * n * n * u * u * u * t, 3.0 / 7.0)});
      wall.series.push_back({t, 0.0});
    }
    s.conditions = {wall, west};
    s.param["num_scheme"] = scheme;
    s.param["t_max"] = "1800";
    s.param["dt_map"] = "1800";
    s.param["dt_max"] = "10";
    s.param["h_min"] = "1e-4";
    StudyRun r;
    liswestest::run(s, r);
    ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
    const liswestest::ResultMap m = r.map(1800);
    ASSERT_EQ(m.size(), 100u);
    double front = 0;
    for (std::size_t k = 0; k < m.size(); ++k) {
      const double x = m["x"][k], h = m["water_depth"][k];
      if (h > 0.05) front = x + 2.5;  // the cell's downstream side
      if (x < 250) {
        EXPECT_NEAR(h, depth(x), 0.02 * depth(x)) << scheme << " x " << x;
      }
    }
    if (std::string(scheme) == "muscl_evr") {
      EXPECT_NEAR(front, x_front, 10.0);
    } else {
      EXPECT_GT(front, x_front - 5.0);
      EXPECT_LT(front, x_front + 40.0);
    }
  }
}

namespace {

// Depths after t seconds of a dam break at x = 50 in a closed 100 m channel.
std::vector<double> damBreak(const char* model, const char* scheme, double hL, double hR, double t) {
  Study s;
  s.nx = 200, s.ny = 1, s.lx = 100, s.ly = 1;
  s.initial = [hL, hR](double x, double, double) { return CellState{x < 50 ? hL : hR, 0, 0}; };
  s.param["model_hyperb"] = model;
  s.param["num_scheme"] = scheme;
  s.param["t_max"] = std::to_string(static_cast<int>(t));
  s.param["dt_map"] = s.param["t_max"];
  StudyRun r;
  liswestest::run(s, r);
  EXPECT_EQ(r.solve.exit_code, 0) << r.solve.err;
  return r.map(static_cast<int>(t))["water_depth"];
}

}  // namespace

// Where the flow is slow (Froude number about 0.05), the convective momentum the local-inertia
// model leaves out is small: its dam break stays close to the shallow-water one. Without that
// term the equations are h_t + q_x = 0, q_t + (g h^2 / 2)_x = 0, whose Riemann problem has an
// exact middle depth: the rarefaction q = 2/3 sqrt(g) (hL^1.5 - h^1.5) meets the shock
// q = sqrt(g (h + hR) / 2) (h - hR). The plateau sits on it.
TEST(LiswesPhysics, SlowWetBedDamBreakCloseToShallowWater) {
  const double hL = 1.0, hR = 0.9;
  const double h_middle = analytic::localInertiaMiddleDepth(hL, hR);
  for (const char* scheme : {"godunov", "muscl_evr"}) {
    const std::vector<double> li = damBreak("liswes", scheme, hL, hR, 10.0);
    const std::vector<double> sw = damBreak("swes", scheme, hL, hR, 10.0);
    ASSERT_EQ(li.size(), 200u);
    ASSERT_EQ(sw.size(), 200u);
    double diff = 0, wave = 0;
    for (std::size_t k = 0; k < li.size(); ++k) {
      EXPECT_LT(std::fabs(li[k] - sw[k]), 0.1 * (hL - hR)) << scheme << " cell " << k;
      diff += std::fabs(li[k] - sw[k]);
      wave += std::fabs(sw[k] - (k < 100 ? hL : hR));
    }
    EXPECT_LT(diff, 0.05 * wave) << scheme;
    for (std::size_t k = 70; k < 130; ++k) EXPECT_NEAR(li[k], h_middle, 5e-4) << scheme << " cell " << k;
  }
}

// A dry-bed dam break with the negative-depth detection on, which stops a run at the first depth
// the step leaves below zero: under either correction the run ends, keeps its water, and the
// front has run out over the dry bed.
TEST(LiswesPhysics, DryBedUnderEitherCorrectionEndsWithoutNegativeDepth) {
  for (const char* scheme : {"godunov", "muscl_evr"})
    for (const char* div_corr : {"limit_flux", "limit_timestep"}) {
      Study s;
      s.nx = 100, s.ny = 1, s.lx = 100, s.ly = 1;
      s.initial = [](double x, double, double) { return CellState{x < 50 ? 1.0 : 0.0, 0, 0}; };
      s.param["num_scheme"] = scheme;
      s.param["div_corr"] = div_corr;
      s.param["negative_depth_detection"] = "active";
      s.param["t_max"] = "6";
      s.param["dt_map"] = "6";
      StudyRun r;
      liswestest::run(s, r);
      ASSERT_EQ(r.solve.exit_code, 0) << scheme << " " << div_corr << r.solve.err;
      const liswestest::ResultMap m = r.map(6);
      ASSERT_EQ(m.size(), 100u);
      EXPECT_NEAR(liswestest::volume(s, m), 50.0, 1e-12 * 50);
      EXPECT_GT(m["water_depth"][60], 0.01);
    }
}

// Open boundaries over rough, uneven ground with the negative-depth detection on, under either
// correction: a dry slope fed at its foot by a constant unit discharge Q holds exactly Q x width
// x time; a lake draining through an open end (imposed depth 0) empties its cells without one
// going below zero. The corrections bring emptied cells to zero exactly, not to a rounding below.
TEST(LiswesPhysics, FedAndDrainedThroughOpenEndsUnderEitherCorrection) {
  const double Q = 0.3, t_end = 40;
  for (bool fed : {true, false})
    for (const char* scheme : {"godunov", "muscl_evr"})
      for (const char* div_corr : {"limit_flux", "limit_timestep"}) {
        Study s;
        s.nx = 30, s.ny = 4, s.lx = 30, s.ly = 4, s.triangles = true;
        s.manning = 0.03;
        Study::Condition wall{-1, "q", {{0, 0.0}, {1e9, 0.0}}};
        if (fed) {
          s.zb = [](double x, double y) { return 0.02 * x + 0.01 * y; };
          s.side_code[0] = -2;
          s.conditions = {wall, {-2, "q", {{0, Q}, {1e9, Q}}}};
        } else {
          s.zb = [](double x, double y) { return -0.03 * x + 0.2 * std::sin(y); };
          s.initial = [](double, double, double zb) { return CellState{std::max(0.0, 0.5 - zb), 0, 0}; };
          s.side_code[1] = -2;
          s.conditions = {wall, {-2, "h", {{0, 0.0}, {1e9, 0.0}}}};
        }
        s.param["num_scheme"] = scheme;
        s.param["div_corr"] = div_corr;
        s.param["negative_depth_detection"] = "active";
        s.param["t_max"] = "40";
        s.param["dt_map"] = "40";
        StudyRun r;
        liswestest::run(s, r);
        ASSERT_EQ(r.solve.exit_code, 0) << fed << " " << scheme << " " << div_corr << r.solve.err;
        const double v0 = liswestest::volume(s, r.map(0)), v = liswestest::volume(s, r.map(40));
        if (fed) {
          EXPECT_NEAR(v, Q * s.ly * t_end, 1e-13 * v) << scheme << " " << div_corr;
        } else {
          EXPECT_LT(v, 0.9 * v0) << scheme << " " << div_corr;
        }
      }
}

// A column of water in the middle of a closed channel spreads the same way both ways, onto wet
// and onto dry ground alike.
TEST(LiswesPhysics, SymmetricBreakStaysSymmetric) {
  for (double around : {0.5, 0.0})
    for (const char* scheme : {"godunov", "muscl_evr"}) {
      Study s;
      s.nx = 40, s.ny = 1, s.lx = 40, s.ly = 1;
      s.initial = [around](double x, double, double) { return CellState{std::fabs(x - 20) < 5 ? 2.0 : around, 0, 0}; };
      s.param["num_scheme"] = scheme;
      s.param["t_max"] = "6";
      s.param["dt_map"] = "6";
      StudyRun r;
      liswestest::run(s, r);
      ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
      const liswestest::ResultMap m = r.map(6);
      ASSERT_EQ(m.size(), 40u);
      EXPECT_GT(m["water_depth"][2], around + 0.01);  // the waves have reached both ends
      for (std::size_t c = 0; c < 20; ++c) {
        EXPECT_NEAR(m["water_depth"][c], m["water_depth"][39 - c], 1e-12) << scheme << " " << around << " " << c;
        EXPECT_NEAR(m["unit_discharge_x"][c], -m["unit_discharge_x"][39 - c], 1e-12) << scheme << " " << c;
      }
    }
}

// A film running up a flat bed against a dry step it does not top: the step is a wall whose
// reflection stops the film and leaves its water at rest; nothing runs back (the cells at the wall
// keep a few per cent of the film's speed backward on quadrilaterals, up to a sixth on
// triangles). With the rarefaction's pressure on the wall, c*^4 / 2g with c* = c + u/2, a film of
// 1 mm at 2 m/s came back at 17-18 m/s, carrying 17 times the discharge it brought. The step is
// the solver's own case, not a closed edge of the mesh. Under limit_timestep, which keeps these
// films' volume.
TEST(LiswesPhysics, FilmAgainstADryStepIsStoppedNotThrownBack) {
  struct Case {
    double h, u;
  };
  for (bool triangles : {false, true})
    for (bool muscl : {false, true})
      for (const Case film : {Case{1e-3, 1.0}, Case{1e-3, 2.0}, Case{3e-3, 2.0}}) {
        SCOPED_TRACE(testing::Message() << film.h * 1e3 << " mm at " << film.u << " m/s"
                                        << (triangles ? ", triangles" : ", quadrilaterals")
                                        << (muscl ? ", MUSCL-EVR" : ", Godunov"));
        const SwesGrid grid = SwesGrid::make(200, triangles ? 2 : 1, 4.0, 0.04, triangles,
                                             [](double x, double) { return x > 3.0 ? 1.0 : 0.0; });
        LiswesGridModel s(grid);
        s.numerics.div_corr = mvDivergenceCorrection::Option::limitTimeStep;
        s.numerics.scheme = muscl ? LiswesGridModel::NumScheme::musclEvr : LiswesGridModel::NumScheme::godunov;
        for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
          if (grid.cell_xg[c] < 3.0) {
            s.h[c] = film.h;
            s.q[c] = film.h * film.u;
          }
        const double volume = s.volume();
        // the largest discharge running back, and the largest speed back of a cell at least as
        // deep as the film
        double back = 0, fastest = 0;
        // while the film still arrives (its tail leaves the wall upstream)
        s.run.t_max = 1.0;
        while (s.t < s.run.t_max && !s.failed) {
          s.step();
          for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
            back = std::max(back, -s.q[c]);
            if (s.h[c] >= film.h) fastest = std::max(fastest, -s.q[c] / s.h[c]);
          }
        }
        EXPECT_FALSE(s.failed);
        EXPECT_LT(back, film.h * film.u);
        EXPECT_LT(fastest, 0.2 * film.u);
        EXPECT_NEAR(s.volume(), volume, 1e-14);
      }
}

// Uniform flow down a straight channel of triangles whose nodes lie off the grid, as a mesher
// places them (Froude number 0.27, Manning 0.035, a unit discharge of 20 m2/s let in upstream),
// held downstream at the normal depth or let out at the Froude number of the flow: every cell
// carries the discharge at the normal depth (within 0.15 %), as quadrilaterals do. When the
// tangential discharge went with the mass flux across the edges oblique to the flow, cells
// carried from 0.35 to 6.8 times it after 200 s (Godunov, imposed depth) and 0.72 to 1.43 times
// (outlet at the Froude number), with depths up to 37 % off.
TEST(LiswesPhysics, UniformFlowOnTrianglesCarriesItsDischargeInEveryCell) {
  const double Q = 20.0, froude = 0.27, n = 0.035, dx = 10.0;
  const double depth = std::pow(Q / (froude * std::sqrt(9.81)), 2.0 / 3.0);
  const double slope = n * n * Q * Q / std::pow(depth, 10.0 / 3.0);
  for (const char* scheme : {"godunov", "muscl_evr"})
    for (const bool level_outlet : {true, false}) {
      SCOPED_TRACE(testing::Message() << scheme << (level_outlet ? ", held at the normal depth" : ", Froude outlet"));
      Study s;
      s.nx = 20, s.ny = 3, s.lx = s.nx * dx, s.ly = s.ny * dx, s.triangles = true;
      const double length = s.lx;
      s.move_node = [&](int i, int j, double& x, double& y) {
        const auto jitter = [](double a) { return 0.5 * (a - std::floor(a)) - 0.25; };
        if (i > 0 && i < s.nx) x += dx * jitter(std::sin(12.9898 * i + 78.233 * j) * 43758.5453);
        if (j > 0 && j < s.ny) y += dx * jitter(std::sin(39.3468 * i + 11.135 * j) * 24634.6345);
      };
      s.zb = [slope, length](double x, double) { return slope * (length - x); };
      s.initial = [&](double, double, double) { return CellState{depth, Q, 0.0}; };
      s.manning = n;
      s.side_code[0] = -2;
      s.side_code[1] = -3;
      const double out = level_outlet ? depth : froude;
      s.conditions = {{-1, "q", {{0, 0.0}, {1e9, 0.0}}},
                      {-2, "q", {{0, Q}, {1e9, Q}}},
                      {-3, level_outlet ? "h" : "fr", {{0, out}, {1e9, out}}}};
      s.param["num_scheme"] = scheme;
      s.param["h_min"] = "1e-5";
      s.param["t_max"] = "200";
      s.param["dt_map"] = "50";
      s.param["dt_max"] = "10";
      StudyRun r;
      liswestest::run(s, r);
      ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
      // steady: the last two maps alike
      for (int t : {150, 200}) {
        const liswestest::ResultMap m = r.map(t);
        ASSERT_EQ(m.size(), s.cells().size());
        double worst_q = 0, worst_h = 0;
        for (std::size_t c = 0; c < m.size(); ++c) {
          worst_q =
              std::max(worst_q, std::fabs(std::hypot(m["unit_discharge_x"][c], m["unit_discharge_y"][c]) / Q - 1));
          worst_h = std::max(worst_h, std::fabs(m["water_depth"][c] / depth - 1));
        }
        EXPECT_LT(worst_q, 0.01) << t << " s";
        EXPECT_LT(worst_h, 0.01) << t << " s";
      }
    }
}

// A film of 1 mm running at 2 m/s along a channel of triangles into a dry step of 0.1 m: the
// grid is its own mirror image about the channel's axis (numbered otherwise), and so must stay
// the flow, to round-off. It ended out of symmetry by 2.9e-8 m under limit_flux (two cells limited
// together held each other's pressure by their numbering) and by 1.8e-5 m under MUSCL-EVR (a slope
// beside the axis grew from a rounding error of the level across it; SWES, whose slopes are the
// same, by 3.4e-5 m).
TEST(LiswesPhysics, FilmIntoADryStepStaysMirrorSymmetric) {
  for (const char* model : {"liswes", "swes"})
    for (const char* scheme : {"godunov", "muscl_evr"})
      for (const char* div_corr : {"limit_timestep", "limit_flux", "none"}) {
        SCOPED_TRACE(testing::Message() << model << ", " << scheme << ", " << div_corr);
        Study s;
        s.param["model_hyperb"] = model;
        s.nx = 40, s.ny = 4, s.lx = 10, s.ly = 1, s.triangles = true;
        s.other_diagonal = [&](int, int j) { return 2 * j >= s.ny; };
        s.zb = [](double x, double) { return x > 6.0 ? 0.1 : 0.0; };
        s.initial = [](double x, double, double) { return CellState{x < 5.0 ? 1e-3 : 0.0, x < 5.0 ? 2e-3 : 0.0, 0.0}; };
        s.param["num_scheme"] = scheme;
        s.param["div_corr"] = div_corr;
        s.param["h_min"] = "1e-5";
        s.param["t_max"] = "1.5";
        s.param["dt_map"] = "1.5";
        s.param["dt_max"] = "0.1";
        StudyRun r;
        liswestest::run(s, r);
        ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
        const liswestest::ResultMap m = liswestest::readMap(r.path() / "output" / "ResultHydro_p0000d00h00m01s500.txt");
        ASSERT_EQ(m.size(), s.cells().size());
        double worst = 0.0;
        for (int j = 0; j < s.ny; ++j)
          for (int i = 0; i < s.nx; ++i)
            for (int k = 0; k < 2; ++k) {
              const std::size_t a = 2 * (j * s.nx + i) + k, b = 2 * ((s.ny - 1 - j) * s.nx + i) + 1 - k;
              worst = std::max({worst, std::fabs(m["water_depth"][a] - m["water_depth"][b]),
                                std::fabs(m["unit_discharge_x"][a] - m["unit_discharge_x"][b]),
                                std::fabs(m["unit_discharge_y"][a] + m["unit_discharge_y"][b])});
            }
        EXPECT_LT(worst, 1e-12);
      }
}
