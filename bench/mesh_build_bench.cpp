// Times mvMesh::build on the geometry file of a simulation folder.
// usage: mesh_build_bench <simulation folder>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <simulation folder>\n", argv[0]);
    return 1;
  }
  mvIO io(argv[1]);
  mvMesh* mesh = new mvMesh(&io);
  const auto wall0 = std::chrono::steady_clock::now();
  const std::clock_t cpu0 = std::clock();
  const bool failed = mesh->build();
  const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  std::printf("build: %zu cells, %zu nodes: wall %.3f s, cpu %.3f s%s\n", mesh->getCellsList().size(),
              mesh->getNodesList().size(), wall, cpu, failed ? " (FAILED)" : "");
  return failed ? 1 : 0;
}
