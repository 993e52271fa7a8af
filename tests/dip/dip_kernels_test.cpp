// The kernels of the dual-integral-porosity model, edge by edge: still water stays still
// across bottom steps and porosity jumps, a uniform flow is carried exactly, blocked cells and
// closed edges pass no water, and the boundary types bring what they prescribe.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "laneChecks.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/dip/mvDipKernels.h"

namespace K = mvDipKernels;
using mvEdgeSides::lanes::both;

namespace {

const double h_min = 1e-4;
const double phi_min = 1e-16;

// First-order side of an internal edge with normal (1, 0) for a cell of depth h, discharge q,
// bottom zb, with 1 / max(eps, h) of its cell as the model forms it.
K::DipSide side(double h, double q, double zb, double beta, double phiW, double phiG, double r = 0.0) {
  const K::Side s = K::internalSide(h, 1.0 / std::max(1e-16, h), q, r, zb, 1.0, 0.0, {beta, phiG, phiW}, phi_min);
  return {{0, zb, s.h, s.eta, s.qn, s.rt, s.lm, s.lp, s.u, s.vt}, {beta, phiW, h + zb}};
}

// The inner side of a boundary edge: coefficient, porosities, bottom, level, discharges, plus speed.
struct Inner {
  double beta, phiG, phiW, zb, eta, qn, rt, lp;
};
K::Fault boundaryFlux(const Inner& s, mvBcKind kind, double value, double h_min, double phi_min, K::BoundaryFlux& f) {
  return K::hypBoundaryFlux({{0, s.zb, s.eta - s.zb, s.eta, s.qn, s.rt, 0.0, s.lp}, {s.beta, s.phiW, s.eta}}, s.phiG,
                            kind, value, h_min, phi_min, f);
}

bool finite(const K::EdgeFlux& f) {
  return std::isfinite(f.F1) && std::isfinite(f.F2) && std::isfinite(f.F3) && std::isfinite(f.S2_L) &&
         std::isfinite(f.S2_R);
}

}  // namespace

TEST(DipWaveSpeeds, ReduceToShallowWaterAndSlowDownInPorousCells) {
  const double c = std::sqrt(K::g * 2.0);
  // porosities 1 and Boussinesq 1: the shallow-water speeds u -/+ c
  EXPECT_NEAR(K::lambdaMinus({1, 1, 1}, c, 0.7), 0.7 - c, 1e-14);
  EXPECT_NEAR(K::lambdaPlus({1, 1, 1}, c, 0.7), 0.7 + c, 1e-14);
  // still water behind an edge four times narrower than the cell: c / sqrt(4)
  EXPECT_NEAR(K::lambdaPlus({1, 0.2, 0.8}, c, 0.0), c / 2, 1e-14);
  EXPECT_NEAR(K::lambdaMinus({1.3, 0.2, 0.8}, c, 0.0), -c / 2, 1e-14);
  // a closed edge or a blocked cell has no wave speed at all
  for (const K::Medium m : {K::Medium{1, 0.0, 0.5}, K::Medium{1, 0.0, 0.0}}) {
    const K::Side s = K::firstOrderSide(2.0, 1.0, 0.0, 0.0, 1, 0, m, phi_min);
    EXPECT_EQ(s.lm, 0.0);
    EXPECT_EQ(s.lp, 0.0);
  }
}

