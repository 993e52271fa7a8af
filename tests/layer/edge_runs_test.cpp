// The balance over the runs of a grid's internal edges (mvFiniteVolume::findEdgeRuns) leaves
// every cell bit for bit as the balance edge after edge: the same terms in the same order, on
// the order the converter gives a grid of squares, on rows of one and two cells, where the cells
// below a row meet the row's own, on edges in no order at all, and on a grid of equal squares
// whose runs read their factors and normals once; and the balance of a step's parts, which cut the
// runs anywhere, as those parts edge after edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvFiniteVolume.h"

namespace {

namespace fv = mvFiniteVolume;
using Edges = std::vector<std::pair<mvIndex, mvIndex>>;

// The internal edges of nx x ny squares (cell j * nx + i) as the converter orders them: the first
// row's edges along it, then row by row the edge below its first cell and, for each next cell, the
// edge below it and the one before it.
Edges gridOrder(mvIndex nx, mvIndex ny) {
  Edges e;
  for (mvIndex i = 1; i < nx; ++i) e.push_back({i - 1, i});
  for (mvIndex j = 1; j < ny; ++j) {
    const mvIndex row = j * nx;
    e.push_back({row - nx, row});
    for (mvIndex i = 1; i < nx; ++i) {
      e.push_back({row + i - nx, row + i});
      e.push_back({row + i - 1, row + i});
    }
  }
  return e;
}

// Tables of `cells` cells joined by `edges`, a boundary edge on every third cell, with states,
// fluxes, normals and factors drawn at random over many magnitudes (terms that cancel to
// round-off included).
struct Case {
  SwesGrid g;
  std::vector<double> bF1, bF2, bF3, bS2, F1, F2, F3, SL, SR, fb, fL, fR, h, q, r;
};

Case makeCase(mvIndex cells, const Edges& edges, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-17, 3);
  const auto draw = [&]() { return u(gen) * std::ldexp(1.0, scale(gen)); };
  Case k;
  SwesGrid& g = k.g;
  g.cell_area.assign(cells, 1.0);
  for (mvIndex c = 0; c < cells; c += 3) {
    g.edge_bnd_cell.push_back(c);
    g.edge_bnd_length.push_back(1.0);
    g.edge_bnd_norm_x.push_back(draw());
    g.edge_bnd_norm_y.push_back(draw());
  }
  for (const auto& e : edges) {
    g.edge_int_cell_l.push_back(e.first);
    g.edge_int_cell_r.push_back(e.second);
    g.edge_int_length.push_back(1.0);
    g.edge_int_norm_x.push_back(draw());
    g.edge_int_norm_y.push_back(draw());
  }
  g.finish();
  const auto fill = [&](std::vector<double>& v, std::size_t n) {
    v.resize(n);
    for (double& x : v) x = draw();
  };
  for (std::vector<double>* v : {&k.bF1, &k.bF2, &k.bF3, &k.bS2, &k.fb}) fill(*v, g.edge_bnd_nb);
  for (std::vector<double>* v : {&k.F1, &k.F2, &k.F3, &k.SL, &k.SR, &k.fL, &k.fR}) fill(*v, g.edge_int_nb);
  for (std::vector<double>* v : {&k.h, &k.q, &k.r}) fill(*v, cells);
  return k;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The balance with the runs against the balance edge after edge, with and without its clearing of
// round-off; returns the edges the runs held.
std::uint64_t expectRunsBalanceAsEdges(const Case& k, const std::vector<fv::EdgeRun>& runs, const std::string& what) {
  Case a = k, b = k;
  for (const bool clear : {true, false}) {
    for (Case* c : {&a, &b}) {
      const mvModelViews::BalanceFactors f{{c->fb}, {c->fL, c->fR}};
      const mvModelViews::Fluxes flux{{c->bF1, c->bF2, c->bF3, c->bS2}, {c->F1, c->F2, c->F3, c->SL, c->SR}};
      fv::balance(c->g.mesh(), flux, f, 0.37, {c->h, c->q, c->r}, clear, c == &a ? runs : std::vector<fv::EdgeRun>{});
    }
    EXPECT_TRUE(sameBits(a.h, b.h) && sameBits(a.q, b.q) && sameBits(a.r, b.r)) << what << (clear ? "" : ", uncleared");
  }
  std::uint64_t held = 0;
  for (const fv::EdgeRun& run : runs) held += 2 * run.pairs;
  return held;
}

}  // namespace

