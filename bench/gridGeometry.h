/*
 * Builds a binary geometry file for a structured rectangle grid in two passes. The first pass
 * lists every side as a boundary or internal edge and, for each cell, the indices of its edges and
 * its neighbours; each node also gets its cells and an edge count. The second pass appends fixed
 * sections to a BinWriter's in-memory buffer: header counts, cell records, node records, boundary
 * edges, internal edges, connectivity lists, then a trailer. The buffer is written to the path
 * only at the end.
 */
#ifndef MURV_BENCH_GRID_GEOMETRY_H
#define MURV_BENCH_GRID_GEOMETRY_H

// Writes the processed geometry file of a structured grid of nx by ny rectangles of dx by dy
// with its lower left corner at (x0, y0): the fixture mesh of the benchmarks and of the zoning
// and mapper tests.
// Cells are numbered row by row from the bottom; boundary edges and internal edges are
// numbered in the order horizontal sides (row by row), then vertical sides (column by column).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace gridgeometry {

class BinWriter {
 public:
  // Each writer copies the value's bytes as they lie in memory, so the file takes the host's byte
  // order.
  void u64(std::uint64_t v) { raw(&v, 8); }
  void f64(double v) { raw(&v, 8); }
  void i32(std::int32_t v) { raw(&v, 4); }
  void raw(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    data.insert(data.end(), c, c + n);
  }
  std::vector<char> data;
};

struct GridEdge {
  std::uint64_t n0, n1;
  double xm, ym, dnorm, length, nx, ny;
  std::uint64_t cell0, cell1;  // cell1 unused on a boundary edge
};

