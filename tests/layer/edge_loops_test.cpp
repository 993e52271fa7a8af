// The shared edge loops, driven with kernels of the test's own: the sweep of the internal edges
// (which edges reach the kernel and with which sides, what is stored, the Courant sums, the first
// fault kept) and the boundary fluxes, and the one report at the first edge that stops (its index,
// its fault, its condition's value).

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dip/dipGridModel.h"
#include "laneChecks.h"
#include "layer/gridModel.h"
#include "liswes/liswesGridModel.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/dip/mvDipEdges.h"
#include "murvSolver/models/liswes/mvLiswesEdges.h"
#include "murvSolver/models/sp/mvSpEdges.h"
#include "murvSolver/models/swes/mvSwesEdges.h"
#include "murvSolver/models/swes/mvSwesKernels.h"
#include "sp/spGridModel.h"

namespace {

namespace fv = mvFiniteVolume;
using mvEdgeSides::Fault;
using mvEdgeSides::FluxSide;

constexpr double untouched = 42.0;

// A model on a row of four unit squares whose edge loops the test calls with its own kernels.
class LoopModel : public GridModel {
 public:
  explicit LoopModel(const std::vector<double>& depths, const std::vector<double>& discharges = {})
      : GridModel(SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; })) {
    h = depths;
    if (!discharges.empty()) q = discharges;
    computeEdgeFactors();
    sizeWorkVectors();
    keepWaveSpeeds(true);
    hypGodunovComputeLRStates();
    for (std::vector<double>* v : {&edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R,
                                   &edge_bnd_F1, &edge_bnd_F2, &edge_bnd_F3, &edge_bnd_S2, &edge_int_lambda_max})
      v->assign(v->size(), untouched);
  }
  // The first-order shallow-water side of cell c at internal edge i.
  mvEdgeSides::Side side(std::uint64_t i, std::uint64_t c) const {
    return mvSwesKernels::sideState(h[c], std::sqrt(mvConstants::g * h[c]), q[c], r[c], cell_zb[c], edge_int_norm_x[i],
                                    edge_int_norm_y[i]);
  }
  // The sweep of the internal edges with those sides and the test's kernel, forming what `asks`
  // asks.
  template <class Flux>
  void sweep(Flux&& flux, SweepAsks asks = {}) {
    edge_sweep.asks = asks;
    sidesAndFluxes([this](std::uint64_t i, std::uint64_t c, bool) { return side(i, c); }, flux);
  }
  // The fluxes of the step after the sweep: the boundary kernel `flux`, and the reports.
  template <class Flux, class BoundaryReport, class InternalReport>
  void stepFluxes(Flux&& flux, BoundaryReport&& boundary_report, InternalReport&& internal_report) {
    edgeFluxes(false, flux, boundary_report, internal_report);
  }
  template <class Flux, class Report>
  bool boundary(Flux&& flux, Report&& report) {
    return boundaryEdgeFluxes(false, flux, report);
  }
  bool wet(std::uint64_t i) const { return h[edge_int_cell_l[i]] > run.h_min || h[edge_int_cell_r[i]] > run.h_min; }
  using mvFlowModel::cell_nb;
  using mvFlowModel::edge_bnd_cell;
  using mvFlowModel::edge_bnd_F1;
  using mvFlowModel::edge_bnd_F2;
  using mvFlowModel::edge_bnd_lambda_max;
  using mvFlowModel::edge_bnd_nb;
  using mvFlowModel::edge_int_cell_l;
  using mvFlowModel::edge_int_cell_r;
  using mvFlowModel::edge_int_lambda_max;
  using mvFlowModel::edge_int_nb;
  using mvFlowModel::edge_int_S2_R;
  using mvFlowModel::edge_sweep;
  using mvFlowModel::meshView;
  using mvFlowModel::numerics;
  using mvFlowModel::SweepAsks;
  using mvFlowModel::work;
  using mvSwes::hypGodunovComputeLRStates;
};

struct Report {
  std::uint64_t edge = 0;
  Fault fault = Fault::none;
  double value = 0.0;
  int count = 0;
};

