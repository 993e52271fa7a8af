// Edge kernels of the single-porosity model checked against the physics they stand for: the
// speeds are the eigenvalues of the flux Jacobian, a uniform state gives its own physical flux,
// still water gives each cell its own hydrostatic force (across bottom steps, porosity jumps
// and solid cells), and a "q" boundary lets in its prescribed discharge in every state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "analytic.h"
#include "laneChecks.h"
#include "murvSolver/models/sp/mvSpKernels.h"

using analytic::g;

using laneChecks::sameBits;

namespace K = mvSpKernels;
using mvEdgeSides::lanes::both;

namespace {

// A first-order side for the Riemann solver from the cell values (discharges already in the
// edge frame), with the celerity and 1 / max(eps, h) of its cell, as the model forms them.
K::PorousSide side(double beta, double phi, double z, double h, double qn, double rt) {
  const K::Side s = K::internalSide({beta, h, qn, rt, z}, std::sqrt(g * h), 1.0 / std::max(1e-16, h), 1.0, 0.0);
  return {{0, z, s.h, s.eta, s.qn, s.rt, s.lm, s.lp, s.u, s.vt}, {beta, phi}};
}

// The fluxes of the Riemann solver, which no state makes fail.
K::EdgeFlux riemann(const K::PorousSide& L, const K::PorousSide& R, double h_min, double phi_min) {
  K::EdgeFlux f{};
  EXPECT_EQ(K::hypHllc(L, R, h_min, phi_min, f), K::Fault::none);
  return f;
}

// Mirror of a side across the edge (the normal turns round).
K::PorousSide mirrored(double beta, double phi, double z, double h, double qn, double rt) {
  return side(beta, phi, z, h, -qn, -rt);
}

// The inner side of a boundary edge: coefficients, bottom, level, discharges and plus speed.
struct Inner {
  double beta, phi, z, eta, qn, rt, lp;
};
K::Fault boundaryFlux(const Inner& in, mvBcKind kind, double value, double h_min, K::BoundaryFlux& f) {
  return K::hypBoundaryFlux({{0, in.z, in.eta - in.z, in.eta, in.qn, in.rt, 0.0, in.lp}, {in.beta, in.phi}}, kind,
                            value, h_min, 1e-3, f);
}

// A cell for the second-order side: its state, surface level, slopes and centre.
struct MusclCell {
  K::CellState state;
  double eta, slope_x, slope_y, xg, yg;
};
K::Side musclEvrSide(bool left, const MusclCell& c, const mvEdgeSides::EdgeFrame& e, double dt) {
  const K::CellState& s = c.state;
  const double hp = std::max(1e-16, s.h);
  return K::musclEvrSide(left, s.beta, {s.h, s.q, s.r, s.zb, c.eta, c.slope_x, c.slope_y, c.xg, c.yg}, e, dt,
                         std::sqrt(g * hp), 1.0 / hp);
}

}  // namespace

TEST(SpKernels, SpeedsAreTheEigenvaluesOfTheFluxJacobian) {
  // Jacobian of (q, beta q^2/h + g h^2/2) in (h, q): trace 2 beta u, determinant beta u^2 - c^2
  for (double beta : {1.0, 1.1, 1.5}) {
    for (double u : {-3.0, -0.2, 0.0, 0.7, 4.0}) {
      const double h = 0.8, c = std::sqrt(g * h);
      const double lm = K::lambdaMinus(beta, c, u), lp = K::lambdaPlus(beta, c, u);
      EXPECT_NEAR(lm + lp, 2.0 * beta * u, 1e-12);
      EXPECT_NEAR(lm * lp, beta * u * u - c * c, 1e-12);
      EXPECT_LT(lm, lp);
      if (beta == 1.0) {
        EXPECT_DOUBLE_EQ(lm, u - c);
        EXPECT_DOUBLE_EQ(lp, u + c);
      }
      const K::Side s = K::sideState({beta, h, u * h, 0.3, 0.0}, 1.0, 0.0);
      EXPECT_EQ(s.lm, K::lambdaMinus(beta, c, s.qn / h));
      EXPECT_EQ(s.lp, K::lambdaPlus(beta, c, s.qn / h));
      EXPECT_DOUBLE_EQ(s.lmax, std::max(std::fabs(lm), std::fabs(lp)));
    }
  }
  EXPECT_NEAR(K::hypHCritical(0.5, 2.0), std::cbrt(2.0 / 0.5 / g), 1e-14);
  EXPECT_DOUBLE_EQ(K::specificForce(1.2, 0.5, 2.0, 3.0), (1.2 * 2.0 * 9.0 + 0.5 * g * 4.0) * 0.5);
}

