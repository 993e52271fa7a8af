// A run whose time step crawls is told what holds the step. Where that is dt_max (the Courant
// condition of the cells allows more, or no cell is wet), the warning names dt_max, not an
// inflow into a dry cell or the divergence correction; where it is the Courant condition, the
// warning gives the state of the cell that sets it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/frameTestUtil.h"
#include "layer/gridModel.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/swes/mvSwesKernels.h"

TEST(SwesCrawlingStep, TheWarningNamesDtMaxWhereItHoldsTheStep) {
  struct Case {
    double depth;
    const char* reason;
  };
  const Case cases[] = {
      // the Courant condition of a 1 m square cell 0.1 m deep: 0.9 / (4 sqrt(g 0.1)) s
      {0.1, "the Courant condition allows 0.227168 s"},
      {0.0, "no cell is wet"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.depth);
    const SwesGrid grid = SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; });
    GridModel s(grid);
    s.h.assign(grid.cell_nb, k.depth);
    s.run.dt_max = 1e-7;  // below 1e-6 of the 1 s run
    s.run.t_max = 1.0;
    murvtest::TempDir dir;
    frametest::LogCapture log(dir.path() / "console.log");
    for (int n = 0; n < 1000; ++n) s.step();
    const std::string text = log.text();
    EXPECT_NE(text.find("SWES - the run crawls: the time step has stayed below 1e-06 s"), std::string::npos) << text;
    EXPECT_NE(text.find(k.reason), std::string::npos) << text;
    EXPECT_NE(text.find("the step is held by dt_max = 1e-07 s (input.solv)"), std::string::npos) << text;
    EXPECT_EQ(text.find("inflow into a dry cell"), std::string::npos) << text;
  }
}

// Where the Courant condition sets a crawling step, the warning gives the wave speed at the
// edges of the cell that sets it: the larger of the two sides' speeds at each edge, of the states
// the step started from. A dam break down a channel, whose speeds change from step to step, so
// that a speed of another step would show.
TEST(SwesCrawlingStep, TheWarningGivesTheWaveSpeedOfItsOwnStep) {
  struct Channel : GridModel {
    using GridModel::GridModel;
    using mvFlowModel::edge_bnd_cell;
    using mvFlowModel::edge_bnd_lambda_max;
    using mvFlowModel::edge_bnd_nb;
    using mvFlowModel::edge_int_cell_l;
    using mvFlowModel::edge_int_cell_r;
    using mvFlowModel::edge_int_norm_x;
    using mvFlowModel::edge_int_norm_y;
    // the wave speed at the edges of cell c, from the states h, q, r (the boundary edges' as the
    // last step left them)
    double waveAtEdges(std::uint64_t c, const std::vector<double>& hs, const std::vector<double>& qs,
                       const std::vector<double>& rs) const {
      double wave = 0.0;
      for (std::uint64_t i = 0; i < edge_bnd_nb; ++i)
        if (edge_bnd_cell[i] == c) wave = std::max(wave, edge_bnd_lambda_max[i]);
      for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
        if (edge_int_cell_l[i] != c && edge_int_cell_r[i] != c) continue;
        for (const std::uint64_t k : {std::uint64_t{edge_int_cell_l[i]}, std::uint64_t{edge_int_cell_r[i]}})
          wave = std::max(wave, mvSwesKernels::sideState(hs[k], std::sqrt(mvConstants::g * hs[k]), qs[k], rs[k],
                                                         cell_zb[k], edge_int_norm_x[i], edge_int_norm_y[i])
                                    .lmax);
      }
      return wave;
    }
  };
  const SwesGrid grid = SwesGrid::make(20, 1, 20.0, 1.0, false, [](double, double) { return 0.0; });
  Channel s(grid);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) s.h[c] = s.cell_xg[c] < 5.0 ? 1.0 : 0.2;
  s.run.t_max = 1e6;  // every step below 1e-6 of the run
  murvtest::TempDir dir;
  frametest::LogCapture log(dir.path() / "console.log");
  std::vector<double> h0, q0, r0;
  for (int n = 0; n < 999; ++n) {
    h0 = s.h;
    q0 = s.q;
    r0 = s.r;
    s.step();
  }
  const std::vector<double> h1 = s.h, q1 = s.q, r1 = s.r;
  s.step();
  const std::string text = log.text();
  const std::string named = "the Courant condition of cell ";
  const std::size_t at = text.find(named);
  ASSERT_NE(at, std::string::npos) << text;
  const std::uint64_t c = std::stoull(text.substr(at + named.size()));
  const std::size_t speed_at = text.find("wave speed ", at);
  ASSERT_NE(speed_at, std::string::npos) << text;
  const double printed = std::stod(text.substr(speed_at + 11));
  const double wave = s.waveAtEdges(c, h1, q1, r1);
  EXPECT_NEAR(printed, wave, 1e-5 * wave) << text;
  // the step before had other speeds
  EXPECT_GT(std::fabs(s.waveAtEdges(c, h0, q0, r0) - wave), 1e-4 * wave);
}