TEST(EdgeRuns, GridRowsBalanceAsEdgeAfterEdge) {
  // (nx, ny, edges the runs hold with the default shortest run, 4 pairs)
  const struct {
    mvIndex nx, ny;
    std::uint64_t held;
  } grids[] = {{40, 25, 24u * 78u}, {5, 4, 3u * 8u}, {7, 3, 2u * 12u}, {4, 6, 0u}, {2, 9, 0u}, {1, 12, 0u}};
  for (const auto& grid : grids) {
    const std::string what = std::to_string(grid.nx) + " x " + std::to_string(grid.ny);
    const Case k = makeCase(grid.nx * grid.ny, gridOrder(grid.nx, grid.ny), grid.nx * 131u + grid.ny);
    EXPECT_EQ(expectRunsBalanceAsEdges(k, fv::findEdgeRuns(k.g.edge_int_cell_l, k.g.edge_int_cell_r), what), grid.held)
        << what;
    // runs from a single pair: every pair of every row but its first edge, rows of two cells too
    const std::uint64_t short_held =
        expectRunsBalanceAsEdges(k, fv::findEdgeRuns(k.g.edge_int_cell_l, k.g.edge_int_cell_r, 1), what + ", short");
    EXPECT_EQ(short_held, 2u * (grid.nx - 1) * (grid.ny - 1)) << what;
  }
}

TEST(EdgeRuns, CellsBelowMeetingTheRowAndEdgesInNoOrder) {
  // a pattern of pairs whose cells below run into the row's cells: a run stops before they meet
  Edges meet;
  for (mvIndex k = 0; k < 12; ++k) {
    meet.push_back({8 + k, 4 + k});
    meet.push_back({3 + k, 4 + k});
  }
  const Case a = makeCase(24, meet, 7);
  const std::vector<fv::EdgeRun> runs = fv::findEdgeRuns(a.g.edge_int_cell_l, a.g.edge_int_cell_r, 1);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].pairs, 4u);
  expectRunsBalanceAsEdges(a, runs, "cells below meeting the row");
  // the cells below the row's cell before its first: no run
  Edges before;
  for (mvIndex k = 0; k < 8; ++k) {
    before.push_back({3 + k, 4 + k});
    before.push_back({3 + k, 4 + k});
  }
  const Case b = makeCase(16, before, 8);
  const std::vector<fv::EdgeRun> none = fv::findEdgeRuns(b.g.edge_int_cell_l, b.g.edge_int_cell_r, 1);
  EXPECT_TRUE(none.empty());
  expectRunsBalanceAsEdges(b, none, "cells below the row's first");
  // a grid's edges shuffled, and the grid's order with some edges turned round (left and right swapped)
  Edges shuffled = gridOrder(9, 7), turned = gridOrder(9, 7);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  for (std::size_t i = 0; i < turned.size(); i += 7) std::swap(turned[i].first, turned[i].second);
  for (const auto& order : {shuffled, turned}) {
    const Case c = makeCase(63, order, 9);
    expectRunsBalanceAsEdges(c, fv::findEdgeRuns(c.g.edge_int_cell_l, c.g.edge_int_cell_r, 1), "shuffled or turned");
  }
}

