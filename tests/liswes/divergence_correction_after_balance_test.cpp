// The correction after the balance on a row of cells: the worked examples of both kinds, the
// volume they keep, and the cells that must not limit the step (dry, going from dry to dry, not
// a number).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvDivergenceCorrectionAfterBalance.h"
#include "murvSolver/models/common/mvFiniteVolume.h"

namespace DC = mvDivergenceCorrection;

namespace {

// n cells of unit area in a row, internal edge i between cells i and i + 1 (positive flux to the
// right), and one boundary edge on the right of the last cell (positive flux into the domain).
struct Row {
  std::uint64_t n, edge_bnd_nb = 1, edge_int_nb;
  std::vector<mvIndex> bnd_off, bnd_idx, int_off, int_idx, cell_l, cell_r, no_index;
  std::vector<double> no_value;
  std::vector<double> bF1, bF2, bF3, bS2, F1, F2, F3, S2L, S2R;
  std::vector<double> h, q, r, h_old, q_old, r_old;
  double dt = 1.0;
  int balances = 0;
  DC::FluxLimitWork work;

  explicit Row(std::uint64_t cells) : n(cells), edge_int_nb(cells - 1) {
    bnd_off.assign(n + 1, 0);
    bnd_off[n] = 1;
    bnd_idx = {0};
    int_off.push_back(0);
    for (std::uint64_t c = 0; c < n; ++c) {
      if (c > 0) int_idx.push_back(c - 1);
      if (c + 1 < n) {
        int_idx.push_back(c);
        cell_l.push_back(c);
        cell_r.push_back(c + 1);
      }
      int_off.push_back(int_idx.size());
    }
    for (auto* v : {&bF1, &bF2, &bF3, &bS2}) v->assign(1, 0.0);
    for (auto* v : {&F1, &F2, &F3, &S2L, &S2R}) v->assign(n - 1, 0.0);
    for (auto* v : {&h, &q, &r}) v->assign(n, 0.0);
  }
  // the per-cell edge lists and the internal edges' cells are all the correction reads of the
  // mesh (no neighbour list: the cell across an edge is the other of its cells)
  mvModelViews::Mesh edges() const {
    return {n,       edge_bnd_nb, edge_int_nb, no_value, no_value, no_value, no_value, bnd_off,
            bnd_idx, int_off,     int_idx,     no_index, no_index, no_value, no_value, no_value,
            cell_l,  cell_r,      no_value,    no_value, no_value, no_value, no_value};
  }
  mvModelViews::Fluxes fluxes() { return {{bF1, bF2, bF3, bS2}, {F1, F2, F3, S2L, S2R}}; }
  DC::CellStates states() { return {h, q, r}; }
  DC::KeptStates kept() const { return {h_old, q_old, r_old}; }
  // the mass balance (the momentum follows F2 the same way), then the round-off clean-up
  void balance() {
    ++balances;
    h[n - 1] += bF1[0] * dt;
    q[n - 1] += bF2[0] * dt;
    for (std::uint64_t e = 0; e + 1 < n; ++e) {
      h[e] -= F1[e] * dt;
      h[e + 1] += F1[e] * dt;
      q[e] -= F2[e] * dt;
      q[e + 1] += F2[e] * dt;
    }
    for (std::uint64_t c = 0; c < n; ++c) {
      if (std::fabs(h[c]) < 1e-16) h[c] = 0.0;
      if (std::fabs(q[c]) < 1e-16) q[c] = 0.0;
    }
  }
  // the same for the listed cells alone, each adding its terms in the order balance() does
  void balanceCells(const std::vector<mvIndex>& cells) {
    ++balances;
    for (const mvIndex c : cells) {
      if (c == n - 1) {
        h[c] += bF1[0] * dt;
        q[c] += bF2[0] * dt;
      }
      if (c > 0) {
        h[c] += F1[c - 1] * dt;
        q[c] += F2[c - 1] * dt;
      }
      if (c + 1 < n) {
        h[c] -= F1[c] * dt;
        q[c] -= F2[c] * dt;
      }
      if (std::fabs(h[c]) < 1e-16) h[c] = 0.0;
      if (std::fabs(q[c]) < 1e-16) q[c] = 0.0;
    }
  }
  void keepAndBalance() {
    DC::keepStates(states(), h_old, q_old, r_old);
    balance();
  }
  // the passes run; `outcome` keeps the rest
  DC::FluxLimitOutcome outcome;
  std::uint64_t limitFlux(std::uint64_t n_it) {
    outcome = DC::limitFluxesAfterBalance(edges(), n_it, fluxes(), kept(), states(), work,
                                          [this](const std::vector<mvIndex>& cells) { balanceCells(cells); });
    return outcome.passes;
  }
  // volume in the cells plus what has left through the boundary
  double volume() const { return std::accumulate(h.begin(), h.end(), 0.0); }
};

// "limit_flux" after the balance as full passes: every cell below zero scaled in index order (a
// neighbour below zero scaled before it gives its held pressure its own ratio), then the whole
// mesh set back and balanced again. What the kernel must give, bit for bit.
std::uint64_t limitFluxesInFullPasses(const mvModelViews::Mesh& m, std::uint64_t n_it, const mvModelViews::Fluxes& flux,
                                      const mvModelViews::BalanceFactors& f, double dt, const DC::KeptStates& kept,
                                      DC::CellStates now, const DC::RestPressure& rest) {
  for (std::uint64_t pass = 1;; ++pass) {
    std::uint64_t corrected = 0;
    for (std::uint64_t i = 0; i < m.cell_nb; ++i) {
      if (!(now.h[i] < 0.0)) continue;
      const auto scaled = [&](std::uint64_t j) {
        return j < i && now.h[j] < 0.0 ? DC::keptDepthRatio(kept.h[j], now.h[j]) : 1.0;
      };
      DC::scaleCellFluxes(m, flux, i, DC::keptDepthRatio(kept.h[i], now.h[i]), true, rest, scaled);
      ++corrected;
    }
    DC::restoreStates(m.cell_nb, kept, now);
    mvFiniteVolume::balance(m, flux, f, dt, now);
    for (double& h : now.h)
      if (h < 0.0 && h >= -DC::rounding_depth) h = 0.0;
    if (pass > n_it || corrected == 0) return pass;
  }
}

}  // namespace

