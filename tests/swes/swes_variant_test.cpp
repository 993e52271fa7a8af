// The Rusanov variant of the shallow-water model (swesRusanov.h) on small grids: its kernel is the
// one-edge solver it gives, and the model's physics holds under it with either scheme.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "analytic.h"
#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "swes/swesRusanov.h"

namespace {

// The variant on a grid, walls all round, the level given per cell centre.
class RusanovGrid : public GridTables<SwesRusanov> {
 public:
  RusanovGrid(const SwesGrid& g, bool muscl, const std::function<double(double, double)>& level)
      : GridTables<SwesRusanov>(g) {
    numerics.scheme = muscl ? NumScheme::musclEvr : NumScheme::godunov;
    for (std::uint64_t c = 0; c < cell_nb; ++c) h.push_back(std::max(0.0, level(cell_xg[c], cell_yg[c]) - cell_zb[c]));
    q.assign(cell_nb, 0.0);
    r.assign(cell_nb, 0.0);
  }
  double volume() const {
    double v = 0.0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * h[c];
    return v;
  }
};

double uneven(double x, double y) { return 0.3 * std::sin(0.7 * x) * std::cos(0.5 * y) + 0.05 * x; }

// The first step of a dam break (1 m | 0.5 m at rest, flat) passes across the dam Rusanov's mass
// flux, s (hL - hR) / 2 with s = sqrt(g hL), not the model's HLL one: the variant's kernel is the
// one that runs, under both schemes (the MUSCL-EVR sides of still water are the cells' own).
TEST(SwesRusanov, ItsSolverGivesTheFluxes) {
  for (bool muscl : {false, true}) {
    SCOPED_TRACE(muscl ? "muscl_evr" : "godunov");
    RusanovGrid s(SwesGrid::make(20, 2, 10.0, 1.0, false, [](double, double) { return 0.0; }), muscl,
                  [](double x, double) { return x < 5.0 ? 1.0 : 0.5; });
    s.step();
    int dam = 0;
    for (std::uint64_t e = 0; e < s.edge_int_nb; ++e) {
      if (std::fabs(s.edge_int_xm[e] - 5.0) > 1e-9) continue;
      ++dam;
      EXPECT_NEAR(std::fabs(s.edge_int_F1[e]), 0.25 * std::sqrt(analytic::g), 1e-12);
    }
    EXPECT_EQ(dam, 2);
  }
}

// A lake at rest over a wavy, sloping bottom stays at rest, wet everywhere or with dry islands;
// a dam break in the same closed basin keeps its water to round-off and no depth goes negative.
TEST(SwesRusanov, LakeAtRestAndWaterKeptInAClosedBasin) {
  const SwesGrid grid = SwesGrid::make(12, 8, 12.0, 8.0, true, uneven);
  for (bool muscl : {false, true}) {
    for (double level : {1.0, 0.35}) {
      SCOPED_TRACE(std::string(muscl ? "muscl_evr" : "godunov") + " level " + std::to_string(level));
      RusanovGrid lake(grid, muscl, [level](double, double) { return level; });
      ASSERT_EQ(*std::min_element(lake.h.begin(), lake.h.end()) == 0.0, level < 1.0);
      const std::vector<double> h0 = lake.h;
      for (int k = 0; k < 400; ++k) lake.step();
      for (std::uint64_t c = 0; c < lake.cell_nb; ++c) {
        EXPECT_NEAR(lake.h[c], h0[c], 1e-12);
        EXPECT_LT(std::max(std::fabs(lake.q[c]), std::fabs(lake.r[c])), 1e-12);
      }
    }
    RusanovGrid basin(grid, muscl, [](double x, double) { return x < 6.0 ? 1.4 : 1.0; });
    const double v0 = basin.volume();
    basin.runUntil(10.0);
    EXPECT_NEAR(basin.volume(), v0, 1e-12 * v0);
    EXPECT_GE(*std::min_element(basin.h.begin(), basin.h.end()), 0.0);
  }
}

// L1 error of the depth of a dam break along a channel of length 100 (dam at 50) at t = 4 s
// against Stoker's (wet bed) or Ritter's (dry bed) solution, on nx cells.
double damBreakError(int nx, double hR, bool muscl) {
  const SwesGrid grid = SwesGrid::make(nx, 1, 100.0, 1.0, false, [](double, double) { return 0.0; });
  RusanovGrid s(grid, muscl, [hR](double x, double) { return x < 50.0 ? 1.0 : hR; });
  s.run.h_min = 1e-6;
  s.runUntil(4.0);
  double err = 0.0;
  for (std::uint64_t c = 0; c < s.cell_nb; ++c)
    err += std::fabs(s.h[c] - analytic::damBreakDepth(1.0, hR, 50.0, s.cell_xg[c], 4.0)) * s.cell_area[c];
  return err;
}

// The error falls as the grid is refined, over a wet bed and a dry one, under both schemes.
TEST(SwesRusanov, DamBreakErrorFallsWithTheGrid) {
  for (bool muscl : {false, true}) {
    for (double hR : {0.5, 0.0}) {
      SCOPED_TRACE(std::string(muscl ? "muscl_evr" : "godunov") + " hR " + std::to_string(hR));
      const double coarse = damBreakError(100, hR, muscl), fine = damBreakError(400, hR, muscl);
      EXPECT_LT(coarse, 1.5);
      EXPECT_LT(fine, 0.6 * coarse);
    }
  }
}

// A variant that replaces one kernel of its parent's bundle, the boundary flux: every boundary
// edge a wall by a ghost state, the model's solver between the inner side and its mirror image,
// whatever the edge's condition (the boundary normal points into the domain: the inner side is
// the right one).
struct GhostWallKernels : mvSwesKernels::EdgeKernels {
  static mvEdgeSides::Fault boundaryFlux(const mvSwesKernels::BoundaryArrays& a, std::uint64_t, const FluxSide& in,
                                         mvBcKind, double, mvEdgeSides::BoundaryFlux& f) {
    FluxSide inner = in;
    inner.u = in.qn / std::max(mvFiniteVolume::eps, in.h);
    inner.vt = in.rt / std::max(mvFiniteVolume::eps, in.h);
    FluxSide ghost = inner;
    ghost.qn = -in.qn;
    ghost.u = -inner.u;
    ghost.lm = -in.lp;
    ghost.lp = -in.lm;
    const mvEdgeSides::EdgeFlux e = mvSwesKernels::hllcFluxes(ghost, inner, a.h_min);
    f = {e.F1, e.F2, e.F3, 0.0};
    return mvEdgeSides::Fault::none;
  }
};
class SwesGhostWall : public mvSwes {
 protected:
  void hypComputeFluxes() override { boundaryFluxes<GhostWallKernels>(); }
};

class GhostWallGrid : public GridTables<SwesGhostWall> {
 public:
  using mvFlowModel::edge_bnd_F2;
  using mvFlowModel::edge_bnd_nb;
  using mvFlowModel::edge_bnd_norm_x;
  explicit GhostWallGrid(const SwesGrid& g) : GridTables<SwesGhostWall>(g) {}
};

// The layer's boundary loop runs the variant's boundary flux. Water running east at 0.5 m2/s, 1 m
// deep, in a closed box: at the first step every wall lets no water through and pushes back with
// the ghost state's momentum flux, h u^2 + g h^2 / 2 - (|u| + c) q_n (q_n, u into the domain), not
// the model's wall's P0 - max(0, u + c) q_n (0.5 less at the east wall); the box keeps its water.
TEST(SwesVariant, ItsBoundaryFluxIsTheOneTheLayerRuns) {
  GhostWallGrid s(SwesGrid::make(10, 2, 10.0, 2.0, false, [](double, double) { return 0.0; }));
  s.h.assign(s.cell_nb, 1.0);
  s.q.assign(s.cell_nb, 0.5);
  s.r.assign(s.cell_nb, 0.0);
  const double v0 = 20.0;
  s.step();
  const double g = analytic::g, c = std::sqrt(g);
  for (std::uint64_t e = 0; e < s.edge_bnd_nb; ++e) {
    const double qn = 0.5 * s.edge_bnd_norm_x[e];
    EXPECT_EQ(s.edge_bnd_F1[e], 0.0);
    EXPECT_NEAR(s.edge_bnd_F2[e], qn * qn + 0.5 * g - (std::fabs(qn) + c) * qn, 1e-12);
  }
  s.runUntil(5.0);
  double v = 0.0;
  for (std::uint64_t k = 0; k < s.cell_nb; ++k) v += s.cell_area[k] * s.h[k];
  EXPECT_NEAR(v, v0, 1e-12 * v0);
}

}  // namespace
