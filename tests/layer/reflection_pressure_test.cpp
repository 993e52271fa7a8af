// The pressure a wall holds against the water of a wet side: the depth beside the wall of the
// exact reflection, within the few per cent of the two-shock estimate, from rest to thin fast
// films.

#include <gtest/gtest.h>

#include <cmath>

#include "analytic.h"
#include "murvSolver/models/common/mvEdgeSides.h"

using analytic::g;

namespace {
// The depth beside the wall of a pressure.
double wallDepth(double pressure) { return std::sqrt(2.0 * pressure / g); }
}  // namespace

TEST(ReflectionPressure, WaterRunningIntoAWallIsStoppedByTheShockOfTheExactReflection) {
  // depth h, velocity u toward the wall: the reflected shock to depth hs stops the water where
  // u = (hs - h) sqrt(g (hs + h) / (2 h hs)); Froude numbers from 0.01 to 80 (a film 1 mm deep at
  // 8 m/s, which the rarefaction's estimate (c + u/2)^2 / g would hold 34 m deep)
  for (double h : {2.0, 0.1, 1e-3}) {
    for (double froude : {0.01, 0.3, 1.0, 5.0, 80.0}) {
      SCOPED_TRACE(std::to_string(h) + " m at Froude " + std::to_string(froude));
      const double u = froude * std::sqrt(g * h);
      const double hs = wallDepth(mvEdgeSides::reflectionPressure(h, u));
      EXPECT_GT(hs, h);
      const double stopped = (hs - h) * std::sqrt(g * (hs + h) / (2 * h * hs));
      EXPECT_NEAR(stopped, u, 0.03 * u);
    }
  }
}

TEST(ReflectionPressure, StillWaterPressesHydrostaticallyAndLeavingWaterLess) {
  const double h = 0.8, c = std::sqrt(g * h);
  EXPECT_NEAR(mvEdgeSides::reflectionPressure(h, 0.0), 0.5 * g * h * h, 1e-14);
  // water leaving the wall at u: the rarefaction leaves (c - u/2)^2 / g beside it, none beyond 2c
  for (double u : {0.1 * c, c, 1.9 * c}) {
    const double hs = (c - 0.5 * u) * (c - 0.5 * u) / g;
    EXPECT_NEAR(mvEdgeSides::reflectionPressure(h, -u), 0.5 * g * hs * hs, 1e-13);
  }
  EXPECT_EQ(mvEdgeSides::reflectionPressure(h, -2.0 * c), 0.0);
  EXPECT_EQ(mvEdgeSides::reflectionPressure(h, -3.0 * c), 0.0);
}
