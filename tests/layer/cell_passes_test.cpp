// The passes over the cells after the balance (round-off, clipping of negative depths, drying,
// velocity bounds) run as one where nothing reads the cells between them: the one pass leaves
// every cell, the water the clipping made and the tally of the bounds as the separate passes,
// bit for bit, and a step runs it only where no step comes between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "layer/gridModel.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvSourceSteps.h"

namespace {

namespace fv = mvFiniteVolume;

// The shallow-water model on a grid with the passes after its balance run as one or apart (its
// correction where `Place` puts it).
template <mvFlowModel::DivCorrPlace Place = mvFlowModel::DivCorrPlace::beforeBalance>
class ClosingModelT : public GridModelT<Place> {
 public:
  ClosingModelT(const SwesGrid& g, bool one_pass) : GridModelT<Place>(g) { this->closing.shared = one_pass; }
  using mvFlowModel::closing;
  using mvFlowModel::numerics;
  using mvFlowModel::skip_dry_parts;
  using mvFlowModel::tally;
};
using ClosingModel = ClosingModelT<>;

}  // namespace

// Values around the round-off bound, negative and dry depths, depths at h_min, fast and slow
// cells: one pass against the three.
TEST(CellPasses, OnePassIsTheThreePassesBitForBit) {
  const double h_min = 1e-4, fr_max = 0.9, v_max = 4.0;
  std::vector<double> h, q, r;
  const double depths[] = {-0.3, -1e-15, -9e-17, 0.0, 5e-17, h_min, h_min * (1.0 + 1e-15), 0.02, 0.5, 3.0};
  const double discharges[] = {-25.0, -1.3, -1e-16, -5e-17, 0.0, 8e-17, 0.4, 2.0, 40.0};
  for (const double d : depths)
    for (const double a : discharges)
      for (const double b : discharges) {
        h.push_back(d);
        q.push_back(a);
        r.push_back(b);
      }
  const std::vector<double> area(h.size(), 2.5), phi(h.size(), 0.7);
  for (const double* porosity : {static_cast<const double*>(nullptr), phi.data()}) {
    for (const bool bounds : {false, true}) {
      std::vector<double> h1 = h, q1 = q, r1 = r, h3 = h, q3 = q, r3 = r;
      fv::VelocityBoundTally t1, t3;
      t1.sizeFor(h.size());
      t3.sizeFor(h.size());
      const fv::VelocityBounds b(h_min, fr_max, v_max);
      // thin cells faster and slower than the bound of 3 m/s, the wet cells forming the next
      fv::ThinCellSpeed s1{3.0}, s3{3.0};
      const double made1 = fv::closeCells(h.size(), {h1, q1, r1}, h_min, area, porosity, bounds ? &b : nullptr, t1, s1);
      for (std::size_t c = 0; c < h.size(); ++c) {
        h3[c] = fv::clearRoundOff(h3[c]);
        q3[c] = fv::clearRoundOff(q3[c]);
        r3[c] = fv::clearRoundOff(r3[c]);
      }
      // (and the clipping, whose wet cells go two by two, against a clipping cell by cell and the
      // thin cells' pass, boundThinCellDischarges)
      std::vector<double> h4 = h3, q4 = q3, r4 = r3;
      fv::ThinCellSpeed s4{3.0};
      const double made3 = fv::clipNegativeDepthsAndDryCells(h.size(), {h3, q3, r3}, h_min, area, porosity, s3);
      double made4 = 0.0;
      for (std::size_t c = 0; c < h.size(); ++c) {
        if (!(h4[c] < 0.0)) continue;
        made4 += fv::clippedWater(h4[c], c, area, porosity);
        h4[c] = 0.0;
      }
      fv::boundThinCellDischarges(h.size(), {h4, q4, r4}, h_min, s4);
      EXPECT_EQ(made3, made4);
      EXPECT_EQ(h3, h4);
      EXPECT_EQ(q3, q4);
      EXPECT_EQ(r3, r4);
      EXPECT_EQ(s3.bound, s4.bound);
      if (bounds) fv::correctVelocity(h.size(), {h3, q3, r3}, h_min, fr_max, v_max, t3);
      EXPECT_EQ(made1, made3);
      EXPECT_GT(made1, 0.0);
      EXPECT_EQ(h1, h3);
      EXPECT_EQ(q1, q3);
      EXPECT_EQ(r1, r3);
      EXPECT_EQ(t1.cell_bounded, t3.cell_bounded);
      EXPECT_EQ(t1.cells, t3.cells);
      EXPECT_EQ(t1.steps, t3.steps);
      EXPECT_EQ(t1.fastest, t3.fastest);
      EXPECT_EQ(t1.fastest_bounded, t3.fastest_bounded);
      EXPECT_EQ(t1.fastest_cell, t3.fastest_cell);
      EXPECT_EQ(t1.cells > 0, bounds);
      EXPECT_EQ(s1.bound, s3.bound);
    }
  }
}

