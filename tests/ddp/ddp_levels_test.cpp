// Level tables of the depth-dependent porosity model: laws to tables, and the level functions
// that read them, checked against hand-computed tables and against the integrals they stand for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analytic.h"
#include "murvSolver/models/ddp/mvDdpLevels.h"

using namespace mvDdpLevels;

namespace {

LevelTables tableOf(const std::vector<double>& law, double r, std::uint64_t M) {
  LevelTables t;
  std::vector<double> z, phi;
  EXPECT_EQ(lawFault(law.data(), law.size()), nullptr);
  EXPECT_TRUE(lawTable(law.data(), r, M, z, phi));
  t.append(z, phi);
  return t;
}

LevelTables rowOf(const std::vector<double>& z, const std::vector<double>& phi) {
  LevelTables t;
  t.append(z, phi);
  return t;
}

// atLevel as a plain walk up the layers, whatever the row: the storage and force summed layer by
// layer from the lowest level, as the table defines them.
AtLevel walkedAtLevel(const Row& t, double z) {
  if (!(z > t.z[0])) return AtLevel{0.0, 0.0, 0.0};
  double s = 0.0, stored = 0.0, stored_m = 0.0;
  std::uint64_t k = 0, m = 0;
  while (k + 1 < t.n && z >= t.z[k + 1]) {
    s += (z - (t.z[k] + t.z[k + 1]) * 0.5) * t.phi[k] * (t.z[k + 1] - t.z[k]);
    stored += t.layerStorage(k);
    ++k;
    if (t.z[k] < z) {
      m = k;
      stored_m = stored;
    }
  }
  const double d = std::max(0.0, z - t.z[k]);
  s += t.phi[k] * d * d * 0.5;
  return AtLevel{t.phi[m], stored_m + (z - t.z[m]) * t.phi[m], mvConstants::g * s};
}

std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Worked {
  const char* name;
  std::vector<double> law;
  double r;
  std::vector<double> z, phi, theta;
};

}  // namespace

TEST(DdpLevelTables, WorkedTablesOfEveryLawType) {
  const std::vector<Worked> cases = {
      {"profile resampled",
       {-1, 2, 0, 0.5, 2, 1.0},
       10,
       {10, 10.5, 11, 11.5, 12},
       {0.3125, 0.6875, 0.8125, 0.9375, 1.0},
       {0, 0.15625, 0.5, 0.90625, 1.375}},
      {"uniform", {1, 2, 0, 0.8}, 10, {10, 10.25, 10.5, 10.75, 11}, {0.8, 0.8, 0.8, 0.8, 0.8}, {0, 0.2, 0.4, 0.6, 0.8}},
      {"linear",
       {2, 4, 0, 0.2, 1, 0.6},
       0,
       {0, 0.25, 0.5, 0.75, 1},
       {0.25, 0.35, 0.45, 0.55, 0.6},
       {0, 0.0625, 0.15, 0.2625, 0.4}},
      {"linear with its own top",
       {3, 5, 0, 0.2, 1, 0.6, 0.9},
       0,
       {0, 0.25, 0.5, 0.75, 1},
       {0.25, 0.35, 0.45, 0.55, 0.9},
       {0, 0.0625, 0.15, 0.2625, 0.4}},
      {"heights of porosity steps",
       {0, 3, 0, 1, 3},
       0,
       {0, 0.75, 1.5, 2.25, 3},
       {0.1875, 0.5, 0.71875, 0.90625, 1},
       {0, 0.140625, 0.515625, 1.0546875, 1.734375}},
      {"pre-tabulated keeps its levels", {-2, 3, 0, 0.5, 3, 0.8, 6, 1}, 2, {2, 5, 8}, {0.5, 0.8, 1}, {0, 1.5, 3.9}},
  };
  for (const Worked& c : cases) {
    SCOPED_TRACE(c.name);
    const LevelTables t = tableOf(c.law, c.r, 5);
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t.rowSize(0), c.z.size());
    for (std::size_t k = 0; k < c.z.size(); ++k) {
      EXPECT_NEAR(t.row(0).z[k], c.z[k], 1e-12) << k;
      EXPECT_NEAR(t.row(0).phi[k], c.phi[k], 1e-12) << k;
      EXPECT_NEAR(mvDdpLevels::storageAt(t.row(0), k), c.theta[k], 1e-12) << k;
    }
  }
}

