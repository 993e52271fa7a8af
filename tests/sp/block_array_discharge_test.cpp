// A steady flow through a block array in the single-porosity model: what the cells store is the
// discharge their edges carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "layer/swesGrid.h"
#include "sp/spGridModel.h"

namespace {

// The length of [a, b] under blocks 8 m long on a 12 m pitch, the first from `first`, `count` of
// them.
double blocked(double a, double b, double first, int count) {
  double length = 0;
  for (int k = 0; k < count; ++k) {
    const double lo = first + 12.0 * k, hi = lo + 8.0;
    length += std::max(0.0, std::min(b, hi) - std::max(a, lo));
  }
  return length;
}

}  // namespace

// A flat channel 180 x 36 m of 6 m cells with an array of 5 x 3 blocks of 8 x 8 m on a 12 m pitch
// (porosity 0.556 over the array; the cells the blocks cover are 2/3 or 8/9 open, or closed), 1
// m2/s let in upstream, the depth held at 1.5 m downstream. Once the flow is steady, the stored
// discharge of every column of cells, the sum of phi q dy, is the discharge its edges carry (the
// sections'), within 10 % (5 % here), inside the array as upstream and downstream of it. (With the
// mass flux through the edge's open fraction alone, min(phi_L, phi_R) q, the columns between the
// blocks stored up to 17 % more than their edges carried.)
TEST(SpBlockArray, ColumnsStoreTheDischargeTheirEdgesCarry) {
  const double dx = 6.0, width = 36.0, inflow = 1.0;
  const SwesGrid grid = SwesGrid::make(30, 6, 180.0, width, false, [](double, double) { return 0.0; });
  SpGridModel m(grid);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double x = grid.cell_xg[c], y = grid.cell_yg[c];
    m.porosity_cell[c] = 1.0 - blocked(x - 3, x + 3, 60.0, 5) / dx * blocked(y - 3, y + 3, 0.0, 3) / dx;
    m.h[c] = 1.5;
  }
  for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e) {
    if (grid.edge_bnd_side[e] == 0) m.setBoundary(e, bcQ, inflow);
    if (grid.edge_bnd_side[e] == 1) m.setBoundary(e, bcH, 1.5);
  }
  m.runUntil(1200.0);
  for (int column = 0; column + 1 < 30; ++column) {
    SCOPED_TRACE(column);
    double stored = 0, section = 0;
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
      if (std::floor(grid.cell_xg[c] / dx) == column) stored += m.porosity_cell[c] * m.q[c] * dx;
    // the section on the column's downstream side
    for (std::uint64_t e = 0; e < grid.edge_int_nb; ++e)
      if (std::fabs(grid.edge_int_xm[e] - (column + 1) * dx) < 1e-9)
        section += m.edge_int_F1[e] * grid.edge_int_length[e] * grid.edge_int_norm_x[e];
    EXPECT_NEAR(section, inflow * width, 0.01 * inflow * width);  // steady
    EXPECT_NEAR(stored, section, 0.1 * section);
  }
}

// A flat channel 300 x 60 m of 6 m cells carrying 90 m3/s through an array of 8 x 5 blocks of 8 x 8
// m on a 12 m pitch (porosity 0.556; across the channel the array is centred, so each column of
// cells is 1/3 or 7/9 open, alternately), the depth held downstream. At 1.5 m the blocks choke the
// flow: it ponds before them, passes the gaps near critical and leaves the last gap as a jet that
// jumps to the tailwater; at 2 m it passes subcritical. Once steady, every column's stored
// discharge, the sum of phi q dy, is its sections' within 10 % (inside the array within 5 %; 9 %
// in the open column after the jump), but for the column a supercritical column runs into, which
// holds the captured jump (there the shallow-water model too stores a fifth more than its edges
// carry, over a sill). (Taking the cells' own levels into the mass flux's level difference, the
// columns of the array stored up to 32 % more than their sections, 42 % at the jump, swinging
// from column to column.)
TEST(SpBlockArray, ChannelThroughTheArrayStoresItsSectionsDischarge) {
  const double dx = 6.0, width = 60.0, discharge = 90.0;
  for (const double tailwater : {1.5, 2.0}) {
    SCOPED_TRACE(tailwater);
    const SwesGrid grid = SwesGrid::make(50, 10, 300.0, width, false, [](double, double) { return 0.0; });
    SpGridModel m(grid);
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
      const double x = grid.cell_xg[c], y = grid.cell_yg[c];
      m.porosity_cell[c] = 1.0 - blocked(x - 3, x + 3, 102.0, 8) / dx * blocked(y - 3, y + 3, 2.0, 5) / dx;
      m.h[c] = tailwater;
    }
    for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e) {
      if (grid.edge_bnd_side[e] == 0) m.setBoundary(e, bcQ, discharge / width);
      if (grid.edge_bnd_side[e] == 1) m.setBoundary(e, bcH, tailwater);
    }
    m.runUntil(2400.0);
    bool supercritical_before = false;
    int jumps = 0;
    for (int column = 0; column + 1 < 50; ++column) {
      SCOPED_TRACE(column);
      double stored = 0, section = 0, froude = 0;
      for (std::uint64_t c = 0; c < grid.cell_nb; ++c)
        if (std::floor(grid.cell_xg[c] / dx) == column) {
          stored += m.porosity_cell[c] * m.q[c] * dx;
          froude = std::max(froude, std::fabs(m.q[c]) / m.h[c] / std::sqrt(9.81 * m.h[c]));
        }
      for (std::uint64_t e = 0; e < grid.edge_int_nb; ++e)
        if (std::fabs(grid.edge_int_xm[e] - (column + 1) * dx) < 1e-9)
          section += m.edge_int_F1[e] * grid.edge_int_length[e] * grid.edge_int_norm_x[e];
      EXPECT_NEAR(section, discharge, 0.01 * discharge);  // steady
      if (supercritical_before) ++jumps;
      else
        EXPECT_NEAR(stored, section, 0.1 * section);
      supercritical_before = froude > 1.0;
    }
    EXPECT_LE(jumps, tailwater < 2.0 ? 2 : 0);
  }
}

// A channel 10 x 1 m fed 0.1 m2/s, 0.8 open but for two slivers 1e-4 open (a building corner's):
// the flow chokes at the slivers, each passing what critical flow carries through its opening,
// and no sliver stands above the water before it. (Carrying the open cell's phi q unbounded into
// a sliver filled its tiny storage 2 to 4 m deep within 4 s, above water 0.25 m deep.)
TEST(SpBlockArray, NearlyClosedCellsChokeTheFlowAndAreNotFilledAboveIt) {
  const SwesGrid grid = SwesGrid::make(40, 1, 10.0, 1.0, false, [](double, double) { return 0.0; });
  SpGridModel m(grid);
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) m.porosity_cell[c] = (c == 10 || c == 30) ? 1e-4 : 0.8;
  for (std::uint64_t e = 0; e < grid.edge_bnd_nb; ++e)
    if (grid.edge_bnd_side[e] == 0) m.setBoundary(e, bcQ, 0.1);
  const double v0 = m.volume();
  m.runUntil(4.0);
  EXPECT_NEAR(m.volume(), v0 + 0.1 * 1.0 * 4.0, 1e-9);
  double upstream = 0;
  for (std::uint64_t c = 0; c < 10; ++c) upstream = std::max(upstream, m.h[c]);
  EXPECT_GT(upstream, 0.2);  // the water ponds before the first sliver
  for (std::uint64_t c : {10, 30}) EXPECT_LE(m.h[c], upstream) << c;
}