// Friction may take the pass after the balance into its own (the first source term, nothing
// reading the cells between them): on values around the round-off bound, negative, empty, thin
// and wet depths, still and moving cells, under each law, per-cell and uniform maps, with the
// velocity bounds and without, it leaves every cell, the water the clipping made, the thin
// cells' next bound and the bounds' tally as closeCells and then friction do, to the bit (h_min
// 0 too, below the round-off bound).
TEST(CellPasses, FrictionClosingTheCellsIsTheClosingThenFriction) {
  namespace ss = mvSourceSteps;
  const double fr_max = 0.9, v_max = 4.0;
  std::vector<double> h, q, r;
  const double depths[] = {-0.3, -1e-15, -9e-17, 0.0, 5e-17, 1e-16, 1e-4, 1e-4 * (1.0 + 1e-15), 0.02, 0.5, 3.0};
  const double discharges[] = {-25.0, -1.3, -1e-16, -5e-17, -0.0, 0.0, 8e-17, 0.4, 2.0};
  for (const double d : depths)
    for (const double a : discharges)
      for (const double b : discharges) {
        h.push_back(d);
        q.push_back(a);
        r.push_back(b);
      }
  // a stretch of wet moving cells, whose pairs go at once
  for (int k = 0; k < 40; ++k) {
    h.push_back(0.3 + 0.01 * k);
    q.push_back(0.2 - 0.01 * k);
    r.push_back(k % 5 == 0 ? 3e-17 : 0.1);
  }
  const std::uint64_t n = h.size();
  const std::vector<double> area(n, 2.5), phi(n, 0.7);
  // runs of odd and even lengths, cells left out between them (dry ones: as a step's parts)
  const std::vector<fv::Run> runs = {{0, 201}, {201, 202}, {220, n - 7}, {n - 6, n}};
  for (const std::uint64_t c : {std::uint64_t{202}, std::uint64_t{210}, n - 7}) h[c] = q[c] = r[c] = 0.0;
  std::vector<double> k1(n), k2(n), cs(n), sn(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    k1[i] = i % 19 == 5 ? 0.0 : 0.02 + 0.001 * static_cast<double>(i % 5);
    k2[i] = i % 3 == 0 ? 2.0 * k1[i] : k1[i];
    cs[i] = std::cos(0.01 * static_cast<double>(i));
    sn[i] = std::sin(0.01 * static_cast<double>(i));
  }
  for (const double h_min : {1e-4, 0.0})
    for (const ss::FrictionLaw law : {ss::FrictionLaw::manning, ss::FrictionLaw::chezy, ss::FrictionLaw::strickler})
      for (const bool uniform : {false, true})
        for (const bool bounds : {false, true}) {
          SCOPED_TRACE(testing::Message() << "h_min " << h_min << " law " << static_cast<int>(law)
                                          << (uniform ? " uniform" : " per cell") << (bounds ? " bounds" : ""));
          const double scale = law == ss::FrictionLaw::manning ? 1.0 : 1000.0;
          std::vector<double> c1(k1), c2(k2), cc(cs), nn(sn);
          if (uniform) {
            c1 = {0.025};
            c2 = {0.025};
            cc = {std::cos(0.3)};
            nn = {std::sin(0.3)};
          }
          for (double& k : c1) k *= scale;
          for (double& k : c2) k *= scale;
          const double* porosity = uniform ? phi.data() : nullptr;
          const fv::VelocityBounds b(h_min, fr_max, v_max);
          std::vector<double> h1 = h, q1 = q, r1 = r, h2 = h, q2 = q, r2 = r;
          fv::VelocityBoundTally t1, t2;
          t1.sizeFor(n);
          t2.sizeFor(n);
          fv::ThinCellSpeed s1{3.0}, s2{3.0};
          const double made1 = fv::closeCells(fv::Runs(runs), {h1, q1, r1}, h_min, area, porosity, nullptr, t1, s1);
          ss::friction(law, fv::Runs(runs), h_min, 0.5, c1, c2, cc, nn, h1, q1, r1, bounds ? &b : nullptr, &t1);
          double made2 = 0.0;
          ss::friction(law, fv::Runs(runs), h_min, 0.5, c1, c2, cc, nn, {h2, q2, r2},
                       ss::CellClosing{area, porosity, s2, made2}, bounds ? &b : nullptr, &t2);
          EXPECT_GT(made1, 0.0);
          EXPECT_EQ(std::memcmp(&made1, &made2, sizeof made1), 0) << made1 << " " << made2;
          EXPECT_EQ(s1.bound, s2.bound);
          EXPECT_GT(s1.bound, 0.0);
          EXPECT_EQ(std::memcmp(h1.data(), h2.data(), n * sizeof(double)), 0);
          for (std::uint64_t i = 0; i < n; ++i) {
            EXPECT_EQ(std::memcmp(&q1[i], &q2[i], sizeof(double)), 0) << i << " " << q1[i] << " " << q2[i];
            EXPECT_EQ(std::memcmp(&r1[i], &r2[i], sizeof(double)), 0) << i << " " << r1[i] << " " << r2[i];
          }
          EXPECT_EQ(t1.cell_bounded, t2.cell_bounded);
          EXPECT_EQ(t1.cells > 0, bounds);
          EXPECT_EQ(t1.steps, t2.steps);
          EXPECT_EQ(t1.fastest, t2.fastest);
          EXPECT_EQ(t1.fastest_bounded, t2.fastest_bounded);
        }
}

