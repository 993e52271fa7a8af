// Divergence correction on small meshes: the flux limiter and the step limiter keep every wet
// cell at or above zero depth through the balance, and their pass and ratio rules hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "analytic.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvDivergenceCorrection.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "optionsGrid.h"

namespace dc = mvDivergenceCorrection;

namespace {

struct FluxSet {
  std::vector<double> bF1, bF2, bF3, bS2, iF1, iF2, iF3, iS2L, iS2R;
  FluxSet(std::uint64_t nb, std::uint64_t ni)
      : bF1(nb), bF2(nb), bF3(nb), bS2(nb), iF1(ni), iF2(ni), iF3(ni), iS2L(ni), iS2R(ni) {}
  mvModelViews::Fluxes view() { return {{bF1, bF2, bF3, bS2}, {iF1, iF2, iF3, iS2L, iS2R}}; }
};

// Mass balance of one step, as the hyperbolic step applies it.
void massBalance(const OptionsGrid& g, const FluxSet& f, double dt, std::vector<double>& h) {
  for (std::uint64_t e = 0; e < g.edge_bnd_nb; ++e) h[g.edge_bnd_cell[e]] += g.fact_1_F1[e] * f.bF1[e] * dt;
  for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) {
    h[g.edge_int_cell_l[e]] += g.fact_1_F1_L[e] * f.iF1[e] * dt;
    h[g.edge_int_cell_r[e]] += g.fact_1_F1_R[e] * f.iF1[e] * dt;
  }
}

// One-dimensional Rusanov fluxes of the shallow-water equations on a strip of quads along x
// (walls all round), enough to drive a dry-bed dam break.
void rusanovFluxes(const OptionsGrid& g, const std::vector<double>& h, const std::vector<double>& q, FluxSet& f,
                   double& amax) {
  amax = 0;
  for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) {
    const std::uint64_t L = g.edge_int_cell_l[e], R = g.edge_int_cell_r[e];
    const double uL = h[L] > 1e-12 ? q[L] / h[L] : 0, uR = h[R] > 1e-12 ? q[R] / h[R] : 0;
    const double a =
        std::max(std::fabs(uL) + std::sqrt(analytic::g * h[L]), std::fabs(uR) + std::sqrt(analytic::g * h[R]));
    amax = std::max(amax, a);
    f.iF1[e] = 0.5 * (q[L] + q[R]) - 0.5 * a * (h[R] - h[L]);
    f.iF2[e] = 0.5 * (q[L] * uL + 0.5 * analytic::g * h[L] * h[L] + q[R] * uR + 0.5 * analytic::g * h[R] * h[R]) -
               0.5 * a * (q[R] - q[L]);
  }
}

// "limit_flux" as full passes over every cell in index order, each cell summing its variation
// over its edge lists, until a pass leaves no cell short by more than rounding: what the kernel
// must give, bit for bit.
double variation(const mvModelViews::Mesh& m, const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux,
                 double dt, std::uint64_t i) {
  double dh = 0.0;
  for (std::uint64_t k = m.cell_edges_bnd_offset[i]; k < m.cell_edges_bnd_offset[i + 1]; ++k)
    dh += f.bnd.fact_1_F1[m.cell_edges_bnd[k]] * dt * flux.bnd.F1[m.cell_edges_bnd[k]];
  for (std::uint64_t k = m.cell_edges_int_offset[i]; k < m.cell_edges_int_offset[i + 1]; ++k) {
    const std::uint64_t e = m.cell_edges_int[k];
    dh += (m.edge_int_cell_l[e] == i ? f.in.fact_1_F1_L[e] : f.in.fact_1_F1_R[e]) * dt * flux.in.F1[e];
  }
  return dh;
}

std::uint64_t limitFluxesInFullPasses(const mvModelViews::Mesh& m, const std::vector<double>& h, double dt,
                                      std::uint64_t n_it, const mvModelViews::BalanceFactors& f,
                                      const mvModelViews::Fluxes& flux) {
  for (std::uint64_t passes = 1;; ++passes) {
    std::uint64_t corrected = 0;
    for (std::uint64_t i = 0; i < m.cell_nb; ++i) {
      const double dh = variation(m, f, flux, dt, i);
      if (!(dh < -h[i])) continue;
      if (h[i] + dh < -dc::rounding_depth) ++corrected;
      dc::scaleCellFluxes(m, flux, i, h[i] > 0.0 ? -h[i] / dh : 0.0, true);
    }
    if (corrected == 0 || passes > n_it) return passes;
  }
}

// limitFluxes with its first pass bounding each cell by its outflows summed edge by edge, in a
// room that holds anything before (not a number here).
dc::FluxLimitOutcome limitByEdges(const mvModelViews::Mesh& m, const std::vector<double>& h, double dt,
                                  const mvModelViews::BalanceFactors& f, FluxSet& flux, dc::FluxLimitWork& work,
                                  dc::Fault& fault, const mvFiniteVolume::Runs* cells = nullptr,
                                  const mvFiniteVolume::Runs* edges = nullptr,
                                  const std::vector<mvFiniteVolume::EdgeRun>* rows = nullptr) {
  std::vector<double> room(m.cell_nb, std::numeric_limits<double>::quiet_NaN());
  work.by_edges = 1000;
  return dc::limitFluxes(m, h, dt, 1000, f, flux.view(), work, fault, {}, cells, edges, room.data(), rows);
}

// The same first pass begun by the bound of the mesh (no passes by the outflows left), which goes
// on by the outflows where it stops at many cells early; `switched` counts the calls where it did
// (the room written).
dc::FluxLimitOutcome limitSwitching(const mvModelViews::Mesh& m, const std::vector<double>& h, double dt,
                                    const mvModelViews::BalanceFactors& f, FluxSet& flux, dc::FluxLimitWork& work,
                                    dc::Fault& fault, int& switched, const mvFiniteVolume::Runs* cells = nullptr,
                                    const mvFiniteVolume::Runs* edges = nullptr,
                                    const std::vector<mvFiniteVolume::EdgeRun>* rows = nullptr) {
  std::vector<double> room(m.cell_nb, std::numeric_limits<double>::quiet_NaN());
  work.by_edges = 0;
  const dc::FluxLimitOutcome outcome =
      dc::limitFluxes(m, h, dt, 1000, f, flux.view(), work, fault, {}, cells, edges, room.data(), rows);
  if (std::any_of(room.begin(), room.end(), [](double v) { return !std::isnan(v); })) ++switched;
  return outcome;
}

