/*
 * Reads a building raster of "x y z" lines (rows in descending y, x ascending within a row, on a
 * regular grid) into one height row per y, with the pixel centres x and y and the sorted distinct
 * heights as levels. It then maps coordinates to pixel indices, tests coverage and pixel borders,
 * and gives the pixel box of a cell or edge. build must run first: the lookups use the x, y,
 * delta_x and delta_y it sets. Every unusable input or out-of-range coordinate ends in logFatal at
 * one of the locations below.
 */
#include "murvPorosityMapper/mvRasterBuildings.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvNode.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

constexpr const char* unit_path = "src\\murvPorosityMapper\\mvRasterBuildings";
constexpr mvSourceLoc loc_open{unit_path, "build", 43};
constexpr mvSourceLoc loc_line{unit_path, "build", 62};
constexpr mvSourceLoc loc_y_order{unit_path, "build", 89};
constexpr mvSourceLoc loc_x_order{unit_path, "build", 105};
constexpr mvSourceLoc loc_grid{unit_path, "build", 131};
constexpr mvSourceLoc loc_x_small{unit_path, "getIndexX", 275};
constexpr mvSourceLoc loc_x_great{unit_path, "getIndexX", 280};
constexpr mvSourceLoc loc_y_small{unit_path, "getIndexY", 308};
constexpr mvSourceLoc loc_y_great{unit_path, "getIndexY", 313};

// Centres closer than this share of a pixel count as on the regular grid: decimal texts such
// as 0.1 steps do not land exactly on it.
constexpr double grid_tolerance = 1e-6;
// Coordinates and heights are metres: beyond this the measures of a 1 m cell lose their digits
// (and overflow to NaN near 1e154), so such a value is refused rather than mapped.
constexpr double value_max = 1e12;

// The tolerance scales with the step: with a step of 0.5, a centre counts as off the grid only
// when it is more than 5e-7 from the expected place.
bool offGrid(double value, double expected, double step) {
  return std::fabs(value - expected) > grid_tolerance * std::fabs(step);
}