TEST(DdpLevelTables, ResamplingStaysInsideItsInputForAnyLevelCount) {
  // Levels that rounding puts past the last input level must not read past the input.
  for (std::uint64_t M : {2u, 3u, 7u, 10u, 49u, 1000u}) {
    std::vector<double> z, phi;
    tabulatePorosity(M, {0.1, 0.2, 0.7}, {0.3, 0.6, 0.9}, z, phi);
    ASSERT_EQ(z.size(), M);
    EXPECT_DOUBLE_EQ(z.front(), 0.1);
    EXPECT_NEAR(z.back(), 0.7, 1e-12);
    EXPECT_DOUBLE_EQ(phi.back(), 0.9);
    for (double p : phi) {
      EXPECT_TRUE(std::isfinite(p));
      EXPECT_GE(p, 0.0);
      EXPECT_LE(p, 0.9 + 1e-12);
    }
  }
}

TEST(DdpLevelTables, LawsThatCannotBecomeATableAreRefused) {
  const std::vector<std::pair<const char*, std::vector<double>>> refused = {
      {"one height to resample", {-1, 1, 0, 0.5}},
      {"equal first and last heights", {-1, 2, 1, 0.5, 1, 0.7}},
      {"repeated heights", {0, 3, 0, 1, 1}},
      {"descending heights", {-2, 2, 1, 0.5, 0, 0.7}},
      {"no level", {-2, 0}},
      {"type with a fraction", {2.5, 4, 0, 0.2, 1, 0.6}},
      {"upper height below lower", {2, 4, 1, 0.2, 0, 0.6}},
      {"unknown type", {4, 2, 0, 1}},
      {"not a number", {1, 2, 0, std::nan("")}},
      {"count and values disagree", {-2, 2, 0, 1}},
  };
  for (const auto& c : refused) EXPECT_NE(lawFault(c.second.data(), c.second.size()), nullptr) << c.first;
  // a single pre-tabulated level is a valid table (the mapper writes it for a single height)
  const std::vector<double> one = {-2, 1, 0, 0.4};
  EXPECT_EQ(lawFault(one.data(), one.size()), nullptr);
}

TEST(DdpLevelFunctions, ValuesAtAndAroundTheLevels) {
  const LevelTables t = rowOf({1, 2, 4}, {0.5, 0.25, 1.0});  // storages 0, 0.5, 1.0
  const Row w = t.row(0);
  EXPECT_EQ(phiOfZ(w, 1.0), 0.0);
  EXPECT_EQ(thetaOfZ(w, 0.5), 0.0);
  EXPECT_EQ(pressureForceOfZ(w, 1.0), 0.0);
  EXPECT_EQ(phiOfZ(w, 2.0), 0.5);  // a level on L[k] belongs to the layer under it
  EXPECT_DOUBLE_EQ(thetaOfZ(w, 2.0), 0.5);
  EXPECT_EQ(phiOfZ(w, 2.0 + 1e-9), 0.25);
  EXPECT_DOUBLE_EQ(thetaOfZ(w, 6.0), 3.0);  // above the top the last porosity goes on
  EXPECT_EQ(zOfTheta(w, 0.0), 1.0);
  EXPECT_EQ(zOfTheta(w, -1.0), 1.0);

  // A single open layer is a plain cell: storage = depth, force = g d^2 / 2, celerity sqrt(g d).
  const LevelTables plain = rowOf({3}, {1.0});
  const Row p = plain.row(0);
  for (double d : {1e-6, 0.3, 2.0}) {
    EXPECT_NEAR(thetaOfZ(p, 3 + d), d, 1e-15);
    EXPECT_DOUBLE_EQ(zOfTheta(p, d), 3 + d);
    EXPECT_NEAR(pressureForceOfZ(p, 3 + d), 0.5 * analytic::g * d * d, 1e-12 * (1 + d * d));
    EXPECT_DOUBLE_EQ(pressureWaveCelerity(d, phiOfZ(p, 3 + d)), std::sqrt(analytic::g * d));
  }
}

// The storages are summed up the levels as each function walks them: every walk gives the same
// storage to the last bit, on levels that repeat and on levels exactly hit.
TEST(DdpLevelFunctions, EveryWalkGivesTheSameStorage) {
  const LevelTables t = rowOf({1, 2, 2, 2.7, 3.1}, {0.5, 0.3, 0.25, 0.6, 1.0});
  const Row w = t.row(0);
  EXPECT_EQ(storageAt(w, 3), 0.5 + 0.0 + 0.7 * 0.25);
  for (double z : {0.5, 1.0, 1.5, 2.0, 2.0 + 1e-12, 2.7, 2.9, 3.1, 7.0}) {
    SCOPED_TRACE(z);
    const AtLevel at = atLevel(w, z);
    EXPECT_EQ(at.phi, phiOfZ(w, z));
    EXPECT_EQ(at.theta, thetaOfZ(w, z));
    const std::int64_t k = layerOf(w, z);
    if (k >= 0) {
      EXPECT_EQ(at.theta, storageAt(w, k) + (z - w.z[k]) * w.phi[k]);
      EXPECT_NEAR(zOfTheta(w, at.theta), z, 1e-12);
    }
  }
}

