// The shared layer of the flow models, against values worked out by hand: balance factors (with
// and without a porosity), the CFL step, the alignment of steps on map times, the velocity
// bounds; and the shared time loop refusing a step that does not move the time on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analytic.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvStorageSchedule.h"

namespace fv = mvFiniteVolume;

namespace {

struct Factors {
  std::vector<double> b[7], i[14];
  mvModelViews::BalanceFactors view() { return {{b[0]}, {i[0], i[1]}}; }
  mvModelViews::FactorTable table() {
    return {{b[0], b[1], b[2], b[3], b[4], b[5], b[6]},
            {i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13]}};
  }
};

// Two cells of areas 2 (left) and 4 (right) sharing an edge of length 1 with normal (1, 0);
// the left cell also has a boundary edge of length 2 with inward normal (0, 1).
SwesGrid twoCells() {
  SwesGrid g;
  g.cell_area = {2.0, 4.0};
  g.edge_bnd_cell = {0};
  g.edge_bnd_length = {2.0};
  g.edge_bnd_norm_x = {0.0};
  g.edge_bnd_norm_y = {1.0};
  g.edge_int_cell_l = {0};
  g.edge_int_cell_r = {1};
  g.edge_int_length = {1.0};
  g.edge_int_norm_x = {1.0};
  g.edge_int_norm_y = {0.0};
  g.finish();
  return g;
}

}  // namespace

TEST(FlowLayer, BalanceFactorExamples) {
  const SwesGrid g = twoCells();
  Factors f;
  fv::edgeFactors(g.mesh(), {}, f.view());
  fv::edgeFactorTable(g.mesh(), f.table());
  // boundary: e = 2 / 2 = 1; fact_1_F1, fact_2_F2, fact_2_F3, fact_2_S2, fact_3_F2, fact_3_F3, fact_3_S2
  const double bnd[7] = {1, 0, -1, 0, 1, 0, 1};
  for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(f.b[k][0] == 0 ? 0 : f.b[k][0], bnd[k]) << k;
  // internal: eL = 1/2, eR = 1/4, in the order _L, _R of each factor
  const double in[14] = {-0.5, 0.25, -0.5, 0.25, 0, 0, 0.5, 0.25, 0, 0, -0.5, 0.25, 0, 0};
  for (int k = 0; k < 14; ++k) EXPECT_DOUBLE_EQ(f.i[k][0] == 0 ? 0 : f.i[k][0], in[k]) << k;

  // a porosity of 0.5 doubles the factors of its side; one at or below phi_min zeroes them
  const std::vector<double> phi = {0.5, 0.0};
  Factors p;
  fv::edgeFactors(g.mesh(), {&phi, 1e-16}, p.view());
  EXPECT_DOUBLE_EQ(p.b[0][0], 2.0);
  EXPECT_DOUBLE_EQ(p.i[0][0], -1.0);
  EXPECT_DOUBLE_EQ(p.i[1][0], 0.0);
}

