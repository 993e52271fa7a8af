// The local-inertia kernels edge by edge: which case of the Riemann solver each pair of states
// takes, the fluxes of each case worked out by hand, the boundary fluxes, and the edge states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analytic.h"
#include "laneChecks.h"
#include "murvSolver/models/liswes/mvLiswesKernels.h"

using analytic::g;

using laneChecks::sameBits;

namespace K = mvLiswesKernels;
using K::RiemannCase;

namespace {

const double s = 1e-16;

// The Riemann solver on the bottoms, levels, discharges and speeds of both sides (each with its
// tangential velocity, over its depth floored at 1e-16, as the sides give it).
K::EdgeFlux hllc(RiemannCase kind, double zbL, double zbR, double etaL, double etaR, double qL, double qR, double rL,
                 double rR, double lmL, double lmR, double lpL, double lpR, bool holdsL = true, bool holdsR = true) {
  K::EdgeFlux f{};
  const double vtL = rL / std::max(s, etaL - zbL), vtR = rR / std::max(s, etaR - zbR);
  const K::Fault fault = K::hypHllc(kind, {0, zbL, etaL - zbL, etaL, qL, rL, lmL, lpL, 0.0, vtL},
                                    {1, zbR, etaR - zbR, etaR, qR, rR, lmR, lpR, 0.0, vtR}, f, holdsL, holdsR);
  EXPECT_EQ(fault, kind == RiemannCase::impossible ? K::Fault::impossibleCase : K::Fault::none);
  return f;
}

// The boundary flux of an inner side of bottom zb, level eta, discharges qn, qt and speed lp.
K::Fault boundaryFlux(double zb, double eta, double qn, double qt, double lp, mvBcKind kind, double value, double h_min,
                      mvEdgeSides::BoundaryFlux& f) {
  return K::hypBoundaryFlux({0, zb, eta - zb, eta, qn, qt, -lp, lp}, kind, value, h_min, f);
}

// A second-order side: toward +1 for a left cell, -1 for a right one; dx, dy from the cell
// centre to the edge midpoint.
K::Side musclEvrSide(double toward, double h, double q, double r, double zb, double eta, double sx, double sy,
                     double dx, double dy, double nx, double ny, double dt) {
  const double h_floor = std::max(s, h);
  return K::musclEvrSide(toward > 0, {h, q, r, zb, eta, sx, sy, 0.0, 0.0}, {dx, dy, nx, ny}, dt, std::sqrt(g * h_floor),
                         1.0 / h_floor);
}

// Fluxes of an internal edge from the levels and discharges of both sides, with the speeds of
// a first-order state (-c, +c of each side's depth).
K::EdgeFlux edgeFlux(double zbL, double zbR, double etaL, double etaR, double qL, double qR, double rL = 0.0,
                     double rR = 0.0) {
  const double cL = std::sqrt(g * std::max(0.0, etaL - zbL));
  const double cR = std::sqrt(g * std::max(0.0, etaR - zbR));
  return hllc(K::riemannCase(zbL, zbR, etaL, etaR), zbL, zbR, etaL, etaR, qL, qR, rL, rR, -cL, -cR, cL, cR);
}

const char* name(RiemannCase c) {
  switch (c) {
    case RiemannCase::general:
      return "general";
    case RiemannCase::leftWall:
      return "left wall";
    case RiemannCase::rightWall:
      return "right wall";
    default:
      return "impossible";
  }
}

}  // namespace

TEST(LiswesKernels, PointKernelsHaveNoAdvection) {
  EXPECT_EQ(K::lambdaMinus(3.0), -3.0);
  EXPECT_EQ(K::lambdaPlus(3.0), 3.0);
  EXPECT_DOUBLE_EQ(K::specificForce(2.0), 0.5 * g * 4.0);
  EXPECT_NEAR(K::hypHCritical(3.0), std::cbrt(9.0 / g), 1e-15);
}

