// The result and series writers shared by the flow models: derived map columns, series
// records, and the timing report of a run too short for the clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "analytic.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvResultNames.h"
#include "murvSolver/models/common/mvModelOutput.h"

using analytic::g;

namespace out = mvModelOutput;

TEST(SwesOutput, TimingReportOfAZeroTotalPrintsZeroShares) {
  testing::internal::CaptureStderr();
  out::logTimingReport(0.0, {{"Hyperbolic time  = ", 1e-16}, {"Storage time     = ", 0.0}});
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  // every time with its unit
  EXPECT_NE(text.find("Hyperbolic time  =  1e-19 s  ( 0  % ) "), std::string::npos) << text;
  EXPECT_NE(text.find("Total clock time =  0 s \n"), std::string::npos) << text;
}

TEST(SwesOutput, TimingReportSharesAreTruncated) {
  testing::internal::CaptureStderr();
  out::logTimingReport(3000.0, {{"   - Fluxes      = ", 1999.0}});
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("   - Fluxes      =  1.999 s  ( 66  % ) "), std::string::npos) << text;
}

// The columns are looked up by the names the map header gives them, so that a column written
// under another column's name fails here.
TEST(SwesOutput, HydroColumnsOfDryAndWetCells) {
  namespace rn = mvResultNames;
  std::vector<std::vector<double>> cols;
  const std::vector<std::string> names = out::hydroMapNames(out::StoreFlag::all);
  auto col = [&](const std::string& name) -> const std::vector<double>& {
    const auto at = std::find(names.begin(), names.end(), name);
    EXPECT_NE(at, names.end()) << name;
    return cols.at(static_cast<std::size_t>(at - names.begin()));
  };
  // a dry cell, and a wet cell of depth 1 moving at (3, 4) m/s, on bottoms at 10 and 20
  out::hydroColumns(out::StoreFlag::all, 2, {1, 2}, {3, 4}, {10, 20}, {0, 1}, {0, 3}, {0, 4}, cols);
  ASSERT_EQ(cols.size(), names.size());
  EXPECT_EQ(names.size(), 14u);
  EXPECT_EQ(out::hydroBinaryNames(out::StoreFlag::defaults),
            (std::vector<std::string>{"water_depth", "unit_discharge_x", "unit_discharge_y", "unit_discharge_norm"}));
  EXPECT_TRUE(out::hydroBinaryNames(out::StoreFlag::none).empty());
  const double h = 1, u = 3, v = 4, zb = 20, speed = 5;
  const std::vector<std::pair<std::string, double>> wet = {{rn::x, 2},
                                                           {rn::y, 4},
                                                           {rn::zb, zb},
                                                           {rn::water_depth, h},
                                                           {rn::unit_discharge_x, h * u},
                                                           {rn::unit_discharge_y, h * v},
                                                           {rn::unit_discharge_norm, h * speed},
                                                           {rn::surface_elevation, h + zb},
                                                           {rn::velocity_x, u},
                                                           {rn::velocity_y, v},
                                                           {rn::velocity_norm, speed},
                                                           {rn::froude, speed / std::sqrt(g * h)},
                                                           {rn::specific_head, 0.5 * speed * speed / g + h},
                                                           {rn::total_head, 0.5 * speed * speed / g + h + zb}};
  for (const auto& [name, value] : wet) EXPECT_DOUBLE_EQ(col(name)[1], value) << name;
  // the dry cell: no velocity, no Froude number; its heads and surface stand at its bottom
  for (const auto& name : {rn::velocity_x, rn::velocity_y, rn::velocity_norm, rn::froude, rn::specific_head})
    EXPECT_EQ(col(name)[0], 0.0) << name;
  EXPECT_EQ(col(rn::surface_elevation)[0], 10.0);
  EXPECT_EQ(col(rn::total_head)[0], 10.0);
  // a negative depth (taken as read from an initial map) at rest: every column a number
  out::hydroColumns(out::StoreFlag::all, 1, {1}, {3}, {10}, {-0.5}, {0}, {0}, cols);
  for (std::size_t k = 0; k < cols.size(); ++k) EXPECT_FALSE(std::isnan(cols[k][0])) << names[k];
  EXPECT_EQ(col(rn::froude)[0], 0.0);
}

TEST(SwesOutput, SeriesRecords) {
  const std::string path = testing::TempDir() + "swes_series.txt";
  std::ofstream f;
  mvPlatform::openOut(f, path);
  std::string line;
  out::SeriesBlock block(f);
  out::writeBoundaryFluxHeader(f, {-1, -3});
  // code -1: edges 0 and 2 (2 x 1 + 0.5 x 4); code -3: edge 1 (outflow)
  out::appendBoundaryFluxRecord(block, 12.5, {{0, 2}, {1}}, {2.0, -1.0, 0.5}, {1.0, 3.0, 4.0}, line);
  // a section of one internal edge given reversed and one boundary edge; a name of another kind adds nothing
  const auto sections = out::resolveSections({{"int_1", "bnd_0", "xyz_3"}}, {{-1, 1, 1}});
  block.write();
  out::writeQsectionHeader(f, {"s1"});
  out::appendQsectionRecord(block, 1.0, sections, {2.0}, {1.0}, {0.0, 3.0}, {1.0, 2.0}, line);
  block.write();
  f.close();
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "time\t-1\t-3\n"
            "1.2500000000e+01\t4.0000000000e+00\t-3.0000000000e+00\n"
            "time\ts1\n"
            "1.0000000000e+00\t-4.0000000000e+00\n");
  std::remove(path.c_str());
  EXPECT_EQ(out::probeHeaderLine({"P1", "P2"}, {"_zb", "_h"}), "time\tP1_zb\tP1_h\tP2_zb\tP2_h\t\n");
  EXPECT_EQ(out::probeDescriptionLine("P1", 12.5, -3.0), "P1\t1.2500000000e+01\t-3.0000000000e+00\n");
}

