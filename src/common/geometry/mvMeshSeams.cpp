// Where two parts of an imported mesh meet without sharing their nodes: the distance within which
// two nodes are at one place, and boundary sides that lie on or cross one another.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshLocations.h"
#include "common/mvMessage.h"

namespace {

// How many cases a refusal lists before it gives only their count.
constexpr std::size_t listed = 5;

}  // namespace

// A billionth of the extent of the cells: far below any cell of a flood mesh, far above what a
// mesh generator leaves between two copies of one point (gmsh writes the nodes of a line meshed
// once for each of two surfaces less than 1e-12 of the extent apart), and never below a few units of
// the last digit of the coordinates, which is all that map coordinates resolve.
double mvMesh::samePlaceDistance() const {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0, reach = 0.0;
  for (const mvNode* n : nodes) {
    reach = std::max(reach, std::max(std::fabs(n->getX()), std::fabs(n->getY())));
    if (n->getCells().empty()) continue;
    x0 = std::min(x0, n->getX());
    x1 = std::max(x1, n->getX());
    y0 = std::min(y0, n->getY());
    y1 = std::max(y1, n->getY());
  }
  const double extent = x1 >= x0 ? std::max(x1 - x0, y1 - y0) : 0.0;
  return std::max(
      {1e-9 * extent, 64.0 * std::numeric_limits<double>::epsilon() * reach, std::numeric_limits<double>::min()});
}