// Each pass balances again only the cells whose fluxes it scaled, each from its kept state with
// its edges in the order of the whole balance: states, fluxes and pass count are those of full
// passes, bit for bit, on triangles of uneven areas (so that the rounding differs from cell to
// cell) at a wet/dry front, with pass limits that cut the correction short.
TEST(DivergenceCorrectionAfterBalance, LimitFluxBalancesChangedCellsAsFullPassesWould) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  SwesGrid g = SwesGrid::make(10, 8, 10.0, 8.0, true, [](double, double) { return 0.0; });
  for (double& a : g.cell_area) a = 0.25 + 0.75 * u(rng);
  std::vector<double> fb, fl, fr;
  const mvModelViews::BalanceFactors f{{fb}, {fl, fr}};
  mvFiniteVolume::edgeFactors(g.mesh(), {}, f);
  const std::uint64_t n = g.cell_nb;
  DC::FluxLimitWork work;
  std::uint64_t most_passes = 0, round_off_below_zero = 0;
  for (int round = 0; round < 30; ++round) {
    std::vector<double> h_old(n), q_old(n), r_old(n);
    for (std::uint64_t c = 0; c < n; ++c) {
      h_old[c] = u(rng) < 0.3 ? 0.0 : 0.5 * u(rng);
      q_old[c] = u(rng) - 0.5;
      r_old[c] = u(rng) - 0.5;
    }
    std::vector<double> F[9];
    for (int k = 0; k < 9; ++k) {
      F[k].resize(k < 4 ? g.edge_bnd_nb : g.edge_int_nb);
      for (double& x : F[k]) x = (u(rng) - 0.5) * (k == 4 && u(rng) < 0.5 ? 2.0 : 0.3);
    }
    // some cells emptied to round-off: their edges pass a few 1e-17 (either sign)
    for (std::uint64_t c = 0; c < n; c += 7) {
      h_old[c] = 0.0;
      q_old[c] = 0.0;
      for (std::uint64_t k = g.cell_edges_int_offset[c]; k < g.cell_edges_int_offset[c + 1]; ++k) {
        F[4][g.cell_edges_int[k]] = (u(rng) - 0.5) * 4e-17;
        F[5][g.cell_edges_int[k]] = (u(rng) - 0.5) * 4e-17;
      }
      for (std::uint64_t k = g.cell_edges_bnd_offset[c]; k < g.cell_edges_bnd_offset[c + 1]; ++k)
        F[0][g.cell_edges_bnd[k]] = 0.0;
    }
    const double dt = 0.4;
    const DC::RestPressure rest{h_old.data(), nullptr};
    // The balance may leave its round-off to the pass after the correction (closeCells, which
    // clears it, clips and bounds the thin cells): the states, the fluxes, the passes, the water
    // clipped and the thin cells' next bound are those of the balance that clears it, then the
    // correction, then the clipping, to the bit.
    {
      std::vector<double> hs[2] = {h_old, h_old}, qs[2] = {q_old, q_old}, rs[2] = {r_old, r_old}, G[2][9];
      double made[2];
      std::uint64_t passes[2];
      mvFiniteVolume::ThinCellSpeed thin[2] = {{0.7}, {0.7}};
      for (int way = 0; way < 2; ++way) {
        for (int k = 0; k < 9; ++k) G[way][k] = F[k];
        const mvModelViews::Fluxes fw{{G[way][0], G[way][1], G[way][2], G[way][3]},
                                      {G[way][4], G[way][5], G[way][6], G[way][7], G[way][8]}};
        const DC::CellStates now{hs[way], qs[way], rs[way]};
        mvFiniteVolume::balance(g.mesh(), fw, f, dt, now, way == 0);
        if (way == 1)
          for (const double d : hs[1]) round_off_below_zero += d < 0.0 && d > -1e-16 ? 1 : 0;
        passes[way] = DC::limitFluxesAfterBalance(
                          g.mesh(), 1000, fw, {h_old, q_old, r_old}, now, work,
                          [&](const std::vector<mvIndex>& cells) {
                            mvFiniteVolume::balanceCells(g.mesh(), fw, f, dt, now, cells);
                          },
                          rest)
                          .passes;
        mvFiniteVolume::VelocityBoundTally tally;
        made[way] = way == 0
                        ? mvFiniteVolume::clipNegativeDepthsAndDryCells(n, now, 0.01, g.cell_area, nullptr, thin[way])
                        : mvFiniteVolume::closeCells(n, now, 0.01, g.cell_area, nullptr, nullptr, tally, thin[way]);
      }
      const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
      };
      EXPECT_TRUE(same(hs[0], hs[1]) && same(qs[0], qs[1]) && same(rs[0], rs[1])) << round;
      for (int k = 0; k < 9; ++k) EXPECT_TRUE(same(G[0][k], G[1][k])) << round << " " << k;
      EXPECT_EQ(passes[0], passes[1]) << round;
      EXPECT_EQ(made[0], made[1]) << round;
      EXPECT_EQ(thin[0].bound, thin[1].bound) << round;
    }
    std::vector<double> h = h_old, q = q_old, r = r_old;
    const mvModelViews::Fluxes flux{{F[0], F[1], F[2], F[3]}, {F[4], F[5], F[6], F[7], F[8]}};
    mvFiniteVolume::balance(g.mesh(), flux, f, dt, {h, q, r});
    // the balance of every cell, listed, is the whole balance
    {
      std::vector<double> hc = h_old, qc = q_old, rc = r_old;
      std::vector<mvIndex> all(n);
      std::iota(all.begin(), all.end(), 0);
      mvFiniteVolume::balanceCells(g.mesh(), flux, f, dt, {hc, qc, rc}, all);
      ASSERT_EQ(hc, h);
      ASSERT_EQ(qc, q);
      ASSERT_EQ(rc, r);
    }
    std::vector<double> he = h, qe = q, re = r;
    std::vector<double> Fe[9];
    for (int k = 0; k < 9; ++k) Fe[k] = F[k];
    const mvModelViews::Fluxes expected_flux{{Fe[0], Fe[1], Fe[2], Fe[3]}, {Fe[4], Fe[5], Fe[6], Fe[7], Fe[8]}};
    const std::uint64_t n_it = round % 3 == 0 ? 2 : 1000;
    const DC::KeptStates kept{h_old, q_old, r_old};
    const std::uint64_t expected_passes =
        limitFluxesInFullPasses(g.mesh(), n_it, expected_flux, f, dt, kept, {he, qe, re}, rest);
    const std::uint64_t passes = DC::limitFluxesAfterBalance(
                                     g.mesh(), n_it, flux, kept, {h, q, r}, work,
                                     [&](const std::vector<mvIndex>& cells) {
                                       mvFiniteVolume::balanceCells(g.mesh(), flux, f, dt, {h, q, r}, cells);
                                     },
                                     rest)
                                     .passes;
    ASSERT_EQ(passes, expected_passes) << round;
    EXPECT_EQ(h, he) << round;
    EXPECT_EQ(q, qe) << round;
    EXPECT_EQ(r, re) << round;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(F[k], Fe[k]) << round << " " << k;
    most_passes = std::max(most_passes, passes);
  }
  EXPECT_GE(most_passes, 4u);
  EXPECT_GE(round_off_below_zero, 10u);
}