// Values that are no number, infinite or -0 in a stretch of wet moving cells, at each position of a
// pair's lanes and around the ends of the pass's blocks of cells: the pairs that go at once leave
// every cell as a cell alone leaves it (friction alone), and with the closing in the pass, every
// cell, the clipped water, the thin cells' next bound (the order in which it takes the largest of
// values that are no number) and the bounds' tally as closeCells and then friction (bits).
TEST(CellPasses, FrictionPairsTakeValuesNoNumberInfiniteOrSignedZeroAsCellsApart) {
  namespace ss = mvSourceSteps;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::uint64_t n = 140;
  std::vector<double> h0(n), q0(n), r0(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    h0[i] = 0.3 + 0.002 * static_cast<double>(i);
    q0[i] = 0.25 - 0.003 * static_cast<double>(i);
    r0[i] = 0.1;
  }
  const std::vector<double> area(n, 2.5);
  const std::vector<double> k1{0.03}, cs{1.0}, sn{0.0}, chezy{30.0};
  for (const double special : {nan, -nan, inf, -inf, -0.0})
    for (const int field : {0, 1, 2})
      for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{62}, std::uint64_t{63},
                                     std::uint64_t{64}, std::uint64_t{65}, std::uint64_t{138}, std::uint64_t{139}})
        for (const ss::FrictionLaw law : {ss::FrictionLaw::manning, ss::FrictionLaw::chezy})
          for (const bool both_lanes : {false, true})
            for (const bool bounds : {false, true}) {
              SCOPED_TRACE(testing::Message() << special << " in field " << field << " of cell " << at
                                              << (both_lanes ? " and its pair's other" : "") << " law "
                                              << static_cast<int>(law) << (bounds ? " bounds" : ""));
              std::vector<double> h = h0, q = q0, r = r0;
              std::vector<double>& values = field == 0 ? h : field == 1 ? q : r;
              values[at] = special;
              if (both_lanes) values[at ^ 1] = special;
              const std::vector<double>& k = law == ss::FrictionLaw::manning ? k1 : chezy;
              const double h_min = 1e-4;
              const fv::VelocityBounds b(h_min, 0.9, 4.0);
              // friction alone: the whole run against each cell as a run of its own
              std::vector<double> q1 = q, r1 = r, q2 = q, r2 = r;
              fv::VelocityBoundTally t1, t2;
              t1.sizeFor(n);
              t2.sizeFor(n);
              ss::friction(law, fv::Runs(fv::Run{0, n}), h_min, 0.5, k, k, cs, sn, h, q1, r1, bounds ? &b : nullptr,
                           &t1);
              for (std::uint64_t i = 0; i < n; ++i)
                ss::friction(law, fv::Runs(fv::Run{i, i + 1}), h_min, 0.5, k, k, cs, sn, h, q2, r2,
                             bounds ? &b : nullptr, &t2);
              EXPECT_EQ(std::memcmp(q1.data(), q2.data(), n * sizeof(double)), 0);
              EXPECT_EQ(std::memcmp(r1.data(), r2.data(), n * sizeof(double)), 0);
              EXPECT_EQ(t1.cell_bounded, t2.cell_bounded);
              // with the closing in the pass, against the closing and then friction
              std::vector<double> h3 = h, q3 = q, r3 = r, h4 = h, q4 = q, r4 = r;
              fv::VelocityBoundTally t3, t4;
              t3.sizeFor(n);
              t4.sizeFor(n);
              fv::ThinCellSpeed s3{3.0}, s4{3.0};
              const double made3 =
                  fv::closeCells(fv::Runs(fv::Run{0, n}), {h3, q3, r3}, h_min, area, nullptr, nullptr, t3, s3);
              ss::friction(law, fv::Runs(fv::Run{0, n}), h_min, 0.5, k, k, cs, sn, h3, q3, r3, bounds ? &b : nullptr,
                           &t3);
              double made4 = 0.0;
              ss::friction(law, fv::Runs(fv::Run{0, n}), h_min, 0.5, k, k, cs, sn, {h4, q4, r4},
                           ss::CellClosing{area, nullptr, s4, made4}, bounds ? &b : nullptr, &t4);
              EXPECT_EQ(std::memcmp(&made3, &made4, sizeof made3), 0);
              EXPECT_EQ(std::memcmp(&s3.bound, &s4.bound, sizeof s3.bound), 0) << s3.bound << " " << s4.bound;
              EXPECT_EQ(std::memcmp(h3.data(), h4.data(), n * sizeof(double)), 0);
              EXPECT_EQ(std::memcmp(q3.data(), q4.data(), n * sizeof(double)), 0);
              EXPECT_EQ(std::memcmp(r3.data(), r4.data(), n * sizeof(double)), 0);
              EXPECT_EQ(t3.cell_bounded, t4.cell_bounded);
              EXPECT_EQ(t3.steps, t4.steps);
            }
}

