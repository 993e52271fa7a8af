// The depth-dependent porosity model against physics: a lake at rest among porosities stays at
// rest, a closed box keeps its water, a uniform porosity changes nothing in the depths, and a
// dam break onto a dry bed follows the analytic solution.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analytic.h"
#include "ddp/ddpGridModel.h"

using analytic::g;

namespace {

// Porosities that vary from cell to cell and with the level (levels 0, 0.5 and 1.2 m); an
// edge is 0.7 times as open as the more closed of its cells at every level.
DdpProfile cellProfile(std::uint64_t c) { return {{0.0, 0.5, 1.2}, {0.3 + 0.1 * (c % 5), 0.55 + 0.1 * (c % 3), 0.9}}; }
DdpProfile edgeProfile(std::uint64_t L, std::uint64_t R) {
  const DdpProfile a = cellProfile(L), b = cellProfile(R);
  DdpProfile e = a;
  for (std::size_t k = 0; k < e.phi.size(); ++k) e.phi[k] = 0.7 * std::min(a.phi[k], b.phi[k]);
  return e;
}
DdpProfile uniform(double phi) { return {{0.0}, {phi}}; }

SwesGrid box(bool triangles) {
  return SwesGrid::make(8, 5, 4.0, 2.5, triangles, [](double, double) { return 0.0; });
}

double maxDischarge(const DdpGridModel& m) {
  double v = 0.0;
  for (std::uint64_t c = 0; c < m.theta.size(); ++c) v = std::max({v, std::fabs(m.q[c]), std::fabs(m.r[c])});
  return v;
}

}  // namespace

TEST(DdpPhysics, LakeAtRestAmongDepthDependentPorositiesStaysAtRest) {
  for (bool triangles : {false, true}) {
    for (double level : {0.3, 0.9, 1.6}) {  // in the first, the second and above the top layer
      SCOPED_TRACE(level);
      DdpGridModel m(box(triangles), cellProfile, edgeProfile);
      m.setLevels([&](std::uint64_t) { return level; });
      const std::vector<double> before = m.theta;
      for (int k = 0; k < 200; ++k) m.step();
      ASSERT_FALSE(m.failed);
      EXPECT_LT(maxDischarge(m), 1e-12);
      for (std::uint64_t c = 0; c < before.size(); ++c) EXPECT_NEAR(m.theta[c], before[c], 1e-12);
    }
  }
}

TEST(DdpPhysics, ClosedBoxKeepsItsWater) {
  // A dam break inside walls, over a wet bed and over a dry one (the dry one with the flux
  // correction that keeps depths from going below zero), among varying porosities and in open
  // water (tables of one porosity, read in closed form).
  struct Case {
    const char* name;
    double low;
    mvFlowModel::DivCorr corr;
  };
  const auto open_cell = [](std::uint64_t) { return DdpProfile{{0.0, 0.5, 1.2}, {1.0, 1.0, 1.0}}; };
  const auto open_edge = [](std::uint64_t, std::uint64_t) { return DdpProfile{{0.0, 0.5, 1.2}, {1.0, 1.0, 1.0}}; };
  for (bool open : {false, true})
    for (const Case& c : {Case{"wet bed", 0.3, mvFlowModel::DivCorr::none},
                          Case{"dry bed, fluxes limited", 0.0, mvFlowModel::DivCorr::limitFlux},
                          Case{"dry bed, step limited", 0.0, mvFlowModel::DivCorr::limitTimeStep}}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(open ? "open water" : "porosities");
      DdpGridModel m(box(true), open ? std::function<DdpProfile(std::uint64_t)>(open_cell) : cellProfile,
                     open ? std::function<DdpProfile(std::uint64_t, std::uint64_t)>(open_edge) : edgeProfile);
      m.numerics.div_corr = c.corr;
      m.setLevels([&](std::uint64_t k) { return m.cell_xg_of(k) < 1.5 ? 1.4 : c.low; });
      const double v0 = m.storage();
      m.runUntil(3.0);
      ASSERT_FALSE(m.failed);
      EXPECT_NEAR(m.storage(), v0, 1e-12 * v0);
      for (double th : m.theta) EXPECT_GE(th, 0.0);
      // the shared balance and corrections carried the storage in theta: no depth vector holds it
      EXPECT_TRUE(m.h.empty() && m.h_old.empty());
    }
}