TEST(SpKernels, UniformFlowGivesItsPhysicalFlux) {
  // the same state on both sides of an edge (consistency of the numerical flux), for sub- and
  // supercritical flow in both directions
  for (double beta : {1.0, 1.2}) {
    for (double phi : {1.0, 0.4}) {
      for (double u : {-6.0, -1.0, 0.5, 7.0}) {
        const double h = 0.6, q = u * h, r = 0.25;
        const K::EdgeFlux f = riemann(side(beta, phi, 0.1, h, q, r), side(beta, phi, 0.1, h, q, r), 1e-4, 1e-16);
        EXPECT_NEAR(f.F1, phi * q, 1e-12);
        // the two cells take F2 - S2_L and F2 + S2_R: both the physical momentum flux
        EXPECT_NEAR(f.F2 - f.S2_L, phi * (beta * h * u * u + 0.5 * g * h * h), 1e-11);
        EXPECT_NEAR(f.F2 + f.S2_R, phi * (beta * h * u * u + 0.5 * g * h * h), 1e-11);
        EXPECT_NEAR(f.F3, phi * q * beta * r / h, 1e-12);
      }
    }
  }
}

TEST(SpKernels, StillWaterGivesEachCellItsOwnHydrostaticForce) {
  // level water at rest, across bottom steps and porosity jumps: no mass crosses, and each cell
  // receives phi g h^2 / 2 of its own depth, which cancels over its closed contour
  struct Case {
    double zL, zR, phiL, phiR;
  };
  for (const Case& c : {Case{0.0, 0.0, 1.0, 0.3}, Case{0.0, 0.4, 0.8, 0.8}, Case{0.5, 0.1, 0.2, 0.9}}) {
    const double eta = 1.0, hL = eta - c.zL, hR = eta - c.zR;
    const K::EdgeFlux f = riemann(side(1.1, c.phiL, c.zL, hL, 0, 0), side(1.3, c.phiR, c.zR, hR, 0, 0), 1e-4, 1e-16);
    EXPECT_DOUBLE_EQ(f.F1, 0.0);
    EXPECT_DOUBLE_EQ(f.F3, 0.0);
    EXPECT_NEAR(f.F2 - f.S2_L, 0.5 * c.phiL * g * hL * hL, 1e-12);
    EXPECT_NEAR(f.F2 + f.S2_R, 0.5 * c.phiR * g * hR * hR, 1e-12);
  }
}