// A dam break over a sloping bed that dries and is bounded: stepped with the one pass and with the
// separate ones, with no source step (one pass takes all three) and with friction (the bounds
// follow it, apart), over the wet parts and over the whole mesh (whose balance closes the cells
// below the grid's rows), the runs agree bit for bit.
TEST(CellPasses, StepsWithOnePassAreTheStepsWithout) {
  const SwesGrid g =
      inConverterOrder(SwesGrid::make(12, 8, 12.0, 8.0, false, [](double x, double y) { return 0.08 * x + 0.01 * y; }));
  for (const bool friction : {false, true})
    for (const bool whole_mesh : {false, true}) {
      SCOPED_TRACE(std::string(friction ? "friction" : "no source step") + (whole_mesh ? ", whole mesh" : ""));
      ClosingModel one(g, true), apart(g, false);
      // (the balance closes the cells below the grid's rows in its steps over the whole mesh: on the
      // wet parts too, once the flood covers more than half of it)
      bool closed_in_balance = false;
      for (ClosingModel* m : {&one, &apart}) {
        for (std::uint64_t c = 0; c < m->h.size(); ++c) m->h[c] = c % 12 < 4 ? 1.5 : 0.0;
        m->run.fr_max = 1.1;
        m->run.v_max = 2.5;
        m->skip_dry_parts = !whole_mesh;
        if (friction) m->setFriction(mvSourceSteps::FrictionLaw::manning, 0.02, 0.02, 0.0);
        for (int k = 0; k < 60; ++k) {
          m->step();
          closed_in_balance |= m->closing.in_balance_done;
        }
      }
      EXPECT_TRUE(closed_in_balance);
      EXPECT_TRUE(one.closing.round_off);
      EXPECT_EQ(one.closing.velocity_bounds, !friction);
      EXPECT_FALSE(apart.closing.round_off);
      EXPECT_EQ(one.h, apart.h);
      EXPECT_EQ(one.q, apart.q);
      EXPECT_EQ(one.r, apart.r);
      EXPECT_EQ(one.t, apart.t);
      EXPECT_EQ(one.tally.clipped_volume, apart.tally.clipped_volume);
      EXPECT_GT(one.tally.velocity_bounds.cells, 0u);
      EXPECT_EQ(one.tally.velocity_bounds.cells, apart.tally.velocity_bounds.cells);
      EXPECT_EQ(one.tally.velocity_bounds.steps, apart.tally.velocity_bounds.steps);
      EXPECT_EQ(one.tally.velocity_bounds.fastest, apart.tally.velocity_bounds.fastest);
    }
}

