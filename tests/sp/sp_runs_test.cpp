// The single-porosity model run as a user runs it, on small studies, against the physics it
// stands for: with porosity and Boussinesq coefficient 1 it is the shallow-water model, a
// uniform porosity cancels out, solid cells are walls that never change, the stored volume
// (area x porosity x depth) is kept, a lake stays at rest across porosity jumps, a discharge
// boundary brings in exactly its volume, and rain falls on the whole cell or on the water.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sp/spStudy.h"

namespace {

namespace fs = std::filesystem;
using murvtest::mapColumn;
using murvtest::StudyFolder;
using sptest::Study;

struct Result {
  std::vector<double> x, h, q, r;
};

Result runAndRead(const Study& s, const StudyFolder& dir) {
  const murvtest::RunResult run = sptest::run(s, dir);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const fs::path map = dir.resultMap(static_cast<int>(s.t_max));
  Result res{mapColumn(map, "x"), mapColumn(map, "water_depth"), mapColumn(map, "unit_discharge_x"),
             mapColumn(map, "unit_discharge_y")};
  EXPECT_EQ(res.h.size(), s.cellCount());
  for (std::size_t c = 0; c < res.x.size(); ++c) EXPECT_NEAR(res.x[c], s.xc(c), 1e-12);  // cell order
  return res;
}

double maxDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

// A wet-bed dam break in a closed 20 m channel: 1 m held against 0.4 m at x = 10.
Study damBreak(const std::string& scheme) {
  Study s;
  s.nx = 40;
  s.ny = 2;
  s.dx = 0.5;
  s.dy = 1.0;
  s.t_max = 4;
  s.h = [](double x, double) { return x < 10 ? 1.0 : 0.4; };
  s.solv = "num_scheme " + scheme + "\n";
  return s;
}

}  // namespace

// With porosity and Boussinesq coefficient 1 the model is the shallow-water model: the same
// dam break agrees with it to round-off (the formulas coincide but for the order of terms);
// a uniform porosity below 1 cancels out of the equations and gives the same depths.
TEST(SpRuns, PorosityOneIsTheShallowWaterModelAndUniformPorosityCancels) {
  for (const char* scheme : {"godunov", "muscl_evr"}) {
    SCOPED_TRACE(scheme);
    Study s = damBreak(scheme);
    s.model = "swes";
    StudyFolder d_swes, d_sp, d_phi;
    const Result swes = runAndRead(s, d_swes);
    s.model = "sp";
    const Result sp = runAndRead(s, d_sp);
    s.phi = [](double, double) { return 0.35; };
    const Result phi = runAndRead(s, d_phi);
    // the wave has moved: the comparison is not between still states
    EXPECT_GT(maxDiff(swes.h, std::vector<double>(swes.h.size(), 0.4)), 0.1);
    EXPECT_LT(maxDiff(sp.h, swes.h), 1e-13);
    EXPECT_LT(maxDiff(sp.q, swes.q), 1e-13);
    EXPECT_LT(maxDiff(phi.h, swes.h), 1e-13);
    EXPECT_LT(maxDiff(phi.q, swes.q), 1e-13);
  }
}

// A closed box with porosity, bottom and depth all varying from cell to cell, and a solid cell:
// the stored volume, the sum of area x porosity x depth, is kept to round-off while the water
// sloshes, under both reconstructions and with a Boussinesq coefficient above 1.
TEST(SpRuns, ClosedBoxWithVaryingPorosityKeepsItsVolume) {
  for (const char* scheme : {"godunov", "muscl_evr"}) {
    SCOPED_TRACE(scheme);
    Study s;
    s.nx = 8;
    s.ny = 6;
    s.t_max = 6;
    s.z = [](double x, double y) { return 0.05 * std::sin(x) * std::cos(0.7 * y); };
    s.h = [](double x, double y) { return 0.5 + 0.3 * std::exp(-((x - 2) * (x - 2) + (y - 3) * (y - 3))); };
    s.phi = [](double x, double y) {
      if (x > 5 && x < 6 && y > 2 && y < 3) return 0.0;  // one solid cell
      return 0.3 + 0.6 * std::fabs(std::sin(1.7 * x + 2.3 * y));
    };
    s.beta = [](double x, double) { return x > 4 ? 1.15 : 1.0; };
    s.solv = "num_scheme " + std::string(scheme) + "\n";
    StudyFolder dir;
    const Result res = runAndRead(s, dir);
    std::vector<double> h0(s.cellCount());
    for (std::uint64_t c = 0; c < s.cellCount(); ++c) h0[c] = s.h(s.xc(c), s.yc(c));
    const double v0 = sptest::volume(s, h0);
    EXPECT_NEAR(sptest::volume(s, res.h), v0, 1e-13 * v0);
    EXPECT_GT(maxDiff(res.h, h0), 0.01);  // the water moved
  }
}

