// The variant of the depth-dependent porosity model (ddpRusanov.h) on small grids: its solver is
// the one that runs, and it keeps the physics.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ddp/ddpGridModel.h"
#include "ddp/ddpRusanov.h"

namespace {

using RusanovGrid = DdpGrid<DdpRusanov>;

// Porosities that vary from cell to cell and with the level; an edge is 0.7 times as open as the
// more closed of its cells.
DdpProfile cellProfile(std::uint64_t c) { return {{0.0, 0.5, 1.2}, {0.3 + 0.1 * (c % 5), 0.55 + 0.1 * (c % 3), 0.9}}; }
DdpProfile edgeProfile(std::uint64_t L, std::uint64_t R) {
  const DdpProfile a = cellProfile(L), b = cellProfile(R);
  DdpProfile e = a;
  for (std::size_t k = 0; k < e.phi.size(); ++k) e.phi[k] = 0.7 * std::min(a.phi[k], b.phi[k]);
  return e;
}
DdpProfile open(std::uint64_t) { return {{0.0}, {1.0}}; }
DdpProfile openEdge(std::uint64_t, std::uint64_t) { return {{0.0}, {1.0}}; }
SwesGrid box(bool triangles) {
  return SwesGrid::make(8, 5, 4.0, 2.5, triangles, [](double, double) { return 0.0; });
}

}  // namespace

// In open water, a dam whose left water (1 m) runs at 1 m/s toward the still right water (0.5 m):
// the first mass flux at the dam is Rusanov's, (qL + qR) / 2 - s (zR - zL) / 2 with s the
// fastest wave of the two sides; the parent's speeds give another.
TEST(DdpVariant, ItsSolverIsTheOneThatRuns) {
  const SwesGrid g = SwesGrid::make(8, 1, 8.0, 1.0, false, [](double, double) { return 0.0; });
  RusanovGrid variant(g, open, openEdge);
  DdpGridModel parent(g, open, openEdge);
  // depth and discharge of cell c (1 m at 1 m/s left of the dam, 0.5 m at rest right of it)
  const auto h = [&](std::uint64_t c) { return g.cell_xg[c] < 4.0 ? 1.0 : 0.5; };
  const auto q = [&](std::uint64_t c) { return g.cell_xg[c] < 4.0 ? 1.0 : 0.0; };
  const auto dam = [&](auto& m) {
    m.setLevels(h);
    for (std::uint64_t c = 0; c < m.theta.size(); ++c) m.q[c] = q(c);
    m.step();
    ASSERT_FALSE(m.failed);
  };
  dam(variant);
  dam(parent);
  int dams = 0;
  for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) {
    if (std::fabs(g.edge_int_xm[e] - 4.0) > 1e-9) continue;
    ++dams;
    const std::uint64_t L = g.edge_int_cell_l[e], R = g.edge_int_cell_r[e];
    const double nx = g.edge_int_norm_x[e];
    const double s = std::max(std::fabs(q(L)) / h(L) + std::sqrt(mvDdpLevels::g * h(L)),
                              std::fabs(q(R)) / h(R) + std::sqrt(mvDdpLevels::g * h(R)));
    EXPECT_NEAR(variant.edge_int_F1[e], 0.5 * nx * (q(L) + q(R)) - 0.5 * s * (h(R) - h(L)), 1e-12);
    EXPECT_GT(std::fabs(parent.edge_int_F1[e] - variant.edge_int_F1[e]), 0.1);
  }
  EXPECT_EQ(dams, 1);
}

// A lake at rest among depth-dependent porosities stays at rest.
TEST(DdpVariant, LakeAtRestAmongPorositiesStaysAtRest) {
  for (bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "quads");
    RusanovGrid m(box(triangles), cellProfile, edgeProfile);
    m.setLevels([](std::uint64_t) { return 0.9; });
    const std::vector<double> before = m.theta;
    for (int k = 0; k < 200; ++k) m.step();
    ASSERT_FALSE(m.failed);
    for (std::uint64_t c = 0; c < before.size(); ++c) {
      EXPECT_NEAR(m.theta[c], before[c], 1e-12);
      EXPECT_LT(std::max(std::fabs(m.q[c]), std::fabs(m.r[c])), 1e-12);
    }
  }
}

// A dam break inside walls among porosities keeps its water, over a wet bed and a dry one.
TEST(DdpVariant, ClosedBoxKeepsItsWater) {
  for (double low : {0.3, 0.0}) {
    SCOPED_TRACE(low);
    RusanovGrid m(box(true), cellProfile, edgeProfile);
    m.numerics.div_corr = mvFlowModel::DivCorr::limitFlux;
    m.setLevels([&](std::uint64_t c) { return m.cell_xg_of(c) < 1.5 ? 1.4 : low; });
    const double v0 = m.storage();
    m.runUntil(3.0);
    ASSERT_FALSE(m.failed);
    EXPECT_NEAR(m.storage(), v0, 1e-12 * v0);
    for (double th : m.theta) EXPECT_GE(th, 0.0);
  }
}
