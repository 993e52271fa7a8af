/*
 * Derives a triangle's or quadrilateral's geometry from its ring of nodes. The geometric
 * constructor registers the cell with each node, together with the node's two ring neighbours,
 * then computes area, centre and perimeter from the node coordinates. setProperties instead
 * restores stored values and sizes the lists with null placeholders for links set later.
 * correctTopography overrides the bottom level with a summary of given levels.
 */
#include "common/geometry/mvCell.h"

#include <cmath>

#include "common/geometry/mvNode.h"
#include "common/mvMessage.h"

namespace {
// The source location handed to logFatal when the correction method is unknown.
constexpr mvSourceLoc loc_correct_topography{"src\\common\\geometry\\mvCell", "correctTopography", 118};
}

mvCell::mvCell(std::uint64_t sms_idx, std::uint64_t idx, const NodeList& ring)
    : sms_idx(sms_idx), idx(idx), nodes(ring) {
  const std::size_t n = nodes.size();
  for (std::size_t i = 0; i < n; ++i) {
    mvNode* node = nodes[i];
    node->addCell(this);
    // Wraps around the ring: in a quadrilateral, node 0 is given nodes 3 and 1, and node 3 is
    // given nodes 2 and 0.
    node->addNeighNodes({nodes[(i + n - 1) % n], nodes[(i + 1) % n]});
  }
  computeArea();
  computeGravityCenter();
  computePerimeter();
}

// The index order here is idx then sms_idx, the reverse of the constructor's.
void mvCell::setProperties(std::uint64_t idx, std::uint64_t sms_idx, double xg, double yg, double zb, double area,
                           double perimeter, std::uint64_t nb_nodes, std::uint64_t nb_edges_bnd,
                           std::uint64_t nb_edges_int, std::uint64_t nb_neigh) {
  this->idx = idx;
  this->sms_idx = sms_idx;
  this->xg = xg;
  this->yg = yg;
  this->zb = zb;
  this->area = area;
  this->perimeter = perimeter;
  nodes.assign(nb_nodes, nullptr);
  edges_boundary.assign(nb_edges_bnd, nullptr);
  edges_intern.assign(nb_edges_int, nullptr);
  neigh.assign(nb_neigh, nullptr);
}

int mvCell::computeArea() {
  const std::size_t n = nodes.size();
  // An empty ring leaves the area as it was.
  if (n == 0) return 0;
  // Measured about the first node: at map coordinates (hundreds of kilometres) the products of
  // raw coordinates lose a small cell's area to round-off (a 10 cm square read 2 % small).
  const double x0 = nodes[0]->getX(), y0 = nodes[0]->getY();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const mvNode* a = nodes[i];
    const mvNode* b = nodes[(i + 1) % n];
    // Shoelace terms taken about node 0. For the unit square (0,0),(1,0),(1,1),(0,1) the terms are
    // 0, 1, 1, 0, so the sum is 2 and the area is 1; fabs makes clockwise rings count the same.
    sum += (a->getX() - x0) * (b->getY() - y0) - (b->getX() - x0) * (a->getY() - y0);
  }
  area = 0.5 * std::fabs(sum);
  return 0;
}

int mvCell::computeGravityCenter() {
  const std::size_t n = nodes.size();
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (const mvNode* node : nodes) {
    sx += node->getX();
    sy += node->getY();
    sz += node->getZ();
  }
  const double count = static_cast<double>(n);
  // This is the mean of the nodes, not the area centroid, and zb is the mean node elevation.
  xg = sx / count;
  yg = sy / count;
  zb = sz / count;
  return 0;
}

int mvCell::computePerimeter() {
  const std::size_t n = nodes.size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const mvNode* a = nodes[i];
    const mvNode* b = nodes[(i + 1) % n];
    const double dx = a->getX() - b->getX();
    const double dy = a->getY() - b->getY();
    sum += std::sqrt(dx * dx + dy * dy);
  }
  perimeter = sum;
  return 0;
}

int mvCell::correctTopography(std::vector<double> levels, const std::string& method) {
  if (method == "min") {
    // min and max start from the first level, so levels must not be empty.
    double v = levels[0];
    for (double l : levels)
      if (l < v) v = l;
    zb = v;
  } else if (method == "max") {
    double v = levels[0];
    for (double l : levels)
      if (l > v) v = l;
    zb = v;
  } else if (method == "mean") {
    double sum = 0.0;
    for (double l : levels) sum += l;
    // For example, levels 1, 2 and 6 give zb = 3.
    zb = sum / static_cast<double>(levels.size());
  } else {
    logError() << "  Unknown correction parameter: " << method;
    logError() << "    (should be min, max, or mean)";
    logFatal(loc_correct_topography);
  }
  return 0;
}
