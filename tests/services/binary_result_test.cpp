/*
 * Checks the binary result file routines of mvIO. initBinFileMapDecimal copies the geometry
 * section of a processed geometry file into a fresh result file and appends a header of variable
 * names and three doubles. fillBinFileMapDecimal appends one record per call. The geometry file is
 * built byte by byte with the servicesTest Bytes writer, and the result is read back whole and
 * decoded at computed offsets. Failing opens, reads and writes must end the process with exit code
 * 1 and a named message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/mvIO.h"
#include "fullDisk.h"
#include "servicesTestUtil.h"

namespace {

using servicesTest::Bytes;
using servicesTest::readFile;
using servicesTest::TempDir;
using servicesTest::writeFile;

// Geometry section of two triangles sharing one edge, four boundary edges in one boundary of
// code -1, laid out as the processed geometry file holds it.
std::string twoTriangleSection() {
  // A text entry is an 8-byte length followed by the characters, so "2" takes 9 bytes, the first
  // term of the size check in the first test.
  Bytes b;
  b.text("2");
  // The records below hold 2 cells, 4 nodes, 4 boundary edges, 1 internal edge and 1 boundary.
  for (std::uint64_t c : {2, 4, 1, 4, 1}) b.u64(c);
  // cells: index, id, nodes, bnd edges, int edges, neighbours, area, perimeter, x, y, zb
  for (std::uint64_t c = 0; c < 2; ++c) {
    // Each cell claims 3 nodes, 2 boundary edges, 1 internal edge and 1 neighbour; with the five
    // doubles a cell record is 48 + 40 = 88 bytes.
    for (std::uint64_t v : {c, c + 1, std::uint64_t{3}, std::uint64_t{2}, std::uint64_t{1}, std::uint64_t{1}}) b.u64(v);
    // The bottom level is 1 + c, so 1.0 and 2.0 for the two cells.
    for (double v : {0.5, 3.41, 0.3 + c, 0.6, 1.0 + c}) b.f64(v);
  }
  // nodes: index, id, x, y, z, cells, edges
  const std::uint64_t nodeCells[] = {1, 2, 2, 1};
  // A node record is two u64, three doubles and two u64, 56 bytes; nodes 0 and 3 touch one cell,
  // nodes 1 and 2 both.
  for (std::uint64_t n = 0; n < 4; ++n) {
    b.u64(n);
    b.u64(n + 1);
    for (double v : {1.0 * n, 2.0 * n, 0.1 * n}) b.f64(v);
    b.u64(nodeCells[n]);
    b.u64(3);
  }
  // Boundary edges: three u64 whose last wraps (edge 3 gives 3, 3, 0), seven doubles, code -1 as a
  // 4-byte int and e / 2, so 92 bytes each.
  for (std::uint64_t e = 0; e < 4; ++e) {
    for (std::uint64_t v : {e, e, (e + 1) % 4}) b.u64(v);
    for (double v : {0.5, 0.5, 0.0, 0.2, 1.0, 0.0, 1.0}) b.f64(v);
    b.i32(-1);
    b.u64(e / 2);
  }
  // The single internal edge: three u64, seven doubles and two u64 naming cells 0 and 1, 96 bytes
  // with no code.
  for (std::uint64_t v : {0, 1, 2}) b.u64(v);
  for (double v : {0.5, 0.5, 0.0, 0.2, 1.4, 0.7, 0.7}) b.f64(v);
  b.u64(0);
  b.u64(1);
  // one boundary of four edges, then its code
  b.u64(4);
  for (std::uint64_t e = 0; e < 4; ++e) b.u64(e);
  b.i32(-1);
  // cell lists: nodes, bnd edges, int edges, neighbours; node lists: cells
  for (std::uint64_t v : {0, 1, 2, 0, 1, 0, 1}) b.u64(v);
  for (std::uint64_t v : {1, 3, 2, 2, 3, 0, 0}) b.u64(v);
  for (std::uint64_t v : {0, 0, 1, 0, 1, 1}) b.u64(v);
  return b.data;
}

// Three blocks, each an i32 line count followed by its lines, then their byte size as a u64: (4 +
// 9 + 10) + (4 + 9) + 4 = 40.
std::string trailer() {
  Bytes b;
  std::uint64_t size = 0;
  for (const std::vector<std::string>& block :
       {std::vector<std::string>{"a", "bc"}, std::vector<std::string>{"x"}, std::vector<std::string>{}}) {
    b.i32(static_cast<std::int32_t>(block.size()));
    size += 4;
    for (const std::string& line : block) {
      b.text(line);
      size += 8 + line.size();
    }
  }
  b.u64(size);
  return b.data;
}

std::uint64_t u64At(const std::string& s, std::size_t at) {
  std::uint64_t v;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}
double f64At(const std::string& s, std::size_t at) {
  double v;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}

TEST(BinaryResultFile, HeaderAndRecordsHaveTheirSizesAndOffsets) {
  TempDir dir;
  const std::string section = twoTriangleSection();
  // Summing the parts makes any layout change above fail here, before mvIO reads it.
  ASSERT_EQ(section.size(), 9u + 40 + 2 * 88 + 4 * 56 + 4 * 92 + 96 + 8 + 32 + 4 + 8 * (2 * 7 + 6));
  writeFile(dir.file("geometry.murv"), section + trailer());
  const std::string result = dir.file("ResultHydro.bin");
  const std::vector<std::string> names = {"water_depth", "unit_discharge_x", "unit_discharge_y", "unit_discharge_norm"};
  mvIO::initBinFileMapDecimal(result, dir.file("geometry.murv"), names, 0.0, 100.0, -1.0);
  std::string bin = readFile(result);
  // A u64 name count, then each name as an 8-byte length and its characters; "bottom_elevation"
  // (16 characters) comes before the given names, hence a count of 5.
  std::size_t header = 8 + (8 + 16);
  for (const auto& n : names) header += 8 + n.size();
  // The section is copied without the trailer, and the header ends with the three doubles passed
  // last, in argument order.
  ASSERT_EQ(bin.size(), section.size() + header + 24);
  EXPECT_EQ(bin.substr(0, section.size()), section);
  std::size_t at = section.size();
  EXPECT_EQ(u64At(bin, at), 5u);
  EXPECT_EQ(u64At(bin, at + 8), 16u);
  EXPECT_EQ(bin.substr(at + 16, 16), "bottom_elevation");
  EXPECT_EQ(u64At(bin, at + 32), 11u);
  EXPECT_EQ(bin.substr(at + 40, 11), "water_depth");
  at = section.size() + header;
  EXPECT_EQ(f64At(bin, at), 0.0);
  EXPECT_EQ(f64At(bin, at + 8), 100.0);
  EXPECT_EQ(f64At(bin, at + 16), -1.0);

  // Columns x, y, zb and four variables: each record is the time and 5 values per cell.
  std::vector<std::vector<double>> cols(7, std::vector<double>(2));
  for (std::size_t j = 0; j < 7; ++j)
    for (std::size_t c = 0; c < 2; ++c) cols[j][c] = 10.0 * j + c;
  // Each record is the time, then for each cell columns 2 to 6 in turn, skipping x and y: 8 + 2 x
  // 40 = 88 bytes, so the second time sits at first + 88.
  mvIO::fillBinFileMapDecimal(result, 12.5, cols);
  mvIO::fillBinFileMapDecimal(result, 100.0, cols);
  bin = readFile(result);
  const std::size_t first = section.size() + header + 24;
  ASSERT_EQ(bin.size(), first + 2 * (8 + 40 * 2));
  EXPECT_EQ(f64At(bin, first), 12.5);
  const double expected[] = {20, 30, 40, 50, 60, 21, 31, 41, 51, 61};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(f64At(bin, first + 8 + 8 * k), expected[k]) << k;
  EXPECT_EQ(f64At(bin, first + 88), 100.0);

  // A second initialisation leaves only the new header.
  mvIO::initBinFileMapDecimal(result, dir.file("geometry.murv"), {}, 5.0, 6.0, 1.0);
  bin = readFile(result);
  ASSERT_EQ(bin.size(), section.size() + 8 + 24 + 24);
  EXPECT_EQ(u64At(bin, section.size()), 1u);
  // No variable: records of the bottom level alone; only x and y: the time alone.
  mvIO::fillBinFileMapDecimal(result, 5.0, {cols[0], cols[1], cols[2]});
  mvIO::fillBinFileMapDecimal(result, 6.0, {cols[0], cols[1]});
  // Three columns give the time and one value per cell (8 + 16 bytes); two columns give the time
  // alone (8 bytes).
  EXPECT_EQ(readFile(result).size(), bin.size() + (8 + 16) + 8);
}

TEST(BinaryResultFile, LargeRecordsAreWrittenWholeInCellOrder) {
  TempDir dir;
  const std::string result = dir.file("big.bin");
  // 3 values per cell over 400000 cells: more than one write block per record.
  const std::size_t cells = 400000;
  std::vector<std::vector<double>> cols(5, std::vector<double>(cells));
  for (std::size_t j = 0; j < 5; ++j)
    for (std::size_t c = 0; c < cells; ++c) cols[j][c] = static_cast<double>(c * 8 + j);
  mvIO::fillBinFileMapDecimal(result, 7.0, cols);
  mvIO::fillBinFileMapDecimal(result, 8.0, cols);
  const std::string bin = readFile(result);
  // Each record is 8 + 24 x 400000 bytes, and the values must follow cell by cell, columns 2 to 4
  // within a cell; the scan stops at the first mismatch.
  const std::size_t record = 8 + 3 * 8 * cells;
  ASSERT_EQ(bin.size(), 2 * record);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(f64At(bin, r * record), 7.0 + r);
    bool same = true;
    for (std::size_t c = 0; c < cells && same; ++c)
      for (std::size_t j = 2; j < 5; ++j) same = same && f64At(bin, r * record + 8 + 8 * (3 * c + j - 2)) == cols[j][c];
    EXPECT_TRUE(same) << "record " << r;
  }
}

TEST(BinaryResultFileDeathTest, UnreadableOrUnwritableFilesEndTheRun) {
  TempDir dir;
  const std::string section = twoTriangleSection();
  writeFile(dir.file("geometry.murv"), section + trailer());
  // Losing the last 8 bytes and the trailer leaves the reader short inside the node-cell lists.
  writeFile(dir.file("short.murv"), section.substr(0, section.size() - 8));
  // Eight 0xff bytes replace the first count after the 9-byte "2" entry, making it the largest
  // u64.
  writeFile(dir.file("huge_count.murv"), section.substr(0, 9) + std::string(8, '\xff') + section.substr(17));
  const std::string result = dir.file("ResultHydro.bin");
  EXPECT_EXIT(mvIO::initBinFileMapDecimal(dir.file("none/R.bin"), dir.file("geometry.murv"), {}, 0, 1, 1),
              testing::ExitedWithCode(1), "none/R.bin cannot be opened[^\n]*\n.*Fatal error occured");
  EXPECT_EXIT(mvIO::initBinFileMapDecimal(result, dir.file("missing.murv"), {}, 0, 1, 1), testing::ExitedWithCode(1),
              "can't open file  [^\n]*missing.murv");
  EXPECT_EXIT(mvIO::initBinFileMapDecimal(result, dir.file("short.murv"), {}, 0, 1, 1), testing::ExitedWithCode(1),
              "geometry section incomplete");
  EXPECT_EXIT(mvIO::initBinFileMapDecimal(result, dir.file("huge_count.murv"), {}, 0, 1, 1), testing::ExitedWithCode(1),
              "geometry section incomplete");
  EXPECT_EXIT(mvIO::fillBinFileMapDecimal(dir.file("none/R.bin"), 1.0, {{1.0}, {1.0}, {1.0}}),
              testing::ExitedWithCode(1), "cannot be opened");
  // While setFullDisk names ResultHydro.bin, the fill must fail at the write rather than the open.
  murvtest::setFullDisk("ResultHydro.bin", 0);
  EXPECT_EXIT(mvIO::fillBinFileMapDecimal(result, 1.0, {{1.0}, {1.0}, {1.0}}), testing::ExitedWithCode(1),
              "ResultHydro.bin cannot be written");
  murvtest::setFullDisk("", 0);
  // a device is no file to write: refused at the open, naming it
  EXPECT_EXIT(mvIO::fillBinFileMapDecimal("/dev/full", 1.0, {{1.0}, {1.0}, {1.0}}), testing::ExitedWithCode(1),
              "/dev/full cannot be opened[^\n]*\n.*/dev/full is a device");
  // Columns of lengths 2, 2 and 1 end the run.
  EXPECT_EXIT(mvIO::fillBinFileMapDecimal(result, 1.0, {{1.0, 2.0}, {1.0, 2.0}, {1.0}}), testing::ExitedWithCode(1),
              "columns of different lengths");
}

}  // namespace
