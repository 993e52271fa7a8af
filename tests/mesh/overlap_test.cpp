#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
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

// Rectangles of 100 m x 0.1 m turned by 45 degrees at map coordinates, `along` x `across`, as a
// 2dm text; elements 1.. row by row, nodes 1.. likewise.
std::string thinMesh2dm(int along, int across, const std::string& more = "") {
  std::ostringstream s;
  s.precision(17);
  const double h = std::sqrt(0.5);
  int id = 1;
  for (int j = 0; j <= across; ++j)
    for (int i = 0; i <= along; ++i)
      s << "ND " << id++ << " " << 650000.0 + h * (100.0 * i - 0.1 * j) << " " << 5400000.0 + h * (100.0 * i + 0.1 * j)
        << " 0\n";
  auto node = [&](int i, int j) { return j * (along + 1) + i + 1; };
  int e = 1;
  for (int j = 0; j < across; ++j)
    for (int i = 0; i < along; ++i)
      s << "E4Q " << e++ << " " << node(i, j) << " " << node(i + 1, j) << " " << node(i + 1, j + 1) << " "
        << node(i, j + 1) << "\n";
  return s.str() + more;
}

// Thin cells lying askew: a mesh of them is kept, a thin cell drawn across them is refused.
TEST(CellOverlap, ThinCellsAskew) {
  import(thinMesh2dm(3, 40));
  // along the diagonal of the block, through elements 1..3 of the first rows: its nodes lie in
  // the middle of elements 62 and 3 of rows 20 and 0
  const double h = std::sqrt(0.5);
  std::ostringstream more;
  more.precision(17);
  more << "ND 1000 " << 650000.0 + h * (50.0 - 2.05) << " " << 5400000.0 + h * (50.0 + 2.05) << " 0\n"
       << "ND 1001 " << 650000.0 + h * (250.0 - 0.05) << " " << 5400000.0 + h * (250.0 + 0.05) << " 0\n"
       << "ND 1002 " << 650000.0 + h * (250.0 - 0.06) << " " << 5400000.0 + h * (250.0 + 0.06) << " 0\n"
       << "E3T 500 1000 1001 1002\n";
  EXPECT_EXIT(
      {
        import(thinMesh2dm(3, 40, more.str()));
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "Elements 3 and 500 overlap: node 1001 of element 500 lies inside element 3");
}

// The search that follows the mesh finds what comparing every two overlapping boxes finds: the
// count and the first pairs with their kinds, on grids whose nodes are moved at random (folds,
// reflex corners, sides that cross), with parts that share no node, holes, thin cells lying
// askew, a second grid over the first with sides on the same lines, and cells inside a larger one.
TEST(CellOverlap, FollowingTheMeshFindsWhatBoxesFind) {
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
  };
  struct Case {
    const char* what;
    double jitter;   // share of a cell that nodes move by
    double stretch;  // cells' aspect ratio
    double angle;    // degrees
    bool triangles;  // quadrilaterals cut in two
    double loose;    // share of the cells with nodes of their own
    double holes;    // share of the cells left out
    double second;   // a second grid over the first, moved across by this share of a cell (< 0: none)
  };
  const Case cases[] = {
      {"straight grid", 0.0, 1.0, 0.0, false, 0.0, 0.0, -1.0},
      {"straight grid twice on the same lines", 0.0, 1.0, 0.0, false, 0.0, 0.0, 0.5},
      {"grid drawn twice, nodes of its own", 0.0, 1.0, 30.0, false, 0.0, 0.0, 0.0},
      {"triangles twice, askew", 0.0, 1.0, 30.0, true, 0.0, 0.1, 0.5},
      {"nodes moved a little", 0.2, 1.0, 10.0, false, 0.0, 0.0, -1.0},
      {"nodes moved into folds", 0.6, 1.0, 0.0, false, 0.0, 0.0, -1.0},
      {"triangles moved into folds, holes", 0.5, 1.0, 45.0, true, 0.0, 0.2, -1.0},
      {"loose cells", 0.3, 1.0, 20.0, true, 0.3, 0.1, -1.0},
      {"thin cells askew", 0.0, 1000.0, 45.0, false, 0.0, 0.0, -1.0},
      {"thin cells askew, folds", 0.45, 1000.0, 45.0, true, 0.1, 0.05, -1.0},
      {"thin cells askew twice", 0.0, 300.0, 60.0, false, 0.0, 0.0, 0.5},
  };
  std::mt19937 random(56);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 6; ++trial) {
      SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial));
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      const double turn = c.angle * std::acos(-1.0) / 180.0, w = 1.0 / c.stretch;
      auto place = [&](double u, double v, double& px, double& py) {
        px = 650000.0 + std::cos(turn) * u - std::sin(turn) * v * w;
        py = 5400000.0 + std::sin(turn) * u + std::cos(turn) * v * w;
      };
      Mesh m;
      const int side = 14;
      for (int grid = 0; grid < (c.second < 0.0 ? 1 : 2); ++grid) {
        const double shift = grid == 0 ? 0.0 : c.second;
        const auto base = static_cast<std::uint32_t>(m.x.size());
        for (int j = 0; j <= side; ++j)
          for (int i = 0; i <= side; ++i) {
            double u = i + shift, v = j;
            if (c.jitter > 0.0 && trial > 0) {
              u += c.jitter * (2.0 * unit(random) - 1.0);
              v += c.jitter * (2.0 * unit(random) - 1.0);
            }
            double px, py;
            place(u, v, px, py);
            m.node(px, py);
          }
        auto at = [&](int i, int j) { return base + static_cast<std::uint32_t>(j * (side + 1) + i); };
        for (int j = 0; j < side; ++j)
          for (int i = 0; i < side; ++i) {
            if (unit(random) < c.holes) continue;
            std::vector<std::uint32_t> r = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            if (unit(random) < c.loose)
              for (std::uint32_t& n : r) n = m.node(m.x[n], m.y[n]);
            if (!c.triangles) {
              m.cell(r);
            } else if (unit(random) < 0.5) {
              m.cell({r[0], r[1], r[2]});
              m.cell({r[0], r[2], r[3]});
            } else {
              m.cell({r[0], r[1], r[3]});
              m.cell({r[1], r[2], r[3]});
            }
          }
      }
      // cells inside a larger one of their own
      if (trial % 2 == 1) {
        std::vector<std::uint32_t> big, small;
        for (const auto& uv :
             {std::make_pair(2.2, 2.2), std::make_pair(6.8, 2.2), std::make_pair(6.8, 6.8), std::make_pair(2.2, 6.8)}) {
          double px, py;
          place(uv.first, uv.second, px, py);
          big.push_back(m.node(px, py));
        }
        m.cell(big);
      }
      const std::size_t cells = m.rings.size() / 4;
      const mvCellOverlap::Cells mesh{m.x.data(), m.y.data(), m.rings.data(), cells, 1e-9 * side};
      const mvCellOverlap::Result got = mvCellOverlap::find(mesh, 5);
      const mvCellOverlap::Result want = mvCellOverlap::findByBoxes(mesh, 5);
      EXPECT_EQ(got.count, want.count);
      ASSERT_EQ(got.first.size(), want.first.size());
      for (std::size_t k = 0; k < got.first.size(); ++k) {
        EXPECT_EQ(got.first[k].a, want.first[k].a);
        EXPECT_EQ(got.first[k].b, want.first[k].b);
        EXPECT_EQ(got.first[k].kind, want.first[k].kind);
      }
      if (c.jitter == 0.0 && c.second < 0.0 && c.holes == 0.0) {
        EXPECT_EQ(got.count, trial % 2 == 1 ? 25u : 0u);
      }
    }
  }
}

}  // namespace