TEST(EdgeRuns, EqualSquaresReadTheirFactorsAndNormalsOnce) {
  const mvIndex nx = 12, ny = 6;
  Case k = makeCase(nx * ny, gridOrder(nx, ny), 11);
  // the normals and factors of squares: one for the edges below the cells, one for those before
  for (std::uint64_t e = 0; e < k.g.edge_int_nb; ++e) {
    const bool below = k.g.edge_int_cell_r[e] - k.g.edge_int_cell_l[e] == nx;
    k.g.edge_int_norm_x[e] = below ? -0.0 : 1.0;
    k.g.edge_int_norm_y[e] = below ? 1.0 : -0.0;
    k.fL[e] = below ? -0.7 : -0.25;
    k.fR[e] = below ? 0.3 : 0.9;
  }
  std::vector<fv::EdgeRun> runs = fv::findEdgeRuns(k.g.edge_int_cell_l, k.g.edge_int_cell_r);
  fv::markUniformRuns(runs, k.g.mesh(), {k.fL, k.fR});
  ASSERT_EQ(runs.size(), ny - 1u);
  for (const fv::EdgeRun& run : runs) EXPECT_TRUE(run.uniform && !run.mirrored);
  expectRunsBalanceAsEdges(k, runs, "equal squares");
  // cells of equal areas: each right factor the left one negated (zeros of either sign too), the
  // right sides' terms formed from the left ones'
  for (const double below_factor : {-0.7, -0.0}) {
    Case m = k;
    for (std::uint64_t e = 0; e < m.g.edge_int_nb; ++e) {
      const bool below = m.g.edge_int_cell_r[e] - m.g.edge_int_cell_l[e] == nx;
      m.fL[e] = below ? below_factor : -0.25;
      m.fR[e] = -m.fL[e];
    }
    std::vector<fv::EdgeRun> mirrored = runs;
    fv::markUniformRuns(mirrored, m.g.mesh(), {m.fL, m.fR});
    for (const fv::EdgeRun& run : mirrored) EXPECT_TRUE(run.uniform && run.mirrored);
    expectRunsBalanceAsEdges(m, mirrored, "equal squares of equal areas");
    // an area an ulp away: uniform still, not mirrored
    for (std::uint64_t e = 0; e < m.g.edge_int_nb; ++e) m.fR[e] = std::nextafter(m.fR[e], 1.0);
    fv::markUniformRuns(mirrored, m.g.mesh(), {m.fL, m.fR});
    for (const fv::EdgeRun& run : mirrored) EXPECT_TRUE(run.uniform && !run.mirrored);
    expectRunsBalanceAsEdges(m, mirrored, "areas an ulp apart");
  }
  // one factor, one normal that differ in the middle of a run (a sign of zero too): that run reads
  // them edge by edge
  for (int change = 0; change < 3; ++change) {
    Case d = k;
    const std::uint64_t e = runs[2].first + 2 * 5 + 1;
    if (change == 0) d.fR[e] = std::nextafter(d.fR[e], 1.0);
    if (change == 1) d.g.edge_int_norm_x[e] = std::nextafter(d.g.edge_int_norm_x[e], 0.0);
    if (change == 2) d.g.edge_int_norm_y[e] = 0.0;
    std::vector<fv::EdgeRun> marked = runs;
    fv::markUniformRuns(marked, d.g.mesh(), {d.fL, d.fR});
    for (std::size_t r = 0; r < marked.size(); ++r) EXPECT_EQ(marked[r].uniform, r != 2) << change << " " << r;
    expectRunsBalanceAsEdges(d, marked, "a factor or normal changed");
  }
}