// A boundary kernel that passes nothing and never stops.
const auto closed_boundary = [](std::uint64_t, const FluxSide&, mvBcKind, double, mvEdgeSides::BoundaryFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0};
  return Fault::none;
};

void expectSide(const FluxSide& got, const mvEdgeSides::Side& want, std::uint64_t cell, double z) {
  EXPECT_EQ(got.cell, cell);
  EXPECT_EQ(got.z, z);
  EXPECT_EQ(got.h, want.h);
  EXPECT_EQ(got.eta, want.eta);
  EXPECT_EQ(got.qn, want.qn);
  EXPECT_EQ(got.rt, want.rt);
  EXPECT_EQ(got.lm, want.lm);
  EXPECT_EQ(got.lp, want.lp);
}

}  // namespace

// One sweep forms both sides of an edge, hands them to the kernel at once (the wet edges only)
// and keeps the fluxes and the edge's wave speed; no side is kept.
TEST(EdgeLoops, SweepGivesTheKernelBothSidesOfTheWetEdgesOnlyAndStoresItsFluxes) {
  LoopModel m({1.0, 0.0, 0.0, 0.5}, {0.3, 0.0, 0.0, -0.2});
  std::vector<std::uint64_t> seen;
  m.sweep([&](std::uint64_t i, const FluxSide& l, const FluxSide& r, mvEdgeSides::EdgeFlux& f) {
    seen.push_back(i);
    const std::uint64_t L = m.edge_int_cell_l[i], R = m.edge_int_cell_r[i];
    expectSide(l, m.side(i, L), L, 0.0);
    expectSide(r, m.side(i, R), R, 0.0);
    f = {i + 1.0, 0.0, 0.0, 0.0, -1.0};
    return Fault::none;
  });
  EXPECT_EQ(m.edge_sweep.fault.fault, Fault::none);
  std::vector<std::uint64_t> wet;
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    if (m.wet(i)) wet.push_back(i);
    // a dry edge passes nothing, whatever it held before
    EXPECT_EQ(m.edge_int_F1[i], m.wet(i) ? i + 1.0 : 0.0) << i;
    EXPECT_EQ(m.edge_int_S2_R[i], m.wet(i) ? -1.0 : 0.0) << i;
    EXPECT_EQ(m.edge_int_lambda_max[i],
              std::max(m.side(i, m.edge_int_cell_r[i]).lmax, m.side(i, m.edge_int_cell_l[i]).lmax))
        << i;
  }
  EXPECT_EQ(seen, wet);
  ASSERT_EQ(wet.size(), 2u);
}

// The model's pass of first-order edge states leaves the Courant sums of the time step (the ones
// cflTimeStep forms, bit for bit, the cells at or below h_min left out), so that the time step
// does not sweep the edges again.
TEST(EdgeLoops, StatesPassLeavesTheCourantSumsOfTheTimeStep) {
  struct StatesModel : GridModel {
    using GridModel::GridModel;
    using mvFlowModel::edge_bnd_lambda_max;
    using mvFlowModel::edge_int_lambda_max;
    using mvFlowModel::keepWaveSpeeds;
    using mvFlowModel::meshView;
    using mvFlowModel::sizeWorkVectors;
    using mvFlowModel::work;
    using mvSwes::hypGodunovComputeLRStates;
  } m(SwesGrid::make(3, 2, 3.0, 2.0, false, [](double x, double) { return 0.1 * x; }));
  m.h = {1.0, 0.0, 0.3, 2e-6, 0.7, 1.2};
  m.q = {0.4, 0.0, -0.1, 0.0, 0.2, -0.3};
  m.r = {0.0, 0.0, 0.2, 0.0, -0.1, 0.1};
  m.run.h_min = 1e-5;
  m.sizeWorkVectors();
  m.keepWaveSpeeds(true);
  m.hypGodunovComputeLRStates();
  std::vector<double> S(m.h.size());
  std::uint64_t negative = 0;
  fv::cflTimeStep(m.meshView(), m.h, m.edge_bnd_lambda_max, m.edge_int_lambda_max, m.run.h_min, 0.5, 100.0, S,
                  negative);
  ASSERT_GT(S[0], 0.0);
  EXPECT_EQ(S[1], 0.0);
  EXPECT_EQ(S[3], 0.0);
  // (the sums of the cells at or below h_min are not read)
  const std::vector<double> read = laneChecks::sumsTheStepReads(m.work.cell_sum, m.h, m.run.h_min);
  for (std::size_t c = 0; c < S.size(); ++c) EXPECT_EQ(read[c], S[c]) << c;
}

