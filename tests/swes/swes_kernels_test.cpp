// Unit cases of the shallow-water model's own kernels: Riemann solver and boundary fluxes,
// each checked against values worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "analytic.h"
#include "laneChecks.h"
#include "murvSolver/models/swes/mvSwesKernels.h"

using analytic::g;

namespace K = mvSwesKernels;

namespace {

using Flux = mvEdgeSides::EdgeFlux;

using laneChecks::bits;
using laneChecks::sameBits;

Flux riemann(double zL, double zR, double etaL, double qL, double rL, double etaR, double qR, double rR,
             double h_min = 1e-4) {
  // a side as the reconstructions give it: speeds and velocities from its discharges and depth
  auto side = [](std::uint64_t cell, double eta, double z, double q, double r) {
    const double h = eta - z;
    const double u = q / std::max(1e-16, h);
    const double c = std::sqrt(g * std::max(0.0, h));
    return mvEdgeSides::FluxSide{cell, z, h, eta, q, r, u - c, u + c, u, r / std::max(1e-16, h)};
  };
  Flux f{};
  EXPECT_EQ(K::hypHllc(side(0, etaL, zL, qL, rL), side(1, etaR, zR, qR, rR), h_min, f), mvEdgeSides::Fault::none);
  return f;
}

using mvEdgeSides::Fault;

// The boundary flux of an inner side of bottom z, level eta, discharges qn, rt and speed lp.
Fault boundaryFlux(double z, double eta, double qn, double rt, double lp, mvBcKind kind, double value, double h_min,
                   double& F1, double& F2, double& F3) {
  mvEdgeSides::BoundaryFlux f{};
  const Fault fault = K::hypBoundaryFlux({0, z, eta - z, eta, qn, rt, 0.0, lp}, kind, value, h_min, f);
  F1 = f.F1;
  F2 = f.F2;
  F3 = f.F3;
  return fault;
}

}  // namespace

TEST(SwesKernels, SmallPhysicalKernels) {
  EXPECT_DOUBLE_EQ(K::lambdaMinus(2.0, 3.0), -1.0);
  EXPECT_DOUBLE_EQ(K::lambdaPlus(2.0, 3.0), 5.0);
  EXPECT_DOUBLE_EQ(K::specificForce(2.0, 3.0), 3 * 4 + 0.5 * g * 9);
  EXPECT_NEAR(K::hypHCritical(3.0), std::cbrt(9.0 / g), 1e-15);
}

