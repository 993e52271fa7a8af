// The dual-integral-porosity model driven through the shared time loop against physics on small
// meshes: still water stays still across bottom steps and porosity jumps, a closed box keeps its
// stored volume, porosity 1 gives the shallow-water dam break, blocked cells and closed edges
// pass no water, and inflows fill dry cells with the water they bring.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analytic.h"
#include "dip/dipGridModel.h"
#include "laneChecks.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"

namespace {

namespace K = mvDipKernels;

void setScheme(DipGridModel& m, bool muscl) {
  m.numerics.scheme = muscl ? DipGridModel::NumScheme::musclEvr : DipGridModel::NumScheme::godunov;
}

double bottom(double x, double y) { return 0.3 * std::sin(0.7 * x) * std::cos(0.5 * y) + (x > 6.0 ? 0.25 : 0.0); }

// Cell porosities varying in patches; every edge narrower than both its cells (a boundary edge
// than its cell).
void setPorosities(DipGridModel& m, const SwesGrid& grid) {
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
    m.phi_omega[c] = 0.5 + 0.4 * std::fabs(std::sin(1.3 * grid.cell_xg[c] + 0.7 * grid.cell_yg[c]));
  for (std::uint64_t e = 0; e < grid.edge_int_nb; ++e)
    m.phi_gamma_int[e] = 0.8 * std::min(m.phi_omega[grid.edge_int_cell_l[e]], m.phi_omega[grid.edge_int_cell_r[e]]);
  for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e) m.phi_gamma_bnd[e] = 0.9 * m.phi_omega[grid.edge_bnd_cell[e]];
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) m.boussinesq_coefficient[c] = 1.0 + 0.2 * (c % 3);
}

double largestDischarge(const DipGridModel& m) {
  double v = 0;
  for (std::uint64_t c = 0; c < m.h.size(); ++c) v = std::max({v, std::fabs(m.q[c]), std::fabs(m.r[c])});
  return v;
}

// L1 error of the depth against Stoker along a channel 100 x 1 (dam at 50) at time 4, all
// porosities `phi`.
double stokerError(int nx, bool muscl, double phi, std::vector<double>* depths = nullptr) {
  SwesGrid grid = SwesGrid::make(nx, 1, 100.0, 1.0, false, [](double, double) { return 0.0; });
  DipGridModel m(grid);
  setScheme(m, muscl);
  m.run.h_min = 1e-6;
  for (auto* v : {&m.phi_omega, &m.phi_gamma_int, &m.phi_gamma_bnd}) std::fill(v->begin(), v->end(), phi);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) m.h[c] = grid.cell_xg[c] < 50.0 ? 2.0 : 0.5;
  m.runUntil(4.0);
  if (depths) *depths = m.h;
  double err = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
    err += std::fabs(m.h[c] - analytic::damBreakDepth(2.0, 0.5, 50.0, grid.cell_xg[c], 4.0)) * grid.cell_area[c];
  return err;
}

}  // namespace

class DipSchemes : public ::testing::TestWithParam<bool> {};

TEST_P(DipSchemes, LakeAtRestAcrossBottomStepAndPorosityJumps) {
  SwesGrid grid = SwesGrid::make(12, 8, 12.0, 8.0, true, bottom);
  DipGridModel m(grid);
  setScheme(m, GetParam());
  setPorosities(m, grid);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) m.h[c] = 1.5 - grid.cell_zb[c];
  const std::vector<double> h0 = m.h;
  for (int k = 0; k < 300; ++k) m.step();
  double dh = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) dh = std::max(dh, std::fabs(m.h[c] - h0[c]));
  EXPECT_LT(largestDischarge(m), 1e-12);
  EXPECT_LT(dh, 1e-12);
}