TEST(DdpPhysics, UniformPorosityLeavesTheDepthsOfThePlainModel) {
  // Storage, discharges and fluxes all scale with a porosity that is the same everywhere:
  // levels and velocities are those of porosity 1.
  DdpGridModel plain(
      box(true), [](std::uint64_t) { return uniform(1.0); }, [](std::uint64_t, std::uint64_t) { return uniform(1.0); });
  DdpGridModel porous(
      box(true), [](std::uint64_t) { return uniform(0.4); }, [](std::uint64_t, std::uint64_t) { return uniform(0.4); });
  for (DdpGridModel* m : {&plain, &porous})
    m->setLevels([&](std::uint64_t k) { return m->cell_xg_of(k) < 1.5 ? 1.0 : 0.2; });
  for (int k = 0; k < 150; ++k) {
    plain.step();
    porous.step();
  }
  ASSERT_FALSE(plain.failed || porous.failed);
  EXPECT_NEAR(plain.t, porous.t, 1e-12);
  for (std::uint64_t c = 0; c < plain.theta.size(); ++c) {
    EXPECT_NEAR(porous.depth(c), plain.depth(c), 1e-10) << c;
    EXPECT_NEAR(porous.q[c], 0.4 * plain.q[c], 1e-10) << c;
  }
}

TEST(DdpPhysics, WindDrivesWaterAmongBuildingsAsInOpenWater) {
  // The stress acts on the open share of a cell, the water it drives fills only that share:
  // with a porosity the same everywhere the velocities are those of porosity 1, the storage
  // discharges the porosity times the plain ones.
  DdpGridModel plain(
      box(false), [](std::uint64_t) { return uniform(1.0); },
      [](std::uint64_t, std::uint64_t) { return uniform(1.0); });
  DdpGridModel porous(
      box(false), [](std::uint64_t) { return uniform(0.5); },
      [](std::uint64_t, std::uint64_t) { return uniform(0.5); });
  for (DdpGridModel* m : {&plain, &porous}) {
    m->setWind(15.0, 5.0);
    m->setLevels([](std::uint64_t) { return 0.5; });
  }
  for (int k = 0; k < 50; ++k) {
    plain.step();
    porous.step();
  }
  ASSERT_FALSE(plain.failed || porous.failed);
  EXPECT_GT(maxDischarge(plain), 1e-6);
  for (std::uint64_t c = 0; c < plain.theta.size(); ++c) {
    EXPECT_NEAR(porous.depth(c), plain.depth(c), 1e-10) << c;
    EXPECT_NEAR(porous.q[c], 0.5 * plain.q[c], 1e-12) << c;
    EXPECT_NEAR(porous.r[c], 0.5 * plain.r[c], 1e-12) << c;
  }
}

TEST(DdpPhysics, DamBreakOntoADryBedFollowsTheAnalyticSolution) {
  // 20 m channel, 1 m of water behind x = 10 m, a dry bed beyond: depth against Ritter's
  // solution h = (2 c0 - (x - 10) / t)^2 / (9 g) between the rarefaction head and the front.
  const double h0 = 1.0, c0 = std::sqrt(g * h0), x0 = 10.0, t_end = 1.0;
  const SwesGrid grid = SwesGrid::make(200, 1, 20.0, 0.1, false, [](double, double) { return 0.0; });
  DdpGridModel m(
      grid, [](std::uint64_t) { return uniform(1.0); }, [](std::uint64_t, std::uint64_t) { return uniform(1.0); });
  m.setLevels([&](std::uint64_t k) { return m.cell_xg_of(k) < x0 ? h0 : 0.0; });
  m.runUntil(t_end);
  ASSERT_FALSE(m.failed);
  double error = 0.0, total = 0.0, front = x0;
  for (std::uint64_t c = 0; c < m.theta.size(); ++c) {
    const double exact = analytic::ritterDepth(h0, (m.cell_xg_of(c) - x0) / t_end);
    error += std::fabs(m.depth(c) - exact);
    total += exact;
    if (m.depth(c) > 1e-3) front = std::max(front, m.cell_xg_of(c));
  }
  EXPECT_LT(error / total, 0.05);
  EXPECT_GT(front, x0 + 0.75 * 2 * c0 * t_end);  // the front runs out over the dry bed
  EXPECT_LT(front, x0 + 1.2 * 2 * c0 * t_end);
}