TEST(EdgeRuns, PartsThatCutTheRunsBalanceAsEdgeAfterEdge) {
  const mvIndex nx = 11, ny = 7;
  const Case k = makeCase(nx * ny, gridOrder(nx, ny), 21);
  const std::vector<fv::EdgeRun> runs = fv::findEdgeRuns(k.g.edge_int_cell_l, k.g.edge_int_cell_r, 1);
  ASSERT_FALSE(runs.empty());
  const std::vector<fv::Run> cells{{0, k.g.cell_nb}};
  std::mt19937_64 gen(5);
  for (int trial = 0; trial < 40; ++trial) {
    // stretches of 1 to 9 edges, 1 to 5 apart, from an odd edge or an even one (every edge at once
    // in the first)
    std::vector<fv::Run> parts;
    for (std::uint64_t e = gen() % 3; e < k.g.edge_int_nb;) {
      const std::uint64_t end = trial == 0 ? k.g.edge_int_nb : std::min(k.g.edge_int_nb, e + 1 + gen() % 9);
      parts.push_back({e, end});
      e = end + 1 + gen() % 5;
    }
    Case a = k, b = k;
    for (Case* c : {&a, &b}) {
      const mvModelViews::BalanceFactors f{{c->fb}, {c->fL, c->fR}};
      const mvModelViews::Fluxes flux{{c->bF1, c->bF2, c->bF3, c->bS2}, {c->F1, c->F2, c->F3, c->SL, c->SR}};
      fv::balanceParts(c->g.mesh(), flux, f, 0.37, {c->h, c->q, c->r}, true, cells, parts,
                       c == &a ? runs : std::vector<fv::EdgeRun>{});
    }
    EXPECT_TRUE(sameBits(a.h, b.h) && sameBits(a.q, b.q) && sameBits(a.r, b.r)) << "trial " << trial;
  }
}

