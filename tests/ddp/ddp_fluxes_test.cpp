// Edge kernels of the depth-dependent porosity model: the internal Riemann solver and the
// boundary fluxes, on hand-made states whose physics is known (rest, dam break, walls).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "analytic.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

using analytic::g;

using namespace mvDdpFluxes;
using mvDdpLevels::LevelTables;

namespace {

LevelTables table(const std::vector<double>& z, const std::vector<double>& phi) {
  LevelTables t;
  t.append(z, phi);
  return t;
}

struct Edge {
  LevelTables L, R, G;
  EdgeTables view(double h_min_ddp = 0.001) const {
    return EdgeTables{G.row(0), referenceStorage(G.row(0), h_min_ddp), {&L, 0}, {&R, 0}};
  }
};

EdgeFlux solve(const Edge& e, double zL, double uL, double zR, double uR, double vL = 0.0, double vR = 0.0) {
  EdgeFlux f{};
  Impossible why{};
  // storage 1: the discharges are the velocities
  const LevelSide l{{0, 0.0, 1.0, zL, uL, vL, 0.0, 0.0}, {1.0, zL}};
  const LevelSide r{{1, 0.0, 1.0, zR, uR, vR, 0.0, 0.0}, {1.0, zR}};
  EXPECT_EQ(hypHllc(e.view(), l, r, RatioBounds{20.0, 20.0}, f, why), Fault::none);
  for (double v : {f.F1, f.F2, f.F3, f.S2_L, f.S2_R}) EXPECT_TRUE(std::isfinite(v));
  return f;
}

// The boundary flux of the inner cell W at level z with velocities u, v: true for a kind the model
// does not handle.
bool boundaryFlux(const mvDdpLevels::Row& W, double beta, double z, double u, double v, mvBcKind kind, double value,
                  double h_min, double& F1, double& F2, double& F3) {
  BoundaryFlux f{};
  const Fault fault = hypBoundaryFlux(W, beta, {0, 0.0, 1.0, z, u, v, 0.0, 0.0}, kind, value, h_min, f);
  F1 = f.F1;
  F2 = f.F2;
  F3 = f.F3;
  return fault != Fault::none;
}

}  // namespace

