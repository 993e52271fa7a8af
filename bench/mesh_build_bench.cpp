// Times mvMesh::build on the geometry file of a simulation folder, into element objects or, with
// "tables", into the flat tables the solver reads.
// usage: mesh_build_bench <simulation folder> [tables]

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"

int main(int argc, char** argv) {
  const bool tables = argc == 3 && std::string(argv[2]) == "tables";
  if (argc != 2 && !tables) {
    std::fprintf(stderr, "usage: %s <simulation folder> [tables]\n", argv[0]);
    return 1;
  }
  mvIO io(argv[1]);
  mvMesh* mesh = new mvMesh(&io);
  const auto wall0 = std::chrono::steady_clock::now();
  const std::clock_t cpu0 = std::clock();
  const bool failed = mesh->build(tables ? mvMesh::Form::tables : mvMesh::Form::elements);
  const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const mvGeometryTables* t = mesh->getTables();
  const std::size_t cells = t ? t->cellCount() : mesh->getCellsList().size();
  const std::size_t nodes = t ? t->nodeCount() : mesh->getNodesList().size();
  std::printf("build%s: %zu cells, %zu nodes: wall %.3f s, cpu %.3f s%s\n", tables ? " (tables)" : "", cells, nodes,
              wall, cpu, failed ? " (FAILED)" : "");
  return failed ? 1 : 0;
}
