// Cells of an imported mesh that cover part of one another: the ground under both would hold
// water twice (two gmsh surfaces drawn over one another, one curve loop meshed as two surfaces).

#include <string>
#include <vector>

#include "common/geometry/mvCellOverlap.h"
#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshLocations.h"
#include "common/mvMessage.h"

namespace {

// How many cases a refusal lists before it gives only their count.
constexpr std::size_t listed = 5;

}  // namespace

// Packs node coordinates and cell rings into flat arrays for mvCellOverlap::find. If it reports
// any case, the method logs the listed ones, the total and advice, then stops the program; when
// none are found it returns without logging.
void mvMesh::checkCellOverlaps(const std::string& mesh_file) {
  // Coordinates are placed by getIdx, so node indices must run densely from 0 to nodes.size() - 1.
  std::vector<double> x(nodes.size()), y(nodes.size());
  for (const mvNode* p : nodes) {
    x[p->getIdx()] = p->getX();
    y[p->getIdx()] = p->getY();
  }
  // Each cell gets four slots starting at 4 * getIdx; a triangle leaves its fourth slot as
  // no_node, and no cell may have more than four nodes.
  std::vector<std::uint32_t> rings(4 * cells.size(), mvCellOverlap::no_node);
  for (const mvCell* c : cells) {
    const mvCell::NodeList& ring = c->getNodes();
    for (std::size_t k = 0; k < ring.size(); ++k)
      rings[4 * c->getIdx() + k] = static_cast<std::uint32_t>(ring[k]->getIdx());
  }
  // The call passes same_place as the distance within which two points count as one, and listed as
  // how many findings to detail; found.count is the total.
  const mvCellOverlap::Result found =
      mvCellOverlap::find({x.data(), y.data(), rings.data(), cells.size(), same_place}, listed);
  if (found.count == 0) return;
  // Assigning empty vectors releases the arrays' memory, which clear alone would keep, before the
  // messages are built.
  x = std::vector<double>();
  y = std::vector<double>();
  rings = std::vector<std::uint32_t>();

  auto id = [](const mvCell* c) { return std::to_string(c->getSMSIdx()); };
  auto node = [](const mvCell* c, std::size_t pos) { return std::to_string(c->getNodes()[pos]->getSMSIdx()); };
  // Names the side from node pos to the next one, wrapping to the first node: pos 2 of a triangle
  // gives nodes 2 and 0.
  auto side = [&](const mvCell* c, std::size_t pos) {
    return node(c, pos) + " and " + node(c, (pos + 1) % c->getNodes().size()) + " of element " + id(c);
  };
  auto allNodes = [&](const mvCell* c) {
    std::string s;
    for (std::size_t k = 0; k < c->getNodes().size(); ++k) s += (k == 0 ? "" : " ") + node(c, k);
    return s;
  };
  for (const mvCellOverlap::Finding& f : found.first) {
    // Relies on each cell's getIdx being its position in cells, since the ring slots were laid out
    // by getIdx.
    const mvCell* a = cells[f.a];
    const mvCell* b = cells[f.b];
    switch (f.kind) {
      case mvCellOverlap::Kind::self_crossing:
        logError() << "  Element" << id(a) << "has sides that cross one another (nodes" << allNodes(a) + "):"
                   << "its area is not the ground it covers";
        break;
      case mvCellOverlap::Kind::drawn_twice:
        logError() << "  Elements" << id(a) << "and" << id(b) << "cover the same ground: one cell drawn twice (nodes"
                   << allNodes(a) << "of element" << id(a) + "," << allNodes(b) << "of element" << id(b) + ")";
        break;
      case mvCellOverlap::Kind::node_inside: {
        // of_a says which cell owns the node that lies inside, and pos_a or pos_b gives its
        // position in that cell.
        const mvCell* in = f.of_a ? a : b;
        const mvCell* around = f.of_a ? b : a;
        logError() << "  Elements" << id(a) << "and" << id(b) << "overlap: node" << node(in, f.of_a ? f.pos_a : f.pos_b)
                   << "of element" << id(in) << "lies inside element" << id(around);
        break;
      }
      case mvCellOverlap::Kind::sides_cross:
        logError() << "  Elements" << id(a) << "and" << id(b) << "overlap: their sides cross (nodes"
                   << side(a, f.pos_a) + ", " + side(b, f.pos_b) + ")";
        break;
      case mvCellOverlap::Kind::covers:
        logError() << "  Elements" << id(a) << "and" << id(b) << "overlap: one covers part of the other";
        break;
    }
  }
  if (found.count > listed) logError() << "  " << found.count << "pairs of elements in all overlap";
  logError() << "  Cells of" << mesh_file
             << "cover part of one another: the ground under them would hold water twice. Mesh each area once (in "
                "gmsh: a surface inside another as a hole of it, or its curves embedded in it; one surface for each "
                "curve loop)";
  // logFatal ends the run here, reported at the build_cells place.
  logFatal(mvMeshLoc::build_cells);
}