TEST(SpKernels, SolidCellsAndDryStepsAreWalls) {
  // a wet open side against a wall presses on it with its porosity times the reflection
  // pressure of its depth and of its velocity toward the wall (mvEdgeSides::reflectionPressure)
  const double h_min = 1e-4, phi_min = 0.05;
  struct Case {
    const char* what;
    K::PorousSide L, R;
    double S2_L, S2_R;  // expected; F1 = F2 = F3 = 0 in every case
  };
  const double h = 0.7, phi = 0.6;
  const auto wall = [phi](double depth, double u) { return phi * mvEdgeSides::reflectionPressure(depth, u); };
  const Case cases[] = {
      {"solid left, wet right", side(1, 0.05, 0, 1.0, 0.4, 0), side(1, phi, 0, h, -0.3, 0.2), 0, wall(h, 0.3 / h)},
      {"wet left, solid right", side(1, phi, 0, h, 0.5, 0.1), side(1, 0.0, 0, 1.0, -0.4, 0), -wall(h, 0.5 / h), 0},
      {"both solid", side(1, 0.01, 0, 1.0, 0.2, 0), side(1, 0.0, 0, 2.0, 0, 0), 0, 0},
      {"solid beside dry", side(1, 0.0, 0, 1.0, 0.4, 0), side(1, phi, 0, 0.5e-4, 0, 0), 0, 0},
      {"both dry", side(1, phi, 0, 0.0, 0, 0), side(1, phi, 0, 1e-4, 0, 0), 0, 0},
      // a dry step the water does not overtop: equality counts as not overtopping
      {"dry step on the left", side(1, 0.9, h + h_min, 0.0, 0, 0), side(1, phi, 0, h + h_min, 0.3, 0), 0,
       wall(h + h_min, -0.3 / (h + h_min))},
      {"dry step on the right", side(1, phi, 0, h, 0.3, 0), side(1, 0.9, h, 0.0, 0, 0), -wall(h, 0.3 / h), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const K::EdgeFlux f = riemann(c.L, c.R, h_min, phi_min);
    EXPECT_EQ(f.F1, 0.0);
    EXPECT_EQ(f.F2, 0.0);
    EXPECT_EQ(f.F3, 0.0);
    EXPECT_NEAR(f.S2_L, c.S2_L, 1e-13);
    EXPECT_NEAR(f.S2_R, c.S2_R, 1e-13);
  }
}

TEST(SpKernels, MirroredEdgeGivesMirroredFluxes) {
  // turning an edge round swaps its sides and the sign of the normal: the mass and momentum
  // fluxes change sign, the source terms swap with a sign
  const K::EdgeFlux a = riemann(side(1.1, 0.7, 0.0, 1.2, 0.9, 0.2), side(1.3, 0.4, 0.2, 0.3, -0.1, -0.4), 1e-4, 1e-16);
  const K::EdgeFlux b =
      riemann(mirrored(1.3, 0.4, 0.2, 0.3, -0.1, -0.4), mirrored(1.1, 0.7, 0.0, 1.2, 0.9, 0.2), 1e-4, 1e-16);
  EXPECT_NEAR(a.F1, -b.F1, 1e-12);
  EXPECT_NEAR(a.F2, b.F2, 1e-12);
  EXPECT_NEAR(a.F3, b.F3, 1e-12);
  EXPECT_NEAR(a.S2_L, -b.S2_R, 1e-12);
  EXPECT_NEAR(a.S2_R, -b.S2_L, 1e-12);
  EXPECT_GT(a.F1, 0.0);
}

TEST(SpKernels, MusclSideWithoutSlopesIsTheCellState) {
  // no slope: the rebuilt depth is the cell's, whatever the step; the speeds carry beta
  const MusclCell mc{{1.2, 0.9, 0.6, -0.3, 0.4}, 1.3, 0.0, 0.0, 0.0, 0.0};
  const mvEdgeSides::EdgeFrame e{0.5, 0.2, 0.6, 0.8};
  for (bool left : {true, false}) {
    const K::Side m = musclEvrSide(left, mc, e, 0.3);
    const K::Side s = K::sideState(mc.state, e.nx, e.ny);
    EXPECT_NEAR(m.h, s.h, 1e-14);
    EXPECT_NEAR(m.qn, s.qn, 1e-14);
    EXPECT_NEAR(m.rt, s.rt, 1e-14);
    EXPECT_NEAR(m.lm, s.lm, 1e-13);
    EXPECT_NEAR(m.lp, s.lp, 1e-13);
  }
  // a sloping surface: at dt = 0 the depth is read at the midpoint itself
  const MusclCell sl{{1.0, 0.9, 0.0, 0.0, 0.4}, 1.3, 0.1, -0.2, 0.0, 0.0};
  EXPECT_NEAR(musclEvrSide(true, sl, e, 0.0).h, 0.9 + 0.1 * 0.5 - 0.2 * 0.2, 1e-14);
}

TEST(SpKernels, SidesCarryTheVelocitiesOfTheirDischargesOverTheirDepths) {
  // The Riemann solver reads the sides' velocities (discharge over the depth floored at 1e-16):
  // first-order sides of deep, thin and empty cells, with the speeds of the plain side state
  const double beta = 1.2;
  for (double h : {0.8, 1e-3, 3e-17, 0.0}) {
    SCOPED_TRACE(h);
    const K::CellState cs{beta, h, h > 0 ? 0.3 : 0.0, h > 0 ? -0.2 : 0.0, 0.4};
    const double hf = std::max(1e-16, h);
    const K::Side s = K::internalSide(cs, std::sqrt(g * h), 1.0 / hf, 0.6, 0.8);
    const K::Side plain = K::sideState(cs, 0.6, 0.8);
    EXPECT_NEAR(s.u, plain.qn / hf, 1e-14 * std::fabs(plain.qn / hf));
    EXPECT_NEAR(s.vt, plain.rt / hf, 1e-14 * std::fabs(plain.rt / hf));
    EXPECT_NEAR(s.lm, plain.lm, 1e-14 * (1 + std::fabs(plain.lm)));
    EXPECT_NEAR(s.lp, plain.lp, 1e-14 * (1 + std::fabs(plain.lp)));
    EXPECT_NEAR(s.lmax, plain.lmax, 1e-14 * (1 + plain.lmax));
  }
  // second-order sides whose rebuilt depth is deep, below 1e-16 or empty: the velocities are the
  // discharges over the rebuilt depth floored at 1e-16
  const mvEdgeSides::EdgeFrame e{0.5, 0.0, 1.0, 0.0};
  for (double depth : {0.9, 5e-17, 0.0}) {
    SCOPED_TRACE(depth);
    const MusclCell mc{{beta, 0.5, 0.4, 0.1, 0.0}, depth, 0.0, 0.0, 0.0, 0.0};
    const K::Side m = musclEvrSide(true, mc, e, 0.1);
    EXPECT_EQ(m.h, depth);
    EXPECT_NEAR(m.u, m.qn / std::max(1e-16, m.h), 1e-14);
    EXPECT_NEAR(m.vt, m.rt / std::max(1e-16, m.h), 1e-14);
    double lm, lp;
    K::speeds(beta, std::sqrt(g * m.h), m.qn / std::max(1e-16, m.h), lm, lp);
    EXPECT_NEAR(m.lm, lm, 1e-13);
    EXPECT_NEAR(m.lp, lp, 1e-13);
  }
}

TEST(SpKernels, DischargeBoundaryLetsInItsValueInEveryState) {
  // shallow, critical, deep and empty inner cells, small and large discharges, porosities
  for (double phi : {1.0, 0.3}) {
    for (double value : {0.01, 1.0, 100.0, -0.5}) {
      for (double h : {0.0, 1e-3, 0.05, 2.0, 30.0}) {
        for (double qn : {0.0, 0.4}) {
          const K::Side s = K::sideState({1.1, h, h > 0 ? qn : 0.0, 0.2, 0.5}, 1.0, 0.0);
          K::BoundaryFlux f{};
          ASSERT_EQ(boundaryFlux({1.1, phi, 0.5, s.eta, s.qn, s.rt, s.lp}, bcQ, value, 1e-4, f), K::Fault::none);
          EXPECT_EQ(f.F1, value);
          const double hh = h < 1e-4 ? 0.0 : h;
          const double u = hh > 0 ? s.qn / hh : 0.0;
          const double P0 = K::specificForce(1.1, phi, hh, u);
          EXPECT_NEAR(f.F2, P0 + std::max(0.0, s.lp) * (value - phi * (hh > 0 ? s.qn : 0.0)), 1e-9 * (1 + P0));
          // inflow carries no tangential momentum, outflow the inner tangential velocity
          EXPECT_NEAR(f.F3, value > 0 ? 0.0 : value * (hh > 0 ? s.rt / hh : 0.0), 1e-12);
        }
      }
    }
  }
  // a still inner cell behind a zero discharge is a closed wall
  K::BoundaryFlux f{};
  const K::Side s = K::sideState({1.0, 0.8, 0.0, 0.0, 0.0}, 1.0, 0.0);
  boundaryFlux({1.0, 0.5, 0.0, s.eta, 0, 0, s.lp}, bcQ, 0.0, 1e-4, f);
  EXPECT_EQ(f.F1, 0.0);
  EXPECT_DOUBLE_EQ(f.F2, 0.5 * 0.5 * g * 0.8 * 0.8);
}

TEST(SpKernels, LevelAndFroudeBoundaries) {
  const double phi = 0.5, beta = 1.2, h_min = 1e-4;
  K::BoundaryFlux f{};
  // "h" and "z" at the inner level and at rest: no flow, the cell's hydrostatic force
  const K::Side rest = K::sideState({beta, 0.8, 0.0, 0.0, 0.2}, 1.0, 0.0);
  for (auto [kind, value] : {std::pair{bcH, 0.8}, std::pair{bcZ, 1.0}}) {
    boundaryFlux({beta, phi, 0.2, rest.eta, 0, 0, rest.lp}, kind, value, h_min, f);
    EXPECT_NEAR(f.F1, 0.0, 1e-15);
    EXPECT_NEAR(f.F2, 0.5 * phi * g * 0.8 * 0.8, 1e-12);
  }
  // a higher level drives water in; a lower one lets it out
  boundaryFlux({beta, phi, 0.2, rest.eta, 0, 0, rest.lp}, bcZ, 1.1, h_min, f);
  EXPECT_GT(f.F1, 0.0);
  EXPECT_EQ(f.F3, 0.0);
  boundaryFlux({beta, phi, 0.2, rest.eta, 0, 0, rest.lp}, bcH, 0.5, h_min, f);
  EXPECT_LT(f.F1, 0.0);
  // into an empty cell: the critical inflow of the target depth through the open fraction;
  // negative depths and levels below the bottom mean no water
  boundaryFlux({beta, phi, 0.2, 0.2, 0, 0, 0}, bcH, 0.5, h_min, f);
  EXPECT_NEAR(f.F1, 0.5 * phi * std::sqrt(g * 0.5), 1e-14);
  EXPECT_NEAR(f.F2, K::specificForce(beta, phi, 0.5, std::sqrt(g * 0.5)), 1e-12);
  boundaryFlux({beta, phi, 0.2, 0.2, 0, 0, 0}, bcH, -1.0, h_min, f);
  EXPECT_EQ(f.F1, 0.0);
  boundaryFlux({beta, phi, 0.2, 0.2, 0, 0, 0}, bcZ, 0.1, h_min, f);
  EXPECT_EQ(f.F1, 0.0);
  // "fr": 0 closes the edge, a supercritical outflow leaves; values outside [0, 1] are refused
  const K::Side out = K::sideState({1.0, 0.5, -2.0, 0.1, 0.0}, 1.0, 0.0);
  boundaryFlux({1.0, phi, 0.0, out.eta, out.qn, out.rt, out.lp}, bcFr, 0.0, h_min, f);
  EXPECT_EQ(f.F1, 0.0);
  boundaryFlux({1.0, phi, 0.0, out.eta, out.qn, out.rt, out.lp}, bcFr, 1.0, h_min, f);
  EXPECT_LT(f.F1, 0.0);
  EXPECT_NEAR(f.F3, f.F1 * 0.1 / 0.5, 1e-14);
  EXPECT_EQ(boundaryFlux({1.0, phi, 0.0, out.eta, out.qn, out.rt, out.lp}, bcFr, 1.0000001, h_min, f),
            K::Fault::froudeOutOfRange);
  EXPECT_EQ(boundaryFlux({1.0, phi, 0.0, out.eta, out.qn, out.rt, out.lp}, bcFr, -0.1, h_min, f),
            K::Fault::froudeOutOfRange);
  // the model handles no rating curve
  for (mvBcKind kind : {bcInterp, bcPowerLaw, bcRc1, bcUnknown})
    EXPECT_EQ(boundaryFlux({1.0, phi, 0.0, out.eta, out.qn, out.rt, out.lp}, kind, 1.0, h_min, f),
              K::Fault::unknownType);
}

// A flow that leaves at or above its fastest wave speed (lambdaPlus <= 0, which with beta 1.2 is
// from 0.913 of the celerity on) leaves a Froude end with its own porosity-weighted fluxes;
// a slower one leaves as the outgoing invariant sets it, and Froude 0 closes the end.
TEST(SpKernels, AFroudeEndPassesASupercriticalOutflowAsItIs) {
  const double beta = 1.2, phi = 0.5, h = 0.1, c = std::sqrt(g * h), h_min = 1e-4;
  struct Case {
    double speed;  // outward, in celerities
    double fr;
    bool own;
  };
  const Case cases[] = {{5.0, 1.0, true}, {0.95, 0.5, true}, {0.9, 0.5, false}, {5.0, 0.0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.speed) + " fr " + std::to_string(k.fr));
    const double u = -k.speed * c;
    const K::Side s = K::sideState({beta, h, u * h, 0.02, 0.0}, 1.0, 0.0);
    EXPECT_EQ(s.lp <= 0.0, k.own || k.fr == 0.0);
    K::BoundaryFlux f{};
    ASSERT_EQ(boundaryFlux({beta, phi, 0.0, s.eta, s.qn, s.rt, s.lp}, bcFr, k.fr, h_min, f), K::Fault::none);
    const double U = (u - 2 * c) / (-k.fr - 2);
    EXPECT_NEAR(f.F1, k.own ? phi * s.qn : -k.fr * U * phi * U * U / g, 1e-12);
    EXPECT_NEAR(f.F3, f.F1 * 0.02 / h, 1e-12);
    if (k.own) {
      EXPECT_NEAR(f.F2, K::specificForce(beta, phi, h, u), 1e-12);
    }
  }
}