// The closing of the cells below the runs within the balance (balanceClosing, then closeCellsLeft
// over the cells it left) against the balance without its clearing and closeCells over every cell:
// every cell, the water the clipping made, the thin cells' next bound and the velocity bounds'
// tally to the bit, on depths around h_min and the round-off bound, negative, empty, thin, wet and
// fast cells, scattered water (wet cells among thin and empty ones, the balance closing pairs of
// them too), the terms of the balance tiny or large, on runs reading their factors edge by edge,
// once and mirrored, rows of odd and even pairs, with and without the bounds, room for the cells
// left or none (the closing then goes over every cell), h_min 0 and below the round-off bound too;
// a run with a cell below that takes a later edge, and edges in no order, close no cell below.
TEST(EdgeRuns, ClosingInTheBalanceIsTheBalanceThenTheClosing) {
  const struct {
    mvIndex nx, ny;
    int factors;  // 0: drawn, 1: equal squares, 2: of equal areas too
    bool shuffled;
    bool extra;  // an edge more, last, between a cell below the second row and one of the last row
  } grids[] = {{13, 9, 0, false, false}, {12, 7, 1, false, false}, {11, 8, 2, false, false},
               {6, 5, 2, false, false},  {10, 6, 1, false, true},  {9, 7, 0, true, false}};
  const double depths[] = {-0.3, -1e-15, -9e-17, 0.0, 5e-17, 1e-4, 1e-4 * (1.0 + 1e-15), 3e-5, 0.02, 0.5, 3.0};
  const double discharges[] = {-25.0, -1.3, -1e-16, -5e-17, 0.0, 8e-17, 0.4, 2.0, 40.0};
  std::mt19937_64 gen(17);
  // (the closing in the balance left every cell to the closing, most cells closed, pairs of cells left)
  // Scattered water: wet cells, empty ones (round-off depths too, some with a discharge to drop)
  // and thin ones whose discharges lie within the thin cells' bound (3 m/s), at it or past it.
  const double film_depths[] = {0.0, -9e-17, 5e-17, 3e-5, 1e-4, 1e-4 * (1.0 + 1e-15)};
  const double film_speeds[] = {0.0, -0.0, 0.7, -2.0, 3.0, 3.0 * (1.0 + 1e-15), -4.5};
  // (the closing in the balance left every cell to the closing, most cells closed, pairs of cells
  // left, pairs with a thin or an empty cell closed)
  struct {
    bool whole = false, most_closed = false, pairs_left = false, films_closed = false;
  } seen;
  for (const auto& grid : grids) {
    Edges order = gridOrder(grid.nx, grid.ny);
    if (grid.shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(4));
    if (grid.extra) order.push_back({grid.nx + 4, grid.nx * grid.ny - 3});
    Case base = makeCase(grid.nx * grid.ny, order, grid.nx * 7u + grid.ny);
    for (std::uint64_t e = 0; e < base.g.edge_int_nb && grid.factors > 0; ++e) {
      const bool below = base.g.edge_int_cell_r[e] - base.g.edge_int_cell_l[e] == grid.nx;
      base.g.edge_int_norm_x[e] = below ? -0.0 : 1.0;
      base.g.edge_int_norm_y[e] = below ? 1.0 : -0.0;
      base.fL[e] = below ? -0.7 : -0.25;
      base.fR[e] = grid.factors == 2 ? -base.fL[e] : below ? 0.3 : 0.9;
    }
    std::vector<fv::EdgeRun> runs = fv::findEdgeRuns(base.g.edge_int_cell_l, base.g.edge_int_cell_r);
    fv::markUniformRuns(runs, base.g.mesh(), {base.fL, base.fR});
    for (const double h_min : {1e-4, 0.0, 1e-17}) {
      for (const int wetness : {0, 1, 2, 3}) {
        // 0: every kind of cell; 1: wet cells with a few of the others; 2: wet cells alone; 3:
        // scattered water
        Case k = base;
        for (mvIndex c = 0; c < k.g.cell_nb; ++c) {
          if (wetness == 3) {
            const bool wet = gen() % 3 == 0;
            k.h[c] = wet ? 1.0 + 0.25 * (gen() % 8) : film_depths[gen() % 6];
            const double v = gen() % 5 == 0 ? film_speeds[gen() % 7] : 0.1 * (gen() % 5);
            k.q[c] = wet ? discharges[1 + gen() % 7] : v * k.h[c] + (k.h[c] < 1e-16 ? discharges[gen() % 9] : 0.0);
            k.r[c] = wet ? discharges[1 + gen() % 7] : 0.6 * v * k.h[c];
            continue;
          }
          const bool odd = wetness == 0 || (wetness == 1 && gen() % 9 == 0);
          k.h[c] = odd ? depths[gen() % 11] : 1.0 + 0.25 * (gen() % 8);
          k.q[c] = odd ? discharges[gen() % 9] : discharges[1 + gen() % 7];
          k.r[c] = odd ? discharges[gen() % 9] : discharges[1 + gen() % 7];
        }
        // terms of the balance of 1e-20 (the cells' own values rounded) to 1 (wet cells alone: to
        // 1e-6; scattered water: 1e-30 to 1e-14, films stay films)
        const double scale = std::ldexp(1.0, -static_cast<int>(wetness == 2   ? 20 + gen() % 47
                                                               : wetness == 3 ? 47 + gen() % 53
                                                                              : gen() % 67));
        for (std::vector<double>* v : {&k.bF1, &k.bF2, &k.bF3, &k.bS2, &k.F1, &k.F2, &k.F3, &k.SL, &k.SR})
          for (double& x : *v) x *= scale;
        for (const bool bounds : {false, true}) {
          for (const std::size_t room : {std::size_t(1024), std::size_t(0)}) {
            SCOPED_TRACE(std::to_string(grid.nx) + " x " + std::to_string(grid.ny) + ", factors " +
                         std::to_string(grid.factors) + ", h_min " + std::to_string(h_min) + ", wetness " +
                         std::to_string(wetness) + (bounds ? ", bounds" : "") + ", room " + std::to_string(room));
            std::vector<fv::EdgeRun> marked = runs;
            fv::ClosingInBalance closing;
            fv::markClosingRuns(marked, k.g.mesh(), closing, room);
            bool any_closes = false;
            for (const fv::EdgeRun& run : marked) any_closes |= run.closes_below;
            EXPECT_EQ(any_closes, !grid.shuffled);
            // (the run whose cells below include the extra edge's does not close them)
            for (const fv::EdgeRun& run : marked) {
              if (grid.extra && run.below <= grid.nx + 4 && grid.nx + 4 < run.below + run.pairs) {
                EXPECT_FALSE(run.closes_below);
              }
            }
            Case a = k, b = k;
            const fv::VelocityBounds vb(h_min, 0.9, 4.0);
            fv::VelocityBoundTally ta, tb;
            ta.sizeFor(k.g.cell_nb);
            tb.sizeFor(k.g.cell_nb);
            fv::ThinCellSpeed sa{3.0}, sb{3.0};
            const std::vector<double> area(k.g.cell_nb, 2.5);
            const auto views = [](Case& c) {
              return std::make_pair(mvModelViews::BalanceFactors{{c.fb}, {c.fL, c.fR}},
                                    mvModelViews::Fluxes{{c.bF1, c.bF2, c.bF3, c.bS2}, {c.F1, c.F2, c.F3, c.SL, c.SR}});
            };
            const auto va = views(a), vb2 = views(b);
            fv::balanceClosing(a.g.mesh(), va.second, va.first, 0.37, {a.h, a.q, a.r}, marked, h_min,
                               bounds ? &vb : nullptr, sa, closing);
            const double made_a = fv::closeCellsLeft(closing, k.g.cell_nb, {a.h, a.q, a.r}, h_min, area, nullptr,
                                                     bounds ? &vb : nullptr, ta, sa);
            fv::balance(b.g.mesh(), vb2.second, vb2.first, 0.37, {b.h, b.q, b.r}, false, marked);
            const double made_b =
                fv::closeCells(k.g.cell_nb, {b.h, b.q, b.r}, h_min, area, nullptr, bounds ? &vb : nullptr, tb, sb);
            // (what the closing in the balance left: every cell where there was no room)
            std::uint64_t left = 0;
            for (const fv::Run& run : closing.left) left += run.end - run.begin;
            if (closing.whole) left = k.g.cell_nb;
            // (every cell where the cells left pass the room or an eighth of the mesh)
            EXPECT_TRUE(!closing.whole || room == 0 || closing.left_cells > k.g.cell_nb / 8);
            std::uint64_t rest = 0;
            for (const fv::Run& run : closing.rest) rest += run.end - run.begin;
            seen.whole |= closing.whole;
            seen.most_closed |= left < k.g.cell_nb / 2;
            seen.pairs_left |= !closing.whole && left > rest;
            // (a cell closed in the balance that is not wet)
            if (!closing.whole) {
              std::vector<bool> open(k.g.cell_nb, false);
              for (const fv::Run& run : closing.left)
                for (std::uint64_t c = run.begin; c < run.end; ++c) open[c] = true;
              for (mvIndex c = 0; c < k.g.cell_nb; ++c) seen.films_closed |= !open[c] && !(b.h[c] > h_min);
            }
            EXPECT_TRUE(sameBits(a.h, b.h) && sameBits(a.q, b.q) && sameBits(a.r, b.r));
            EXPECT_EQ(std::memcmp(&made_a, &made_b, sizeof made_a), 0);
            EXPECT_EQ(std::memcmp(&sa.bound, &sb.bound, sizeof sa.bound), 0);
            EXPECT_EQ(ta.cell_bounded, tb.cell_bounded);
            EXPECT_EQ(ta.cells, tb.cells);
            EXPECT_EQ(ta.steps, tb.steps);
            EXPECT_EQ(ta.fastest, tb.fastest);
            EXPECT_EQ(ta.fastest_bounded, tb.fastest_bounded);
            EXPECT_EQ(ta.fastest_cell, tb.fastest_cell);
            EXPECT_EQ(ta.cell_speed, tb.cell_speed);
          }
        }
      }
    }
  }
  EXPECT_TRUE(seen.whole && seen.most_closed && seen.pairs_left && seen.films_closed);
}
