// A run whose time step crawls is told what holds the step. Where that is dt_max (the Courant
// condition of the cells allows more, or no cell is wet), the warning names dt_max, not an
// inflow into a dry cell or the divergence correction.

#include <gtest/gtest.h>

#include <string>

#include "frame/frameTestUtil.h"
#include "layer/gridModel.h"
#include "layer/swesGrid.h"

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