TEST(DdpPhysics, PrescribedLevelFillsAnExactlyDryChannelAtOnce) {
  // A dry channel with porosity 0.6, a level of 0.5 m prescribed at its west end: water enters
  // in the first step, at a step the Courant condition of the entering wave bounds, and runs
  // down the channel; the cells it has not reached yet stay exactly empty.
  const SwesGrid grid = SwesGrid::make(40, 2, 20.0, 1.0, false, [](double, double) { return 0.0; });
  DdpGridModel m(
      grid, [](std::uint64_t) { return uniform(0.6); }, [](std::uint64_t, std::uint64_t) { return uniform(0.6); });
  for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e)
    if (grid.edge_bnd_side[e] == 0) m.setBoundary(e, bcZ, 0.5);
  m.step();
  ASSERT_FALSE(m.failed);
  EXPECT_GT(m.storage(), 0.0);
  EXPECT_LT(m.dt, 0.9 * 0.5 / std::sqrt(g * 0.5) + 1e-12);  // cell 0.5 m long, celerity of 0.5 m
  m.runUntil(2.5);
  ASSERT_FALSE(m.failed);
  double front = 0.0;
  for (std::uint64_t c = 0; c < m.theta.size(); ++c) {
    EXPECT_TRUE(std::isfinite(m.theta[c]));
    EXPECT_LE(m.depth(c), 0.5 + 1e-9);
    if (m.theta[c] > 0.0) front = std::max(front, m.cell_xg_of(c));
  }
  EXPECT_GT(front, 5.0);
  EXPECT_LT(front, 19.0);
}

TEST(DdpPhysics, NearlyClosedBuildingsKeepVelocitiesAndStepsBounded) {
  // A 6 m dam break over a 3 m building whose cells and edges are nearly closed below its
  // roof (as the mapper writes a cell a footprint covers all but a sliver of): the water flows
  // over and around it no faster than the dam break itself, and the step stays that of the flow.
  for (double sliver : {0.1, 0.01, 1e-4, 0.0}) {
    SCOPED_TRACE(sliver);
    const SwesGrid grid = SwesGrid::make(40, 2, 20.0, 1.0, false, [](double, double) { return 0.0; });
    const auto building = [&](double x) { return x > 15.0 && x < 16.0; };
    const DdpProfile open{{0.0, 3.0}, {1.0, 1.0}}, roof{{0.0, 3.0}, {sliver, 1.0}};
    DdpGridModel m(
        grid, [&](std::uint64_t c) { return building(grid.cell_xg[c]) ? roof : open; },
        [&](std::uint64_t L, std::uint64_t R) {
          return building(grid.cell_xg[L]) || building(grid.cell_xg[R]) ? roof : open;
        });
    m.setLevels([&](std::uint64_t c) { return m.cell_xg_of(c) < 10.0 ? 6.0 : 1.0; });
    double u_max = 0.0;
    int steps = 0;
    while (m.t < 10.0 && !m.failed && steps < 20000) {
      m.step();
      ++steps;
      for (std::uint64_t c = 0; c < m.theta.size(); ++c)
        if (m.theta[c] > 0.0) u_max = std::max(u_max, std::fabs(m.q[c] / m.theta[c]));
    }
    ASSERT_FALSE(m.failed);
    EXPECT_GE(m.t, 10.0);
    EXPECT_LT(u_max, 2.0 * std::sqrt(g * 6.0));
    EXPECT_LT(steps, 5000);
  }
}

TEST(DdpPhysics, MomentumDissipationTakesTheDischargeGainOfFillingCells) {
  // Coefficients 1 and 1 cancel the whole discharge increment of every cell whose storage grew
  // in the step: a dam break then moves no water at all after its first step's mass exchange
  // (the cells that fill never gain discharge, those that empty lose no more than they had).
  // It acts whatever the divergence correction, which balances the step again.
  using DivCorr = mvDivergenceCorrection::Option;
  for (DivCorr corr : {DivCorr::none, DivCorr::limitFlux, DivCorr::limitTimeStep}) {
    SCOPED_TRACE(static_cast<int>(corr));
    DdpGridModel m(box(false), cellProfile, edgeProfile);
    m.numerics.div_corr = corr;
    m.setDissipation(1.0, 1.0, 0.3);
    m.setLevels([&](std::uint64_t k) { return m.cell_xg_of(k) < 1.5 ? 1.4 : 0.3; });
    const double v0 = m.storage();
    const std::vector<double> before = m.theta;
    m.step();
    ASSERT_FALSE(m.failed);
    int filled = 0;
    for (std::uint64_t c = 0; c < m.theta.size(); ++c) {
      if (m.cell_xg_of(c) > 1.5) {
        filled += m.theta[c] > before[c] + 1e-12;
        EXPECT_NEAR(m.q[c], 0.0, 1e-14) << c;
        EXPECT_NEAR(m.r[c], 0.0, 1e-14) << c;
      }
    }
    EXPECT_GT(filled, 0);
    EXPECT_NEAR(m.storage(), v0, 1e-12 * v0);
  }
}

