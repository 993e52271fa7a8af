/*
 * Tests how mvParent::setMeshTables copies a mesh imported from 2dm text into flat per-kind
 * arrays, with each cell's edge lists stored in compressed form: an item array plus an offset
 * array whose entries c and c+1 bound cell c's slice. TableModel exposes the protected tables and
 * reads those slices. tablesOf writes the files, imports them and fills a model. The tests then
 * check the tables against hand-computed geometry, against the mesh's own element objects, and
 * across reads of a written geometry file that free the mesh as they copy it. A last test checks
 * the static count limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/geometry/mvMesh.h"
#include "frameTestUtil.h"
#include "murvSolver/models/mvParent.h"

namespace {

using frametest::LogCapture;
using frametest::SimFolder;

// A model that lets the tests read the flat tables.
class TableModel : public mvParent {
 public:
  // Stubs that do nothing, so the abstract parent can be instantiated; these tests only call
  // setMeshTables and read the tables.
  bool execute() override { return false; }
  void importAttributesFromSolverParam(mvSolverParam*) override {}
  bool init(mvMesh*) override { return false; }

  using U = std::vector<mvIndex>;
  // Cell c's boundary edge indices; c must be below cell_nb, since the offset array holds cell_nb
  // + 1 entries.
  U bndOf(std::uint64_t c) const { return slice(cell_edges_bnd, cell_edges_bnd_offset, c); }
  U intOf(std::uint64_t c) const { return slice(cell_edges_int, cell_edges_int_offset, c); }
  // Neighbours share the internal-edge offsets: the neighbour at position k is the cell across the
  // cell's k-th internal edge.
  U neighOf(std::uint64_t c) const { return slice(cell_neighbours, cell_edges_int_offset, c); }

  using mvParent::bc_code_edges;
  using mvParent::bc_codes;
  using mvParent::cell_area;
  using mvParent::cell_edges_bnd_offset;
  using mvParent::cell_edges_int_offset;
  using mvParent::cell_nb;
  using mvParent::cell_xg;
  using mvParent::cell_yg;
  using mvParent::cell_zb;
  using mvParent::edge_bnd_bc_code;
  using mvParent::edge_bnd_cell;
  using mvParent::edge_bnd_length;
  using mvParent::edge_bnd_nb;
  using mvParent::edge_bnd_norm_x;
  using mvParent::edge_bnd_norm_y;
  using mvParent::edge_bnd_xm;
  using mvParent::edge_bnd_ym;
  using mvParent::edge_bnd_zm;
  using mvParent::edge_int_cell_l;
  using mvParent::edge_int_cell_r;
  using mvParent::edge_int_length;
  using mvParent::edge_int_nb;
  using mvParent::edge_int_norm_x;
  using mvParent::edge_int_norm_y;
  using mvParent::edge_int_xm;
  using mvParent::edge_int_ym;
  using mvParent::edge_int_zm;
  using mvParent::node_nb;
  using mvParent::qsection_names;
  using mvParent::qsection_signs;
  using mvParent::qsections;

 private:
  // With offsets {0, 3} and c = 0 this returns items[0..3); offsets must not decrease and must not
  // exceed items.size().
  static U slice(const U& items, const U& offsets, std::uint64_t c) {
    return U(items.begin() + static_cast<std::ptrdiff_t>(offsets[c]),
             items.begin() + static_cast<std::ptrdiff_t>(offsets[c + 1]));
  }
};

// Imports a 2dm mesh (and a boundary-code file when given) and copies it into a model.
void tablesOf(SimFolder& sim, const std::string& mesh2dm, const std::string& bc, TableModel& model, mvMesh*& mesh) {
  sim.write("primary_files/mesh.2dm", mesh2dm);
  if (!bc.empty()) sim.write("primary_files/bc.txt", bc);
  // Allocated here and handed back through the reference, so the test can compare the tables with
  // the mesh's element objects; the caller owns it.
  mesh = new mvMesh(sim.io());
  // An empty boundary-code argument imports the mesh without codes, which leaves bc_codes and
  // bc_code_edges empty.
  mesh->importGeometry("primary_files\\mesh.2dm", bc.empty() ? "" : "primary_files\\bc.txt", 0);
  model.setMeshTables(mesh);
}

TEST(FlatMeshTables, OneTriangle) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  TableModel m;
  mvMesh* mesh = nullptr;
  // Nodes (0,0,z=1), (2,0,z=2), (0,2,z=3): area 0.5*2*2 = 2, centroid (2/3, 2/3), bed level
  // (1+2+3)/3 = 2.
  tablesOf(sim, "MESH2D\nND 1 0 0 1\nND 2 2 0 2\nND 3 0 2 3\nE3T 7 1 2 3 1\n", "", m, mesh);
  EXPECT_EQ(m.cell_nb, 1u);
  EXPECT_EQ(m.node_nb, 3u);
  EXPECT_EQ(m.edge_bnd_nb, 3u);
  EXPECT_EQ(m.edge_int_nb, 0u);
  EXPECT_EQ(m.bndOf(0), (TableModel::U{0, 1, 2}));
  EXPECT_TRUE(m.intOf(0).empty());
  EXPECT_TRUE(m.neighOf(0).empty());
  // One cell with three boundary edges gives offsets {0, 3}; with no internal edges the internal
  // offsets stay {0, 0}.
  EXPECT_EQ(m.cell_edges_bnd_offset, (TableModel::U{0, 3}));
  EXPECT_EQ(m.cell_edges_int_offset, (TableModel::U{0, 0}));
  EXPECT_DOUBLE_EQ(m.cell_area[0], 2.0);
  EXPECT_DOUBLE_EQ(m.cell_xg[0], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(m.cell_yg[0], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(m.cell_zb[0], 2.0);
  const auto edges = mesh->getEdgeBoundaryList();
  for (std::uint64_t e = 0; e < 3; ++e) {
    EXPECT_EQ(edges[e]->getIdx(), e);
    EXPECT_EQ(m.edge_bnd_cell[e], 0u);
    const double x1 = edges[e]->getNodes()[0]->getX(), y1 = edges[e]->getNodes()[0]->getY();
    const double x2 = edges[e]->getNodes()[1]->getX(), y2 = edges[e]->getNodes()[1]->getY();
    // Midpoint and level are the means of the end nodes; the normal points into the cell.
    EXPECT_DOUBLE_EQ(m.edge_bnd_xm[e], 0.5 * (x1 + x2));
    EXPECT_DOUBLE_EQ(m.edge_bnd_ym[e], 0.5 * (y1 + y2));
    // A positive dot product of (centroid − midpoint) with the normal means the normal points into
    // the cell.
    EXPECT_GT((m.cell_xg[0] - m.edge_bnd_xm[e]) * m.edge_bnd_norm_x[e] +
                  (m.cell_yg[0] - m.edge_bnd_ym[e]) * m.edge_bnd_norm_y[e],
              0.0);
    EXPECT_DOUBLE_EQ(m.edge_bnd_length[e], std::hypot(x2 - x1, y2 - y1));
  }
  // Without a boundary-code file there are no boundaries; without sections, no sections.
  EXPECT_TRUE(m.bc_codes.empty());
  EXPECT_TRUE(m.bc_code_edges.empty());
  EXPECT_TRUE(m.qsection_names.empty());
  EXPECT_TRUE(m.qsections.empty());
  EXPECT_TRUE(m.qsection_signs.empty());
  const std::string log = capture.text();
  // The progress lines must appear in this order, with the counts in the order cells, nodes,
  // boundary edges, internal edges.
  EXPECT_NE(log.find("[Info]   mvParent::setMeshTables - top  \n[Info]   mvParent::setMeshTables - number of cells, "
                     "nodes, edges_bnd, edges_int =  1 3 3 0 \n[Info]   nodes ...done \n[Info]   boundary edges "
                     "...done \n[Info]   internal edges ...done \n[Info]   cells ...done \n"),
            std::string::npos)
      << log;
}

TEST(FlatMeshTables, TwoTrianglesSharingAnEdge) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  TableModel m;
  mvMesh* mesh = nullptr;
  // The unit square cut along its diagonal from (0,0) to (1,1); the bottom edge carries code -1,
  // every other boundary edge code -2.
  tablesOf(sim, "MESH2D\nND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 2\nND 4 0 1 0\nE3T 1 1 2 3 1\nE3T 2 1 3 4 1\n",
           "4\n1 2 -1\n2 3 -2\n3 4 -2\n4 1 -2\n", m, mesh);
  ASSERT_EQ(m.cell_nb, 2u);
  ASSERT_EQ(m.edge_int_nb, 1u);
  ASSERT_EQ(m.edge_bnd_nb, 4u);
  const std::uint64_t l = m.edge_int_cell_l[0];
  const std::uint64_t r = m.edge_int_cell_r[0];
  // The cells are 0 and 1, but the test does not fix which of them lies on the left of the shared
  // edge.
  EXPECT_EQ(l + r, 1u);
  EXPECT_DOUBLE_EQ(m.edge_int_length[0], std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(m.edge_int_xm[0], 0.5);
  EXPECT_DOUBLE_EQ(m.edge_int_ym[0], 0.5);
  // The diagonal's level is the mean of node 1 (z 0) and node 3 (z 2).
  EXPECT_DOUBLE_EQ(m.edge_int_zm[0], 1.0);
  // Normal of the diagonal, from the left cell's centre towards the right cell's.
  const double s = 1.0 / std::sqrt(2.0);
  // Cell 1-2-3 has its centroid at (2/3, 1/3) and cell 1-3-4 at (1/3, 2/3), so a right cell
  // further in x means the normal is (s, −s).
  const double nx = m.cell_xg[r] > m.cell_xg[l] ? s : -s;
  EXPECT_NEAR(m.edge_int_norm_x[0], nx, 1e-15);
  EXPECT_NEAR(m.edge_int_norm_y[0], -nx, 1e-15);
  for (mvIndex c = 0; c < 2; ++c) {
    EXPECT_EQ(m.intOf(c), (TableModel::U{0}));
    EXPECT_EQ(m.neighOf(c), (TableModel::U{1 - c}));
    const TableModel::U bnd = m.bndOf(c);
    ASSERT_EQ(bnd.size(), 2u);
    // A cell's boundary edges come in ascending index order.
    EXPECT_LT(bnd[0], bnd[1]);
    for (std::uint64_t e : bnd) EXPECT_EQ(m.edge_bnd_cell[e], c);
    EXPECT_DOUBLE_EQ(m.cell_area[c], 0.5);
  }
  // Every code's group holds exactly the edges of that code.
  ASSERT_EQ(m.bc_codes.size(), m.bc_code_edges.size());
  ASSERT_EQ(m.bc_codes.size(), 2u);
  std::uint64_t grouped = 0;
  for (std::size_t k = 0; k < m.bc_codes.size(); ++k) {
    for (std::uint64_t e : m.bc_code_edges[k]) EXPECT_EQ(m.edge_bnd_bc_code[e], m.bc_codes[k]);
    grouped += m.bc_code_edges[k].size();
  }
  // The groups together must cover all four boundary edges.
  EXPECT_EQ(grouped, 4u);
  int bottom = 0;
  for (std::uint64_t e = 0; e < 4; ++e) {
    if (m.edge_bnd_bc_code[e] != -1) continue;
    ++bottom;
    EXPECT_DOUBLE_EQ(m.edge_bnd_ym[e], 0.0);
    // The bottom edge's inward normal points up, into the square.
    EXPECT_NEAR(m.edge_bnd_norm_y[e], 1.0, 1e-15);
  }
  EXPECT_EQ(bottom, 1);
  delete mesh;
}

// A 4 by 3 node grid gives 9 horizontal and 8 vertical edges: the 10 on the outline are boundary
// edges and the other 7 are internal.
TEST(FlatMeshTables, MixedCellsOfAQuadGrid) {
  // Three by two quadrilaterals: every list is checked against the element objects.
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  std::string text = "MESH2D\n";
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i)
      text += "ND " + std::to_string(1 + i + 4 * j) + " " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
  int id = 1;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      // a is the lower-left node of the cell, a+1 lower right, a+5 upper right and a+4 upper left,
      // going round counter-clockwise.
      const int a = 1 + i + 4 * j;
      text += "E4Q " + std::to_string(id++) + " " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
              std::to_string(a + 5) + " " + std::to_string(a + 4) + " 1\n";
    }
  TableModel m;
  mvMesh* mesh = nullptr;
  tablesOf(sim, text, "", m, mesh);
  ASSERT_EQ(m.cell_nb, 6u);
  EXPECT_EQ(m.edge_int_nb, 7u);
  EXPECT_EQ(m.edge_bnd_nb, 10u);
  EXPECT_EQ(m.cell_edges_bnd_offset.back(), 10u);
  // Each internal edge appears in both its cells' lists, so the internal lists hold 2 × 7 = 14
  // entries.
  EXPECT_EQ(m.cell_edges_int_offset.back(), 14u);
  const auto cells = mesh->getCellsList();
  for (std::uint64_t c = 0; c < 6; ++c) {
    TableModel::U expectBnd, expectInt;
    for (const mvEdgeBoundary* e : cells[c]->getEdgesBoundary()) expectBnd.push_back(e->getIdx());
    for (const mvEdgeIntern* e : cells[c]->getEdgesIntern()) expectInt.push_back(e->getIdx());
    std::sort(expectBnd.begin(), expectBnd.end());
    std::sort(expectInt.begin(), expectInt.end());
    EXPECT_EQ(m.bndOf(c), expectBnd) << c;
    EXPECT_EQ(m.intOf(c), expectInt) << c;
    // The middle cells have three neighbours, the corner cells two.
    EXPECT_EQ(m.neighOf(c).size(), (c % 3 == 1) ? 3u : 2u);
    const TableModel::U ints = m.intOf(c);
    const TableModel::U neigh = m.neighOf(c);
    for (std::size_t k = 0; k < ints.size(); ++k) {
      const std::uint64_t e = ints[k];
      // Whichever side c is on, the neighbour is the cell on the other side of the edge.
      EXPECT_EQ(neigh[k], m.edge_int_cell_l[e] == c ? m.edge_int_cell_r[e] : m.edge_int_cell_l[e]);
    }
  }
}

// The solver's tables come from a mesh read from the geometry file, as flat tables or as elements,
// that frees them kind by kind as they are copied: they must be those of a mesh kept whole, and
// the freed mesh keeps only its boundary codes.
TEST(FlatMeshTables, TablesMadeWhileTheMeshIsFreedAreTheSame) {
  SimFolder sim;
  LogCapture capture(sim.path() / "x.log");
  std::string text = "MESH2D\n";
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      text += "ND " + std::to_string(1 + i + 3 * j) + " " + std::to_string(i) + " " + std::to_string(j * 1.5) + " " +
              std::to_string(i + j) + "\n";
  // Nodes lie at y 0, 1.5 and 3 with level i + j; two quads and two triangles fill the lower row,
  // and two quads fill the upper row.
  text += "E4Q 1 1 2 5 4 1\nE3T 2 2 3 5 1\nE3T 3 3 6 5 1\nE4Q 4 4 5 8 7 1\nE4Q 5 5 6 9 8 1\n";
  TableModel whole;
  mvMesh* imported = nullptr;
  tablesOf(sim, text, "3\n1 2 -1\n2 3 -1\n9 8 -2\n", whole, imported);
  sim.write("primary_files/input.conv", "mesh_file mesh.2dm\n");
  // The geometry file written here is what each read below builds from; the test requires false
  // from the write.
  ASSERT_FALSE(imported->writeGeometryFile("input\\geometry.murv", "primary_files\\input.conv",
                                           "primary_files\\mesh.2dm", "primary_files\\bc.txt"));
  delete imported;

  // Read into element objects or into flat tables, freed as the tables are made or kept whole.
  struct Read {
    mvMesh::Form form;
    bool release;
  };
  // Element form freed, table form freed, and table form kept whole, each compared with the tables
  // of the imported mesh.
  for (const Read r :
       {Read{mvMesh::Form::elements, true}, Read{mvMesh::Form::tables, true}, Read{mvMesh::Form::tables, false}}) {
    SCOPED_TRACE(std::string(r.form == mvMesh::Form::tables ? "tables" : "elements") + (r.release ? ", freed" : ""));
    mvMesh read(sim.io());
    ASSERT_FALSE(read.build(r.form));
    TableModel freed;
    freed.setMeshTables(&read, r.release);
    // Only a table-form read that is not freed keeps its tables afterwards.
    EXPECT_EQ(read.getTables() != nullptr, r.form == mvMesh::Form::tables && !r.release);
    // A freed mesh has no cells, nodes or edges left; a mesh kept whole may still have them.
    EXPECT_TRUE(read.getCellsList().empty() || !r.release);
    EXPECT_TRUE(read.getNodesList().empty() || !r.release);
    EXPECT_TRUE(read.getEdgeInternList().empty() || !r.release);
    EXPECT_TRUE(read.getEdgeBoundaryList().empty() || !r.release);
    // Boundary codes survive every form and freeing.
    EXPECT_EQ(read.getBcCodes(), whole.bc_codes);

    EXPECT_EQ(freed.cell_nb, whole.cell_nb);
    EXPECT_EQ(freed.node_nb, whole.node_nb);
    EXPECT_EQ(freed.cell_area, whole.cell_area);
    EXPECT_EQ(freed.cell_xg, whole.cell_xg);
    EXPECT_EQ(freed.cell_yg, whole.cell_yg);
    EXPECT_EQ(freed.cell_zb, whole.cell_zb);
    EXPECT_EQ(freed.edge_bnd_cell, whole.edge_bnd_cell);
    EXPECT_EQ(freed.edge_bnd_bc_code, whole.edge_bnd_bc_code);
    EXPECT_EQ(freed.edge_bnd_length, whole.edge_bnd_length);
    EXPECT_EQ(freed.edge_bnd_xm, whole.edge_bnd_xm);
    EXPECT_EQ(freed.edge_bnd_ym, whole.edge_bnd_ym);
    EXPECT_EQ(freed.edge_bnd_norm_x, whole.edge_bnd_norm_x);
    EXPECT_EQ(freed.edge_bnd_norm_y, whole.edge_bnd_norm_y);
    EXPECT_EQ(freed.edge_bnd_zm, whole.edge_bnd_zm);
    EXPECT_EQ(freed.edge_int_cell_l, whole.edge_int_cell_l);
    EXPECT_EQ(freed.edge_int_cell_r, whole.edge_int_cell_r);
    EXPECT_EQ(freed.edge_int_length, whole.edge_int_length);
    EXPECT_EQ(freed.edge_int_xm, whole.edge_int_xm);
    EXPECT_EQ(freed.edge_int_ym, whole.edge_int_ym);
    EXPECT_EQ(freed.edge_int_norm_x, whole.edge_int_norm_x);
    EXPECT_EQ(freed.edge_int_norm_y, whole.edge_int_norm_y);
    EXPECT_EQ(freed.edge_int_zm, whole.edge_int_zm);
    EXPECT_EQ(freed.cell_edges_bnd_offset, whole.cell_edges_bnd_offset);
    EXPECT_EQ(freed.cell_edges_int_offset, whole.cell_edges_int_offset);
    for (std::uint64_t c = 0; c < whole.cell_nb; ++c) {
      EXPECT_EQ(freed.bndOf(c), whole.bndOf(c)) << c;
      EXPECT_EQ(freed.intOf(c), whole.intOf(c)) << c;
      EXPECT_EQ(freed.neighOf(c), whole.neighOf(c)) << c;
    }
    EXPECT_EQ(freed.bc_codes, whole.bc_codes);
    EXPECT_EQ(freed.bc_code_edges, whole.bc_code_edges);
  }
  ASSERT_EQ(whole.bc_codes.size(), 3u);  // -1, -2 and the default code of the other edges
}

}  // namespace

// The index tables hold 32-bit indices: a mesh whose cells, nodes or edges of either kind
// number more than 2^31 - 1 is refused, each such count named with the limit.
TEST(FlatMeshTables, CountsAboveTheIndexLimitAreRefused) {
  SimFolder sim;
  // 2^31 − 1 is the largest count taken; one more is refused.
  const std::uint64_t most = 2147483647, over = most + 1;
  struct Case {
    std::uint64_t cells, nodes, edges_bnd, edges_int;
    const char* named;  // the count the error names, or null when the mesh is taken
  };
  // The first case has every count at the limit and must pass without an error line; the 2^40 case
  // checks that a count far beyond 32 bits is also named as it is.
  const Case cases[] = {{most, most, most, most, nullptr},
                        {over, 10, 10, 10,
                         "The mesh has 2147483648 cells, more than the flow models take (2147483647)"},
                        {10, over, 10, 10, "2147483648 nodes"},
                        {10, 10, over, 10, "2147483648 boundary edges"},
                        {10, 10, 10, std::uint64_t{1} << 40, "1099511627776 internal edges"}};
  for (const Case& c : cases) {
    // A fresh capture for each case, so one case's error lines cannot satisfy the checks of the
    // next.
    LogCapture capture(sim.path() / "x.log");
    // A static check that needs no mesh, so counts far too large to build can be tried.
    const bool refused = mvParent::meshCountsRefused(c.cells, c.nodes, c.edges_bnd, c.edges_int);
    const std::string log = capture.text();
    EXPECT_EQ(refused, c.named != nullptr) << c.cells << " " << c.edges_int;
    if (c.named) {
      EXPECT_NE(log.find(c.named), std::string::npos) << log;
      EXPECT_NE(log.find("[Err.] The mesh has"), std::string::npos) << log;
      EXPECT_NE(log.find("(2147483647)"), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("[Err.]"), std::string::npos) << log;
    }
  }
}