// Level water over an uneven bottom, across porosity jumps and beside a solid cell stays at
// rest. The first-order states also keep it at rest around a dry island; the second-order ones
// read the island's bottom into the free-surface slopes of its wet neighbours (in the
// shallow-water model as well), so they are shown without it.
TEST(SpRuns, LakeAtRestAcrossPorosityJumps) {
  struct Case {
    const char* scheme;
    bool island;
  };
  for (const Case& k : {Case{"godunov", true}, Case{"muscl_evr", false}}) {
    SCOPED_TRACE(k.scheme);
    Study s;
    s.nx = 8;
    s.ny = 4;
    s.t_max = 20;
    // a dry island of four cells whose edges are wet/dry fronts
    s.z = [k](double x, double y) {
      return (k.island && x > 4.9 && x < 7.1 && y > 0.9 && y < 3.1) ? 1.5 : 0.2 * std::sin(x + y);
    };
    s.h = [&s](double x, double y) {
      const double zb =
          0.25 * (s.z(x - 0.5, y - 0.5) + s.z(x + 0.5, y - 0.5) + s.z(x + 0.5, y + 0.5) + s.z(x - 0.5, y + 0.5));
      return std::max(0.0, 1.0 - zb);
    };
    s.phi = [](double x, double y) {
      if (x > 2 && x < 3 && y > 1 && y < 2) return 0.0;
      return x < 4 ? 1.0 : 0.25 + 0.1 * y;
    };
    s.beta = [](double x, double) { return x < 3 ? 1.0 : 1.2; };
    s.solv = "num_scheme " + std::string(k.scheme) + "\n";
    StudyFolder dir;
    const Result res = runAndRead(s, dir);
    for (std::uint64_t c = 0; c < s.cellCount(); ++c) {
      EXPECT_NEAR(res.h[c], s.h(s.xc(c), s.yc(c)), 1e-12) << c;
      EXPECT_NEAR(res.q[c], 0.0, 1e-12) << c;
      EXPECT_NEAR(res.r[c], 0.0, 1e-12) << c;
    }
  }
}

// Solid cells (porosity at or below phi_min) never change, let nothing through and reflect the
// flow like a wall: a dam break toward a solid reach keeps the water of the open reach and
// follows the same channel closed by a wall where the solid reach begins.
TEST(SpRuns, SolidCellsNeverChangeAndReflectLikeWalls) {
  Study s = damBreak("godunov");
  s.nx = 60;  // 30 m: the last 10 m solid, holding water of their own
  s.t_max = 8;
  s.phi = [](double x, double) { return x > 20 ? 0.02 : 1.0; };
  s.h = [](double x, double) { return x < 10 ? 1.0 : (x > 20 ? 2.0 : 0.4); };
  s.q = [](double x, double) { return x > 20 ? 0.3 : 0.0; };
  s.solv = "num_scheme godunov\nphi_min 0.05\n";
  StudyFolder d_solid, d_wall;
  const Result solid = runAndRead(s, d_solid);

  Study w = damBreak("godunov");
  w.t_max = 8;
  StudyFolder dir_w;
  const Result wall = runAndRead(w, dir_w);

  double open_volume = 0.0, open_volume_0 = 0.0, diff = 0.0;
  for (std::uint64_t c = 0; c < s.cellCount(); ++c) {
    const double x = s.xc(c);
    if (x > 20) {
      EXPECT_EQ(solid.h[c], 2.0) << c;
      EXPECT_EQ(solid.q[c], 0.3) << c;
      EXPECT_EQ(solid.r[c], 0.0) << c;
      continue;
    }
    open_volume += solid.h[c];
    open_volume_0 += s.h(x, 0.5);
    const std::uint64_t cw = (c / s.nx) * w.nx + c % s.nx;
    diff = std::max(diff, std::fabs(solid.h[c] - wall.h[cw]));
  }
  EXPECT_NEAR(open_volume, open_volume_0, 1e-12 * open_volume_0);
  // the front has reached the solid reach and come back: the cells before it are deeper than
  // the 0.4 m of the start
  EXPECT_GT(solid.h[39], 0.6);
  EXPECT_LT(diff, 0.02);
}