TEST(DivergenceCorrectionAfterBalance, LimitFluxWithoutNegativeCellMakesOnePass) {
  Row row(3);
  row.h = {1.0, 1.0, 1.0};
  row.F1 = {0.3, 0.2};
  row.keepAndBalance();
  const std::vector<double> balanced = row.h;
  EXPECT_EQ(row.limitFlux(10), 1u);
  EXPECT_EQ(row.h, balanced);
}

// One cell emptied with its neighbours wet: after the first pass it holds exactly nothing, the
// neighbours received correspondingly less, and a second pass ends the correction.
TEST(DivergenceCorrectionAfterBalance, LimitFluxEmptiesTheCellExactly) {
  Row row(3);
  row.h = {0.5, 0.2, 0.5};
  row.q = {0.1, 0.1, 0.1};
  row.F1 = {0.1, 0.5};  // the middle cell receives 0.1 from the left and loses 0.5 to the right
  row.F2 = {0.05, 0.05};
  row.keepAndBalance();
  ASSERT_LT(row.h[1], 0.0);
  const double ratio = 0.2 / (0.2 - row.h[1]);
  EXPECT_EQ(row.limitFlux(10), 2u);
  EXPECT_EQ(row.h[1], 0.0);
  // an inflow edge of the corrected cell is scaled like its outflow edges
  EXPECT_DOUBLE_EQ(row.F1[0], 0.1 * ratio);
  EXPECT_DOUBLE_EQ(row.F1[1], 0.5 * ratio);
  EXPECT_DOUBLE_EQ(row.h[0], 0.5 - 0.1 * ratio);
  EXPECT_DOUBLE_EQ(row.h[2], 0.5 + 0.5 * ratio);
  EXPECT_NEAR(row.volume(), 1.2, 1e-15);
}