TEST(FlowLayer, BalanceFormsTheTabledProductsExactly) {
  // The balance multiplies the side factors by the normal itself: its increments must be, bit for
  // bit, those of the products in the log tables (the factors as stored before), with a porosity
  // and on oblique edges, where the products round.
  SwesGrid g;
  g.cell_area = {0.7, 1.3};
  g.edge_bnd_cell = {0, 1};
  g.edge_bnd_length = {0.3, 1.1};
  g.edge_bnd_norm_x = {0.28, -0.6};
  g.edge_bnd_norm_y = {0.96, 0.8};
  g.edge_int_cell_l = {0};
  g.edge_int_cell_r = {1};
  g.edge_int_length = {0.9};
  g.edge_int_norm_x = {1.0 / 3.0};
  g.edge_int_norm_y = {std::sqrt(8.0) / 3.0};
  g.finish();
  const std::vector<double> phi = {0.45, 0.9};
  Factors f;
  fv::edgeFactors(g.mesh(), {&phi, 1e-16}, f.view());
  fv::edgeFactorTable(g.mesh(), f.table());
  std::vector<double> bF1 = {0.3, -1.7}, bF2 = {2.1, 0.2}, bF3 = {-0.9, 1.3}, bS2 = {0.11, -0.4};
  std::vector<double> iF1 = {1.9}, iF2 = {-0.7}, iF3 = {0.35}, iSL = {0.21}, iSR = {-0.17};
  std::vector<double> h = {1.0, 2.0}, q = {0.1, -0.2}, r = {0.3, 0.05};
  const double dt = 0.037;
  std::vector<double> he = h, qe = q, re = r;
  for (std::size_t e = 0; e < 2; ++e) {
    const std::uint64_t c = g.edge_bnd_cell[e];
    he[c] += f.b[0][e] * bF1[e] * dt;
    qe[c] += (f.b[1][e] * bF2[e] + f.b[3][e] * bS2[e] + f.b[2][e] * bF3[e]) * dt;
    re[c] += (f.b[4][e] * bF2[e] + f.b[6][e] * bS2[e] + f.b[5][e] * bF3[e]) * dt;
  }
  he[0] += f.i[0][0] * iF1[0] * dt;
  he[1] += f.i[1][0] * iF1[0] * dt;
  qe[0] += (f.i[2][0] * iF2[0] + f.i[6][0] * iSL[0] + f.i[4][0] * iF3[0]) * dt;
  qe[1] += (f.i[3][0] * iF2[0] + f.i[7][0] * iSR[0] + f.i[5][0] * iF3[0]) * dt;
  re[0] += (f.i[8][0] * iF2[0] + f.i[12][0] * iSL[0] + f.i[10][0] * iF3[0]) * dt;
  re[1] += (f.i[9][0] * iF2[0] + f.i[13][0] * iSR[0] + f.i[11][0] * iF3[0]) * dt;
  fv::balance(g.mesh(), {{bF1, bF2, bF3, bS2}, {iF1, iF2, iF3, iSL, iSR}}, f.view(), dt, {h, q, r});
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(h[c], he[c]) << c;
    EXPECT_EQ(q[c], qe[c]) << c;
    EXPECT_EQ(r[c], re[c]) << c;
  }
}

TEST(FlowLayer, TimeStepSums) {
  // a wet cell beside a dry one: only the wet cell collects the shared edge
  const SwesGrid g = twoCells();
  const std::vector<double> no_boundary_speed = {0.0}, speed = {4.0};
  std::vector<double> h = {1.0, 0.0}, S(2);
  std::uint64_t neg;
  double dt = fv::cflTimeStep(g.mesh(), h, no_boundary_speed, speed, 1e-4, 0.5, 100.0, S, neg);
  EXPECT_DOUBLE_EQ(S[0], 4.0);
  EXPECT_DOUBLE_EQ(S[1], 0.0);
  EXPECT_DOUBLE_EQ(dt, 2.0 / 4.0 * 0.5);
  // all dry: dt_max
  h = {0.0, 0.0};
  dt = fv::cflTimeStep(g.mesh(), h, no_boundary_speed, speed, 1e-4, 0.5, 100.0, S, neg);
  EXPECT_DOUBLE_EQ(dt, 100.0);
  EXPECT_EQ(neg, 2u);
}

TEST(FlowLayer, TimeStepAlignmentExamples) {
  struct Case {
    double t, dt, dt_map, t_max, expected;
    bool aligned;
  };
  const Case cases[] = {
      {95, 10, 100, 1e9, 5 + 1e-10, true},    // ends just after the map time 100
      {0, 250, 100, 1e9, 200 + 1e-10, true},  // stops after the last map time it reaches
      {95, 10, 100, 98, 3, false},            // t_max overrides the alignment
      {10, 5, 100, 1e9, 5, false},            // no map time within the step
      {95, 10, 0, 1e9, 10, false},            // dt_map 0, negative or tiny: no alignment
      {95, 10, -1, 1e9, 10, false},
      {95, 10, 1e-17, 1e9, 10, false},
      // a step from a time written as a multiple (0.7 / 0.1 rounds below 7) has no map time
      // ahead within it to be aligned on
      {0.7, 0.02, 0.1, 1e9, 0.02, false},
  };
  for (const Case& c : cases) {
    mvStorageSchedule schedule;
    const double dt = schedule.alignStep(c.t, c.dt, c.dt_map, c.t_max);
    EXPECT_DOUBLE_EQ(dt, c.expected) << c.t << " " << c.dt;
    EXPECT_EQ(schedule.onMapTime(), c.aligned) << c.t << " " << c.dt;
  }
}

