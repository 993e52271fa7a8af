// Storage of the depth-dependent porosity model seen from outside: initial storage from an
// initial-conditions map, result columns (storage back to level and depth), porosity checks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analytic.h"
#include "murvSolver/models/ddp/mvDdpState.h"

using analytic::g;

using mvDdpLevels::LevelTables;

namespace {

LevelTables tables(const std::vector<std::pair<std::vector<double>, std::vector<double>>>& rows) {
  LevelTables t;
  for (const auto& r : rows) t.append(r.first, r.second);
  return t;
}

}  // namespace

TEST(DdpInitialState, LevelsAndDepthsBecomeStoragesAndVelocitiesDischarges) {
  // cell 0: plain, bottom 0; cell 1: porosity 0.5 starting 0.5 above its bottom of 2
  const LevelTables cells = tables({{{0.0}, {1.0}}, {{2.5}, {0.5}}});
  std::vector<double> theta, q, r;

  // z, u, v: a level at or below the lowest level is a dry cell without discharge
  ASSERT_EQ(mvDdpState::initialState({"z", "u", "v"}, {{1.5, 2.0}, {0.4, 0.4}, {-0.2, -0.2}}, cells, theta, q, r), 0);
  EXPECT_DOUBLE_EQ(theta[0], 1.5);
  EXPECT_DOUBLE_EQ(q[0], 0.6);
  EXPECT_DOUBLE_EQ(r[0], -0.3);
  EXPECT_EQ(theta[1], 0.0);
  EXPECT_EQ(q[1], 0.0);

  // h, q, r: the depth counts from the lowest porosity level; a unit discharge is a velocity
  // times the depth, kept as velocity times storage
  ASSERT_EQ(mvDdpState::initialState({"h", "q", "r"}, {{1.0, 1.0}, {0.5, 0.5}, {0.0, 0.0}}, cells, theta, q, r), 0);
  EXPECT_DOUBLE_EQ(theta[1], 0.5);  // level 3.5, 1 m above 2.5, at porosity 0.5
  EXPECT_DOUBLE_EQ(q[1], 0.25);     // velocity 0.5 times storage 0.5

  // the level and the velocity columns win over depth and unit discharge
  ASSERT_EQ(mvDdpState::initialState({"h", "z", "q", "u", "r", "v"},
                                     {{9, 9}, {1.0, 3.0}, {7, 7}, {0.1, 0.1}, {7, 7}, {0.2, 0.2}}, cells, theta, q, r),
            0);
  EXPECT_DOUBLE_EQ(theta[0], 1.0);
  EXPECT_DOUBLE_EQ(theta[1], 0.25);
  EXPECT_DOUBLE_EQ(q[0], 0.1);
  EXPECT_DOUBLE_EQ(r[1], 0.05);

  // names are case-sensitive
  EXPECT_EQ(mvDdpState::initialState({"H", "Q", "R"}, {{1, 1}, {0, 0}, {0, 0}}, cells, theta, q, r), 1);
  EXPECT_EQ(mvDdpState::initialState({"h", "Q", "r"}, {{1, 1}, {0, 0}, {0, 0}}, cells, theta, q, r), 2);
}

TEST(DdpResults, StorageBackToDepthDischargeAndFroude) {
  // cell 0 dry; cell 1 plain (storage = depth); cell 2 porosity 0.5 everywhere
  const LevelTables cells = tables({{{1.0}, {1.0}}, {{0.0}, {1.0}}, {{0.0}, {0.5}}});
  const std::vector<double> theta = {0.0, 2.0, 1.0}, q = {0.0, 1.0, 1.0}, r = {0.0, -0.5, 0.0};
  std::vector<std::vector<double>> c;
  mvDdpState::resultColumns(true, {0, 1, 2}, {5, 6, 7}, cells, theta, q, r, c);
  ASSERT_EQ(c.size(), 18u);
  ASSERT_EQ(mvDdpState::mapNames(true).size(), 18u);
  ASSERT_EQ(mvDdpState::binaryNames(true).size(), 15u);
  // dry cell: level and bottom at the lowest level, everything else 0, total head = bottom
  EXPECT_EQ(c[2][0], 1.0);
  EXPECT_EQ(c[7][0], 1.0);
  for (int k : {3, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 17}) EXPECT_EQ(c[k][0], 0.0) << k;
  EXPECT_EQ(c[13][0], 1.0);
  // plain cell: depth = storage, unit discharge = q, theta velocity = q
  EXPECT_DOUBLE_EQ(c[3][1], 2.0);
  EXPECT_DOUBLE_EQ(c[4][1], 1.0);
  EXPECT_DOUBLE_EQ(c[5][1], -0.5);
  EXPECT_DOUBLE_EQ(c[15][1], 1.0);
  const double U = std::sqrt(0.25 + 0.0625);
  EXPECT_DOUBLE_EQ(c[11][1], U / std::sqrt(g * 2.0));
  // porosity 0.5, storage 1, velocity 1: depth 2, Froude 1 / sqrt(19.62)
  EXPECT_DOUBLE_EQ(c[3][2], 2.0);
  EXPECT_DOUBLE_EQ(c[4][2], 2.0);
  EXPECT_DOUBLE_EQ(c[11][2], 1.0 / std::sqrt(19.62));
  EXPECT_DOUBLE_EQ(c[14][2], 1.0);

  double probe[4];
  mvDdpState::probeValues(cells.row(2), 1.0, 1.0, 0.0, probe);
  EXPECT_EQ(probe[0], 0.0);
  EXPECT_DOUBLE_EQ(probe[1], 2.0);
  EXPECT_DOUBLE_EQ(probe[2], 2.0);
}

TEST(DdpPorosityChecks, EdgesNoMoreOpenThanTheirCellsOverTheLevelsBothHave) {
  const LevelTables cells = tables({{{0, 1}, {0.5, 1.0}}, {{0, 1}, {0.8, 1.0}}});
  const std::vector<mvIndex> bnd_cell = {0}, left = {0}, right = {1};
  const auto check = [&](const LevelTables& bnd, const LevelTables& in) {
    return mvDdpState::checkPorosityTables(cells, bnd, in, 2, bnd.size(), in.size(), bnd_cell, left, right);
  };
  const LevelTables ok_bnd = tables({{{0, 1}, {0.5, 1.0}}});
  const LevelTables ok_in = tables({{{0, 1}, {0.3, 0.9}}});
  EXPECT_FALSE(check(ok_bnd, ok_in));
  // an edge table longer than its cells' is compared where both have an entry
  EXPECT_FALSE(check(tables({{{0, 1, 2}, {0.5, 1.0, 1.0}}}), tables({{{0, 0.5, 1, 2}, {0.1, 0.2, 0.9, 1.0}}})));
  EXPECT_TRUE(check(tables({{{0, 1}, {0.6, 1.0}}}), ok_in));    // boundary edge more open than its cell
  EXPECT_TRUE(check(ok_bnd, tables({{{0, 1}, {0.6, 0.9}}})));   // internal edge more open than its left cell
  EXPECT_TRUE(check(ok_bnd, tables({{{0, 1}, {0.3, 1.2}}})));   // porosity above 1
  EXPECT_TRUE(check(ok_bnd, tables({{{0, 1}, {-0.1, 0.9}}})));  // porosity below 0
}