// Every row of the case table reached by a state made for it. A depth equal to 1e-16 counts as
// dry, so the rows written for "equal" fall into the dry rows, and the states that had no row
// (the last three) get one.
TEST(LiswesKernels, RiemannCaseTableRowByRow) {
  struct Row {
    const char* what;
    double zbL, zbR, etaL, etaR;
    RiemannCase expected;
  };
  const std::vector<Row> rows = {
      {"wet | wet", 0, 0, 1.0, 0.5, RiemannCase::general},
      {"wet | dry, left level reaches the right bottom", 0, 0.5, 1.0, 0.5, RiemannCase::general},
      {"wet | dry, right bottom above the left level", 0, 2, 1.0, 2.0, RiemannCase::leftWall},
      {"dry | any, right level reaches the left bottom", 0.5, 0, 0.5, 1.0, RiemannCase::general},
      {"dry | wet, left bottom above the right level", 2, 0, 2.0, 1.0, RiemannCase::rightWall},
      {"dry | dry, left step, left level reaches the right bottom", 1, 0.5, 1.0, 0.5, RiemannCase::general},
      {"dry | dry below both bottoms", 1, 0.8, 0.5, 0.3, RiemannCase::rightWall},
      {"wet | 1e-16, left level at the right bottom", -1, 0, 0.0, s, RiemannCase::general},
      {"wet | 1e-16, left level below the right bottom", -1, 0, -0.5, s, RiemannCase::leftWall},
      {"1e-16 | wet, right level below the left bottom", 0, -1, s, -0.5, RiemannCase::rightWall},
      {"1e-16 | 1e-16 on one bottom", 0, 0, s, s, RiemannCase::general},
      {"1e-16 | dry, left level reaches the right bottom", 0, 0, s, 0, RiemannCase::general},
      {"1e-16 | dry, right bottom above", 0, 1, s, 1, RiemannCase::general},
      {"1e-16 | wet, right level above the left bottom (no row before)", 0, 0, s, 1.0, RiemannCase::general},
      {"wet | 1e-16, left level above the right bottom (no row before)", 0, 0, 1.0, s, RiemannCase::general},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(K::riemannCase(row.zbL, row.zbR, row.etaL, row.etaR), row.expected) << row.what;
  }
}

