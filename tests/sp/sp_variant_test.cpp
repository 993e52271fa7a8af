// The variant of the single-porosity model (spMeanEdge.h) on small grids: it is its parent but
// for its kernel, and that kernel keeps the physics.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "sp/spMeanEdge.h"

namespace {

// A model of the single-porosity family on a grid: porosity phi(x) per cell, Boussinesq
// coefficient 1, walls all round.
template <class Model>
class SpGrid : public GridTables<Model> {
 public:
  using Model::boussinesq_coefficient;
  using Model::phi_min;
  using Model::porosity_cell;
  using mvFlowModel::cell_area;
  using mvFlowModel::cell_nb;
  using mvFlowModel::cell_xg;
  using mvFlowModel::cell_zb;
  using mvFlowModel::edge_int_F1;
  using mvFlowModel::edge_int_nb;
  using mvFlowModel::edge_int_xm;
  using mvFlowModel::h;
  using mvFlowModel::hypNegativeDepths;
  using mvFlowModel::numerics;
  using mvFlowModel::q;
  using mvFlowModel::r;

  SpGrid(const SwesGrid& g, const std::function<double(double)>& phi, const std::function<double(double)>& level)
      : GridTables<Model>(g) {
    phi_min = 1e-3;
    for (std::uint64_t c = 0; c < cell_nb; ++c) {
      porosity_cell.push_back(phi(cell_xg[c]));
      h.push_back(std::max(0.0, level(cell_xg[c]) - cell_zb[c]));
    }
    boussinesq_coefficient.assign(cell_nb, 1.0);
    q.assign(cell_nb, 0.0);
    r.assign(cell_nb, 0.0);
  }

  double volume() const {
    double v = 0.0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * porosity_cell[c] * h[c];
    return v;
  }
  double fastest() const {
    double u = 0.0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) u = std::max(u, std::hypot(q[c], r[c]) / std::max(h[c], 1e-12));
    return u;
  }
};

SwesGrid strip(bool triangles, const std::function<double(double)>& bottom) {
  return SwesGrid::make(20, 2, 10.0, 1.0, triangles, [&bottom](double x, double) { return bottom(x); });
}
double flat(double) { return 0.0; }
double damBreak(double x) { return x < 5.0 ? 1.0 : 0.5; }

// With one porosity everywhere the mean and the smaller of two porosities are one number: the
// variant steps as its parent does, bit for bit, under both schemes; its kernel is all it adds.
// (The parent takes its first-order edges two by two with its solver of two edges, the variant
// one by one with its own: the same values.)
TEST(SpVariant, StepsAsItsParentWhereTheKernelsAgree) {
  for (bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "quads");
    const SwesGrid g = strip(triangles, [](double x) { return 0.02 * x; });
    const auto phi = [](double) { return 0.6; };
    SpGrid<mvSp> parent(g, phi, damBreak);
    SpGrid<SpMeanEdge> variant(g, phi, damBreak);
    parent.runUntil(2.0);
    variant.runUntil(2.0);
    EXPECT_EQ(variant.h, parent.h);
    EXPECT_EQ(variant.q, parent.q);
    EXPECT_EQ(variant.r, parent.r);
  }
}

// Across a porosity jump (0.4 | 1.0 at the dam) the variant's edge is 0.7 open where its
// parent's is 0.4: the mass flux of the first step, the same HLL flux through another open
// fraction, is 7/4 of the parent's; the water is kept to round-off and no depth goes negative.
TEST(SpVariant, MeanEdgePorosityAcrossAJumpKeepsTheWater) {
  const SwesGrid g = strip(false, flat);
  const auto phi = [](double x) { return x < 5.0 ? 0.4 : 1.0; };
  SpGrid<mvSp> parent(g, phi, damBreak);
  SpGrid<SpMeanEdge> variant(g, phi, damBreak);
  parent.step();
  variant.step();
  int jumps = 0;
  for (std::uint64_t e = 0; e < variant.edge_int_nb; ++e) {
    if (std::fabs(variant.edge_int_xm[e] - 5.0) > 1e-9) continue;
    ++jumps;
    ASSERT_GT(std::fabs(parent.edge_int_F1[e]), 0.1);
    EXPECT_NEAR(variant.edge_int_F1[e] / parent.edge_int_F1[e], 0.7 / 0.4, 1e-12);
  }
  EXPECT_EQ(jumps, 2);
  const double v0 = SpGrid<SpMeanEdge>(g, phi, damBreak).volume();
  variant.runUntil(3.0);
  EXPECT_NEAR(variant.volume(), v0, 1e-12 * v0);
  for (double h : variant.h) EXPECT_GE(h, 0.0);
}

// A lake at rest over a bottom with steps and a porosity jump stays at rest in the variant.
TEST(SpVariant, LakeAtRestAcrossAPorosityJump) {
  for (bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "quads");
    const SwesGrid g = strip(triangles, [](double x) { return x < 3.0 ? 0.0 : x < 7.0 ? 0.3 : 0.1; });
    SpGrid<SpMeanEdge> lake(
        g, [](double x) { return x < 5.0 ? 0.3 : 0.9; }, [](double) { return 1.0; });
    lake.runUntil(5.0);
    EXPECT_LT(lake.fastest(), 1e-12);
    for (std::uint64_t c = 0; c < lake.cell_nb; ++c) EXPECT_NEAR(lake.h[c] + lake.cell_zb[c], 1.0, 1e-12);
  }
}

// The texts given to the variant are the ones the shared steps speak: a negative depth stops the
// run under its tag.
TEST(SpVariantDeathTest, TheSharedStepsSpeakTheVariantsTexts) {
  SpGrid<SpMeanEdge> v(
      strip(false, flat), [](double) { return 1.0; }, [](double) { return 1.0; });
  v.numerics.detect_negative_depths = true;
  v.h[3] = -0.1;
  EXPECT_EXIT(v.hypNegativeDepths(), ::testing::ExitedWithCode(1), "SPM - Negative water depth");
}

}  // namespace
