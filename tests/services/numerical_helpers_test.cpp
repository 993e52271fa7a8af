#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "analytic.h"
#include "murvSolver/models/common/mvHyp.h"
#include "murvSolver/models/common/mvSource.h"

namespace {

// Cells of an nx by ny grid of unit squares with jittered centres; internal edges between
// horizontal and vertical neighbours, midpoints half-way between the centres; the neighbour lists
// as one offsets array and one index array.
struct Grid {
  std::vector<double> xg, yg, xm, ym;
  std::vector<mvIndex> cell_l, cell_r, offsets, index, edges;

  Grid(int nx, int ny, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        xg.push_back(i + jitter(gen));
        yg.push_back(j + jitter(gen));
      }
    std::vector<std::vector<mvIndex>> neighbours(xg.size()), cell_edges(xg.size());
    auto link = [&](int a, int b) {
      cell_edges[a].push_back(cell_l.size());
      cell_edges[b].push_back(cell_l.size());
      cell_l.push_back(a);
      cell_r.push_back(b);
      xm.push_back(0.5 * (xg[a] + xg[b]));
      ym.push_back(0.5 * (yg[a] + yg[b]));
      neighbours[a].push_back(b);
      neighbours[b].push_back(a);
    };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        if (i + 1 < nx) link(j * nx + i, j * nx + i + 1);
        if (j + 1 < ny) link(j * nx + i, (j + 1) * nx + i);
      }
    offsets.push_back(0);
    for (std::size_t c = 0; c < neighbours.size(); ++c) {
      index.insert(index.end(), neighbours[c].begin(), neighbours[c].end());
      edges.insert(edges.end(), cell_edges[c].begin(), cell_edges[c].end());
      offsets.push_back(index.size());
    }
  }

  // The limited slopes of `v`, through the weights set once per run.
  void slopes(const std::vector<double>& v, std::vector<double>& sx, std::vector<double>& sy) const {
    std::vector<double> w;
    mvHyp::musclSlopeWeights(xg, yg, offsets, index, w);
    EXPECT_EQ(w.size(), 2 * index.size());
    sx.assign(v.size(), 9.0);
    sy.assign(v.size(), 9.0);
    mvHyp::computeMusclSlopes(xg, yg, offsets, index, edges, w, xm, ym, v, sx, sy);
  }
};

// A level field stays flat exactly, whatever its level.
TEST(MusclSlopes, UniformFieldHasZeroSlopes) {
  Grid g(6, 5, 1);
  for (double level : {0.0, 3.7, 1e4}) {
    std::vector<double> v(g.xg.size(), level), sx, sy;
    g.slopes(v, sx, sy);
    for (std::size_t c = 0; c < v.size(); ++c) {
      EXPECT_EQ(sx[c], 0.0);
      EXPECT_EQ(sy[c], 0.0);
    }
  }
}

TEST(MusclSlopes, ThreeCellsByHand) {
  // Cells at x = -1, 0, 1; the middle one has two neighbours, the end ones one each, so they keep
  // zero slopes.
  Grid g(3, 1, 0);
  g.xg = {-1, 0, 1};
  g.yg = {0, 0, 0};
  g.xm = {-0.5, 0.5};
  g.ym = {0, 0};
  std::vector<double> sx, sy;
  // Unlimited: (1 + 3) / 2.
  g.slopes({0, 1, 4}, sx, sy);
  EXPECT_EQ(sx, (std::vector<double>{0, 2, 0}));
  EXPECT_EQ(sy, (std::vector<double>{0, 0, 0}));
  // Gradient (1 + 0.2) / 2 = 0.6 overshoots at x = 0.5 (1.3 > 1.2): scaled by 0.2 / 0.3.
  g.slopes({0, 1, 1.2}, sx, sy);
  EXPECT_NEAR(sx[1], 0.4, 1e-15);
  EXPECT_EQ(sx[0], 0.0);
  EXPECT_EQ(sx[2], 0.0);
  // A local maximum whose extrapolation overshoots ends with zero slopes.
  g.slopes({0, 2, 1}, sx, sy);
  EXPECT_EQ(sx[1], 0.0);
  EXPECT_EQ(sy[1], 0.0);
}