// A cell fed by a boundary that drains faster than it is fed: its internal edges are scaled, what
// the boundary lets in is not, and the cell ends with what the inflow brought after it would have
// emptied; the volume is the kept one plus the whole inflow.
TEST(DivergenceCorrectionAfterBalance, LimitFluxKeepsWhatABoundaryLetsIn) {
  Row row(2);
  row.h = {0.1, 0.1};
  row.F1 = {-0.5};  // the right cell loses 0.5 to the left one
  row.bF1 = {0.2};  // and the boundary lets 0.2 into it
  row.keepAndBalance();
  ASSERT_LT(row.h[1], 0.0);
  const double ratio = 0.1 / (0.1 - row.h[1]);
  EXPECT_EQ(row.limitFlux(10), 2u);
  EXPECT_EQ(row.bF1[0], 0.2);
  EXPECT_DOUBLE_EQ(row.F1[0], -0.5 * ratio);
  EXPECT_DOUBLE_EQ(row.h[1], 0.2 * (1.0 - ratio));
  EXPECT_NEAR(row.volume(), 0.2 + 0.2 * row.dt, 1e-15);
}

// Where the balance of the emptied cell rounds below zero (-1.1e-16 here, every pass again), the
// cell still ends at exactly zero after the first pass, and the second pass ends the correction:
// a depth left below zero would stop a run with the negative-depth detection on.
TEST(DivergenceCorrectionAfterBalance, LimitFluxEmptiesTheCellExactlyThroughRounding) {
  Row row(3);
  row.h = {1.0, 0.3, 1.0};
  row.F1 = {0.76, 1.19};
  row.keepAndBalance();
  ASSERT_LT(row.h[1], 0.0);
  EXPECT_EQ(row.limitFlux(10), 2u);
  EXPECT_EQ(row.h[1], 0.0);
  EXPECT_NEAR(row.volume(), 2.3, 1e-15);
}

