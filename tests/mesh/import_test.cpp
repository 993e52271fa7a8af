#include <gtest/gtest.h>

#include "common/mvMessage.h"
#include "meshTestUtil.h"

namespace {

using meshtest::makeFolder;
using meshtest::writeText;

const std::uint64_t default_minus_one = static_cast<std::uint64_t>(-1LL);

// A folder holding the given 2dm text (and boundary-code text when not empty), imported.
struct Imported {
  murvtest::TempDir tmp;
  std::string folder;
  mvIO* io;
  mvMesh* mesh;
  Imported(const std::string& mesh2dm, const std::string& bc = "", bool has_bc = false) {
    folder = makeFolder(tmp);
    writeText(folder + "/primary_files/m.2dm", mesh2dm);
    if (has_bc) writeText(folder + "/primary_files/bc.txt", bc);
    io = new mvIO(folder);
    mesh = new mvMesh(io);
    mesh->importGeometry("primary_files\\m.2dm", has_bc ? "primary_files\\bc.txt" : "", default_minus_one);
  }
};

std::vector<std::uint64_t> smsPair(const mvEdgeBoundary::NodeList& nodes) {
  std::uint64_t a = nodes[0]->getSMSIdx(), b = nodes[1]->getSMSIdx();
  return a < b ? std::vector<std::uint64_t>{a, b} : std::vector<std::uint64_t>{b, a};
}

const char* const two_triangles =
    "MESH2D\nND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nE3T 1 1 2 3 1\nE3T 2 1 3 4 1\n";
const char* const one_quad = "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nE4Q 1 1 2 3 4 1\n";

TEST(Import, TwoTrianglesAreNumberedFromTheLowerNode) {
  Imported m(two_triangles);
  const auto bnd = m.mesh->getEdgeBoundaryList();
  const auto in = m.mesh->getEdgeInternList();
  ASSERT_EQ(in.size(), 1u);
  ASSERT_EQ(bnd.size(), 4u);
  EXPECT_EQ(smsPair(in[0]->getNodes()), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(in[0]->getCelL()->getIdx(), 0u);
  EXPECT_EQ(in[0]->getCelR()->getIdx(), 1u);
  const std::vector<std::vector<std::uint64_t>> expected = {{1, 2}, {1, 4}, {2, 3}, {3, 4}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(smsPair(bnd[k]->getNodes()), expected[k]) << "boundary edge " << k;
    EXPECT_EQ(bnd[k]->getBCCode(), -1);
    // every normal points into its cell
    const mvCell* c = bnd[k]->getCell();
    EXPECT_GE((c->getXG() - bnd[k]->getXM()) * bnd[k]->getNormX() + (c->getYG() - bnd[k]->getYM()) * bnd[k]->getNormY(),
              0.0);
  }
  // no boundary-code file: no boundaries at all
  EXPECT_TRUE(m.mesh->getBcCodes().empty());
  EXPECT_TRUE(m.mesh->getBoundaries().empty());
  // the cells list their boundary edges and the shared one
  const auto cells = m.mesh->getCellsList();
  EXPECT_EQ(cells[0]->getEdgesBoundary().size(), 2u);
  EXPECT_EQ(cells[0]->getNeigh().toVector(), std::vector<mvCell*>{cells[1]});
}

TEST(Import, QuadAndReaderDetails) {
  Imported quad(one_quad);
  EXPECT_EQ(quad.mesh->getEdgeBoundaryList().size(), 4u);
  EXPECT_TRUE(quad.mesh->getEdgeInternList().empty());

  // Late nodes, a last line without line end, MESH2D on a later line, an unknown card, an empty
  // line, a card after a blank and a node no element uses.
  const int warnings = mvMessage::nb_warn;
  Imported m(
      "E3T 5 10 20 30 1\nMESH2D\nNS 1 2 3\n\n ND 1 0 0 0\nND 10 0 0 1\nND 20 2 0 2\nND 99 7 7 7\n"
      "ND 30 0 2 3");
  EXPECT_EQ(mvMessage::nb_warn, warnings + 3);
  const auto nodes = m.mesh->getNodesList();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[3]->getSMSIdx(), 30u);
  const auto cells = m.mesh->getCellsList();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0]->getSMSIdx(), 5u);
  EXPECT_EQ(cells[0]->getNodes()[0], nodes[0]);
  EXPECT_TRUE(nodes[2]->getCells().empty());
  EXPECT_DOUBLE_EQ(cells[0]->getZBottom(), 2.0);
}