TEST(MusclSlopes, LimitedExtrapolationStaysWithinEdgeValues) {
  Grid g(12, 9, 3);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  for (double amplitude : {1e-3, 1.0, 1e3}) {
    std::vector<double> v(g.xg.size()), sx, sy;
    for (std::size_t c = 0; c < v.size(); ++c)
      v[c] = 100.0 + amplitude * (std::sin(g.xg[c]) * 3.0 + g.yg[c] + 0.5 * noise(gen));
    g.slopes(v, sx, sy);
    bool someLimited = false;
    for (std::size_t i = 0; i < g.xm.size(); ++i) {
      const std::size_t l = g.cell_l[i], r = g.cell_r[i];
      const double lo = std::min(v[l], v[r]), hi = std::max(v[l], v[r]);
      for (std::size_t k : {l, r}) {
        const double e = v[k] + sx[k] * (g.xm[i] - g.xg[k]) + sy[k] * (g.ym[i] - g.yg[k]);
        EXPECT_GE(e, lo - 1e-12 * (1 + std::fabs(v[k])));
        EXPECT_LE(e, hi + 1e-12 * (1 + std::fabs(v[k])));
      }
    }
    for (std::size_t c = 0; c < v.size(); ++c)
      someLimited = someLimited || (sx[c] == 0.0 && g.offsets[c + 1] - g.offsets[c] > 1);
    EXPECT_TRUE(someLimited);
  }
}

// The limited slope of cell j written plainly: the unlimited slope, then the factor of every
// internal edge in the order of its list, min(f, ratio) each time.
static void plainLimitedSlope(std::size_t j, const Grid& g, const std::vector<double>& w, const std::vector<double>& v,
                              const std::vector<double>* bottom, double& sx, double& sy) {
  const std::size_t begin = g.offsets[j], end = g.offsets[j + 1];
  const double vj = v[j];
  double gx = 0.0, gy = 0.0;
  if (end - begin >= 2) {
    for (std::size_t k = begin; k < end; ++k) {
      gx += (v[g.index[k]] - vj) * w[2 * k];
      gy += (v[g.index[k]] - vj) * w[2 * k + 1];
    }
  }
  const double tol = 1e-12 * (1.0 + std::fabs(vj));
  double f = 1.0;
  if (gx != 0.0 || gy != 0.0) {
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t n = g.index[k], i = g.edges[k];
      const double vn = v[n];
      const bool own = (bottom != nullptr && ((*bottom)[j] > vn || (*bottom)[n] > vj)) ||
                       std::fabs(vn - vj) <= 1e-12 * (1.0 + std::max(std::fabs(vj), std::fabs(vn)));
      const double lo = own ? vj : std::min(vj, vn), hi = own ? vj : std::max(vj, vn);
      const double e = (g.xm[i] - g.xg[j]) * gx + vj + (g.ym[i] - g.yg[j]) * gy;
      if (lo - e > tol) f = std::min(f, (lo - vj) / (e - vj));
      else if (e - hi > tol)
        f = std::min(f, (hi - vj) / (e - vj));
    }
  }
  sx = gx * f;
  sy = gy * f;
}

