// The derived values a geometry file stores (cell areas, perimeters and centres; edge
// midpoints, lengths, normals and normal distances) checked against the node coordinates they
// were computed from. A damaged value (an area of 2e-314, a length or a normal changed) would
// otherwise pass every size check and steer a run to a step of 1e-300 s.

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/geometry/mvEdgeGeometry.h"
#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshLocations.h"
#include "common/mvMessage.h"

namespace {

// Far above the round-off of the converter's own sums, far below any change that matters.
constexpr double tolerance = 1e-9;

// The stored value agrees with the recomputed one within the tolerance relative to `scale`,
// the size of the terms the value was computed from. A value that is not a number agrees
// only with one that is not a number either (an edge of length 0 has such a normal).
bool agrees(double stored, double computed, double scale) {
  if (stored == computed) return true;
  if (std::isnan(stored) || std::isnan(computed)) return std::isnan(stored) && std::isnan(computed);
  return std::fabs(stored - computed) <= tolerance * scale;
}

// `what` of element `kind` `index`, as "the area of cell 12".
[[noreturn]] void disagrees(const std::string& path, const char* what, const char* kind, std::uint64_t index) {
  logError() << "  The geometry file" << path
             << "is truncated or corrupted:" << std::string(what) + " of " + kind + " " + std::to_string(index)
             << "does not match its node coordinates";
  logFatal(mvMeshLoc::read_geometry_file_v2);
  std::exit(1);  // not reached: the fatal message ends the program
}

// (dx, dy): the direction whose projection on the normal is the normal distance (from the
// midpoint to the cell centre, or from the left to the right cell centre), of size `dscale`.
template <class Edge>
void checkEdge(const Edge* e, double dx, double dy, double dscale, const char* kind, const std::string& path) {
  const auto& nodes = e->getNodes();
  const auto* a = nodes[0];
  const auto* b = nodes[1];
  const double coords = std::fabs(a->getX()) + std::fabs(b->getX()) + std::fabs(a->getY()) + std::fabs(b->getY());
  double xm, ym, zm;
  mvEdgeGeometry::midpoint(nodes, xm, ym, zm);
  const double length = mvEdgeGeometry::length(nodes);
  if (!agrees(e->getLength(), length, coords)) disagrees(path, "the length", kind, e->getIdx());
  if (!agrees(e->getXM(), xm, coords) || !agrees(e->getYM(), ym, coords) ||
      !agrees(e->getZM(), zm, std::fabs(a->getZ()) + std::fabs(b->getZ())))
    disagrees(path, "the midpoint", kind, e->getIdx());
  double nx, ny;
  mvEdgeGeometry::normal(nodes, length, nx, ny);
  // A coordinate difference loses its digits to the size of the coordinates themselves.
  const double unit = 1.0 + (length > 0.0 ? coords / length : 0.0);
  if (!agrees(e->getNormX(), nx, unit) || !agrees(e->getNormY(), ny, unit))
    disagrees(path, "the normal", kind, e->getIdx());
  const double dnorm = mvEdgeGeometry::normalDistance(dx, dy, nx, ny);
  if (!agrees(e->getDnorm(), dnorm, dscale)) disagrees(path, "the normal distance", kind, e->getIdx());
}

// An edge of the flat tables, read as an edge object is.
class TableEdge {
 public:
  TableEdge(const mvGeometryTables& t, const mvGeometryTables::Edges& edges, std::uint64_t i) : e(edges), i(i) {
    a = {t.node_x[e.node_0[i]], t.node_y[e.node_0[i]], t.node_z[e.node_0[i]]};
    b = {t.node_x[e.node_1[i]], t.node_y[e.node_1[i]], t.node_z[e.node_1[i]]};
  }
  std::array<const mvGeometryPoint*, 2> getNodes() const { return {&a, &b}; }
  std::uint64_t getIdx() const { return i; }
  double getXM() const { return e.xm[i]; }
  double getYM() const { return e.ym[i]; }
  double getZM() const { return e.zm[i]; }
  double getLength() const { return e.length[i]; }
  double getNormX() const { return e.norm_x[i]; }
  double getNormY() const { return e.norm_y[i]; }
  double getDnorm() const { return e.dnorm[i]; }