TEST_P(DipSchemes, ClosedBoxKeepsItsStoredVolume) {
  SwesGrid grid = SwesGrid::make(16, 10, 16.0, 10.0, true, bottom);
  DipGridModel m(grid);
  setScheme(m, GetParam());
  setPorosities(m, grid);
  m.setDissipation(0.3, 0.1, 0.5);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double dx = grid.cell_xg[c] - 8, dy = grid.cell_yg[c] - 5;
    m.h[c] = 1.5 - grid.cell_zb[c] + 0.5 * std::exp(-(dx * dx + dy * dy) / 4);
  }
  const double v0 = m.volume();
  for (int k = 0; k < 300; ++k) m.step();
  EXPECT_NEAR(m.volume(), v0, 1e-12 * v0);
  EXPECT_GT(largestDischarge(m), 1e-3);  // the hump has moved
}

TEST_P(DipSchemes, RadialDamBreakAmongPorositiesStaysSymmetric) {
  // a column of water released onto a dry bed whose porosities vary with the distance from its
  // centre, on a grid symmetric about both axes and both diagonals: every mirror image of a cell
  // holds the same depth and the mirrored discharges (to round-off)
  const int n = 21;
  SwesGrid grid = SwesGrid::make(n, n, n, n, false, [](double, double) { return 0.0; });
  DipGridModel m(grid);
  setScheme(m, GetParam());
  m.run.dt_max = 0.01;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double dx = grid.cell_xg[c] - 0.5 * n, dy = grid.cell_yg[c] - 0.5 * n, d2 = dx * dx + dy * dy;
    m.h[c] = d2 < 16 ? 2.0 : 0.0;
    m.phi_omega[c] = 0.5 + 0.4 * std::cos(0.3 * std::sqrt(d2));
  }
  for (std::uint64_t e = 0; e < grid.edge_int_nb; ++e)
    m.phi_gamma_int[e] = 0.9 * std::min(m.phi_omega[grid.edge_int_cell_l[e]], m.phi_omega[grid.edge_int_cell_r[e]]);
  for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e) m.phi_gamma_bnd[e] = 0.9 * m.phi_omega[grid.edge_bnd_cell[e]];
  // the cell at (x, y) of the grid
  auto at = [&](double x, double y) {
    std::uint64_t k = 0;
    while (std::fabs(grid.cell_xg[k] - x) + std::fabs(grid.cell_yg[k] - y) > 1e-9) ++k;
    return k;
  };
  m.runUntil(1.5);  // the front has met the walls
  double asym = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double x = grid.cell_xg[c], y = grid.cell_yg[c];
    const std::uint64_t mx = at(n - x, y), my = at(x, n - y), tr = at(y, x);
    asym = std::max({asym, std::fabs(m.h[c] - m.h[mx]), std::fabs(m.h[c] - m.h[my]), std::fabs(m.h[c] - m.h[tr]),
                     std::fabs(m.q[c] + m.q[mx]), std::fabs(m.r[c] + m.r[my]), std::fabs(m.q[c] - m.r[tr])});
  }
  EXPECT_LT(asym, 1e-10);
  EXPECT_GT(largestDischarge(m), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, DipSchemes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MusclEvr" : "Godunov"; });

TEST(DipLakeAtRest, StaysAtRestBesideDryIslandsAndBlockedCells) {
  SwesGrid grid = SwesGrid::make(12, 8, 12.0, 8.0, true, bottom);
  DipGridModel m(grid);
  setPorosities(m, grid);
  // a block of solid cells with their edges closed, standing in the water
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
    if (std::fabs(grid.cell_xg[c] - 3.0) < 1.0 && std::fabs(grid.cell_yg[c] - 4.0) < 1.0) m.phi_omega[c] = 0.0;
  for (std::uint64_t e = 0; e < grid.edge_int_nb; ++e)
    if (m.phi_omega[grid.edge_int_cell_l[e]] == 0.0 || m.phi_omega[grid.edge_int_cell_r[e]] == 0.0)
      m.phi_gamma_int[e] = 0.0;
  int dry = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    m.h[c] = std::max(0.0, 0.45 - grid.cell_zb[c]);
    if (m.h[c] <= m.run.h_min) ++dry;
  }
  ASSERT_GT(dry, 0);
  const std::vector<double> h0 = m.h;
  for (int k = 0; k < 300; ++k) m.step();
  double dh = 0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) dh = std::max(dh, std::fabs(m.h[c] - h0[c]));
  EXPECT_LT(largestDischarge(m), 1e-12);
  EXPECT_LT(dh, 1e-12);
}

