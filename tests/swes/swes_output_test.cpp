// The result and series writers shared by the flow models: derived map columns, series
// records, and the timing report of a run too short for the clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "analytic.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/common/mvModelOutput.h"

using analytic::g;

namespace out = mvModelOutput;

TEST(SwesOutput, TimingReportOfAZeroTotalPrintsZeroShares) {
  testing::internal::CaptureStderr();
  out::logTimingReport(0.0, {{"Hyperbolic time  = ", 1e-16}, {"Storage time     = ", 0.0}});
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  EXPECT_NE(text.find("Hyperbolic time  =  1e-19  ( 0  % ) "), std::string::npos) << text;
  EXPECT_NE(text.find("Total clock time =  0 "), std::string::npos) << text;
}

TEST(SwesOutput, TimingReportSharesAreTruncated) {
  testing::internal::CaptureStderr();
  out::logTimingReport(3000.0, {{"   - Fluxes      = ", 1999.0}});
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("   - Fluxes      =  1.999  ( 66  % ) "), std::string::npos) << text;
}

TEST(SwesOutput, HydroColumnsOfDryAndWetCells) {
  std::vector<std::vector<double>> cols;
  // a dry cell, and a wet cell of depth 1 moving at (3, 4) m/s
  out::hydroColumns(out::StoreFlag::all, 2, {1, 2}, {3, 4}, {10, 20}, {0, 1}, {0, 3}, {0, 4}, cols);
  ASSERT_EQ(cols.size(), 14u);
  EXPECT_EQ(out::hydroMapNames(out::StoreFlag::all).size(), 14u);
  EXPECT_EQ(out::hydroBinaryNames(out::StoreFlag::defaults),
            (std::vector<std::string>{"water_depth", "unit_discharge_x", "unit_discharge_y", "unit_discharge_norm"}));
  EXPECT_TRUE(out::hydroBinaryNames(out::StoreFlag::none).empty());
  for (int k : {8, 9, 10, 11, 12}) EXPECT_EQ(cols[k][0], 0.0) << k;
  EXPECT_EQ(cols[7][0], 10.0);
  EXPECT_EQ(cols[13][0], 10.0);
  EXPECT_DOUBLE_EQ(cols[6][1], 5.0);
  EXPECT_DOUBLE_EQ(cols[10][1], 5.0);
  EXPECT_DOUBLE_EQ(cols[11][1], 5.0 / std::sqrt(g));
  EXPECT_DOUBLE_EQ(cols[12][1], 0.5 * 25 / g + 1);
  EXPECT_DOUBLE_EQ(cols[13][1], 0.5 * 25 / g + 1 + 20);
  // a negative depth (taken as read from an initial map) at rest: every column a number
  out::hydroColumns(out::StoreFlag::all, 1, {1}, {3}, {10}, {-0.5}, {0}, {0}, cols);
  for (std::size_t k = 0; k < cols.size(); ++k) EXPECT_FALSE(std::isnan(cols[k][0])) << k;
  EXPECT_EQ(cols[11][0], 0.0);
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

// The console block keeps what is written to its stream until the block is full or the stream
// is flushed, directly or by output on a stream tied to it, and hands everything on in order.
TEST(SwesOutput, ConsoleBlockKeepsTheOrderOfTheLines) {
  std::ostringstream console;
  std::ostream& stream = console;
  std::streambuf* own = stream.rdbuf();
  std::ostringstream error_text;
  std::ostream error(error_text.rdbuf());
  error.tie(&stream);
  {
    out::ConsoleBlock block(stream);
    stream << "\r  ----> calling storeResultMaps (" << 2.5 << ")";
    EXPECT_EQ(console.str(), "");
    error << "a message";  // flushes the stream it is tied to first
    EXPECT_EQ(console.str(), "\r  ----> calling storeResultMaps (2.5)");
    const std::string line(1000, 'x');
    for (int k = 0; k < 70; ++k) stream << line;
    EXPECT_GE(console.str().size(), 64u * 1024);
    EXPECT_LT(console.str().size(), 37u + 70 * 1000);
    stream << "end";
  }
  EXPECT_EQ(stream.rdbuf(), own);
  EXPECT_EQ(console.str(), "\r  ----> calling storeResultMaps (2.5)" + std::string(70000, 'x') + "end");
  EXPECT_TRUE(stream.good());
}