TEST(SwesKernels, RiemannSolverCases) {
  // both sides at or below h_min: nothing crosses
  Flux f = riemann(0, 0, 1e-4, 0, 0, 0.5e-4, 0, 0);
  EXPECT_EQ(f.F1, 0);
  EXPECT_EQ(f.F2, 0);
  EXPECT_EQ(f.S2_L, 0);
  EXPECT_EQ(f.S2_R, 0);

  // still water over a bottom step: no mass, each side its own hydrostatic force
  {
    const double zL = 0.0, zR = 0.4, eta = 1.0, hL = 1.0, hR = 0.6;
    f = riemann(zL, zR, eta, 0, 0, eta, 0, 0);
    const double sR = std::max(std::sqrt(g * hL), std::sqrt(g * hR)), sL = -sR;
    const double D = sR - sL;
    EXPECT_DOUBLE_EQ(f.F1, 0.0);
    EXPECT_DOUBLE_EQ(f.F3, 0.0);
    EXPECT_NEAR(f.F2, 0.5 * g * (sR * hL * hL - sL * hR * hR) / D, 1e-14);
    // with the balance factors the left cell gets -(F2 - S2L) and the right cell F2 + S2R along
    // the normal: each its own hydrostatic force
    EXPECT_NEAR(f.F2 - f.S2_L, 0.5 * g * hL * hL, 1e-14);
    EXPECT_NEAR(f.F2 + f.S2_R, 0.5 * g * hR * hR, 1e-14);
  }

  // a sheet of 1 cm at rest on both sides of a 10 cm fall: the lower side's level stands below
  // the upper bottom, so only the upper sheet crosses, onto the lower side as onto a dry bed
  // (front at 2c): 2/3 c h. Written on the levels the flux would carry the fall, 2/3 c 0.11 m.
  {
    const double h = 0.01, c = std::sqrt(g * h);
    f = riemann(0.1, 0.0, 0.1 + h, 0, 0, h, 0, 0);
    EXPECT_NEAR(f.F1, 2.0 / 3.0 * c * h, 1e-15);
    // the momentum the upper sheet carries over, and on the lower cell besides the pressure of
    // its water against the step
    EXPECT_NEAR(f.F2 - f.S2_L, 0.5 * g * h * h * 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(f.F2 + f.S2_R, 0.5 * g * h * h * (1.0 + 2.0 / 3.0), 1e-15);
  }
  // left dry, right water exactly level with the left bottom plus h_min: a wall
  {
    const double h_min = 1e-4, zL = 1.0, zR = 0.0;
    const double etaR = zL + h_min;
    f = riemann(zL, zR, zL, 0, 0, etaR, 0.3, 0, h_min);
    const double hR = etaR - zR;
    const double c = std::sqrt(g * hR) - 0.5 * 0.3 / hR;
    EXPECT_EQ(f.F1, 0);
    EXPECT_EQ(f.F2, 0);
    EXPECT_EQ(f.S2_L, 0);
    EXPECT_NEAR(f.S2_R, 0.5 * std::pow(c, 4) / g, 1e-12);
  }
  // right dry above the left water: wall on the right of the left cell
  {
    f = riemann(0.0, 2.0, 1.0, -0.5, 0, 2.0, 0, 0);
    const double c = std::sqrt(g) + 0.5 * -0.5;
    EXPECT_EQ(f.F1, 0);
    EXPECT_EQ(f.S2_R, 0);
    EXPECT_NEAR(f.S2_L, -0.5 * std::pow(c, 4) / g, 1e-12);
  }
  // flow leaving a wall faster than 2c: no water stays at the wall, no pressure
  {
    f = riemann(1.0, 0.0, 1.0, 0, 0, 1.0, 10.0 * 1.0, 0);  // right: h 1, u 10 > 2c = 6.26
    EXPECT_EQ(f.S2_R, 0.0);
    f = riemann(0.0, 1.0, 1.0, -10.0, 0, 1.0, 0, 0);  // left: u -10 away from the wall on its right
    EXPECT_EQ(f.S2_L, 0.0);
  }
  // right dry and lower than the left surface: general case, upwind tangential ratio of the left
  {
    f = riemann(0.0, -1.0, 1.0, 0.2, 0.5, -1.0, 0, 0);
    EXPECT_GT(f.F1, 0.0);
    EXPECT_NEAR(f.F3, f.F1 * 0.5 / 1.0, 1e-15);
  }
  // mirror symmetry: swapping the sides and the sign of the normal discharges reverses the flux
  {
    Flux a = riemann(0.1, 0.0, 1.3, 0.4, 0.2, 0.9, -0.1, 0.3);
    Flux b = riemann(0.0, 0.1, 0.9, 0.1, 0.3, 1.3, -0.4, 0.2);
    EXPECT_NEAR(a.F1, -b.F1, 1e-14);
    EXPECT_NEAR(a.F2, b.F2, 1e-14);
    EXPECT_NEAR(a.S2_L, -b.S2_R, 1e-14);
    EXPECT_NEAR(a.F3, -b.F3, 1e-14);
  }
}

TEST(SwesKernels, BoundaryFluxCases) {
  const double hm = 1e-4;
  struct Case {
    const char* what;
    double z, eta, qn, rt, lp;
    mvBcKind kind;
    double value, F1, F2, F3;
  };
  const double h = 2.0, c2 = std::sqrt(g * 2.0);
  const double u1 = 0.5;  // inner velocity for outflow cases (q_n = -1 at h 2)
  const double lpo = -u1 + c2;
  const double cq = std::cbrt(g * 0.6);
  // fr: inner u = -0.5 (outflow), c = sqrt(2g); U = (u - 2c) / (-Fr - 2)
  const double U = (-u1 - 2 * c2) / (-0.5 - 2);
  const double Ffr = -0.5 * U * U * U / g;
  const double P0o = 2.0 * u1 * u1 + 0.5 * g * 4.0;
  const Case cases[] = {
      {"q 0 at still water: closed wall", 0, h, 0, 0, c2, bcQ, 0.0, 0.0, 0.5 * g * h * h, 0.0},
      {"q into an empty cell", 0, 0, 0, 0, 0, bcQ, 0.6, 0.6, 2 * cq * 0.6, 0.0},
      {"q outflow", 0, h, -1, 0.4, lpo, bcQ, -0.5, -0.5, P0o + lpo * (-0.5 + 1.0), -0.5 * 0.4 / h},
      {"h at wet cell", 0, h, 0, 0, c2, bcH, 2.5, c2 * 0.5, 0.5 * g * 4 + c2 * c2 * 0.5, 0.0},
      {"h negative is depth 0 (wet cell)", 0, h, 0, 0, c2, bcH, -1, -c2 * 2, 0.5 * g * 4 - c2 * c2 * 2, 0.0},
      {"z below the bottom, empty cell", 1, 1, 0, 0, 0, bcZ, 0.5, 0, 0, 0},
      {"h at an empty cell", 0, 0, 0, 0, 0, bcH, 0.5, 0.5 * std::sqrt(g * 0.5), 1.5 * g * 0.25, 0},
      {"z at an empty cell", 1, 1, 0, 0, 0, bcZ, 1.5, 0.5 * std::sqrt(g * 0.5), 1.5 * g * 0.25, 0},
      {"fr 0.5 outflow", 0, h, -1, 0.4, lpo, bcFr, 0.5, Ffr, P0o + lpo * (Ffr + 1.0), Ffr * 0.4 / h},
      {"fr 0: no flow", 0, h, -1, 0.4, lpo, bcFr, 0.0, 0.0, P0o + lpo * 1.0, 0.0},
      {"rating curve with value 0", 0, h, -1, 0, lpo, bcInterp, 0.0, 0.0, P0o + lpo * 1.0, 0.0},
      {"power law outflow", 0, h, -1, 0, lpo, bcPowerLaw, -0.8, -0.8, P0o + lpo * 0.2, 0.0},
  };
  for (const Case& c : cases) {
    double F1, F2, F3;
    EXPECT_EQ(boundaryFlux(c.z, c.eta, c.qn, c.rt, c.lp, c.kind, c.value, hm, F1, F2, F3), Fault::none) << c.what;
    EXPECT_NEAR(F1, c.F1, 1e-12) << c.what;
    EXPECT_NEAR(F2, c.F2, 1e-12) << c.what;
    EXPECT_NEAR(F3, c.F3, 1e-12) << c.what;
  }
  // inner depth exactly h_min: the state is kept but h and z use the empty-side formulas
  double F1, F2, F3;
  boundaryFlux(0, hm, 1e-5, 0, 0, bcH, 0.5, hm, F1, F2, F3);
  EXPECT_NEAR(F1, 0.5 * std::sqrt(g * 0.5), 1e-12);
  // Froude number outside [0, 1] and unknown types are faults
  EXPECT_EQ(boundaryFlux(0, h, -1, 0, lpo, bcFr, 1.0000001, hm, F1, F2, F3), Fault::froudeOutOfRange);
  EXPECT_EQ(boundaryFlux(0, h, -1, 0, lpo, bcFr, 1.0, hm, F1, F2, F3), Fault::none);
  EXPECT_EQ(boundaryFlux(0, h, -1, 0, lpo, bcUnknown, 1.0, hm, F1, F2, F3), Fault::unknownType);
}

// A flow that leaves at or above its celerity takes no wave from outside: a Froude end passes
// its own mass, momentum and tangential fluxes, whatever the Froude number (0 still closes the
// end). Just below the celerity the outgoing invariant sets the outflow, as for any slower flow.
TEST(SwesKernels, AFroudeEndPassesASupercriticalOutflowAsItIs) {
  const double h = 0.1, c = std::sqrt(g * h), rt = 0.02, hm = 1e-4;
  struct Case {
    double speed;  // outward, in celerities
    double fr;
    bool own;  // the inner flux leaves
  };
  const Case cases[] = {{25.0, 1.0, true},    {5.0, 0.5, true},  {1.0001, 0.5, true},
                        {0.9999, 0.5, false}, {0.5, 1.0, false}, {5.0, 0.0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.speed) + " fr " + std::to_string(k.fr));
    const double u = -k.speed * c, qn = u * h;
    double F1, F2, F3;
    ASSERT_EQ(boundaryFlux(0, h, qn, rt, u + c, bcFr, k.fr, hm, F1, F2, F3), Fault::none);
    const double U = (u - 2 * c) / (-k.fr - 2);
    EXPECT_NEAR(F1, k.own ? qn : -k.fr * U * U * U / g, 1e-12);
    EXPECT_NEAR(F3, F1 * rt / h, 1e-12);
    if (k.own) {
      EXPECT_NEAR(F2, h * u * u + 0.5 * g * h * h, 1e-12);
    }
  }
}