// Each distinct column of heights or porosities is kept once: rows with the same heights and
// other porosities (or the reverse) share the one and keep their own other; a porosity of -0 is
// not that of 0; every row reads its own heights and porosities.
TEST(DdpLevelTables, RowsShareTheColumnsTheyHaveAlike) {
  struct Case {
    std::vector<double> law;
    double r;
  };
  const std::vector<Case> cases = {{{-2, 3, 0, 0.1, 1, 0.5, 2, 1}, 10.0},   // 0
                                   {{2, 4, 0, 0.6, 3, 0.9}, 10.0},          // 1
                                   {{2, 4, 0, 0.6, 3, 0.9}, 10.0},          // 2: row 1
                                   {{2, 4, 0.5, 0.6, 3.5, 0.9}, 9.5},       // 3: row 1, the same levels
                                   {{1, 2, 0.5, 0.7}, 10.0},                // 4
                                   {{0, 3, 0, 1, 2}, 10.0},                 // 5
                                   {{-2, 2, 0, 0.5, 1, -0.0}, 10.0},        // 6
                                   {{-2, 2, 0, 0.5, 1, 0.0}, 10.0},         // 7: heights of 6
                                   {{-2, 3, 0, 0.2, 1, 0.5, 2, 1}, 10.0},   // 8: heights of 0
                                   {{-2, 3, 0, 0.1, 1, 0.5, 2, 1}, 11.0}};  // 9: porosities of 0
  LevelTables t;
  t.reserve(cases.size());
  std::vector<double> z, phi;
  std::vector<std::vector<double>> heights, porosities;
  for (const Case& c : cases) {
    ASSERT_TRUE(lawTable(c.law.data(), c.r, 6, z, phi));
    ASSERT_TRUE(t.append(z, phi));
    heights.push_back(z);
    porosities.push_back(phi);
  }
  t.fit();
  EXPECT_EQ(t.heights.size(), 3u + 6 + 6 + 6 + 2 + 3);
  // seven columns of porosities, each perhaps after a slot that puts it at its row's parity
  const std::uint64_t porosity_levels = 3u + 6 + 6 + 6 + 2 + 2 + 3;
  EXPECT_GE(t.porosities.size(), porosity_levels);
  EXPECT_LE(t.porosities.size(), porosity_levels + 7);
  for (std::uint64_t i : {2, 3}) {
    EXPECT_EQ(t.rows[i].z, t.rows[1].z) << i;
    EXPECT_EQ(t.rows[i].phi, t.rows[1].phi) << i;
  }
  EXPECT_EQ(t.rows[7].z, t.rows[6].z);
  EXPECT_NE(t.rows[7].phi, t.rows[6].phi);
  EXPECT_EQ(t.rows[8].z, t.rows[0].z);
  EXPECT_NE(t.rows[8].phi, t.rows[0].phi);
  EXPECT_NE(t.rows[9].z, t.rows[0].z);
  EXPECT_EQ(t.rows[9].phi, t.rows[0].phi);
  ASSERT_EQ(t.size(), cases.size());
  for (std::uint64_t i = 0; i < t.size(); ++i) {
    const mvDdpLevels::Row w = t.row(i);
    ASSERT_EQ(w.n, heights[i].size()) << i;
    EXPECT_EQ(w.uniform,
              std::all_of(porosities[i].begin(), porosities[i].end(), [&](double p) { return p == porosities[i][0]; }))
        << i;
    for (std::uint64_t k = 0; k < w.n; ++k) {
      EXPECT_EQ(w.z[k], heights[i][k]) << i << " " << k;
      EXPECT_EQ(std::signbit(w.phi[k]), std::signbit(porosities[i][k])) << i << " " << k;
      EXPECT_EQ(w.phi[k], porosities[i][k]) << i << " " << k;
    }
  }
  EXPECT_EQ(t.row(1).z[5], 13.0);
  EXPECT_EQ(t.row(1).phi[5], 0.9);
  // the same porosities at other heights give their own storages, the same heights with other
  // porosities their own
  EXPECT_EQ(thetaOfZ(t.row(9), 12.0), thetaOfZ(t.row(0), 11.0));
  EXPECT_EQ(thetaOfZ(t.row(8), 11.0), 0.2);
  EXPECT_EQ(thetaOfZ(t.row(0), 11.0), 0.1);
}