// Still water: the flux of an edge must hold each cell's water exactly as its own hydrostatic
// pressure over the whole edge (phiW g h^2 / 2), whatever the step and the porosities, so that
// the pressures round a cell cancel.
TEST(DipRiemann, StillWaterAcrossStepsAndPorosityJumpsStaysStill) {
  struct Case {
    const char* name;
    double zbL, zbR, level, phiWL, phiWR, phiG, betaL, betaR;
  };
  const std::vector<Case> cases = {
      {"flat, equal porosities", 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
      {"step up, porosity jump", 0.0, 0.4, 1.0, 0.9, 0.5, 0.3, 1.0, 1.2},
      {"step down, edge narrower than both", 0.5, 0.1, 1.2, 0.6, 0.8, 0.2, 1.5, 1.0},
      {"right side dry above the level", 0.0, 1.3, 1.0, 0.7, 0.4, 0.4, 1.0, 1.0},
      {"left side dry above the level", 2.0, 0.0, 1.0, 0.3, 0.9, 0.25, 1.0, 1.0},
      {"closed edge", 0.0, 0.3, 1.0, 0.7, 0.6, 0.0, 1.0, 1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const double hL = std::max(0.0, k.level - k.zbL), hR = std::max(0.0, k.level - k.zbR);
    const K::DipSide L = side(hL, 0.0, k.zbL, k.betaL, k.phiWL, k.phiG);
    const K::DipSide R = side(hR, 0.0, k.zbR, k.betaR, k.phiWR, k.phiG);
    K::EdgeFlux f;
    ASSERT_EQ(K::Fault::none, K::hypHllc(L, R, k.phiG, h_min, phi_min, f));
    const double scale = K::half_g * k.level * k.level;
    EXPECT_NEAR(f.F1, 0.0, 1e-14);
    EXPECT_NEAR(f.F3, 0.0, 1e-14);
    // momentum the left cell loses through the edge (along the normal), and the right gains
    EXPECT_NEAR(f.F2 - f.S2_L, K::half_g * k.phiWL * hL * hL, 1e-13 * scale);
    EXPECT_NEAR(f.F2 + f.S2_R, K::half_g * k.phiWR * hR * hR, 1e-13 * scale);
  }
}

TEST(DipRiemann, UniformFlowIsCarriedExactly) {
  // equal states on both sides: the numerical flux is the physical flux of the state
  struct Case {
    double h, q, r, phiW, phiG, beta;
  };
  for (const Case& k :
       {Case{1.5, 0.8, 0.3, 1.0, 1.0, 1.0}, Case{0.7, -0.4, 0.2, 0.8, 0.5, 1.2}, Case{2.0, 1.1, -0.6, 0.5, 0.5, 1.0}}) {
    const K::DipSide s = side(k.h, k.q, 0.2, k.beta, k.phiW, k.phiG, k.r);
    K::EdgeFlux f;
    ASSERT_EQ(K::Fault::none, K::hypHllc(s, s, k.phiG, h_min, phi_min, f));
    const double u = k.q / k.h, R = k.phiW / k.phiG;
    EXPECT_NEAR(f.F1, k.phiW * k.q, 1e-13);
    EXPECT_NEAR(f.F2, k.phiG * (k.beta * R * R * k.h * u * u + K::half_g * k.h * k.h), 1e-12);
    EXPECT_NEAR(f.F3, f.F1 * R * k.r / k.h, 1e-13);
    if (k.phiW == 1.0 && k.phiG == 1.0 && k.beta == 1.0) {  // the shallow-water flux
      EXPECT_NEAR(f.F2, k.h * u * u + K::half_g * k.h * k.h, 1e-12);
    }
  }
}

TEST(DipRiemann, BlockedCellsAndClosedEdgesPassNoWater) {
  // every pairing of wet/dry and blocked/porous sides, the water rushing toward the edge from
  // both sides and standing higher on the left; an edge at or below phi_min is closed
  struct S {
    double h, phiW;
  };
  const std::vector<S> sides = {{1.5, 0.6}, {0.0, 0.6}, {1.5, 0.0}, {0.0, 0.0}};
  for (double phiG : {0.4, 0.0}) {
    for (std::size_t a = 0; a < sides.size(); ++a) {
      for (std::size_t b = 0; b < sides.size(); ++b) {
        SCOPED_TRACE("phiG " + std::to_string(phiG) + " left " + std::to_string(a) + " right " + std::to_string(b));
        const double edgePhi = phiG;
        const K::DipSide L = side(sides[a].h, sides[a].h > 0 ? 2.0 : 0.0, 0.0, 1.0, sides[a].phiW, edgePhi);
        const K::DipSide R = side(sides[b].h, sides[b].h > 0 ? -2.0 : 0.0, -0.5, 1.0, sides[b].phiW, edgePhi);
        K::EdgeFlux f{1, 1, 1, 1, 1};
        ASSERT_EQ(K::Fault::none, K::hypHllc(L, R, edgePhi, h_min, phi_min, f));
        EXPECT_TRUE(finite(f));
        const bool open = edgePhi > phi_min;
        if (!open || sides[a].phiW == 0.0 || sides[b].phiW == 0.0 || (sides[a].h == 0 && sides[b].h == 0)) {
          EXPECT_EQ(f.F1, 0.0);
          EXPECT_EQ(f.F2, 0.0);
          EXPECT_EQ(f.F3, 0.0);
        }
        // no pressure acts on a blocked side; a wet porous side against a wall feels its own,
        // of its depth and of its velocity toward the wall
        if (sides[a].phiW == 0.0) {
          EXPECT_EQ(f.S2_L, 0.0);
        }
        if (sides[b].phiW == 0.0) {
          EXPECT_EQ(f.S2_R, 0.0);
        }
        if (!open && sides[a].phiW > 0 && sides[a].h > 0) {
          EXPECT_DOUBLE_EQ(f.S2_L, -sides[a].phiW * mvEdgeSides::reflectionPressure(1.5, 2.0 / 1.5));
        }
      }
    }
  }
}

TEST(DipRiemann, WaterEntersADryCellOnlyOnceItTopsItsBottom) {
  // dry porous left cell with bottom 1.0; wet right cell with bottom 0
  for (double levelR : {0.9, 1.0 + h_min, 1.3}) {
    SCOPED_TRACE(levelR);
    const K::DipSide L = side(0.0, 0.0, 1.0, 1.0, 0.8, 0.5);
    const K::DipSide R = side(levelR, 0.0, 0.0, 1.0, 0.6, 0.5);
    K::EdgeFlux f;
    ASSERT_EQ(K::Fault::none, K::hypHllc(L, R, 0.5, h_min, phi_min, f));
    if (levelR <= 1.0 + h_min) {
      EXPECT_EQ(f.F1, 0.0);
      EXPECT_DOUBLE_EQ(f.S2_R, 0.5 * 0.6 * K::g * levelR * levelR);
    } else {
      EXPECT_LT(f.F1, 0.0);  // toward the left
    }
    // the mirror image gives the mirrored flux
    const K::DipSide L2 = side(levelR, 0.0, 0.0, 1.0, 0.6, 0.5);
    const K::DipSide R2 = side(0.0, 0.0, 1.0, 1.0, 0.8, 0.5);
    K::EdgeFlux f2;
    ASSERT_EQ(K::Fault::none, K::hypHllc(L2, R2, 0.5, h_min, phi_min, f2));
    EXPECT_NEAR(f2.F1, -f.F1, 1e-14);
    EXPECT_NEAR(f2.F2, f.F2, 1e-12);
    EXPECT_NEAR(f2.S2_L, -f.S2_R, 1e-12);
  }
}

TEST(DipRiemann, EdgePorosityBelowTheFloorIsAFault) {
  // with phi_min set below 1e-16 an open edge can be too narrow for the momentum flux
  const K::DipSide L = side(1.0, 0.0, 0.0, 1.0, 0.5, 1e-17);
  const K::DipSide R = side(1.2, 0.0, 0.0, 1.0, 0.5, 1e-17);
  K::EdgeFlux f;
  EXPECT_EQ(K::hypHllc(L, R, 1e-17, h_min, 0.0, f), K::Fault::edgePorosityTooSmall);
}

TEST(DipMusclSide, StillFlatWaterGivesTheCellState) {
  const mvEdgeSides::CellSurface c{1.2, 0.0, 0.0, 0.3, 1.5, 0.0, 0.0, 0.0, 0.0};
  const K::Side s = K::musclEvrSide(true, c, {0.5, 0.2, 1, 0}, {1.0, 0.5, 0.8}, 0.1, phi_min, 1.0 / 1.2);
  const K::Side f = K::firstOrderSide(1.2, 0.0, 0.0, 0.3, 1, 0, {1.0, 0.5, 0.8}, phi_min);
  EXPECT_DOUBLE_EQ(s.h, 1.2);
  EXPECT_DOUBLE_EQ(s.eta, 1.5);
  EXPECT_DOUBLE_EQ(s.lp, f.lp);
  // on a sloping surface the edge depth is read where the waves come from, not at the midpoint
  const mvEdgeSides::CellSurface sl{1.2, 0.0, 0.0, 0.3, 1.5, 0.1, 0.0, 0.0, 0.0};
  const K::Side a = K::musclEvrSide(true, sl, {0.5, 0.0, 1, 0}, {1.0, 1.0, 1.0}, 0.1, phi_min, 1.0 / 1.2);
  const double cel = std::sqrt(K::g * 1.2);
  EXPECT_NEAR(a.h, 1.2 + 0.1 * (0.5 - 0.5 * (cel * 0.05)), 1e-14);
}

TEST(DipSides, CarryTheVelocitiesOfTheirDischargesOverTheirDepths) {
  // The Riemann solver reads the sides' velocities (discharge over the depth floored at 1e-16):
  // first-order sides of deep, thin and empty cells, with the speeds of the plain side state
  const K::Medium m{1.1, 0.5, 0.8};
  for (double h : {0.8, 1e-3, 3e-17, 0.0}) {
    SCOPED_TRACE(h);
    const double q = h > 0 ? 0.3 : 0.0, r = h > 0 ? -0.2 : 0.0, hf = std::max(1e-16, h);
    const K::Side s = K::internalSide(h, 1.0 / hf, q, r, 0.4, 0.6, 0.8, m, phi_min);
    const K::Side plain = K::firstOrderSide(h, q, r, 0.4, 0.6, 0.8, m, phi_min);
    EXPECT_NEAR(s.u, plain.qn / hf, 1e-14 * std::fabs(plain.qn / hf));
    EXPECT_NEAR(s.vt, plain.rt / hf, 1e-14 * std::fabs(plain.rt / hf));
    EXPECT_NEAR(s.lm, plain.lm, 1e-14 * (1 + std::fabs(plain.lm)));
    EXPECT_NEAR(s.lp, plain.lp, 1e-14 * (1 + std::fabs(plain.lp)));
  }
  // second-order sides whose rebuilt depth is deep, below 1e-16 or empty
  for (double depth : {0.9, 5e-17, 0.0}) {
    SCOPED_TRACE(depth);
    const mvEdgeSides::CellSurface c{0.5, 0.4, 0.1, 0.0, depth, 0.0, 0.0, 0.0, 0.0};
    const K::Side s = K::musclEvrSide(true, c, {0.5, 0.0, 1, 0}, m, 0.1, phi_min, 1.0 / 0.5);
    EXPECT_EQ(s.h, depth);
    EXPECT_NEAR(s.u, s.qn / std::max(1e-16, s.h), 1e-14);
    EXPECT_NEAR(s.vt, s.rt / std::max(1e-16, s.h), 1e-14);
    K::Side plain;
    K::sideSpeeds(m, phi_min, s.h, s.qn / std::max(1e-16, s.h), plain);
    EXPECT_NEAR(s.lm, plain.lm, 1e-13);
    EXPECT_NEAR(s.lp, plain.lp, 1e-13);
  }
}

namespace {

using laneChecks::bits;
using laneChecks::sameBits;

// Random cells of two edges (edge 0 between cells 0 | 1, edge 1 between cells 2 | 3) as the maps
// and a run may leave them: deep to dry depths, discharges either way, flat or stepped bottoms,
// Boussinesq coefficients 1 and above, porosities open, at phi_min, below it, or open yet below
// 1e-16 (with phi_min 0), and the arrays the first-order sides read.
struct TwoEdges {
  double phi_min = 0.0;
  std::vector<double> h = std::vector<double>(4), inv = h, q = h, r = h, zb = h, beta = h, phiW = h;
  std::vector<double> nx = std::vector<double>(2), ny = nx, phiG = nx;

  void draw(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double depths[] = {0.0, 1e-17, 1e-8, 2e-4, 0.3, 2.0, 7.5};
    const double phi_mins[] = {0.0, 1e-16, 0.01};
    phi_min = phi_mins[rng() % 3];
    const auto porosity = [&] {
      const double rare[] = {0.0, phi_min, 1e-17, 0.005};
      const std::uint64_t k = rng() % 16;
      return k < 4 ? rare[k] : 0.55 + 0.45 * unit(rng);
    };
    const double step = rng() % 2 ? 0.01 : 1.0;
    for (int c = 0; c < 4; ++c) {
      h[c] = depths[rng() % 7] * (1.0 + 0.5 * unit(rng));
      q[c] = 3.0 * unit(rng) * h[c];
      r[c] = 3.0 * unit(rng) * h[c];
      zb[c] = step * unit(rng);
      beta[c] = rng() % 2 ? 1.0 : 1.0 + 0.5 * (1.0 + unit(rng));
      phiW[c] = porosity();
    }
    mvFiniteVolume::cellInverseDepths(4, h, inv);
    for (int e = 0; e < 2; ++e) {
      const double angle = 3.14159 * unit(rng);
      nx[e] = std::cos(angle);
      ny[e] = std::sin(angle);
      phiG[e] = porosity();
    }
  }
  K::FirstOrderArrays arrays() const {
    return {h.data(),    inv.data(), q.data(),  r.data(),    zb.data(), beta.data(),
            phiW.data(), nx.data(),  ny.data(), phiG.data(), phi_min};
  }
  // the one-edge kernel's side of cell c at edge e
  K::Side side(int e, int c) const {
    return K::internalSide(h[c], inv[c], q[c], r[c], zb[c], nx[e], ny[e], {beta[c], phiG[e], phiW[c]}, phi_min);
  }
  // the levels h + zb of cells c0 and c1 in lanes
  mvEdgeSides::lanes::Pair levels(int c0, int c1) const {
    return mvEdgeSides::lanes::Pair{h[c0] + zb[c0], h[c1] + zb[c1]};
  }
  // a side as the model hands it to hypHllc: with its cell's coefficient, porosity and level
  K::DipSide fluxSide(const K::Side& s, int c) const {
    return {{static_cast<std::uint64_t>(c), zb[c], s.h, s.eta, s.qn, s.rt, s.lm, s.lp, s.u, s.vt},
            {beta[c], phiW[c], h[c] + zb[c]}};
  }
};

}  // namespace

// Both sides of an edge in the two lanes of a pair, and the sides of two edges in the two lanes
// (edge 0 in lane 0), are internalSide's to the last bit over random cells and porosities, closed
// sides included (a swapped lane or an operation in another order shows here).
TEST(DipSides, SidesInTwoLanesAreTheOneSideKernelsToTheLastBit) {
  std::mt19937_64 rng(4143);
  TwoEdges t;
  int closed = 0;
  for (int n = 0; n < 6000; ++n) {
    t.draw(rng);
    const K::FirstOrderArrays a = t.arrays();
    const mvEdgeSides::LaneSides two = K::internalSidesOfTwoEdges(a, 0, 0, 1, 2, 3);
    for (int e = 0; e < 2; ++e) {
      SCOPED_TRACE(testing::Message() << n << " edge " << e);
      const K::Side l = t.side(e, 2 * e), r = t.side(e, 2 * e + 1);
      const mvEdgeSides::Sides both = K::internalSides(a, e, 2 * e, 2 * e + 1);
      EXPECT_TRUE(sameBits(both.left, l));
      EXPECT_TRUE(sameBits(both.right, r));
      EXPECT_TRUE(sameBits(two.left.lane(e), l));
      EXPECT_TRUE(sameBits(two.right.lane(e), r));
      closed += l.lmax == 0.0;
    }
  }
  EXPECT_GT(closed, 2000);
}

// Two edges whose four sides hold water, in the two lanes of a pair (the model's kernels of two
// edges): each lane's fluxes are hypHllc's to the last bit, its general flux and its other cases
// (closed edges, blocked cells, a level below the other side's bottom, a higher cell holding less
// than half the step: the pair by the one-edge kernels); a pair with an edge on which hypHllc
// faults (an open edge below 1e-16) is not taken in lanes, and every other pair is.
TEST(DipRiemann, TwoEdgesInTwoLanesAreTheOneEdgeSolverToTheLastBit) {
  std::mt19937_64 rng(4144);
  TwoEdges t;
  int general = 0, other = 0, over_step = 0, refused = 0;
  for (int n = 0; n < 40000; ++n) {
    t.draw(rng);
    const K::FirstOrderArrays a = t.arrays();
    const mvEdgeSides::LaneSides two = K::internalSidesOfTwoEdges(a, 0, 0, 1, 2, 3);
    bool wet = true;
    for (int e = 0; e < 2; ++e)
      wet = wet && two.left.eta[e] - t.zb[2 * e] > h_min && two.right.eta[e] - t.zb[2 * e + 1] > h_min;
    if (!wet) continue;
    using mvEdgeSides::lanes::Pair;
    const K::FirstOrderPass pass{h_min, a};
    const bool taken = K::EdgeKernels::takes(pass, 0);
    const mvEdgeSides::LaneFlux f =
        taken ? K::EdgeKernels::fluxOfTwoEdges(pass, 0, two.left, two.right, Pair{t.zb[0], t.zb[2]},
                                               Pair{t.zb[1], t.zb[3]}, {0, 1, 2, 3})
              : mvEdgeSides::LaneFlux{};
    bool faults = false;
    for (int e = 0; e < 2; ++e) {
      SCOPED_TRACE(testing::Message() << n << " edge " << e);
      K::EdgeFlux one;
      const K::Side L = two.left.lane(e), R = two.right.lane(e);
      const K::Fault fault =
          K::hypHllc(t.fluxSide(L, 2 * e), t.fluxSide(R, 2 * e + 1), t.phiG[e], h_min, t.phi_min, one);
      faults = faults || fault != K::Fault::none;
      if (!taken) continue;
      const bool open = t.phiG[e] > t.phi_min && t.phiW[2 * e] > t.phi_min && t.phiW[2 * e + 1] > t.phi_min;
      (open ? general : other) += 1;
      over_step += open && (mvEdgeSides::stepHidesASide(L.eta, t.zb[2 * e], R.eta, t.zb[2 * e + 1]) ||
                            mvEdgeSides::upperThinnerThanStep(L.eta, t.zb[2 * e], R.eta, t.zb[2 * e + 1]));
      EXPECT_EQ(bits(f.F1[e]), bits(one.F1));
      EXPECT_EQ(bits(f.F2[e]), bits(one.F2));
      EXPECT_EQ(bits(f.F3[e]), bits(one.F3));
      EXPECT_EQ(bits(f.S2_L[e]), bits(one.S2_L));
      EXPECT_EQ(bits(f.S2_R[e]), bits(one.S2_R));
    }
    const bool narrow = (t.phiG[0] > t.phi_min && t.phiG[0] < 1e-16) || (t.phiG[1] > t.phi_min && t.phiG[1] < 1e-16);
    EXPECT_EQ(taken, !narrow) << n;
    if (faults) {
      EXPECT_FALSE(taken) << n;
      ++refused;
    }
  }
  EXPECT_GT(general, 3000);
  EXPECT_GT(other, 2000);
  EXPECT_GT(over_step, 500);
  EXPECT_GT(refused, 50);
}

namespace {

// The MUSCL-EVR sides of two edges read the surfaces of laneChecks' random cells (dry, thin and
// deep; slopes, centres, frames, a step) with the coefficients and porosities of TwoEdges'.
K::MusclArrays musclArrays(const TwoEdges& t, const laneChecks::MusclCells& m) {
  return {m.inverse.data(), t.beta.data(), t.phiW.data(), t.phiG.data(), t.phi_min};
}
// the one-edge kernel's side of cell c at edge e, as the model's pass forms it
K::Side musclSide(bool left, const K::MusclArrays& a, const laneChecks::MusclCells& m, int e, int c) {
  return K::musclEvrSide(left, m.surfaces.cell(c), m.surfaces.edge(e), {a.beta[c], a.phiG[e], a.phiW[c]}, m.dt,
                         a.phi_min, a.inv_h[c]);
}

}  // namespace

// The MUSCL-EVR sides of two edges in the two lanes of a pair (left sides of cells 0 and 2, right
// sides of cells 1 and 3) are musclEvrSide's to the last bit, over closed edges, blocked cells,
// phi_min 0, coefficients 1 and above, and cells dry, thin or deep whose rebuilt depth may be 0 or
// below eps.
TEST(DipSides, MusclEvrSidesOfTwoEdgesAreTheOneSideKernelToTheLastBit) {
  std::mt19937_64 rng(4145);
  TwoEdges t;
  laneChecks::MusclCells m;
  int closed = 0, thin = 0;
  for (int n = 0; n < 6000; ++n) {
    t.draw(rng);
    m.draw(rng);
    const K::MusclArrays a = musclArrays(t, m);
    const mvEdgeSides::LaneSide left =
        K::musclEvrSidesOfTwoEdges<true>(m.surfaces, a, 0, 0, 2, both(m.dt), both(a.phi_min));
    const mvEdgeSides::LaneSide right =
        K::musclEvrSidesOfTwoEdges<false>(m.surfaces, a, 0, 1, 3, both(m.dt), both(a.phi_min));
    for (int e = 0; e < 2; ++e) {
      SCOPED_TRACE(testing::Message() << n << " edge " << e);
      const K::Side l = musclSide(true, a, m, e, 2 * e), r = musclSide(false, a, m, e, 2 * e + 1);
      EXPECT_TRUE(sameBits(left.lane(e), l));
      EXPECT_TRUE(sameBits(right.lane(e), r));
      closed += t.phiG[e] <= t.phi_min || t.phiW[2 * e] <= t.phi_min;
      thin += (l.h > 0.0 && l.h < 1e-16) + (r.h > 0.0 && r.h < 1e-16);
    }
  }
  EXPECT_GT(closed, 2000);
  EXPECT_GT(thin, 300);
}

// Four cells of depth +-0 and slopes +-0 are the pairs the sweep passes over without their sides:
// their MUSCL-EVR sides hold no water above an h_min of 0 whatever the cells' and the edges'
// porosities (0, phi_min, below eps, not a number), coefficients, discharges, speeds and step, and
// a cell that is not empty and flat makes the pair one whose sides are formed.
TEST(DipSides, EmptyFlatCellsGiveSidesThatHoldNoWaterWhateverThePorosities) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double odd[] = {0.0, -0.0, 2.5, -3.0, 1e300, nan, inf, -inf};
  std::mt19937_64 rng(4146);
  TwoEdges t;
  laneChecks::MusclCells m;
  for (int n = 0; n < 2000; ++n) {
    t.draw(rng);
    m.drawEmptyFlat(rng, odd);
    for (double* value : {&t.phiW[0], &t.phiW[1], &t.phiW[2], &t.phiW[3], &t.phiG[0], &t.phiG[1], &t.beta[0]})
      if (rng() % 4 == 0) *value = odd[rng() % 8];
    const K::MusclPass pass = K::musclPass(m.surfaces, musclArrays(t, m), m.dt, 0.0);
    const auto empty = [&] { return K::EdgeKernels::emptyCells(pass, 0, 1, 2, 3); };
    ASSERT_TRUE(empty()) << n;
    const mvEdgeSides::LaneSides two = K::EdgeKernels::sidesOfTwoEdges(pass, 0, 0, 1, 2, 3);
    EXPECT_TRUE(laneChecks::holdNoWater(two, m.zb)) << n;
    EXPECT_TRUE(laneChecks::refusesEveryCellNotEmptyAndFlat(m, empty)) << n;
  }
}

// Two edges of MUSCL-EVR sides that all hold water, in the two lanes of a pair the model takes (the
// model's kernels of two edges): a side's level is not its cell's (h + zb, which the pressure of
// the bottom step reads), and each lane's fluxes are hypHllc's to the last bit, its general flux
// and its other cases (closed edges, blocked cells, a level below the other side's bottom, a higher
// cell holding less than half the step: the pair by the one-edge kernels).
TEST(DipRiemann, TwoEdgesOfMusclEvrSidesInTwoLanesAreTheOneEdgeSolverToTheLastBit) {
  std::mt19937_64 rng(4146);
  TwoEdges t;
  laneChecks::MusclCells m;
  int general = 0, other = 0, over_step = 0, apart = 0;
  using mvEdgeSides::lanes::Pair;
  for (int n = 0; n < 40000; ++n) {
    t.draw(rng);
    m.draw(rng);
    const K::MusclArrays a = musclArrays(t, m);
    const mvEdgeSides::LaneSide left =
        K::musclEvrSidesOfTwoEdges<true>(m.surfaces, a, 0, 0, 2, both(m.dt), both(a.phi_min));
    const mvEdgeSides::LaneSide right =
        K::musclEvrSidesOfTwoEdges<false>(m.surfaces, a, 0, 1, 3, both(m.dt), both(a.phi_min));
    bool wet = true;
    for (int e = 0; e < 2; ++e)
      wet = wet && left.eta[e] - m.zb[2 * e] > h_min && right.eta[e] - m.zb[2 * e + 1] > h_min;
    const K::MusclPass pass = K::musclPass(m.surfaces, a, m.dt, h_min);
    if (!wet || !K::EdgeKernels::takes(pass, 0)) continue;
    const auto level = [&m](int c) { return m.h[c] + m.zb[c]; };
    const mvEdgeSides::LaneFlux f = K::EdgeKernels::fluxOfTwoEdges(pass, 0, left, right, Pair{m.zb[0], m.zb[2]},
                                                                   Pair{m.zb[1], m.zb[3]}, {0, 1, 2, 3});
    for (int e = 0; e < 2; ++e) {
      SCOPED_TRACE(testing::Message() << n << " edge " << e);
      const int b = 2 * e, c = 2 * e + 1;
      const K::Side L = left.lane(e), R = right.lane(e);
      const K::DipSide dl{{std::uint64_t(b), m.zb[b], L.h, L.eta, L.qn, L.rt, L.lm, L.lp, L.u, L.vt},
                          {t.beta[b], t.phiW[b], level(b)}};
      const K::DipSide dr{{std::uint64_t(c), m.zb[c], R.h, R.eta, R.qn, R.rt, R.lm, R.lp, R.u, R.vt},
                          {t.beta[c], t.phiW[c], level(c)}};
      K::EdgeFlux one;
      K::hypHllc(dl, dr, t.phiG[e], h_min, t.phi_min, one);
      EXPECT_TRUE(sameBits(f, e, one));
      const bool open = t.phiG[e] > t.phi_min && t.phiW[b] > t.phi_min && t.phiW[c] > t.phi_min;
      (open ? general : other) += 1;
      over_step += open && (mvEdgeSides::stepHidesASide(L.eta, m.zb[b], R.eta, m.zb[c]) ||
                            mvEdgeSides::upperThinnerThanStep(L.eta, m.zb[b], R.eta, m.zb[c]));
      apart += L.eta != level(b) && R.eta != level(c);
    }
  }
  EXPECT_GT(general, 3000);
  EXPECT_GT(other, 2000);
  EXPECT_GT(over_step, 500);
  EXPECT_GT(apart, 5000);
}

namespace {

K::BoundaryFlux bnd(double h, double qn, mvBcKind kind, double value, double phiG = 0.5, double phiW = 0.8,
                    double zb = 0.0, double lp = -1.0) {
  if (lp < 0) lp = K::firstOrderSide(h, qn, 0.0, zb, 1, 0, {1.0, phiG, phiW}, phi_min).lp;
  K::BoundaryFlux f;
  EXPECT_EQ(boundaryFlux({1.0, phiG, phiW, zb, zb + h, qn, 0.1 * qn, lp}, kind, value, h_min, phi_min, f),
            K::Fault::none);
  return f;
}

}  // namespace

TEST(DipBoundary, DischargeTypesBringThePrescribedDischargeInEveryState) {
  // dry, shallower than critical, deep; inflow and outflow
  for (double h : {0.0, 0.01, 2.0}) {
    for (double value : {0.3, -0.3}) {
      SCOPED_TRACE(std::to_string(h) + " " + std::to_string(value));
      EXPECT_DOUBLE_EQ(bnd(h, 0.0, bcQ, value).F1, value * 0.8);
      EXPECT_DOUBLE_EQ(bnd(h, 0.0, bcPhiWq, value).F1, value);
    }
  }
  // an outflow carries the tangential momentum out with it; an inflow brings none
  EXPECT_NE(bnd(2.0, -0.2, bcQ, -0.3).F3, 0.0);
  EXPECT_EQ(bnd(2.0, 0.2, bcQ, 0.3).F3, 0.0);
}

TEST(DipBoundary, LevelTypesFillAnExactlyDryCell) {
  // an empty inner cell has no wave speed: the inflow is critical through the open edge
  const K::BoundaryFlux h = bnd(0.0, 0.0, bcH, 0.5, 0.4, 0.8, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(h.F1, 0.4 * 0.5 * std::sqrt(K::g * 0.5));
  const K::BoundaryFlux z = bnd(0.0, 0.0, bcZ, 1.5, 0.4, 0.8, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(z.F1, h.F1);
  EXPECT_DOUBLE_EQ(z.F2, h.F2);
  // a level below the bottom, or a negative depth, lets nothing in
  EXPECT_EQ(bnd(0.0, 0.0, bcZ, 0.5, 0.4, 0.8, 1.0, 0.0).F1, 0.0);
  EXPECT_EQ(bnd(0.0, 0.0, bcH, -0.5, 0.4, 0.8, 0.0, 0.0).F1, 0.0);
  // into a wet cell: the inflow grows with the depth difference, a lower value drains it
  EXPECT_GT(bnd(1.0, 0.0, bcH, 1.5).F1, 0.0);
  EXPECT_LT(bnd(1.0, 0.0, bcH, -0.5).F1, 0.0);
  EXPECT_EQ(bnd(1.0, 0.0, bcH, 1.0).F1, 0.0);
}

TEST(DipBoundary, WallsHoldStillWaterAndPassNothing) {
  // a zero discharge, a Froude number 0 and a closed edge are walls: the still water's
  // pressure over the whole edge, as its internal edges give it
  const double h = 1.3, expected = 0.8 * K::half_g * h * h;
  EXPECT_NEAR(bnd(h, 0.0, bcQ, 0.0).F2, expected, 1e-12);
  EXPECT_NEAR(bnd(h, 0.0, bcFr, 0.0).F2, expected, 1e-12);
  for (mvBcKind kind : {bcQ, bcH, bcFr}) {
    const K::BoundaryFlux f = bnd(h, 0.5, kind, 3.0, 0.0);
    EXPECT_EQ(f.F1, 0.0);
    EXPECT_NEAR(f.F2, expected, 1e-12);
  }
  // a blocked inner cell: nothing at all
  const K::BoundaryFlux b = bnd(h, 0.5, bcH, 3.0, 0.0, 0.0);
  EXPECT_EQ(b.F1, 0.0);
  EXPECT_EQ(b.F2, 0.0);
}

// The cell's discharge crosses an edge half as open as the cell at twice its velocity: from half
// the celerity on, the flow leaves faster than any wave (lambdaPlus <= 0) and a Froude end passes
// its own fluxes, with the pressure on the solid part of the edge; a slower flow leaves as the
// outgoing invariant sets it.
TEST(DipBoundary, AFroudeEndPassesASupercriticalOutflowAsItIs) {
  const double phiG = 0.4, phiW = 0.8, h = 0.1, c = std::sqrt(K::g * h);
  for (double speed : {0.55, 0.45}) {
    SCOPED_TRACE(speed);
    const double u = -speed * c, qn = u * h;
    const bool own = speed > 0.5;
    EXPECT_EQ(K::firstOrderSide(h, qn, 0.0, 0.0, 1, 0, {1.0, phiG, phiW}, phi_min).lp <= 0.0, own);
    const K::BoundaryFlux f = bnd(h, qn, bcFr, 1.0, phiG, phiW);
    const double U = (u - 2 * c) / -3.0;
    EXPECT_NEAR(f.F1, own ? phiW * qn : -U * U * U * phiW / K::g, 1e-12);
    EXPECT_NEAR(f.F3, f.F1 * 0.1 * qn / h, 1e-12);
    if (own) {
      EXPECT_NEAR(f.F2, K::specificForce({1.0, phiG, phiW}, h, u) + (phiW - phiG) * K::half_g * h * h, 1e-12);
    }
  }
}

TEST(DipBoundary, FaultsAreReported) {
  K::BoundaryFlux f;
  EXPECT_EQ(boundaryFlux({1, 0.5, 0.5, 0, 1, 0, 0, 1}, bcUnknown, 1.0, h_min, phi_min, f), K::Fault::unknownType);
  EXPECT_EQ(boundaryFlux({1, 1e-17, 0.5, 0, 1, 0, 0, 1}, bcQ, 1.0, h_min, 0.0, f), K::Fault::edgePorosityTooSmall);
}

TEST(DipDissipation, CutsTheMomentumGainedAlongAndAcrossTheDirection) {
  // cell 0 fills, coefficients 1 and 1: it keeps its old discharges; cell 1 fills with the
  // direction along y and only the along-coefficient: the gain along y goes, the one along x
  // stays; cell 2 does not fill: nothing changes
  std::vector<double> k1 = {1.0, 1.0, 1.0}, k2 = {1.0, 0.0, 1.0}, alpha = {0.0, M_PI / 2, 0.0};
  std::vector<double> c = {1.0, std::cos(M_PI / 2), 1.0}, s = {0.0, 1.0, 0.0};
  const mvPorosityModel::DissipationMaps maps{k1, k2, alpha, c, s};
  const std::vector<double> h_old = {1.0, 1.0, 1.0}, h = {1.1, 1.1, 1.0};
  const std::vector<double> q_old = {0.2, 0.2, 0.2}, r_old = {-0.1, -0.1, -0.1};
  std::vector<double> q = {0.5, 0.5, 0.5}, r = {0.4, 0.4, 0.4};
  mvPorosityModel::dissipateMomentum(3, h, h_old, q_old, r_old, maps, q, r);
  EXPECT_DOUBLE_EQ(q[0], 0.2);
  EXPECT_DOUBLE_EQ(r[0], -0.1);
  EXPECT_NEAR(q[1], 0.5, 1e-15);
  EXPECT_NEAR(r[1], -0.1, 1e-15);
  EXPECT_EQ(q[2], 0.5);
  EXPECT_EQ(r[2], 0.4);
}