TEST(DipDamBreak, PorosityOneFollowsStokerAsTheShallowWaterModel) {
  // the shallow-water tolerances: first order converges, MUSCL-EVR is sharper and close
  const double e1 = stokerError(50, false, 1.0);
  const double e2 = stokerError(100, false, 1.0);
  const double e3 = stokerError(200, false, 1.0);
  EXPECT_LT(e2, e1);
  EXPECT_LT(e3, e2);
  EXPECT_LT(e3, 0.5 * e1);
  const double m2 = stokerError(100, true, 1.0);
  const double m3 = stokerError(200, true, 1.0);
  EXPECT_LT(m3, m2);
  EXPECT_LT(m2, e2);
  EXPECT_LT(m3, e3);
  EXPECT_LT(m3, 1.0);
}

TEST(DipDamBreak, UniformPorosityCancelsOut) {
  // the same porosity in every cell and on every edge divides out of the equations
  std::vector<double> one, half;
  stokerError(100, true, 1.0, &one);
  stokerError(100, true, 0.5, &half);
  for (std::size_t c = 0; c < one.size(); ++c) EXPECT_NEAR(half[c], one[c], 1e-12) << c;
}

TEST(DipBlocking, SolidCellsAndClosedEdgesPassNoWater) {
  // a dam break against a column of solid cells (and, in the second case, against a line of
  // closed edges between open cells): nothing reaches the far side, the solid cells never change
  for (bool solidColumn : {true, false}) {
    SCOPED_TRACE(solidColumn ? "solid cells" : "closed edges");
    SwesGrid grid = SwesGrid::make(20, 4, 20.0, 4.0, false, [](double, double) { return 0.0; });
    DipGridModel m(grid);
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
      m.h[c] = grid.cell_xg[c] < 5.0 ? 2.0 : grid.cell_xg[c] < 10.0 ? 1.0 : 0.5;
      if (solidColumn && std::fabs(grid.cell_xg[c] - 10.5) < 0.1) {
        m.phi_omega[c] = 0.0;
        m.h[c] = 0.3;
      }
    }
    for (std::uint64_t e = 0; e < grid.edge_int_nb; ++e) {
      const double xm = grid.edge_int_xm[e];
      const bool wall =
          solidColumn ? (m.phi_omega[grid.edge_int_cell_l[e]] == 0.0 || m.phi_omega[grid.edge_int_cell_r[e]] == 0.0)
                      : std::fabs(xm - 10.0) < 1e-9;
      if (wall) m.phi_gamma_int[e] = 0.0;
    }
    for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e)
      if (m.phi_omega[grid.edge_bnd_cell[e]] == 0.0) m.phi_gamma_bnd[e] = 0.0;
    const std::vector<double> h0 = m.h;
    for (int k = 0; k < 200; ++k) m.step();
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
      if (grid.cell_xg[c] > 10.0) {
        EXPECT_EQ(m.h[c], h0[c]) << c;
        EXPECT_EQ(m.q[c], 0.0) << c;
      }
    }
    EXPECT_GT(largestDischarge(m), 0.1);  // the water behind has moved
  }
}