namespace {
// Opens the model's balance to the test.
struct DdpBalance : DdpGridModel {
  using DdpGridModel::DdpGridModel;
  using mvDdp::hypComputeBalance;
  using mvDdp::hypComputeBalanceCells;
  using mvDdp::theta_old;
  using mvFlowModel::keepStateBeforeBalance;
  using mvFlowModel::q_old;
  using mvFlowModel::r_old;
  void balanceWithoutDissipation(const std::vector<mvIndex>& cells) { mvFlowModel::hypComputeBalanceCells(cells, dt); }
};
}  // namespace

TEST(DdpPhysics, BalanceOfListedCellsIsTheWholeBalance) {
  // The cells a pass of limit_flux balances again from the kept storages end, bit for bit, as
  // the balance of the whole mesh leaves them, the momentum dissipation of the filling cells
  // included.
  DdpBalance m(box(true), cellProfile, edgeProfile);
  m.setDissipation(0.4, 0.7, 0.3);
  m.setLevels([&](std::uint64_t k) { return m.cell_xg_of(k) < 1.5 ? 1.4 : 0.3; });
  for (int k = 0; k < 3; ++k) m.step();
  m.keepStateBeforeBalance();
  m.hypComputeBalance(m.dt);
  const std::vector<double> theta = m.theta, q = m.q, r = m.r;
  std::vector<mvIndex> all(theta.size());
  for (std::uint64_t c = 0; c < all.size(); ++c) all[c] = static_cast<mvIndex>(c);
  m.theta = m.theta_old, m.q = m.q_old, m.r = m.r_old;
  m.balanceWithoutDissipation(all);
  EXPECT_NE(m.q, q);  // the dissipation acts in this step
  m.theta = m.theta_old, m.q = m.q_old, m.r = m.r_old;
  m.hypComputeBalanceCells(all, m.dt);
  EXPECT_EQ(m.theta, theta);
  EXPECT_EQ(m.q, q);
  EXPECT_EQ(m.r, r);
}

TEST(DdpPhysics, AStorageDrainedBelowZeroIsEmptiedOrEndsTheRun) {
  // A prescribed outflow larger than what a shallow cell holds takes only what is there: the
  // cell ends empty, nothing is clipped, and the detection has nothing to report.
  for (bool detect : {false, true}) {
    SCOPED_TRACE(detect);
    const SwesGrid grid = SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; });
    DdpGridModel m(
        grid, [](std::uint64_t) { return uniform(0.5); }, [](std::uint64_t, std::uint64_t) { return uniform(0.5); });
    m.numerics.detect_negative_depths = detect;
    for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e)
      if (grid.edge_bnd_side[e] == 0) m.setBoundary(e, bcQ, -5.0);
    m.setLevels([](std::uint64_t) { return 0.01; });
    const double held = m.theta[0] * m.cell_area[0];
    m.step();
    EXPECT_FALSE(m.failed);
    EXPECT_NEAR(m.theta[0], 0.0, 1e-15);
    EXPECT_NEAR(-m.boundaryInflow() * m.dt, held, 1e-15);
  }
  // An internal outflow beyond the Courant limit drives a storage below zero: the cell is
  // emptied (storage and discharges 0), or with detection the step fails.
  for (bool detect : {false, true}) {
    SCOPED_TRACE(detect);
    const SwesGrid grid = SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; });
    DdpGridModel m(
        grid, [](std::uint64_t) { return uniform(0.5); }, [](std::uint64_t, std::uint64_t) { return uniform(0.5); });
    m.numerics.detect_negative_depths = detect;
    m.run.cfl_max = 3.0;
    m.setLevels([](std::uint64_t c) { return c == 0 ? 0.01 : 0.0; });
    m.q[0] = 0.05;
    m.step();
    EXPECT_EQ(m.failed, detect);
    if (!detect) {
      EXPECT_EQ(m.theta[0], 0.0);
      EXPECT_EQ(m.q[0], 0.0);
      EXPECT_EQ(m.r[0], 0.0);
    }
  }
}

