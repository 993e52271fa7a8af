// The two shared edge loops of the fluxes, driven with kernels of the test's own: which edges
// reach the kernel and with which sides, what is stored, and the one report at the first edge
// that stops the loop (its index, its fault, its condition's value).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "layer/gridModel.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"

namespace {

using mvEdgeSides::Fault;
using mvEdgeSides::FluxSide;

constexpr double untouched = 42.0;

// A model on a row of four unit squares whose edge loops the test calls with its own kernels.
class LoopModel : public GridModel {
 public:
  explicit LoopModel(const std::vector<double>& depths)
      : GridModel(SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; })) {
    h = depths;
    computeEdgeFactors();
    sizeWorkVectors();
    hypGodunovComputeLRStates();
    for (std::vector<double>* v : {&edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R,
                                   &edge_bnd_F1, &edge_bnd_F2, &edge_bnd_F3, &edge_bnd_S2})
      v->assign(v->size(), untouched);
  }
  template <class Flux, class Report>
  bool boundary(Flux&& flux, Report&& report) {
    return boundaryEdgeFluxes(false, flux, report);
  }
  template <class Flux, class Report>
  bool internal(Flux&& flux, Report&& report) {
    return internalEdgeFluxes(flux, report);
  }
  bool wet(std::uint64_t i) const { return h[edge_int_cell_l[i]] > run.h_min || h[edge_int_cell_r[i]] > run.h_min; }
  using mvFlowModel::edge_bnd_cell;
  using mvFlowModel::edge_bnd_F1;
  using mvFlowModel::edge_bnd_F2;
  using mvFlowModel::edge_bnd_nb;
  using mvFlowModel::edge_int_cell_l;
  using mvFlowModel::edge_int_cell_r;
  using mvFlowModel::edge_int_nb;
  using mvFlowModel::edge_int_S2_R;
  using mvFlowModel::topo_discontinuous;
};

struct Report {
  std::uint64_t edge = 0;
  Fault fault = Fault::none;
  double value = 0.0;
  int count = 0;
};

}  // namespace

TEST(EdgeLoops, InternalLoopGivesTheKernelTheWetEdgesOnlyAndStoresItsFluxes) {
  LoopModel m({1.0, 0.0, 0.0, 0.5});
  std::vector<std::uint64_t> seen;
  Report report;
  const bool stopped = m.internal(
      [&](std::uint64_t i, const FluxSide& l, const FluxSide& r, mvEdgeSides::EdgeFlux& f) {
        seen.push_back(i);
        EXPECT_EQ(l.cell, m.edge_int_cell_l[i]);
        EXPECT_EQ(r.cell, m.edge_int_cell_r[i]);
        EXPECT_EQ(l.h, m.h[l.cell]);
        EXPECT_EQ(r.eta, m.h[r.cell]);  // bottom 0: the level is the depth
        f = {i + 1.0, 0.0, 0.0, 0.0, -1.0};
        return Fault::none;
      },
      [&](std::uint64_t, Fault) { ++report.count; });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(report.count, 0);
  std::vector<std::uint64_t> wet;
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    if (m.wet(i)) wet.push_back(i);
    // a dry edge passes nothing, whatever it held before
    EXPECT_EQ(m.edge_int_F1[i], m.wet(i) ? i + 1.0 : 0.0) << i;
    EXPECT_EQ(m.edge_int_S2_R[i], m.wet(i) ? -1.0 : 0.0) << i;
  }
  EXPECT_EQ(seen, wet);
  ASSERT_EQ(wet.size(), 2u);
}