TEST(SpKernels, RainOnTheWholeCellGathersInItsOpenFraction) {
  using RK = mvSourceSteps::RunoffKind;
  // one station raining 1e-3 m/s (or -1e-3) for 2 s: a rain depth R of +/- 2 mm
  struct Case {
    RK kind;
    double rate, phi, h0, h1;  // h1: depth after the step, from h0 = h before
  };
  const double R = 2e-3, c = 0.3;  // c: runoff_param of the cell
  const Case cases[] = {
      {RK::fullRainfall, 1e-3, 0.5, 0.1, 0.1 + 2 * R},
      {RK::fullRainfall, 1e-3, 1.0, 0.1, 0.1 + R},
      {RK::infiltrationCoefficient, 1e-3, 0.5, 0.1, 0.1 + 2 * R * (1 - c)},
      {RK::runoffCoefficient, 1e-3, 0.5, 0.1, 0.1 + 2 * R * c},
      // negative rain: divided by the porosity, except under "runoff_coefficient"; never below 0
      {RK::fullRainfall, -1e-3, 0.5, 0.1, 0.1 - 2 * R},
      {RK::infiltrationCoefficient, -1e-3, 0.5, 0.1, 0.1 - 2 * R},
      {RK::runoffCoefficient, -1e-3, 0.5, 0.1, 0.1 - R},
      {RK::fullRainfall, -1e-3, 0.5, 0.003, 0.0},
      // a solid cell gets no rain
      {RK::fullRainfall, 1e-3, 0.0, 0.1, 0.1},
      {RK::runoffCoefficient, -1e-3, 1e-17, 0.1, 0.1},
  };
  for (const Case& k : cases) {
    std::vector<double> h{k.h0}, q{0.2}, r{-0.1};
    K::rainEverywhere(k.kind, 1, {k.rate}, {1}, 2.0, {c}, {k.phi}, h, q, r);
    EXPECT_NEAR(h[0], k.h1, 1e-15) << static_cast<int>(k.kind) << " " << k.rate << " " << k.phi;
    // water taken away takes its discharge with it (the velocity is kept); rain adds none
    const double ratio = k.h1 < k.h0 ? k.h1 / k.h0 : 1.0;
    EXPECT_NEAR(q[0], 0.2 * ratio, 1e-15);
    EXPECT_NEAR(r[0], -0.1 * ratio, 1e-15);
  }
}