// In a mesh that holds together, the boundary sides of two cells meet at most at a node. A side
// that lies along another one (two parts meshed apart with nodes of their own along the line where
// they meet) or crosses it (the same along a curved line, where the sides are chords of the curve)
// is a wall that no one drew: the water on either side could never cross. Boundary sides are cut
// into pieces of half a bin and binned, so that only sides of one bin are compared.
void mvMesh::checkBoundarySidesApart(const std::string& mesh_file) {
  const std::size_t nb = edges_boundary.size();
  if (nb < 2) return;
  const double d = same_place;
  double total = 0.0, x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  for (const mvEdgeBoundary* e : edges_boundary) {
    const mvNode* p = e->getNodes()[0];
    const mvNode* q = e->getNodes()[1];
    total += std::hypot(q->getX() - p->getX(), q->getY() - p->getY());
    x0 = std::min({x0, p->getX(), q->getX()});
    y0 = std::min({y0, p->getY(), q->getY()});
  }
  // a piece of half a bin, widened by d on each side, spans at most two bins each way
  const double bin = std::max(total / static_cast<double>(nb), 4.0 * d);
  struct Entry {
    std::int64_t ix, iy;
    std::uint64_t edge;
    bool operator<(const Entry& o) const { return std::tie(ix, iy, edge) < std::tie(o.ix, o.iy, o.edge); }
    bool operator==(const Entry& o) const { return ix == o.ix && iy == o.iy && edge == o.edge; }
  };
  std::vector<Entry> entries;
  entries.reserve(6 * nb);
  for (const mvEdgeBoundary* e : edges_boundary) {
    const double px = e->getNodes()[0]->getX() - x0, py = e->getNodes()[0]->getY() - y0;
    const double qx = e->getNodes()[1]->getX() - x0, qy = e->getNodes()[1]->getY() - y0;
    const double pieces = std::max(1.0, std::ceil(std::hypot(qx - px, qy - py) / (0.5 * bin)));
    for (double k = 0.0; k < pieces; k += 1.0) {
      const double ax = px + (qx - px) * (k / pieces), ay = py + (qy - py) * (k / pieces);
      const double bx = px + (qx - px) * ((k + 1.0) / pieces), by = py + (qy - py) * ((k + 1.0) / pieces);
      const auto ix0 = static_cast<std::int64_t>(std::floor((std::min(ax, bx) - d) / bin));
      const auto ix1 = static_cast<std::int64_t>(std::floor((std::max(ax, bx) + d) / bin));
      const auto iy0 = static_cast<std::int64_t>(std::floor((std::min(ay, by) - d) / bin));
      const auto iy1 = static_cast<std::int64_t>(std::floor((std::max(ay, by) + d) / bin));
      for (std::int64_t ix = ix0; ix <= ix1; ++ix)
        for (std::int64_t iy = iy0; iy <= iy1; ++iy) entries.push_back({ix, iy, e->getIdx()});
    }
  }
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

  // The length along which segment ce lies on the line of ab (within d), or -1 when it does not.
  auto along = [d](const mvNode* a, const mvNode* b, const mvNode* c, const mvNode* e) {
    const double ux = b->getX() - a->getX(), uy = b->getY() - a->getY(), len = std::hypot(ux, uy);
    const double cx = c->getX() - a->getX(), cy = c->getY() - a->getY();
    const double ex = e->getX() - a->getX(), ey = e->getY() - a->getY();
    if (std::fabs(ux * cy - uy * cx) > d * len || std::fabs(ux * ey - uy * ex) > d * len) return -1.0;
    const double tc = (ux * cx + uy * cy) / len, te = (ux * ex + uy * ey) / len;
    return std::min(len, std::max(tc, te)) - std::max(0.0, std::min(tc, te));
  };
  // Whether c and e lie on either side of the line of ab, each farther than d from it.
  auto apart = [d](const mvNode* a, const mvNode* b, const mvNode* c, const mvNode* e) {
    const double ux = b->getX() - a->getX(), uy = b->getY() - a->getY(), len = std::hypot(ux, uy);
    const double sc = ux * (c->getY() - a->getY()) - uy * (c->getX() - a->getX());
    const double se = ux * (e->getY() - a->getY()) - uy * (e->getX() - a->getX());
    return (sc > d * len && se < -d * len) || (sc < -d * len && se > d * len);
  };
  struct Hit {
    std::uint64_t e, f;
    bool crossing;
    bool operator<(const Hit& o) const { return std::tie(e, f) < std::tie(o.e, o.f); }
    bool operator==(const Hit& o) const { return e == o.e && f == o.f; }
  };
  std::vector<Hit> hits;
  for (std::size_t b = 0, end = 0; b < entries.size(); b = end) {
    for (end = b + 1; end < entries.size() && entries[end].ix == entries[b].ix && entries[end].iy == entries[b].iy;)
      ++end;
    for (std::size_t i = b; i < end; ++i) {
      const mvEdgeBoundary* e = edges_boundary[entries[i].edge];
      const mvNode* p = e->getNodes()[0];
      const mvNode* q = e->getNodes()[1];
      for (std::size_t j = i + 1; j < end; ++j) {
        const mvEdgeBoundary* f = edges_boundary[entries[j].edge];
        if (f->getCell() == e->getCell()) continue;
        const mvNode* r = f->getNodes()[0];
        const mvNode* s = f->getNodes()[1];
        if (std::max(along(p, q, r, s), along(r, s, p, q)) > d) hits.push_back({e->getIdx(), f->getIdx(), false});
        else if (apart(p, q, r, s) && apart(r, s, p, q))
          hits.push_back({e->getIdx(), f->getIdx(), true});
      }
    }
  }
  if (hits.empty()) return;
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  for (std::size_t k = 0; k < hits.size() && k < listed; ++k) {
    const mvEdgeBoundary* e = edges_boundary[hits[k].e];
    const mvEdgeBoundary* f = edges_boundary[hits[k].f];
    if (f->getCell()->getIdx() < e->getCell()->getIdx()) std::swap(e, f);
    const std::string a = std::to_string(e->getCell()->getSMSIdx()), b = std::to_string(f->getCell()->getSMSIdx());
    auto ends = [](const mvEdgeBoundary* edge, const std::string& id) {
      const std::uint64_t m = edge->getNodes()[0]->getSMSIdx(), n = edge->getNodes()[1]->getSMSIdx();
      return std::to_string(std::min(m, n)) + " and " + std::to_string(std::max(m, n)) + " of element " + id;
    };
    logError() << "  Elements" << a << "and" << b
               << (hits[k].crossing ? "have boundary sides that cross" : "have boundary sides that lie on one another")
               << "(nodes " + ends(e, a) + ", " + ends(f, b) + "):"
               << (hits[k].crossing ? "their cells overlap, and no water could cross there"
                                    : "no water could cross there");
  }
  if (hits.size() > listed)
    logError() << "  " << hits.size() << "pairs of boundary sides in all lie on or cross one another";
  logError() << "  Two parts of" << mesh_file
             << "meet there without sharing their nodes: mesh the line where they meet once, with the same nodes for "
                "both (in gmsh, one curve shared by both surfaces)";
  logFatal(mvMeshLoc::build_edges);
}
