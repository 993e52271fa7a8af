// A storage interval longer than the run: the warning keeps its fixed line and then says what
// the run stores, and the run stores exactly that. Every run stores the states of t_0 and t_max;
// a run from 0.5 s to 1.5 s with dt_map 1.2 s also passes the map time 1.2 s, while with
// dt_time_series 2 s its series hold the lines of t_0 and t_max only.

#include <gtest/gtest.h>

#include <string>

#include "studies/studyRun.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StorageInterval, ALongerIntervalThanTheRunSaysWhatIsStored) {
  studytest::Study s("outletchannel");
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0.1 0 0\n");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -2\ntypes\nq q\n\ntime wall east\n0 0 0\n10000 0 0\n");
  s.write("input/probe_locations.txt", "x y name\n5 0.5 mid\n");
  s.write("input/input.solv",
          "model_hyperb swes\nt_0 0.5\nt_max 1.5\ndt_map 1.2\ndt_time_series 2\noutput_format txt\n");
  s.run();
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
  const std::string& err = s.solve.err;
  EXPECT_TRUE(contains(err,
                       "Time step for map storage greater than Tmax => no maps will be stored \n"
                       "     but the result maps of t_0 = 0.5 s, of the step that reaches 1.2 s and of t_max = 1.5 s "
                       "are stored \n"))
      << err;
  EXPECT_TRUE(contains(err,
                       "Time step for probes storage greater than Tmax => no probes will be stored \n"
                       "     but the lines of the probe, boundary-flux and discharge-section series of t_0 = 0.5 s "
                       "and of t_max = 1.5 s are stored \n"))
      << err;
  for (const char* map : {"p0000d00h00m00s500", "p0000d00h00m01s200", "p0000d00h00m01s500"})
    EXPECT_TRUE(murvtest::fs::exists(s.path(std::string("output/ResultHydro_") + map + ".txt"))) << map;
  EXPECT_EQ(s.maps().size(), 3u);
  for (const char* series : {"ProbesTimeSeries.txt", "ResultBoundaryFluxes.txt"}) {
    const std::vector<double> t = studytest::readTable(s.path(std::string("output/") + series), "time")["time"];
    EXPECT_EQ(t, (std::vector<double>{0.5, 1.5})) << series;
  }
}

}  // namespace