// The sweep takes the first-order edges two by two: the sides of two edges (or both sides of one)
// in two lanes, and where the four sides hold water both fluxes in two lanes (the model's kernels
// of two edges, with their pairs left to the one-edge kernels: a solid cell, a level below the
// other side's bottom, a higher cell holding less than half the step). Over random cells (dry,
// thin and deep; solid and open; beta 1 and above; steps of the bed) each lane gives, to the last
// bit, what internalSide and hypHllc give its edge (a lane swapped or an operation regrouped shows
// here).
TEST(SpKernels, TwoEdgesInTwoLanesAreTheOneEdgeKernelsToTheLastBit) {
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double h_min = 1e-4, phi_min = 0.01;
  const double depths[] = {0.0, 1e-17, 1e-8, 2e-4, 0.3, 2.0, 7.5};
  const double porosities[] = {0.0, 0.01, 0.3, 0.75, 1.0};
  // (uniform: both lanes' porosities equal across their edges, which the general flux takes without
  // the opening's levels and choked discharges; mixed: one lane equal, the other narrowing)
  int wet_pairs = 0, with_solid = 0, over_step = 0, uniform = 0, mixed = 0;
  for (int n = 0; n < 4000; ++n) {
    // four cells: edge 0 between cells 0 | 1, edge 1 between cells 2 | 3
    double h[4], q[4], r[4], zb[4], beta[4], phi[4], nx[2], ny[2];
    std::vector<double> c(4), inv(4);
    for (int k = 0; k < 4; ++k) {
      h[k] = depths[rng() % 7] * (1.0 + 0.5 * unit(rng));
      q[k] = 3.0 * unit(rng) * h[k];
      r[k] = 3.0 * unit(rng) * h[k];
      zb[k] = 0.01 * unit(rng);
      beta[k] = rng() % 2 == 0 ? 1.0 : 1.0 + 0.2 * std::fabs(unit(rng));
      phi[k] = rng() % 8 == 0 ? porosities[rng() % 2] : porosities[2 + rng() % 3];
    }
    mvFiniteVolume::cellCeleritiesAndInverses(4, std::vector<double>(h, h + 4), false, c, inv);
    for (int e = 0; e < 2; ++e) {
      const double angle = 3.14159 * unit(rng);
      nx[e] = std::cos(angle);
      ny[e] = std::sin(angle);
    }
    using mvEdgeSides::lanes::Pair;
    const mvEdgeSides::LaneSide left =
        K::sidesInLanes(beta, h, c.data(), inv.data(), q, r, zb, 0, 2, Pair{nx[0], nx[1]}, Pair{ny[0], ny[1]});
    const mvEdgeSides::LaneSide right =
        K::sidesInLanes(beta, h, c.data(), inv.data(), q, r, zb, 1, 3, Pair{nx[0], nx[1]}, Pair{ny[0], ny[1]});
    bool wet = true;
    for (int e = 0; e < 2; ++e) {
      const int a = 2 * e, b = 2 * e + 1;
      const mvEdgeSides::Side one_l = K::internalSide({beta[a], h[a], q[a], r[a], zb[a]}, c[a], inv[a], nx[e], ny[e]);
      const mvEdgeSides::Side one_r = K::internalSide({beta[b], h[b], q[b], r[b], zb[b]}, c[b], inv[b], nx[e], ny[e]);
      EXPECT_TRUE(sameBits(left.lane(e), one_l)) << n << " edge " << e;
      EXPECT_TRUE(sameBits(right.lane(e), one_r)) << n << " edge " << e;
      // both sides of one edge in two lanes
      const mvEdgeSides::LaneSide both =
          K::sidesInLanes(beta, h, c.data(), inv.data(), q, r, zb, a, b, Pair{nx[e], nx[e]}, Pair{ny[e], ny[e]});
      EXPECT_TRUE(sameBits(both.lane(0), one_l) && sameBits(both.lane(1), one_r)) << n << " edge " << e;
      wet = wet && one_l.eta - zb[a] > h_min && one_r.eta - zb[b] > h_min;
    }
    if (!wet) continue;
    ++wet_pairs;
    const K::FirstOrderArrays arrays{h, c.data(), inv.data(), q, r, zb, nx, ny, beta, phi, h_min, phi_min};
    const mvEdgeSides::LaneFlux f =
        K::EdgeKernels::fluxOfTwoEdges(arrays, 0, left, right, Pair{zb[0], zb[2]}, Pair{zb[1], zb[3]}, {0, 1, 2, 3});
    if (std::min({phi[0], phi[1], phi[2], phi[3]}) > phi_min) {
      uniform += phi[0] == phi[1] && phi[2] == phi[3];
      mixed += (phi[0] == phi[1]) != (phi[2] == phi[3]);
    }
    for (int e = 0; e < 2; ++e) {
      const int a = 2 * e, b = 2 * e + 1;
      with_solid += phi[a] <= phi_min || phi[b] <= phi_min;
      over_step += mvEdgeSides::stepHidesASide(left.eta[e], zb[a], right.eta[e], zb[b]) ||
                   mvEdgeSides::upperThinnerThanStep(left.eta[e], zb[a], right.eta[e], zb[b]);
      const mvEdgeSides::Side L = left.lane(e), R = right.lane(e);
      K::EdgeFlux one{};
      K::hypHllc({{std::uint64_t(a), zb[a], L.h, L.eta, L.qn, L.rt, L.lm, L.lp, L.u, L.vt}, {beta[a], phi[a]}},
                 {{std::uint64_t(b), zb[b], R.h, R.eta, R.qn, R.rt, R.lm, R.lp, R.u, R.vt}, {beta[b], phi[b]}}, h_min,
                 phi_min, one);
      EXPECT_TRUE(sameBits(f, int(e), one)) << n << " edge " << e;
    }
  }
  EXPECT_GT(wet_pairs, 300);
  EXPECT_GT(with_solid, 50);
  EXPECT_GT(over_step, 50);
  EXPECT_GT(uniform, 10);
  EXPECT_GT(mixed, 50);
}

