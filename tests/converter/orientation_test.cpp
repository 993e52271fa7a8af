/*
 * Checks that listing every mesh element's nodes in the opposite turning direction changes neither
 * the converted geometry nor the solver outputs. Two copies of the dambreak example get the same
 * probes and run settings, and one copy gets the turned mesh. All three programs run on each copy,
 * then the geometry sections and every output file are compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "testUtil.h"

namespace {

using murvtest::quote;
using murvtest::readFile;
using murvtest::runProgram;
using murvtest::TempDir;
using murvtest::writeFile;
namespace fs = std::filesystem;

// The 2dm text with every element's nodes listed in the other turning direction (the first
// node kept).
std::string turned(const std::string& mesh) {
  std::istringstream in(mesh);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string card, id;
    fields >> card >> id;
    // Only E3T and E4Q cards count as element lines; every other line is copied unchanged.
    const int n = card == "E3T" ? 3 : card == "E4Q" ? 4 : 0;
    if (n == 0) {
      out << line << "\n";
      continue;
    }
    std::string nodes[4], rest;
    for (int k = 0; k < n; ++k) fields >> nodes[k];
    // Whatever follows the nodes, with its leading space, is kept as it stands.
    std::getline(fields, rest);
    out << card << " " << id << " " << nodes[0];
    // All nodes but the first are reversed, so E3T 7 1 2 3 9 becomes E3T 7 1 3 2 9.
    for (int k = n - 1; k >= 1; --k) out << " " << nodes[k];
    out << rest << "\n";
  }
  return out.str();
}

// The geometry section: the file without its trailer (the copy of the source texts).
std::string geometrySection(const fs::path& file) {
  const std::string bytes = readFile(file);
  std::uint64_t trailer = 0;
  // The last 8 bytes hold the trailer's length in host byte order, so the file must be at least 8
  // bytes long.
  std::memcpy(&trailer, bytes.data() + bytes.size() - 8, 8);
  return bytes.substr(0, bytes.size() - 8 - trailer);
}

TEST(ElementOrientation, ClockwiseElementsGiveTheSameRunAsCounterClockwiseOnes) {
  TempDir tmp;
  const fs::path given = tmp.path() / "given", other = tmp.path() / "turned";
  for (const fs::path& sim : {given, other}) {
    murvtest::copyTree(std::string(MURV_SOURCE_DIR) + "/examples/dambreak", sim);
    // probes on a node shared by several cells, on a shared side and inside a cell
    writeFile(sim / "input/probe_locations.txt", "x y name\n10 2 Node\n10 1.75 Side\n12.1 2.1 Inside\n");
    writeFile(sim / "input/input.solv", readFile(sim / "input/input.solv") + "t_max 5\ndt_map 5\ndt_time_series 1\n");
  }
  const std::string mesh = readFile(given / "primary_files/mesh.2dm");
  // Without elements the turned mesh would equal the given one and the comparison would prove
  // nothing.
  ASSERT_NE(turned(mesh), mesh);
  writeFile(other / "primary_files/mesh.2dm", turned(mesh));

  for (const fs::path& sim : {given, other}) {
    for (const char* program : {"murvConverter", "murvZone", "murvSolver"}) {
      auto r = runProgram(program, quote(sim.string()));
      ASSERT_EQ(r.exit_code, 0) << program << "\n" << r.err;
      EXPECT_EQ(r.err.find("Could not find cell"), std::string::npos) << program << "\n" << r.err;
    }
  }
  EXPECT_EQ(geometrySection(other / "input/geometry.murv"), geometrySection(given / "input/geometry.murv"));
  std::size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(given / "output")) {
    const fs::path name = entry.path().filename();
    EXPECT_EQ(readFile(other / "output" / name), readFile(entry.path())) << name;
    ++compared;
  }
  // Fails if the output folder held too few files for the comparison to mean anything.
  EXPECT_GE(compared, 3u);
}

}  // namespace