// A discharge boundary lets in exactly value x edge length x time, also into a shallow cell
// below the critical depth of that discharge and through a porosity below 1.
TEST(SpRuns, DischargeInflowBringsExactlyThePrescribedVolume) {
  for (double value : {0.01, 0.2}) {
    Study s;
    s.nx = 10;
    s.ny = 3;
    s.t_max = 10;
    s.h = [](double, double) { return 0.005; };
    s.phi = [](double x, double) { return x < 3 ? 0.5 : 0.8; };
    s.west = {"q", value};
    s.solv = "num_scheme godunov\ndiv_corr limit_flux\n";
    StudyFolder dir;
    const Result res = runAndRead(s, dir);
    std::vector<double> h0(s.cellCount(), 0.005);
    const double gained = sptest::volume(s, res.h) - sptest::volume(s, h0);
    EXPECT_NEAR(gained, value * 3.0 * 10.0, 1e-12 * value * 30.0) << value;
  }
}

// Rain on a closed flat box half of porosity 0.5 and one solid cell: "everywhere" gathers the
// rain of the whole cell area in its open fraction (the solid cell gets none), so the stored
// volume grows by rate x time x the open cells' area; "water_only" adds the rain depth to every
// depth, so it grows by rate x time x the sum of area x porosity.
TEST(SpRuns, RainEverywhereAgainstWaterOnly) {
  for (const char* where : {"everywhere", "water_only"}) {
    SCOPED_TRACE(where);
    Study s;
    s.nx = 6;
    s.ny = 2;
    s.t_max = 50;
    s.h = [](double, double) { return 0.1; };
    s.phi = [](double x, double y) { return (x < 1 && y < 1) ? 0.0 : (x < 3 ? 0.5 : 1.0); };
    s.solv = std::string("num_scheme godunov\nmodel_runoff full_rainfall\nmodel_porosity_rainfall ") + where + "\n";
    StudyFolder dir;
    dir.write("input/precipitation_station_codes_map.txt", "Unif 1\n\ncode\n1\n");
    dir.write("input/precipitation_time_series.txt", "Rain\ntime rate\n1\n\n\n0 1e-4\n100 1e-4\n");
    const Result res = runAndRead(s, dir);
    const double rain = 1e-4 * 50;
    double open_area = 0.0, phi_area = 0.0;
    for (std::uint64_t c = 0; c < s.cellCount(); ++c) {
      const double phi = s.phi(s.xc(c), s.yc(c));
      if (phi > 1e-16) open_area += s.cellArea();
      phi_area += s.cellArea() * phi;
    }
    const double gained = sptest::volume(s, res.h) - sptest::volume(s, std::vector<double>(s.cellCount(), 0.1));
    const double expected = rain * (std::string(where) == "everywhere" ? open_area : phi_area);
    EXPECT_NEAR(gained, expected, 1e-12);
    // the solid cell: no rain "everywhere", the rain depth "water_only"
    EXPECT_NEAR(res.h[0], std::string(where) == "everywhere" ? 0.1 : 0.1 + rain, 1e-13);
  }
}

// A dam break onto a dry bed through a porosity jump, with the correction after the balance:
// "limit_flux" and "limit_timestep" keep every depth at or above zero, so no water is made by
// clipping and the stored volume is kept to round-off.
TEST(SpRuns, DryBedDamBreakUnderTheCorrectionAfterTheBalance) {
  for (const char* div_corr : {"limit_flux", "limit_timestep"}) {
    SCOPED_TRACE(div_corr);
    Study s = damBreak("godunov");
    s.h = [](double x, double) { return x < 10 ? 1.0 : 0.0; };
    s.phi = [](double x, double) { return x < 12 ? 1.0 : 0.5; };
    s.solv = std::string("num_scheme godunov\ndiv_corr ") + div_corr + "\nnegative_depth_detection active\n";
    StudyFolder dir;
    const Result res = runAndRead(s, dir);
    std::vector<double> h0(s.cellCount());
    for (std::uint64_t c = 0; c < s.cellCount(); ++c) h0[c] = s.h(s.xc(c), s.yc(c));
    const double v0 = sptest::volume(s, h0);
    EXPECT_NEAR(sptest::volume(s, res.h), v0, 1e-12 * v0);
    EXPECT_GT(res.h[30], 0.01);  // the front has passed x = 15 m
  }
}
