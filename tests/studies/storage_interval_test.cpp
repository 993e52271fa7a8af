// A storage interval longer than the run: the warning keeps its fixed line and then says what
// the run stores, and the run stores exactly that. Every run stores the states of t_0 and t_max;
// a run from 0.5 s to 1.5 s with dt_map 1.2 s also passes the map time 1.2 s, while with
// dt_time_series 2 s its series hold the lines of t_0 and t_max only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/mvIOBinaryResult.h"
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

// The flat channel, filled to 0.3 m, its west end letting in a rising discharge; the time step is
// dt_max throughout (the Courant step of 1 m cells under 0.3 m of water is longer).
void writeChannel(studytest::Study& s, double t_0, double t_max, double dt_map, double dt_series, double dt_max) {
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0.3 0 0\n");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall west\n0 0 0\n20 0 0.6\n");
  s.write("input/input.solv", "model_hyperb swes\nnum_scheme godunov\nt_0 " + std::to_string(t_0) + "\nt_max " +
                                  std::to_string(t_max) + "\ndt_map " + std::to_string(dt_map) + "\ndt_time_series " +
                                  std::to_string(dt_series) + "\ndt_max " + std::to_string(dt_max) +
                                  "\ncfl_max 0.9\nh_min 0.00001\ndiv_corr none\nmodel_friction none\n"
                                  "store_flag default\noutput_format all\n");
}

// The times a run from t_0 to t_max stores with an interval: t_0 (its store is that multiple's
// when t_0 is one), each later multiple up to t_max, and t_max, once more where the last step
// reached it as a multiple.
std::vector<double> scheduled(double t_0, double t_max, double interval) {
  std::vector<double> times{t_0};
  for (long k = std::lround(std::floor(t_0 / interval + 1e-9)) + 1; k * interval <= t_max + 1e-9; ++k)
    times.push_back(k * interval);
  times.push_back(t_max);
  return times;
}

// The record times of a binary result file.
std::vector<double> binaryTimes(const murvtest::fs::path& file) {
  std::vector<double> times;
  mvBinaryResultReader reader;
  std::vector<double> x, y, zb;
  std::vector<std::string> names;
  if (!reader.open(file.string()) || !reader.readHeader(x, y, zb, names)) return times;
  while (reader.left() >= reader.recordBytes()) {
    double t = 0;
    if (!reader.beginRecord(t)) break;
    std::uint64_t first = 0, n = 0;
    for (std::uint64_t done = 0; done < x.size(); done += n)
      if (reader.nextCells(first, n) == nullptr) return times;
    times.push_back(t);
  }
  return times;
}

// Maps (names and binary records) and series lines of a run are exactly the scheduled ones: a
// map is aligned on its time (to the millisecond of its name), a series line comes with the step
// that reaches its time. What a hot start keeps of the earlier run, before t_0, is left out.
void expectScheduled(const studytest::Study& s, double t_0, double t_max, double dt_map, double dt_series,
                     double dt_max) {
  const std::vector<double> maps = scheduled(t_0, t_max, dt_map);
  std::vector<double> records;
  for (double t : binaryTimes(s.path("output/ResultHydro.bin")))
    if (t >= t_0 - 1e-9) records.push_back(std::round(t * 1000.0) / 1000.0);
  ASSERT_EQ(records.size(), maps.size());
  for (std::size_t k = 0; k < maps.size(); ++k) EXPECT_NEAR(records[k], maps[k], 1e-9) << "record " << k;
  std::vector<std::string> names, expected;
  for (const auto& e : murvtest::fs::directory_iterator(s.path("output")))
    if (e.path().filename().string().rfind("ResultHydro_p", 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (double t : maps) {
    const long ms = std::lround(t * 1000.0);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "ResultHydro_p0000d00h%02ldm%02lds%03ld.txt", ms / 60000, ms / 1000 % 60,
                  ms % 1000);
    if (expected.empty() || expected.back() != stamp) expected.push_back(stamp);
  }
  // the earlier run's maps before t_0 stay beside a hot start's
  names.erase(names.begin(), std::find(names.begin(), names.end(), expected.front()));
  EXPECT_EQ(names, expected);
  const std::vector<double> series = scheduled(t_0, t_max, dt_series);
  std::vector<double> lines;
  const studytest::Table fluxes = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
  for (double t : fluxes["time"])
    if (t >= t_0 - 1e-9) lines.push_back(t);
  ASSERT_EQ(lines.size(), series.size()) << s.file("output/ResultBoundaryFluxes.txt");
  for (std::size_t k = 0; k < series.size(); ++k) {
    EXPECT_GE(lines[k], series[k] - 1e-9) << "line " << k;
    EXPECT_LE(lines[k], series[k] + dt_max + 1e-9) << "line " << k;
  }
}

// A run from a t_0 that is a multiple of the storage intervals stores that multiple's map and
// series line at t_0, and the next at the next multiple: none one step after t_0 (where
// (t_0 + dt) - dt rounds below t_0), and none of a t_0 whose quotient by the interval rounds
// below a whole number (0.7 s with 0.1 s).
TEST(StorageInterval, ARunFromAMultipleStoresExactlyTheScheduledTimes) {
  struct Case {
    double t_0, t_max, dt_map, dt_series, dt_max;
  };
  const Case cases[] = {
      {2, 3, 1, 0.5, 0.05},
      {4, 5.5, 1, 1, 0.1},
      {32, 34, 2, 1, 0.05},
      {0.7, 1, 0.1, 0.1, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("t_0 " + std::to_string(c.t_0));
    studytest::Study s("flatchannel");
    writeChannel(s, c.t_0, c.t_max, c.dt_map, c.dt_series, c.dt_max);
    s.run();
    ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
    expectScheduled(s, c.t_0, c.t_max, c.dt_map, c.dt_series, c.dt_max);
  }
}

// A hot start from the map of 4 s stores the maps and series lines of 4, 5 and 6 s, as the run
// it continues did before it.
TEST(StorageInterval, AHotStartFromAMapStoresExactlyTheScheduledTimes) {
  studytest::Study s("flatchannel");
  writeChannel(s, 0, 4, 1, 1, 0.1);
  s.run();
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
  expectScheduled(s, 0, 4, 1, 1, 0.1);
  const char* map = "ResultHydro_p0000d00h00m04s000.txt";
  murvtest::fs::copy_file(s.path("output") / map, s.path("input") / map);
  writeChannel(s, 4, 6, 1, 1, 0.1);
  s.write("input/input.solv", s.file("input/input.solv") + "hotstart_time 4\n");
  const murvtest::RunResult r = s.StudyFolder::run("murvSolver");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  expectScheduled(s, 4, 6, 1, 1, 0.1);
}

}  // namespace