TEST(DipInflow, FillsExactlyDryCellsWithThePrescribedWater) {
  // a dry channel fed at its west end: by a discharge (the stored volume grows by exactly what
  // enters), or by a depth (the front advances into the dry cells)
  struct Case {
    const char* name;
    mvBcKind kind;
    double value;
  };
  for (const Case& k : {Case{"q", bcQ, 0.4}, Case{"phiWq", bcPhiWq, 0.3}, Case{"h", bcH, 0.5}}) {
    SCOPED_TRACE(k.name);
    SwesGrid grid = SwesGrid::make(30, 2, 30.0, 2.0, false, [](double, double) { return 0.0; });
    DipGridModel m(grid);
    m.run.dt_max = 0.05;  // the first steps see no wet cell to bound them
    std::fill(m.phi_omega.begin(), m.phi_omega.end(), 0.6);
    std::fill(m.phi_gamma_int.begin(), m.phi_gamma_int.end(), 0.5);
    std::fill(m.phi_gamma_bnd.begin(), m.phi_gamma_bnd.end(), 0.5);
    double inflow_length = 0;
    for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e) {
      if (grid.edge_bnd_side[e] != 0) continue;
      m.setBoundary(e, k.kind, k.value);
      inflow_length += grid.edge_bnd_length[e];
    }
    m.runUntil(5.0);
    double wet_to = 0;
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
      if (m.h[c] > 1e-3) wet_to = std::max(wet_to, grid.cell_xg[c]);
    EXPECT_GT(wet_to, 3.0);
    if (k.kind != bcH) {
      const double Q = k.kind == bcQ ? k.value * 0.6 : k.value;
      EXPECT_NEAR(m.volume(), Q * inflow_length * 5.0, 1e-10);
    }
  }
}
TEST(DipWetDry, CorrectionsAndDiffusionKeepADryBedRunSound) {
  // a dam break onto a dry bed with porosities, momentum diffusion and each correction: no
  // negative depth, no not-a-number, and the flux limiter keeps the stored volume
  using DivCorr = DipGridModel::DivCorr;
  for (DivCorr option : {DivCorr::limitFlux, DivCorr::limitTimeStep}) {
    SwesGrid grid = SwesGrid::make(40, 3, 40.0, 3.0, true, [](double x, double) { return 0.01 * x; });
    DipGridModel m(grid);
    setPorosities(m, grid);
    m.setMomentumDiffusion();
    m.numerics.div_corr = option;
    m.numerics.scheme = DipGridModel::NumScheme::musclEvr;
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) m.h[c] = grid.cell_xg[c] < 10.0 ? 1.0 : 0.0;
    const double v0 = m.volume();
    m.runUntil(6.0);
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
      ASSERT_TRUE(std::isfinite(m.h[c]) && std::isfinite(m.q[c]) && std::isfinite(m.r[c])) << c;
      EXPECT_GE(m.h[c], 0.0);
    }
    if (option == DivCorr::limitFlux) {
      EXPECT_NEAR(m.volume(), v0, 1e-9 * v0);
    }
    double front = 0;
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
      if (m.h[c] > 1e-3) front = std::max(front, grid.cell_xg[c]);
    EXPECT_GT(front, 15.0);
  }
}

namespace {
// Opens the model's balance to the test.
struct DipBalance : DipGridModel {
  using DipGridModel::DipGridModel;
  using mvDip::hypComputeBalance;
  using mvDip::hypComputeBalanceCells;
  using mvFlowModel::h_old;
  using mvFlowModel::keepStateBeforeBalance;
  using mvFlowModel::q_old;
  using mvFlowModel::r_old;
  void balanceWithoutDissipation(const std::vector<mvIndex>& cells) { mvFlowModel::hypComputeBalanceCells(cells, dt); }
};
}  // namespace