// Both sides of an edge formed in two lanes are the one-side kernels' sides to the last bit, over
// random cells: deep and thin (below eps, empty), still and fast either way, with slopes that dry
// a rebuilt side.
TEST(SwesKernels, SidesInTwoLanesAreTheOneSideKernelsToTheLastBit) {
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double depths[] = {0.0, 1e-17, 5e-17, 1e-8, 1e-4, 0.3, 2.0, 7.5};
  auto depth = [&]() { return depths[rng() % 8] * (1.0 + 0.5 * unit(rng)); };
  for (int n = 0; n < 4000; ++n) {
    // two cells: depth, discharges, bottom, surface slopes and centre; an edge between them
    double h[2], q[2], r[2], zb[2], c[2], inv[2], cf[2];
    mvEdgeSides::CellSurface cs[2];
    for (int k = 0; k < 2; ++k) {
      h[k] = depth();
      q[k] = 3.0 * unit(rng) * h[k];
      r[k] = 3.0 * unit(rng) * h[k];
      zb[k] = 2.0 * unit(rng);
      std::vector<double> hv{h[k]}, cv(1), iv(1), cfv(1), ifv(1);
      K::cellCeleritiesAndInverses(1, hv, false, cv, iv);
      K::cellCeleritiesAndInverses(1, hv, true, cfv, ifv);
      c[k] = cv[0];
      inv[k] = iv[0];
      cf[k] = cfv[0];
      cs[k] = {h[k],           q[k], r[k], zb[k], zb[k] + h[k], 0.5 * unit(rng), 0.5 * unit(rng), k + 0.1 * unit(rng),
               0.1 * unit(rng)};
    }
    const double angle = 3.14159 * unit(rng);
    const mvEdgeSides::EdgeFrame e{0.5, 0.05 * unit(rng), std::cos(angle), std::sin(angle)};
    const double dt = 0.05 * (1.0 + unit(rng));

    const mvEdgeSides::Sides first = K::internalSides(h, c, inv, q, r, zb, 0, 1, e.nx, e.ny);
    EXPECT_TRUE(sameBits(first.left, K::internalSide(h[0], c[0], inv[0], q[0], r[0], zb[0], e.nx, e.ny))) << n;
    EXPECT_TRUE(sameBits(first.right, K::internalSide(h[1], c[1], inv[1], q[1], r[1], zb[1], e.nx, e.ny))) << n;

    const mvEdgeSides::Sides second = K::musclEvrSides(cs[0], cs[1], e, dt, cf, inv, 0, 1);
    EXPECT_TRUE(sameBits(second.left, K::musclEvrSide(true, cs[0], e, dt, cf[0], inv[0]))) << n;
    EXPECT_TRUE(sameBits(second.right, K::musclEvrSide(false, cs[1], e, dt, cf[1], inv[1]))) << n;
  }
}

