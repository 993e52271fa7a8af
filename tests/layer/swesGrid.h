#ifndef SWES_TEST_GRID_H
#define SWES_TEST_GRID_H

// Flat mesh tables of a rectangular grid, for driving the shallow-water kernels on small
// meshes without the geometry file: quads, or each quad split into two triangles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "murvSolver/models/common/mvModelViews.h"

struct SwesGrid {
  std::uint64_t cell_nb = 0, edge_bnd_nb = 0, edge_int_nb = 0;
  std::vector<double> cell_area, cell_xg, cell_yg, cell_zb;
  // neighbours of cell c across its internal edges, in edge order:
  // cell_neighbours[cell_neighbour_offset[c] .. cell_neighbour_offset[c + 1])
  std::vector<mvIndex> cell_neighbour_offset, cell_neighbours;
  std::vector<mvIndex> edge_bnd_cell;
  std::vector<double> edge_bnd_length, edge_bnd_xm, edge_bnd_ym, edge_bnd_norm_x, edge_bnd_norm_y;
  std::vector<int> edge_bnd_side;  // 0 west, 1 east, 2 south, 3 north
  std::vector<mvIndex> edge_int_cell_l, edge_int_cell_r;
  std::vector<double> edge_int_length, edge_int_xm, edge_int_ym, edge_int_norm_x, edge_int_norm_y;
  // edge lists of every cell, as the frame builds them (see finish)
  std::vector<mvIndex> cell_edges_bnd_offset, cell_edges_bnd, cell_edges_int_offset, cell_edges_int;