// The MUSCL-EVR sides of two edges in the two lanes of a pair are musclEvrSide's of each edge to
// the last bit, over random cells (surface, slopes, centres, beta 1 and above, solid and open) and
// edge frames, and where the four sides hold water the fluxes of the two edges in lanes are
// hypHllc's of each edge (its general flux, and the pairs left to the one-edge kernels: a solid
// cell, a level below the other side's bottom, a higher cell holding less than half the step).
TEST(SpKernels, MusclEvrSidesOfTwoEdgesAreTheOneSideKernelsToTheLastBit) {
  std::mt19937_64 rng(4244);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  laneChecks::MusclCells m;
  std::vector<double> beta(4), phi(4);
  const double h_min = 1e-4, phi_min = 0.01;
  int general = 0, one_edge = 0, uniform = 0;
  for (int n = 0; n < 4000; ++n) {
    m.draw(rng);
    for (double& b : beta) b = rng() % 2 == 0 ? 1.0 : 1.0 + 0.2 * unit(rng);
    // (a porosity of 0.6 often enough that both lanes' cells are alike across their edges)
    for (double& p : phi) p = rng() % 8 == 0 ? 0.005 : rng() % 2 == 0 ? 0.6 : 0.3 + 0.7 * unit(rng);
    const double* cf = m.celerity.data();
    const double* inv = m.inverse.data();
    const mvEdgeSides::LaneSide left =
        K::musclEvrSidesOfTwoEdges<true>(m.surfaces, beta.data(), 0, 0, 2, both(m.dt), cf, inv);
    const mvEdgeSides::LaneSide right =
        K::musclEvrSidesOfTwoEdges<false>(m.surfaces, beta.data(), 0, 1, 3, both(m.dt), cf, inv);
    for (std::size_t e = 0; e < 2; ++e) {
      const std::size_t a = 2 * e, b = 2 * e + 1;
      const mvEdgeSides::Side one_l =
          K::musclEvrSide(true, beta[a], m.surfaces.cell(a), m.surfaces.edge(e), m.dt, cf[a], inv[a]);
      const mvEdgeSides::Side one_r =
          K::musclEvrSide(false, beta[b], m.surfaces.cell(b), m.surfaces.edge(e), m.dt, cf[b], inv[b]);
      EXPECT_TRUE(laneChecks::sameBits(left.lane(int(e)), one_l)) << n << " edge " << e;
      EXPECT_TRUE(laneChecks::sameBits(right.lane(int(e)), one_r)) << n << " edge " << e;
    }
    bool wet = true;
    for (int e = 0; e < 2; ++e)
      wet = wet && left.eta[e] - m.zb[2 * e] > h_min && right.eta[e] - m.zb[2 * e + 1] > h_min;
    if (!wet) continue;
    using mvEdgeSides::lanes::Pair;
    const K::MusclArrays arrays = K::musclArrays(m.surfaces, m.dt, cf, inv, beta.data(), phi.data(), h_min, phi_min);
    const mvEdgeSides::LaneFlux f = K::EdgeKernels::fluxOfTwoEdges(arrays, 0, left, right, Pair{m.zb[0], m.zb[2]},
                                                                   Pair{m.zb[1], m.zb[3]}, {0, 1, 2, 3});
    uniform += phi[0] == phi[1] && phi[2] == phi[3] && phi[0] > phi_min && phi[2] > phi_min;
    for (int e = 0; e < 2; ++e) {
      const int a = 2 * e, b = 2 * e + 1;
      const mvEdgeSides::Side L = left.lane(e), R = right.lane(e);
      K::EdgeFlux one{};
      K::hypHllc({{std::uint64_t(a), m.zb[a], L.h, L.eta, L.qn, L.rt, L.lm, L.lp, L.u, L.vt}, {beta[a], phi[a]}},
                 {{std::uint64_t(b), m.zb[b], R.h, R.eta, R.qn, R.rt, R.lm, R.lp, R.u, R.vt}, {beta[b], phi[b]}}, h_min,
                 phi_min, one);
      EXPECT_TRUE(sameBits(f, e, one)) << n << " edge " << e;
      const bool by_one_edge = phi[a] <= phi_min || phi[b] <= phi_min ||
                               mvEdgeSides::stepHidesASide(L.eta, m.zb[a], R.eta, m.zb[b]) ||
                               mvEdgeSides::upperThinnerThanStep(L.eta, m.zb[a], R.eta, m.zb[b]);
      (by_one_edge ? one_edge : general) += 1;
    }
  }
  EXPECT_GT(general, 100);
  EXPECT_GT(one_edge, 100);
  EXPECT_GT(uniform, 10);
}

