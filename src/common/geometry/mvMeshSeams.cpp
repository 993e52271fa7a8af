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
#include "common/mvFile.h"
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
void mvMesh::checkBoundarySidesApart() {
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
  std::vector<SeamPair> hits;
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
  auto before = [](const SeamPair& l, const SeamPair& r) { return std::tie(l.e, l.f) < std::tie(r.e, r.f); };
  auto same = [](const SeamPair& l, const SeamPair& r) { return l.e == r.e && l.f == r.f; };
  std::sort(hits.begin(), hits.end(), before);
  hits.erase(std::unique(hits.begin(), hits.end(), same), hits.end());
  seam_pairs = std::move(hits);
}

// A wall drawn on purpose (gmsh's Crack plugin doubles the nodes of an embedded line) is sides
// that lie on one another where the boundary-code file gives every one of them a code: the user
// has said what they are. Anything else where two parts meet without sharing their nodes is a
// wall no one drew.
void mvMesh::refuseSeams(const std::string& mesh_file) {
  auto coded = [this](std::uint64_t edge) { return edge < coded_by_file.size() && coded_by_file[edge]; };
  std::vector<char> kept(edges_boundary.size(), 0);
  std::vector<const std::vector<SeamSide>*> walls;
  for (const std::vector<SeamSide>& wall : seam_walls) {
    if (std::all_of(wall.begin(), wall.end(), [&](const SeamSide& s) { return coded(s.edge); })) {
      for (const SeamSide& s : wall) kept[s.edge] = 1;
    } else {
      walls.push_back(&wall);
    }
  }
  std::vector<SeamPair> pairs;
  for (const SeamPair& h : seam_pairs) {
    if (h.crossing || !coded(h.e) || !coded(h.f)) pairs.push_back(h);
    else
      kept[h.e] = kept[h.f] = 1;
  }
  const std::string advice =
      "  To draw a wall there on purpose (sides at one place, as gmsh's Crack plugin makes them), give every side "
      "of it a code in the boundary-code file (key bc_file of " +
      mvFile::input_converter_file + ")";
  if (!walls.empty()) {
    for (std::size_t k = 0; k < walls.size() && k < listed; ++k) {
      std::string elements, ends;
      const std::vector<SeamSide>& wall = *walls[k];
      for (std::size_t i = 0; i < wall.size(); ++i) {
        const std::string id = std::to_string(edges_boundary[wall[i].edge]->getCell()->getSMSIdx());
        elements += (i == 0 ? "" : (i + 1 == wall.size() ? " and " : ", ")) + id;
        ends += (i == 0 ? "" : ", ") + std::to_string(nodes[wall[i].p]->getSMSIdx()) + " and " +
                std::to_string(nodes[wall[i].q]->getSMSIdx()) + " of element " + id;
      }
      logError() << "  Elements" << elements << "meet along a side whose nodes carry other identifiers in each (nodes"
                 << ends << "): no water could cross that side";
    }
    if (walls.size() > listed) logError() << "  " << walls.size() << "sides in all are walls of this kind";
    logError() << "  Give the nodes at one place a single identifier in" << mesh_file;
    logError() << advice;
    logFatal(mvMeshLoc::build_edges);
  }
  if (!pairs.empty()) {
    for (std::size_t k = 0; k < pairs.size() && k < listed; ++k) {
      const mvEdgeBoundary* e = edges_boundary[pairs[k].e];
      const mvEdgeBoundary* f = edges_boundary[pairs[k].f];
      if (f->getCell()->getIdx() < e->getCell()->getIdx()) std::swap(e, f);
      const std::string a = std::to_string(e->getCell()->getSMSIdx()), b = std::to_string(f->getCell()->getSMSIdx());
      auto ends = [](const mvEdgeBoundary* edge, const std::string& id) {
        const std::uint64_t m = edge->getNodes()[0]->getSMSIdx(), n = edge->getNodes()[1]->getSMSIdx();
        return std::to_string(std::min(m, n)) + " and " + std::to_string(std::max(m, n)) + " of element " + id;
      };
      logError() << "  Elements" << a << "and" << b
                 << (pairs[k].crossing ? "have boundary sides that cross"
                                       : "have boundary sides that lie on one another")
                 << "(nodes " + ends(e, a) + ", " + ends(f, b) + "):"
                 << (pairs[k].crossing ? "their cells overlap, and no water could cross there"
                                       : "no water could cross there");
    }
    if (pairs.size() > listed)
      logError() << "  " << pairs.size() << "pairs of boundary sides in all lie on or cross one another";
    logError() << "  Two parts of" << mesh_file
               << "meet there without sharing their nodes: mesh the line where they meet once, with the same nodes for "
                  "both (in gmsh, one curve shared by both surfaces)";
    if (std::any_of(pairs.begin(), pairs.end(), [](const SeamPair& h) { return !h.crossing; })) logError() << advice;
    logFatal(mvMeshLoc::build_edges);
  }
  seam_walls.clear();
  seam_pairs.clear();
  const auto walled = std::count(kept.begin(), kept.end(), 1);
  if (walled > 0)
    logInfo() << "  " << walled
              << "boundary side(s) at the place of other boundary sides carry codes of the boundary-code file: kept as "
                 "walls";
}