// "limit_flux" after the balance that closes the cells below the grid's rows: a dam break over a
// flat bed with films ahead of it, in steps long enough to take cells below zero, is corrected in
// steps after the balance closed cells (the cells it balances again and the bound of the thin
// cells are then those of a pass over every cell) and in steps the balance leaves the closing for
// a while; step by step the run agrees bit for bit with the passes apart.
TEST(CellPasses, StepsWithTheCorrectionAfterTheBalanceClosingAreTheStepsWithout) {
  const SwesGrid g = inConverterOrder(SwesGrid::make(16, 6, 16.0, 6.0, false, [](double, double) { return 0.0; }));
  using Model = ClosingModelT<mvFlowModel::DivCorrPlace::afterBalance>;
  // the velocity bound far above the flood's or within it, films below h_min or above it
  struct Case {
    double v_max, h_min, film;
  };
  for (const Case& c : {Case{2.5, 1e-4, 2e-4}, Case{0.4, 0.02, 0.01}}) {
    SCOPED_TRACE(std::to_string(c.v_max) + " " + std::to_string(c.h_min) + " " + std::to_string(c.film));
    Model one(g, true), apart(g, false);
    int closed_in_balance = 0, corrected_after = 0;
    for (Model* m : {&one, &apart}) {
      for (std::uint64_t i = 0; i < m->h.size(); ++i) m->h[i] = i % 16 < 3 ? 2.0 : (i % 5 == 0 ? c.film : 0.0);
      m->run.h_min = c.h_min;
      m->numerics.div_corr = Model::DivCorr::limitFlux;
      m->run.cfl_max = 3.0;
      m->run.fr_max = 1.1;
      m->run.v_max = c.v_max;
      m->skip_dry_parts = false;
    }
    for (int k = 0; k < 120; ++k) {
      const std::uint64_t wait = one.closing.in_balance_wait;
      one.step();
      apart.step();
      closed_in_balance += one.closing.in_balance_done;
      // (a correction that undid the closing of the balance)
      corrected_after += wait == 0 && one.closing.in_balance_wait == 15 && !one.closing.in_balance_done;
      ASSERT_EQ(one.closing.thin_speed.bound, apart.closing.thin_speed.bound) << k;
      ASSERT_EQ(one.h, apart.h) << k;
      ASSERT_EQ(one.q, apart.q) << k;
      ASSERT_EQ(one.r, apart.r) << k;
    }
    // (the balance closes most cells: those no run closes are the first row and the cells at the
    // rows' ends)
    std::uint64_t not_below = 0;
    for (const fv::Run& run : one.closing.below_runs.rest) not_below += run.end - run.begin;
    EXPECT_LT(not_below, g.cell_nb / 2);
    EXPECT_GT(closed_in_balance, 0);
    EXPECT_GT(corrected_after, 0);
    EXPECT_TRUE(one.closing.round_off);
    EXPECT_EQ(one.t, apart.t);
    EXPECT_EQ(one.tally.clipped_volume, apart.tally.clipped_volume);
    EXPECT_EQ(one.tally.velocity_bounds.cells, apart.tally.velocity_bounds.cells);
    EXPECT_EQ(one.tally.velocity_bounds.steps, apart.tally.velocity_bounds.steps);
    EXPECT_EQ(one.tally.velocity_bounds.fastest, apart.tally.velocity_bounds.fastest);
  }
}