// A row draining through its right end, the flux into each cell being just what keeps it
// positive: correcting one cell starves the next, so every pass finds a new negative cell; with
// n_it_div_max 2 exactly three passes run, and the volume is kept whatever happens.
TEST(DivergenceCorrectionAfterBalance, LimitFluxRunsPassLimitPlusOne) {
  Row row(5);
  row.h = {0.1, 0.1, 0.1, 0.1, 0.1};
  row.F1 = {0.2, 0.25, 0.3, 0.35};
  row.bF1 = {-0.4};
  row.keepAndBalance();
  EXPECT_EQ(row.limitFlux(2), 3u);
  EXPECT_EQ(row.balances, 1 + 3);
  // it stopped with a cell still below zero, and tells which
  EXPECT_TRUE(row.outcome.cut_short);
  EXPECT_LT(row.h[row.outcome.cell], 0.0);
  EXPECT_NEAR(row.volume() - 0.5, row.bF1[0] * row.dt, 1e-15);  // what left through the boundary
  for (double ratio : {row.F1[0] / 0.2, row.F1[1] / 0.25}) {
    EXPECT_GE(ratio, 0.0);
    EXPECT_LE(ratio, 1.0);
  }
}

// A kept depth below zero never turns into a factor outside [0, 1].
TEST(DivergenceCorrectionAfterBalance, LimitFluxRatioStaysInRange) {
  EXPECT_EQ(DC::keptDepthRatio(1.0, -1.0), 0.5);
  EXPECT_EQ(DC::keptDepthRatio(0.0, -1.0), 0.0);
  EXPECT_EQ(DC::keptDepthRatio(-2.0, -1.0), 1.0);  // gained, but still below zero
  EXPECT_EQ(DC::keptDepthRatio(-1.0, -2.0), 0.0);  // lost from below zero
  EXPECT_EQ(DC::keptDepthRatio(-1.0, -1.0), 0.0);  // 1 / 0
  EXPECT_EQ(DC::keptDepthRatio(std::numeric_limits<double>::quiet_NaN(), -1.0), 0.0);
}

