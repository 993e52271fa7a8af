// Momentum diffusion on small meshes: a uniform velocity stays, momentum is conserved in a
// closed box, dry sides bring no not-a-number, and the sub-stepping follows the stability bound.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "murvSolver/models/common/mvMomentumDiffusion.h"
#include "optionsGrid.h"

namespace md = mvMomentumDiffusion;

namespace {

struct Diffusion {
  const OptionsGrid& g;
  std::vector<double> factor, K, flux;
  explicit Diffusion(const OptionsGrid& grid) : g(grid), K(grid.edge_int_nb), flux(grid.edge_int_nb) {
    std::vector<double> nx = g.edge_int_norm_x, ny = g.edge_int_norm_y;
    md::edgeFactors(g.edge_int_nb, g.edge_int_cell_l, g.edge_int_cell_r, g.cell_xg, g.cell_yg, nx, ny,
                    g.edge_int_length, factor);
  }
  std::int32_t step(const std::vector<double>& h, double nu, double dt, std::vector<double>& q, std::vector<double>& r,
                    const double* porosity = nullptr) {
    md::edgeCoefficients(g.edge_int_nb, g.edge_int_cell_l, g.edge_int_cell_r, h, nu, porosity, K);
    md::diffuseScalar(g.edge_int_nb, g.edge_int_cell_l, g.edge_int_cell_r, g.cell_area, porosity, factor, K, h, dt, 1e9,
                      q, flux);
    return md::diffuseScalar(g.edge_int_nb, g.edge_int_cell_l, g.edge_int_cell_r, g.cell_area, porosity, factor, K, h,
                             dt, 1e9, r, flux);
  }
};

}  // namespace

TEST(MomentumDiffusion, EdgeFactorIsLengthOverNormalDistance) {
  OptionsGrid g = OptionsGrid::make(3, 2, 2.0, 0.5);
  Diffusion d(g);
  ASSERT_EQ(d.factor.size(), g.edge_int_nb);
  for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) {
    const bool alongX = g.edge_int_norm_x[e] == 1.0;
    EXPECT_DOUBLE_EQ(d.factor[e], alongX ? 0.5 / 2.0 : 2.0 / 0.5);
  }
  // centres on a line parallel to the edge: the distance is floored at 1e-16
  g.cell_yg[1] = g.cell_yg[0] + 1.0;
  g.cell_xg[1] = g.cell_xg[0];
  std::vector<double> f;
  md::edgeFactors(1, g.edge_int_cell_l, g.edge_int_cell_r, g.cell_xg, g.cell_yg, g.edge_int_norm_x, g.edge_int_norm_y,
                  g.edge_int_length, f);
  EXPECT_DOUBLE_EQ(f[0], 0.5 / 1e-16);
}

TEST(MomentumDiffusion, HarmonicMeanCoefficient) {
  OptionsGrid g = OptionsGrid::make(2, 1, 1.0, 1.0);
  std::vector<double> K(1);
  md::edgeCoefficients(1, g.edge_int_cell_l, g.edge_int_cell_r, {1.0, 3.0}, 1e-6, nullptr, K);
  EXPECT_NEAR(K[0], 2 * 1e-6 * 1.0 * 3.0 / 4.0, 1e-20);
  md::edgeCoefficients(1, g.edge_int_cell_l, g.edge_int_cell_r, {1e-10, 1e-10}, 1e-6, nullptr, K);
  EXPECT_EQ(K[0], 0.0);
  md::edgeCoefficients(1, g.edge_int_cell_l, g.edge_int_cell_r, {0.0, 2.0}, 1e-6, nullptr, K);
  EXPECT_EQ(K[0], 0.0);
  const double phi[] = {0.5, 1.0};
  md::edgeCoefficients(1, g.edge_int_cell_l, g.edge_int_cell_r, {2.0, 2.0}, 1e-6, phi, K);
  EXPECT_NEAR(K[0], 2 * 1e-6 * 1e-6 * 2.0 / 3e-6, 1e-20);
}

// Varying depths with one velocity everywhere: nothing moves.
TEST(MomentumDiffusion, UniformVelocityUnchanged) {
  OptionsGrid g = OptionsGrid::make(6, 5, 1.0, 2.0);
  Diffusion d(g);
  std::vector<double> h(g.cell_nb), q(g.cell_nb), r(g.cell_nb);
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    h[c] = 0.5 + 0.1 * c;
    q[c] = 0.7 * h[c];
    r[c] = -0.3 * h[c];
  }
  const std::vector<double> q0 = q, r0 = r;
  d.step(h, 10.0, 0.5, q, r);
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    EXPECT_NEAR(q[c], q0[c], 1e-14);
    EXPECT_NEAR(r[c], r0[c], 1e-14);
  }
}