// The bits of a value, any NaN as one (which operand's NaN an operation passes on, and so its
// sign, is the compiler's choice of operand order, which differs between optimisation levels).
static std::uint64_t bits(double x) {
  if (std::isnan(x)) return std::uint64_t{0x7ff8000000000000};
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The slopes of a whole mesh, which go two cells at a time where two cells have as many
// neighbours, and those of each cell computed alone, are the plain limiter's to the last bit
// (every edge's factor taken in turn, where the limiter stops at a factor of 0): levels of every
// kind (smooth, noisy, steps where a bottom stands above a neighbour's level, levels equal to
// round-off, dry cells on their bottoms, scattered water whose cells are peaks and pits, signed
// zeros, values that are not numbers or infinite), with and without bottoms, on a grid whose rows
// begin and end with cells of fewer neighbours.
TEST(MusclSlopes, SlopesOfTheMeshAreThoseOfEachCellAlone) {
  for (const int nx : {7, 8}) {
    Grid g(nx, 6, 11);
    std::vector<double> w;
    mvHyp::musclSlopeWeights(g.xg, g.yg, g.offsets, g.index, w);
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double odd[] = {0.0, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, 4.9e-324};
    for (int round = 0; round < 60; ++round) {
      const std::size_t n = g.xg.size();
      std::vector<double> zb(n), v(n);
      for (std::size_t c = 0; c < n; ++c) {
        zb[c] = round % 3 == 0 ? 0.0 : std::floor(4.0 * u(gen)) * 0.25;
        const double pick = u(gen);
        if (pick < 0.3) v[c] = zb[c];  // dry
        else if (pick < 0.5)
          v[c] = 1.0 + 1e-13 * std::floor(3.0 * u(gen));  // level within round-off of its neighbours
        else if (pick < 0.9)
          v[c] = zb[c] + (round % 4 == 1   ? 0.5 * (u(gen) < 0.5)  // scattered water on dry cells
                          : round % 2 == 0 ? 0.5 * u(gen)
                                           : 0.5 + 0.01 * g.xg[c] + 1e-4 * u(gen));
        else
          v[c] = round >= 40 ? odd[static_cast<std::size_t>(7.0 * u(gen)) % 7] : zb[c] + 1e-3 * u(gen);
      }
      const std::vector<double>* bottoms[] = {&zb, nullptr};
      for (const std::vector<double>* bottom : bottoms) {
        std::vector<double> sx(n, 9.0), sy(n, 9.0), one_x(n, 9.0), one_y(n, 9.0);
        mvHyp::computeMusclSlopes(g.xg, g.yg, g.offsets, g.index, g.edges, w, g.xm, g.ym, v, sx, sy, bottom);
        for (std::size_t c = 0; c < n; ++c)
          mvHyp::computeMusclSlopesOfCells(c, c + 1, g.xg, g.yg, g.offsets, g.index, g.edges, w, g.xm, g.ym, v, one_x,
                                           one_y, bottom);
        for (std::size_t c = 0; c < n; ++c) {
          double plain_x, plain_y;
          plainLimitedSlope(c, g, w, v, bottom, plain_x, plain_y);
          EXPECT_EQ(bits(sx[c]), bits(plain_x))
              << "round " << round << " cell " << c << ": " << sx[c] << " " << plain_x;
          EXPECT_EQ(bits(sy[c]), bits(plain_y))
              << "round " << round << " cell " << c << ": " << sy[c] << " " << plain_y;
          EXPECT_EQ(bits(one_x[c]), bits(plain_x))
              << "round " << round << " cell " << c << ": " << one_x[c] << " " << plain_x;
          EXPECT_EQ(bits(one_y[c]), bits(plain_y))
              << "round " << round << " cell " << c << ": " << one_y[c] << " " << plain_y;
        }
      }
    }
  }
}

// Two pairs of cells whose levels run through a table of values, each cell in turn and in every
// combination with the others, with and without bottoms, against the plain limiter to the last
// bit: a lane within its bounds beside one beyond them, bounds reached by exactly the tolerance
// and just past it, a neighbour within round-off by the tolerance of the larger level, a bottom
// above a level, signed zeros, values that are not numbers or infinite. Each cell takes its
// neighbours' differences as its gradient (weights (1, 0) and (0, 1)), and the edges reach past
// them, short of them and away from them.
TEST(MusclSlopes, PairsOfCellsAtTheirBoundsAreThoseOfEachCellAlone) {
  Grid g(2, 2, 1);
  g.xg.assign(4, 0.0);
  g.yg.assign(4, 0.0);
  g.offsets = {0, 2, 4, 6, 8};
  g.index = {2, 3, 3, 2, 0, 1, 1, 0};
  g.edges = {0, 1, 2, 3, 0, 3, 2, 1};
  g.xm = {-1.0, 0.5, 1.5, -0.5};
  g.ym = {0.0, 1.5, -0.5, 0.0};
  const std::vector<double> w = {1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0};
  // (1e-12 from a level of 0 at an offset of -1: the bound by exactly the tolerance; the next
  // value past it; 1e-12 (1 + 1e-12) beside 0: within the tolerance of the larger level alone)
  const double values[] = {
      0.0,          -0.0,     1e-12,    std::nextafter(1e-12, 1.0), 1e-12 * (1.0 + 1e-12), 1.0, 2.0, 1.0 + 1e-13, -3.0,
      std::nan(""), HUGE_VAL, -HUGE_VAL};
  const std::vector<double> zb = {0.0, 1.5, -1.0, 2.0};
  const std::size_t count = std::size(values);
  std::vector<double> v(4), sx(4), sy(4);
  for (std::size_t a = 0; a < count * count * count * count; ++a) {
    for (std::size_t c = 0, rest = a; c < 4; ++c, rest /= count) v[c] = values[rest % count];
    for (const std::vector<double>* bottom : {&zb, static_cast<const std::vector<double>*>(nullptr)}) {
      sx.assign(4, 9.0);
      sy.assign(4, 9.0);
      mvHyp::computeMusclSlopes(g.xg, g.yg, g.offsets, g.index, g.edges, w, g.xm, g.ym, v, sx, sy, bottom);
      for (std::size_t c = 0; c < 4; ++c) {
        double plain_x, plain_y;
        plainLimitedSlope(c, g, w, v, bottom, plain_x, plain_y);
        ASSERT_EQ(bits(sx[c]), bits(plain_x)) << "levels " << v[0] << " " << v[1] << " " << v[2] << " " << v[3]
                                              << (bottom ? " with bottoms" : "") << ", cell " << c;
        ASSERT_EQ(bits(sy[c]), bits(plain_y)) << "levels " << v[0] << " " << v[1] << " " << v[2] << " " << v[3]
                                              << (bottom ? " with bottoms" : "") << ", cell " << c;
      }
    }
  }
}

// The factor f of the implicit step u f = u - R dt |u f| u f, R the law's resistance:
// x f^2 + f = 1 with x = R u dt.
static double implicitFactor(double x) { return 2.0 / (1.0 + std::sqrt(1.0 + 4.0 * x)); }

TEST(FrictionFactors, ValuesByHand) {
  EXPECT_DOUBLE_EQ(mvSource::frictionManning1D(0.03, 1, 1, 1), implicitFactor(analytic::g * 0.0009));
  EXPECT_NEAR(mvSource::frictionManning1D(0.03, 1, 1, 1), 0.99133, 1e-5);
  EXPECT_DOUBLE_EQ(mvSource::frictionChezy1D(50, 2, 1.5, 0.1), implicitFactor(analytic::g * 1.5 / 2500.0 / 2.0 * 0.1));
  EXPECT_DOUBLE_EQ(mvSource::frictionStrickler1D(30, 8, 2, 0.5),
                   implicitFactor(analytic::g * 2.0 / 900.0 / 16.0 * 0.5));
  EXPECT_EQ(mvSource::frictionManning1D(0.0, 1, 3, 1), 1.0);
  for (double h : {1e-16, 0.0, -1.0}) {
    EXPECT_EQ(mvSource::frictionChezy1D(50, h, 1, 1), 0.0);
    EXPECT_EQ(mvSource::frictionManning1D(0.03, h, 1, 1), 0.0);
    EXPECT_EQ(mvSource::frictionStrickler1D(30, h, 1, 1), 0.0);
  }
  EXPECT_EQ(mvSource::frictionChezy1D(1e-16, 1, 1, 1), 0.0);
  EXPECT_EQ(mvSource::frictionStrickler1D(0.0, 1, 1, 1), 0.0);
}

// The factor takes the friction at the speed the step ends with: u f = u - R dt (u f)^2. It lies
// in (0, 1] whatever the step (never reverses the flow), and falls as 1 / sqrt(x) where the step
// is long against the friction's time: the flow keeps the speed whose friction removes in one
// step what it had, where exp(-x) stopped it.
TEST(FrictionFactors, ImplicitDecayTakesTheFrictionAtTheSpeedTheStepEndsWith) {
  const double n = 0.035, h = 0.7, u = 1.2, R = analytic::g * n * n * std::pow(h, -4.0 / 3.0);
  for (double dt : {1e-3, 1.0, 1e3, 1e9}) {
    const double f = mvSource::frictionManning1D(n, h, u, dt);
    EXPECT_GT(f, 0.0);
    EXPECT_LE(f, 1.0);
    EXPECT_NEAR(u * f, u - R * dt * (u * f) * (u * f), 1e-14 * u) << dt;
  }
  EXPECT_NEAR(mvSource::frictionImplicitDecay(1e8), 1e-4, 1e-8);
  EXPECT_EQ(mvSource::frictionImplicitDecay(0.0), 1.0);
}

TEST(RunoffScs, InitialAbstractionThenCurveNumberBalance) {
  double a = 0.0, f = 0.0;
  // Rain below the initial abstraction: no runoff, the abstraction fills.
  EXPECT_EQ(mvSource::runoffScs(10.0, 5.0, 100.0, 0.1, a, f), 0.0);
  EXPECT_DOUBLE_EQ(a, 1.0);
  EXPECT_EQ(f, 0.0);
  // Once it is full, the whole rain rate is excess.
  a = 5.0;
  const double q = mvSource::runoffScs(10.0, 5.0, 100.0, 0.2, a, f);
  EXPECT_DOUBLE_EQ(a, 5.0);
  EXPECT_NEAR(f, 100.0 * (1.0 - 1.0 / 1.02), 1e-12);
  EXPECT_NEAR(q, (0.0 - f) / 10.0 + 0.2, 1e-15);
}

TEST(RunoffScs, WaterIsConservedAndRetentionFollowsTheCurveNumberRelation) {
  const double ia = 2e-3, s = 0.05, dt = 7.0;
  double a = 0.0, f = 0.0, rain = 0.0, runoff = 0.0;
  for (int k = 0; k < 2000; ++k) {
    const double p = 1e-5 * (1.0 + std::sin(0.01 * k));
    rain += p * dt;
    runoff += mvSource::runoffScs(dt, ia, s, p, a, f) * dt;
  }
  // Rain = initial abstraction + retention + runoff.
  EXPECT_NEAR(rain, a + f + runoff, 1e-14);
  const double excess = rain - ia;
  EXPECT_NEAR(f, s * excess / (excess + s), 1e-14);
}

TEST(WindConversion, BearingOfTheWindToComponents) {
  std::vector<double> x, y;
  mvSource::windConvertFromPolarToCartesian({10, 10, 10, 10, 10}, {0, 90, 180, 270, 225}, x, y);
  const double ex[] = {0, -10, 0, 10, 7.0710678118654755}, ey[] = {-10, 0, 10, 0, 7.0710678118654755};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(x[i], ex[i], 1e-12) << i;
    EXPECT_NEAR(y[i], ey[i], 1e-12) << i;
  }
  EXPECT_EXIT(mvSource::windConvertFromPolarToCartesian({1, 2}, {0}, x, y), testing::ExitedWithCode(1),
              "Wind norm and angle vectors do not have the same size - cannot proceed with conversion");
}

}  // namespace