TEST(FlowLayer, StoreDecisionFollowsTheAlignment) {
  // a step aligned on the map time 100 stores it even when the clock's rounding missed it ...
  mvStorageSchedule s;
  s.alignStep(95, 10, 100, 1e9);
  bool store = false;
  s.decide(100 + 1e-10, 100, store);
  EXPECT_TRUE(store);
  // ... and the next step, which the clock sees crossing 100 again, does not store it twice
  s.alignStep(100 + 1e-10, 1, 100, 1e9);
  store = true;
  s.decide(101, 100, store);
  EXPECT_FALSE(store);
  // a step cut at t_max on its way to a map time does not claim it: the next one may store it
  mvStorageSchedule cut;
  cut.alignStep(95, 10, 100, 98);
  store = true;
  cut.decide(98, 100, store);
  EXPECT_TRUE(store);
  // a correction that shortened the aligned step gives the map time up
  mvStorageSchedule shortened;
  shortened.alignStep(95, 10, 100, 1e9);
  shortened.stepShortened();
  store = false;
  shortened.decide(97, 100, store);
  EXPECT_FALSE(store);
}

TEST(FlowLayer, AlignedStepsAlwaysAdvanceAtLargeTimes) {
  // at t ~ 1e7 s, 1e-10 s is below the resolution of t: every step must still move forward
  const double dt_map = 0.7;
  const double t0 = 9999999.3;
  double t = t0;
  mvStorageSchedule schedule;
  int maps = 0;
  for (int k = 0; k < 2000; ++k) {
    const double dt = schedule.alignStep(t, 0.25, dt_map, 1e12);
    const double next = t + dt;
    ASSERT_GT(next, t) << "step " << k;
    if (schedule.onMapTime()) ++maps;
    t = next;
  }
  // every map time passed is aligned on exactly once
  const double passed = std::floor(t / dt_map) - std::floor(t0 / dt_map);
  EXPECT_NEAR(maps, passed, 1);
  EXPECT_GT(maps, 500);
}

TEST(FlowLayer, VelocityLimits) {
  using analytic::g;
  // depth exactly h_min: untouched; wet with zero discharge: untouched; Froude twice the bound: halved
  std::vector<double> h = {0.1, 1.0, 1.0, 4.0};
  std::vector<double> q = {50.0, 0.0, 2.0 * std::sqrt(g) * 0.6, 0.0};
  std::vector<double> r = {50.0, 0.0, 0.0, 4.0 * 30.0};
  fv::VelocityBoundTally tally;
  tally.sizeFor(4);
  fv::correctVelocity(4, {h, q, r}, 0.1, 1.0, 1e9, tally);
  EXPECT_EQ(q[0], 50.0);
  EXPECT_EQ(q[1], 0.0);
  EXPECT_EQ(tally.cells, 2u);  // cell 2 at Froude 1.2, cell 3 at Froude 4.8
  EXPECT_EQ(tally.steps, 1u);
  fv::correctVelocity(4, {h, q, r}, 0.1, 0.6, 1e9, tally);
  EXPECT_NEAR(q[2], std::sqrt(g) * 0.6, 1e-12);
  // the tally counts each cell once and each step that bounded any cell; it keeps the fastest
  // speed it scaled down (cell 3's 30 m/s) and what that became
  EXPECT_EQ(tally.cells, 2u);
  EXPECT_EQ(tally.steps, 2u);
  EXPECT_EQ(tally.fastest_cell, 3u);
  EXPECT_NEAR(tally.fastest, 30.0, 1e-12);
  EXPECT_NEAR(tally.fastest_bounded, std::sqrt(g * 4.0), 1e-12);
  // a step that bounds nothing is not counted
  fv::correctVelocity(4, {h, q, r}, 0.1, 10.0, 1e9, tally);
  EXPECT_EQ(tally.steps, 2u);
  // speed bound: 30 m/s against v_max 10 gives a third
  std::vector<double> h2 = {4.0}, q2 = {0.0}, r2 = {120.0};
  fv::VelocityBoundTally one;
  one.sizeFor(1);
  fv::correctVelocity(1, {h2, q2, r2}, 0.1, 100.0, 10.0, one);
  EXPECT_NEAR(r2[0], 40.0, 1e-12);
  EXPECT_NEAR(one.fastest_bounded, 10.0, 1e-12);
}

