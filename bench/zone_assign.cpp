// Zone assignment and map writing of murvZone on a large mesh: a 1000 x 1000 grid of squares
// (1,000,000 cells), 100 zones of 50 vertices each (overlapping rounded polygons in a 10 x 10
// pattern) and a Manning map of one column.
// Usage: bench_zone_assign [cells per side, 1000] [zones per side, 10]

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "gridGeometry.h"
#include "murvZone/mvZone.h"
#include "murvZone/mvZonePipeline.h"

namespace {

// Uses steady_clock, so the timings are not affected by changes to the wall clock.
double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The mesh is side × side unit squares, 1,000,000 cells at the default of 1000.
  const std::uint64_t side = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
  const int zonesPerSide = argc > 2 ? std::atoi(argv[2]) : 10;
  const int vertices = 50;
  namespace fs = std::filesystem;
  // The process id in the folder name keeps simultaneous runs apart; the input and primary_files
  // subfolders must exist before the files are written.
  const fs::path folder = fs::temp_directory_path() / ("murv_bench_zone_" + std::to_string(::getpid()));
  fs::create_directories(folder / "input");
  fs::create_directories(folder / "primary_files");

  auto t0 = std::chrono::steady_clock::now();
  gridgeometry::writeGridGeometry((folder / "input" / "geometry.murv").string(), side, side, 1.0, 1.0);
  const double tGen = seconds(t0);

  // 50-gons around the centres of a zonesPerSide x zonesPerSide pattern, wide enough for
  // neighbours to overlap, so that every cell is tested by one to four zones.
  std::string zoneFile = "Block1: zones list BEGIN (compulsory line)\n";
  // Each zone owns a square of side step. For 1000 cells and 10 zones per side, step is 100,
  // centres lie at 50, 150, … and the radius of 60 reaches 10 beyond each square into its
  // neighbours.
  const double step = static_cast<double>(side) / zonesPerSide;
  char buf[64];
  for (int zi = 0; zi < zonesPerSide; ++zi)
    for (int zj = 0; zj < zonesPerSide; ++zj) {
      zoneFile += "Z" + std::to_string(zi * zonesPerSide + zj) + " P";
      // Zone zi*zonesPerSide+zj is named Z followed by that index, then P and its vertex
      // coordinates.
      const double cx = (zi + 0.5) * step, cy = (zj + 0.5) * step, r = 0.6 * step;
      for (int v = 0; v < vertices; ++v) {
        const double t = 2 * 3.141592653589793 * v / vertices;
        std::snprintf(buf, sizeof buf, " %.6f %.6f", cx + r * std::cos(t),
                      cy + r * (0.8 + 0.2 * (v % 2)) * std::sin(t));
        zoneFile += buf;
      }
      zoneFile += "\n";
    }
  zoneFile += "Block1: zones list END (compulsory line)\n";
  zoneFile +=
      "Block2: default parameter value BEGIN (compulsory line)\nn 0.03\n"
      "Block2: default parameter value END (compulsory line)\n";
  zoneFile += "Block3: linking variable-zone BEGIN (compulsory line)\n";
  for (int z = 0; z < zonesPerSide * zonesPerSide; ++z)
    zoneFile += "n " + std::to_string(0.01 + 0.0001 * z) + " Z" + std::to_string(z) + "\n";
  zoneFile += "Block3: linking variable-zone END (compulsory line)\n";
  zoneFile +=
      "Block4: output file name BEGIN (compulsory line)\nfriction_manning_map.txt n\n"
      "Block4: output file name END (compulsory line)\n";
  {
    // The file is written in its own scope, so it is flushed and closed before the pipeline reads
    // it.
    std::ofstream out(folder / "primary_files" / "input.zone");
    out << zoneFile;
  }

  std::ofstream log(folder / "bench.log");
  // Messages go to bench.log; the pointer is reset before the log is closed at the end.
  mvMessage::outfile = &log;
  mvIO* io = new mvIO(folder.string());
  mvMesh* mesh = new mvMesh(io);
  t0 = std::chrono::steady_clock::now();
  if (mesh->build()) return 1;
  const double tBuild = seconds(t0);
  mvZonePipeline* pipeline = new mvZonePipeline(mesh, io);
  if (pipeline->readInput()) return 1;

  t0 = std::chrono::steady_clock::now();
  // Only assignElements is timed as zone assignment; mesh build and readInput are timed separately
  // or not at all.
  if (pipeline->assignElements() != 0) return 1;
  const double tAssign = seconds(t0);
  t0 = std::chrono::steady_clock::now();
  if (pipeline->computeParam()) return 1;
  const double tWrite = seconds(t0);

  std::uint64_t assigned = 0;
  // A cell inside k overlapping zones is counted k times, so this total can exceed the number of
  // cells.
  for (const mvZone* z : pipeline->getZones()) assigned += z->cells().size();
  std::printf("zone assignment: %llu cells, %d zones of %d vertices: %.3f s (%llu cell-zone memberships)\n",
              static_cast<unsigned long long>(side * side), zonesPerSide * zonesPerSide, vertices, tAssign,
              static_cast<unsigned long long>(assigned));
  std::printf("map writing (1 column, %llu rows): %.3f s\n", static_cast<unsigned long long>(side * side), tWrite);
  std::printf("(set-up: geometry generation %.3f s, mesh build %.3f s)\n", tGen, tBuild);
  mvMessage::outfile = nullptr;
  log.close();
  // Removes the temporary folder together with the geometry, the zone file, the map and the log.
  fs::remove_all(folder);
  return 0;
}
