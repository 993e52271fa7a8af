#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/geometry/mvCellOverlap.h"
#include "meshTestUtil.h"

namespace {

using meshtest::makeFolder;
using meshtest::writeText;

const std::uint64_t default_minus_one = static_cast<std::uint64_t>(-1LL);

// Imports the 2dm text; true when the mesh is kept.
void import(const std::string& text) {
  murvtest::TempDir tmp;
  const std::string folder = makeFolder(tmp);
  writeText(folder + "/primary_files/m.2dm", text);
  mvIO io(folder);
  mvMesh mesh(&io);
  mesh.importGeometry("primary_files\\m.2dm", "", default_minus_one);
}

// A 2 x 2 block of unit squares, nodes 1..9 row by row, elements 1..4.
const std::string block =
    "ND 1 0 0 0\nND 2 1 0 0\nND 3 2 0 0\nND 4 0 1 0\nND 5 1 1 0\nND 6 2 1 0\nND 7 0 2 0\nND 8 1 2 0\nND 9 2 2 0\n"
    "E4Q 1 1 2 5 4\nE4Q 2 2 3 6 5\nE4Q 3 4 5 8 7\nE4Q 4 5 6 9 8\n";
const std::string square = "ND 1 0 0 0\nND 2 1 0 0\nND 3 1 1 0\nND 4 0 1 0\n";

TEST(CellOverlap, OverlappingCellsAreRefusedNamingThem) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      // a square drawn inside the block, neither a hole nor embedded
      {"square inside",
       block + "ND 10 0.5 0.5 0\nND 11 1.5 0.5 0\nND 12 1.5 1.5 0\nND 13 0.5 1.5 0\nE4Q 20 10 11 12 13\n",
       "Elements 1 and 20 overlap: node 10 of element 20 lies inside element 1 \n(.|\n)*Elements 4 and 20 overlap: "
       "node 12 of element 20 lies inside element 4 \n(.|\n)*Cells of primary_files.m.2dm cover part of one another"},
      {"cell drawn twice", square + "E3T 1 1 2 3\nE3T 2 3 1 2\n",
       "Elements 1 and 2 cover the same ground: one cell drawn twice .nodes 1 2 3 of element 1, 3 1 2 of element 2."},
      // one curve loop meshed as two surfaces: no boundary side is left
      {"loop meshed twice", square + "E3T 1 1 2 3\nE3T 2 1 3 4\nE3T 3 1 2 4\nE3T 4 2 3 4\n",
       "Elements 1 and 3 overlap: their sides cross .nodes 3 and 1 of element 1, 2 and 4 of element 3."},
      // a quadrilateral whose sides cross into unequal halves
      {"self-crossing quadrilateral", "ND 1 0 0 0\nND 2 3 0 0\nND 3 0 1 0\nND 4 2 3 0\nE4Q 7 1 2 3 4\n",
       "Element 7 has sides that cross one another .nodes 1 2 3 4.: its area is not the ground it covers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          import(c.text);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

// Cells that meet at sides and nodes only are kept, a quadrilateral with a reflex corner among
// them (its convex hull covers its neighbour), at map coordinates.
TEST(CellOverlap, CellsMeetingAtSidesAreKept) {
  import(meshtest::mixedMesh2dm());
  import(
      "ND 1 650000 5400000 0\nND 2 650002 5400000 0\nND 3 650002 5400002 0\nND 4 650001 5400000.5 0\n"
      "ND 5 650000 5400002 0\nE4Q 1 1 2 3 4\nE3T 2 1 4 3\nE3T 3 1 3 5\n");
  SUCCEED();
}

// The search itself on flat arrays: cells of very different sizes, and covers that touch the
// other cell's sides only at nodes.
TEST(CellOverlap, SearchFindsEveryPairOnce) {
  struct Mesh {
    std::vector<double> x, y;
    std::vector<std::uint32_t> rings;
    std::uint32_t node(double px, double py) {
      x.push_back(px);
      y.push_back(py);
      return static_cast<std::uint32_t>(x.size() - 1);
    }
    void cell(std::vector<std::uint32_t> r) {
      r.resize(4, mvCellOverlap::no_node);
      rings.insert(rings.end(), r.begin(), r.end());
    }
    mvCellOverlap::Result find() {
      return mvCellOverlap::find({x.data(), y.data(), rings.data(), rings.size() / 4, 1e-12}, 3);
    }
  };
  // a 40 x 40 grid of unit squares and one square of 20 x 20 over it: 21 x 21 small cells under it
  Mesh fine;
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i) fine.node(i, j);
  for (std::uint32_t j = 0; j < 40; ++j)
    for (std::uint32_t i = 0; i < 40; ++i)
      fine.cell({j * 41 + i, j * 41 + i + 1, (j + 1) * 41 + i + 1, (j + 1) * 41 + i});
  EXPECT_EQ(fine.find().count, 0u);
  Mesh beside = fine;
  beside.cell({beside.node(40, 0), beside.node(60, 0), beside.node(60, 20), beside.node(40, 20)});
  EXPECT_EQ(beside.find().count, 0u);
  fine.cell({fine.node(10.5, 10.5), fine.node(30.5, 10.5), fine.node(30.5, 30.5), fine.node(10.5, 30.5)});
  const mvCellOverlap::Result big = fine.find();
  EXPECT_EQ(big.count, 21u * 21u);
  ASSERT_EQ(big.first.size(), 3u);
  EXPECT_EQ(big.first[0].a, 10u * 40u + 10u);
  EXPECT_EQ(big.first[0].b, 1600u);
  EXPECT_EQ(big.first[0].kind, mvCellOverlap::Kind::node_inside);
  EXPECT_EQ(big.first[1].a, 10u * 40u + 11u);

  // a triangle and the two halves it is cut into, with a node on its side
  Mesh cut;
  const std::uint32_t a = cut.node(0, 0), b = cut.node(2, 0), c = cut.node(0, 2), m = cut.node(1, 0);
  cut.cell({a, b, c});
  cut.cell({a, m, c});
  cut.cell({m, b, c});
  const mvCellOverlap::Result halves = cut.find();
  EXPECT_EQ(halves.count, 2u);
  ASSERT_EQ(halves.first.size(), 2u);
  EXPECT_EQ(halves.first[0].kind, mvCellOverlap::Kind::covers);
}

}  // namespace
