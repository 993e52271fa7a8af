/*
 * Tests mesh tools on an mvMesh imported from 2dm text into a temporary simulation folder:
 * topography correction from a point file, the small-cell check, the cell, edge and node log
 * tables, point location, and reading discharge sections. Each test builds an Imported fixture,
 * which writes the mesh under primary_files and imports it. Some tests then write the mesh out as
 * the geometry file and read it back as flat tables, to check that the table form gives the same
 * answers. Stopping inputs are checked with EXPECT_EXIT, which expects exit code 1 and a message
 * regex. Warnings are counted through mvMessage::nb_warn, read before and after a call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "common/mvFile.h"

#include "common/mvMessage.h"
#include "meshTestUtil.h"

namespace {

using meshtest::makeFolder;
using meshtest::readText;
using meshtest::writeText;

// All bits set, passed as the last argument of importGeometry.
const std::uint64_t default_minus_one = static_cast<std::uint64_t>(-1LL);

// tmp is declared first, so the folder exists before the constructor fills folder from it, and it
// is destroyed after the other members.
struct Imported {
  murvtest::TempDir tmp;
  std::string folder;
  mvIO* io;
  mvMesh* mesh;
  explicit Imported(const std::string& mesh2dm) {
    folder = makeFolder(tmp);
    writeText(folder + "/primary_files/m.2dm", mesh2dm);
    io = new mvIO(folder);
    mesh = new mvMesh(io);
    // The mesh path is relative to the simulation folder, written with a backslash as in every
    // mesh call of these tests.
    mesh->importGeometry("primary_files\\m.2dm", "", default_minus_one);
  }
  // The imported mesh through its geometry file, read back in the given form.
  std::unique_ptr<mvMesh> readBack(mvMesh::Form form) {
    // writeGeometryFile is given mvFile::input_converter_file, so a minimal one naming the mesh
    // file is put in place first.
    writeText(folder + "/primary_files/input.conv", "mesh_file m.2dm\n");
    mesh->writeGeometryFile(mvFile::input_geo_file, mvFile::input_converter_file, "primary_files\\m.2dm", "");
    // A new mesh on the same mvIO, built from the geometry file alone in the requested form; the
    // caller owns it.
    auto read = std::make_unique<mvMesh>(io);
    read->build(form);
    return read;
  }
};

// Two unit squares side by side, counter-clockwise; node levels 0.3 at the origin, 0 elsewhere.
const char* const two_squares =
    "ND 1 0 0 0.3\nND 2 1 0 0\nND 3 2 0 0\nND 4 0 1 0\nND 5 1 1 0\nND 6 2 1 0\nE4Q 1 1 2 5 4\nE4Q 2 2 3 6 5\n";

TEST(Topography, MinMaxMeanOfThePointsInACell) {
  // The first line is a header; the comment, '=' and blank lines are expected to be passed over.
  // Points (0.2,0.2,1), (0.5,0.5,2) and (0.8,0.3,6) fall in cell 0 (x 0..1), giving min 1, max 6
  // and mean (1+2+6)/3 = 3. The point (5,5) lies outside the mesh.
  const char* const points = "x y z (header, never read)\n# comment\n0.2 0.2 1.0\n=\n\n0.5 0.5 2.0\n0.8 0.3 6.0\n5 5 9";
  struct Case {
    const char* method;
    double level;
  } cases[] = {{"min", 1.0}, {"max", 6.0}, {"mean", 3.0}};
  for (const Case& c : cases) {
    // A fresh mesh for each case, so every method starts from the levels of the mesh file.
    Imported m(two_squares);
    writeText(m.folder + "/primary_files/topo.txt", points);
    // Cell 1 (x 1..2) holds no point, so its bottom level must stay as imported.
    const double untouched = m.mesh->getCellsList()[1]->getZBottom();
    const int warnings = mvMessage::nb_warn;
    m.mesh->topographyCorrection("primary_files\\topo.txt", c.method);
    EXPECT_EQ(mvMessage::nb_warn, warnings + 1);  // the point outside the mesh
    EXPECT_EQ(m.mesh->getCellsList()[0]->getZBottom(), c.level);
    EXPECT_EQ(m.mesh->getCellsList()[1]->getZBottom(), untouched);
    // node and edge levels keep those of the mesh file
    EXPECT_EQ(m.mesh->getNodesList()[0]->getZ(), 0.3);
    // Each log row holds a cell centre x, y and bottom level in %.10e form: cell 0 is centred at
    // (0.5,0.5) and cell 1 at (1.5,0.5).
    const std::string head = "x\ty\tzb\n";
    const std::string row0 = "5.0000000000e-01\t5.0000000000e-01\t";
    const std::string row1 = "1.5000000000e+00\t5.0000000000e-01\t0.0000000000e+00\n";
    char level[32];
    // The corrected level is formatted like the logs, so the text can be compared exactly.
    std::snprintf(level, sizeof level, "%.10e\n", c.level);
    // Before correction, cell 0 sits at 7.5e-02, the mean (0.3+0+0+0)/4 of its node levels. Cell
    // 1's nodes are all at 0.
    EXPECT_EQ(readText(m.folder + "/log/topography_before_correction.txt"), head + row0 + "7.5000000000e-02\n" + row1);
    EXPECT_EQ(readText(m.folder + "/log/topography_corrected_cells.txt"), head + row0 + level);
    EXPECT_EQ(readText(m.folder + "/log/topography_after_correction.txt"), head + row0 + level + row1);
  }
}

TEST(Topography, BadInputsStop) {
  struct Case {
    const char* points;
    const char* method;
    const char* message;
  } cases[] = {
      {"h\n1 2\n", "min", "Line 2 is misformatted: 1 2 \n.*expecting 3 numbers : x, y, z"},
      {"h\n# c\n0.5 0.5 1 4\n", "min", "Line 3 is misformatted:"},
      {"h\n0.5 x 1\n", "min", "Line 2 is misformatted: format conversion"},
      // a typo is not read as the number it begins with
      {"h\n0.5 0.5 12.O\n", "min",
       "value '12.O' is not a number \n.*Line 2 is misformatted: format conversion \n.*in file primary_files.topo.txt "
       ": "
       "0.5 0.5 12.O"},
      {"h\n0.5 0.5 1\nnan 0.5 1\n", "min", "Line 3 is misformatted: format conversion"},
      {"h\n0.5 inf 1\n", "min", "Line 2 is misformatted: format conversion"},
      {"h\n0.5 0.5 -Infinity\n", "min", "Line 2 is misformatted: format conversion"},
      {"h\n0.5 0.5 1\n", "median", "Unknown correction parameter:  median \n.*should be min, max, or mean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    Imported m(two_squares);
    writeText(m.folder + "/primary_files/topo.txt", c.points);
    // std::exit(0) after the call makes a run that does not stop fail the exit-code check.
    EXPECT_EXIT(
        {
          m.mesh->topographyCorrection("primary_files\\topo.txt", c.method);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
  Imported m(two_squares);
  EXPECT_EXIT(m.mesh->topographyCorrection("primary_files\\none.txt", "min"), ::testing::ExitedWithCode(1),
              "Unable to open the topography correction file:");
  // an empty name is the simulation folder itself: no point file either
  EXPECT_EXIT(m.mesh->topographyCorrection("", "min"), ::testing::ExitedWithCode(1),
              "Unable to open the topography correction file:");
  // a header alone changes nothing and still writes the three logs
  writeText(m.folder + "/primary_files/topo.txt", "0.5 0.5 100\n");
  // An unknown method with no point rows is expected not to stop, unlike the 'median' case in the
  // loop, which has one point.
  m.mesh->topographyCorrection("primary_files\\topo.txt", "bogus");
  // With no point read, the corrected-cells log holds only its header.
  EXPECT_EQ(readText(m.folder + "/log/topography_corrected_cells.txt"), "x\ty\tzb\n");
}

TEST(Quality, SmallCellsAreListedWithOneWarning) {
  // Three triangles: two of area 0.5 that split the unit square, and one of area 1 with corners
  // (1,0), (3,0) and (1,1).
  Imported m("ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nND 5 3 0 0\nE3T 1 1 2 3\nE3T 2 1 3 4\nE3T 3 2 5 3\n");
  const int warnings = mvMessage::nb_warn;
  // A limit of -1 or 0 is expected to write no cells.txt.
  m.mesh->checkQuality(-1.0);
  m.mesh->checkQuality(0.0);
  EXPECT_FALSE(mvPlatform::exists(m.folder + "/log/cells.txt"));
  m.mesh->checkQuality(0.5);  // 0.5 is not smaller than 0.5
  EXPECT_EQ(mvMessage::nb_warn, warnings);
  // After the 0.5 run, the small-cell log is one line, its header: its first newline is its last
  // character.
  EXPECT_EQ(readText(m.folder + "/log/cells_small.txt").find('\n') + 1,
            readText(m.folder + "/log/cells_small.txt").size());
  // At 0.6, both triangles of area 0.5 are listed and the area-1 triangle is not. Rows begin with
  // the cell index, then the element number from the file.
  m.mesh->checkQuality(0.6);
  EXPECT_EQ(mvMessage::nb_warn, warnings + 2);
  const std::string small = readText(m.folder + "/log/cells_small.txt");
  EXPECT_NE(small.find("\n0\t1\t"), std::string::npos);
  EXPECT_NE(small.find("\n1\t2\t"), std::string::npos);
  EXPECT_EQ(small.find("\n2\t3\t"), std::string::npos);
}

TEST(MeshLogs, OneTriangleTables) {
  Imported m("ND 1 0 0 1\nND 2 2 0 2\nND 3 0 2 3\nE3T 7 1 2 3 1\n");
  EXPECT_FALSE(m.mesh->writeLog());
  const std::string cells = readText(m.folder + "/log/cells.txt");
  EXPECT_EQ(
      cells.substr(cells.find('\n') + 1),
      "0\t7\t6.6666666667e-01\t6.6666666667e-01\t2.0000000000e+00\t2.0000000000e+00\t3\t1\t2\t3\t-999\t0\t1\t2\t-999\t"
      "-999\t\n");
  const std::string bnd = readText(m.folder + "/log/edges_boundary.txt");
  EXPECT_EQ(bnd.substr(0, bnd.find('\n')),
            "EdgeNum\tXint\tYint\tZint\tLength\tNodeBeg\tNodeEnd\tNormX\tNormY\tCell\tBC");
  // The side from node 1 (0,0,1) to node 3 (0,2,3): middle (0,1), level 2, length 2, normal
  // (1,-0), cell 0 and -1 in the BC column.
  EXPECT_NE(bnd.find("\n0\t0.0000000000e+00\t1.0000000000e+00\t2.0000000000e+00\t2.0000000000e+00\t1\t3\t"
                     "1.0000000000e+00\t-0.0000000000e+00\t0\t-1\n"),
            std::string::npos);
  // A single cell has no internal edge, so only the header is written.
  EXPECT_EQ(readText(m.folder + "/log/edges_intern.txt"),
            "EdgeNum\tXint\tYint\tZint\tLength\tNodeBeg\tNodeEnd\tNormX\tNormY\tCelL\tCelR\n");
  const std::string nodes = readText(m.folder + "/log/nodes.txt");
  // Node 1 at (0,0) with level 1 is row 0.
  EXPECT_NE(nodes.find("\n0\t1\t0.0000000000e+00\t0.0000000000e+00\t1.0000000000e+00\t1\t2\t7\t0\t1\n"),
            std::string::npos);

  // a cell log that cannot be created stops the others
  Imported q(two_squares);
  // With the log folder gone, cells.txt cannot be created. writeLog then returns true, where the
  // run above returned false, and nodes.txt is never written.
  mvPlatform::removeAll(q.folder + "/log");
  EXPECT_TRUE(q.mesh->writeLog());
  EXPECT_FALSE(mvPlatform::exists(q.folder + "/log/nodes.txt"));
}

// The locator's answer must equal the first cell, by index, whose angle sum exceeds 6.
mvCell* scanFirst(mvMesh& mesh, double x, double y) {
  // A reference search in index order, apart from the mesh's locator: for each cell it sums the
  // signed angles that its sides subtend at (x,y).
  for (mvCell* c : mesh.getCellsList()) {
    const auto& r = c->getNodes();
    double sum = 0.0;
    for (std::size_t k = 0; k < r.size(); ++k) {
      const double ux = r[k]->getX() - x, uy = r[k]->getY() - y;
      const double vx = r[(k + 1) % r.size()]->getX() - x, vy = r[(k + 1) % r.size()]->getY() - y;
      // Lengths are floored at 1e-16, so a point lying on a node divides by no zero.
      const double nu = std::max(std::hypot(ux, uy), 1e-16), nv = std::max(std::hypot(vx, vy), 1e-16);
      // The sine of the turn from u to v, clamped to [-1,1] so that asin stays defined.
      const double s = std::min(1.0, std::max(-1.0, (ux * vy - vx * uy) / nu / nv));
      const double cs = (ux * vx + uy * vy) / nu / nv;
      // asin alone gives [-pi/2, pi/2]. When the cosine is not positive, the angle becomes pi -
      // asin(s), or -pi - asin(s) for negative s, which covers (-pi, pi].
      sum += cs > 0 ? std::asin(s) : (s >= 0 ? M_PI - std::asin(s) : -M_PI - std::asin(s));
    }
    // Inside a cell the sum is ±2pi, and outside it is 0. A point on a side gets pi from that
    // side, where u and v are opposite, so it still reaches 2pi. A point on a node gets pi from
    // its zero vector, e.g. 2pi + pi/2 at a right-angled corner. fabs admits clockwise rings, and
    // 6 lies just under 2pi ≈ 6.28.
    if (std::fabs(sum) > 6.0) return c;
  }
  // No cell reached the threshold, matching the locator's nullptr for a point off the mesh.
  return nullptr;
}

TEST(PointLocation, ContourRulesAndOrder) {
  Imported ccw(two_squares);
  auto cells = ccw.mesh->getCellsList();
  // No warning is expected for points in or on the mesh; the queries off the mesh and with NaN
  // each add one.
  const int warnings = mvMessage::nb_warn;
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(0.5, 0.5), cells[0]);
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(1.5, 0.5), cells[1]);
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(1.0, 0.5), cells[0]);  // shared side: lower index
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(2.0, 0.5), cells[1]);  // outer side
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(1.0, 1.0), cells[0]);  // shared node
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(0.0, 0.0), cells[0]);  // right-angled corner: 2 pi + pi/2
  EXPECT_EQ(mvMessage::nb_warn, warnings);
  // x = 2.5 is beyond the mesh's right side at x = 2.
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(2.5, 0.5), nullptr);
  EXPECT_EQ(ccw.mesh->getCellFromCoordinates(NAN, 0.5), nullptr);
  EXPECT_EQ(mvMessage::nb_warn, warnings + 2);

  // a cell given clockwise is turned at import: its sides and corners belong to it as well
  Imported cw("ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nE4Q 1 1 4 3 2\n");
  EXPECT_EQ(cw.mesh->getCellFromCoordinates(0.5, 0.5), cw.mesh->getCellsList()[0]);
  EXPECT_EQ(cw.mesh->getCellFromCoordinates(0.5, 0.0), cw.mesh->getCellsList()[0]);
  EXPECT_EQ(cw.mesh->getCellFromCoordinates(0.0, 0.0), cw.mesh->getCellsList()[0]);

  // A mesh that was never imported has no cells, so any point gives nullptr.
  mvMesh empty(cw.io);
  EXPECT_EQ(empty.getCellFromCoordinates(0, 0), nullptr);
}

TEST(PointLocation, GridGivesTheSameCellAsAFullScan) {
  // an irregular mixed mesh: the structured one with its nodes moved
  std::mt19937 rng(7);
  // Only inner nodes move, by up to ±0.3, so the outline stays the square [0,12] x [0,12].
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  std::string text;
  const int n = 12;
  auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const bool inner = i > 0 && i < n && j > 0 && j < n;
      text += "ND " + std::to_string(id(i, j)) + " " + std::to_string(i + (inner ? jitter(rng) : 0)) + " " +
              std::to_string(j + (inner ? jitter(rng) : 0)) + " 0\n";
    }
  int e = 1;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Squares with (i+j) % 3 == 0 stay quadrilaterals; the rest are split along the diagonal
      // from (i,j) to (i+1,j+1).
      if ((i + j) % 3 == 0) {
        text += "E4Q " + std::to_string(e++) + " " + std::to_string(id(i, j)) + " " + std::to_string(id(i + 1, j)) +
                " " + std::to_string(id(i + 1, j + 1)) + " " + std::to_string(id(i, j + 1)) + "\n";
      } else {
        text += "E3T " + std::to_string(e++) + " " + std::to_string(id(i, j)) + " " + std::to_string(id(i + 1, j)) +
                " " + std::to_string(id(i + 1, j + 1)) + "\n";
        // every other triangle listed clockwise
        text += "E3T " + std::to_string(e++) + " " + std::to_string(id(i, j)) + " " +
                std::to_string((i % 2) ? id(i, j + 1) : id(i + 1, j + 1)) + " " +
                std::to_string((i % 2) ? id(i + 1, j + 1) : id(i, j + 1)) + "\n";
      }
    }
  Imported m(text);
  // Points range from -0.5 to 12.5, so some fall off the mesh. Every node and every edge middle is
  // added too, where the lowest-index rule decides.
  std::uniform_real_distribution<double> coord(-0.5, n + 0.5);
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < 3000; ++k) points.emplace_back(coord(rng), coord(rng));
  for (const mvNode* p : m.mesh->getNodesList()) points.emplace_back(p->getX(), p->getY());
  for (const mvEdgeIntern* ed : m.mesh->getEdgeInternList()) points.emplace_back(ed->getXM(), ed->getYM());
  for (const mvEdgeBoundary* ed : m.mesh->getEdgeBoundaryList()) points.emplace_back(ed->getXM(), ed->getYM());
  for (const auto& p : points) {
    // ASSERT stops at the first mismatch and prints the point.
    ASSERT_EQ(m.mesh->getCellFromCoordinates(p.first, p.second), scanFirst(*m.mesh, p.first, p.second))
        << p.first << " " << p.second;
  }
  // The mesh read as flat tables finds the same cells.
  std::unique_ptr<mvMesh> tables = m.readBack(mvMesh::Form::tables);
  ASSERT_NE(tables->getTables(), nullptr);
  // The tables form holds no cell objects. Lookup goes through locateCell, which gives a cell
  // index, or -1 where the full mesh gives nullptr.
  EXPECT_TRUE(tables->getCellsList().empty());
  for (const auto& p : points) {
    const mvCell* c = m.mesh->getCellFromCoordinates(p.first, p.second);
    ASSERT_EQ(tables->locateCell(p.first, p.second), c ? static_cast<std::int64_t>(c->getIdx()) : -1)
        << p.first << " " << p.second;
  }
}

TEST(DischargeSections, EdgesNamedAndSigned) {
  Imported m(two_squares);
  // nodes of index 1 and 4 bound the shared internal edge, 0 and 1 a boundary edge
  const mvEdgeIntern* shared = m.mesh->getEdgeInternList()[0];
  // The test does not fix the shared edge's direction. forward is 1 when the edge starts at node
  // index 1 and -1 otherwise, so the expected signs follow how it was built.
  const int forward = shared->getNodes()[0]->getIdx() == 1 ? 1 : -1;
  const mvEdgeBoundary* bottom = nullptr;
  for (const mvEdgeBoundary* e : m.mesh->getEdgeBoundaryList())
    if (e->getNodes()[0]->getIdx() + e->getNodes()[1]->getIdx() == 1) bottom = e;
  ASSERT_NE(bottom, nullptr);
  const int bottom_sign = bottom->getNodes()[0]->getIdx() == 0 ? 1 : -1;
  // The count in '  3 sections' is 3. Lines '2 5' and '5 2' name the shared edge both ways, and '1
  // 2' names the bottom side. 'not read' lies past the count. Names keep their first-seen order, B
  // then A, and spaces and tabs between fields are allowed.
  writeText(m.folder + "/input/qsection.txt", "  3 sections\n2 5 B\n1\t2  A  \n5 2 B\nnot read\n");
  EXPECT_FALSE(m.mesh->readQSections());
  EXPECT_EQ(m.mesh->getQSectionNames(), (std::vector<std::string>{"B", "A"}));
  // Boundary edges are named bnd_ plus their index, internal ones int_ plus theirs.
  const std::string bname = "bnd_" + std::to_string(bottom->getIdx());
  EXPECT_EQ(m.mesh->getQSections(), (std::vector<std::vector<std::string>>{{"int_0", "int_0"}, {bname}}));
  EXPECT_EQ(m.mesh->getQSectionSigns(), (std::vector<std::vector<std::int32_t>>{{forward, -forward}, {bottom_sign}}));
  // The same sections from the mesh read as flat tables.
  std::unique_ptr<mvMesh> tables = m.readBack(mvMesh::Form::tables);
  ASSERT_NE(tables->getTables(), nullptr);
  EXPECT_FALSE(tables->readQSections());
  EXPECT_EQ(tables->getQSectionNames(), m.mesh->getQSectionNames());
  EXPECT_EQ(tables->getQSections(), m.mesh->getQSections());
  EXPECT_EQ(tables->getQSectionSigns(), m.mesh->getQSectionSigns());

  // Each file must stop with exit 1. The causes are a pair of nodes with no edge between them, a
  // node id absent from the mesh, a non-integer field, a leading space, a count larger than the
  // lines given, and a number with trailing letters or a decimal comma.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1\n1 3 A\n", "No edge found with nodes 1 and 3"},
      {"1\n0 1 A\n", "No edge found with nodes 0 and 1"},
      {"1\n1 inf A\n", "expecting 2 positive integers .nodes id. and a string .qsection name.(.|\n)*line= 2"},
      {"2\n1 2 A\nnan 2 A\n", "expecting 2 positive integers .nodes id. and a string .qsection name.(.|\n)*line= 3"},
      {"1\n 1 2 A\n", "expecting 2 positive integers .nodes id. and a string .qsection name.(.|\n)*line= 2"},
      {"2\n1 2 A\n", "Can't read file  input.qsection.txt , line= 3"},
      {"x\n", "expecting a positive integer .number of lines to read."},
      {"1O sections\n1 2 A\n", "'1O' is not a whole number(.|\n)*line= 1"},
      {"1\n1 2x A\n", "'2x' is not a whole number(.|\n)*line= 2"},
      {"1\n1,5 2 A\n", "decimal comma in the number 1,5(.|\n)*expecting 2 positive integers(.|\n)*line= 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Imported q(two_squares);
    writeText(q.folder + "/input/qsection.txt", c.text);
    EXPECT_EXIT(
        {
          q.mesh->readQSections();
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
  Imported q(two_squares);
  // No qsection.txt was written for this fixture, so the read stops.
  EXPECT_EXIT(q.mesh->readQSections(), ::testing::ExitedWithCode(1), "Unable to open file input.qsection.txt");
}

}  // namespace