// Depths 0, 1e-16, just above and well above on both sides, over bottoms below, level with and
// above each other: every pair has a case; only states that are not numbers have none.
TEST(LiswesKernels, EveryStateHasACase) {
  const std::vector<double> depths = {0.0, s, 2 * s, 1e-12, 0.3, 1.0};
  const std::vector<double> bottoms = {-1.0, 0.0, 0.3, 1.0};
  int general = 0, walls = 0;
  for (double zbL : bottoms)
    for (double zbR : bottoms)
      for (double hL : depths)
        for (double hR : depths) {
          const double etaL = zbL + hL, etaR = zbR + hR;
          const RiemannCase c = K::riemannCase(zbL, zbR, etaL, etaR);
          ASSERT_NE(c, RiemannCase::impossible) << zbL << " " << zbR << " " << hL << " " << hR;
          (c == RiemannCase::general ? general : walls)++;
          // and the fluxes of that case are numbers
          const K::EdgeFlux f = edgeFlux(zbL, zbR, etaL, etaR, 0.1, -0.1);
          EXPECT_TRUE(std::isfinite(f.F1) && std::isfinite(f.F2) && std::isfinite(f.S2_L) && std::isfinite(f.S2_R))
              << name(c);
        }
  EXPECT_GT(general, 0);
  EXPECT_GT(walls, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(K::riemannCase(0, 0, nan, 1.0), RiemannCase::impossible);
  EXPECT_EQ(K::riemannCase(0, 0, 1.0, nan), RiemannCase::impossible);
}

TEST(LiswesKernels, GeneralCaseFluxes) {
  // two equal wet states over a flat bottom: the physical flux, pressure only (no tangential
  // momentum goes with the mass)
  {
    const double h = 0.8, q = 0.3, r = -0.2;
    const K::EdgeFlux f = edgeFlux(0, 0, h, h, q, q, r, r);
    EXPECT_NEAR(f.F1, q, 1e-15);
    EXPECT_NEAR(f.F2, 0.5 * g * h * h, 1e-14);
    EXPECT_EQ(f.F3, 0.0);
    EXPECT_FALSE(std::signbit(f.F3));
    EXPECT_EQ(f.S2_L, 0.0);
    EXPECT_EQ(f.S2_R, 0.0);
  }
  // still water over a bottom step: no mass crosses and each cell feels its own hydrostatic
  // force (the balance gives the left cell F2 - S2L and the right cell F2 + S2R)
  {
    const double hL = 1.0, hR = 0.6;
    const K::EdgeFlux f = edgeFlux(0.0, 0.4, 1.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(f.F1, 0.0);
    EXPECT_EQ(f.F3, 0.0);
    EXPECT_NEAR(f.F2 - f.S2_L, 0.5 * g * hL * hL, 1e-14);
    EXPECT_NEAR(f.F2 + f.S2_R, 0.5 * g * hR * hR, 1e-14);
  }
  // the velocity enters no speed: a fast flow gets the bounds -c, +c, and the formulas by hand
  {
    const double hL = 1.0, hR = 0.5, qL = 5.0, qR = 2.0;
    const double cL = std::sqrt(g * hL), cR = std::sqrt(g * hR);
    const double sL = -cL, sR = cL, D = sR - sL;
    const K::EdgeFlux f = edgeFlux(0, 0, hL, hR, qL, qR, 1.0, 3.0);
    const double F1 = (qL * sR - qR * sL + (hR - hL) * sL * sR) / D;
    const double P = g * (0.5 * (hR * hR - hL * hL) + 0.5 * (hL + hR) * (hL - hR)) / D;
    const double F2 = ((0.5 * g * hL * hL - sL * P) * sR - (0.5 * g * hR * hR - sR * P) * sL + sL * sR * (qR - qL)) / D;
    EXPECT_GT(cL, cR);
    EXPECT_NEAR(f.F1, F1, 1e-13);
    EXPECT_NEAR(f.F2, F2, 1e-13);
    // the tangential discharges' jump smoothed as the normal ones' in F2
    EXPECT_NEAR(f.F3, sL * sR * (3.0 - 1.0) / D, 1e-13);
  }
  // water runs onto a dry cell as soon as its level reaches that cell's bottom
  {
    const K::EdgeFlux f = edgeFlux(0.0, 0.5, 1.0, 0.5, 0.0, 0.0);
    EXPECT_GT(f.F1, 0.0);
    const K::EdgeFlux m = edgeFlux(0.5, 0.0, 0.5, 1.0, 0.0, 0.0);
    EXPECT_NEAR(m.F1, -f.F1, 1e-15);
  }
}

TEST(LiswesKernels, WallCases) {
  // a wet cell beside a dry step its water does not reach: no mass, only the wet side's wall term
  const double h = 0.6, q = 0.3;
  const K::EdgeFlux l = edgeFlux(0.0, 2.0, h, 2.0, q, 0.0);
  EXPECT_EQ(l.F1, 0.0);
  EXPECT_EQ(l.F2, 0.0);
  EXPECT_EQ(l.F3, 0.0);
  EXPECT_EQ(l.S2_R, 0.0);
  // water running into the wall is stopped by the reflected shock
  EXPECT_NEAR(l.S2_L, -mvEdgeSides::reflectionPressure(h, q / h), 1e-12);
  EXPECT_LT(-l.S2_L, 0.5 * std::pow(std::sqrt(g * h) + 0.5 * q / h, 4) / g);
  // the mirror case: the same pressure on the right cell, flow toward the wall being -q there
  const K::EdgeFlux r = edgeFlux(2.0, 0.0, 2.0, h, 0.0, -q);
  EXPECT_EQ(r.F1, 0.0);
  EXPECT_EQ(r.S2_L, 0.0);
  EXPECT_NEAR(r.S2_R, -l.S2_L, 1e-12);
  // at rest a wall holds exactly the hydrostatic force
  EXPECT_NEAR(edgeFlux(0.0, 2.0, h, 2.0, 0.0, 0.0).S2_L, -0.5 * g * h * h, 1e-13);
  // a flow leaving the wall faster than 2c leaves no water against it: no pressure
  const double fast = -3.0 * std::sqrt(g * h) * h;
  EXPECT_EQ(edgeFlux(0.0, 2.0, h, 2.0, fast, 0.0).S2_L, 0.0);
}

// A side that holds no water gives none: beside water leaving faster than c, the formula would
// draw water out of the dry cell; the edge stands as a wall instead.
TEST(LiswesKernels, DrySideGivesNoWater) {
  const double h = 0.5;
  const double c = std::sqrt(g * h);
  for (double q : {1.5 * c * h, 2.5 * c * h}) {
    // dry left cell on the same bottom, water on the right running away from it
    const double cR = c, sL = -cR, sR = cR;
    const double unmended = (0.0 * sR - q * sL + (h - 0.0) * sL * sR) / (sR - sL);
    EXPECT_GT(unmended, 0.0);  // would take water out of the dry cell
    const K::EdgeFlux f = edgeFlux(0.0, 0.0, 0.0, h, 0.0, q);
    EXPECT_EQ(K::riemannCase(0.0, 0.0, 0.0, h), RiemannCase::general);
    EXPECT_EQ(f.F1, 0.0);
    EXPECT_EQ(f.F2, 0.0);
    EXPECT_EQ(f.F3, 0.0);
    EXPECT_EQ(f.S2_L, 0.0);
    // water leaving the wall: the rarefaction's pressure
    EXPECT_NEAR(f.S2_R, 0.5 * std::pow(std::max(0.0, c - 0.5 * q / h), 4) / g, 1e-14);
    // mirrored
    const K::EdgeFlux m = edgeFlux(0.0, 0.0, h, s, -q, 0.0);
    EXPECT_EQ(m.F1, 0.0);
    EXPECT_EQ(m.S2_R, 0.0);
    EXPECT_NEAR(m.S2_L, -f.S2_R, 1e-14);
  }
  // slower water still flows onto the dry cell
  EXPECT_LT(edgeFlux(0.0, 0.0, 0.0, h, 0.0, 0.5 * c * h).F1, 0.0);
  // a second-order side with depth, of a cell that is dry: nothing behind it to give
  const K::EdgeFlux drained =
      hllc(RiemannCase::general, 0.5, 0.0, 0.6, 0.3, 0.0, 0.0, 0.0, 0.0, -1.0, -1.7, 1.0, 1.7, false, true);
  EXPECT_EQ(drained.F1, 0.0);
  EXPECT_GT(drained.S2_R, 0.0);  // the right cell's water stands against a wall
  EXPECT_GT(hllc(RiemannCase::general, 0.5, 0.0, 0.6, 0.3, 0.0, 0.0, 0.0, 0.0, -1.0, -1.7, 1.0, 1.7).F1, 0.0);

  // A second-order side 1 mm deep of a cell at or below h_min that holds 1e-8 m running at 20 m/s
  // toward a still cell whose level stands 2 mm higher: the side carries that speed in the 1e-8 m
  // it holds alone, and the neighbour's water flows in. (Carried in the whole side, 0.02 m2/s ran
  // out of a cell that gives no water, and the edge stood as a wall.)
  const double h_min = 1e-5, held = 1e-8, side = 1e-3, u = 20.0, deep = 3e-3;
  const double cell_h[2] = {held, deep};
  const double cs = std::sqrt(g * side), cd = std::sqrt(g * deep);
  const mvEdgeSides::FluxSide still{1, 0.0, deep, deep, 0.0, 0.0, -cd, cd, 0.0, 0.0};
  for (const double r : {0.0, 5.0}) {
    SCOPED_TRACE(r);
    const mvEdgeSides::FluxSide thin{0, 0.0, side, side, u * side, r * side, -cs, cs, u, r};
    // (the Riemann solver on the side the cell holds)
    const mvEdgeSides::FluxSide own{0, 0.0, side, side, u * held, r * held, -cs, cs, u * held / side, r * held / side};
    K::EdgeFlux got{}, want{};
    ASSERT_EQ(K::internalFlux(thin, still, cell_h, h_min, got), K::Fault::none);
    ASSERT_EQ(K::hypHllc(RiemannCase::general, own, still, want, false, true), K::Fault::none);
    EXPECT_LT(got.F1, 0.0);
    for (const auto& [a, b] : {std::pair{got.F1, want.F1},
                               {got.F2, want.F2},
                               {got.F3, want.F3},
                               {got.S2_L, want.S2_L},
                               {got.S2_R, want.S2_R}})
      EXPECT_NEAR(a, b, 1e-14 * std::fabs(b));
  }
}

TEST(LiswesKernels, BoundaryFluxes) {
  using BoundaryFault = K::Fault;
  const double h_min = 1e-4, zb = 1.0;
  struct Case {
    const char* what;
    double h, qn, qt;
    mvBcKind kind;
    double value;
    double F1, F2, F3;
  };
  const double h = 0.5, c = std::sqrt(g * h);
  const double d = 0.3, cd = std::sqrt(g * d);
  const double Q = 0.2, w = 2.0 * std::cbrt(g * Q);
  const double x = (0.1 / h - 2.0 * c) / (-1.0 - 2.0);
  const std::vector<Case> cases = {
      {"q 0 at a still cell: a closed wall", h, 0, 0, bcQ, 0.0, 0.0, 0.5 * g * h * h, 0.0},
      {"q 0 at a cell flowing away from the wall", h, 0.1, 0.2, bcQ, 0.0, 0.0, c * -0.1 + 0.5 * g * h * h, 0.0},
      {"q -0 at a cell flowing against the wall", h, -0.1, 0.2, bcQ, -0.0, 0.0, c * 0.1 + 0.5 * g * h * h, 0.0},
      {"q into an empty cell", 0, 0, 0, bcQ, Q, Q, w * Q, 0.0},
      {"q out of a wet cell carries its tangential velocity", h, 0.1, 0.2, bcQ, -Q, -Q,
       c * (-Q - 0.1) + 0.5 * g * h * h, -Q * 0.2 / h},
      {"q out of an empty cell: nothing to give", 0, 0, 0, bcQ, -Q, 0.0, 0.0, 0.0},
      {"h at an empty cell", 0, 0, 0, bcH, d, d * cd, 0.5 * g * d * d, 0.0},
      {"h negative counts as 0", 0, 0, 0, bcH, -1.0, 0.0, 0.0, 0.0},
      {"z below the bottom imposes depth 0", 0, 0, 0, bcZ, zb - 1.0, 0.0, 0.0, 0.0},
      {"z at a wet cell", h, 0.1, 0, bcZ, zb + d, 0.1 + c * (d - h), c * c * (d - h) + 0.5 * g * h * h, 0.0},
      {"fr 0: no outflow", h, 0.1, 0.3, bcFr, 0.0, 0.0, c * (0.0 - 0.1) + 0.5 * g * h * h, 0.0},
      {"fr 1", h, 0.1, 0, bcFr, 1.0, -x * x * x / g, c * (-x * x * x / g - 0.1) + 0.5 * g * h * h, 0.0},
      {"inner depth below h_min counts as empty", 0.5 * h_min, 0.01, 0.01, bcH, d, d * cd, 0.5 * g * d * d, 0.0},
  };
  for (const Case& k : cases) {
    mvEdgeSides::BoundaryFlux f;
    ASSERT_EQ(boundaryFlux(zb, zb + k.h, k.qn, k.qt, std::sqrt(g * k.h), k.kind, k.value, h_min, f),
              BoundaryFault::none)
        << k.what;
    EXPECT_NEAR(f.F1, k.F1, 1e-12) << k.what;
    EXPECT_NEAR(f.F2, k.F2, 1e-12) << k.what;
    EXPECT_NEAR(f.F3, k.F3, 1e-12) << k.what;
    EXPECT_EQ(f.S2, 0.0);
  }
  mvEdgeSides::BoundaryFlux f;
  EXPECT_EQ(boundaryFlux(zb, zb + h, 0, 0, c, bcFr, 1.5, h_min, f), BoundaryFault::froudeOutOfRange);
  EXPECT_EQ(boundaryFlux(zb, zb + h, 0, 0, c, bcFr, -0.1, h_min, f), BoundaryFault::froudeOutOfRange);
  EXPECT_EQ(boundaryFlux(zb, zb + h, 0, 0, c, bcRc1, 0, h_min, f), BoundaryFault::notImplemented);
  EXPECT_EQ(boundaryFlux(zb, zb + h, 0, 0, c, bcRc2, 0, h_min, f), BoundaryFault::notImplemented);
  EXPECT_EQ(boundaryFlux(zb, zb + h, 0, 0, c, bcInterp, 0, h_min, f), BoundaryFault::unknownType);
}

TEST(LiswesKernels, EdgeStates) {
  // first order: the speeds are -c and +c whatever the velocity; the discharges rotate
  const K::Side a = K::cellSide(0.5, std::sqrt(g * 0.5), 3.0, 4.0, 1.0, 0.6, 0.8);
  EXPECT_EQ(a.eta, 1.5);
  EXPECT_NEAR(a.qn, 0.6 * 3 + 0.8 * 4, 1e-15);
  EXPECT_NEAR(a.rt, 0.6 * 4 - 0.8 * 3, 1e-15);
  EXPECT_EQ(a.lmax, std::sqrt(g * 0.5));
  EXPECT_EQ(K::cellSide(0.0, 0.0, 0.2, 0.0, 0.0, 1, 0).lmax, 0.0);  // an empty cell has no wave

  // second order, a free surface rising along x with slope 0.1, edge normal along x
  const double h = 1.0, zb = 0.0, eta = 1.0, sx = 0.1, dx = 0.5, dt = 0.2;
  const double reach = std::sqrt(g * h) * 0.5 * dt;
  // first step (dt 0): the depth at the midpoint
  K::Side m = musclEvrSide(+1, h, 0.4, 0.2, zb, eta, sx, 0, dx, 0, 1, 0, 0.0);
  EXPECT_NEAR(m.h, 1.0 + 0.1 * dx, 1e-15);
  // left cell: the midpoint and the point reached back into the cell along +c
  m = musclEvrSide(+1, h, 0.4, 0.2, zb, eta, sx, 0, dx, 0, 1, 0, dt);
  EXPECT_NEAR(m.h, 0.5 * ((1.0 + 0.1 * dx) + (1.0 + 0.1 * (dx - reach))), 1e-15);
  EXPECT_NEAR(m.qn, 0.4 * m.h, 1e-15);  // the cell velocity on the rebuilt depth
  EXPECT_NEAR(m.rt, 0.2 * m.h, 1e-15);
  EXPECT_NEAR(m.lmax, std::sqrt(g * m.h), 1e-15);
  // right cell (centre beyond the edge): the point forward into the cell along -c
  m = musclEvrSide(-1, h, 0.4, 0.2, zb, eta, sx, 0, -dx, 0, 1, 0, dt);
  EXPECT_NEAR(m.h, 0.5 * ((1.0 - 0.1 * dx) + (1.0 + 0.1 * (-dx + reach))), 1e-15);
  // a surface below the bottom at both points gives an empty side, never a negative one
  m = musclEvrSide(+1, 0.01, 0, 0, zb, 0.01, -1.0, 0, dx, 0, 1, 0, dt);
  EXPECT_EQ(m.h, 0.0);
  EXPECT_EQ(m.lmax, 0.0);

  // The Riemann solver reads the sides' normal velocities (where the edge's step hides a side): the
  // normal discharge over the depth floored at 1e-16, for first-order sides of deep, thin and
  // empty cells ...
  for (double d : {0.8, 1e-3, 3e-17, 0.0}) {
    SCOPED_TRACE(d);
    const K::Side c = K::internalCellSide(d, std::sqrt(g * d), 1.0 / std::max(s, d), 3.0, 4.0, 1.0, 0.6, 0.8);
    const K::Side plain = K::cellSide(d, std::sqrt(g * d), 3.0, 4.0, 1.0, 0.6, 0.8);
    EXPECT_EQ(c.qn, plain.qn);
    EXPECT_EQ(c.lmax, plain.lmax);
    EXPECT_NEAR(c.u, plain.qn / std::max(s, d), 1e-14 * std::fabs(plain.qn / std::max(s, d)));
  }
  // ... and for second-order sides whose rebuilt depth is deep, below 1e-16 or empty
  for (double d : {0.9, 5e-17, 0.0}) {
    SCOPED_TRACE(d);
    m = musclEvrSide(+1, 0.5, 0.4, 0.1, zb, zb + d, 0, 0, dx, 0, 1, 0, dt);
    EXPECT_EQ(m.h, d);
    EXPECT_NEAR(m.u, m.qn / std::max(s, m.h), 1e-14);
  }
}

// The sweep takes the first-order edges two by two: the sides of two edges (or both sides of one)
// in two lanes, and where the four sides hold water above h_min both fluxes in two lanes. Over
// random cells (dry, below the dry bound, thin and deep; h_min 1e-4 and 0, whose "wet" sides may
// stand at or below the dry bound; cells that hold no water under a side that shows some, as
// second-order sides may) each lane gives, to the last bit, what internalCellSide and internalFlux
// give its edge (a lane swapped or an operation regrouped shows here).
TEST(LiswesKernels, TwoEdgesInTwoLanesAreTheOneEdgeKernelsToTheLastBit) {
  std::mt19937_64 rng(4343);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double depths[] = {0.0, 1e-17, 1e-8, 2e-4, 0.3, 2.0, 7.5};
  int wet_pairs = 0, below_dry = 0, one_edge_lanes = 0;
  for (int n = 0; n < 4000; ++n) {
    const double h_min = n % 4 == 0 ? 0.0 : 1e-4;
    // four cells: edge 0 between cells 0 | 1, edge 1 between cells 2 | 3
    double h[4], q[4], r[4], zb[4], nx[2], ny[2];
    for (int k = 0; k < 4; ++k) {
      h[k] = depths[rng() % 7] * (1.0 + 0.5 * unit(rng));
      q[k] = 3.0 * unit(rng) * h[k];
      r[k] = 3.0 * unit(rng) * h[k];
      zb[k] = 0.01 * unit(rng);
    }
    std::vector<double> c(4), inv(4);
    mvFiniteVolume::cellCeleritiesAndInverses(4, std::vector<double>(h, h + 4), false, c, inv);
    for (int e = 0; e < 2; ++e) {
      const double angle = 3.14159 * unit(rng);
      nx[e] = std::cos(angle);
      ny[e] = std::sin(angle);
    }
    using mvEdgeSides::lanes::Pair;
    const Pair nxs{nx[0], nx[1]}, nys{ny[0], ny[1]};
    const mvEdgeSides::LaneSide left = K::sidesInLanes(h, c.data(), inv.data(), q, r, zb, 0, 2, nxs, nys);
    const mvEdgeSides::LaneSide right = K::sidesInLanes(h, c.data(), inv.data(), q, r, zb, 1, 3, nxs, nys);
    bool wet = true;
    for (int e = 0; e < 2; ++e) {
      const int a = 2 * e, b = 2 * e + 1;
      const mvEdgeSides::Side one_l = K::internalCellSide(h[a], c[a], inv[a], q[a], r[a], zb[a], nx[e], ny[e]);
      const mvEdgeSides::Side one_r = K::internalCellSide(h[b], c[b], inv[b], q[b], r[b], zb[b], nx[e], ny[e]);
      EXPECT_TRUE(sameBits(left.lane(e), one_l)) << n << " edge " << e;
      EXPECT_TRUE(sameBits(right.lane(e), one_r)) << n << " edge " << e;
      const mvEdgeSides::LaneSide both =
          K::sidesInLanes(h, c.data(), inv.data(), q, r, zb, a, b, Pair{nx[e], nx[e]}, Pair{ny[e], ny[e]});
      EXPECT_TRUE(sameBits(both.lane(0), one_l) && sameBits(both.lane(1), one_r)) << n << " edge " << e;
      wet = wet && one_l.eta - zb[a] > h_min && one_r.eta - zb[b] > h_min;
    }
    if (!wet) continue;
    ++wet_pairs;
    // every second pair as second-order sides take it: the cells' own depths say which give water
    // (a side may show water over a dry cell)
    double depth_of_cell[4];
    for (int k = 0; k < 4; ++k) depth_of_cell[k] = rng() % 3 == 0 ? 0.5 * h_min : h[k];
    const double* cell_h = n % 2 == 0 ? depth_of_cell : nullptr;
    const mvEdgeSides::LaneFlux f =
        K::hllcFluxesOfTwoEdges(left, right, Pair{zb[0], zb[2]}, Pair{zb[1], zb[3]}, {0, 1, 2, 3}, cell_h, h_min);
    // the bundle's solver of two edges (first-order sides), which tests the lanes of the general
    // case first and takes the others' road only for a pair with one
    const mvEdgeSides::FirstOrderArrays arrays{h, c.data(), inv.data(), q, r, zb, nx, ny, h_min};
    const mvEdgeSides::LaneSides bundle = K::EdgeKernels::sidesOfTwoEdges(arrays, 0, 0, 1, 2, 3);
    const mvEdgeSides::LaneFlux f_bundle =
        K::EdgeKernels::fluxOfTwoEdges(arrays, 0, bundle.left, bundle.right, Pair{zb[0], zb[2]}, Pair{zb[1], zb[3]},
                                       {0, 1, 2, 3});
    for (int e = 0; e < 2; ++e) {
      const int a = 2 * e, b = 2 * e + 1;
      const mvEdgeSides::Side L = left.lane(e), R = right.lane(e);
      below_dry += L.eta - zb[a] <= K::dry || R.eta - zb[b] <= K::dry;
      mvEdgeSides::EdgeFlux one{};
      ASSERT_EQ(K::internalFlux({std::uint64_t(a), zb[a], L.h, L.eta, L.qn, L.rt, L.lm, L.lp, L.u, L.vt},
                                {std::uint64_t(b), zb[b], R.h, R.eta, R.qn, R.rt, R.lm, R.lp, R.u, R.vt}, cell_h, h_min,
                                one),
                mvEdgeSides::Fault::none);
      EXPECT_TRUE(sameBits(f, int(e), one)) << n << " edge " << e;
      if (cell_h == nullptr) {
        EXPECT_TRUE(sameBits(f_bundle, int(e), one)) << n << " edge " << e;
        one_edge_lanes +=
            !(L.eta - zb[a] > K::dry && R.eta - zb[b] > K::dry) || std::min(L.eta, R.eta) < std::max(zb[a], zb[b]);
      }
    }
  }
  EXPECT_GT(one_edge_lanes, 10);
  EXPECT_GT(wet_pairs, 300);
  EXPECT_GT(below_dry, 10);
}

// The MUSCL-EVR sides of two edges in the two lanes of a pair are musclEvrSide's of each edge to
// the last bit, over random cells (surface, slopes, centres) and edge frames.
TEST(LiswesKernels, MusclEvrSidesOfTwoEdgesAreTheOneSideKernelsToTheLastBit) {
  std::mt19937_64 rng(4344);
  laneChecks::MusclCells m;
  for (int n = 0; n < 4000; ++n) {
    m.draw(rng);
    const double* cf = m.celerity.data();
    const double* inv = m.inverse.data();
    const mvEdgeSides::LaneSide left = K::musclEvrSidesOfTwoEdges<true>(m.surfaces, 0, 0, 2, m.dt, cf, inv);
    const mvEdgeSides::LaneSide right = K::musclEvrSidesOfTwoEdges<false>(m.surfaces, 0, 1, 3, m.dt, cf, inv);
    for (std::size_t e = 0; e < 2; ++e) {
      const std::size_t a = 2 * e, b = 2 * e + 1;
      const mvEdgeSides::Side one_l =
          K::musclEvrSide(true, m.surfaces.cell(a), m.surfaces.edge(e), m.dt, cf[a], inv[a]);
      const mvEdgeSides::Side one_r =
          K::musclEvrSide(false, m.surfaces.cell(b), m.surfaces.edge(e), m.dt, cf[b], inv[b]);
      EXPECT_TRUE(laneChecks::sameBits(left.lane(int(e)), one_l)) << n << " edge " << e;
      EXPECT_TRUE(laneChecks::sameBits(right.lane(int(e)), one_r)) << n << " edge " << e;
    }
    // the bundle's solver of two edges on them: each lane internalFlux's, the general lanes' and
    // those it leaves to the one-edge solver (dry cells, sides below the dry bound, hidden steps)
    const double h_min = 1e-4;
    const K::MusclArrays arrays{m.surfaces, m.dt, cf, inv, m.h.data(), h_min};
    using mvEdgeSides::lanes::Pair;
    const Pair z_l{m.zb[0], m.zb[2]}, z_r{m.zb[1], m.zb[3]};
    const mvEdgeSides::LaneFlux f = K::EdgeKernels::fluxOfTwoEdges(arrays, 0, left, right, z_l, z_r, {0, 1, 2, 3});
    for (int e = 0; e < 2; ++e) {
      mvEdgeSides::EdgeFlux one{};
      K::internalFlux(left.fluxSide(e, std::uint64_t(2 * e), z_l[e]),
                      right.fluxSide(e, std::uint64_t(2 * e + 1), z_r[e]), m.h.data(), h_min, one);
      EXPECT_TRUE(laneChecks::sameBits(f, e, one)) << n << " edge " << e;
    }
  }
}