// A mesh as a generator writes it: its name, material count and the blocks of parameter and
// boundary-condition definitions carry no mesh data and pass without a warning each; a node
// string among them is still warned of, and the cards after the blocks are read.
TEST(Import, GeneratorHeaderAndTrailerCardsPassWithoutWarnings) {
  const int warnings = mvMessage::nb_warn;
  Imported m(
      "MESH2D\nMESHNAME \"valley\"\nNUM_MATERIALS_PER_ELEM 1\nND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\n"
      "E3T 1 1 2 3 1\nNS 1 2 -3\nBEGPARAMDEF\nGM \"Mesh\"\nSI 0\nDY 0\nTU \"\"\nTD 0 0\nNUME 3\nBCPGC 0\n"
      "BEDISP 0 0 0 0 1 0 1 0 0 0 0 1\nBEFONT 0 2\nENDPARAMDEF\nBEG2DMBC\nMAT 1 \"material 01\"\nEND2DMBC\n"
      "ND 4 0 1 0\nE3T 2 1 3 4 1\nE6T 3 1 2 3 4 5 6 1\n");
  EXPECT_EQ(mvMessage::nb_warn, warnings + 2);  // the node string and the six-node element
  EXPECT_EQ(m.mesh->getCellsList().size(), 2u);
  EXPECT_EQ(m.mesh->getNodesList().size(), 4u);
}

// Cells of little area that are still cells: a sliver 1 mm wide among map coordinates, and a
// quadrilateral with three nodes on one line.
TEST(Import, ThinCellsAreKept) {
  Imported m(
      "ND 1 650950.1 5412150.3 0\nND 2 650960.1 5412150.3 0\nND 3 650955.1 5412150.301 0\n"
      "ND 4 0 0 0\nND 5 1 0 0\nND 6 2 0 0\nND 7 1 1 0\nE3T 1 1 2 3\nE4Q 2 4 5 6 7\n");
  const auto cells = m.mesh->getCellsList();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NEAR(cells[0]->getArea(), 0.005, 1e-6);
  EXPECT_DOUBLE_EQ(cells[1]->getArea(), 1.0);
}

// Nodes at one place under two identifiers: told once, with the first pairs in file order, as
// long as no two cells meet along a side through them (here they touch at a corner, and one
// such node is used by no cell).
TEST(Import, NodesSharingAPlaceAreToldOnce) {
  const int warnings = mvMessage::nb_warn;
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  writeText(folder + "/primary_files/m.2dm",
            "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 2 1 0\nND 5 2 2 0\nND 6 1 1 0.5\nND 7 0 0 0\n"
            "E3T 1 1 2 3\nE3T 2 6 4 5\n");
  std::string log;
  {
    testing::internal::CaptureStderr();
    mvIO io(folder);
    mvMesh mesh(&io);
    mesh.importGeometry("primary_files\\m.2dm", "", default_minus_one);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(mesh.getCellsList().size(), 2u);
    EXPECT_EQ(mesh.getEdgeBoundaryList().size(), 6u);
  }
  EXPECT_EQ(mvMessage::nb_warn, warnings + 1);
  EXPECT_NE(log.find("2 node(s) of primary_files\\m.2dm lie at the place of another node under another identifier, "
                     "and cells join only through shared identifiers; first pairs of identifiers: (3, 6) (1, 7)"),
            std::string::npos)
      << log;
}

