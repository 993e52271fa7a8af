#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvGeometry.h"
#include "common/geometry/mvNode.h"
#include "common/mvMessage.h"
#include "mapper/mapperTestUtil.h"
#include "models.h"
#include "murvPorosityMapper/mvRasterBuildings.h"

namespace {

using mappertest::Grid;
using mappertest::Mapper;
using V = std::vector<double>;

// Two unit squares side by side: cell 0 = [0,1] x [0,1], cell 1 = [1,2] x [0,1]. Boundary
// edges: 0, 1 the lower sides, 2, 3 the upper sides, 4 the left side, 5 the right side;
// internal edge 0 is x = 1.
const Grid pair;

TEST(CellAndEdgePorosity, HandComputedOnUnitSquares) {
  struct Case {
    const char* what;
    std::string buildings;
    V cells, bnd, in;
    std::uint64_t capped;
  } cases[] = {
      {"a building on half of cell 0: the open internal edge is capped at 0.5",
       "0 0 0.5 0 0.5 1 0 1\n",
       {0.5, 1},
       {0.5, 1, 0.5, 1, 0, 1},
       {0.5},
       1},
      {"a building straddling the internal edge: the open sides are capped at 0.75",
       "0.5 0 1.5 0 1.5 0.5 0.5 0.5\n",
       {0.75, 0.75},
       {0.5, 0.5, 0.75, 0.75, 0.75, 0.75},
       {0.5},
       4},
      {"an L over both cells, listed clockwise: exact areas",
       "0 0 0 1 1 1 1 0.5 2 0.5 2 0\n",
       {0, 0.5},
       {0, 0, 0, 0.5, 0, 0.5},
       {0},
       1},
      {"nothing in reach", "5 5 6 5 6 6\n", {1, 1}, {1, 1, 1, 1, 1, 1}, {1}, 0},
      {"two buildings sharing a wall along half the internal edge: the wall counts once",
       "0.5 0.25 1 0.25 1 0.75 0.5 0.75\n1 0.25 1.5 0.25 1.5 0.75 1 0.75\n",
       {0.75, 0.75},
       {0.75, 0.75, 0.75, 0.75, 0.75, 0.75},
       {0.5},
       6},
  };
  for (const Case& c : cases) {
    Mapper m(pair, "dip", "footprint", c.buildings);
    m.pipeline->computeDIP();
    EXPECT_EQ(m.pipeline->phi_omega, c.cells) << c.what;
    EXPECT_EQ(m.pipeline->phi_gamma_bnd, c.bnd) << c.what;
    EXPECT_EQ(m.pipeline->phi_gamma_int, c.in) << c.what;
    EXPECT_EQ(m.pipeline->capped_edges, c.capped) << c.what;
  }
}

TEST(CellAndEdgePorosity, NegativeOrdinatesAreCoordinates) {
  Grid g = pair;
  g.y0 = -3;
  // Eight values ending with a negative ordinate: four vertices, no height. Nine: a height.
  Mapper m(g, "sp", "footprint", "0 -3 0.5 -3 0.5 -2 0 -2\n1 -3 2 -3 2 -2.5 1 -2.5 -7\n");
  ASSERT_EQ(m.pipeline->footprintCount(), 2u);
  EXPECT_EQ(m.pipeline->buildings_has_height, (std::vector<unsigned char>{0, 1}));
  EXPECT_EQ(m.pipeline->buildings_height[1], 7.0);
  EXPECT_EQ(m.pipeline->topo_list, (V{0, 7}));
  m.pipeline->computeSP();
  EXPECT_EQ(m.pipeline->phi_omega, (V{0.5, 0.5}));
}

TEST(CellAndEdgePorosity, OverlapsAreClampedWithOneWarning) {
  // Two footprints cover cell 0 twice; its sides, covered by both, count once.
  Mapper m(pair, "dip", "footprint", "0 0 1 0 1 1 0 1\n-0.5 -0.5 1 -0.5 1 1.5 -0.5 1.5\n");
  const int warnings = mvMessage::nb_warn;
  m.pipeline->computeDIP();
  EXPECT_EQ(m.pipeline->phi_omega, (V{0, 1}));
  EXPECT_EQ(m.pipeline->clamped_cells, 1u);
  EXPECT_EQ(m.pipeline->clamped_edges, 0u);
  EXPECT_EQ(m.pipeline->phi_gamma_bnd, (V{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(m.pipeline->phi_gamma_int, V{0});
  EXPECT_EQ(mvMessage::nb_warn - warnings, 1);
}

// A block of three houses sharing walls, turned by 0.5 rad, over a grid at map coordinates:
// elements wholly under the block are exactly solid and elements clear of it exactly open,
// although the walls cut cells and edges at any angle, and touching houses are no overlap.
TEST(CellAndEdgePorosity, RoundOffAtMapCoordinatesGivesExactBounds) {
  Grid g;
  g.nx = 9;
  g.ny = 7;
  g.dx = g.dy = 0.7;
  g.x0 = 651234.37;
  g.y0 = 5412345.81;
  const double c = std::cos(0.5), s = std::sin(0.5), ox = g.x0 + 2.9, oy = g.y0 + 0.4;
  auto at = [&](double u, double v, double& x, double& y) { x = ox + c * u - s * v, y = oy + s * u + c * v; };
  std::string houses;
  for (int k = 0; k < 3; ++k) {
    for (const auto& [u, v] : {std::pair{1.1 * k, 0.0}, {1.1 * (k + 1), 0.0}, {1.1 * (k + 1), 3.2}, {1.1 * k, 3.2}}) {
      double x, y;
      at(u, v, x, y);
      char text[64];
      std::snprintf(text, sizeof text, "%.17g %.17g ", x, y);
      houses += text;
    }
    houses += "-5\n";
  }
  double bx[4], by[4];
  at(0, 0, bx[0], by[0]);
  at(3.3, 0, bx[1], by[1]);
  at(3.3, 3.2, bx[2], by[2]);
  at(0, 3.2, bx[3], by[3]);
  auto inside = [&](const mvNode* n) { return mvGeometry::ringContains(bx, by, 4, n->getX(), n->getY()); };
  for (const char* model : {"dip", "ddp"}) {
    Mapper m(g, model, "footprint", houses);
    const bool ddp = murvtest::model(model).porosity_maps == mvPorosityMaps::ddp;
    ddp ? m.pipeline->computeDDP() : m.pipeline->computeDIP();
    const V& cells = ddp ? m.pipeline->phi_omega_ddp : m.pipeline->phi_omega;
    const V& in = ddp ? m.pipeline->phi_gamma_int_ddp : m.pipeline->phi_gamma_int;
    const std::size_t levels = ddp ? 2 : 1;  // ground and 5 m (open everywhere)
    EXPECT_EQ(m.pipeline->clamped_cells + m.pipeline->clamped_edges, 0u) << model;
    int under = 0, clear = 0;
    for (const mvCell* cell : m.mesh->getCellsList()) {
      int corners = 0;
      for (const mvNode* n : cell->getNodes()) corners += inside(n);
      const double phi = cells[cell->getIdx() * levels];
      if (corners == 4) {
        EXPECT_EQ(phi, 0.0) << model << " cell " << cell->getIdx();
        ++under;
      }
      if (phi != 0.0 && phi != 1.0) {
        EXPECT_GT(std::min(phi, 1 - phi), 1e-6) << model << " cell " << cell->getIdx();
      }
      clear += phi == 1.0;
      if (ddp) {
        EXPECT_EQ(cells[cell->getIdx() * levels + 1], 1.0);
      }
    }
    int edges_under = 0;
    for (const mvEdgeIntern* e : m.mesh->getEdgeInternList()) {
      const double phi = in[e->getIdx() * levels];
      if (inside(e->getNodes()[0]) && inside(e->getNodes()[1])) {
        EXPECT_EQ(phi, 0.0) << model;
        ++edges_under;
      }
      if (phi != 0.0 && phi != 1.0) {
        EXPECT_GT(std::min(phi, 1 - phi), 1e-6) << model << " edge " << e->getIdx();
      }
    }
    EXPECT_GT(under, 6) << model;
    EXPECT_GT(edges_under, 10) << model;
    EXPECT_GT(clear, 20) << model;
  }
}

// A block with a courtyard, drawn as one ring with a slit of no width (a keyhole), over a 10 x 10
// grid of unit cells: accepted, the courtyard open, the block and its slit solid.
TEST(CellAndEdgePorosity, CourtyardDrawnAsAKeyhole) {
  Grid g;
  g.nx = g.ny = 10;
  Mapper m(g, "dip", "footprint", "0 0 10 0 10 10 0 10 0 5 3 5 3 7 7 7 7 3 3 3 3 5 0 5 -9\n");
  ASSERT_EQ(m.pipeline->footprintCount(), 1u);
  m.pipeline->computeDIP();
  double covered = 0.0;
  for (const mvCell* c : m.mesh->getCellsList()) {
    const bool yard = c->getXG() > 3 && c->getXG() < 7 && c->getYG() > 3 && c->getYG() < 7;
    EXPECT_EQ(m.pipeline->phi_omega[c->getIdx()], yard ? 1.0 : 0.0) << c->getXG() << " " << c->getYG();
    covered += 1.0 - m.pipeline->phi_omega[c->getIdx()];
  }
  EXPECT_EQ(covered, 84.0);
  for (const mvEdgeIntern* e : m.mesh->getEdgeInternList()) {
    const double xm = e->getXM(), ym = e->getYM();
    const bool yard = xm > 3 && xm < 7 && ym > 3 && ym < 7;
    EXPECT_EQ(m.pipeline->phi_gamma_int[e->getIdx()], yard ? 1.0 : 0.0) << xm << " " << ym;
  }
}

TEST(CellAndEdgePorosity, SliversAreCountedInOneWarning) {
  // A building over cell 0 but a 5 mm strip: the cell, its lower and upper sides and the
  // internal edge (capped at the cell's porosity) are slivers.
  Mapper m(pair, "dip", "footprint", "0 0 0.995 0 0.995 1 0 1\n");
  const int warnings = mvMessage::nb_warn;
  m.pipeline->computeDIP();
  EXPECT_NEAR(m.pipeline->phi_omega[0], 0.005, 1e-12);
  EXPECT_EQ(m.pipeline->sliver_cells, 1u);
  EXPECT_EQ(m.pipeline->sliver_edges, 3u);
  EXPECT_EQ(mvMessage::nb_warn - warnings, 2);  // the cap and the slivers
  Mapper open(pair, "dip", "footprint", "0 0 0.5 0 0.5 1 0 1\n");
  open.pipeline->computeDIP();
  EXPECT_EQ(open.pipeline->sliver_cells + open.pipeline->sliver_edges, 0u);
}

TEST(CellAndEdgePorosity, DdpLevelsCountTallerBuildingsOnly) {
  // One 2 x 2 cell under a building of height 3 on its left half and one of height 6 on its
  // lower right quarter.
  Grid g;
  g.nx = g.ny = 1;
  g.dx = g.dy = 2;
  Mapper m(g, "ddp", "footprint", "0 0 1 0 1 2 0 2 -3\n1 0 2 0 2 1 1 1 -6\n");
  EXPECT_EQ(m.pipeline->topo_list, (V{0, 3, 6}));
  m.pipeline->computeDDP();
  EXPECT_EQ(m.pipeline->phi_omega_ddp, (V{0.25, 0.75, 1}));
  // Lower side, upper side, left side, right side, each at the three levels, capped level by
  // level at the cell's porosity (the upper side is open at level 0, the left side at level 3).
  EXPECT_EQ(m.pipeline->phi_gamma_bnd_ddp, (V{0, 0.5, 1, 0.25, 0.75, 1, 0, 0.75, 1, 0.25, 0.5, 1}));
  EXPECT_EQ(m.pipeline->capped_edges, 3u);
  EXPECT_EQ(m.pipeline->phi_gamma_int_ddp, V{});
  EXPECT_EQ(m.pipeline->cellPorosity(m.mesh->getCellsList()[0], 3.0), 0.75);
}

TEST(CellAndEdgePorosity, RasterPixelsOnCellBorders) {
  // 2 x 2 unit cells under 2 x 2 unit pixels: the lower row of pixels is 5 m tall.
  Grid g;
  g.nx = g.ny = 2;
  Mapper m(g, "ddp", "raster", "0.5 1.5 0\n1.5 1.5 0\n0.5 0.5 5\n1.5 0.5 5\n");
  EXPECT_EQ(m.pipeline->topo_list, (V{0, 5}));
  m.pipeline->computeDDP();
  // Cells row by row from the bottom.
  EXPECT_EQ(m.pipeline->phi_omega_ddp, (V{0, 1, 0, 1, 1, 1, 1, 1}));
  // Internal edges: y = 1 (two, between the rows: the lower pixel is taller, counted whole),
  // then x = 1 (lower: between two tall pixels, counted once; upper: open).
  EXPECT_EQ(m.pipeline->phi_gamma_int_ddp, (V{0, 1, 0, 1, 0, 1, 1, 1}));
}

// Pixels of 0.1 m: their centres, read from decimal text, lie on the grid only to rounding (the
// border x = 2 comes out as 1.9999999999999998). The internal edge x = 2 lies on the border
// between the columns at 1.95 (5 m tall) and 2.05 (3 m tall) over its lower half: that half is
// covered once at levels 0 and 3, none of it at 5.
TEST(CellAndEdgePorosity, RasterBordersOfADecimalGrid) {
  std::string raster;
  char line[64];
  for (int j = 9; j >= 0; --j)
    for (int i = 0; i < 30; ++i) {
      std::snprintf(line, sizeof line, "%.2f %.2f %d\n", 0.05 + 0.1 * i, 0.05 + 0.1 * j,
                    j >= 5    ? 0
                    : i == 19 ? 5
                    : i == 20 ? 3
                              : 0);
      raster += line;
    }
  Grid g;
  g.nx = 3;
  Mapper m(g, "ddp", "raster", raster);
  EXPECT_EQ(m.pipeline->topo_list, (V{0, 3, 5}));
  m.pipeline->computeDDP();
  const auto edges = m.mesh->getEdgeInternList();
  ASSERT_EQ(m.pipeline->phi_gamma_int_ddp.size(), 3 * edges.size());
  int on_border = 0;
  for (const mvEdgeIntern* e : edges) {
    if (e->getNodes()[0]->getX() != 2.0) continue;
    ++on_border;
    const double* phi = &m.pipeline->phi_gamma_int_ddp[3 * e->getIdx()];
    EXPECT_NEAR(phi[0], 0.5, 1e-12);
    EXPECT_NEAR(phi[1], 0.5, 1e-12);
    EXPECT_EQ(phi[2], 1.0);
  }
  EXPECT_EQ(on_border, 1);
}

TEST(RasterBuildings, IndexLookupsAndBoxes) {
  Grid g;
  g.nx = g.ny = 2;
  Mapper m(g, "sp", "raster", "0.5 1.5 1\n1.5 1.5 2\n0.5 0.5 3\n1.5 0.5 4\n");
  const mvRasterBuildings& r = *m.pipeline->raster;
  EXPECT_EQ(r.getY(), (V{0.5, 1.5}));
  EXPECT_EQ(r.getBuildings()[0], (V{3, 4}));  // the row read last comes first
  EXPECT_EQ(r.getTopoList(), (V{1, 2, 3, 4}));
  EXPECT_EQ(r.getIndexX(0.0), 0u);
  EXPECT_EQ(r.getIndexX(1.0), 0u);  // a border belongs to the lower column
  EXPECT_EQ(r.getIndexX(1.0000001), 1u);
  EXPECT_EQ(r.getIndexX(2.0), 1u);
  EXPECT_EQ(r.getBoundingBox(m.mesh->getCellsList()[0]), (std::vector<std::uint64_t>{0, 0, 1, 1}));
  EXPECT_EQ(r.getBoundingBox(m.mesh->getCellsList()[3]), (std::vector<std::uint64_t>{0, 0, 1, 1}));
}

}  // namespace