// Series records wait in memory and reach the file as whole lines: the first at once, the
// others when the block is written (a stored map, the end of the run), when 64 kB wait or when
// the interval since the last write has passed, and those left when the block goes.
TEST(SwesOutput, SeriesBlocksWriteWholeRecords) {
  const std::string path = testing::TempDir() + "swes_series_block.txt";
  auto size = [&path] { return std::filesystem::file_size(path); };
  const std::string line = std::string(99, 'x') + "\n";
  std::uintmax_t added = 0;
  {
    std::ofstream f;
    mvPlatform::openOut(f, path);
    out::SeriesBlock block(f, 3600 * std::int64_t{1000000000});
    block.add(line);
    EXPECT_EQ(size(), 100u);
    block.add(line);
    EXPECT_EQ(size(), 100u);
    EXPECT_TRUE(block.write());
    EXPECT_FALSE(block.write());
    added = 200;
    while (size() == 200u && added < 2 * out::SeriesBlock::due_bytes) {
      block.add(line);
      added += 100;
    }
    EXPECT_EQ(size(), added);
    EXPECT_GE(size(), 200u + out::SeriesBlock::due_bytes);
    block.add(line);
    added += 100;
  }
  EXPECT_EQ(size(), added);
  {
    std::ofstream f;
    mvPlatform::openOut(f, path);
    out::SeriesBlock block(f, 0);
    block.add(line);
    block.add(line);
    EXPECT_EQ(size(), 200u);
  }
  // At the end of a step the records are written once they have waited the interval, not before.
  {
    std::ofstream f;
    mvPlatform::openOut(f, path);
    out::SeriesBlock hour(f, 3600 * std::int64_t{1000000000});
    hour.add(line);
    hour.add(line);
    EXPECT_FALSE(hour.writeWhenDue());
    EXPECT_EQ(size(), 100u);
    hour.write();
    out::SeriesBlock tenth(f, 100000000);
    tenth.add(line);
    tenth.add(line);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    tenth.writeWhenDue();
    EXPECT_EQ(size(), 400u);
    EXPECT_FALSE(tenth.writeWhenDue());
  }
  std::remove(path.c_str());
}

// The progress of a run from 100 s to 500 s, given the steps and the seconds of computing they
// end at. Into a file: a line at most every five seconds, each with the simulated time and its
// unit, the step and the time left at the pace so far; then the closing line. Before, every store
// of every step wrote a "\r  ----> calling storeResult..." piece and a log held them as one line.
TEST(SwesOutput, ProgressIntoAFileIsALineEveryFewSecondsOfComputing) {
  std::ostringstream file;
  out::ProgressReport report(file, false, 80, 100.0, 500.0);
  const struct {
    double t, seconds;
  } steps[] = {{101, 0.5}, {150, 4.9}, {200, 5.0}, {210, 6.0}, {300, 9.9}, {400, 10.1}, {499, 12.0}};
  std::uint64_t n = 0;
  for (const auto& st : steps) report.step(st.t, ++n, st.seconds);
  report.finish(500.0, n + 1, 12.4);
  EXPECT_EQ(file.str(),
            "  ----> t = 200 s of 500 s (25.0 %), step 3, about 15 s left\n"
            "  ----> t = 400 s of 500 s (75.0 %), step 6, about 3.4 s left\n"
            "  ----> t = 500 s of 500 s (100.0 %), step 8, 12 s of computing\n");
  EXPECT_EQ(file.str().find('\r'), std::string::npos);
}

// On a terminal: one line rewritten at most ten times a second, cleared to its end, cut to the
// terminal's width, and ended with the run. While it is open, a message ends it first.
TEST(SwesOutput, ProgressOnATerminalIsOneLineRewritten) {
  std::ostringstream console;
  out::ProgressReport report(console, true, 40, 0.0, 7200.0);
  report.step(10.0, 1, 0.05);  // not yet due
  EXPECT_EQ(console.str(), "");
  report.step(3600.0, 2, 120.0);
  EXPECT_EQ(console.str(), "\r  ----> t = 3600 s of 7200 s (50.0 %), \x1b[K");
  EXPECT_TRUE(mvMessage::console_line_open);
  report.step(3601.0, 3, 120.05);  // within a tenth of a second of the last
  EXPECT_EQ(console.str().find("3601"), std::string::npos);
  std::ostringstream wide;
  out::ProgressReport unbounded(wide, true, 200, 0.0, 7200.0);
  unbounded.step(1800.0, 9, 7200.0);
  EXPECT_EQ(wide.str(), "\r  ----> t = 1800 s of 7200 s (25.0 %), step 9, about 6 h 00 min left\x1b[K");
  unbounded.finish(7200.0, 40, 28800.0);
  EXPECT_EQ(wide.str().substr(wide.str().rfind('\r')),
            "\r  ----> t = 7200 s of 7200 s (100.0 %), step 40, 8 h 00 min of computing\x1b[K\n");
  EXPECT_FALSE(mvMessage::console_line_open);
}

TEST(SwesOutput, DurationsAsPeopleReadThem) {
  EXPECT_EQ(out::durationText(0.04), "0.0 s");
  EXPECT_EQ(out::durationText(9.94), "9.9 s");
  EXPECT_EQ(out::durationText(42.4), "42 s");
  EXPECT_EQ(out::durationText(185.0), "3 min 05 s");
  EXPECT_EQ(out::durationText(7620.0), "2 h 07 min");
}
