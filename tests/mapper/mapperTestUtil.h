#ifndef MAPPER_TEST_UTIL_H
#define MAPPER_TEST_UTIL_H

// A simulation folder on a structured grid of rectangles with a building file and input.pmap,
// and the mapper's pipeline built on it in-process.

#include <memory>
#include <string>

#include "bench/gridGeometry.h"
#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPorosityMapper/mvPorosityMapperPipeline.h"
#include "testUtil.h"

namespace mappertest {

struct Grid {
  std::uint64_t nx = 2, ny = 1;
  double dx = 1.0, dy = 1.0, x0 = 0.0, y0 = 0.0;
};

// Writes the study's files: the grid's geometry, buildings.txt (header added) and input.pmap.
inline void writeStudy(const murvtest::TempDir& dir, const Grid& g, const std::string& model, const std::string& input,
                       const std::string& buildings) {
  murvtest::writeFile(dir.path() / "input" / "geometry.murv", "");
  gridgeometry::writeGridGeometry((dir.path() / "input" / "geometry.murv").string(), g.nx, g.ny, g.dx, g.dy, g.x0,
                                  g.y0);
  murvtest::writeFile(dir.path() / "primary_files" / "buildings.txt", "header\n" + buildings);
  murvtest::writeFile(dir.path() / "primary_files" / "input.pmap", "model " + model + "\ninput " + input + "\n");
}

struct Mapper {
  murvtest::TempDir dir;
  mvIO* io = nullptr;
  mvMesh* mesh = nullptr;
  mvPorosityMapperParam* param = nullptr;
  mvPorosityMapperPipeline* pipeline = nullptr;

  Mapper(const Grid& g, const std::string& model, const std::string& input, const std::string& buildings) {
    writeStudy(dir, g, model, input, buildings);
    io = new mvIO(dir.str());
    mesh = new mvMesh(io);
    mesh->build();
    param = new mvPorosityMapperParam(io);
    param->readInputFile("primary_files\\input.pmap");
    pipeline = new mvPorosityMapperPipeline(io, param, mesh);
    pipeline->init();
  }
  // The program never frees these; the tests do.
  ~Mapper() {
    delete pipeline;
    delete param;
    delete mesh;
    delete io;
  }
};

}  // namespace mappertest

#endif