TEST(DipWetDry, BalanceOfListedCellsIsTheWholeBalance) {
  // The cells a pass of limit_flux balances again from the kept states end, bit for bit, as the
  // balance of the whole mesh leaves them, the momentum dissipation of the filling cells included.
  SwesGrid grid = SwesGrid::make(12, 3, 12.0, 3.0, true, [](double x, double) { return 0.01 * x; });
  DipBalance m(grid);
  setPorosities(m, grid);
  m.setDissipation(0.4, 0.7, 0.3);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) m.h[c] = grid.cell_xg[c] < 4.0 ? 1.0 : 0.0;
  for (int k = 0; k < 3; ++k) m.step();
  m.keepStateBeforeBalance();  // as the step does for a balance that reads the kept state
  m.hypComputeBalance(m.dt);
  const std::vector<double> h = m.h, q = m.q, r = m.r;
  std::vector<mvIndex> all(grid.cell_nb);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) all[c] = static_cast<mvIndex>(c);
  m.h = m.h_old, m.q = m.q_old, m.r = m.r_old;
  m.balanceWithoutDissipation(all);
  EXPECT_NE(m.q, q);  // the dissipation acts in this step
  m.h = m.h_old, m.q = m.q_old, m.r = m.r_old;
  m.hypComputeBalanceCells(all, m.dt);
  EXPECT_EQ(m.h, h);
  EXPECT_EQ(m.q, q);
  EXPECT_EQ(m.r, r);
}

TEST(DipFaults, UnknownBoundaryTypeAndEdgeBelowTheFloorStopTheRun) {
  SwesGrid grid = SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; });
  {
    // a type the DIP boundary flux does not know (a rating curve, say) stops at the first step
    DipGridModel m(grid);
    std::fill(m.h.begin(), m.h.end(), 1.0);
    m.setBoundary(0, bcUnknown, 1.0);
    EXPECT_EXIT(m.step(), ::testing::ExitedWithCode(1), "BC Type");
  }
  {
    // with phi_min 0 an open edge may be too narrow for the momentum flux
    DipGridModel m(grid);
    m.phi_min = 0.0;
    std::fill(m.h.begin(), m.h.end(), 1.0);
    m.phi_gamma_int[1] = 1e-17;
    EXPECT_EXIT(m.step(), ::testing::ExitedWithCode(1), "specificForce : phiG is < small");
  }
}

namespace {

// The model with its passes as they were before its edges went two by two: one side at a time
// (internalSide, musclEvrSide) and one edge at a time (hypHllc).
struct DipSweeps : DipGridModel {
  using DipGridModel::DipGridModel;
  using mvDip::hypGodunovComputeLRStates;
  using mvDip::hypMusclEvrComputeLRStates;
  using mvFlowModel::cell_nb;
  using mvFlowModel::computeEdgeFactors;
  using mvFlowModel::courantTimeStep;
  using mvFlowModel::edge_int_nb;
  using mvFlowModel::edge_sweep;
  using mvFlowModel::keepWaveSpeeds;
  using mvFlowModel::sizeWorkVectors;

  // the model's one-edge solver (hypHllc with each side's cell)
  auto oneEdgeFlux() const {
    return
        [this](std::uint64_t i, const mvEdgeSides::FluxSide& left, const mvEdgeSides::FluxSide& right, K::EdgeFlux& f) {
          return K::hypHllc(fluxSide(left), fluxSide(right), phi_gamma_int[i], run.h_min, phi_min, f);
        };
  }
  // the MUSCL-EVR pass after a first-order one, whose 1 / h of the cells it reads
  void musclOneByOne() {
    computeMusclSurfaceSlopes();
    const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work.eta, work.slope_x, work.slope_y});
    const double* inv_h = work.inverse_depth.data();
    sidesAndFluxes(
        [this, &surfaces, inv_h](std::uint64_t i, std::uint64_t c, bool left) {
          return K::musclEvrSide(left, surfaces.cell(c), surfaces.edge(i),
                                 {boussinesq_coefficient[c], phi_gamma_int[i], phi_omega[c]}, dt, phi_min, inv_h[c]);
        },
        oneEdgeFlux());
  }
  void oneByOne() {
    mvEdgeSides::boundaryStates(meshView(), boundarySideStates(), [this](std::uint64_t i, std::uint64_t c) {
      return K::firstOrderSide(h[c], q[c], r[c], cell_zb[c], edge_bnd_norm_x[i], edge_bnd_norm_y[i],
                               {boussinesq_coefficient[c], phi_gamma_bnd[i], phi_omega[c]}, phi_min);
    });
    mvFiniteVolume::cellInverseDepths(cell_nb, h, work.inverse_depth);
    const double* inv_h = work.inverse_depth.data();
    sidesAndFluxes(
        [this, inv_h](std::uint64_t i, std::uint64_t c, bool) {
          return K::internalSide(h[c], inv_h[c], q[c], r[c], cell_zb[c], edge_int_norm_x[i], edge_int_norm_y[i],
                                 {boussinesq_coefficient[c], phi_gamma_int[i], phi_omega[c]}, phi_min);
        },
        oneEdgeFlux());
  }
  // every value the pass leaves, as bits
  std::vector<std::uint64_t> left() const {
    const std::vector<double> sums = laneChecks::sumsTheStepReads(work.cell_sum, h, run.h_min);
    return laneChecks::sweepBits({&edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R,
                                  &edge_int_lambda_max, &sums},
                                 edge_sweep.fault);
  }
};

}  // namespace