// The bounds scale exactly the cells the plain rule (norm, two roots, divisions, k > 1) scales,
// by the same factor, bit for bit: discharges stepped ulp by ulp across each bound, in several
// directions, at depths down to where the squares leave the normal range, and discharges that
// are not numbers or infinite.
TEST(FlowLayer, VelocityLimitsMatchThePlainRuleBitForBit) {
  const double g = 9.81;
  std::vector<std::uint8_t> bounded;  // the plain rule's own record of the cells it scaled
  auto plain = [&](std::vector<double>& h, std::vector<double>& q, std::vector<double>& r, double h_min, double fr_max,
                   double v_max, fv::VelocityBoundTally& t) {
    bool acted = false;
    for (std::size_t i = 0; i < h.size(); ++i) {
      if (!(h[i] > h_min)) continue;
      const double sn = std::sqrt(q[i] * q[i] + r[i] * r[i]);
      const double kf = sn / std::sqrt(g * h[i]) / h[i] / fr_max;
      const double kv = sn / (h[i] * v_max);
      const double k = kf > kv ? kf : kv;
      if (k > 1.0) {
        q[i] = q[i] / k;
        r[i] = r[i] / k;
        acted = true;
        if (bounded[i] == 0) {
          bounded[i] = 1;
          ++t.cells;
        }
        if (sn / h[i] > t.fastest) {
          t.fastest = sn / h[i];
          t.fastest_bounded = sn / h[i] / k;
          t.fastest_cell = i;
        }
      }
    }
    if (acted) ++t.steps;
  };
  struct Bounds {
    double h_min, fr_max, v_max;
  };
  const Bounds table[] = {{1e-4, 1.0, 20.0}, {1e-4, 0.7, 3.0}, {0.0, 2.5, 1e9}, {0.0, 1e9, 0.4}, {1e-16, 1e-3, 1e-3}};
  const double depths[] = {1e-160, 1e-110, 1e-106, 1e-100, 1e-12, 1e-4 * (1.0 + 1e-15), 3e-3, 0.37, 2.0, 50.0, 4e3};
  const double angles[] = {0.0, 0.3, 1.5707963267948966, 2.2, 3.141592653589793, 4.0, 5.9};
  for (const Bounds& b : table) {
    std::vector<double> h, q, r;
    for (const double d : depths) {
      for (const double limit : {std::sqrt(g * d) * d * b.fr_max, d * b.v_max}) {
        for (const double a : angles) {
          double s = limit;
          for (int k = 0; k < 24; ++k) s = std::nextafter(s, 0.0);
          for (int k = 0; k < 48; ++k, s = std::nextafter(s, 1e300)) {
            h.push_back(d);
            q.push_back(s * std::cos(a));
            r.push_back(s * std::sin(a));
          }
          for (const double f : {0.0, 0.5, 1.0 - 1e-11, 1.0 + 1e-11, 2.0, 1e200}) {
            h.push_back(d);
            q.push_back(limit * f * std::cos(a));
            r.push_back(limit * f * std::sin(a));
          }
        }
      }
      for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        h.push_back(d);
        q.push_back(v);
        r.push_back(1.0);
      }
    }
    std::vector<double> q_ref = q, r_ref = r;
    fv::VelocityBoundTally tally, tally_ref;
    tally.sizeFor(h.size());
    tally_ref.sizeFor(h.size());
    bounded.assign(h.size(), 0);
    fv::correctVelocity(h.size(), {h, q, r}, b.h_min, b.fr_max, b.v_max, tally);
    plain(h, q_ref, r_ref, b.h_min, b.fr_max, b.v_max, tally_ref);
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    std::size_t differing = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
      if (!same(q[i], q_ref[i]) || !same(r[i], r_ref[i])) ++differing;
    EXPECT_EQ(differing, 0u) << "fr_max " << b.fr_max << " v_max " << b.v_max;
    for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(tally.bounded(i), bounded[i] != 0) << i;
    EXPECT_EQ(tally.cells, tally_ref.cells);
    EXPECT_GT(tally.cells, 0u);
    EXPECT_EQ(tally.steps, tally_ref.steps);
    EXPECT_EQ(tally.fastest_cell, tally_ref.fastest_cell);
    EXPECT_TRUE(same(tally.fastest, tally_ref.fastest));
    EXPECT_TRUE(same(tally.fastest_bounded, tally_ref.fastest_bounded));
  }
}