// Random velocities in a closed box: the area-weighted sums of q and r stay, the velocity
// spread shrinks, and a strong coefficient takes several sub-steps.
TEST(MomentumDiffusion, ConservesMomentumInClosedBox) {
  OptionsGrid g = OptionsGrid::make(7, 4, 1.0, 1.0);
  Diffusion d(g);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> h(g.cell_nb), q(g.cell_nb), r(g.cell_nb);
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    h[c] = 3.0 + 0.5 * u(rng);
    q[c] = u(rng);
    r[c] = u(rng);
  }
  auto sum = [&](const std::vector<double>& v) {
    double s = 0;
    for (std::uint64_t c = 0; c < g.cell_nb; ++c) s += v[c] * g.cell_area[c];
    return s;
  };
  auto spread = [&](const std::vector<double>& v) {
    double lo = 1e9, hi = -1e9;
    for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
      lo = std::min(lo, v[c] / h[c]);
      hi = std::max(hi, v[c] / h[c]);
    }
    return hi - lo;
  };
  const double sq = sum(q), sr = sum(r), spq = spread(q);
  const std::int32_t n = d.step(h, 0.05, 10.0, q, r);
  EXPECT_GT(n, 1);
  EXPECT_NEAR(sum(q), sq, 1e-12);
  EXPECT_NEAR(sum(r), sr, 1e-12);
  EXPECT_LT(spread(q), spq);
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) EXPECT_TRUE(std::isfinite(q[c]) && std::isfinite(r[c]));
}

// Dry cells (depth 0) beside wet ones: every value stays a number and wet cells exchange as usual.
TEST(MomentumDiffusion, DrySideCarriesNoNaN) {
  OptionsGrid g = OptionsGrid::make(4, 1, 1.0, 1.0);
  Diffusion d(g);
  std::vector<double> h = {0.0, 1.0, 2.0, 0.0}, q = {0.0, 1.0, 0.0, 0.0}, r = {0.0, 0.0, 0.0, 0.0};
  d.step(h, 1e-6, 1.0, q, r);
  for (std::uint64_t c = 0; c < 4; ++c) {
    EXPECT_FALSE(std::isnan(q[c])) << c;
    EXPECT_FALSE(std::isnan(r[c])) << c;
  }
  EXPECT_EQ(q[0], 0.0);
  EXPECT_EQ(q[3], 0.0);
  EXPECT_LT(q[1], 1.0);
  EXPECT_GT(q[2], 0.0);
  EXPECT_NEAR(q[1] + q[2], 1.0, 1e-15);
}

// dt at most the bound T gives one sub-step; 2.5 T gives two.
TEST(MomentumDiffusion, SubStepCount) {
  OptionsGrid g = OptionsGrid::make(2, 1, 1.0, 1.0);
  Diffusion d(g);
  std::vector<double> h = {1.0, 1.0}, q = {1.0, 0.0}, flux(1);
  std::vector<double> K = {0.25};  // T = 0.5 * 1 / 0.25 = 2
  auto run = [&](double dt, double duration) {
    std::vector<double> field = q;
    return md::diffuseScalar(1, g.edge_int_cell_l, g.edge_int_cell_r, g.cell_area, nullptr, d.factor, K, h, dt,
                             duration, field, flux);
  };
  EXPECT_EQ(run(2.0, 100.0), 1);
  EXPECT_EQ(run(5.0, 100.0), 2);
  EXPECT_EQ(run(5.0, 1.0), 5);  // the run's duration caps the bound
  EXPECT_EQ(run(0.0, 100.0), 0);
  std::vector<double> field = q;
  EXPECT_EQ(md::diffuseScalar(0, g.edge_int_cell_l, g.edge_int_cell_r, g.cell_area, nullptr, d.factor, K, h, 1.0, 1.0,
                              field, flux),
            0);
  EXPECT_EQ(field, q);
}

// With porosity, the porosity-weighted momentum is what is conserved.
TEST(MomentumDiffusion, PorosityWeightedConservation) {
  OptionsGrid g = OptionsGrid::make(5, 1, 1.0, 1.0);
  Diffusion d(g);
  std::vector<double> h = {1, 2, 1, 3, 1}, q = {1, -1, 2, 0, 0.5}, r(5, 0.0);
  const double phi[] = {0.5, 1.0, 0.2, 0.8, 1e-3};
  double s0 = 0;
  for (int c = 0; c < 5; ++c) s0 += q[c] * phi[c];
  d.step(h, 0.01, 3.0, q, r, phi);
  double s = 0;
  for (int c = 0; c < 5; ++c) s += q[c] * phi[c];
  EXPECT_NEAR(s, s0, 1e-12);
}