// The loop over wet pairs adds its Courant terms to all four cells, also to a cell at h_min whose
// sides it finds wet (its level less its bottom rounds above h_min): the step reads such a sum as
// 0, so that it is cflTimeStep's, which leaves the cell out.
TEST(EdgeLoops, CourantSumOfACellAtHminThatThePairsReachIsNotRead) {
  struct StepModel : GridModel {
    using GridModel::GridModel;
    using mvFlowModel::courantTimeStep;
    using mvFlowModel::edge_bnd_lambda_max;
    using mvFlowModel::edge_int_lambda_max;
    using mvFlowModel::keepWaveSpeeds;
    using mvFlowModel::meshView;
    using mvFlowModel::sizeWorkVectors;
    using mvFlowModel::work;
    using mvSwes::hypGodunovComputeLRStates;
  };
  // a cell of depth h_min on a bottom (of 128 m) where its level rounds up, topping the bottom by
  // more than h_min
  const double h_min = 1e-5, thin = h_min, zb = 128.0;
  ASSERT_GT((thin + zb) - zb, h_min);
  SwesGrid g = SwesGrid::make(4, 2, 4.0, 2.0, false, [zb](double, double) { return zb; });
  // a small cell, whose sum read would set the step
  g.cell_area[5] = 1e-3;
  StepModel m(g);
  m.h.assign(m.h.size(), 0.5);
  m.h[5] = thin;
  m.q.assign(m.h.size(), 0.1);
  m.r.assign(m.h.size(), 0.0);
  m.run.h_min = h_min;
  m.sizeWorkVectors();
  m.keepWaveSpeeds(true);
  m.hypGodunovComputeLRStates();
  // (the pairs reached it)
  ASSERT_GT(m.work.cell_sum[5], 0.0);
  std::vector<double> S(m.h.size());
  std::uint64_t negative = 0;
  const double want = fv::cflTimeStep(m.meshView(), m.h, m.edge_bnd_lambda_max, m.edge_int_lambda_max, h_min,
                                      m.run.cfl_max, m.run.dt_max, S, negative);
  EXPECT_EQ(S[5], 0.0);
  EXPECT_EQ(m.courantTimeStep(), want);
}