// Either scheme's pass takes the edges two by two, both fluxes in the lanes of one pair where the
// four sides hold water: what it leaves (fluxes, wave speeds, Courant sums, the first fault with
// its edge and sides) is, to the last bit, what the pass one edge after the other leaves, on a
// grid of wet, thin and dry cells, a blocked cell, closed edges and an odd number of edges; with a
// discharge that is not a number in each cell in turn, and, under phi_min 0, an open edge too
// narrow for the momentum flux at each edge in turn (a fault in either lane of a pair).
TEST(DipSweep, EdgesTwoByTwoAreTheOneEdgeSweepToTheLastBit) {
  for (const bool muscl : {false, true}) {
    // (also every cell wet but the second: past it, runs of pairs of four wet sides)
    for (const bool runs : {false, true}) {
      SCOPED_TRACE(testing::Message() << (muscl ? "MUSCL-EVR" : "first order") << (runs ? ", wet runs" : ""));
      SwesGrid grid = SwesGrid::make(5, 2, 5.0, 2.0, false, [](double x, double y) { return 0.1 * x - 0.05 * y; });
      DipSweeps m(grid);
      ASSERT_EQ(m.edge_int_nb % 2, 1u);
      setScheme(m, muscl);
      m.run.h_min = 1e-5;
      m.dt = 0.2;
      if (runs) m.h = {1.0, 0.0, 2e-5, 0.5, 0.7, 1.2, 0.4, 0.3, 0.9, 0.6};
      else
        m.h = {1.0, 0.4, 2e-5, 0.0, 0.7, 1.2, 5e-6, 0.3, 0.9, 0.6};
      m.q = {0.4, -0.3, 1e-6, 0.0, 0.2, -0.5, 0.0, 0.1, -0.2, 0.3};
      m.r = {0.1, 0.2, 0.0, 0.0, -0.1, 0.3, 0.0, -0.2, 0.05, -0.1};
      m.phi_omega = {0.9, 0.6, 0.8, 0.7, 0.0, 1.0, 0.5, 0.75, 0.85, 0.65};
      for (std::uint64_t c = 0; c < m.cell_nb; ++c) m.boussinesq_coefficient[c] = 1.0 + 0.2 * (c % 3);
      for (std::uint64_t e = 0; e < m.edge_int_nb; ++e)
        m.phi_gamma_int[e] =
            e % 5 == 3 ? 0.0
                       : 0.8 * std::min(m.phi_omega[grid.edge_int_cell_l[e]], m.phi_omega[grid.edge_int_cell_r[e]]);
      m.computeEdgeFactors();
      m.sizeWorkVectors();
      m.keepWaveSpeeds(true);
      // the second-order pass follows a first-order one, as in a step
      const auto both = [&m, muscl] {
        m.hypGodunovComputeLRStates();
        if (muscl) m.hypMusclEvrComputeLRStates();
        const std::vector<std::uint64_t> pairs = m.left();
        if (muscl) {
          m.hypGodunovComputeLRStates();
          m.musclOneByOne();
        } else {
          m.oneByOne();
        }
        EXPECT_EQ(pairs, m.left());
      };
      both();
      for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        const double kept = m.q[c];
        m.q[c] = std::numeric_limits<double>::quiet_NaN();
        both();
        m.q[c] = kept;
      }
      m.phi_min = 0.0;
      int narrow_faults = 0;
      for (std::uint64_t e = 0; e < m.edge_int_nb; ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        const double kept = m.phi_gamma_int[e];
        m.phi_gamma_int[e] = 1e-17;
        both();
        narrow_faults +=
            m.edge_sweep.fault.fault == mvEdgeSides::Fault::edgePorosityTooSmall && m.edge_sweep.fault.edge == e;
        m.phi_gamma_int[e] = kept;
      }
      EXPECT_GE(narrow_faults, 4);
    }
  }
}