// The Courant step over the cells (taken two at a time) is the smallest candidate cell after cell:
// the first negative candidate to become the smallest is the one named, wherever it lies in a pair
// and in a last cell alone; sums that are not numbers or below eps as the cell-by-cell rule takes
// them; where the step reads the wet cells' sums alone, the sum of a cell not above h_min (the
// sweep may add to it) read as 0, in either lane and alone.
TEST(CellPasses, CourantStepIsTheSmallestCandidateCellAfterCell) {
  const double nan = std::nan(""), h_min = 1e-3;
  const struct {
    std::vector<double> area, sum, depth;
  } cases[] = {
      {{1.0, 2.0, 3.0, 4.0, 5.0}, {1.0, 8.0, 1.0, 2.0, 1.0}, {}},               // smallest in a pair's second lane
      {{1.0, 2.0, 3.0, 4.0, 0.5}, {1.0, 1.0, 1.0, 1.0, 9.0}, {}},               // in the last cell, alone
      {{2.0, -1.0, -3.0, 4.0, -2.0, 1.0}, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, {}},  // negative ones: the first named
      {{-1.0, -3.0, 2.0}, {2.0, 1.0, 1.0}, {}},              // both lanes negative, the second smaller
      {{1.0, 1.0, 1.0, 1.0}, {nan, 0.0, 1e-300, -4.0}, {}},  // sums floored at eps
      {{1e3, 1e3}, {1.0, 1.0}, {}},                          // none below dt_max
      // cells at or below h_min (or not a number) holding sums: read as 0, in a pair and alone
      {{1.0, 2.0, 3.0, 4.0, 5.0}, {90.0, 1.0, 1.0, 90.0, 90.0}, {h_min, 1.0, 1.0, 0.0, h_min}},
      {{1.0, 2.0, 3.0}, {1.0, 90.0, 1.0}, {1.0, nan, 1.0}},
      {{-1.0, 2.0, 3.0}, {9.0, 1.0, 1.0}, {0.0, 1.0, 1.0}},  // a negative candidate of a dry cell: its sum as 0
  };
  for (const auto& k : cases) {
    SwesGrid g;
    g.cell_area = k.area;
    g.finish();
    const std::vector<double> depth = k.depth.empty() ? std::vector<double>(k.area.size(), 1.0) : k.depth;
    // every sum as it is, and the wet cells' alone
    for (const bool wet_only : {false, true}) {
      std::uint64_t negative = 0;
      const double dt = fv::stepOfCourantSums(g.mesh(), wet_only ? &depth : nullptr, h_min, 0.9, 50.0, k.sum, negative);
      double want = 50.0;
      std::uint64_t want_negative = g.cell_nb;
      for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
        const double cand = k.area[c] / std::max(1e-16, !wet_only || depth[c] > h_min ? k.sum[c] : 0.0) * 0.9;
        if (cand < want) {
          want = cand;
          if (cand < 0.0 && want_negative == g.cell_nb) want_negative = c;
        }
      }
      EXPECT_EQ(dt, want) << wet_only;
      EXPECT_EQ(negative, want_negative) << wet_only;
    }
  }
}