// Four cells of depth +-0 and slopes +-0 are the pairs the sweep passes over without their sides:
// their MUSCL-EVR sides hold no water above an h_min of 0 whatever the porosities (0 and below
// phi_min too), coefficients, discharges, speeds and step (values that are not numbers too), and a
// cell that is not empty and flat makes the pair one whose sides are formed.
TEST(SpKernels, EmptyFlatCellsGiveSidesThatHoldNoWaterWhateverThePorosities) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double odd[] = {0.0, -0.0, 2.5, -3.0, 1e300, nan, inf, -inf};
  const double porosities[] = {0.0, -0.0, 1e-300, 0.005, 0.6, 1.0, nan};
  std::mt19937_64 rng(2719);
  laneChecks::MusclCells m;
  std::vector<double> beta(4), phi(4);
  for (int n = 0; n < 2000; ++n) {
    m.drawEmptyFlat(rng, odd);
    for (std::size_t k = 0; k < 4; ++k) {
      beta[k] = rng() % 4 == 0 ? odd[rng() % 8] : 1.0 + 0.1 * double(rng() % 3);
      phi[k] = porosities[rng() % 7];
    }
    const double phi_min = rng() % 2 ? 0.0 : 0.01;
    const K::MusclArrays a =
        K::musclArrays(m.surfaces, m.dt, m.celerity.data(), m.inverse.data(), beta.data(), phi.data(), 0.0, phi_min);
    const auto empty = [&] { return K::EdgeKernels::emptyCells(a, 0, 1, 2, 3); };
    ASSERT_TRUE(empty()) << n;
    const mvEdgeSides::LaneSides two = K::EdgeKernels::sidesOfTwoEdges(a, 0, 0, 1, 2, 3);
    EXPECT_TRUE(laneChecks::holdNoWater(two, m.zb)) << n;
    EXPECT_TRUE(laneChecks::refusesEveryCellNotEmptyAndFlat(m, empty)) << n;
  }
}