TEST(DdpLevelFunctions, PressureForceIsTheIntegralOfTheProfile) {
  const LevelTables t = tableOf({0, 4, 0, 0.4, 1.1, 2.5}, 1.0, 6);
  const Row w = t.row(0);
  for (double z : {1.2, 1.9, 2.6, 3.5, 5.0}) {
    // midpoint rule on a fine grid of g * phi(y) * (z - y)
    const int n = 200000;
    const double a = w.z[0], dy = (z - a) / n;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      const double y = a + (i + 0.5) * dy;
      s += phiOfZ(w, y) * (z - y) * dy;
    }
    EXPECT_NEAR(pressureForceOfZ(w, z), analytic::g * s, 1e-6 * (1 + analytic::g * s)) << z;
  }
}

TEST(DdpLevelFunctions, LevelStorageLevelRoundTripOnEveryLawType) {
  const std::vector<std::vector<double>> laws = {
      {-2, 4, 0, 0.2, 0.5, 0.6, 1.5, 0.9, 3, 1},
      {-1, 3, 0.2, 0.1, 1, 0.7, 2, 1},
      {0, 4, 0, 0.5, 1.5, 3},
      {1, 2, 0.25, 0.6},
      {2, 4, 0, 0.1, 2, 0.8},
      {3, 5, 0.5, 0.3, 1.5, 0.5, 1},
      {-2, 3, 0, 0, 1, 0, 2, 0.7},  // closed at its foot, as under a wall
  };
  for (const auto& law : laws) {
    const LevelTables t = tableOf(law, 7.0, 5);
    const Row w = t.row(0);
    SCOPED_TRACE(law[0]);
    // storage never decreases with the level
    double last = 0.0;
    for (double z = 6.5; z < 12.0; z += 0.01) {
      const double th = thetaOfZ(w, z);
      EXPECT_GE(th, last);
      last = th;
    }
    // every level where water is held comes back from its storage
    for (double z = w.z[0] + 0.001; z < 12.0; z += 0.037) {
      const double th = thetaOfZ(w, z);
      if (th <= 0.0 || phiOfZ(w, z) <= 0.0) continue;
      EXPECT_NEAR(zOfTheta(w, th), z, 1e-9) << z;
    }
  }
}

// A row of one porosity is read in closed form: the same values as the walk of its layers to
// round-off, on every level and storage, closed rows included; a row with one other layer walks.
TEST(DdpLevelFunctions, UniformRowsAgreeWithTheWalk) {
  EXPECT_FALSE(rowOf({0, 1, 2}, {0.5, 0.5, 0.6}).row(0).uniform);
  EXPECT_FALSE(rowOf({0, 1, 2}, {0.6, 0.5, 0.5}).row(0).uniform);
  for (const std::vector<double>& law : {std::vector<double>{1, 2, 0.3, 0.8},
                                         {-2, 3, 0, 1, 0.5, 1, 2, 1},
                                         {2, 4, 0.1, 0.7, 1.3, 0.7},
                                         {-2, 2, 0, 0, 1, 0}}) {
    const LevelTables t = tableOf(law, 7.1, 5);
    const Row fast = t.row(0);
    ASSERT_TRUE(fast.uniform) << law[0];
    Row walk = fast;
    walk.uniform = false;
    const double top = fast.z[fast.n - 1];
    for (double z = 6.9; z < 11.0; z += 0.0371) {
      SCOPED_TRACE(z);
      const AtLevel a = atLevel(fast, z), b = atLevel(walk, z);
      EXPECT_EQ(a.phi, b.phi);
      EXPECT_EQ(a.phi, phiOfZ(fast, z));
      EXPECT_NEAR(a.theta, b.theta, 1e-14 * (1 + b.theta));
      EXPECT_EQ(a.theta, thetaOfZ(fast, z));
      EXPECT_NEAR(a.force, b.force, 1e-13 * (1 + b.force));
      const double th = z - 7.0;
      const double zf = zOfTheta(fast, th), zw = zOfTheta(walk, th);
      EXPECT_NEAR(zf, zw, 1e-13 * (1 + std::fabs(zw)));
      if (fast.phi[0] == 0.0 && th > 0.0) {
        EXPECT_EQ(zf, top);  // a closed row is full at its top
      }
    }
  }
}