// A pass forms what it is asked for: the fluxes, and the Courant sums, with the wave speeds they
// are made of stored on a step that keeps them (for the report of a short step), and only there.
// A pass that does not give the time step (the scheme's pass of a model whose step comes from
// first-order sides, the first-order pass of the initial fluxes' second-order ones) leaves the
// wave speeds of the step's own pass, which explain a short step.
TEST(EdgeLoops, SweepFormsWhatThePassAsks) {
  for (const bool fluxes : {false, true}) {
    for (const bool sums : {false, true}) {
      std::vector<double> sums_not_kept, fluxes_not_kept;
      for (const bool keep : {false, true}) {
        SCOPED_TRACE(std::string(fluxes ? "fluxes" : "no fluxes") + (sums ? ", sums" : ", no sums") +
                     (keep ? ", wave speeds kept" : ""));
        LoopModel m({1.0, 0.0, 0.3, 0.5}, {0.4, 0.0, -0.1, 0.0});
        m.edge_sweep.wave_speeds = keep;
        m.work.cell_sum.assign(m.cell_nb, untouched);
        std::fill(m.edge_int_lambda_max.begin(), m.edge_int_lambda_max.end(), untouched);
        m.sweep(
            [](std::uint64_t, const FluxSide&, const FluxSide&, mvEdgeSides::EdgeFlux& f) {
              f = {1.0, 1.0, 1.0, 1.0, 1.0};
              return Fault::none;
            },
            {fluxes, sums});
        if (!sums) {
          for (std::uint64_t c = 0; c < m.cell_nb; ++c) EXPECT_EQ(m.work.cell_sum[c], untouched) << c;
        }
        for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
          EXPECT_EQ(m.edge_int_F1[i] == untouched, !fluxes) << i;
          const double wave = std::max(m.side(i, m.edge_int_cell_r[i]).lmax, m.side(i, m.edge_int_cell_l[i]).lmax);
          EXPECT_EQ(m.edge_int_lambda_max[i], sums && keep ? wave : untouched) << i;
        }
        // nor do the sums and fluxes depend on it
        if (keep) {
          EXPECT_EQ(m.work.cell_sum, sums_not_kept);
          EXPECT_EQ(m.edge_int_F1, fluxes_not_kept);
        }
        sums_not_kept = m.work.cell_sum;
        fluxes_not_kept = m.edge_int_F1;
      }
    }
  }
}

// The first fault of the sweep is kept with its edge and sides; the sweep goes on for the wave
// speeds and leaves the later fluxes, and the step's fluxes report it once, after the boundary
// edges, unless a boundary edge stops first.
TEST(EdgeLoops, SweepKeepsTheFirstFaultForTheStepToReportOnce) {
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
    m.numerics.topo_discontinuous = c.topo_discontinuous;
    std::uint64_t first_wet = 0;
    while (!m.wet(first_wet)) ++first_wet;
    int calls = 0;
    m.sweep([&](std::uint64_t, const FluxSide&, const FluxSide&, mvEdgeSides::EdgeFlux& f) {
      ++calls;
      f = {c.F1, 0.0, 0.0, 0.0, 0.0};
      return c.kernel_fault;
    });
    EXPECT_EQ(calls, c.topo_discontinuous ? 1 : 0);
    EXPECT_EQ(m.edge_sweep.fault.fault, c.reported);
    EXPECT_EQ(m.edge_sweep.fault.edge, first_wet);
    expectSide(m.edge_sweep.fault.left, m.side(first_wet, m.edge_int_cell_l[first_wet]), m.edge_int_cell_l[first_wet],
               0.0);
    expectSide(m.edge_sweep.fault.right, m.side(first_wet, m.edge_int_cell_r[first_wet]), m.edge_int_cell_r[first_wet],
               0.0);
    EXPECT_EQ(std::isnan(m.edge_int_F1[first_wet]), c.stored && std::isnan(c.F1));
    if (!c.stored) {
      EXPECT_EQ(m.edge_int_F1[first_wet], untouched);
    }
    // no later flux, but every wave speed
    for (std::uint64_t i = first_wet + 1; i < m.edge_int_nb; ++i) EXPECT_EQ(m.edge_int_F1[i], untouched) << i;
    for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) EXPECT_NE(m.edge_int_lambda_max[i], untouched) << i;

    Report boundary, internal;
    const auto record = [](Report& r) {
      return [&r](std::uint64_t i, Fault fault, double value = 0.0) { r = {i, fault, value, r.count + 1}; };
    };
    m.stepFluxes(closed_boundary, record(boundary), record(internal));
    EXPECT_EQ(boundary.count, 0);
    EXPECT_EQ(internal.count, 1);
    EXPECT_EQ(internal.edge, first_wet);
    EXPECT_EQ(internal.fault, c.reported);
    for (std::uint64_t e = 0; e < m.edge_bnd_nb; ++e) EXPECT_EQ(m.edge_bnd_F1[e], 0.0) << e;

    // a boundary edge that stops comes first, and alone
    boundary = internal = Report();
    m.stepFluxes([](std::uint64_t, const FluxSide&, mvBcKind, double,
                    mvEdgeSides::BoundaryFlux&) { return Fault::unknownType; },
                 record(boundary), record(internal));
    EXPECT_EQ(boundary.count, 1);
    EXPECT_EQ(boundary.edge, 0u);
    EXPECT_EQ(internal.count, 0);
  }
}