// The internal fluxes are computed with the edge states; a fault among them still stops the step
// once, naming the first edge it met, and only when no boundary edge has stopped it first (the
// order of the flux loops).
TEST(DdpPhysics, AFaultAtAnInternalEdgeStopsTheStepNamingTheFirstEdge) {
  const SwesGrid grid = SwesGrid::make(6, 1, 6.0, 1.0, false, [](double, double) { return 0.0; });
  for (bool boundary_fault : {false, true}) {
    SCOPED_TRACE(boundary_fault);
    DdpGridModel m(
        grid, [](std::uint64_t) { return uniform(1.0); }, [](std::uint64_t, std::uint64_t) { return uniform(1.0); });
    m.setLevels([](std::uint64_t) { return 0.5; });
    m.q[3] = std::nan("");
    // a condition the model does not handle stops the boundary loop without ending the run
    if (boundary_fault) m.setBoundary(0, bcPhiWq, 1.0);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    m.step();
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m.failed);
    std::uint64_t first = grid.edge_int_nb;
    for (std::uint64_t e = 0; e < grid.edge_int_nb && first == grid.edge_int_nb; ++e)
      if (grid.edge_int_cell_l[e] == 3 || grid.edge_int_cell_r[e] == 3) first = e;
    // (the log puts a space between its items)
    const std::string named = "Mass flux is Not a number for internal interface  " + std::to_string(first) + " ";
    EXPECT_EQ(log.find(named) != std::string::npos, !boundary_fault) << log;
    EXPECT_EQ(log.find("Mass flux is Not a number"), log.rfind("Mass flux is Not a number")) << log;
    EXPECT_EQ(log.find("not handled") != std::string::npos, boundary_fault) << log;
  }
}

// The edge pass adds each edge's wave speed times its length to the Courant sums of its wet
// cells, on the regular edges' short kernel as on the general one: the sums are those the time
// step forms from the stored wave speeds. A dam break among porosities (irregular edges) beside
// open water (tables of one porosity: regular edges), wet and dry cells.
TEST(DdpPhysics, TheEdgePassFormsTheCourantSumsOfTheTimeStep) {
  struct SumsModel : DdpGridModel {
    using DdpGridModel::DdpGridModel;
    using mvDdp::hypGodunovComputeLRStates;
    using mvDdp::work_depth;
    using mvFlowModel::edge_bnd_lambda_max;
    using mvFlowModel::edge_int_lambda_max;
    using mvFlowModel::keepWaveSpeeds;
    using mvFlowModel::meshView;
    using mvFlowModel::work;
  };
  const auto cell = [](std::uint64_t c) { return c % 8 < 4 ? cellProfile(c) : uniform(1.0); };
  const auto edge = [&](std::uint64_t L, std::uint64_t R) {
    return L % 8 < 4 || R % 8 < 4 ? edgeProfile(L, R) : uniform(1.0);
  };
  SumsModel m(box(false), cell, edge);
  m.setLevels([](std::uint64_t c) { return c % 8 < 2 || c % 8 > 5 ? 0.9 : 0.0; });
  // one step: the front has reached the dry cells' first column only
  m.step();
  ASSERT_FALSE(m.failed);
  m.keepWaveSpeeds(true);
  m.hypGodunovComputeLRStates();
  std::vector<double> S(m.theta.size());
  std::uint64_t negative = 0;
  mvFiniteVolume::cflTimeStep(m.meshView(), m.work_depth, m.edge_bnd_lambda_max, m.edge_int_lambda_max, m.run.h_min,
                              0.5, 100.0, S, negative);
  int wet = 0, dry = 0;
  for (std::size_t c = 0; c < S.size(); ++c) {
    EXPECT_EQ(m.work.cell_sum[c], S[c]) << c;
    (S[c] > 0.0 ? wet : dry) += 1;
  }
  EXPECT_GT(wet, 0);
  EXPECT_GT(dry, 0);
}