TEST(EdgeLoops, InternalLoopReportsTheFirstEdgeThatStopsOnce) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    bool topo_discontinuous;
    Fault kernel_fault;  // at the first wet edge
    double F1;           // the kernel's mass flux there
    Fault reported;
    bool stored;
  };
  const Case cases[] = {
      {"mass flux not a number: stored, then reported", true, Fault::none, nan, Fault::notANumber, true},
      {"the kernel's fault: not stored", true, Fault::impossibleCase, 1.0, Fault::impossibleCase, false},
      {"bottom discretisation not handled: no kernel call", false, Fault::none, 1.0, Fault::topoDiscretization, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopModel m({0.0, 0.0, 1.0, 1.0});
    m.topo_discontinuous = c.topo_discontinuous;
    std::uint64_t first_wet = 0;
    while (!m.wet(first_wet)) ++first_wet;
    int calls = 0;
    Report report;
    const bool stopped = m.internal(
        [&](std::uint64_t, const FluxSide&, const FluxSide&, mvEdgeSides::EdgeFlux& f) {
          ++calls;
          f = {c.F1, 0.0, 0.0, 0.0, 0.0};
          return c.kernel_fault;
        },
        [&](std::uint64_t i, Fault fault) {
          report.edge = i;
          report.fault = fault;
          ++report.count;
        });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.edge, first_wet);
    EXPECT_EQ(report.fault, c.reported);
    EXPECT_EQ(calls, c.topo_discontinuous ? 1 : 0);
    EXPECT_EQ(std::isnan(m.edge_int_F1[first_wet]), c.stored && std::isnan(c.F1));
    if (!c.stored) {
      EXPECT_EQ(m.edge_int_F1[first_wet], untouched);
    }
    // the loop ends there: no later edge is visited
    for (std::uint64_t i = first_wet + 1; i < m.edge_int_nb; ++i) EXPECT_EQ(m.edge_int_F1[i], untouched) << i;
  }
}

TEST(EdgeLoops, BoundaryLoopStoresEachEdgeAndStopsAtTheFirstFault) {
  LoopModel m({1.0, 0.5, 0.25, 0.0});
  ASSERT_GE(m.edge_bnd_nb, 6u);
  for (std::uint64_t e = 0; e < m.edge_bnd_nb; ++e) m.setBoundary(e, bcQ, e + 0.5);
  const std::uint64_t stop = 4;
  Report report;
  const bool stopped = m.boundary(
      [&](std::uint64_t i, const FluxSide& in, mvBcKind kind, double value, mvEdgeSides::BoundaryFlux& f) {
        EXPECT_EQ(in.cell, m.edge_bnd_cell[i]);
        EXPECT_EQ(in.h, m.h[in.cell]);
        EXPECT_EQ(kind, bcQ);
        f = {value, in.h, 0.0, 0.0};
        return i == stop ? Fault::unknownType : Fault::none;
      },
      [&](std::uint64_t i, Fault fault, double value) {
        report = {i, fault, value, report.count + 1};
      });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(report.count, 1);
  EXPECT_EQ(report.edge, stop);
  EXPECT_EQ(report.fault, Fault::unknownType);
  EXPECT_EQ(report.value, stop + 0.5);
  for (std::uint64_t e = 0; e < m.edge_bnd_nb; ++e) {
    EXPECT_EQ(m.edge_bnd_F1[e], e < stop ? e + 0.5 : untouched) << e;
    EXPECT_EQ(m.edge_bnd_F2[e], e < stop ? m.h[m.edge_bnd_cell[e]] : untouched) << e;
  }
}

// What a rating curve may take out of an edge: the curve's value, but no more than critical
// flow of the inner depth h sqrt(g h); nothing from a dry side; an inflow as it is.
TEST(EdgeLoops, RatingCurveOutflowIsBoundedByCriticalFlowOfTheInnerDepth) {
  struct Case {
    double value, eta, z, expected;
  } cases[] = {{-2.0, 1.26, 1.25, -0.01 * std::sqrt(9.81 * 0.01)},  // a film on a high bed
               {-2.0, 1.25, 0.0, -2.0},                             // deep enough for the curve
               {-2.0, 1.25 + 5e-6, 1.25, 0.0},                      // below h_min: dry
               {0.5, 1.25, 1.25, 0.5}};                             // an inflow is not bounded
  for (const Case& c : cases)
    EXPECT_NEAR(mvEdgeSides::ratingCurveDischarge(c.value, c.eta, c.z, 1e-5), c.expected, 1e-15);
}