// Two edges in the two lanes of a pair: their first-order sides, and where the four sides hold
// water their fluxes, are those of one edge at a time to the last bit (a swapped lane or an
// operation in another order shows here).
TEST(SwesKernels, TwoEdgesInTwoLanesAreTheOneEdgeKernelsToTheLastBit) {
  std::mt19937_64 rng(4141);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double h_min = 1e-4;
  const double depths[] = {0.0, 1e-17, 1e-8, 2e-4, 0.3, 2.0, 7.5};
  int wet_pairs = 0;
  for (int n = 0; n < 4000; ++n) {
    // four cells: edge 0 between cells 0 | 1, edge 1 between cells 2 | 3
    double h[4], q[4], r[4], zb[4], c[4], inv[4], nx[2], ny[2];
    for (int k = 0; k < 4; ++k) {
      h[k] = depths[rng() % 7] * (1.0 + 0.5 * unit(rng));
      q[k] = 3.0 * unit(rng) * h[k];
      r[k] = 3.0 * unit(rng) * h[k];
      zb[k] = 0.01 * unit(rng);
      std::vector<double> hv{h[k]}, cv(1), iv(1);
      K::cellCeleritiesAndInverses(1, hv, false, cv, iv);
      c[k] = cv[0];
      inv[k] = iv[0];
    }
    for (int e = 0; e < 2; ++e) {
      const double angle = 3.14159 * unit(rng);
      nx[e] = std::cos(angle);
      ny[e] = std::sin(angle);
    }
    const mvEdgeSides::LaneSides two = K::internalSidesOfTwoEdges(h, c, inv, q, r, zb, nx, ny, 0, 0, 1, 2, 3);
    bool wet = true;
    for (int e = 0; e < 2; ++e) {
      const mvEdgeSides::Sides one = K::internalSides(h, c, inv, q, r, zb, 2 * e, 2 * e + 1, nx[e], ny[e]);
      EXPECT_TRUE(sameBits(two.left.lane(e), one.left)) << n << " edge " << e;
      EXPECT_TRUE(sameBits(two.right.lane(e), one.right)) << n << " edge " << e;
      wet = wet && one.left.eta - zb[2 * e] > h_min && one.right.eta - zb[2 * e + 1] > h_min;
    }
    if (!wet) continue;
    ++wet_pairs;
    const mvEdgeSides::LaneFlux f = K::hllcFluxesOfTwoEdges(two.left, two.right, mvEdgeSides::lanes::Pair{zb[0], zb[2]},
                                                            mvEdgeSides::lanes::Pair{zb[1], zb[3]}, h_min);
    for (int e = 0; e < 2; ++e) {
      const mvEdgeSides::Side L = two.left.lane(e), R = two.right.lane(e);
      const mvEdgeSides::FluxSide fl{0, zb[2 * e], L.h, L.eta, L.qn, L.rt, L.lm, L.lp, L.u, L.vt};
      const mvEdgeSides::FluxSide fr{1, zb[2 * e + 1], R.h, R.eta, R.qn, R.rt, R.lm, R.lp, R.u, R.vt};
      const Flux one = K::hllcFluxes(fl, fr, h_min);
      EXPECT_TRUE(sameBits(f, int(e), one)) << n << " edge " << e;
    }
  }
  EXPECT_GT(wet_pairs, 300);
}

