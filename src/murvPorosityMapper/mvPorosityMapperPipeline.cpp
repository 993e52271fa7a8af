#include "murvPorosityMapper/mvPorosityMapperPipeline.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "common/geometry/mvMesh.h"
#include "common/geometry/mvNode.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPorosityMapper/mvRasterBuildings.h"

namespace {
constexpr const char* unit_path = "src\\murvPorosityMapper\\mvPorosityMapperPipeline";
constexpr mvSourceLoc loc_init_open{unit_path, "init", 413};
constexpr mvSourceLoc loc_init_line{unit_path, "init", 447};
constexpr mvSourceLoc loc_init_raster{unit_path, "init", 425};
// Coordinates and heights are metres: beyond this the measures of a 1 m cell lose their digits
// (and overflow to NaN near 1e154), so such a value is refused rather than mapped.
constexpr double value_max = 1e12;
}  // namespace

mvPorosityMapperPipeline::mvPorosityMapperPipeline(mvIO* io, mvPorosityMapperParam* param, mvMesh* mesh)
    : io(io), mesh(mesh), param(param) {}

mvPorosityMapperPipeline::~mvPorosityMapperPipeline() { delete raster; }

void mvPorosityMapperPipeline::init() {
  const std::string path = io->absolutePath(mvFile::input_porosity_mapper_buildings_file);
  logInfo() << "Read the buildings position from :" << path;
  const std::string input = param->getInput();
  if (input == "raster") {
    raster = new mvRasterBuildings();
    raster->build(path);
    topo_list = raster->getTopoList();
    checkRasterCoversMesh(path);
  } else if (input == "footprint") {
    topo_list.push_back(0.0);
    readFootprints(path);
    std::sort(topo_list.begin(), topo_list.end());
    topo_list.erase(std::unique(topo_list.begin(), topo_list.end()), topo_list.end());
  }
  if (raster) touched.assign(raster->getX().size() * raster->getY().size(), 0);
  else
    touched.assign(footprintCount(), 0);
  logInfo() << "...done";
}

// Every element is measured on the pixels under it: a mesh that reaches beyond the raster is
// refused here, before any computation, naming both extents.
void mvPorosityMapperPipeline::checkRasterCoversMesh(const std::string& path) {
  const auto nodes = mesh->getNodesList();
  if (nodes.empty()) return;
  double x_min = nodes[0]->getX(), x_max = x_min, y_min = nodes[0]->getY(), y_max = y_min;
  for (const mvNode* n : nodes) {
    x_min = std::min(x_min, n->getX()), x_max = std::max(x_max, n->getX());
    y_min = std::min(y_min, n->getY()), y_max = std::max(y_max, n->getY());
  }
  if (raster->covers(x_min, y_min, x_max, y_max)) return;
  auto text = [](double v) { return mvString::numberToStr(v, 'f', 3); };
  logError() << "Building raster" << path << "does not cover the mesh: every cell and edge must lie on its pixels";
  logError() << "  the pixels cover x from" << text(raster->xLow()) << "to" << text(raster->xHigh()) << ", y from"
             << text(raster->yLow()) << "to" << text(raster->yHigh());
  logError() << "  the mesh nodes reach x from" << text(x_min) << "to" << text(x_max) << ", y from" << text(y_min)
             << "to" << text(y_max);
  if (x_max < raster->xLow() || x_min > raster->xHigh() || y_max < raster->yLow() || y_min > raster->yHigh())
    logError() << "  no pixel touches the mesh: are the raster and the mesh in the same coordinate system?";
  logFatal(loc_init_raster);
}

namespace {

// A footprint's vertices (x1 y1 ... xn yn) appended to the outlines: a vertex repeating the one
// before it (the closing vertex included) adds nothing.
void appendRing(const std::vector<double>& values, std::vector<double>& xs, std::vector<double>& ys) {
  const std::size_t start = xs.size();
  const std::size_t count = values.size() / 2;
  for (std::size_t k = 0; k < count; ++k) {
    const double vx = values[2 * k], vy = values[2 * k + 1];
    if (xs.size() > start && xs.back() == vx && ys.back() == vy) continue;
    xs.push_back(vx);
    ys.push_back(vy);
  }
  while (xs.size() > start + 1 && xs.back() == xs[start] && ys.back() == ys[start]) {
    xs.pop_back();
    ys.pop_back();
  }
}

}  // namespace

// One footprint per line after the header: x1 y1 ... xn yn, and, when the count of values is
// odd, one more value, minus the building height. Deciding by the count (not by the sign)
// keeps a negative last ordinate a coordinate.
void mvPorosityMapperPipeline::readFootprints(const std::string& path) {
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "    Unable to open file :" << path;
    mvIO::reportNotAFile(path);
    logFatal(loc_init_open);
  }
  const bool needs_height = param->getPorosityMaps() == mvPorosityMaps::ddp;
  auto refuse = [&](int line_number, const char* why) {
    logError() << "Building file" << path << "line" << line_number << ":" << why;
    logFatal(loc_init_line);
  };
  std::string line;
  std::vector<std::string> pieces;
  std::vector<double> values;
  mvIO::nextLine(in, line);  // header
  int line_number = 1;
  buildings_offsets.assign(1, 0);
  while (mvIO::nextLine(in, line)) {
    ++line_number;
    mvString::splitWhiteSpace(mvString::trim(line), pieces);
    if (pieces.size() == 1 && pieces[0].empty()) continue;  // a blank line
    values.clear();
    for (const std::string& piece : pieces) {
      bool ok = true;
      const double v = mvString::tokenToDouble(piece, ok);
      if (!ok || !std::isfinite(v)) refuse(line_number, "a value is not a finite number");
      if (std::fabs(v) > value_max) refuse(line_number, "a value lies beyond 1e12 in magnitude");
      values.push_back(v);
    }
    const bool has_height = values.size() % 2 == 1;
    double height = 0.0;
    if (has_height) {
      if (values.back() > 0.0) refuse(line_number, "the building height is written as a negative last value");
      height = -values.back() + 0.0;  // + 0.0: "-0" and "0" both give the height 0
      values.pop_back();
    } else if (needs_height) {
      refuse(line_number, "the footprint has no height (a last value, minus the height), which the ddp model needs");
    }
    const std::size_t start = buildings_x.size();
    appendRing(values, buildings_x, buildings_y);
    const std::size_t n = buildings_x.size() - start;
    if (n < 3) refuse(line_number, "the footprint has fewer than 3 distinct vertices");
    if (mvGeometry::ringSelfCrosses(buildings_x.data() + start, buildings_y.data() + start, n))
      refuse(line_number, "the footprint outline crosses itself");
    buildings_offsets.push_back(buildings_x.size());
    buildings_height.push_back(height);
    buildings_has_height.push_back(has_height ? 1 : 0);
    buildings_line.push_back(line_number);
    if (has_height) topo_list.push_back(height);
  }
  in.close();
}