TEST(DdpRiemann, WaterAtRestStaysAtRestWhateverThePorosities) {
  // Cells and edge at rest at one level: no mass flux, and each cell's momentum terms at the
  // edge (F2 plus its wall share) add up to its own hydrostatic force, which a closed cell
  // balances over its edges.
  struct Case {
    const char* name;
    Edge e;
    double z;
  };
  const std::vector<Case> cases = {
      {"plain", {table({0}, {1}), table({0}, {1}), table({0}, {1})}, 1.3},
      {"narrow edge", {table({0}, {1}), table({0}, {0.6}), table({0}, {0.4})}, 1.3},
      {"depth-dependent",
       {table({0, 1, 2}, {0.5, 0.8, 1}), table({0, 0.5, 2}, {0.9, 0.7, 1}), table({0, 1, 1.5}, {0.2, 0.5, 0.7})},
       1.7},
      {"wall partly overtopped", {table({0}, {1}), table({0}, {1}), table({0, 1}, {0, 1})}, 1.4},
      {"wall not reached", {table({0}, {1}), table({0}, {1}), table({0, 1}, {0, 1})}, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EdgeFlux f = solve(c.e, c.z, 0.0, c.z, 0.0);
    EXPECT_NEAR(f.F1, 0.0, 1e-12);
    const double PL = mvDdpLevels::pressureForceOfZ(c.e.L.row(0), c.z);
    const double PR = mvDdpLevels::pressureForceOfZ(c.e.R.row(0), c.z);
    EXPECT_NEAR(f.F2 - f.S2_L, PL, 1e-9 * PL);
    EXPECT_NEAR(f.F2 + f.S2_R, PR, 1e-9 * PR);
  }
}

TEST(DdpRiemann, MirroredStatesGiveMirroredFluxes) {
  const Edge e{table({0, 1}, {0.7, 1}), table({0, 1}, {0.7, 1}), table({0, 0.5}, {0.3, 0.9})};
  const EdgeFlux a = solve(e, 1.6, 0.4, 0.9, -0.2, 0.1, 0.3);
  const EdgeFlux b = solve(e, 0.9, 0.2, 1.6, -0.4, 0.3, 0.1);
  EXPECT_NEAR(a.F1, -b.F1, 1e-12);
  EXPECT_NEAR(a.F2, b.F2, 1e-12);
  EXPECT_NEAR(a.F3, -b.F3, 1e-12);
  EXPECT_NEAR(a.S2_L, -b.S2_R, 1e-12);
  EXPECT_GT(a.F1, 0.0);  // from the higher level to the lower one
}

TEST(DdpRiemann, DamBreakOntoADryBedFillsTheDryCell) {
  // Porosity 1 throughout: the two-wave flux of a dam break onto a dry bed, speeds -c and +c.
  const Edge plain{table({0}, {1}), table({0}, {1}), table({0}, {1})};
  const double h = 2.0, c = std::sqrt(g * h);
  const EdgeFlux f = solve(plain, h, 0.0, 0.0, 0.0);
  EXPECT_NEAR(f.F1, c * h / 2.0, 1e-12);
  EXPECT_NEAR(f.F2, g * h * h / 4.0, 1e-12);
  // the mirror: water enters a dry left cell
  EXPECT_NEAR(solve(plain, 0.0, 0.0, h, 0.0).F1, -c * h / 2.0, 1e-12);
  // with porosities: still a positive inflow into the dry cell
  const Edge porous{table({0, 1}, {0.5, 0.8}), table({0, 1}, {0.5, 0.8}), table({0, 1}, {0.3, 0.6})};
  EXPECT_GT(solve(porous, 1.5, 0.0, 0.0, 0.0).F1, 0.0);
}

TEST(DdpRiemann, WaterBelowTheOtherSideOrBehindAClosedEdgeDoesNotPass) {
  // wet left, dry right cell standing higher than the left water: a wall for the left cell
  const Edge step{table({0}, {1}), table({2}, {1}), table({2}, {1})};
  const EdgeFlux f = solve(step, 1.0, 0.0, 2.0, 0.0);
  EXPECT_EQ(f.F1, 0.0);
  EXPECT_EQ(f.F2, 0.0);
  EXPECT_EQ(f.S2_R, 0.0);
  EXPECT_NEAR(f.S2_L, -0.5 * g, 1e-12);  // the whole cell force is taken by the closed edge
  // its mirror
  const Edge mirror{table({2}, {1}), table({0}, {1}), table({2}, {1})};
  const EdgeFlux m = solve(mirror, 2.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(m.F1, 0.0);
  EXPECT_EQ(m.S2_L, 0.0);
  EXPECT_NEAR(m.S2_R, 0.5 * g, 1e-12);
  // an edge closed at every level passes nothing, even with a level difference and motion
  const Edge closed{table({0}, {1}), table({0}, {1}), table({0}, {0})};
  const EdgeFlux c = solve(closed, 2.0, 0.5, 1.0, -0.3);
  EXPECT_EQ(c.F1, 0.0);
  EXPECT_EQ(c.F2, 0.0);
  EXPECT_EQ(c.F3, 0.0);
  EXPECT_NEAR(c.S2_L, -g * 2.0, 1e-12);
  EXPECT_NEAR(c.S2_R, 0.5 * g, 1e-12);
}

TEST(DdpRiemann, WaterToppingAWallPassesWithoutNaN) {
  // An edge closed below 1 m (as the mapper writes under a wall), with water above the wall
  // on the left and below it on the right. At rest nothing passes yet, but the left cell is
  // pushed toward the wall (the edge takes less than its hydrostatic force); once moving, the
  // water spills over. Water below the wall top never passes, and nothing turns into a NaN.
  const Edge wall{table({0}, {1}), table({0}, {1}), table({0, 1}, {0, 1})};
  const EdgeFlux rest = solve(wall, 1.5, 0.0, 0.5, 0.0);
  EXPECT_EQ(rest.F1, 0.0);
  EXPECT_LT(rest.F2 - rest.S2_L, 0.5 * g * 1.5 * 1.5 - 1e-3);
  EXPECT_GT(solve(wall, 1.5, 0.5, 0.5, 0.0).F1, 0.0);
  EXPECT_GT(solve(wall, 1.0 + 1e-7, 0.5, 0.5, 0.0).F1, 0.0);
  EXPECT_GT(solve(wall, 1.5, 0.0, 0.0, 0.0).F1, 0.0);  // onto a dry cell behind the wall
  EXPECT_EQ(solve(wall, 0.9, 0.3, 0.5, 0.0).F1, 0.0);
  EXPECT_LT(solve(wall, 0.5, 0.0, 1.2, -0.1).F1, 0.0);
}

TEST(DdpBoundary, PrescribedStatesAndDischarges) {
  const LevelTables plain = table({0}, {1});
  const mvDdpLevels::Row w = plain.row(0);
  double F1, F2, F3;
  // a level equal to the cell's at rest: a wall, F2 the hydrostatic force
  ASSERT_FALSE(boundaryFlux(w, 1.0, 1.5, 0.0, 0.0, bcZ, 1.5, 1e-5, F1, F2, F3));
  EXPECT_NEAR(F1, 0.0, 1e-15);
  EXPECT_NEAR(F2, 0.5 * g * 1.5 * 1.5, 1e-12);
  // a higher prescribed depth fills, a lower one drains
  ASSERT_FALSE(boundaryFlux(w, 1.0, 1.0, 0.0, 0.0, bcH, 1.5, 1e-5, F1, F2, F3));
  EXPECT_GT(F1, 0.0);
  ASSERT_FALSE(boundaryFlux(w, 1.0, 1.0, 0.0, 0.0, bcH, 0.5, 1e-5, F1, F2, F3));
  EXPECT_LT(F1, 0.0);
  // an exactly dry cell takes the prescribed state in at once, at its critical speed
  for (mvBcKind k : {bcH, bcZ}) {
    ASSERT_FALSE(boundaryFlux(w, 1.0, 0.0, 0.0, 0.0, k, 0.8, 1e-5, F1, F2, F3));
    EXPECT_NEAR(F1, 0.8 * std::sqrt(g * 0.8), 1e-12);
    EXPECT_NEAR(F2, 0.8 * g * 0.8 + 0.5 * g * 0.64, 1e-12);
    EXPECT_EQ(F3, 0.0);
  }
  // a negative depth is a depth of 0: nothing enters a dry cell
  ASSERT_FALSE(boundaryFlux(w, 1.0, 0.0, 0.0, 0.0, bcH, -1.0, 1e-5, F1, F2, F3));
  EXPECT_EQ(F1, 0.0);
  // a prescribed discharge keeps its sign; outflow carries the tangential velocity out
  ASSERT_FALSE(boundaryFlux(w, 1.0, 1.0, -0.2, 0.3, bcQ, -0.4, 1e-5, F1, F2, F3));
  EXPECT_EQ(F1, -0.4);
  EXPECT_NEAR(F3, -0.4 * 0.3, 1e-15);
  ASSERT_FALSE(boundaryFlux(w, 1.0, 1.0, 0.2, 0.3, bcQ, 0.4, 1e-5, F1, F2, F3));
  EXPECT_EQ(F1, 0.4);
  EXPECT_EQ(F3, 0.0);
  // Froude outflow at the given number of the cell's celerity
  ASSERT_FALSE(boundaryFlux(w, 1.0, 2.0, 0.0, 0.0, bcFr, 0.5, 1e-5, F1, F2, F3));
  EXPECT_NEAR(F1, -0.5 * std::sqrt(g * 2.0) * 2.0, 1e-12);
  EXPECT_TRUE(boundaryFlux(w, 1.0, 1.0, 0.0, 0.0, bcUnknown, 0.0, 1e-5, F1, F2, F3));
}

// The edge pass hands the solver the speeds its sides computed for the time step where they are
// the solver's own (a wet side, not thin, its edge at or above the reference storage). Across
// wet, thin, dry, contrasted and nearly closed sides, the fluxes with the handed speeds equal the
// solver's own to rounding: a side handed where its speeds differ would move them far more.
TEST(DdpRiemann, SpeedsHandedByTheSidesAreTheSolversOwn) {
  struct Case {
    const char* name;
    Edge e;
    double zL, zR, qL, qR, beta, h_min_ddp;
  };
  const std::vector<Case> cases = {
      {"plain", {table({0}, {1}), table({0}, {1}), table({0}, {1})}, 1.3, 0.8, 0.4, -0.2, 1.0, 0.001},
      {"Boussinesq", {table({0}, {1}), table({0}, {1}), table({0}, {1})}, 1.3, 0.8, 0.9, 0.3, 1.3, 0.001},
      {"narrow edge", {table({0}, {0.9}), table({0}, {0.6}), table({0}, {0.4})}, 1.2, 1.1, 0.5, 0.1, 1.1, 0.001},
      {"depth-dependent",
       {table({0, 1, 2}, {0.5, 0.8, 1}), table({0, 0.5, 2}, {0.9, 0.7, 1}), table({0, 1, 1.5}, {0.2, 0.5, 0.7})},
       1.7,
       1.2,
       0.6,
       -0.3,
       1.0,
       0.001},
      // the edge holds half its reference storage on both sides: it passes half the discharges
      {"edge below its reference storage",
       {table({0}, {1}), table({0}, {1}), table({0.9}, {1})},
       1.0,
       1.0,
       0.3,
       -0.1,
       1.0,
       0.2},
      // sides thinner than h_min read their contrast at h_min above their bottom, where it differs
      {"thin sides over a raised edge foot",
       {table({0}, {0.5}), table({0}, {1}), table({3e-5}, {1})},
       5e-5,
       6e-5,
       0.0,
       0.0,
       1.0,
       1e-6},
      {"dry left side", {table({0}, {1}), table({0}, {1}), table({0}, {1})}, 0.0, 0.7, 0.0, -0.2, 1.0, 0.001},
      {"wall partly overtopped",
       {table({0}, {1}), table({0}, {1}), table({0, 1}, {0, 1})},
       1.4,
       0.9,
       0.3,
       0.0,
       1.0,
       0.001},
  };
  const double h_min = 1e-4;
  const RatioBounds bounds{20.0, 20.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mvDdpLevels::Row G = c.e.G.row(0);
    const EdgeTables plain = c.e.view(c.h_min_ddp);
    // each side as the edge pass builds it, normal (1, 0)
    const auto side = [&](const LevelTables& cell, double z, double q, mvDdpLevels::AtLevel& at,
                          mvDdpLevels::AtLevel& g_at, SideForSolver& given) {
      const mvDdpLevels::Row W = cell.row(0);
      at = mvDdpLevels::atLevel(W, z);
      g_at = mvDdpLevels::atLevel(G, z);
      const double th = mvDdpLevels::thetaOfZ(W, z);
      return internalSide({th, z, z - W.bottom(), at, cell, 0}, G, g_at, q, 0.0, 1.0, 0.0, c.beta, h_min, bounds,
                          given);
    };
    mvDdpLevels::AtLevel aL, aR, gL, gR;
    SideForSolver givenL, givenR;
    const Side l = side(c.e.L, c.zL, c.qL, aL, gL, givenL);
    const Side r = side(c.e.R, c.zR, c.qR, aR, gR, givenR);
    const auto solve = [&](bool handed) {
      EdgeTables t = plain;
      t.G_at_L = &gL;
      t.G_at_R = &gR;
      const LevelSide ls{{0, 0.0, l.h, l.eta, l.qn, l.rt, 0.0, 0.0},
                         {c.beta, c.zL, &aL, handed ? &givenL : nullptr, {l.lm, l.lp}}};
      const LevelSide rs{{1, 0.0, r.h, r.eta, r.qn, r.rt, 0.0, 0.0},
                         {c.beta, c.zR, &aR, handed ? &givenR : nullptr, {r.lm, r.lp}}};
      EdgeFlux f{};
      Impossible why{};
      EXPECT_EQ(hypHllc(t, ls, rs, bounds, f, why), Fault::none);
      return f;
    };
    const EdgeFlux own = solve(false), handed = solve(true);
    const double scale = 1.0 + std::fabs(own.F1) + std::fabs(own.F2);
    EXPECT_NEAR(handed.F1, own.F1, 1e-13 * scale);
    EXPECT_NEAR(handed.F2, own.F2, 1e-13 * scale);
    EXPECT_NEAR(handed.F3, own.F3, 1e-13 * scale);
    EXPECT_EQ(handed.S2_L, own.S2_L);
    EXPECT_EQ(handed.S2_R, own.S2_R);
  }
}

namespace {

// A random table of 1 to 5 levels from `bottom` up (porosities from `low` to 1, one in four rows
// of a single porosity), as pre-tabulated laws give them.
LevelTables randomTable(std::mt19937& rng, double bottom, double low) {
  std::uniform_real_distribution<double> step(0.1, 1.0), porosity(low, 1.0);
  const int n = std::uniform_int_distribution<int>(1, 5)(rng);
  const bool uniform = rng() % 4 == 0;
  std::vector<double> z{bottom}, phi{porosity(rng)};
  for (int k = 1; k < n; ++k) {
    z.push_back(z.back() + step(rng));
    phi.push_back(uniform ? phi[0] : porosity(rng));
  }
  return table(z, phi);
}

// The bits of a value: two results are the same to the last bit (a NaN the same NaN).
std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A cell of storage th as the first-order edge pass holds it (its bottom the table's lowest level).
CellState cellOf(const LevelTables& W, double th, double h_min) {
  double depth;
  return cellState(W.row(0), th, W.row(0).bottom(), h_min, depth);
}

}  // namespace

// The edge pass takes edges whose sides are both regular through regularEdge, those whose sides
// are each open (held below the reference storage too) or thin through openEdge, the others
// through internalSide and hypHllc: on such sides all give the same wave speed and fluxes to the
// last bit, whatever the tables, contrasts (bounded or not), velocities (-0, infinite or not a
// number among them), normals and reference storage.
TEST(DdpRiemann, RegularAndOpenEdgesGiveTheGeneralKernelsValuesToTheLastBit) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double h_min = 1e-4;
  const double odd[] = {-0.0, INFINITY, -INFINITY, NAN};
  int regular = 0, open = 0, thin = 0, other = 0;
  for (int i = 0; i < 8000; ++i) {
    SCOPED_TRACE(i);
    // cells a little apart in bottom, an edge whose foot may stand above them
    // (one left cell in eleven with a first layer thinner than h_min, its water within it; one edge
    // in thirteen whose foot stands far below the cells, beside a left cell that holds next to
    // nothing)
    const double bottom_l = 0.3 * unit(rng);
    const LevelTables L = i % 11 == 0 ? table({bottom_l, bottom_l + 5e-5, bottom_l + 0.5}, {0.3, 0.8, 0.9})
                                      : randomTable(rng, bottom_l, 0.2);
    const LevelTables R = randomTable(rng, 0.3 * unit(rng), 0.2);
    const LevelTables G = i % 13 == 0 ? table({-20.0, 0.5}, {0.9, 0.9}) : randomTable(rng, 0.5 * unit(rng) - 0.1, 0.01);
    const RatioBounds bounds = i % 3 == 0 ? RatioBounds{1.5, 2.0} : RatioBounds{20.0, 20.0};
    const double beta = i % 2 == 0 ? 1.0 : 1.1;
    const double angle = 6.283185307179586 * unit(rng);
    const double nx = std::cos(angle), ny = std::sin(angle);
    // one discharge in 25 an odd value, in turn on each side and component
    const auto discharge = [&] { return rng() % 25 == 0 ? odd[rng() % 4] : 4.0 * unit(rng) - 2.0; };
    // storages far above the edge's reference, near it, and thinner than h_min
    const auto storage = [&] {
      return i % 3 == 0 ? 2.0 * unit(rng) * unit(rng) : i % 3 == 1 ? 0.01 * unit(rng) : 2.5e-4 * unit(rng);
    };
    const CellFlow fl{i % 13 == 0 ? 5e-17 : i % 11 == 0 ? 1e-5 * unit(rng) : storage(), discharge(), discharge(), beta};
    const CellFlow fr{storage(), discharge(), discharge(), beta};
    const CellState cl = cellOf(L, fl.th, h_min), cr = cellOf(R, fr.th, h_min);
    const mvDdpLevels::Row g = G.row(0);
    const mvDdpLevels::AtLevel gl = mvDdpLevels::atLevel(g, cl.level), gr = mvDdpLevels::atLevel(g, cr.level);
    // (in one edge in seven the left side holds the reference storage exactly)
    const double theta_min = i % 7 == 0 ? gl.theta : referenceStorage(g, i % 5 == 0 ? 0.3 : 0.001);
    const bool both_regular = regularSide(cl, gl, theta_min) && regularSide(cr, gr, theta_min);
    const double zbl = L.row(0).bottom(), zbr = R.row(0).bottom();
    const bool thin_l = thinSide(cl, gl, cl.level - zbl, h_min), thin_r = thinSide(cr, gr, cr.level - zbr, h_min);
    const bool both_open = (openSide(cl, gl) || thin_l) && (openSide(cr, gr) || thin_r);
    if (!both_open) {
      ASSERT_FALSE(both_regular);
      ++other;
      continue;
    }
    ++(both_regular ? regular : thin_l || thin_r ? thin : open);
    // the general kernels, as the edge pass calls them
    SideForSolver given_l, given_r;
    const Side sl = internalSide({fl.th, cl.level, cl.level - zbl, cl.at, L, 0}, g, gl, fl.q, fl.r, nx, ny, beta, h_min,
                                 bounds, given_l);
    const Side sr = internalSide({fr.th, cr.level, cr.level - zbr, cr.at, R, 0}, g, gr, fr.q, fr.r, nx, ny, beta, h_min,
                                 bounds, given_r);
    const EdgeTables tables{g, theta_min, {&L, 0}, {&R, 0}, &gl, &gr};
    const LevelSide ls{{0, zbl, sl.h, sl.eta, sl.qn, sl.rt, 0.0, 0.0},
                       {beta, cl.level, &cl.at, &given_l, {sl.lm, sl.lp}}};
    const LevelSide rs{{1, zbr, sr.h, sr.eta, sr.qn, sr.rt, 0.0, 0.0},
                       {beta, cr.level, &cr.at, &given_r, {sr.lm, sr.lp}}};
    EdgeFlux general{};
    Impossible why{};
    ASSERT_EQ(hypHllc(tables, ls, rs, bounds, general, why), Fault::none);
    const RegularEdge t{g.bottom(), theta_min, gl, gr};
    const auto above = [&](const LevelTables& W) {
      const double z = W.row(0).bottom() + h_min;
      return ThinSide{mvDdpLevels::openOfZ(W.row(0), z), mvDdpLevels::openOfZ(g, z)};
    };
    const ThinSide tl = above(L), tr = above(R);
    // the open sides' kernel on every such edge, the regular sides' on theirs
    for (int kernel = both_regular ? 0 : 1; kernel < 2; ++kernel) {
      SCOPED_TRACE(kernel);
      const auto fast = [&](bool fluxes, EdgeFlux& f) {
        return kernel == 0 ? regularEdge(cl, cr, fl, fr, t, nx, ny, bounds, fluxes, f)
                           : openEdge(cl, cr, fl, fr, t, thin_l ? &tl : nullptr, thin_r ? &tr : nullptr, nx, ny, bounds,
                                      fluxes, f);
      };
      EdgeFlux f{};
      const double lmax = fast(true, f);
      EXPECT_EQ(bits(lmax), bits(std::max(sr.lmax, sl.lmax)));
      EXPECT_EQ(bits(f.F1), bits(general.F1));
      EXPECT_EQ(bits(f.F2), bits(general.F2));
      // (of two NaNs, F1 times the tangential velocity gives the one the compiler puts first)
      if (!(std::isnan(f.F3) && std::isnan(general.F3) && std::isnan(f.F1))) {
        EXPECT_EQ(bits(f.F3), bits(general.F3));
      }
      EXPECT_EQ(bits(f.S2_L), bits(general.S2_L));
      EXPECT_EQ(bits(f.S2_R), bits(general.S2_R));
      // without the fluxes: the same speed, no flux written
      EdgeFlux none{7.0, 7.0, 7.0, 7.0, 7.0};
      EXPECT_EQ(bits(fast(false, none)), bits(lmax));
      EXPECT_EQ(none.F1, 7.0);
    }
  }
  // every kind of edge was drawn
  EXPECT_GT(regular, 1000);
  EXPECT_GT(open, 400);
  EXPECT_GT(thin, 400);
  EXPECT_GT(other, 500);
}
