// The flow model's flat mesh tables on a large mesh: a grid of squares (1000 x 1000 by default,
// 1,000,000 cells) read from its processed geometry file, then copied by setMeshTables; also
// the storage clock over ten million steps. Prints CPU times and the peak memory.
// Usage: bench_frame_tables [cells per side, 1000]

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "gridGeometry.h"
#include "murvSolver/models/mvParent.h"

namespace {

// Process CPU time: the machine may be shared, so wall time would measure the others too.
struct Timer {
  std::clock_t start = std::clock();
  double seconds() const { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }
};

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

class BenchModel : public mvParent {
 public:
  bool execute() override { return false; }
  void importAttributesFromSolverParam(mvSolverParam*) override {}
  bool init(mvMesh*) override { return false; }
  void setIntervals(double map, double series) {
    dt_map = map;
    dt_time_series = series;
  }
  // Clears the flags as a model does before each clock call; counts the steps that store.
  std::uint64_t runClock(std::uint64_t steps, double dt) {
    std::uint64_t stores = 0;
    double t = 0.0;
    for (std::uint64_t k = 0; k < steps; ++k) {
      store_maps = false;
      store_time_series = false;
      t += dt;
      checkStore(t, dt);
      stores += store_maps ? 1 : 0;
    }
    return stores;
  }
  std::uint64_t cells() const { return cell_nb; }
  std::uint64_t neighbourSum() const {
    std::uint64_t s = 0;
    for (std::uint64_t c = 0; c < cell_nb; ++c)
      for (std::uint64_t k = cell_edges_int_offset[c]; k < cell_edges_int_offset[c + 1]; ++k) s += cell_neighbours[k];
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t side = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("murv_bench_frame_" + std::to_string(::getpid()));
  fs::create_directories(folder / "input");
  gridgeometry::writeGridGeometry((folder / "input" / "geometry.murv").string(), side, side, 1.0, 1.0);

  std::ofstream log((folder / "bench.log").string());
  mvMessage::outfile = &log;
  mvIO io(folder.string());
  Timer t0;
  auto* mesh = new mvMesh(&io);
  mesh->build(mvMesh::Form::tables);
  const double tBuild = t0.seconds();
  const long memMesh = peakMegabytes();

  BenchModel model;
  const long faults0 = minorFaults();
  t0 = Timer();
  model.setMeshTables(mesh);
  const double tTables = t0.seconds();
  const long faults = minorFaults() - faults0;
  delete mesh;

  t0 = Timer();
  const std::uint64_t sum = model.neighbourSum();
  const double tWalk = t0.seconds();

  model.setIntervals(0.5, 10.0);
  t0 = Timer();
  const std::uint64_t stores = model.runClock(10000000, 0.01);
  const double tClock = t0.seconds();

  std::printf("cells %llu\n", static_cast<unsigned long long>(model.cells()));
  std::printf("mesh build        %8.3f s  (peak %ld MB)\n", tBuild, memMesh);
  std::printf("setMeshTables     %8.3f s  (peak %ld MB, %ld page faults)\n", tTables, peakMegabytes(), faults);
  std::printf("neighbour walk    %8.4f s  (checksum %llu)\n", tWalk, static_cast<unsigned long long>(sum));
  std::printf("storage clock     %8.4f s  for 1e7 steps (%llu map stores)\n", tClock,
              static_cast<unsigned long long>(stores));
  mvMessage::outfile = nullptr;
  fs::remove_all(folder);
  return 0;
}