// The first-order pass that gives a MUSCL-EVR step its Courant sums alone (no fluxes) takes the
// edges two by two too: the sums the step reads, the wave speeds kept and the step itself are, to
// the last bit, those of the pass one edge after the other, with a depth or a discharge that is
// not a number, infinite or a signed zero in each cell in turn, and edge porosities 0, 1, a cell's
// or narrower.
TEST(DipSweep, CourantSumsAloneTwoByTwoAreTheOneEdgeSweepToTheLastBit) {
  SwesGrid grid = SwesGrid::make(5, 2, 5.0, 2.0, false, [](double x, double y) { return 0.1 * x - 0.05 * y; });
  DipSweeps m(grid);
  ASSERT_EQ(m.edge_int_nb % 2, 1u);
  setScheme(m, true);
  m.run.h_min = 1e-5;
  m.h = {1.0, 0.4, 2e-5, 0.0, 0.7, 1.2, 5e-6, 0.3, 0.9, 0.6};
  m.q = {0.4, -0.3, 1e-6, 0.0, 0.2, -0.5, 0.0, 0.1, -0.2, 0.3};
  m.r = {0.1, 0.2, 0.0, 0.0, -0.1, 0.3, 0.0, -0.2, 0.05, -0.1};
  m.phi_omega = {0.9, 1.0, 0.8, 0.7, 0.0, 1.0, 0.5, 1.0, 0.85, 0.65};
  for (std::uint64_t c = 0; c < m.cell_nb; ++c) m.boussinesq_coefficient[c] = 1.0 + 0.2 * (c % 3);
  for (std::uint64_t e = 0; e < m.edge_int_nb; ++e) {
    const double open = std::min(m.phi_omega[grid.edge_int_cell_l[e]], m.phi_omega[grid.edge_int_cell_r[e]]);
    m.phi_gamma_int[e] = e % 4 == 0 ? 0.0 : e % 4 == 1 ? open : 0.8 * open;
  }
  m.computeEdgeFactors();
  m.sizeWorkVectors();
  const auto both = [&m] {
    for (const bool keep : {false, true}) {
      m.keepWaveSpeeds(keep);
      m.edge_sweep.asks = {false, true};
      m.hypGodunovComputeLRStates();
      const double step = m.courantTimeStep();
      const std::vector<std::uint64_t> pairs = m.left();
      m.oneByOne();
      EXPECT_EQ(laneChecks::bits(step), laneChecks::bits(m.courantTimeStep()));
      EXPECT_EQ(pairs, m.left());
    }
  };
  both();
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
    for (const double v : {nan, inf, -inf, -0.0}) {
      SCOPED_TRACE(testing::Message() << "cell " << c << ", value " << v);
      for (std::vector<double>* state : {&m.h, &m.q, &m.r}) {
        const double kept = (*state)[c];
        (*state)[c] = v;
        both();
        (*state)[c] = kept;
      }
    }
  }
}
