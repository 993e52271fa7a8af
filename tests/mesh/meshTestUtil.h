#ifndef MESH_TEST_UTIL_H
#define MESH_TEST_UTIL_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "common/mvPlatform.h"
#include "testUtil.h"

namespace meshtest {

// A simulation folder with its primary_files, input and log folders in a temporary folder
// (removed with it).
inline std::string makeFolder(const murvtest::TempDir& tmp) {
  const std::string folder = tmp.str();
  mvPlatform::createDirectory(folder + "/primary_files");
  mvPlatform::createDirectory(folder + "/input");
  mvPlatform::createDirectory(folder + "/log");
  return folder;
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream out;
  mvPlatform::openOut(out, path, true);
  out << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream in;
  mvPlatform::openIn(in, path, true);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 2dm mesh of a 3 x 2 block of unit squares: the left column split into triangles, the rest
// quadrilaterals. Nodes 1..12 run row by row from (0,0).
inline std::string mixedMesh2dm() {
  std::ostringstream s;
  s << "MESH2D\n";
  int id = 1;
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 3; ++i) s << "ND " << id++ << " " << i << " " << j << " " << 0.1 * i + 0.01 * j << "\n";
  auto node = [](int i, int j) { return j * 4 + i + 1; };
  int e = 1;
  for (int j = 0; j < 2; ++j) {
    s << "E3T " << e++ << " " << node(0, j) << " " << node(1, j) << " " << node(1, j + 1) << " 1\n";
    s << "E3T " << e++ << " " << node(0, j) << " " << node(1, j + 1) << " " << node(0, j + 1) << " 1\n";
    for (int i = 1; i < 3; ++i)
      s << "E4Q " << e++ << " " << node(i, j) << " " << node(i + 1, j) << " " << node(i + 1, j + 1) << " "
        << node(i, j + 1) << " 1\n";
  }
  return s.str();
}

}  // namespace meshtest

#endif