// The shallow-water passes (first order and MUSCL-EVR) take the edges two by two, both fluxes in the lanes of one
// pair where the four sides hold water: what it stores (fluxes, wave speeds, Courant sums) and the
// first fault with its sides are, to the last bit, those of the sweep that takes one edge after
// the other, on a grid of wet, thin and dry cells over a sloping bed with an odd number of edges,
// and with a discharge that is not a number in each cell in turn (a fault in either lane).
TEST(EdgeLoops, EdgesTwoByTwoAreTheOneEdgeSweepToTheLastBit) {
  struct PairModel : GridModel {
    using GridModel::GridModel;
    using mvFlowModel::cell_nb;
    using mvFlowModel::edge_int_F2;
    using mvFlowModel::edge_int_F3;
    using mvFlowModel::edge_int_lambda_max;
    using mvFlowModel::edge_int_nb;
    using mvFlowModel::edge_int_S2_L;
    using mvFlowModel::edge_int_S2_R;
    using mvFlowModel::edge_sweep;
    using mvFlowModel::keepWaveSpeeds;
    using mvFlowModel::sizeWorkVectors;
    using mvFlowModel::work;
    using mvSwes::hypGodunovComputeLRStates;
    using mvSwes::hypMusclEvrComputeLRStates;
    // the same passes, one edge after the other
    void oneByOne(bool muscl) {
      const double h_min = run.h_min;
      const auto hllc = [h_min](std::uint64_t, const FluxSide& l, const FluxSide& r_side, mvEdgeSides::EdgeFlux& f) {
        return mvSwesKernels::hypHllc(l, r_side, h_min, f);
      };
      const double *cel = work.celerity.data(), *inv = work.inverse_depth.data();
      if (muscl) {
        computeMusclSurfaceSlopes();
        mvSwesKernels::boundaryStates(meshView(), cellState(), boundarySideStates());
        mvSwesKernels::cellCeleritiesAndInverses(cell_nb, h, true, work.celerity, work.inverse_depth);
        const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work.eta, work.slope_x, work.slope_y});
        const double step = dt;
        sidesAndFluxes(mvEdgeSides::bothSides([&](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                         return mvSwesKernels::musclEvrSides(surfaces.cell(L), surfaces.cell(R), surfaces.edge(i), step,
                                                             cel, inv, L, R);
                       }),
                       hllc);
        return;
      }
      mvSwesKernels::cellCeleritiesAndInverses(cell_nb, h, false, work.celerity, work.inverse_depth);
      mvSwesKernels::boundaryStates(meshView(), cellState(), boundarySideStates(), work.celerity.data());
      const double *hc = h.data(), *qc = q.data(), *rc = r.data(), *zb = cell_zb.data();
      const double *nx = edge_int_norm_x.data(), *ny = edge_int_norm_y.data();
      sidesAndFluxes(mvEdgeSides::bothSides([=](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                       return mvSwesKernels::internalSides(hc, cel, inv, qc, rc, zb, L, R, nx[i], ny[i]);
                     }),
                     hllc);
    }
    // every value the pass leaves, as bits
    std::vector<std::uint64_t> left() const {
      const std::vector<double> sums = laneChecks::sumsTheStepReads(work.cell_sum, h, run.h_min);
      return laneChecks::sweepBits({&edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R,
                                    &edge_int_lambda_max, &sums},
                                   edge_sweep.fault);
    }
  } m(SwesGrid::make(5, 2, 5.0, 2.0, false, [](double x, double y) { return 0.1 * x - 0.05 * y; }));
  ASSERT_EQ(m.edge_int_nb % 2, 1u);
  m.run.h_min = 1e-5;
  m.h = {1.0, 0.4, 2e-5, 0.0, 0.7, 1.2, 5e-6, 0.3, 0.9, 0.0};
  m.q = {0.4, -0.3, 1e-6, 0.0, 0.2, -0.5, 0.0, 0.1, -0.2, 0.0};
  m.r = {0.1, 0.2, 0.0, 0.0, -0.1, 0.3, 0.0, -0.2, 0.05, 0.0};
  // the work vectors of both schemes
  m.numerics.scheme = GridModel::NumScheme::musclEvr;
  m.sizeWorkVectors();
  m.keepWaveSpeeds(true);
  m.dt = 0.05;
  for (const bool muscl : {false, true}) {
    SCOPED_TRACE(muscl ? "MUSCL-EVR" : "first order");
    const auto both = [&m, muscl] {
      if (muscl) m.hypMusclEvrComputeLRStates();
      else
        m.hypGodunovComputeLRStates();
      const std::vector<std::uint64_t> pairs = m.left();
      m.oneByOne(muscl);
      EXPECT_EQ(pairs, m.left());
    };
    both();
    for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
      SCOPED_TRACE(c);
      const double kept = m.q[c];
      m.q[c] = std::numeric_limits<double>::quiet_NaN();
      both();
      m.q[c] = kept;
    }
  }
}