// Largest index i in [0, n-1] with value > centres[i] - half (0 when there is none).
std::uint64_t indexOf(const std::vector<double>& centres, double half, double value) {
  // centres must hold at least one entry; build keeps at least two. Example with centres 0, 1, 2,
  // half 0.5 and value 1.2: mid 1 gives 1.2 > 0.5, so lo = 1; mid 2 gives 1.2 > 1.5 false, so hi =
  // 1; the result is 1.
  std::size_t lo = 0, hi = centres.size() - 1;  // the answer lies in [lo, hi]
  while (lo < hi) {
    // mid rounds up so that lo = mid always moves forward; rounding down would loop forever once
    // hi = lo + 1.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (value > centres[mid] - half) lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

int mvRasterBuildings::build(std::string path) {
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "    Unable to open file :" << path;
    mvIO::reportNotAFile(path);
    logFatal(loc_open);
  }
  auto refuse = [&](const mvSourceLoc& loc, int line_number, const std::string& why) {
    logError() << "File" << path << "is misformated :";
    logError() << "  line" << line_number << why;
    logFatal(loc);
  };

  std::string line;
  std::vector<std::string> pieces;
  mvIO::nextLine(in, line);  // header
  int line_number = 1;
  std::vector<double> row;
  std::vector<int> row_lines;
  double x0 = 0.0, y0 = 0.0, prev_x = 0.0, prev_y = 0.0;
  double step_y = 0.0;
  int row_first_line = 0;
  bool first = true;
  // A finished row must be as long as the first; the first row fixes the columns and must
  // hold at least two of them on a regular spacing.
  auto closeRow = [&](int line_at) {
    // An empty buildings means the first row is closing. Only that row has filled x, so its
    // spacing fixes delta_x for every later check.
    if (buildings.empty()) {
      if (x.size() < 2) refuse(loc_grid, row_first_line, "starts a first row of fewer than 2 pixels");
      delta_x = x[1] - x[0];
      // The earlier x-order check lets only an equal abscissa reach here, which gives a delta_x of
      // zero.
      if (!(delta_x > 0.0)) refuse(loc_grid, row_first_line + 1, "repeats the abscissa of the pixel before it");
      for (std::size_t i = 2; i < x.size(); ++i)
        if (offGrid(x[i], x[0] + static_cast<double>(i) * delta_x, delta_x))
          refuse(loc_grid, row_first_line + static_cast<int>(i), "breaks the regular spacing of the abscissas");
    } else if (row.size() != x.size()) {
      refuse(loc_grid, line_at,
             "ends a row of " + std::to_string(row.size()) + " pixels, the first row holds " +
                 std::to_string(x.size()));
    }
    buildings.push_back(row);
    lines.push_back(row_lines);
  };

  while (mvIO::nextLine(in, line)) {
    ++line_number;
    mvString::splitWhiteSpace(mvString::trim(line), pieces);
    if (pieces.size() == 1 && pieces[0].empty()) continue;  // a blank line
    if (pieces.size() < 3) refuse(loc_line, line_number, "holds fewer than 3 values (x y z)");
    double v[3];
    for (int k = 0; k < 3; ++k) {
      bool ok = true;
      v[k] = mvString::tokenToDouble(pieces[k], ok);
      if (!ok || !std::isfinite(v[k])) refuse(loc_line, line_number, "holds a value that is not a finite number");
      if (std::fabs(v[k]) > value_max) refuse(loc_line, line_number, "holds a value beyond 1e12 in magnitude");
    }
    const double px = v[0], py = v[1], pz = v[2];
    if (first) {
      first = false;
      x0 = prev_x = px;
      y0 = prev_y = py;
      row_first_line = line_number;
      row.push_back(pz);
      row_lines.push_back(line_number);
      x.push_back(px);
      y.push_back(py);
      topo_list.push_back(pz);
      continue;
    }
    // Rows must come in strictly descending y. An equal y continues the row, and a smaller y
    // starts a new one.
    if (py > prev_y) {
      logError() << "File" << path << "is misformated :";
      logError() << "  y values should be in descending order";
      logFatal(loc_y_order);
    }
    if (py == prev_y) {
      if (prev_x > px) {
        logError() << "File" << path << "is misformated :";
        logError() << "  x values should be in ascending order for each value of y.";
        logError() << "x_i" << px << "x_prev" << prev_x;
        logFatal(loc_x_order);
      }
      // Once the first row is closed, each pixel must fit within that row's length and sit on its
      // column, x[row.size()].
      if (!buildings.empty() && row.size() >= x.size())
        refuse(loc_grid, line_number, "makes its row longer than the first row");
      if (!buildings.empty() && offGrid(px, x[row.size()], delta_x))
        refuse(loc_grid, line_number, "lies off the columns of the first row");
      row.push_back(pz);
      row_lines.push_back(line_number);
      // Only pixels of the first row add abscissas; later rows are checked against them.
      if (py == y0) x.push_back(px);
      prev_x = px;
    } else {
      closeRow(line_number);
      // The gap between the first two rows sets step_y, and every later gap must match it within
      // the tolerance.
      if (buildings.size() == 1) {
        step_y = prev_y - py;
      } else if (offGrid(prev_y - py, step_y, step_y)) {
        refuse(loc_grid, line_number, "breaks the regular spacing of the rows");
      }
      if (offGrid(px, x[0], delta_x)) refuse(loc_grid, line_number, "lies off the columns of the first row");
      row.assign(1, pz);
      row_lines.assign(1, line_number);
      y.push_back(py);
      row_first_line = line_number;
      // The new row's first pixel has passed the column check against x[0], so x0 stands in for it
      // in the next order test.
      prev_x = x0;
      prev_y = py;
    }
    topo_list.push_back(pz);
  }
  in.close();
  if (first) refuse(loc_grid, line_number, "ends the file before any pixel");
  // The last row is closed only here, because no smaller y follows it. At least two rows are
  // needed so that delta_y can be taken.
  closeRow(line_number + 1);
  if (buildings.size() < 2) refuse(loc_grid, line_number, "ends a raster of fewer than 2 rows");

  // Reversing puts y in ascending order, with buildings[j] and lines[j] still matching y[j], so
  // delta_y below comes out positive.
  std::reverse(buildings.begin(), buildings.end());
  std::reverse(lines.begin(), lines.end());
  std::reverse(y.begin(), y.end());
  std::sort(topo_list.begin(), topo_list.end());
  topo_list.erase(std::unique(topo_list.begin(), topo_list.end()), topo_list.end());
  // Adding 0.0 turns -0 into +0, so the two print and compare as one level.
  for (double& z : topo_list) z += 0.0;  // "-0" is the level 0
  delta_x = x[1] - x[0];
  delta_y = y[1] - y[0];
  return 0;
}

// With centres 10, 11, 12 and delta_x 1, value 11.5 lies on the border of pixels 1 and 2. indexOf
// returns 1, so a value on a border goes to the lower pixel.
std::uint64_t mvRasterBuildings::getIndexX(double value) const {
  const double half = delta_x * 0.5;
  // A mesh whose outline follows the raster's lies on it to the rounding of the grid.
  const double slack = grid_tolerance * delta_x;
  // slack lets a mesh edge that lies on the raster's outer border, up to rounding, pass instead of
  // stopping the program.
  if (value < x.front() - half - slack) {
    logError() << "Argument" << mvString::numberToStr(value, 'e', 10)
               << "is smaller than minimal x :" << mvString::numberToStr(x.front() - half, 'e', 10);
    logFatal(loc_x_small);
  }
  if (value > x.back() + half + slack) {
    logError() << "Argument" << mvString::numberToStr(value, 'e', 10)
               << "is greater than maximal x :" << mvString::numberToStr(x.back() + half, 'e', 10);
    logFatal(loc_x_great);
  }
  // This also maps values within slack below the first border to pixel 0.
  if (value < x.front() + half) return 0;
  return indexOf(x, half, value);
}

std::uint64_t mvRasterBuildings::getIndexY(double value) const {
  const double half = delta_y * 0.5;
  // A mesh whose outline follows the raster's lies on it to the rounding of the grid.
  const double slack = grid_tolerance * delta_y;
  if (value < y.front() - half - slack) {
    logError() << "Argument" << mvString::numberToStr(value, 'e', 10)
               << "is smaller than minimal y :" << mvString::numberToStr(y.front() - half, 'e', 10);
    logFatal(loc_y_small);
  }
  if (value > y.back() + half + slack) {
    logError() << "Argument" << mvString::numberToStr(value, 'e', 10)
               << "is greater than maximal y :" << mvString::numberToStr(y.back() + half, 'e', 10);
    logFatal(loc_y_great);
  }
  if (value < y.front() + half) return 0;
  return indexOf(y, half, value);
}

bool mvRasterBuildings::covers(double x_min, double y_min, double x_max, double y_max) const {
  const double sx = grid_tolerance * delta_x, sy = grid_tolerance * delta_y;
  // Each side is widened by the same slack that getIndexX and getIndexY accept, so a box that
  // passes here is never refused by them.
  return x_min >= xLow() - sx && x_max <= xHigh() + sx && y_min >= yLow() - sy && y_max <= yHigh() + sy;
}

void mvRasterBuildings::boundingBox(double x_min, double y_min, double x_max, double y_max, std::uint64_t* box) const {
  box[0] = getIndexX(x_min);
  box[1] = getIndexY(y_min);
  box[2] = getIndexX(x_max);
  box[3] = getIndexY(y_max);
  // The upper indices grow by one unless they already name the last column or row. The box then
  // reaches one pixel past the one holding the maximum, which also catches a maximum lying on a
  // border.
  if (box[2] + 1 < x.size()) ++box[2];
  if (box[3] + 1 < y.size()) ++box[3];
}

namespace {
// The lower edge of pixel near + 1 is tried before that of near, and pixel 0 is skipped because
// its lower edge is the raster's outer edge. Example with centres 10, 11, 12, value 11.5 and near
// 1: 12 - 0.5 = 11.5, so upper becomes 2 and the result is true.
bool onBorder(const std::vector<double>& centres, double half, double step, double value, std::uint64_t near,
              std::uint64_t& upper) {
  for (const std::uint64_t u : {near + 1, near}) {
    if (u == 0 || u >= centres.size()) continue;
    if (!offGrid(value, centres[u] - half, step)) {
      upper = u;
      return true;
    }
  }
  return false;
}
}  // namespace

bool mvRasterBuildings::onColumnBorder(double value, std::uint64_t near, std::uint64_t& upper) const {
  return onBorder(x, delta_x * 0.5, delta_x, value, near, upper);
}

bool mvRasterBuildings::onRowBorder(double value, std::uint64_t near, std::uint64_t& upper) const {
  return onBorder(y, delta_y * 0.5, delta_y, value, near, upper);
}

namespace {
template <class Nodes>
std::vector<std::uint64_t> boxOfNodes(const mvRasterBuildings& raster, const Nodes& nodes) {
  // nodes must not be empty: the first node seeds the extent.
  double x_min = nodes[0]->getX(), x_max = x_min, y_min = nodes[0]->getY(), y_max = y_min;
  for (const mvNode* n : nodes) {
    x_min = std::min(x_min, n->getX());
    x_max = std::max(x_max, n->getX());
    y_min = std::min(y_min, n->getY());
    y_max = std::max(y_max, n->getY());
  }
  std::vector<std::uint64_t> box(4);
  raster.boundingBox(x_min, y_min, x_max, y_max, box.data());
  return box;
}
}  // namespace

std::vector<std::uint64_t> mvRasterBuildings::getBoundingBox(const mvCell* cell) const {
  return boxOfNodes(*this, cell->getNodes());
}
std::vector<std::uint64_t> mvRasterBuildings::getBoundingBox(const mvEdgeBoundary* edge) const {
  return boxOfNodes(*this, edge->getNodes());
}
std::vector<std::uint64_t> mvRasterBuildings::getBoundingBox(const mvEdgeIntern* edge) const {
  return boxOfNodes(*this, edge->getNodes());
}