// nx x ny equal squares (cell j * nx + i), walls all round, the internal edges in the order the
// converter gives a grid (the first row's edges along it, then row by row the edge below its first
// cell and, for each next cell, the edge below it and the one before it), which findEdgeRuns takes
// as runs of a grid's rows; their balance factors.
struct SquaresInRows {
  SwesGrid g;
  std::vector<double> fb, fl, fr;
  std::vector<mvFiniteVolume::EdgeRun> rows;
  SquaresInRows(std::uint64_t nx, std::uint64_t ny) {
    g.cell_area.assign(nx * ny, 0.25);
    const auto bnd = [&](std::uint64_t c) {
      g.edge_bnd_cell.push_back(c);
      g.edge_bnd_length.push_back(0.5);
      g.edge_bnd_norm_x.push_back(1.0);
      g.edge_bnd_norm_y.push_back(0.0);
    };
    const auto in = [&](std::uint64_t l, std::uint64_t r) {
      g.edge_int_cell_l.push_back(l);
      g.edge_int_cell_r.push_back(r);
      g.edge_int_length.push_back(0.5);
      g.edge_int_norm_x.push_back(r == l + 1 ? 1.0 : 0.0);
      g.edge_int_norm_y.push_back(r == l + 1 ? 0.0 : 1.0);
    };
    for (std::uint64_t j = 0; j < ny; ++j)
      for (std::uint64_t i = 0; i < nx; ++i)
        if (i == 0 || j == 0 || i + 1 == nx || j + 1 == ny) bnd(j * nx + i);
    for (std::uint64_t i = 1; i < nx; ++i) in(i - 1, i);
    for (std::uint64_t j = 1; j < ny; ++j) {
      const std::uint64_t row = j * nx;
      in(row - nx, row);
      for (std::uint64_t i = 1; i < nx; ++i) {
        in(row + i - nx, row + i);
        in(row + i - 1, row + i);
      }
    }
    g.finish();
    mvFiniteVolume::edgeFactors(g.mesh(), {}, factors());
    rows = mvFiniteVolume::findEdgeRuns(g.edge_int_cell_l, g.edge_int_cell_r);
    mvFiniteVolume::markUniformRuns(rows, g.mesh(), factors().in);
  }
  mvModelViews::BalanceFactors factors() { return {{fb}, {fl, fr}}; }
};

// Triangles of areas spread over a factor 4, and their balance factors.
struct Triangles {
  SwesGrid g;
  std::vector<double> fb, fl, fr;
  Triangles(int nx, int ny, std::mt19937& rng) {
    g = SwesGrid::make(nx, ny, nx, ny, true, [](double, double) { return 0.0; });
    std::uniform_real_distribution<double> area(0.25, 1.0);
    for (double& a : g.cell_area) a = area(rng);
    mvFiniteVolume::edgeFactors(g.mesh(), {}, factors());
  }
  mvModelViews::BalanceFactors factors() { return {{fb}, {fl, fr}}; }
};

// Depths of a wet/dry front: a third of the cells empty, some holding a film, the others up to
// 0.5 m; fluxes of either sign that empty many cells within the step, and dry boundary cells
// losing a trace (below the 1e-16 that makes a boundary flux an outflow), which no pass can take
// from them.
void frontStep(const SwesGrid& g, std::mt19937& rng, std::vector<double>& h, FluxSet& f) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  h.assign(g.cell_nb, 0.0);
  for (double& d : h) {
    const double k = u(rng);
    d = k < 0.33 ? 0.0 : k < 0.45 ? 1e-9 * u(rng) : 0.5 * u(rng);
  }
  for (std::vector<double>* v : {&f.iF1, &f.iF2, &f.iF3, &f.iS2L, &f.iS2R, &f.bF1, &f.bF2, &f.bF3, &f.bS2})
    for (double& x : *v) x = u(rng) - 0.5;
  for (double& x : f.iF1) x *= u(rng) < 0.5 ? 0.2 : 2.0;
  for (std::uint64_t e = 0; e < g.edge_bnd_nb; ++e)
    if (h[g.edge_bnd_cell[e]] == 0.0 && u(rng) < 0.5) f.bF1[e] = -1e-20;
}

// A wet step whose fluxes leave most cells far from empty: depths 0.2 to 0.5 m, fluxes of
// either sign of a few cm2/s (with `big`, a tenth of them of 1 m2/s); then a few cells are given exactly the depth
// their variation takes (not limited), one unit in the last place less (limited, short by
// rounding) and one more, and a few are emptied, so that the bound meets cells on either side of
// its margin.
void wetStep(const SwesGrid& g, const mvModelViews::BalanceFactors& factors, double dt, bool big, std::mt19937& rng,
             std::vector<double>& h, FluxSet& f) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  h.assign(g.cell_nb, 0.0);
  for (double& d : h) d = 0.2 + 0.3 * u(rng);
  for (std::vector<double>* v : {&f.iF1, &f.iF2, &f.iF3, &f.iS2L, &f.iS2R, &f.bF1, &f.bF2, &f.bF3, &f.bS2})
    for (double& x : *v) x = 0.1 * (u(rng) - 0.5);
  for (double& x : f.iF1) x *= big && u(rng) < 0.1 ? 20.0 : 0.5;
  FluxSet copy = f;
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    const double dh = variation(g.mesh(), factors, copy.view(), dt, c);
    const double k = u(rng);
    if (dh >= 0.0 || k > 0.3) continue;
    h[c] = k < 0.08 ? -dh : k < 0.16 ? std::nextafter(-dh, 0.0) : k < 0.24 ? std::nextafter(-dh, 1.0) : 0.0;
  }
}

// Every outcome and flux of two calls, to the last bit (a flux that is not a number too).
void expectSameLimitation(const FluxSet& got, const FluxSet& expected, const dc::FluxLimitOutcome& a,
                          const dc::FluxLimitOutcome& b, int round) {
  EXPECT_EQ(a.passes, b.passes) << round;
  EXPECT_EQ(a.cut_short, b.cut_short) << round;
  EXPECT_EQ(a.cell, b.cell) << round;
  const std::vector<double> FluxSet::*arrays[] = {&FluxSet::iF1,  &FluxSet::iF2,  &FluxSet::iF3,
                                                  &FluxSet::iS2L, &FluxSet::iS2R, &FluxSet::bF1,
                                                  &FluxSet::bF2,  &FluxSet::bF3,  &FluxSet::bS2};
  for (const auto array : arrays) {
    const std::vector<double>&x = got.*array, &y = expected.*array;
    ASSERT_EQ(x.size(), y.size());
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(double)), 0) << round;
  }
}

}  // namespace