namespace {

// A model's passes over its own bundle of edge kernels twice: taking the edges two by two (the
// bundle as the model names it) and one edge after the other (the same kernels under a bundle
// without twins of its own), each pass after the values of the other are overwritten.
template <class Base, class EdgeKernels>
struct TwoWaySweeps : Base {
  using Base::Base;
  using mvFlowModel::computeEdgeFactors;
  using mvFlowModel::edge_int_F2;
  using mvFlowModel::edge_int_F3;
  using mvFlowModel::edge_int_lambda_max;
  using mvFlowModel::edge_int_S2_L;
  using mvFlowModel::edge_int_S2_R;
  using mvFlowModel::edge_sweep;
  using mvFlowModel::keepWaveSpeeds;
  using mvFlowModel::sizeWorkVectors;
  using mvFlowModel::work;
  struct Pairs : EdgeKernels {
    using TwoLanes = Pairs;
  };
  struct OneEdge : EdgeKernels {
    using TwoLanes = EdgeKernels;
  };
  // every value the pass leaves, as bits
  template <class K>
  std::vector<std::uint64_t> pass(bool muscl) {
    // the second-order pass follows a first-order one, as in a step
    this->template firstOrderEdgeStates<K>();
    for (std::vector<double>* v :
         {&this->edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R, &edge_int_lambda_max})
      v->assign(v->size(), untouched);
    work.cell_sum.assign(work.cell_sum.size(), untouched);
    if (muscl) this->template musclEvrEdgeStates<K>();
    else
      this->template firstOrderEdgeStates<K>();
    const std::vector<double> sums = laneChecks::sumsTheStepReads(work.cell_sum, this->h, this->run.h_min);
    return laneChecks::sweepBits({&this->edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R,
                                  &edge_int_lambda_max, &sums},
                                 edge_sweep.fault);
  }
  void expectBothWaysAlike(bool muscl) {
    // (a value that is not a number stops the run whatever its sign: the solvers of one and of
    // two edges may give it either)
    const auto sameNaN = [](std::vector<std::uint64_t> v) {
      for (std::uint64_t& b : v)
        if ((b & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL && (b & 0x000fffffffffffffULL) != 0)
          b = 0x7ff8000000000000ULL;
      return v;
    };
    const std::vector<std::uint64_t> pairs = sameNaN(pass<Pairs>(muscl));
    EXPECT_EQ(pairs, sameNaN(pass<OneEdge>(muscl)));
  }
};

// 7 x 4 squares (45 internal edges, an odd number), rows of wet, thin (just above h_min), film
// (below it) and dry cells side by side and in blocks: pairs of edges with four wet sides, with
// some, and with none (mixedGrid: the bed).
std::vector<double> mixedDepths(double thin, double film) {
  return {1.0, 0.8,  1.2,  0.9,  0.7,  1.1, 0.6,   // all wet
          0.5, thin, film, 0.0,  0.0,  0.0, 0.4,   // wet at the ends
          0.0, 0.0,  film, 0.0,  0.0,  0.0, thin,  // dry, a film, a thin cell
          0.3, 0.0,  0.9,  film, thin, 0.6, 0.2};  // scattered
}
// The same grid wet but for a dry cell early in the edges' order and a film further on: the sweep
// beside dry cells meets long runs of pairs of four wet sides between them.
std::vector<double> wetRunsDepths(double thin, double film) {
  return {1.0, 0.8,  0.0, 0.9,  0.7,  1.1, 0.6,   // a dry cell
          0.5, thin, 1.2, 0.9,  0.7,  0.4, 0.8,   // wet
          0.6, 0.9,  0.5, film, 1.0,  0.7, thin,  // a film
          0.3, 0.8,  0.9, 0.6,  thin, 0.6, 0.2};  // wet
}
// (the films carry discharges too: a side deeper than its film carries them in the film's depth)
const std::vector<double> mixed_q = {0.4, -0.3, 0.2, 0.1, -0.2, 0.5, 0.3, 0.2,  1e-6, 1e-6, 0.0,   0.0, 0.0, -0.1,
                                     0.0, 0.0,  0.0, 0.0, 0.0,  0.0, 0.0, -0.2, 0.0,  0.3,  -5e-7, 0.0, 0.1, 0.05};
const std::vector<double> mixed_r = {0.1, 0.2, -0.1,  0.05, 0.0, -0.3, 0.1, 0.0, 0.0, 1e-7, 0.0,  0.0, 0.0,  0.2,
                                     0.0, 0.0, -1e-6, 0.0,  0.0, 0.0,  0.0, 0.1, 0.0, -0.2, 3e-7, 0.0, -0.1, 0.0};

// Every model's passes of both orders on the mixed grid, then with a discharge, then a depth, that
// is not a number in each cell in turn (a fault in either lane of a pair, or in a lane of a pair of
// which one side is dry).
template <class M>
void expectPairsAreTheOneEdgeSweep(M& m, const char* model, const std::vector<double>& depths) {
  ASSERT_EQ(m.edge_int_nb % 2, 1u);
  m.run.h_min = 1e-5;
  m.h = depths;
  m.numerics.scheme = M::NumScheme::musclEvr;
  m.sizeWorkVectors();
  m.keepWaveSpeeds(true);
  m.dt = 0.05;
  // (the discharges also 20 times faster either way: wet water running from a film beside it)
  for (const double speed : {1.0, 20.0, -20.0}) {
    m.q = mixed_q;
    m.r = mixed_r;
    for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
      m.q[c] *= speed;
      m.r[c] *= speed;
    }
    for (const bool muscl : {false, true}) {
      SCOPED_TRACE(testing::Message() << model << (muscl ? " MUSCL-EVR" : " first order") << " speed " << speed);
      m.expectBothWaysAlike(muscl);
      // (a discharge, then a depth: a side whose depth is not a number has no case of the solvers)
      for (std::vector<double>* values : {&m.q, &m.h}) {
        for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
          SCOPED_TRACE(testing::Message() << "not a number in cell " << c << (values == &m.h ? " (depth)" : ""));
          const double kept = (*values)[c];
          (*values)[c] = std::numeric_limits<double>::quiet_NaN();
          m.expectBothWaysAlike(muscl);
          (*values)[c] = kept;
        }
      }
    }
  }
}

