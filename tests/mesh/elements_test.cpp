/*
 * Checks the mesh element types (nodes, cells, boundary and internal edges) built by hand outside
 * a mesh. Cells take their area from the shoelace sum and their centre and bottom level from
 * vertex means. Edges take midpoint, length, normal and normal distance from their nodes and
 * cells. Cell and edge constructors record links in their nodes' and cells' lists, so every test
 * first hands its nodes list storage through NodeRoom. Setter tests read values back verbatim, and
 * orientation tests check that correctOrientation flips a normal and swaps the two nodes together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvNode.h"

namespace {

// Room for the lists of nodes built outside a mesh, as the mesh gives it out of flat arrays.
struct NodeRoom {
  // Each of the four pools holds 64 pointer slots, four per node, so one NodeRoom serves at most
  // sixteen nodes across all its give calls.
  std::vector<mvCell*> cells = std::vector<mvCell*>(64);
  std::vector<mvNode*> neigh = std::vector<mvNode*>(64);
  std::vector<mvEdgeBoundary*> bnd = std::vector<mvEdgeBoundary*>(64);
  std::vector<mvEdgeIntern*> in = std::vector<mvEdgeIntern*>(64);
  std::size_t used = 0;
  // Gives each node the next four consecutive slots in every pool; used carries over between
  // calls, so a second give never reuses slots a first one handed out.
  void give(std::initializer_list<mvNode*> nodes) {
    for (mvNode* n : nodes) {
      n->setCellRoom(&cells[used], 4);
      n->setNeighRoom(&neigh[used], 4);
      n->setEdgeRoom(&bnd[used], 4, &in[used], 4);
      used += 4;
    }
  }
};

TEST(Elements, CellGeometryIsVertexMeanAndShoelace) {
  mvNode a(1, 0, 0, 0, 0.3), b(2, 1, 1, 0, 0), c(3, 2, 1, 1, 0), d(4, 3, 0, 1, 0.1);
  NodeRoom room;
  room.give({&a, &b, &c, &d});
  mvCell cell(1, 10, {&a, &b, &c, &d});
  EXPECT_EQ(cell.getIdx(), 10u);
  EXPECT_EQ(cell.getSMSIdx(), 1u);
  EXPECT_DOUBLE_EQ(cell.getArea(), 1.0);
  EXPECT_DOUBLE_EQ(cell.getPerimeter(), 4.0);
  EXPECT_DOUBLE_EQ(cell.getXG(), 0.5);
  EXPECT_DOUBLE_EQ(cell.getYG(), 0.5);
  // The bottom level is the vertex mean of z, (0.3 + 0 + 0 + 0.1) / 4 = 0.1, not the lowest node.
  EXPECT_DOUBLE_EQ(cell.getZBottom(), 0.1);
  // each node knows the cell and its two ring neighbours
  EXPECT_EQ(a.getCells().toVector(), std::vector<mvCell*>{&cell});
  // Ring neighbours come as previous node then next node, so a, first in the ring, lists d before
  // b.
  EXPECT_EQ(a.getNeighNodes().toVector(), (std::vector<mvNode*>{&d, &b}));

  // a non-convex quadrilateral, both turning directions
  mvNode p(1, 0, 0, 0, 0), q(2, 1, 2, 0, 0), r(3, 2, 1, 1, 0), s(4, 3, 0, 1, 0);
  room.give({&p, &q, &r, &s});
  mvCell ccw(5, 0, {&p, &q, &r, &s});
  mvCell cw(6, 1, {&s, &r, &q, &p});
  // Shoelace over p, q, r, s: 0 + 2 + 1 + 0 = 3, halved to 1.5; the reversed ring sums to -3, and
  // both cells report 1.5, so the magnitude is kept.
  EXPECT_DOUBLE_EQ(ccw.getArea(), 1.5);
  EXPECT_DOUBLE_EQ(cw.getArea(), 1.5);
  // The centre is the plain vertex mean, (0 + 2 + 1 + 0) / 4 = 0.75, even for a non-convex ring.
  EXPECT_DOUBLE_EQ(ccw.getXG(), 0.75);
  EXPECT_DOUBLE_EQ(ccw.getYG(), 0.5);
}

// Real studies sit at map coordinates (hundreds of kilometres): a small cell's area must not be
// lost to round-off in products of those coordinates. A 10 cm square and a sliver triangle at
// UTM-like coordinates, clockwise or not: their true areas come from the sides' lengths (the
// difference of two nearby coordinates is exact).
TEST(Elements, SmallCellsAtMapCoordinatesKeepTheirArea) {
  const double x0 = 651234.567, y0 = 5412345.678;
  mvNode a(1, 0, x0, y0, 0), b(2, 1, x0 + 0.1, y0, 0), c(3, 2, x0 + 0.1, y0 + 0.1, 0), d(4, 3, x0, y0 + 0.1, 0);
  mvNode e(5, 4, x0 + 0.01, y0 + 0.002, 0);
  NodeRoom room;
  room.give({&a, &b, &c, &d, &e});
  const mvCell square(1, 0, {&a, &b, &c, &d});
  const mvCell clockwise(2, 1, {&a, &d, &c, &b});
  const mvCell sliver(3, 2, {&a, &b, &e});
  // Nearby doubles subtract exactly, so width and height are the true sides of the stored square;
  // the relative tolerance of 1e-12 leaves no room for round-off from products of six-digit
  // coordinates.
  const double width = b.getX() - a.getX(), height = d.getY() - a.getY();
  EXPECT_NEAR(square.getArea(), width * height, 1e-12 * width * height);
  EXPECT_NEAR(clockwise.getArea(), width * height, 1e-12 * width * height);
  const double sliver_area = 0.5 * width * (e.getY() - a.getY());
  EXPECT_NEAR(sliver.getArea(), sliver_area, 1e-12 * sliver_area);
}

TEST(Elements, SettersStoreVerbatimAndSizeLists) {
  mvCell cell;
  // The trailing counts presize the lists: afterwards the boundary list already has three slots,
  // the internal list none and the neighbour list one, and each add appends after them.
  cell.setProperties(1, 2, 1.02, -6.09, 0.1, 4, 3.9, 3, 3, 0, 1);
  EXPECT_EQ(cell.getIdx(), 1u);
  EXPECT_EQ(cell.getSMSIdx(), 2u);
  EXPECT_EQ(cell.getXG(), 1.02);
  EXPECT_EQ(cell.getYG(), -6.09);
  EXPECT_EQ(cell.getZBottom(), 0.1);
  EXPECT_EQ(cell.getArea(), 4.0);
  EXPECT_EQ(cell.getPerimeter(), 3.9);
  mvEdgeBoundary eb;
  mvEdgeIntern ei;
  mvCell other;
  cell.addEdgeBoundary(&eb);
  cell.addEdgeIntern(&ei);
  cell.addNeigh(&other);
  EXPECT_EQ(cell.getEdgesBoundary().size(), 4u);
  EXPECT_EQ(cell.getEdgesBoundary()[3], &eb);
  EXPECT_EQ(cell.getEdgesIntern()[0], &ei);
  EXPECT_EQ(cell.getNeigh()[1], &other);
  // setEdgesBnd replaces the whole list, so the four entries shrink to two.
  cell.setEdgesBnd({&eb, &eb});
  EXPECT_EQ(cell.getEdgesBoundary().size(), 2u);

  mvNode n(2, 2, 0.1, -9.2, 5.6);
  EXPECT_EQ(n.getX(), 0.1);
  EXPECT_EQ(n.getY(), -9.2);
  EXPECT_EQ(n.getZ(), 5.6);
  // The first two arguments are the indices and the last three are x, y and z.
  n.setCoord(1, 1, 1, 1.2, 1.3);
  EXPECT_EQ(n.getX(), 1.0);
  EXPECT_EQ(n.getY(), 1.2);
  EXPECT_EQ(n.getZ(), 1.3);

  mvEdgeIntern e;
  // Arguments read back as index, two nodes, midpoint x, y, z, normal distance, length and normal
  // x, y.
  e.setProperties(18, &n, &n, 0.1, 0.2, 0.3, 1.8, 5.32, 1, 0);
  EXPECT_EQ(e.getIdx(), 18u);
  EXPECT_EQ(e.getXM(), 0.1);
  EXPECT_EQ(e.getYM(), 0.2);
  EXPECT_EQ(e.getZM(), 0.3);
  EXPECT_EQ(e.getDnorm(), 1.8);
  EXPECT_EQ(e.getLength(), 5.32);
}

TEST(Elements, BoundaryEdgeOrientation) {
  mvNode n0(1, 0, 0, 0, 0), n1(2, 1, 0, 1, 0);
  mvCell cell;
  // Cell centre at (1, 1), to the +x side of the edge on x = 0.
  cell.setProperties(0, 1, 1, 1, 0, 1, 4, 0, 0, 0, 0);
  struct Case {
    double nx;
    mvNode* first_after;
    double nx_after;
  } cases[] = {{1, &n0, 1}, {-1, &n1, 1}};
  for (const Case& c : cases) {
    mvEdgeBoundary e;
    e.setProperties(0, &n0, &n1, 0, 0.5, 0, 0, 1, c.nx, 0, -1);
    e.setCell(&cell);
    // The normal is turned to point into the cell; when it flips, the nodes swap too, so nx = -1
    // ends as 1 with n1 first.
    e.correctOrientation();
    EXPECT_EQ(e.getNormX(), c.nx_after);
    EXPECT_EQ(e.getNodes()[0], c.first_after);
  }

  // constructed edge: nodes (2,0),(2,1) for a cell centred at (3,0.5)
  mvNode a(1, 0, 2, 0, 0), b(2, 1, 2, 1, 0), c(3, 2, 4, 0.5, 0);
  NodeRoom room;
  room.give({&a, &b, &c});
  mvCell tri(1, 0, {&a, &b, &c});
  // The centre is the vertex mean (2 + 2 + 4) / 3 = 8/3.
  ASSERT_DOUBLE_EQ(tri.getXG(), 8.0 / 3.0);
  mvEdgeBoundary e(0, {&a, &b}, &tri, -1);
  EXPECT_EQ(e.getXM(), 2.0);
  EXPECT_EQ(e.getYM(), 0.5);
  EXPECT_EQ(e.getLength(), 1.0);
  EXPECT_EQ(e.getNormX(), 1.0);
  EXPECT_EQ(e.getNodes()[0], &a);
  // The normal distance runs from the midpoint x = 2 to the centre along the normal, 8/3 - 2 =
  // 2/3.
  EXPECT_DOUBLE_EQ(e.getDnorm(), 8.0 / 3.0 - 2.0);
  // The constructor registers the edge in its cell, and the cell holds the same object, so a later
  // setBCCode shows through it.
  EXPECT_EQ(tri.getEdgesBoundary()[0], &e);
  e.setBCCode(-2);
  EXPECT_EQ(tri.getEdgesBoundary()[0]->getBCCode(), -2);
}

TEST(Elements, InternalEdgeOrientationAndLinks) {
  mvNode n0(1, 0, 0, 0, 0), n1(2, 1, 0, 1, 0);
  mvCell left, right;
  left.setProperties(0, 1, 1, 1, 0, 1, 4, 0, 0, 0, 0);
  right.setProperties(1, 2, -1, 1, 0, 1, 4, 0, 0, 0, 0);
  mvEdgeIntern e;
  e.setProperties(0, &n0, &n1, 0, 0.5, 0, 0, 1, 1, 0);
  e.setCells({&left, &right});
  // The left cell sits at x = 1 and the right at x = -1, so the normal is turned to point from
  // left to right, -1, and the swap puts n0 second.
  e.correctOrientation();
  EXPECT_EQ(e.getNormX(), -1.0);
  EXPECT_EQ(e.getNodes()[1], &n0);
  mvEdgeIntern kept;
  kept.setProperties(0, &n1, &n0, 0, 0.5, 0, 0, 1, -1, 0);
  kept.setCells({&left, &right});
  kept.correctOrientation();
  EXPECT_EQ(kept.getNormX(), -1.0);
  EXPECT_EQ(kept.getNodes()[0], &n1);

  // constructed between two unit squares side by side
  mvNode a(1, 0, 0, 0, 0), b(2, 1, 1, 0, 0), c(3, 2, 1, 1, 0), d(4, 3, 0, 1, 0), f(5, 4, 2, 0, 0), g(6, 5, 2, 1, 0);
  NodeRoom room;
  room.give({&a, &b, &c, &d, &f, &g});
  mvCell A(1, 0, {&a, &b, &c, &d}), B(2, 1, {&b, &f, &g, &c});
  // The cell centres at x = 0.5 and 1.5 give normal x = 1 and normal distance 1, and the edge
  // links each cell to the other as a neighbour.
  mvEdgeIntern shared(0, {&b, &c}, {&A, &B});
  EXPECT_EQ(shared.getCelL(), &A);
  EXPECT_EQ(shared.getCelR(), &B);
  EXPECT_EQ(shared.getNormX(), 1.0);
  EXPECT_EQ(shared.getDnorm(), 1.0);
  EXPECT_EQ(A.getNeigh().toVector(), std::vector<mvCell*>{&B});
  EXPECT_EQ(B.getNeigh().toVector(), std::vector<mvCell*>{&A});
  EXPECT_EQ(b.getEdgesIntern().toVector(), std::vector<mvEdgeIntern*>{&shared});
  EXPECT_EQ(B.getEdgesIntern().toVector(), std::vector<mvEdgeIntern*>{&shared});
  // b is shared by both cells but lists each ring neighbour once
  EXPECT_EQ(b.getNeighNodes().toVector(), (std::vector<mvNode*>{&a, &c, &f}));
}

TEST(Elements, CoincidentNodesGiveZeroLengthWithoutStopping) {
  mvNode a(1, 0, 1, 1, 0), b(2, 1, 1, 1, 0), c(3, 2, 0, 0, 0);
  NodeRoom room;
  room.give({&a, &b, &c});
  mvCell cell(1, 0, {&a, &b, &c});
  mvEdgeBoundary e(0, {&a, &b}, &cell, -1);
  EXPECT_EQ(e.getLength(), 0.0);
  // Coincident nodes give length 0, so the normal becomes 0/0, NaN; construction still finishes
  // and keeps the node order.
  EXPECT_TRUE(std::isnan(e.getNormX()));
  EXPECT_EQ(e.getNodes()[0], &a);
}

}  // namespace