// The first pass, with the bound of the cells' outflows (which lets it pass over most cells of a
// wet step without summing their variation), limits, to the last bit, what it limits without it: on cells at
// the threshold, over the whole mesh and over a part of it (the bound of each cell by its own
// fluxes, or by the largest of the edges that may pass something), with a flux that is not a
// number (same fault, same cell) and with an edge that does not have its cell on either side.
TEST(DivergenceCorrection, LimitFluxBoundKeepsTheResultToTheBit) {
  std::mt19937 rng(5);
  Triangles tri(10, 8, rng);
  const SwesGrid& g = tri.g;
  dc::FluxLimitWork bounded, plain, edged;
  bounded.boundOutflows(g.mesh(), tri.factors());
  edged.boundOutflows(g.mesh(), tri.factors());
  const std::vector<mvFiniteVolume::Run> part = {{3, 40}, {57, g.cell_nb - 20}},
                                         part_edges = {{0, g.edge_int_nb / 3}, {g.edge_int_nb / 2, g.edge_int_nb - 5}};
  std::uint64_t limited = 0, passes = 0;
  for (int round = 0; round < 40; ++round) {
    // (at the end a step whose products with the factors pass the largest number)
    const double dt = round == 39 ? 1e308 : 0.5;
    std::vector<double> h;
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    wetStep(g, tri.factors(), dt, round % 4 >= 2, rng, h, f);
    if (round % 8 == 4 || round % 8 == 7) f.iF1[round % g.edge_int_nb] = std::numeric_limits<double>::quiet_NaN();
    // every other pass over a part: with the internal edges outside some runs passing nothing,
    // and those runs given (the largest flux of them bounds every cell)
    const mvFiniteVolume::Runs parts(part), passing(part_edges);
    const bool edges_given = round % 4 == 3;
    if (edges_given)
      for (std::uint64_t e = 0; e < g.edge_int_nb; ++e)
        if (!(e < part_edges[0].end || (e >= part_edges[1].begin && e < part_edges[1].end)))
          for (std::vector<double>* v : {&f.iF1, &f.iF2, &f.iF3, &f.iS2L, &f.iS2R}) (*v)[e] = 0.0;
    if (edges_given) {
      // the largest flux in the second run, its cells a hair short of what it takes
      const std::uint64_t e = part_edges[1].begin + static_cast<std::uint64_t>(round) % 7;
      f.iF1[e] = 5.0;
      for (const std::uint64_t c : {g.edge_int_cell_l[e], g.edge_int_cell_r[e]}) {
        const double dh = variation(g.mesh(), tri.factors(), f.view(), dt, c);
        if (dh < 0.0) h[c] = std::nextafter(-dh, 0.0);
      }
    }
    const FluxSet original = f;
    FluxSet expected = f;
    const mvFiniteVolume::Runs* cells = round % 2 == 0 ? nullptr : &parts;
    dc::Fault fault, expected_fault;
    const dc::FluxLimitOutcome a = dc::limitFluxes(g.mesh(), h, dt, 1000, tri.factors(), f.view(), bounded, fault, {},
                                                   cells, edges_given ? &passing : nullptr);
    const dc::FluxLimitOutcome b =
        dc::limitFluxes(g.mesh(), h, dt, 1000, tri.factors(), expected.view(), plain, expected_fault, {}, cells);
    expectSameLimitation(f, expected, a, b, round);
    EXPECT_EQ(fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(fault.edge, expected_fault.edge) << round;
    FluxSet by_edges = original;
    dc::Fault edge_fault;
    const dc::FluxLimitOutcome c = limitByEdges(g.mesh(), h, dt, tri.factors(), by_edges, edged, edge_fault, cells,
                                                edges_given ? &passing : nullptr);
    expectSameLimitation(by_edges, expected, c, b, 200 + round);
    EXPECT_EQ(edge_fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(edge_fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(edge_fault.edge, expected_fault.edge) << round;
    if (round % 8 == 4) {
      EXPECT_EQ(fault.kind, dc::Fault::nanAtInternalEdge);
    }
    if (f.iF1 != original.iF1) ++limited;
    passes = std::max(passes, a.passes);
  }
  EXPECT_GE(limited, 20u);
  EXPECT_GE(passes, 2u);
  // Scattered wet cells among thin, film and empty ones (as a flood's first steps leave them): the
  // cells the bound of the mesh stops at go by their own bound, then their sum (or, where it stops
  // at many early, the rest of the pass by the outflows). Each kind of depth below, in turn the
  // most common; fluxes between two cells that are not wet 0 (of either sign), a film's or none,
  // those of a wet cell of either sign and up to the depth it holds; now and then a flux that is
  // not a number or infinite, and boundary fluxes at empty cells.
  const double depths[] = {0.5, 0.5, 1e-6, 1e-12, 1e-290, 1e-300, 0.0, -0.0, -1e-12, 5e-324};
  const std::size_t kinds = sizeof depths / sizeof depths[0];
  int switched = 0;
  for (int round = 0; round < 60; ++round) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double dt = round % 3 == 0 ? 0.5 : 0.01;
    std::vector<double> h(g.cell_nb);
    for (double& d : h) d = depths[u(rng) < 0.5 ? static_cast<std::size_t>(round) % kinds : rng() % kinds];
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) {
      const double wet = std::max(h[g.edge_int_cell_l[e]], h[g.edge_int_cell_r[e]]);
      const double k = u(rng);
      f.iF1[e] = wet >= 0.5 ? (k - 0.5) * 2.0 * wet : k < 0.4 ? 0.0 : k < 0.6 ? -0.0 : (k - 0.8) * 1e-10 * wet;
    }
    for (std::uint64_t e = 0; e < g.edge_bnd_nb; ++e)
      f.bF1[e] = h[g.edge_bnd_cell[e]] > 0.0 || u(rng) < 0.7 ? 0.0 : u(rng) < 0.5 ? 1e-3 : -1e-3;
    if (round % 5 == 4) f.iF1[rng() % g.edge_int_nb] = std::numeric_limits<double>::quiet_NaN();
    if (round % 7 == 6) f.iF1[rng() % g.edge_int_nb] = round % 2 == 0 ? HUGE_VAL : -HUGE_VAL;
    FluxSet expected = f, by_edges = f, switching = f;
    dc::Fault fault, expected_fault;
    const dc::FluxLimitOutcome a = dc::limitFluxes(g.mesh(), h, dt, 1000, tri.factors(), f.view(), bounded, fault);
    const dc::FluxLimitOutcome b =
        dc::limitFluxes(g.mesh(), h, dt, 1000, tri.factors(), expected.view(), plain, expected_fault);
    expectSameLimitation(f, expected, a, b, 100 + round);
    EXPECT_EQ(fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(fault.edge, expected_fault.edge) << round;
    const dc::FluxLimitOutcome c = limitByEdges(g.mesh(), h, dt, tri.factors(), by_edges, edged, fault);
    expectSameLimitation(by_edges, expected, c, b, 300 + round);
    EXPECT_EQ(fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(fault.edge, expected_fault.edge) << round;
    const dc::FluxLimitOutcome d = limitSwitching(g.mesh(), h, dt, tri.factors(), switching, edged, fault, switched);
    expectSameLimitation(switching, expected, d, b, 500 + round);
    EXPECT_EQ(fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(fault.edge, expected_fault.edge) << round;
  }
  EXPECT_GE(switched, 20);
  // The same on a grid of equal squares whose rows' edges sum their outflows row-wise, two pairs
  // at a time (11 pairs a row: an odd one left), over the whole grid and over parts whose edges cut
  // the rows anywhere.
  SquaresInRows sq(12, 9);
  ASSERT_FALSE(sq.rows.empty());
  ASSERT_TRUE(sq.rows[0].mirrored);
  dc::FluxLimitWork rows_work;
  rows_work.boundOutflows(sq.g.mesh(), sq.factors());
  const std::vector<mvFiniteVolume::Run> sq_cells = {{0, 50}, {53, 54}, {60, sq.g.cell_nb}},
                                         sq_edges = {{3, 40}, {41, 46}, {61, 62}, {77, sq.g.edge_int_nb - 3}};
  int sq_switched = 0;
  for (int round = 0; round < 60; ++round) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double dt = round % 3 == 0 ? 0.5 : 0.01;
    const SwesGrid& q = sq.g;
    std::vector<double> h(q.cell_nb);
    for (double& d : h) d = depths[u(rng) < 0.5 ? static_cast<std::size_t>(round) % kinds : rng() % kinds];
    FluxSet f(q.edge_bnd_nb, q.edge_int_nb);
    const bool parts = round % 2 == 1;
    for (std::uint64_t e = 0; e < q.edge_int_nb; ++e) {
      const bool passing = std::any_of(sq_edges.begin(), sq_edges.end(),
                                       [e](const mvFiniteVolume::Run& run) { return e >= run.begin && e < run.end; });
      const double wet = std::max(h[q.edge_int_cell_l[e]], h[q.edge_int_cell_r[e]]);
      const double k = u(rng);
      f.iF1[e] = parts && !passing ? 0.0
                 : wet >= 0.5      ? (k - 0.5) * 2.0 * wet
                 : k < 0.4         ? 0.0
                 : k < 0.6         ? -0.0
                                   : (k - 0.8) * 1e-10 * wet;
    }
    for (std::uint64_t e = 0; e < q.edge_bnd_nb; ++e)
      f.bF1[e] = h[q.edge_bnd_cell[e]] > 0.0 || u(rng) < 0.7 ? 0.0 : u(rng) < 0.5 ? 1e-3 : -1e-3;
    if (round % 5 == 4) f.iF1[sq_edges[3].begin + rng() % 20] = std::numeric_limits<double>::quiet_NaN();
    if (round % 7 == 6) f.iF1[sq_edges[3].begin + rng() % 20] = round % 2 == 0 ? HUGE_VAL : -HUGE_VAL;
    FluxSet expected = f, switching = f;
    const mvFiniteVolume::Runs cells(sq_cells), edges(sq_edges);
    dc::Fault fault, expected_fault;
    const dc::FluxLimitOutcome a = limitByEdges(q.mesh(), h, dt, sq.factors(), f, rows_work, fault,
                                                parts ? &cells : nullptr, parts ? &edges : nullptr, &sq.rows);
    const dc::FluxLimitOutcome b = dc::limitFluxes(q.mesh(), h, dt, 1000, sq.factors(), expected.view(), plain,
                                                   expected_fault, {}, parts ? &cells : nullptr);
    expectSameLimitation(f, expected, a, b, 400 + round);
    EXPECT_EQ(fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(fault.edge, expected_fault.edge) << round;
    const dc::FluxLimitOutcome d =
        limitSwitching(q.mesh(), h, dt, sq.factors(), switching, rows_work, fault, sq_switched,
                       parts ? &cells : nullptr, parts ? &edges : nullptr, &sq.rows);
    expectSameLimitation(switching, expected, d, b, 600 + round);
    EXPECT_EQ(fault.kind, expected_fault.kind) << round;
    EXPECT_EQ(fault.cell, expected_fault.cell) << round;
    EXPECT_EQ(fault.edge, expected_fault.edge) << round;
  }
  EXPECT_GE(sq_switched, 20);
  // Where the bound is tight: a checkerboard of squares whose black cells lose the same flux
  // through every edge, each holding what its variation takes, an ulp less (limited) or more.
  OptionsGrid board = OptionsGrid::make(6, 5, 0.7, 0.7);
  dc::FluxLimitWork tight;
  tight.boundOutflows(board.mesh(), board.factors());
  const auto black = [](std::uint64_t c) { return (c % 6 + c / 6) % 2 == 0; };
  for (const double dt : {1.0, 0.3, 0.0123}) {
    const double a = 0.37;
    FluxSet f(board.edge_bnd_nb, board.edge_int_nb);
    for (std::uint64_t e = 0; e < board.edge_int_nb; ++e) f.iF1[e] = black(board.edge_int_cell_l[e]) ? a : -a;
    for (std::uint64_t e = 0; e < board.edge_bnd_nb; ++e) f.bF1[e] = black(board.edge_bnd_cell[e]) ? -a : 0.0;
    std::vector<double> h(board.cell_nb, 1.0);
    for (std::uint64_t c = 0; c < board.cell_nb; ++c) {
      const double lost = -variation(board.mesh(), board.factors(), f.view(), dt, c);
      if (black(c)) h[c] = c % 3 == 0 ? lost : c % 3 == 1 ? std::nextafter(lost, 0.0) : std::nextafter(lost, 2.0);
    }
    const FluxSet original = f;
    FluxSet expected = f, by_edges = f;
    dc::Fault fault;
    const dc::FluxLimitOutcome got = dc::limitFluxes(board.mesh(), h, dt, 10, board.factors(), f.view(), tight, fault);
    const std::uint64_t full = limitFluxesInFullPasses(board.mesh(), h, dt, 10, board.factors(), expected.view());
    EXPECT_EQ(got.passes, full);
    expectSameLimitation(f, expected, got, got, 0);
    EXPECT_NE(f.iF1, original.iF1);  // the cells an ulp short are limited
    const dc::FluxLimitOutcome edged_got = limitByEdges(board.mesh(), h, dt, board.factors(), by_edges, tight, fault);
    expectSameLimitation(by_edges, expected, edged_got, got, 1);
  }
  // A cell that names an edge twice sums its term twice: its outflows summed edge by edge would
  // pass it over; the cell is found short as without the bound.
  {
    OptionsGrid twice = OptionsGrid::make(3, 1, 1.0, 1.0);
    ASSERT_EQ(twice.int_off[1] + 2, twice.int_off[2]);
    twice.int_idx[twice.int_off[1] + 1] = twice.int_idx[twice.int_off[1]];  // cell 1 names edge 0 twice
    dc::FluxLimitWork work;
    work.boundOutflows(twice.mesh(), twice.factors());
    FluxSet f(twice.edge_bnd_nb, twice.edge_int_nb);
    f.iF1[0] = twice.edge_int_cell_l[0] == 1 ? 1.0 : -1.0;  // out of cell 1
    const double lost = -variation(twice.mesh(), twice.factors(), f.view(), 1.0, 1);
    std::vector<double> h = {1.0, 0.75 * lost, 1.0};
    FluxSet expected = f;
    dc::Fault fault;
    const dc::FluxLimitOutcome got = limitByEdges(twice.mesh(), h, 1.0, twice.factors(), f, work, fault);
    const std::uint64_t full = limitFluxesInFullPasses(twice.mesh(), h, 1.0, 1000, twice.factors(), expected.view());
    EXPECT_EQ(got.passes, full);
    expectSameLimitation(f, expected, got, got, 2);
    EXPECT_LT(std::fabs(f.iF1[0]), 1.0);  // limited
  }
  // A step whose products of a factor (2 here) and dt pass the largest number: the middle cell of
  // a 3 x 3 grid, alone in the pass, none of its edges passing anything while an edge away from it
  // does, sums infinity times 0, not a number, as with the bound of the mesh.
  {
    OptionsGrid small = OptionsGrid::make(3, 3, 0.5, 0.5);
    dc::FluxLimitWork work;
    work.boundOutflows(small.mesh(), small.factors());
    FluxSet f(small.edge_bnd_nb, small.edge_int_nb);
    std::uint64_t away = 0;
    while (small.edge_int_cell_l[away] == 4 || small.edge_int_cell_r[away] == 4) ++away;
    f.iF1[away] = 1e-3;
    std::vector<double> h(small.cell_nb, 1.0);
    const std::vector<mvFiniteVolume::Run> middle = {{4, 5}}, passing = {{away, away + 1}};
    const mvFiniteVolume::Runs cells(middle), edges(passing);
    dc::Fault fault;
    limitByEdges(small.mesh(), h, 1e308, small.factors(), f, work, fault, &cells, &edges);
    EXPECT_EQ(fault.kind, dc::Fault::nanAtInternalEdge);
    EXPECT_EQ(fault.cell, 4u);
  }
  // an edge in a cell's list that has it on neither side is found as without the bound
  OptionsGrid bad = OptionsGrid::make(3, 1, 1.0, 1.0);
  bad.int_idx[0] = 1;  // cell 0 lists edge 1, which joins cells 1 and 2
  dc::FluxLimitWork work;
  work.boundOutflows(bad.mesh(), bad.factors());
  FluxSet f(bad.edge_bnd_nb, bad.edge_int_nb);
  std::vector<double> h3 = {1.0, 1.0, 1.0};
  dc::Fault fault;
  dc::limitFluxes(bad.mesh(), h3, 1.0, 10, bad.factors(), f.view(), work, fault);
  EXPECT_EQ(fault.kind, dc::Fault::cellEdgeMismatch);
  EXPECT_EQ(fault.cell, 0u);
}

// The first pass by the cells' outflows on a grid's rows (two pairs at a time, and one left where a
// row has an odd number of pairs), against the pass that sums every cell's variation: the same
// limitation, outcome and fault to the last bit with a value that is not a number, an infinity or
// a signed zero in each cell's depth in turn, with the same or none in the fluxes of that cell's
// edges, among scattered wet, thin and empty cells, over the whole grid and over parts.
TEST(DivergenceCorrection, OutflowsOfRowsFindWhatEachCellsVariationFinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), largest = std::numeric_limits<double>::max();
  const double depths[] = {nan, HUGE_VAL, -HUGE_VAL, -0.0, 0.0, 5e-324, 1e-300};
  // (1: the fluxes as they are; the largest number: terms beyond it over the step)
  const double fluxes[] = {1.0, nan, HUGE_VAL, -HUGE_VAL, -0.0, 0.0, largest};
  std::mt19937 rng(17);
  std::uint64_t limited = 0, faults = 0;
  for (const std::uint64_t nx : {7u, 8u}) {
    SquaresInRows sq(nx, 5);
    const SwesGrid& q = sq.g;
    ASSERT_GE(sq.rows.size(), 3u);
    dc::FluxLimitWork rows_work, plain;
    rows_work.boundOutflows(q.mesh(), sq.factors());
    // one wet cell in four; fluxes out of a wet cell up to its depth, a film's between the others
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> h0(q.cell_nb);
    for (double& d : h0) d = u(rng) < 0.25 ? 0.5 : u(rng) < 0.5 ? 1e-7 : 0.0;
    FluxSet f0(q.edge_bnd_nb, q.edge_int_nb);
    for (std::uint64_t e = 0; e < q.edge_int_nb; ++e) {
      const double l = h0[q.edge_int_cell_l[e]], r = h0[q.edge_int_cell_r[e]];
      f0.iF1[e] = l == r ? (u(rng) - 0.5) * 1e-9 * l : (l > r ? 1.6 : -1.6) * std::max(l, r) * u(rng);
    }
    const std::vector<mvFiniteVolume::Run> part = {{1, q.cell_nb - 2}}, part_edges = {{2, q.edge_int_nb - 1}};
    const mvFiniteVolume::Runs cells(part), edges(part_edges);
    for (std::uint64_t c = 0; c < q.cell_nb; ++c)
      for (const double d : depths)
        for (const double x : fluxes) {
          std::vector<double> h = h0;
          h[c] = d;
          FluxSet f = f0;
          // (the largest number on the edges to the cells after it, of either sign: its variation
          // infinity minus infinity, met before they are limited)
          double sign = 1.0;
          for (std::uint64_t k = q.cell_edges_int_offset[c]; k < q.cell_edges_int_offset[c + 1] && x != 1.0; ++k) {
            const std::uint64_t e = q.cell_edges_int[k];
            if (x != largest || q.edge_int_cell_l[e] == c) f.iF1[e] = x != largest ? x : (sign = -sign) * x;
          }
          // (over parts, the edges outside them pass nothing)
          const bool parts = (c + static_cast<std::uint64_t>(x == 0.0)) % 3 == 0;
          if (parts)
            for (const std::uint64_t e : {std::uint64_t{0}, std::uint64_t{1}, q.edge_int_nb - 1}) f.iF1[e] = 0.0;
          FluxSet expected = f;
          dc::Fault fault, expected_fault;
          const dc::FluxLimitOutcome a = limitByEdges(q.mesh(), h, 1.0, sq.factors(), f, rows_work, fault,
                                                      parts ? &cells : nullptr, parts ? &edges : nullptr, &sq.rows);
          const dc::FluxLimitOutcome b = dc::limitFluxes(q.mesh(), h, 1.0, 1000, sq.factors(), expected.view(), plain,
                                                         expected_fault, {}, parts ? &cells : nullptr);
          const int round = static_cast<int>(c * 100 + (&d - depths) * 10 + (&x - fluxes));
          expectSameLimitation(f, expected, a, b, round);
          EXPECT_EQ(fault.kind, expected_fault.kind) << round;
          EXPECT_EQ(fault.cell, expected_fault.cell) << round;
          EXPECT_EQ(fault.edge, expected_fault.edge) << round;
          if (f.iF1 != f0.iF1 && fault.kind == dc::Fault::none) ++limited;
          if (fault.kind != dc::Fault::none) ++faults;
        }
  }
  EXPECT_GE(limited, 100u);
  EXPECT_GE(faults, 100u);
}

// The margin of the outflows over the variation: a cell losing water through each of its edges,
// terms of spread sizes, holding what its variation takes, an ulp less (limited) or more, its
// list of edges reversed (so that its variation sums them in another order than the rows do).
TEST(DivergenceCorrection, OutflowsOfRowsBoundEachCellsVariationInAnyOrder) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  SquaresInRows sq(9, 6);
  const SwesGrid& q = sq.g;
  for (std::uint64_t c = 0; c < q.cell_nb; ++c)
    std::reverse(sq.g.cell_edges_int.begin() + static_cast<std::ptrdiff_t>(q.cell_edges_int_offset[c]),
                 sq.g.cell_edges_int.begin() + static_cast<std::ptrdiff_t>(q.cell_edges_int_offset[c + 1]));
  dc::FluxLimitWork rows_work, plain;
  rows_work.boundOutflows(q.mesh(), sq.factors());
  int limited = 0;
  for (int round = 0; round < 600; ++round) {
    const std::uint64_t c = rng() % q.cell_nb;
    FluxSet f(q.edge_bnd_nb, q.edge_int_nb);
    for (std::uint64_t k = q.cell_edges_int_offset[c]; k < q.cell_edges_int_offset[c + 1]; ++k) {
      const std::uint64_t e = q.cell_edges_int[k];
      f.iF1[e] = (q.edge_int_cell_l[e] == c ? 1.0 : -1.0) * std::ldexp(u(rng), -static_cast<int>(rng() % 4));
    }
    std::vector<double> h(q.cell_nb, 1.0);
    const double lost = -variation(q.mesh(), sq.factors(), f.view(), 0.3, c);
    h[c] = round % 3 == 0 ? lost : std::nextafter(lost, round % 3 == 1 ? 0.0 : 2.0);
    const FluxSet original = f;
    FluxSet expected = f;
    dc::Fault fault;
    const dc::FluxLimitOutcome a =
        limitByEdges(q.mesh(), h, 0.3, sq.factors(), f, rows_work, fault, nullptr, nullptr, &sq.rows);
    const dc::FluxLimitOutcome b = dc::limitFluxes(q.mesh(), h, 0.3, 1000, sq.factors(), expected.view(), plain, fault);
    expectSameLimitation(f, expected, a, b, round);
    if (expected.iF1 != original.iF1) ++limited;
  }
  EXPECT_GE(limited, 100);
}

// Later passes visit only the cells whose fluxes changed, yet the fluxes, to the last bit, and
// the pass count are those of full passes over the mesh: on fronts that need one to many passes,
// with pass limits that cut them short, one work set for all calls (also after a fault), with
// the bound of the cells' outflows and without.
TEST(DivergenceCorrection, LimitFluxVisitsChangedCellsAsFullPassesWould) {
  std::mt19937 rng(11);
  Triangles tri(9, 7, rng);
  const SwesGrid& g = tri.g;
  dc::FluxLimitWork plain, bounded;
  bounded.boundOutflows(g.mesh(), tri.factors());
  std::uint64_t most_passes = 0, cut_short = 0;
  for (int round = 0; round < 80; ++round) {
    dc::FluxLimitWork& work = round % 2 == 0 ? plain : bounded;
    std::vector<double> h;
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    frontStep(g, rng, h, f);
    FluxSet expected = f;
    const std::uint64_t n_it = round % 8 < 2 ? 2 : 1000;
    const double dt = 0.3;
    dc::Fault fault;
    const std::uint64_t passes = dc::limitFluxes(g.mesh(), h, dt, n_it, tri.factors(), f.view(), work, fault).passes;
    ASSERT_EQ(fault.kind, dc::Fault::none);
    ASSERT_EQ(passes, limitFluxesInFullPasses(g.mesh(), h, dt, n_it, tri.factors(), expected.view())) << round;
    EXPECT_EQ(f.iF1, expected.iF1) << round;
    EXPECT_EQ(f.iF2, expected.iF2) << round;
    EXPECT_EQ(f.iF3, expected.iF3) << round;
    EXPECT_EQ(f.iS2L, expected.iS2L) << round;
    EXPECT_EQ(f.iS2R, expected.iS2R) << round;
    EXPECT_EQ(f.bF1, expected.bF1) << round;
    EXPECT_EQ(f.bF2, expected.bF2) << round;
    most_passes = std::max(most_passes, passes);
    if (passes == n_it + 1) ++cut_short;
    // a flux that is not a number at the end of the mesh stops the first pass after cells have
    // been queued for the next; the work set is clean for the next call
    f.iF1.back() = std::numeric_limits<double>::quiet_NaN();
    dc::limitFluxes(g.mesh(), h, dt, n_it, tri.factors(), f.view(), work, fault);
    ASSERT_EQ(fault.kind, dc::Fault::nanAtInternalEdge);
  }
  EXPECT_GE(most_passes, 5u);
  EXPECT_GE(cut_short, 5u);
}

TEST(DivergenceCorrection, OptionTexts) {
  EXPECT_EQ(dc::optionFromText("none"), dc::Option::none);
  EXPECT_EQ(dc::optionFromText("limit_flux"), dc::Option::limitFlux);
  EXPECT_EQ(dc::optionFromText("limit_timestep"), dc::Option::limitTimeStep);
  EXPECT_EQ(dc::optionFromText("Limit_flux"), dc::Option::unknown);
  EXPECT_EQ(dc::optionFromText("limit_flux "), dc::Option::unknown);
}

// A dry-bed dam break run at twice the stable step: without correction depths turn negative;
// with either correction no depth ever does, and the mass in the closed strip is kept.
TEST(DivergenceCorrection, DryBedDamBreakNeverGoesNegative) {
  for (dc::Option option : {dc::Option::none, dc::Option::limitFlux, dc::Option::limitTimeStep}) {
    OptionsGrid g = OptionsGrid::make(40, 1, 1.0, 1.0);
    std::vector<double> h(g.cell_nb, 0.0), q(g.cell_nb, 0.0);
    for (std::uint64_t c = 0; c < 20; ++c) h[c] = 1.0;
    double mass0 = 0;
    for (double v : h) mass0 += v;
    bool sawNegative = false;
    for (int step = 0; step < 30; ++step) {
      FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
      double amax = 0;
      rusanovFluxes(g, h, q, f, amax);
      double dt = 2.0 / amax;
      dc::Fault fault;
      dc::FluxLimitWork work;
      if (option == dc::Option::limitFlux) {
        dc::limitFluxes(g.mesh(), h, dt, 1000, g.factors(), f.view(), work, fault);
      } else if (option == dc::Option::limitTimeStep) {
        dt *= dc::limitTimeStepRatio(g.mesh(), h, 0.0, dt, g.factors(), f.view(), fault);
      }
      ASSERT_EQ(fault.kind, dc::Fault::none);
      massBalance(g, f, dt, h);
      for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) {
        q[g.edge_int_cell_l[e]] -= f.iF2[e] * dt;
        q[g.edge_int_cell_r[e]] += f.iF2[e] * dt;
      }
      const double hmin = *std::min_element(h.begin(), h.end());
      if (option == dc::Option::none) {
        sawNegative = sawNegative || hmin < -1e-6;
      } else {
        ASSERT_GE(hmin, -1e-14) << "step " << step << " option " << int(option) << " cell "
                                << (std::min_element(h.begin(), h.end()) - h.begin());
      }
      for (std::uint64_t c = 0; c < g.cell_nb; ++c)
        if (h[c] < 0) h[c] = 0;  // the clipping of the hyperbolic step
      for (std::uint64_t c = 0; c < g.cell_nb; ++c)
        if (h[c] <= 1e-12) q[c] = 0;  // dry cells hold no momentum
    }
    if (option == dc::Option::none) EXPECT_TRUE(sawNegative);
    else {
      double mass = 0;
      for (double v : h) mass += v;
      EXPECT_NEAR(mass, mass0, 1e-12);
    }
  }
}

// A chain of cells drained from its last cell: each pass lets the shortage move one cell
// further, so the limiter needs one pass per cell and stops at n_it_div_max + 1 passes, where it
// tells that it left a cell short. A shortage of rounding asks for no further pass.
TEST(DivergenceCorrection, LimitFluxPassCount) {
  OptionsGrid g = OptionsGrid::make(30, 1, 1.0, 1.0);
  auto run = [&](std::uint64_t n_it, std::uint64_t chain) {
    std::vector<double> h(g.cell_nb, 0.01);
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    // water moves from cell chain-1 down to cell 0, which lets it out through its west wall
    for (std::uint64_t e = 0; e + 1 < chain; ++e) f.iF1[e] = -1.0;
    f.bF1[0] = -1.0;
    dc::Fault fault;
    dc::FluxLimitWork work;
    return dc::limitFluxes(g.mesh(), h, 1.0, n_it, g.factors(), f.view(), work, fault);
  };
  const dc::FluxLimitOutcome cut = run(10, 30);
  EXPECT_EQ(cut.passes, 11u);
  EXPECT_TRUE(cut.cut_short);
  EXPECT_EQ(cut.cell, 19u);           // the shortage has moved 11 cells down from cell 29
  EXPECT_EQ(run(100, 5).passes, 6u);  // 5 limiting passes, then one that limits nothing
  EXPECT_FALSE(run(100, 5).cut_short);
  // the default bound lets the whole chain through
  EXPECT_EQ(run(100000, 30).passes, 31u);
  EXPECT_FALSE(run(100000, 30).cut_short);
  OptionsGrid one = OptionsGrid::make(1, 1, 1.0, 1.0);
  std::vector<double> h(1, 1.0);
  FluxSet f(one.edge_bnd_nb, one.edge_int_nb);
  dc::Fault fault;
  dc::FluxLimitWork work;
  EXPECT_EQ(dc::limitFluxes(one.mesh(), h, 1.0, 10, one.factors(), f.view(), work, fault).passes, 1u);
  // short by rounding: limited, and no second pass
  f.bF1[0] = -(1.0 + 1e-14);
  const dc::FluxLimitOutcome rounding = dc::limitFluxes(one.mesh(), h, 1.0, 0, one.factors(), f.view(), work, fault);
  EXPECT_EQ(rounding.passes, 1u);
  EXPECT_FALSE(rounding.cut_short);
  EXPECT_NE(f.bF1[0], -(1.0 + 1e-14));
  OptionsGrid empty = one;
  empty.cell_nb = 0;
  std::vector<double> none;
  EXPECT_EQ(dc::limitFluxes(empty.mesh(), none, 1.0, 10, empty.factors(), f.view(), work, fault).passes, 0u);
}

// One cell between an outflow edge, an inflow edge and an inflow boundary: the internal fluxes
// are both scaled, the boundary inflow is kept, and the cell ends with a positive depth.
TEST(DivergenceCorrection, LimitFluxScalesInternalEdgesKeepsBoundaryInflow) {
  OptionsGrid g = OptionsGrid::make(3, 1, 1.0, 1.0);
  std::vector<double> h = {1.0, 0.1, 1.0};
  FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
  // middle cell: inflow 0.2 from the left, outflow 1.0 to the right, 0.1 through its south wall
  f.iF1[0] = 0.2;
  f.iF2[0] = 0.3;
  f.iF1[1] = 1.0;
  f.iF2[1] = 0.7;
  const std::uint64_t south = 2 + 2;  // boundary edges: west, east, then south and north of each cell
  ASSERT_EQ(g.edge_bnd_cell[south], 1u);
  f.bF1[south] = 0.1;
  f.bF2[south] = 0.4;
  dc::Fault fault;
  dc::FluxLimitWork work;
  dc::limitFluxes(g.mesh(), h, 1.0, 10, g.factors(), f.view(), work, fault);
  const double ratio = 0.1 / 0.7;  // dh = 0.2 - 1.0 + 0.1
  EXPECT_DOUBLE_EQ(f.iF1[0], 0.2 * ratio);
  EXPECT_DOUBLE_EQ(f.iF2[0], 0.3 * ratio);
  EXPECT_DOUBLE_EQ(f.iF1[1], 1.0 * ratio);
  EXPECT_DOUBLE_EQ(f.iF2[1], 0.7 * ratio);
  EXPECT_EQ(f.bF1[south], 0.1);
  EXPECT_EQ(f.bF2[south], 0.4);
  massBalance(g, f, 1.0, h);
  EXPECT_NEAR(h[1], 0.1 * (1 - ratio), 1e-15);
  EXPECT_GT(h[1], 0.0);
}

TEST(DivergenceCorrection, LimitFluxScalesOnlyBoundaryOutflows) {
  OptionsGrid g = OptionsGrid::make(1, 1, 1.0, 1.0);
  std::vector<double> h = {0.5};
  FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
  f.bF1 = {-1.0, -1e-16, 0.0, 0.25};
  f.bF3 = {2.0, 3.0, 4.0, 5.0};
  dc::Fault fault;
  dc::FluxLimitWork work;
  dc::limitFluxes(g.mesh(), h, 1.0, 10, g.factors(), f.view(), work, fault);
  const double ratio = 0.5 / (1.0 + 1e-16 - 0.25);
  EXPECT_DOUBLE_EQ(f.bF1[0], -ratio);
  EXPECT_DOUBLE_EQ(f.bF3[0], 2.0 * ratio);
  EXPECT_EQ(f.bF1[1], -1e-16);  // -1e-16 is not below -1e-16: kept
  EXPECT_EQ(f.bF3[1], 3.0);
  EXPECT_EQ(f.bF3[3], 5.0);
}

// A variation of exactly minus the depth is not limited. "limit_flux" limits every cell, also
// those at or below h_min (an empty one by the ratio 0); "limit_timestep" only the wet ones.
TEST(DivergenceCorrection, ThresholdsAreStrict) {
  OptionsGrid g = OptionsGrid::make(1, 1, 1.0, 1.0);
  struct Case {
    double h, h_min, outflow;
    bool flux_limited, step_limited;
    double flux_after;
  } cases[] = {{0.5, 0.0, 0.5, false, false, -0.5}, {0.5, 0.0, 0.6, true, true, -0.5},
               {0.5, 0.5, 0.9, true, false, -0.5},  {0.5, 0.49, 0.9, true, true, -0.5},
               {0.0, 0.0, 0.1, true, false, 0.0},   {1e-3, 1e-3, 0.004, true, false, -1e-3}};
  for (const Case& c : cases) {
    std::vector<double> h = {c.h};
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    f.bF1[0] = -c.outflow;
    dc::Fault fault;
    dc::FluxLimitWork work;
    dc::limitFluxes(g.mesh(), h, 1.0, 10, g.factors(), f.view(), work, fault);
    EXPECT_EQ(f.bF1[0] != -c.outflow, c.flux_limited) << c.h << " " << c.h_min << " " << c.outflow;
    EXPECT_DOUBLE_EQ(f.bF1[0], c.flux_after) << c.h << " " << c.h_min << " " << c.outflow;
    FluxSet f2(g.edge_bnd_nb, g.edge_int_nb);
    f2.bF1[0] = -c.outflow;
    const double ratio = dc::limitTimeStepRatio(g.mesh(), h, c.h_min, 1.0, g.factors(), f2.view(), fault);
    EXPECT_EQ(ratio < 1.0, c.step_limited) << c.h << " " << c.h_min << " " << c.outflow;
  }
}

// "limit_timestep" takes no step from a cell at or below h_min: the fluxes leaving it take at
// most the water it holds, whatever enters it; its inflows and the wet cells' fluxes stay. With
// the step then taken no cell goes below zero, so that no clipping makes water.
TEST(DivergenceCorrection, DryCellsGiveAtMostTheirWater) {
  OptionsGrid g = OptionsGrid::make(3, 1, 1.0, 1.0);
  std::vector<double> h = {0.5, 1e-6, 0.0};
  FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
  f.bF1[0] = -0.4;  // the wet cell 0 drains west ...
  f.iF1[0] = 0.1;   // ... and feeds the film of cell 1,
  f.iF1[1] = 0.3;   // which would give cell 2 far more than its 1e-6 m,
  f.iF2[1] = 2.0;
  f.iS2R[1] = 1.0;
  f.bF1[1] = -0.2;  // and the empty cell 2 would drain east
  EXPECT_EQ(dc::limitDryCellOutflows(g.mesh(), h, 1e-5, 1.0, g.factors(), f.view()), 2u);
  EXPECT_DOUBLE_EQ(f.iF1[1], 1e-6);
  EXPECT_DOUBLE_EQ(f.iF2[1], 2.0 * 1e-6 / 0.3);
  EXPECT_DOUBLE_EQ(f.iS2R[1], 1e-6 / 0.3);
  EXPECT_EQ(f.bF1[1], 0.0);
  EXPECT_EQ(f.iF1[0], 0.1);
  EXPECT_EQ(f.bF1[0], -0.4);
  dc::Fault fault;
  const double dt = dc::limitTimeStepRatio(g.mesh(), h, 1e-5, 1.0, g.factors(), f.view(), fault);
  EXPECT_EQ(dt, 1.0);
  massBalance(g, f, dt, h);
  for (double d : h) EXPECT_GE(d, -1e-16);  // the balance sets rounding below 1e-16 to 0
  EXPECT_NEAR(h[0] + h[1] + h[2], 0.5 + 1e-6 - 0.4, 1e-16);
  // a dry cell whose outflow its water covers keeps it
  std::vector<double> film = {0.5, 1e-6, 0.0};
  FluxSet small(g.edge_bnd_nb, g.edge_int_nb);
  small.iF1[1] = 5e-7;
  EXPECT_EQ(dc::limitDryCellOutflows(g.mesh(), film, 1e-5, 1.0, g.factors(), small.view()), 0u);
  EXPECT_EQ(small.iF1[1], 5e-7);
}

// Two cells needing ratios 0.5 and 0.2: the step shrinks by 0.2 and the fluxes stay as they are.
TEST(DivergenceCorrection, LimitTimeStepTakesSmallestRatio) {
  OptionsGrid g = OptionsGrid::make(3, 1, 1.0, 1.0);
  std::vector<double> h = {0.5, 1.0, 0.2};
  FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
  f.bF1[0] = -1.0;  // west wall of cell 0: needs 0.5
  f.bF1[1] = -1.0;  // east wall of cell 2: needs 0.2
  dc::Fault fault;
  const double ratio = dc::limitTimeStepRatio(g.mesh(), h, 0.0, 1.0, g.factors(), f.view(), fault);
  EXPECT_EQ(fault.kind, dc::Fault::none);
  EXPECT_DOUBLE_EQ(ratio, 0.2);
  EXPECT_EQ(f.bF1[0], -1.0);
}

// Cells of different areas across one edge see the same flux as variations in the inverse
// ratio of their areas: the small cell is limited, the large one is not.
TEST(DivergenceCorrection, VariationUsesEachSidesOwnFactor) {
  OptionsGrid g = OptionsGrid::make(2, 1, 1.0, 1.0);
  g.cell_area = {1.0, 4.0};
  g.buildLists();
  std::vector<double> h = {0.3, 0.3};
  FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
  f.iF1[0] = 0.5;   // left (area 1) loses 0.5, right (area 4) gains 0.125
  f.bF1[1] = -1.6;  // right cell's east wall: it loses 0.4 - 0.125 net
  dc::Fault fault;
  const double ratio = dc::limitTimeStepRatio(g.mesh(), h, 0.0, 1.0, g.factors(), f.view(), fault);
  EXPECT_DOUBLE_EQ(ratio, 0.3 / 0.5);
}

TEST(DivergenceCorrection, FaultsAreReturned) {
  OptionsGrid g = OptionsGrid::make(2, 1, 1.0, 1.0);
  std::vector<double> h = {1.0, 1.0};
  {
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    f.iF1[0] = std::nan("");
    dc::Fault fault;
    dc::FluxLimitWork work;
    dc::limitFluxes(g.mesh(), h, 1.0, 10, g.factors(), f.view(), work, fault);
    EXPECT_EQ(fault.kind, dc::Fault::nanAtInternalEdge);
    EXPECT_EQ(fault.cell, 0u);
    EXPECT_EQ(fault.edge, 0u);
    EXPECT_TRUE(std::isnan(fault.dh));
  }
  {
    FluxSet f(g.edge_bnd_nb, g.edge_int_nb);
    f.bF1[1] = std::nan("");
    dc::Fault fault;
    dc::limitTimeStepRatio(g.mesh(), h, 0.0, 1.0, g.factors(), f.view(), fault);
    EXPECT_EQ(fault.kind, dc::Fault::nanAtBoundaryEdge);
    EXPECT_EQ(fault.cell, 1u);
    EXPECT_EQ(fault.edge, 1u);
  }
  {
    OptionsGrid bad = OptionsGrid::make(3, 1, 1.0, 1.0);
    bad.int_idx[0] = 1;  // cell 0 lists edge 1, which joins cells 1 and 2
    FluxSet f(bad.edge_bnd_nb, bad.edge_int_nb);
    std::vector<double> h3 = {1.0, 1.0, 1.0};
    dc::Fault fault;
    dc::FluxLimitWork work;
    dc::limitFluxes(bad.mesh(), h3, 1.0, 10, bad.factors(), f.view(), work, fault);
    EXPECT_EQ(fault.kind, dc::Fault::cellEdgeMismatch);
    EXPECT_EQ(fault.cell, 0u);
    EXPECT_EQ(fault.edge, 1u);
  }
  {
    // a negative depth above a negative h_min gives a negative ratio
    OptionsGrid one = OptionsGrid::make(1, 1, 1.0, 1.0);
    std::vector<double> hn = {-0.5};
    FluxSet f(one.edge_bnd_nb, one.edge_int_nb);
    f.bF1[0] = -1.0;
    dc::Fault fault;
    const double ratio = dc::limitTimeStepRatio(one.mesh(), hn, -1.0, 1.0, one.factors(), f.view(), fault);
    EXPECT_EQ(fault.kind, dc::Fault::negativeRatio);
    EXPECT_DOUBLE_EQ(fault.ratio, ratio);
    EXPECT_LT(ratio, 0.0);
  }
}