TEST(DdpLevelFunctions, ClosedTopLayerHoldsTheCellAtItsTop) {
  // A cell closed above 2 m: more water than it holds keeps the top level, never an infinite one.
  const LevelTables t = rowOf({0, 1, 2}, {1.0, 0.5, 0.0});  // storages 0, 1, 1.5
  const Row w = t.row(0);
  EXPECT_DOUBLE_EQ(zOfTheta(w, 1.25), 1.5);
  EXPECT_EQ(zOfTheta(w, 1.5), 2.0);
  EXPECT_EQ(zOfTheta(w, 4.0), 2.0);
}

TEST(DdpLevelFunctions, WaveSpeedsAtRestAndWithoutContrast) {
  const double c = 2.0;
  for (double chi : {1.0, 0.25, 4.0, 0.0}) {
    EXPECT_NEAR(lambdaPlus(0.0, c, 1.0, chi, 1.0), c / std::sqrt(std::max(1e-16, chi)),
                1e-9 * c / std::sqrt(std::max(1e-16, chi)));
    EXPECT_NEAR(lambdaMinus(0.0, c, 1.0, chi, 1.0), -c / std::sqrt(std::max(1e-16, chi)),
                1e-9 * c / std::sqrt(std::max(1e-16, chi)));
  }
  // no contrast: beta u -/+ sqrt(beta (beta - 1) u^2 + c^2)
  const double u = 0.7, beta = 1.2;
  EXPECT_NEAR(lambdaPlus(u, c, 1, 1, beta), beta * u + std::sqrt(beta * (beta - 1) * u * u + c * c), 1e-12);
  EXPECT_NEAR(lambdaMinus(u, c, 1, 1, beta), beta * u - std::sqrt(beta * (beta - 1) * u * u + c * c), 1e-12);
}

// The edge pass reads an edge's table at both its sides' levels in one walk: the values of a walk
// at each level to the last bit (and those of a plain walk up the layers), on rows of one or
// several porosities, closed layers, levels on the table's own levels, in the lowest layer, below
// its bottom, above its top, and both levels the same.
TEST(DdpLevelFunctions, OneWalkAtTwoLevelsIsTwoWalks) {
  const std::vector<LevelTables> tables = {rowOf({0, 1, 2}, {0.5, 0.8, 1.0}),
                                           rowOf({0.2, 0.2, 0.9, 1.7, 3}, {0.0, 0.4, 0.0, 0.6, 0.9}),
                                           rowOf({0.5}, {0.7}),
                                           rowOf({-1, 0, 1}, {0.6, 0.6, 0.6}),
                                           rowOf({-1, 0.2, 1.7}, {0.37, 0.7, 0.45}),
                                           rowOf({0, 1, 2}, {-0.0, 0.5, 1.0}),
                                           tableOf({2, 4, 0, 0.6, 3, 0.9}, 0.0, 5)};
  const std::vector<double> levels = {-2.0, -1.0, -0.11, 0.0, 0.07, 0.1,  0.2, 0.5, 0.75, 0.9,
                                      1.0,  1.3,  1.5,   1.7, 2.0,  2.25, 2.6, 3.0, 4.5};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const Row t = tables[i].row(0);
    for (double a : levels)
      for (double b : levels) {
        SCOPED_TRACE(std::to_string(i) + " " + std::to_string(a) + " " + std::to_string(b));
        const AtTwoLevels both = atLevels(t, a, b);
        const AtLevel one_a = atLevel(t, a), one_b = atLevel(t, b);
        if (!t.uniform) {
          // (to the sign of a zero: a porosity of -0 stores +0)
          const AtLevel walked_a = walkedAtLevel(t, a);
          const Open open_a = openOfZ(t, a);
          for (const double v : {one_a.theta, both.a.theta, open_a.theta}) EXPECT_EQ(bitsOf(v), bitsOf(walked_a.theta));
          for (const double v : {one_a.force, both.a.force}) EXPECT_EQ(bitsOf(v), bitsOf(walked_a.force));
          EXPECT_EQ(one_a.phi, walked_a.phi);
        }
        EXPECT_EQ(both.a.phi, one_a.phi);
        EXPECT_EQ(both.a.theta, one_a.theta);
        EXPECT_EQ(both.a.force, one_a.force);
        EXPECT_EQ(both.b.phi, one_b.phi);
        EXPECT_EQ(both.b.theta, one_b.theta);
        EXPECT_EQ(both.b.force, one_b.force);
      }
  }
}