// The step of the boundaries filling dry cells: each dry cell of a boundary edge sums its inflow
// edges' factor times speed from 0, whatever the Courant sums left in it (the sweep may add to a
// cell that is not wet), and is left at 0; a wet cell is no dry cell's.
TEST(CellPasses, DryInflowStepSumsTheInflowEdgesOfEachDryCellFrom0) {
  const double h_min = 1e-3;
  SwesGrid g;
  g.cell_area = {1.0, 1.0, 1.0};
  // two inflow edges at the dry cell 0, one at the dry cell 1, one at the wet cell 2
  g.edge_bnd_cell = {0, 1, 0, 2};
  g.finish();
  const std::vector<double> h = {h_min, 0.0, 0.5}, factor = {-0.5, 2.0, -1.5, 3.0}, speed = {1.0, 1.0, 2.0, 9.0};
  for (const double left : {0.0, 7.0}) {
    std::vector<double> S = {left, left, left};
    const double dt = fv::dryInflowTimeStep(g.mesh(), h, h_min, factor, speed, 0.5, 10.0, S);
    // cell 0: 0.5 x 1 + 1.5 x 2 = 3.5, cell 1: 2 x 1 = 2
    EXPECT_EQ(dt, 0.5 / 3.5);
    EXPECT_EQ(S[0], 0.0);
    EXPECT_EQ(S[1], 0.0);
    EXPECT_EQ(S[2], left);
  }
}

// A cell that thins below h_min in a run that had none keeps its discharge no faster than the
// fastest wet water of the pass before: |u| of the fastest wet cell plus sqrt(g h) of the deepest.
// (The bound was formed only by a pass after one that met a thin cell, so the first two passes
// to meet one took a bound of long before, or 0, which emptied its discharge.) Every pass that
// bounds the thin cells alike.
TEST(CellPasses, ThinCellTakesTheBoundOfThePassBefore) {
  const double h_min = 1e-4, g = 9.81;
  enum Pass { closing, closing_with_bounds, clipping, thin_cells_alone };
  for (const Pass p : {closing, closing_with_bounds, clipping, thin_cells_alone}) {
    SCOPED_TRACE(static_cast<int>(p));
    // wet cells, the fastest at 2 m/s and the deepest 1.2 m deep (an odd count: a pair and one)
    std::vector<double> h = {1.0, 0.5, 1.2, 0.3, 0.8}, q = {2.0, 0.5, -0.6, 0.0, 0.4}, r = {0.0, 0.2, 0.0, 0.3, 0.0};
    const std::vector<double> area(h.size(), 1.0);
    fv::ThinCellSpeed thin;
    fv::VelocityBoundTally tally;
    tally.sizeFor(h.size());
    const fv::VelocityBounds bounds(h_min, 100.0, 100.0);
    const auto pass = [&] {
      switch (p) {
        case closing:
          fv::closeCells(h.size(), {h, q, r}, h_min, area, nullptr, nullptr, tally, thin);
          break;
        case closing_with_bounds:
          fv::closeCells(h.size(), {h, q, r}, h_min, area, nullptr, &bounds, tally, thin);
          break;
        case clipping:
          fv::clipNegativeDepthsAndDryCells(h.size(), {h, q, r}, h_min, area, nullptr, thin);
          break;
        case thin_cells_alone:
          fv::boundThinCellDischarges(h.size(), {h, q, r}, h_min, thin);
          break;
      }
    };
    pass();
    const double bound = 2.0 + std::sqrt(g * 1.2);
    EXPECT_DOUBLE_EQ(thin.bound, bound);
    // the fourth cell thins to 1e-6 m running at 50 m/s, another at 1 m/s
    h[3] = 1e-6, q[3] = 0.0, r[3] = 50e-6;
    h[1] = 5e-5, q[1] = 5e-5, r[1] = 0.0;
    pass();
    EXPECT_NEAR(r[3], bound * 1e-6, 1e-15);
    EXPECT_EQ(q[3], 0.0);
    EXPECT_EQ(q[1], 5e-5);
  }
}