  // Counts and per-cell lists from the edge tables: call after filling the tables by hand.
  void finish() {
    cell_nb = cell_area.size();
    edge_bnd_nb = edge_bnd_cell.size();
    edge_int_nb = edge_int_cell_l.size();
    cell_xg.resize(cell_nb, 0.0);
    cell_yg.resize(cell_nb, 0.0);
    cell_zb.resize(cell_nb, 0.0);
    edge_int_xm.resize(edge_int_nb, 0.0);
    edge_int_ym.resize(edge_int_nb, 0.0);
    std::vector<std::vector<std::uint64_t>> bnd(cell_nb), in(cell_nb), nb(cell_nb);
    for (std::uint64_t e = 0; e < edge_bnd_nb; ++e) bnd[edge_bnd_cell[e]].push_back(e);
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      in[edge_int_cell_l[e]].push_back(e);
      nb[edge_int_cell_l[e]].push_back(edge_int_cell_r[e]);
      in[edge_int_cell_r[e]].push_back(e);
      nb[edge_int_cell_r[e]].push_back(edge_int_cell_l[e]);
    }
    auto flatten = [](const std::vector<std::vector<std::uint64_t>>& lists, std::vector<mvIndex>& offsets,
                      std::vector<mvIndex>& index) {
      offsets.assign(1, 0);
      index.clear();
      for (const auto& l : lists) {
        index.insert(index.end(), l.begin(), l.end());
        offsets.push_back(index.size());
      }
    };
    flatten(bnd, cell_edges_bnd_offset, cell_edges_bnd);
    flatten(in, cell_edges_int_offset, cell_edges_int);
    flatten(nb, cell_neighbour_offset, cell_neighbours);
  }

  // Turns the whole grid by `angle` (radians) about the origin: centres, midpoints and normals.
  void rotate(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](double& x, double& y) {
      const double x0 = x;
      x = c * x0 - s * y;
      y = s * x0 + c * y;
    };
    for (std::uint64_t i = 0; i < cell_nb; ++i) turn(cell_xg[i], cell_yg[i]);
    for (std::uint64_t e = 0; e < edge_bnd_nb; ++e) {
      turn(edge_bnd_norm_x[e], edge_bnd_norm_y[e]);
      turn(edge_bnd_xm[e], edge_bnd_ym[e]);
    }
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      turn(edge_int_norm_x[e], edge_int_norm_y[e]);
      turn(edge_int_xm[e], edge_int_ym[e]);
    }
  }

  mvModelViews::Mesh mesh() const {
    return {cell_nb,         edge_bnd_nb,
            edge_int_nb,     cell_area,
            cell_xg,         cell_yg,
            cell_zb,         cell_edges_bnd_offset,
            cell_edges_bnd,  cell_edges_int_offset,
            cell_edges_int,  cell_neighbours,
            edge_bnd_cell,   edge_bnd_length,
            edge_bnd_norm_x, edge_bnd_norm_y,
            edge_int_cell_l, edge_int_cell_r,
            edge_int_length, edge_int_norm_x,
            edge_int_norm_y, edge_int_xm,
            edge_int_ym};
  }

  // Bottom given at the nodes; a cell's bottom is the mean of its node levels.
  static SwesGrid make(int nx, int ny, double lx, double ly, bool triangles,
                       const std::function<double(double, double)>& zNode) {
    SwesGrid g;
    const double dx = lx / nx, dy = ly / ny;
    auto X = [&](int i) { return i * dx; };
    auto Y = [&](int j) { return j * dy; };
    // cells: quad (i,j) or its triangles 2*(j*nx+i) (lower right) and +1 (upper left)
    auto addCell = [&](std::vector<std::pair<double, double>> p) {
      double a = 0, xg = 0, yg = 0, zb = 0;
      for (std::size_t k = 0; k < p.size(); ++k) {
        auto& u = p[k];
        auto& v = p[(k + 1) % p.size()];
        a += u.first * v.second - v.first * u.second;
        xg += u.first;
        yg += u.second;
        zb += zNode(u.first, u.second);
      }
      g.cell_area.push_back(std::fabs(a) * 0.5);
      g.cell_xg.push_back(xg / p.size());
      g.cell_yg.push_back(yg / p.size());
      g.cell_zb.push_back(zb / p.size());
    };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        if (!triangles) {
          addCell({{X(i), Y(j)}, {X(i + 1), Y(j)}, {X(i + 1), Y(j + 1)}, {X(i), Y(j + 1)}});
        } else {
          addCell({{X(i), Y(j)}, {X(i + 1), Y(j)}, {X(i + 1), Y(j + 1)}});
          addCell({{X(i), Y(j)}, {X(i + 1), Y(j + 1)}, {X(i), Y(j + 1)}});
        }
      }
    g.cell_nb = g.cell_area.size();
    // the cell beside the west/east/south/north side of quad (i,j)
    auto west = [&](int i, int j) -> std::uint64_t { return triangles ? 2 * (j * nx + i) + 1 : j * nx + i; };
    auto east = [&](int i, int j) -> std::uint64_t { return triangles ? 2 * (j * nx + i) : j * nx + i; };
    auto south = [&](int i, int j) -> std::uint64_t { return triangles ? 2 * (j * nx + i) : j * nx + i; };
    auto north = [&](int i, int j) -> std::uint64_t { return triangles ? 2 * (j * nx + i) + 1 : j * nx + i; };
    auto addInt = [&](std::uint64_t l, std::uint64_t r, double x0, double y0, double x1, double y1) {
      const double len = std::hypot(x1 - x0, y1 - y0);
      double nxv = (y1 - y0) / len, nyv = -(x1 - x0) / len;
      // orient from l to r
      if ((g.cell_xg[r] - g.cell_xg[l]) * nxv + (g.cell_yg[r] - g.cell_yg[l]) * nyv < 0) {
        nxv = -nxv;
        nyv = -nyv;
      }
      g.edge_int_cell_l.push_back(l);
      g.edge_int_cell_r.push_back(r);
      g.edge_int_length.push_back(len);
      g.edge_int_xm.push_back(0.5 * (x0 + x1));
      g.edge_int_ym.push_back(0.5 * (y0 + y1));
      g.edge_int_norm_x.push_back(nxv);
      g.edge_int_norm_y.push_back(nyv);
    };
    auto addBnd = [&](std::uint64_t c, double x0, double y0, double x1, double y1, double nxv, double nyv, int side) {
      g.edge_bnd_cell.push_back(c);
      g.edge_bnd_length.push_back(std::hypot(x1 - x0, y1 - y0));
      g.edge_bnd_xm.push_back(0.5 * (x0 + x1));
      g.edge_bnd_ym.push_back(0.5 * (y0 + y1));
      g.edge_bnd_norm_x.push_back(nxv);
      g.edge_bnd_norm_y.push_back(nyv);
      g.edge_bnd_side.push_back(side);
    };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        if (triangles) addInt(2 * (j * nx + i) + 1, 2 * (j * nx + i), X(i), Y(j), X(i + 1), Y(j + 1));
        if (i + 1 < nx) addInt(east(i, j), west(i + 1, j), X(i + 1), Y(j), X(i + 1), Y(j + 1));
        if (j + 1 < ny) addInt(north(i, j), south(i, j + 1), X(i), Y(j + 1), X(i + 1), Y(j + 1));
      }
    for (int j = 0; j < ny; ++j) addBnd(west(0, j), X(0), Y(j), X(0), Y(j + 1), 1, 0, 0);
    for (int j = 0; j < ny; ++j) addBnd(east(nx - 1, j), X(nx), Y(j), X(nx), Y(j + 1), -1, 0, 1);
    for (int i = 0; i < nx; ++i) addBnd(south(i, 0), X(i), Y(0), X(i + 1), Y(0), 0, 1, 2);
    for (int i = 0; i < nx; ++i) addBnd(north(i, ny - 1), X(i), Y(ny), X(i + 1), Y(ny), 0, -1, 3);
    g.finish();
    return g;
  }
};

// The grid with its internal edges in the order the converter gives a grid of squares (by right
// cell, the edge below a cell before the one beside it), whose rows the balance takes in runs.
inline SwesGrid inConverterOrder(SwesGrid g) {
  std::vector<std::uint64_t> order(g.edge_int_nb);
  for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) order[e] = e;
  std::sort(order.begin(), order.end(), [&g](std::uint64_t a, std::uint64_t b) {
    return std::make_pair(g.edge_int_cell_r[a], g.edge_int_cell_l[a]) <
           std::make_pair(g.edge_int_cell_r[b], g.edge_int_cell_l[b]);
  });
  const auto permute = [&order](auto& v) {
    auto old = v;
    for (std::size_t k = 0; k < order.size(); ++k) v[k] = old[order[k]];
  };
  permute(g.edge_int_cell_l);
  permute(g.edge_int_cell_r);
  for (std::vector<double>* v :
       {&g.edge_int_length, &g.edge_int_xm, &g.edge_int_ym, &g.edge_int_norm_x, &g.edge_int_norm_y})
    permute(*v);
  g.finish();
  return g;
}

#endif
