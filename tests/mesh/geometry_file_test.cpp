/*
 * Tests the binary geometry file. convertMixed imports a mixed 2dm mesh with a boundary-code file
 * and writes input/geometry.murv. A second mvMesh on the same mvIO rebuilds from that file, either
 * as element objects or as flat tables, and every value and link is compared bit for bit with the
 * imported mesh. The layout test pins the byte offsets of the header, the cell, node and edge
 * records, the connectivity and the trailer of source texts, which ends with its own size. The
 * damage tests corrupt bytes of a good file and expect the process to exit with code 1 and a
 * message.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "meshTestUtil.h"

namespace {

using meshtest::makeFolder;
using meshtest::readText;
using meshtest::writeText;

// Compares bit patterns, so NaN normals match their own copies and 0.0 differs from -0.0, where ==
// would give the opposite on both.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// memcpy reads a field at any offset without alignment requirements, in host byte order; the three
// readers differ only in width and type.
std::uint64_t u64At(const std::string& bytes, std::size_t offset) {
  std::uint64_t v;
  std::memcpy(&v, bytes.data() + offset, 8);
  return v;
}
std::int32_t i32At(const std::string& bytes, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}
double f64At(const std::string& bytes, std::size_t offset) {
  double v;
  std::memcpy(&v, bytes.data() + offset, 8);
  return v;
}

// Imports the mixed mesh (with a boundary-code file) and writes its geometry file.
mvMesh* convertMixed(const std::string& folder, mvIO*& io) {
  // Returns both the mesh and, through io, the mvIO it was built on, each allocated with new for
  // the caller.
  writeText(folder + "/primary_files/mesh.2dm", meshtest::mixedMesh2dm());
  // left wall -2 (nodes 1-5, 5-9), right end -3 (nodes 4-8, 8-12); the rest keeps -1
  writeText(folder + "/primary_files/bc.txt", "4\n1 5 -2\n9 5 -2\n4 8 -3\n8 12 -3\n");
  writeText(folder + "/primary_files/input.conv", "default_bc -1\nmesh_file mesh.2dm\n");
  io = new mvIO(folder);
  mvMesh* mesh = new mvMesh(io);
  mesh->importGeometry("primary_files\\mesh.2dm", "primary_files\\bc.txt", static_cast<std::uint64_t>(-1LL));
  // The two source paths name the texts copied into the file's trailer after the parameter file.
  mesh->writeGeometryFile(mvFile::input_geo_file, mvFile::input_converter_file, "primary_files\\mesh.2dm",
                          "primary_files\\bc.txt");
  return mesh;
}

TEST(GeometryFile, RoundTripKeepsEveryValueAndLink) {
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  mvIO* io = nullptr;
  mvMesh* a = convertMixed(folder, io);
  mvMesh b(io);
  // build returns false when it succeeds.
  ASSERT_FALSE(b.build());

  const auto ca = a->getCellsList(), cb = b.getCellsList();
  const auto na = a->getNodesList(), nb = b.getNodesList();
  const auto ea = a->getEdgeBoundaryList(), eb = b.getEdgeBoundaryList();
  const auto ia = a->getEdgeInternList(), ib = b.getEdgeInternList();
  ASSERT_EQ(ca.size(), 8u);
  ASSERT_EQ(cb.size(), ca.size());
  ASSERT_EQ(nb.size(), na.size());
  ASSERT_EQ(eb.size(), ea.size());
  ASSERT_EQ(ib.size(), ia.size());
  EXPECT_EQ(ea.size(), 10u);

  auto idxs = [](const auto& list) {
    std::vector<std::uint64_t> v;
    for (const auto* p : list) v.push_back(p->getIdx());
    return v;
  };
  for (std::size_t i = 0; i < ca.size(); ++i) {
    const mvCell* x = ca[i];
    const mvCell* y = cb[i];
    // Records come back in index order, so position i holds index i.
    EXPECT_EQ(y->getIdx(), i);
    EXPECT_EQ(y->getSMSIdx(), x->getSMSIdx());
    EXPECT_TRUE(sameBits(y->getArea(), x->getArea()));
    EXPECT_TRUE(sameBits(y->getPerimeter(), x->getPerimeter()));
    EXPECT_TRUE(sameBits(y->getXG(), x->getXG()));
    EXPECT_TRUE(sameBits(y->getYG(), x->getYG()));
    EXPECT_TRUE(sameBits(y->getZBottom(), x->getZBottom()));
    EXPECT_EQ(idxs(y->getNodes()), idxs(x->getNodes()));
    EXPECT_EQ(idxs(y->getEdgesBoundary()), idxs(x->getEdgesBoundary()));
    EXPECT_EQ(idxs(y->getEdgesIntern()), idxs(x->getEdgesIntern()));
    EXPECT_EQ(idxs(y->getNeigh()), idxs(x->getNeigh()));
  }
  for (std::size_t i = 0; i < na.size(); ++i) {
    EXPECT_EQ(nb[i]->getIdx(), i);
    EXPECT_EQ(nb[i]->getSMSIdx(), na[i]->getSMSIdx());
    EXPECT_TRUE(sameBits(nb[i]->getX(), na[i]->getX()));
    EXPECT_TRUE(sameBits(nb[i]->getY(), na[i]->getY()));
    EXPECT_TRUE(sameBits(nb[i]->getZ(), na[i]->getZ()));
    EXPECT_EQ(idxs(nb[i]->getCells()), idxs(na[i]->getCells()));
    // The file restores each node's cell list but leaves its edge and neighbour-node lists empty.
    EXPECT_TRUE(nb[i]->getEdgesBoundary().empty());
    EXPECT_TRUE(nb[i]->getEdgesIntern().empty());
    EXPECT_TRUE(nb[i]->getNeighNodes().empty());
  }
  for (std::size_t i = 0; i < ea.size(); ++i) {
    const mvEdgeBoundary* x = ea[i];
    const mvEdgeBoundary* y = eb[i];
    EXPECT_EQ(y->getIdx(), i);
    EXPECT_EQ(idxs(y->getNodes()), idxs(x->getNodes()));
    EXPECT_EQ(y->getCell()->getIdx(), x->getCell()->getIdx());
    EXPECT_EQ(y->getBCCode(), x->getBCCode());
    for (auto f : {&mvEdgeBoundary::getXM, &mvEdgeBoundary::getYM, &mvEdgeBoundary::getZM, &mvEdgeBoundary::getLength,
                   &mvEdgeBoundary::getNormX, &mvEdgeBoundary::getNormY, &mvEdgeBoundary::getDnorm})
      EXPECT_TRUE(sameBits((y->*f)(), (x->*f)()));
  }
  for (std::size_t i = 0; i < ia.size(); ++i) {
    const mvEdgeIntern* x = ia[i];
    const mvEdgeIntern* y = ib[i];
    EXPECT_EQ(y->getIdx(), i);
    EXPECT_EQ(idxs(y->getNodes()), idxs(x->getNodes()));
    EXPECT_EQ(y->getCelL()->getIdx(), x->getCelL()->getIdx());
    EXPECT_EQ(y->getCelR()->getIdx(), x->getCelR()->getIdx());
    for (auto f : {&mvEdgeIntern::getXM, &mvEdgeIntern::getYM, &mvEdgeIntern::getZM, &mvEdgeIntern::getLength,
                   &mvEdgeIntern::getNormX, &mvEdgeIntern::getNormY, &mvEdgeIntern::getDnorm})
      EXPECT_TRUE(sameBits((y->*f)(), (x->*f)()));
  }
  EXPECT_EQ(b.getBcCodes(), a->getBcCodes());
  ASSERT_EQ(b.getBoundaries().size(), a->getBoundaries().size());
  for (std::size_t g = 0; g < a->getBoundaries().size(); ++g)
    EXPECT_EQ(idxs(b.getBoundaries()[g]), idxs(a->getBoundaries()[g]));
  // The default code -1 comes first, then the codes in the order bc.txt gives them.
  EXPECT_EQ(a->getBcCodes(), (std::vector<std::int32_t>{-1, -2, -3}));
  // No temporary file is left beside the written one.
  EXPECT_FALSE(mvPlatform::exists(folder + "/input/geometry.murv.tmp"));
}

// Read as flat tables, the file gives what its element objects hold, index for index.
TEST(GeometryFile, TablesHoldWhatTheElementsHold) {
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  mvIO* io = nullptr;
  delete convertMixed(folder, io);
  mvMesh e(io), f(io);
  ASSERT_FALSE(e.build());
  // Form::tables fills only the flat tables and leaves the element lists empty; the default form
  // gives elements and a null table pointer.
  ASSERT_FALSE(f.build(mvMesh::Form::tables));
  const mvGeometryTables* t = f.getTables();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(e.getTables(), nullptr);
  EXPECT_TRUE(f.getCellsList().empty() && f.getNodesList().empty() && f.getEdgeInternList().empty());

  const auto cells = e.getCellsList();
  ASSERT_EQ(t->cellCount(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const mvCell* c = cells[i];
    EXPECT_TRUE(sameBits(t->cell_area[i], c->getArea()));
    EXPECT_TRUE(sameBits(t->cell_perimeter[i], c->getPerimeter()));
    EXPECT_TRUE(sameBits(t->cell_xg[i], c->getXG()));
    EXPECT_TRUE(sameBits(t->cell_yg[i], c->getYG()));
    EXPECT_TRUE(sameBits(t->cell_zb[i], c->getZBottom()));
    ASSERT_EQ(t->cell_node_count[i], c->getNodes().size());
    for (std::size_t k = 0; k < c->getNodes().size(); ++k)
      EXPECT_EQ(t->cell_nodes[i * mvGeometryTables::ring_slots + k], c->getNodes()[k]->getIdx());
  }
  const auto nodes = e.getNodesList();
  ASSERT_EQ(t->nodeCount(), nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_TRUE(sameBits(t->node_x[i], nodes[i]->getX()));
    EXPECT_TRUE(sameBits(t->node_y[i], nodes[i]->getY()));
    EXPECT_TRUE(sameBits(t->node_z[i], nodes[i]->getZ()));
  }
  auto sameEdge = [&](const mvGeometryTables::Edges& te, std::size_t i, const auto* x) {
    EXPECT_EQ(te.node_0[i], x->getNodes()[0]->getIdx());
    EXPECT_EQ(te.node_1[i], x->getNodes()[1]->getIdx());
    EXPECT_TRUE(sameBits(te.xm[i], x->getXM()) && sameBits(te.ym[i], x->getYM()) && sameBits(te.zm[i], x->getZM()));
    EXPECT_TRUE(sameBits(te.length[i], x->getLength()) && sameBits(te.dnorm[i], x->getDnorm()));
    EXPECT_TRUE(sameBits(te.norm_x[i], x->getNormX()) && sameBits(te.norm_y[i], x->getNormY()));
  };
  const auto bnd = e.getEdgeBoundaryList();
  ASSERT_EQ(t->bnd.size(), bnd.size());
  for (std::size_t i = 0; i < bnd.size(); ++i) {
    sameEdge(t->bnd, i, bnd[i]);
    EXPECT_EQ(t->bnd_cell[i], bnd[i]->getCell()->getIdx());
    EXPECT_EQ(t->bnd_code[i], bnd[i]->getBCCode());
  }
  const auto in = e.getEdgeInternList();
  ASSERT_EQ(t->in.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    sameEdge(t->in, i, in[i]);
    EXPECT_EQ(t->in_cell_l[i], in[i]->getCelL()->getIdx());
    EXPECT_EQ(t->in_cell_r[i], in[i]->getCelR()->getIdx());
  }
  EXPECT_EQ(f.getBcCodes(), e.getBcCodes());
  const std::vector<std::vector<mvEdgeBoundary*>> boundaries = e.getBoundaries();
  ASSERT_EQ(t->boundaries.size(), boundaries.size());
  for (std::size_t g = 0; g < t->boundaries.size(); ++g) {
    std::vector<std::uint64_t> idx;
    for (const mvEdgeBoundary* x : boundaries[g]) idx.push_back(x->getIdx());
    EXPECT_EQ(t->boundaries[g], idx);
  }
  // io outlives both meshes built on it and is freed last.
  delete io;
}

TEST(GeometryFile, OneTriangleLayout) {
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  writeText(folder + "/primary_files/tri.2dm", "MESH2D\nND 1 0 0 1\nND 2 2 0 2\nND 3 0 2 3\nE3T 7 1 2 3 1\n");
  writeText(folder + "/primary_files/input.conv", "a\nb\n");
  mvIO io(folder);
  mvMesh mesh(&io);
  mesh.importGeometry("primary_files\\tri.2dm", "", static_cast<std::uint64_t>(-1LL));
  mesh.writeGeometryFile(mvFile::input_geo_file, mvFile::input_converter_file, "primary_files\\tri.2dm", "");
  const std::string f = readText(folder + "/input/geometry.murv");

  // The header is 49 bytes: an 8-byte length 1 with the version text, then the counts of cells,
  // boundary edges, internal edges, nodes and boundaries at 9, 17, 25, 33 and 41.
  ASSERT_GE(f.size(), 49u);
  EXPECT_EQ(f.substr(0, 9), std::string("\x01\0\0\0\0\0\0\0"
                                        "2",
                                        9));
  EXPECT_EQ(u64At(f, 9), 1u);   // cells
  EXPECT_EQ(u64At(f, 17), 3u);  // boundary edges
  EXPECT_EQ(u64At(f, 25), 0u);  // internal edges
  EXPECT_EQ(u64At(f, 33), 3u);  // nodes
  EXPECT_EQ(u64At(f, 41), 0u);  // boundaries: none without a boundary-code file
  // cell record
  EXPECT_EQ(u64At(f, 49), 0u);
  // The cell record, 88 bytes from 49, holds index, 2dm element number 7, then its node,
  // boundary-edge, internal-edge and neighbour counts from 16 to 40.
  EXPECT_EQ(u64At(f, 57), 7u);
  EXPECT_EQ(u64At(f, 65), 3u);
  EXPECT_EQ(u64At(f, 73), 3u);
  EXPECT_EQ(u64At(f, 81), 0u);
  EXPECT_EQ(u64At(f, 89), 0u);
  // Area of (0,0), (2,0), (0,2) is 2, the centre y is (0 + 0 + 2) / 3, and the bottom level is the
  // mean of the node levels 1, 2 and 3.
  EXPECT_EQ(f64At(f, 97), 2.0);         // area
  EXPECT_EQ(f64At(f, 121), 2.0 / 3.0);  // centre y
  EXPECT_EQ(f64At(f, 129), 2.0);        // bottom level
  // node records from 137
  for (int n = 0; n < 3; ++n) {
    // Node records are 56 bytes: index, number from the file, x, y and z at 32, then two counts.
    const std::size_t at = 137 + 56 * n;
    EXPECT_EQ(u64At(f, at), static_cast<std::uint64_t>(n));
    EXPECT_EQ(u64At(f, at + 8), static_cast<std::uint64_t>(n + 1));
    EXPECT_EQ(f64At(f, at + 32), n + 1.0);
    EXPECT_EQ(u64At(f, at + 40), 1u);
    EXPECT_EQ(u64At(f, at + 48), 2u);
  }
  // boundary-edge records from 305, 92 bytes each; the code at 80, the cell at 84
  for (int e = 0; e < 3; ++e) {
    const std::size_t at = 305 + 92 * e;
    EXPECT_EQ(u64At(f, at), static_cast<std::uint64_t>(e));
    EXPECT_EQ(i32At(f, at + 80), -1);
    EXPECT_EQ(u64At(f, at + 84), 0u);
  }
  // edge 0 joins nodes 1 and 3 (x = 0): normal (1, 0) into the cell, length 2
  EXPECT_EQ(f64At(f, 305 + 56), 2.0);
  EXPECT_EQ(f64At(f, 305 + 64), 1.0);
  EXPECT_EQ(f64At(f, 305 + 72), 0.0);
  // connectivity: 3 node indices, 3 boundary-edge indices, then each node's cell 0
  const std::size_t conn = 305 + 3 * 92;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(u64At(f, conn + 8 * k), static_cast<std::uint64_t>(k));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(u64At(f, conn + 48 + 8 * k), 0u);
  // trailer: parameter file "a\nb\n" has 3 lines; then the mesh file; then the empty bc block
  const std::size_t trailer = conn + 72;
  EXPECT_EQ(i32At(f, trailer), 3);
  EXPECT_EQ(u64At(f, trailer + 4), 1u);
  EXPECT_EQ(f[trailer + 12], 'a');
  const std::uint64_t size_field = u64At(f, f.size() - 8);
  // The last 8 bytes give the trailer's size without themselves, so file size minus 8 minus that
  // size finds where the trailer starts.
  EXPECT_EQ(size_field, f.size() - 8 - trailer);
  EXPECT_EQ(i32At(f, f.size() - 12), 0);  // empty boundary-code block
}

// The trailer keeps the source lines as the line reader gives them, whatever the line ends.
TEST(GeometryFile, TrailerLinesFollowTheLineReader) {
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  // The mesh text mixes \r, \r\n and \n endings and has no final line end.
  writeText(folder + "/primary_files/tri.2dm", "ND 1 0 0 1\rND 2 2 0 2\r\nND 3 0 2 3\nE3T 7 1 2 3 1");
  writeText(folder + "/primary_files/input.conv",
            "\xEF\xBB\xBF"
            "a\rb\r\n\rc\n");
  mvIO io(folder);
  mvMesh mesh(&io);
  mesh.importGeometry("primary_files\\tri.2dm", "", static_cast<std::uint64_t>(-1LL));
  mesh.writeGeometryFile(mvFile::input_geo_file, mvFile::input_converter_file, "primary_files\\tri.2dm", "");
  const std::string f = readText(folder + "/input/geometry.murv");
  std::size_t at = f.size() - 8 - u64At(f, f.size() - 8);
  // Each block is a 4-byte line count, then per line an 8-byte length and the bytes; at advances
  // past each.
  auto block = [&] {
    std::vector<std::string> lines(static_cast<std::size_t>(i32At(f, at)));
    at += 4;
    for (std::string& line : lines) {
      const std::uint64_t n = u64At(f, at);
      line = f.substr(at + 8, n);
      at += 8 + n;
    }
    return lines;
  };
  // The mark is dropped, \r\n counts as one ending, and the final \n leaves an empty last line.
  EXPECT_EQ(block(), (std::vector<std::string>{"a", "b", "", "c", ""}));
  EXPECT_EQ(block(), (std::vector<std::string>{"ND 1 0 0 1", "ND 2 2 0 2", "ND 3 0 2 3", "E3T 7 1 2 3 1"}));
  // No boundary-code file was given, so the third block has no lines.
  EXPECT_EQ(block(), std::vector<std::string>{});
  EXPECT_EQ(at, f.size() - 8);
}

// Damaged files: each is refused with an error naming the file and exit code 1.
class GeometryFileDamage : public ::testing::Test {
 protected:
  // good keeps the bytes of a valid file for every case to damage.
  void SetUp() override {
    folder = makeFolder(tmp);
    mvIO* io = nullptr;
    convertMixed(folder, io);
    good = readText(folder + "/input/geometry.murv");
  }
  // Refused alike whether read into element objects or into flat tables.
  void expectRefused(const std::string& bytes, const std::string& message = "geometry.murv is truncated or corrupted") {
    writeText(folder + "/input/geometry.murv", bytes);
    // Each form is built in a child process; std::exit(0) after build makes a build that neither
    // fails nor exits miss the expected code 1, and message is matched as a regular expression
    // against the child's error output.
    for (mvMesh::Form form : {mvMesh::Form::elements, mvMesh::Form::tables})
      EXPECT_EXIT(
          {
            mvIO io(folder);
            mvMesh mesh(&io);
            mesh.build(form);
            std::exit(0);
          },
          ::testing::ExitedWithCode(1), message);
  }
  murvtest::TempDir tmp;
  std::string folder;
  std::string good;
};

TEST_F(GeometryFileDamage, TruncatedAnywhere) {
  const std::size_t geometry_end = good.size() - 8 - u64At(good, good.size() - 8);
  // Cuts fall inside the version field, inside and right after the counts, inside the records and
  // one byte before the trailer.
  for (std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(9), std::size_t(40), std::size_t(49),
                          std::size_t(200), geometry_end / 2, geometry_end - 1})
    expectRefused(good.substr(0, cut));
}

TEST_F(GeometryFileDamage, CorruptedFields) {
  struct Case {
    std::size_t offset;
    std::uint64_t value;
  };
  // Boundary edges start after 8 cell records of 88 bytes and 12 node records of 56, the sizes of
  // the mixed mesh.
  const std::size_t bnd0 = 49 + 8 * 88 + 12 * 56;
  const Case cases[] = {
      {0, 1ULL << 40},              // huge version length
      {9, 1ULL << 60},              // cell count the file cannot hold
      {33, 0xFFFFFFFFFFFFFFFFULL},  // node count
      {49 + 16, 1ULL << 50},        // node count of cell 0
      {bnd0 + 8, 12},               // node index one past the list
      {bnd0 + 84, 1000},            // cell index of a boundary edge
      {49 + 88, 5},                 // a cell record carrying another index
      {49 + 16, 5},                 // cell 0 with five nodes
      {49 + 40, 5},                 // cell 0 with five neighbours
  };
  for (const Case& c : cases) {
    std::string bad = good;
    // Each case overwrites 8 bytes at its offset in host byte order.
    std::memcpy(&bad[c.offset], &c.value, 8);
    expectRefused(bad);
  }
}

// Values that pass every size check but disagree with the node coordinates they come from.
TEST_F(GeometryFileDamage, StoredValuesThatDisagreeWithTheNodes) {
  const std::uint64_t nc = u64At(good, 9), nb = u64At(good, 17), nn = u64At(good, 33);
  // Offsets follow the record sizes: 88 per cell, 56 per node, 92 per boundary edge and 96 per
  // internal edge.
  const std::size_t cell0 = 49, cell5 = 49 + 5 * 88, bnd0 = 49 + nc * 88 + nn * 56, bnd3 = bnd0 + 3 * 92;
  const std::size_t int0 = bnd0 + nb * 92, int2 = int0 + 2 * 96;
  struct Case {
    const char* what;
    std::size_t offset;
    double value;
  } cases[] = {
      {"the area of cell 0", cell0 + 48, 2e-314},
      {"the area of cell 5", cell5 + 48, 1.0000001},
      {"the perimeter of cell 5", cell5 + 56, 0.0},
      {"the centre of cell 0", cell0 + 64, 10.0},
      {"the centre of cell 5", cell5 + 72, f64At(good, cell5 + 72) * (1 + 1e-6)},
      {"the midpoint of boundary edge 3", bnd3 + 32, -1.0},
      {"the midpoint of boundary edge 3", bnd3 + 40, 7.0},  // level
      {"the normal distance of boundary edge 0", bnd0 + 48, 1e-300},
      {"the length of boundary edge 3", bnd3 + 56, 1e300},
      {"the normal of boundary edge 3", bnd3 + 64, -f64At(good, bnd3 + 64) + 0.5},
      {"the length of internal edge 2", int2 + 56, 0.0},
      {"the normal of internal edge 2", int2 + 72, std::nan("")},
      {"the normal distance of internal edge 2", int2 + 48, 2e-314},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    std::memcpy(&bad[c.offset], &c.value, 8);
    // If a case's value equalled the stored one the file would stay valid and prove nothing, so
    // the change is checked first.
    ASSERT_NE(bad, good);
    // The message must name the field whose value disagrees; the centre scaled by 1 + 1e-6 shows
    // how close a stored value must match.
    expectRefused(bad, std::string("geometry.murv is truncated or corrupted: ") + c.what);
  }
}

// The trailer of source texts ends with its own size: a cut inside it, or bytes after it.
TEST_F(GeometryFileDamage, TrailerCutOrExtended) {
  const std::size_t geometry_end = good.size() - 8 - u64At(good, good.size() - 8);
  for (std::size_t cut :
       {geometry_end, geometry_end + 5, good.size() / 2 + geometry_end / 2, good.size() - 9, good.size() - 1})
    expectRefused(good.substr(0, cut));
  expectRefused(good + "x");
  std::string wrong = good;
  // Changing one byte of the size field makes it point elsewhere than the trailer's start.
  wrong[wrong.size() - 8] = static_cast<char>(wrong[wrong.size() - 8] + 1);
  expectRefused(wrong);
}

TEST(GeometryFile, UnknownVersionAndMissingFile) {
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  mvIO io(folder);
  // A missing file ends the child process with code 1.
  EXPECT_EXIT(
      {
        mvMesh mesh(&io);
        mesh.build();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "The file does not exist");
  writeText(folder + "/input/geometry.murv", std::string("\x02\0\0\0\0\0\0\0"
                                                         "2b",
                                                         10));
  // A version text of another length and content makes build return true and leave the mesh empty,
  // without exiting.
  mvMesh mesh(&io);
  EXPECT_TRUE(mesh.build());
  EXPECT_TRUE(mesh.getCellsList().empty());
}

}  // namespace