// The MUSCL-EVR sides of two edges in the two lanes of a pair are musclEvrSide's of each edge to
// the last bit, over random cells (surface, slopes, centres) and edge frames.
TEST(SwesKernels, MusclEvrSidesOfTwoEdgesAreTheOneSideKernelsToTheLastBit) {
  std::mt19937_64 rng(4142);
  laneChecks::MusclCells m;
  for (int n = 0; n < 4000; ++n) {
    m.draw(rng);
    const double* cf = m.celerity.data();
    const double* inv = m.inverse.data();
    const mvEdgeSides::LaneSides two = K::musclEvrSidesOfTwoEdges(m.surfaces, m.dt, cf, inv, 0, 0, 1, 2, 3);
    for (int e = 0; e < 2; ++e) {
      const mvEdgeSides::Side one_l =
          K::musclEvrSide(true, m.surfaces.cell(2 * e), m.surfaces.edge(e), m.dt, cf[2 * e], inv[2 * e]);
      const mvEdgeSides::Side one_r =
          K::musclEvrSide(false, m.surfaces.cell(2 * e + 1), m.surfaces.edge(e), m.dt, cf[2 * e + 1], inv[2 * e + 1]);
      EXPECT_TRUE(sameBits(two.left.lane(e), one_l)) << n << " edge " << e;
      EXPECT_TRUE(sameBits(two.right.lane(e), one_r)) << n << " edge " << e;
    }
  }
}