inline bool writeGridGeometry(const std::string& path, std::uint64_t nx, std::uint64_t ny, double dx, double dy,
                              double x0 = 0.0, double y0 = 0.0) {
  const std::uint64_t nc = nx * ny;
  const std::uint64_t nn = (nx + 1) * (ny + 1);
  // Row-major indices. With nx = 2, node(1, 1) = 1 * 3 + 1 = 4 and cell(1, 0) = 1.
  auto node = [&](std::uint64_t i, std::uint64_t j) { return j * (nx + 1) + i; };
  auto cell = [&](std::uint64_t i, std::uint64_t j) { return j * nx + i; };
  std::vector<GridEdge> bnd, itn;
  // Per cell: its boundary and internal edges and its neighbours.
  std::vector<std::vector<std::uint64_t>> cbnd(nc), cint(nc), cneigh(nc);
  // j runs over all ny + 1 lines of nodes. Only rows 0 and ny are boundary sides.
  for (std::uint64_t j = 0; j <= ny; ++j)
    for (std::uint64_t i = 0; i < nx; ++i) {
      const double xm = x0 + (i + 0.5) * dx, ym = y0 + j * dy;
      if (j == 0 || j == ny) {
        const std::uint64_t c = cell(i, j == 0 ? 0 : ny - 1);
        const double sign = j == 0 ? 1.0 : -1.0;  // normal into the cell
        // The normal points into the cell, so a bottom side runs from right to left and a top side
        // from left to right.
        GridEdge e{j == 0 ? node(i + 1, j) : node(i, j),
                   j == 0 ? node(i, j) : node(i + 1, j),
                   xm,
                   ym,
                   0.5 * dy,
                   dx,
                   0.0,
                   sign,
                   c,
                   0};
        // The index is taken before push_back, so it equals the edge's position in bnd.
        cbnd[c].push_back(bnd.size());
        bnd.push_back(e);
      } else {
        const std::uint64_t l = cell(i, j - 1), r = cell(i, j);
        // The normal (0, 1) points from l below to r above. dnorm is dy, the distance between the
        // two centroids, while a boundary side gets half of it.
        GridEdge e{node(i + 1, j), node(i, j), xm, ym, dy, dx, 0.0, 1.0, l, r};
        cint[l].push_back(itn.size());
        cint[r].push_back(itn.size());
        cneigh[l].push_back(r);
        cneigh[r].push_back(l);
        itn.push_back(e);
      }
    }
  // Vertical sides follow all horizontal ones in both lists. With nx = 2 and ny = 1 this gives 6
  // boundary edges and 1 internal edge, the side at i = 1.
  for (std::uint64_t i = 0; i <= nx; ++i)
    for (std::uint64_t j = 0; j < ny; ++j) {
      const double xm = x0 + i * dx, ym = y0 + (j + 0.5) * dy;
      if (i == 0 || i == nx) {
        const std::uint64_t c = cell(i == 0 ? 0 : nx - 1, j);
        const double sign = i == 0 ? 1.0 : -1.0;
        GridEdge e{i == 0 ? node(i, j) : node(i, j + 1),
                   i == 0 ? node(i, j + 1) : node(i, j),
                   xm,
                   ym,
                   0.5 * dx,
                   dy,
                   sign,
                   0.0,
                   c,
                   0};
        cbnd[c].push_back(bnd.size());
        bnd.push_back(e);
      } else {
        const std::uint64_t l = cell(i - 1, j), r = cell(i, j);
        GridEdge e{node(i, j), node(i, j + 1), xm, ym, dx, dy, 1.0, 0.0, l, r};
        cint[l].push_back(itn.size());
        cint[r].push_back(itn.size());
        cneigh[l].push_back(r);
        cneigh[r].push_back(l);
        itn.push_back(e);
      }
    }
  // A node touches up to 4 cells, and each edge counts once at each end node. A corner node ends
  // with 1 cell and 2 edges.
  std::vector<std::vector<std::uint64_t>> ncells(nn);
  std::vector<std::uint64_t> nedges(nn, 0);
  for (std::uint64_t j = 0; j < ny; ++j)
    for (std::uint64_t i = 0; i < nx; ++i)
      for (std::uint64_t n : {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)})
        ncells[n].push_back(cell(i, j));
  for (const GridEdge& e : bnd) ++nedges[e.n0], ++nedges[e.n1];
  for (const GridEdge& e : itn) ++nedges[e.n0], ++nedges[e.n1];

  BinWriter w;
  w.u64(1);
  w.raw("2", 1);
  w.u64(nc);
  w.u64(bnd.size());
  w.u64(itn.size());
  w.u64(nn);
  w.u64(0);
  // Cell records follow the same row-by-row order as cell(), so record k describes cell k.
  for (std::uint64_t j = 0; j < ny; ++j)
    for (std::uint64_t i = 0; i < nx; ++i) {
      const std::uint64_t c = cell(i, j);
      w.u64(c);
      w.u64(c + 1);
      w.u64(4);
      w.u64(cbnd[c].size());
      w.u64(cint[c].size());
      w.u64(cneigh[c].size());
      // These are the area and perimeter of a dx by dy rectangle.
      w.f64(dx * dy);
      w.f64(2 * (dx + dy));
      w.f64(x0 + (i + 0.5) * dx);
      w.f64(y0 + (j + 0.5) * dy);
      w.f64(0.0);
    }
  for (std::uint64_t j = 0; j <= ny; ++j)
    for (std::uint64_t i = 0; i <= nx; ++i) {
      const std::uint64_t n = node(i, j);
      w.u64(n);
      w.u64(n + 1);
      w.f64(x0 + i * dx);
      w.f64(y0 + j * dy);
      w.f64(0.0);
      w.u64(ncells[n].size());
      w.u64(nedges[n]);
    }
  // Fields shared by both edge kinds. A zero follows the midpoint, as one follows the x, y pair in
  // cell and node records.
  auto edgeFields = [&](std::uint64_t idx, const GridEdge& e) {
    w.u64(idx);
    w.u64(e.n0);
    w.u64(e.n1);
    w.f64(e.xm);
    w.f64(e.ym);
    w.f64(0.0);
    w.f64(e.dnorm);
    w.f64(e.length);
    w.f64(e.nx);
    w.f64(e.ny);
  };
  // Boundary and internal edges are indexed separately, each from zero, matching the indices
  // stored in cbnd and cint.
  for (std::uint64_t k = 0; k < bnd.size(); ++k) {
    edgeFields(k, bnd[k]);
    w.i32(0);
    w.u64(bnd[k].cell0);
  }
  for (std::uint64_t k = 0; k < itn.size(); ++k) {
    edgeFields(k, itn[k]);
    w.u64(itn[k].cell0);
    w.u64(itn[k].cell1);
  }
  // The counts in each cell record give the lengths of these lists: 4 nodes counter-clockwise,
  // then boundary edges, internal edges and neighbours.
  for (std::uint64_t j = 0; j < ny; ++j)
    for (std::uint64_t i = 0; i < nx; ++i) {
      const std::uint64_t c = cell(i, j);
      for (std::uint64_t n : {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)}) w.u64(n);
      for (std::uint64_t e : cbnd[c]) w.u64(e);
      for (std::uint64_t e : cint[c]) w.u64(e);
      for (std::uint64_t e : cneigh[c]) w.u64(e);
    }
  // Node-to-cell lists follow in node order, with lengths taken from the node records.
  for (std::uint64_t n = 0; n < nn; ++n)
    for (std::uint64_t c : ncells[n]) w.u64(c);
  for (int b = 0; b < 3; ++b) w.i32(0);
  w.u64(12);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(w.data.data(), static_cast<std::streamsize>(w.data.size()));
  out.close();
  // The result is false when opening or writing fails, for instance when the folder of the path
  // does not exist.
  return !out.fail();
}

}  // namespace gridgeometry

#endif