// Where no report reads the edges' wave speeds, an edge with no side above h_min passes nothing
// and its wave speed counts in no Courant sum unless a cell of it counts there (a cell whose
// table starts below its bottom may count while no side of its edges is wet): the pass leaves out
// the sides that nothing reads. Its fluxes and sums are those of the pass that keeps every wave
// speed, to the bit, over empty cells, -0, films, shallow and wet cells, a discharge without
// water, and tables that start below or above their cells' bottoms.
TEST(DdpPhysics, ThePassWithoutWaveSpeedsGivesTheFluxesAndSumsOfThePassWithThem) {
  struct PassModel : DdpGridModel {
    using DdpGridModel::DdpGridModel;
    using mvDdp::hypGodunovComputeLRStates;
    using mvFlowModel::cell_zb;
    using mvFlowModel::edge_int_cell_l;
    using mvFlowModel::edge_int_cell_r;
    using mvFlowModel::edge_int_F1;
    using mvFlowModel::edge_int_F2;
    using mvFlowModel::edge_int_F3;
    using mvFlowModel::edge_int_S2_L;
    using mvFlowModel::edge_int_S2_R;
    using mvFlowModel::keepWaveSpeeds;
    using mvFlowModel::work;
  };
  // the lowest level 3e-4 below the cell's bottom, or above it, in some cells
  const auto shift = [](std::uint64_t c) { return c % 7 == 3 ? -3e-4 : c % 7 == 5 ? 3e-4 : 0.0; };
  const auto cell = [&](std::uint64_t c) {
    DdpProfile p = cellProfile(c);
    p.z[0] += shift(c);
    return p;
  };
  PassModel m(SwesGrid::make(9, 6, 4.5, 3.0, false, [](double, double) { return 0.0; }), cell, edgeProfile);
  m.step();
  ASSERT_FALSE(m.failed);
  // levels above the cell's bottom: films below h_min, shallow water below the edges' reference
  // storage, wet cells
  const double above[] = {0.0, 5e-5, 5e-4, 0.4, 0.0, 2e-4, 0.3, 5e-5};
  int quiet = 0, counted_dry = 0;
  for (std::uint64_t c = 0; c < m.theta.size(); ++c) {
    const double z = above[(c * 5) % 8] + m.cell_zb[c];
    m.theta[c] = z > m.cell_zb[c] ? m.thetaWOfZ(c, z) : 0.0;
    m.q[c] = m.theta[c] > 0.0 ? 0.1 * std::sin(1.0 + c) : 0.0;
    m.r[c] = m.theta[c] > 0.0 ? 0.1 * std::cos(2.0 + c) : 0.0;
  }
  m.theta[10] = -0.0;
  m.q[20] = 0.01;  // a discharge without water
  const auto wet = [&](std::uint64_t c) { return m.level(c) - m.cell_zb[c] > m.run.h_min; };
  for (std::uint64_t e = 0; e < m.edge_int_cell_l.size(); ++e) {
    const std::uint64_t L = m.edge_int_cell_l[e], R = m.edge_int_cell_r[e];
    if (wet(L) || wet(R)) continue;
    ++quiet;
    if (m.depth(L) > m.run.h_min || m.depth(R) > m.run.h_min) ++counted_dry;
  }
  EXPECT_GT(quiet, 5);
  EXPECT_GT(counted_dry, 0);
  using Arrays = std::vector<std::vector<double>*>;
  const Arrays out{&m.edge_int_F1, &m.edge_int_F2, &m.edge_int_F3, &m.edge_int_S2_L, &m.edge_int_S2_R};
  const auto pass = [&](bool keep) {
    for (std::vector<double>* v : out) std::fill(v->begin(), v->end(), std::nan(""));
    m.keepWaveSpeeds(keep);
    m.hypGodunovComputeLRStates();
    std::vector<std::vector<double>> got;
    for (std::vector<double>* v : out) got.push_back(*v);
    got.push_back(m.work.cell_sum);
    return got;
  };
  const std::vector<std::vector<double>> without = pass(false), with = pass(true);
  for (std::size_t k = 0; k < with.size(); ++k)
    for (std::size_t i = 0; i < with[k].size(); ++i)
      EXPECT_EQ(std::memcmp(&without[k][i], &with[k][i], sizeof(double)), 0) << k << " " << i;
}
