/*
 * Builds a structured quad mesh as flat arrays and exposes it through model views. make fills the
 * cell tables, then the boundary and internal edge tables, sets the edge counts from them and only
 * then calls buildLists, which reads those counts to derive per-cell edge lists, neighbours and
 * balance factors. mesh() and factors() hand out views over the members, so the grid must outlive
 * them. After editing the edge tables by hand, buildLists must be rerun to keep the derived lists
 * in step.
 */
#ifndef OPTIONS_TEST_GRID_H
#define OPTIONS_TEST_GRID_H

// Flat tables of a rectangular grid of quads (cell (i, j) has index j * nx + i), with the
// per-cell edge lists and neighbours and the mass-balance factors, for driving the divergence-correction
// kernels directly through their views. Boundary edges: west and east of each row, then south
// and north of each column; internal edges: along x row by row, then along y.

#include <cmath>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvModelViews.h"

struct OptionsGrid {
  std::uint64_t cell_nb = 0, edge_bnd_nb = 0, edge_int_nb = 0;
  std::vector<double> cell_area, cell_xg, cell_yg, cell_zb;
  std::vector<mvIndex> edge_bnd_cell;
  std::vector<double> edge_bnd_length, edge_bnd_norm_x, edge_bnd_norm_y;
  std::vector<mvIndex> edge_int_cell_l, edge_int_cell_r;
  std::vector<double> edge_int_length, edge_int_norm_x, edge_int_norm_y;
  // The offsets are compressed per-cell ranges: cell c owns bnd_idx[bnd_off[c]..bnd_off[c+1]), and
  // likewise for int_idx and neighbours, which share int_off.
  std::vector<mvIndex> bnd_off, bnd_idx, int_off, int_idx, neighbours;
  std::vector<double> fact_1_F1, fact_1_F1_L, fact_1_F1_R;
  std::vector<mvIndex> no_index;
  // Empty vectors that fill the final two Mesh slots.
  std::vector<double> no_value;

  mvModelViews::Mesh mesh() const {
    return {cell_nb,         edge_bnd_nb,     edge_int_nb,     cell_area,       cell_xg,         cell_yg,
            cell_zb,         bnd_off,         bnd_idx,         int_off,         int_idx,         neighbours,
            edge_bnd_cell,   edge_bnd_length, edge_bnd_norm_x, edge_bnd_norm_y, edge_int_cell_l, edge_int_cell_r,
            edge_int_length, edge_int_norm_x, edge_int_norm_y, no_value,        no_value};
  }
  // Returns views over the member vectors, which is why this is not const and why the grid must
  // stay alive while they are used.
  mvModelViews::BalanceFactors factors() { return {{fact_1_F1}, {fact_1_F1_L, fact_1_F1_R}}; }

  static OptionsGrid make(int nx, int ny, double dx, double dy) {
    OptionsGrid g;
    g.cell_nb = static_cast<std::uint64_t>(nx) * ny;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        g.cell_area.push_back(dx * dy);
        g.cell_xg.push_back((i + 0.5) * dx);
        g.cell_yg.push_back((j + 0.5) * dy);
        g.cell_zb.push_back(0.0);
      }
    // Row-major index, so id(2, 1) on a 3-wide grid is 5.
    auto id = [nx](int i, int j) { return static_cast<std::uint64_t>(j) * nx + i; };
    auto bnd = [&](std::uint64_t c, double len, double nxv, double nyv) {
      g.edge_bnd_cell.push_back(c);
      g.edge_bnd_length.push_back(len);
      g.edge_bnd_norm_x.push_back(nxv);
      g.edge_bnd_norm_y.push_back(nyv);
    };
    auto in = [&](std::uint64_t l, std::uint64_t r, double len, double nxv, double nyv) {
      g.edge_int_cell_l.push_back(l);
      g.edge_int_cell_r.push_back(r);
      g.edge_int_length.push_back(len);
      g.edge_int_norm_x.push_back(nxv);
      g.edge_int_norm_y.push_back(nyv);
    };
    for (int j = 0; j < ny; ++j) {
      // Boundary normals point into the domain: +x on the west side and -x on the east side.
      bnd(id(0, j), dy, 1, 0);
      bnd(id(nx - 1, j), dy, -1, 0);
    }
    for (int i = 0; i < nx; ++i) {
      bnd(id(i, 0), dx, 0, 1);
      bnd(id(i, ny - 1), dx, 0, -1);
    }
    // Internal normals point from the left cell to the right cell, +x or +y.
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i + 1 < nx; ++i) in(id(i, j), id(i + 1, j), dy, 1, 0);
    for (int j = 0; j + 1 < ny; ++j)
      for (int i = 0; i < nx; ++i) in(id(i, j), id(i, j + 1), dx, 0, 1);
    // The counts must be set before buildLists, which loops over them.
    g.edge_bnd_nb = g.edge_bnd_cell.size();
    g.edge_int_nb = g.edge_int_cell_l.size();
    g.buildLists();
    return g;
  }

  // Per-cell edge lists and mass factors from the edge tables.
  void buildLists() {
    // Each internal edge is listed for both of its cells, so a 2x1 grid gives int_idx {0, 0} and
    // neighbours {1, 0}.
    std::vector<std::vector<std::uint64_t>> b(cell_nb), n(cell_nb);
    for (std::uint64_t e = 0; e < edge_bnd_nb; ++e) b[edge_bnd_cell[e]].push_back(e);
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      n[edge_int_cell_l[e]].push_back(e);
      n[edge_int_cell_r[e]].push_back(e);
    }
    // Offsets start with a leading zero, so there are cell_nb + 1 of them.
    bnd_off.assign(1, 0);
    int_off.assign(1, 0);
    bnd_idx.clear();
    int_idx.clear();
    neighbours.clear();
    for (std::uint64_t c = 0; c < cell_nb; ++c) {
      bnd_idx.insert(bnd_idx.end(), b[c].begin(), b[c].end());
      int_idx.insert(int_idx.end(), n[c].begin(), n[c].end());
      for (std::uint64_t e : n[c])
        neighbours.push_back(edge_int_cell_l[e] == c ? edge_int_cell_r[e] : edge_int_cell_l[e]);
      bnd_off.push_back(bnd_idx.size());
      int_off.push_back(int_idx.size());
    }
    fact_1_F1.resize(edge_bnd_nb);
    for (std::uint64_t e = 0; e < edge_bnd_nb; ++e) fact_1_F1[e] = edge_bnd_length[e] / cell_area[edge_bnd_cell[e]];
    fact_1_F1_L.resize(edge_int_nb);
    fact_1_F1_R.resize(edge_int_nb);
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      // The left factor is negative and the right positive, matching a normal from left to right;
      // on unit cells they are -1 and +1.
      fact_1_F1_L[e] = -edge_int_length[e] / cell_area[edge_int_cell_l[e]];
      fact_1_F1_R[e] = edge_int_length[e] / cell_area[edge_int_cell_r[e]];
    }
  }
};

#endif