// Parts that touch at a point only are kept: a corner through nodes a few units of their 12th
// digit apart (told as at one place), and a corner on the middle of another part's side.
TEST(Import, PartsTouchingAtAPointAreKept) {
  const int warnings = mvMessage::nb_warn;
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  writeText(folder + "/primary_files/m.2dm",
            "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nND 5 1.000000000001 1 0\nND 6 2 1 0\nND 7 2 2 0\n"
            "ND 8 0.5 0 0\nND 9 0.7 -1 0\nND 10 0.3 -1 0\nE4Q 1 1 2 3 4\nE3T 2 5 6 7\nE3T 3 8 10 9\n");
  std::string log;
  {
    testing::internal::CaptureStderr();
    mvIO io(folder);
    mvMesh mesh(&io);
    mesh.importGeometry("primary_files\\m.2dm", "", default_minus_one);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(mesh.getCellsList().size(), 3u);
    EXPECT_EQ(mesh.getEdgeBoundaryList().size(), 10u);
  }
  EXPECT_EQ(mvMessage::nb_warn, warnings + 1);
  EXPECT_NE(log.find("1 node(s) of primary_files\\m.2dm lie at the place of another node under another identifier"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("nodes less than 3e-09 m apart are taken as at one place"), std::string::npos) << log;
}

TEST(Import, BadMeshesAreRefusedNamingTheLineOrElement) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string nodes = "ND 1 0 0 0\nND 2 1 0 0\nND 3 0 1 0\nND 4 0 -1 0\nND 5 1 1 0\n";
  const Case cases[] = {
      {"side of three cells", nodes + "E3T 1 1 2 3\nE3T 2 1 2 4\nE3T 3 1 2 5\n",
       "Element 3 shares the side between nodes 1 and 2 with more than one other element"},
      {"repeated node", nodes + "E4Q 7 1 2 5 2\n", "Element 7 uses node 2 more than once"},
      {"zero-length side", "ND 1 0 0 0\nND 2 0 0 1\nND 3 1 1 0\nE3T 4 1 2 3\n",
       "Element 4 has a side of zero length between nodes 1 and 2"},
      {"node id beyond 32 bits", "ND 4294967297 0 0 0\n", "Line 1 is misformatted: format conversion failed"},
      {"node reference beyond 32 bits", nodes + "E3T 1 1 2 4294967299\n",
       "Line 6 is misformatted: format conversion failed"},
      {"short node card", "MESH2D\nND 1 0 0\n", "Line 2 is misformatted: format conversion failed"},
      {"short element card", nodes + "E4Q 1 1 2 3\n", "Line 6 is misformatted: format conversion failed"},
      {"coordinate not a number", "ND 1 x 0 0\n", "Line 1 is misformatted: format conversion failed"},
      // a typo is not read as the number it begins with
      {"coordinate with a typo", "MESH2D\nND 1 1.5 2O 0\n",
       "value '2O' is not a number(.|\n)*Line 2 is misformatted: format conversion failed \n.*in file "
       "primary_files.m.2dm : ND 1 1.5 2O 0"},
      {"element node with a typo", nodes + "E3T 1 1 2 3x 1\n",
       "'3x' is not a whole number(.|\n)*Line 6 is misformatted"},
      {"negative node id", "ND -1 0 0 0\n", "'-1' is not a whole number of 0 or more(.|\n)*Line 1 is misformatted"},
      {"coordinate nan", "MESH2D\nND 1 nan 0 0\n", "Line 2 is misformatted: format conversion failed"},
      {"coordinate -inf", "ND 1 0 -inf 0\n", "Line 1 is misformatted: format conversion failed"},
      {"level infinity", nodes + "ND 6 0 0 INFINITY\n", "Line 6 is misformatted: format conversion failed"},
      {"level NaN", "ND 1 0 0 NaN\n", "Line 1 is misformatted: format conversion failed"},
      {"unknown node", nodes + "E3T 1 1 2 9\n", "Node 9 for cell 1 does not exist"},
      // elements would take one of the two nodes and leave the other aside
      {"node identifier given twice", "MESH2D\nND 1 0 0 0\nND 2 1 0 0\nND 3 0 1 0\nND 2 1 0.5 0\nE3T 1 1 2 3\n",
       "Node 2 is given twice in file primary_files.m.2dm : at line 3 and at line 5"},
      // cells without area: collinear nodes (also at map coordinates, where the decimal places are
      // not exactly on one line in binary) and a quadrilateral crossing into two equal halves
      {"collinear triangle", nodes + "E3T 8 1 2 5\nND 6 2 0 0\nE3T 9 1 2 6\n",
       "Element 9 has no area: its nodes 1 2 6 lie on one line, or its sides cross"},
      {"collinear at map coordinates",
       "ND 1 650950.1 5412150.3 0\nND 2 650950.2 5412150.4 0\nND 3 650950.3 5412150.5 0\nE3T 4 1 2 3\n",
       "Element 4 has no area(.|\n)*solver cannot compute a cell without area"},
      {"bow-tie quadrilateral", nodes + "E4Q 3 1 5 2 3\n", "Element 3 has no area: its nodes 1 5 2 3"},
      // two cells along one side, each with its own nodes there: a wall nobody drew
      {"stitched seam",
       "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nND 5 1 0 0\nND 6 2 0 0\nND 7 2 1 0\nND 8 1 1 0\n"
       "E4Q 10 1 2 3 4\nE4Q 11 5 6 7 8\n",
       "node.s. of primary_files.m.2dm lie at the place of another node(.|\n)*Elements 10 and 11 meet along a side "
       "whose nodes carry other identifiers in each .nodes 2 and 3 of element 10, 5 and 8 of element 11 .: no "
       "water could cross that side"},
      // the same with the copies a few units of their 12th digit apart, as a mesh generator writes
      // the nodes of a line meshed once for each of two surfaces
      {"seam of near copies",
       "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nND 5 1.000000000004162 0 0\nND 6 2 0 0\nND 7 2 1 0\n"
       "ND 8 1 0.9999999999947763 0\nE4Q 10 1 2 3 4\nE4Q 11 5 6 7 8\n",
       "Elements 10 and 11 meet along a side whose nodes carry other identifiers in each .nodes 2 and 3 of element 10, "
       "5 and 8 of element 11 ."},
      // a side whose nodes lie closer than the coordinates of this mesh resolve
      {"side of near-zero length", "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1e-12 0\nE3T 4 1 2 3\n",
       "Element 4 has a side of zero length between nodes 2 and 3 \n.*they lie 1e-12 m apart"},
      // two parts meshed apart along x = 1, at 2 m and at 1 m, sharing their end nodes: the
      // left side lies on the two right ones
      {"seam of other nodes on each side",
       "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 2 0\nND 4 0 2 0\nND 5 1 1 0\nND 6 2 0 0\nND 7 2 1 0\nND 8 2 2 0\n"
       "E4Q 10 1 2 3 4\nE4Q 11 2 6 7 5\nE4Q 12 5 7 8 3\n",
       "Elements 10 and 11 have boundary sides that lie on one another .nodes 2 and 3 of element 10, 2 and 5 of "
       "element 11.: no water could cross there(.|\n)*Elements 10 and 12 have boundary sides that lie on one "
       "another(.|\n)*Two parts of primary_files.m.2dm meet there without sharing their nodes"},
      // the same along a curved line: the sides of each part are chords that cross those of the other
      {"sides that cross",
       "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nND 5 1.05 0 0\nND 6 2 0 0\nND 7 2 1 0\n"
       "ND 8 0.95 1.1 0\nE4Q 10 1 2 3 4\nE4Q 11 5 6 7 8\n",
       "Elements 10 and 11 have boundary sides that cross .nodes 2 and 3 of element 10, 5 and 8 of element 11.: "
       "their cells overlap"},
      {"seam through one shared node",
       "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\nND 6 2 0 0\nND 7 2 1 0\nND 8 1 1 0\n"
       "E4Q 10 1 2 3 4\nE4Q 11 2 6 7 8\n",
       "Elements 10 and 11 meet along a side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    murvtest::TempDir tmp;
    const std::string folder = makeFolder(tmp);
    writeText(folder + "/primary_files/m.2dm", c.text);
    EXPECT_EXIT(
        {
          mvIO io(folder);
          mvMesh mesh(&io);
          mesh.importGeometry("primary_files\\m.2dm", "", default_minus_one);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  EXPECT_EXIT(
      {
        mvIO io(folder);
        mvMesh mesh(&io);
        mesh.importGeometry("primary_files\\none.2dm", "", default_minus_one);
      },
      ::testing::ExitedWithCode(1), "Could not open file");
  // a folder is no mesh file
  EXPECT_EXIT(
      {
        mvIO io(folder);
        mvMesh mesh(&io);
        mesh.importGeometry("primary_files", "", default_minus_one);
      },
      ::testing::ExitedWithCode(1), "Could not open file");
}

TEST(BoundaryCodes, GroupedByFirstEdge) {
  // one quad: boundary edges 0..3 join {1,4}, {1,2}, {2,3}, {3,4}
  Imported m(one_quad, "2 lines follow\n2 3 -2\n4 1 -3\n", true);
  EXPECT_EQ(m.mesh->getBcCodes(), (std::vector<std::int32_t>{-3, -1, -2}));
  const auto groups = m.mesh->getBoundaries();
  ASSERT_EQ(groups.size(), 3u);
  auto idx = [](const std::vector<mvEdgeBoundary*>& g) {
    std::vector<std::uint64_t> v;
    for (auto* e : g) v.push_back(e->getIdx());
    return v;
  };
  EXPECT_EQ(idx(groups[0]), (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(idx(groups[1]), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(idx(groups[2]), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(m.mesh->getEdgeBoundaryList()[2]->getBCCode(), -2);

  Imported none(one_quad, "0\n", true);
  EXPECT_EQ(none.mesh->getBcCodes(), (std::vector<std::int32_t>{-1}));
  EXPECT_EQ(none.mesh->getBoundaries()[0].size(), 4u);
}

// A wall drawn on purpose, as gmsh's Crack plugin draws one: the node in the middle of the line
// x = 1 from y = 1 to y = 3 is doubled (8 for the cells on the left, 16 for those on the right),
// its ends are shared. It is kept where the boundary-code file gives every side of it a code.
TEST(BoundaryCodes, AWallDrawnOnPurposeIsKeptWhereEverySideCarriesACode) {
  std::string mesh;
  for (int j = 0, id = 1; j <= 4; ++j)
    for (int i = 0; i <= 2; ++i)
      mesh += "ND " + std::to_string(id++) + " " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
  mesh += "ND 16 1 2 0\n";
  auto node = [](int i, int j) { return j * 3 + i + 1; };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 2; ++i) {
      int ring[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
      if (i == 1)
        for (int& n : ring) n = n == 8 ? 16 : n;
      mesh += "E4Q " + std::to_string(j * 2 + i + 1);
      for (int n : ring) mesh += " " + std::to_string(n);
      mesh += "\n";
    }
  const std::string wall = "5 8 -5\n8 11 -5\n5 16 -5\n16 11 -5\n";
  Imported m(mesh, "5\n" + wall + "1 2 -3\n", true);
  std::size_t walled = 0;
  for (const mvEdgeBoundary* e : m.mesh->getEdgeBoundaryList()) walled += e->getBCCode() == -5;
  EXPECT_EQ(walled, 4u);
  EXPECT_EQ(m.mesh->getCellsList().size(), 8u);

  const char* const refused[] = {"", "3\n5 8 -5\n8 11 -5\n5 16 -5\n"};
  for (const char* bc : refused) {
    SCOPED_TRACE(bc);
    murvtest::TempDir tmp;
    const std::string folder = makeFolder(tmp);
    writeText(folder + "/primary_files/m.2dm", mesh);
    writeText(folder + "/primary_files/bc.txt", bc);
    EXPECT_EXIT(
        {
          mvIO io(folder);
          mvMesh mesh(&io);
          mesh.importGeometry("primary_files\\m.2dm", *bc ? "primary_files\\bc.txt" : "", default_minus_one);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "Elements 5 and 6 meet along a side whose nodes carry other identifiers in each(.|\n)*To draw a wall there on "
        "purpose .sides at one place, as gmsh's Crack plugin makes them., give every side of it a code in the "
        "boundary-code file .key bc_file of primary_files.input.conv.");
  }
}

TEST(BoundaryCodes, BadFilesAreRefused) {
  struct Case {
    const char* mesh;
    const char* bc;
    const char* message;
  };
  const Case cases[] = {
      {one_quad, "2\n1 2 -2\n2 1 -2\n", "No boundary edge found with nodes 2 and 1 \t.at line 3 "},
      {two_triangles, "1\n1 3 -2\n", "No boundary edge found with nodes 1 and 3 \t.at line 2 "},
      {one_quad, "1\n5 6 -2\n", "User defined boundaries .in primary_files.bc.txt . does not correspond"},
      {one_quad, "2\n1 2 -2\n2 3 0\n", "line 3 is misformatted : expecting 2 positive integers .nodes id. and a 1"},
      {one_quad, "1\n 1 2 -2\n", "line 2 is misformatted : expecting 2 positive integers .nodes id. and and"},
      {one_quad, "3\n1 2 -2\n2 3 -2\n",
       "line 1 of file primary_files.bc.txt announces 3 code lines, but the file ends after 2 of them, at line 3"},
      {one_quad, "2\n1 2 -2\n\n",
       "line 3 is misformatted : expecting 2 positive integers .nodes id. and and(.|\n)*"
       "in file primary_files.bc.txt"},
      {one_quad, "1\n1 2 -2 7\n", "line 2 is misformatted : expecting 2 positive integers .nodes id. and and"},
      {one_quad, "1\nx 2 -2\n", "line 2 is misformatted : expecting 2 positive integers .nodes id. and a 1"},
      // a typo is not read as the number it begins with
      {one_quad, "1\n1 2 -2O\n",
       "'-2O' is not a whole number(.|\n)*line 2 is misformatted(.|\n)*in file primary_files.bc.txt"},
      {one_quad, "1\n1 -2 -2\n", "'-2' is not a whole number of 0 or more(.|\n)*line 2 is misformatted"},
      {one_quad, "1O\n1 2 -2\n",
       "'1O' is not a whole number(.|\n)*expecting a positive integer(.|\n)*in line 1 of file"},
      {one_quad, "lines\n", "line is misformatted: expecting a positive integer .nb of lines to read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bc);
    murvtest::TempDir tmp;
    const std::string folder = makeFolder(tmp);
    writeText(folder + "/primary_files/m.2dm", c.mesh);
    writeText(folder + "/primary_files/bc.txt", c.bc);
    EXPECT_EXIT(
        {
          mvIO io(folder);
          mvMesh mesh(&io);
          mesh.importGeometry("primary_files\\m.2dm", "primary_files\\bc.txt", default_minus_one);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