// One cell going from 1 to -1 halves the step, ends at zero, and takes every other cell halfway
// between its kept and balanced states. Cells that had no water to lose do not limit: one dry
// going negative, one dry staying dry, one not a number.
TEST(DivergenceCorrectionAfterBalance, LimitTimeStepHalvesTheStep) {
  Row row(6);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double h_min = 1e-5;
  row.h_old = {1.0, 2.0, 0.0, 0.0, nan, 0.5 * h_min};
  row.q_old = {0.4, 0.2, 0.0, 0.0, 0.0, 0.0};
  row.r_old = {0.0, -0.2, 0.0, 0.0, 0.0, 0.0};
  row.h = {-1.0, 1.0, -0.5, 0.0, -1.0, -h_min};
  row.q = {0.0, 0.6, 0.0, 0.0, 0.0, 0.0};
  row.r = {0.0, 0.2, 0.0, 0.0, 0.0, 0.0};
  const double dt = DC::limitTimeStepAfterBalance(row.n, h_min, 10.0, 0.2, row.kept(), row.states());
  EXPECT_EQ(dt, 0.1);
  EXPECT_EQ(row.h[0], 0.0);
  EXPECT_DOUBLE_EQ(row.q[0], 0.2);
  EXPECT_DOUBLE_EQ(row.h[1], 1.5);
  EXPECT_DOUBLE_EQ(row.q[1], 0.4);
  EXPECT_DOUBLE_EQ(row.r[1], 0.0);
  EXPECT_DOUBLE_EQ(row.h[2], -0.25);  // left to the negative-depth step
  EXPECT_EQ(row.h[3], 0.0);
}

// The cell that sets the step ends at exactly zero, also where the interpolation rounds below
// it (-1.1e-16 for these values).
TEST(DivergenceCorrectionAfterBalance, LimitTimeStepEndsTheLimitingCellAtZero) {
  Row row(2);
  row.h_old = {1.212, 1.0};
  row.q_old = row.r_old = {0.0, 0.0};
  row.h = {-1.255, 1.0};
  row.q = row.r = {0.0, 0.0};
  const double dt = DC::limitTimeStepAfterBalance(row.n, 1e-5, 0.0, 0.29, row.kept(), row.states());
  EXPECT_NEAR(dt, 1.212 * 0.29 / (1.212 + 1.255), 1e-16);
  EXPECT_EQ(row.h[0], 0.0);
}

TEST(DivergenceCorrectionAfterBalance, LimitTimeStepKeepsTheStepWhenNothingLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // a wet cell arriving at exactly zero, dry cells, a cell not a number: the step stays
  {
    Row row(4);
    row.h_old = {1.0, 0.0, 0.0, nan};
    row.h = {0.0, -0.3, 0.0, nan};
    row.q_old = row.q = {0.1, 0.0, 0.0, 0.0};
    row.r_old = row.r = {0.0, 0.0, 0.0, 0.0};
    const std::vector<double> h = row.h;
    EXPECT_EQ(DC::limitTimeStepAfterBalance(row.n, 0.0, 0.0, 0.3, row.kept(), row.states()), 0.3);
    EXPECT_EQ(row.h[0], 0.0);
    EXPECT_EQ(row.h[1], -0.3);
  }
  // a shortened step that would not move the time on is not taken: every step advances t
  {
    Row row(1);
    row.h_old = {1e-3};
    row.q_old = row.r_old = {0.0};
    row.h = {-1e6};
    row.q = row.r = {0.0};
    const double t = 1e9;
    const double dt = DC::limitTimeStepAfterBalance(row.n, 1e-5, t, 1.0, row.kept(), row.states());
    EXPECT_GT(t + dt, t);
    EXPECT_EQ(dt, 1.0);
  }
}

// Water running through a nearly empty cell toward dry ones: both corrections keep the volume
// and leave no cell below zero.
TEST(DivergenceCorrectionAfterBalance, BothCorrectionsKeepTheVolume) {
  for (int kind = 0; kind < 2; ++kind) {
    Row row(4);
    row.h = {0.3, 0.05, 0.0, 0.0};
    row.F1 = {0.2, 0.3, 0.0};
    row.keepAndBalance();
    double dt = row.dt;
    if (kind == 0) {
      row.limitFlux(10);
    } else {
      dt = DC::limitTimeStepAfterBalance(row.n, 1e-5, 0.0, row.dt, row.kept(), row.states());
      EXPECT_LT(dt, row.dt);
    }
    for (double h : row.h) EXPECT_GE(h, -1e-16) << kind;  // round-off is left to the clipping
    EXPECT_NEAR(row.volume(), 0.35, 1e-15) << kind;
  }
}