// Four cells of depth +-0 and slopes +-0 are the pairs the sweep passes over without their sides:
// their MUSCL-EVR sides hold no water above an h_min of 0 whatever the discharges, speeds and
// frames (values that are not numbers too), and any of the twelve values that is not a zero,
// however small, makes the pair one whose sides are formed.
TEST(SwesKernels, EmptyFlatCellsGiveSidesThatHoldNoWater) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double odd[] = {0.0, -0.0, 2.5, -3.0, 1e300, nan, inf, -inf};
  std::mt19937_64 rng(2718);
  laneChecks::MusclCells m;
  for (int n = 0; n < 2000; ++n) {
    m.drawEmptyFlat(rng, odd);
    const auto empty = [&m] { return mvEdgeSides::emptyFlatCells(m.surfaces, 0, 1, 2, 3); };
    ASSERT_TRUE(empty()) << n;
    const mvEdgeSides::LaneSides two =
        K::musclEvrSidesOfTwoEdges(m.surfaces, m.dt, m.celerity.data(), m.inverse.data(), 0, 0, 1, 2, 3);
    EXPECT_TRUE(laneChecks::holdNoWater(two, m.zb)) << n;
    EXPECT_TRUE(laneChecks::refusesEveryCellNotEmptyAndFlat(m, empty)) << n;
  }
}

// The two-lane operations give on each lane what std::max, std::min and std::sqrt give, to the
// last bit, also where a value is not a number, a zero of either sign or infinite: the two-lane
// kernels rely on it to match the one-edge kernels (an operand order swapped in max or min shows
// only on such values).
TEST(EdgeLanes, MaxMinAndRootAreTheScalarOnesOnEveryKindOfValue) {
  using namespace mvEdgeSides::lanes;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e-300, -1e300, inf, -inf, nan, -nan};
  for (const double a : values) {
    for (const double b : values) {
      SCOPED_TRACE(testing::Message() << a << " " << b);
      const Pair x{a, b}, y{b, a};
      const Pair hi = largest(x, y), lo = smallest(x, y);
      EXPECT_EQ(bits(hi[0]), bits(std::max(a, b)));
      EXPECT_EQ(bits(hi[1]), bits(std::max(b, a)));
      EXPECT_EQ(bits(lo[0]), bits(std::min(a, b)));
      EXPECT_EQ(bits(lo[1]), bits(std::min(b, a)));
    }
    const Pair r = root(Pair{a, -a});
    EXPECT_EQ(bits(r[0]), bits(std::sqrt(a)));
    EXPECT_EQ(bits(r[1]), bits(std::sqrt(-a)));
  }
}