// The bed sloping (or flat), and (step > 0) raised about x = 3.5: three cells of a row 0.5 step, step
// and 0.5 step higher, walls for the shallower water beside them, overtopped by the deeper.
SwesGrid mixedGrid(double step, bool sloping) {
  const double slope = sloping ? 1.0 : 0.0;
  return SwesGrid::make(7, 4, 7.0, 4.0, false, [step, slope](double x, double y) {
    return slope * (0.02 * x - 0.01 * y) + (x > 2.5 && x < 4.5 ? step : 0.0);
  });
}

// The beds and the thin and film depths on them: a slope, the slope with a raised block, and a flat
// bed whose block rises about h_min from cell to cell, with thin water and films deeper than half
// that step beside each other: walls that the thin water's level tops by less than h_min, where the
// films on the higher cells are too deep to send the edge to the sides over its higher bottom.
struct MixedBed {
  double step;
  bool sloping;
  double thin, film;
};
constexpr MixedBed mixed_beds[] = {{0.0, true, 3e-5, 4e-6}, {1.5, true, 3e-5, 4e-6}, {2.4e-5, false, 1.5e-5, 8e-6}};

}  // namespace

// Where a pair of edges holds a dry, film or thin side, each model's sweep goes on from the sides
// the pair formed, and past it through runs of pairs of four wet sides: what every pass leaves is
// still, to the last bit, what the pass one edge after the other leaves (the Courant sums as the
// step reads them).
TEST(EdgeLoops, PairsBesideDryCellsAreTheOneEdgeSweepToTheLastBit) {
  for (const MixedBed& bed : mixed_beds) {
    SCOPED_TRACE(testing::Message() << "step " << bed.step << (bed.sloping ? " on a slope" : " on a flat bed"));
    for (const bool runs : {false, true}) {
      SCOPED_TRACE(runs ? "wet runs" : "mixed cells");
      const std::vector<double> depths = runs ? wetRunsDepths(bed.thin, bed.film) : mixedDepths(bed.thin, bed.film);
      {
        TwoWaySweeps<GridModel, mvSwesKernels::EdgeKernels> m(mixedGrid(bed.step, bed.sloping));
        expectPairsAreTheOneEdgeSweep(m, "SWES", depths);
      }
      {
        TwoWaySweeps<LiswesGridModel, mvLiswesKernels::EdgeKernels> m(mixedGrid(bed.step, bed.sloping));
        expectPairsAreTheOneEdgeSweep(m, "LISWES", depths);
      }
      {
        TwoWaySweeps<SpGridModel, mvSpKernels::EdgeKernels> m(mixedGrid(bed.step, bed.sloping));
        for (std::uint64_t c = 0; c < m.cell_nb; ++c) m.porosity_cell[c] = 0.5 + 0.1 * (c % 5);
        m.computeEdgeFactors();
        expectPairsAreTheOneEdgeSweep(m, "SP", depths);
      }
      {
        const SwesGrid grid = mixedGrid(bed.step, bed.sloping);
        TwoWaySweeps<DipGridModel, mvDipKernels::EdgeKernels> m(grid);
        for (std::uint64_t c = 0; c < m.cell_nb; ++c) m.phi_omega[c] = 0.5 + 0.1 * (c % 5);
        for (std::uint64_t e = 0; e < m.edge_int_nb; ++e)
          m.phi_gamma_int[e] =
              0.8 * std::min(m.phi_omega[grid.edge_int_cell_l[e]], m.phi_omega[grid.edge_int_cell_r[e]]);
        m.computeEdgeFactors();
        expectPairsAreTheOneEdgeSweep(m, "DIP", depths);
      }
    }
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

// The work vectors of a step hold no side of an internal edge: its fluxes and its wave speed
// alone (6 doubles), beside a few cell-sized buffers.
TEST(EdgeLoops, StepBuffersHoldNoInternalSides) {
  struct BufferModel : GridModel {
    using GridModel::GridModel;
    using mvFlowModel::edge_int_nb;
    using mvFlowModel::sizeWorkVectors;
  } big(SwesGrid::make(100, 100, 100.0, 100.0, false, [](double, double) { return 0.0; }));
  // the heap in use, the blocks of their own (large buffers) included
  const auto in_use = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const std::size_t before = in_use();
  big.sizeWorkVectors();
  const std::size_t held = in_use() - before;
  const double per_edge = static_cast<double>(held) / static_cast<double>(big.edge_int_nb);
  EXPECT_LE(per_edge, 64.0) << held << " bytes for " << big.edge_int_nb << " internal edges";
}