 private:
  const mvGeometryTables::Edges& e;
  std::uint64_t i;
  mvGeometryPoint a, b;
};

void checkCell(std::uint64_t idx, const mvGeometryPoint* ring, std::size_t n, double area, double stored_perimeter,
               double xg, double yg, const std::string& path) {
  if (n < 3 || n > 4) disagrees(path, "the node count", "cell", idx);
  double sum = 0.0, terms = 0.0, sx = 0.0, sy = 0.0, ax = 0.0, ay = 0.0, perimeter = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const mvGeometryPoint& p = ring[i];
    const mvGeometryPoint& q = ring[(i + 1) % n];
    const double t1 = p.x * q.y, t2 = q.x * p.y;
    sum += t1 - t2;
    terms += std::fabs(t1) + std::fabs(t2);
    sx += p.x;
    sy += p.y;
    ax += std::fabs(p.x);
    ay += std::fabs(p.y);
    const double dx = p.x - q.x, dy = p.y - q.y;
    perimeter += std::sqrt(dx * dx + dy * dy);
  }
  const double count = static_cast<double>(n);
  if (!agrees(area, 0.5 * std::fabs(sum), terms)) disagrees(path, "the area", "cell", idx);
  if (!agrees(stored_perimeter, perimeter, ax + ay)) disagrees(path, "the perimeter", "cell", idx);
  if (!agrees(xg, sx / count, ax / count) || !agrees(yg, sy / count, ay / count))
    disagrees(path, "the centre", "cell", idx);
}

}  // namespace

void mvMesh::checkStoredGeometry(const std::string& path) const {
  const mvGeometryTables* t = tables.get();
  mvGeometryPoint ring[mvCell::max_nodes];
  for (std::uint64_t c = 0; c < cellCount(); ++c) {
    const std::size_t n = cellRing(c, ring);
    if (t) {
      checkCell(c, ring, n, t->cell_area[c], t->cell_perimeter[c], t->cell_xg[c], t->cell_yg[c], path);
    } else {
      const mvCell* x = cells[c];
      checkCell(x->getIdx(), ring, n, x->getArea(), x->getPerimeter(), x->getXG(), x->getYG(), path);
    }
  }
  if (t) {
    for (std::uint64_t i = 0; i < t->bnd.size(); ++i) {
      const TableEdge e(*t, t->bnd, i);
      const std::uint64_t c = t->bnd_cell[i];
      const double scale =
          std::fabs(t->cell_xg[c]) + std::fabs(e.getXM()) + std::fabs(t->cell_yg[c]) + std::fabs(e.getYM());
      checkEdge(&e, t->cell_xg[c] - e.getXM(), t->cell_yg[c] - e.getYM(), scale, "boundary edge", path);
    }
    for (std::uint64_t i = 0; i < t->in.size(); ++i) {
      const TableEdge e(*t, t->in, i);
      const std::uint64_t l = t->in_cell_l[i], r = t->in_cell_r[i];
      const double scale =
          std::fabs(t->cell_xg[l]) + std::fabs(t->cell_xg[r]) + std::fabs(t->cell_yg[l]) + std::fabs(t->cell_yg[r]);
      checkEdge(&e, t->cell_xg[r] - t->cell_xg[l], t->cell_yg[r] - t->cell_yg[l], scale, "internal edge", path);
    }
    return;
  }
  for (const mvEdgeBoundary* e : edges_boundary) {
    const mvCell* c = e->getCell();
    const double scale = std::fabs(c->getXG()) + std::fabs(e->getXM()) + std::fabs(c->getYG()) + std::fabs(e->getYM());
    checkEdge(e, c->getXG() - e->getXM(), c->getYG() - e->getYM(), scale, "boundary edge", path);
  }
  for (const mvEdgeIntern* e : edges_intern) {
    const mvCell* l = e->getCelL();
    const mvCell* r = e->getCelR();
    const double scale = std::fabs(l->getXG()) + std::fabs(r->getXG()) + std::fabs(l->getYG()) + std::fabs(r->getYG());
    checkEdge(e, r->getXG() - l->getXG(), r->getYG() - l->getYG(), scale, "internal edge", path);
  }
}
