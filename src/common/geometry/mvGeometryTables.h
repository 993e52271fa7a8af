#ifndef MV_GEOMETRY_TABLES_H
#define MV_GEOMETRY_TABLES_H

// The processed geometry file read into flat arrays, without element objects: what the solver
// copies into its own tables, and what it needs besides to check the stored values, locate its
// probes and find its discharge sections. An element's index is its position in the arrays.

#include <cstddef>
#include <cstdint>
#include <vector>

struct mvGeometryTables {
  static constexpr std::size_t ring_slots = 4;
  // A cell's or node's index in the tables: 32 bits, as the flow models hold them, so that the
  // tables are handed over without a copy and the reading peaks lower.
  using Index = std::uint32_t;
  static constexpr std::uint64_t index_count_max = 4294967295;  // 2^32 - 1 cells or nodes

  std::vector<double> cell_area, cell_perimeter, cell_xg, cell_yg, cell_zb;
  std::vector<std::uint8_t> cell_node_count;
  std::vector<Index> cell_nodes;  // ring_slots per cell, counter-clockwise

  std::vector<double> node_x, node_y, node_z;

  // The fields both edge kinds store; an edge runs from node_0 to node_1.
  struct Edges {
    std::vector<Index> node_0, node_1;
    std::vector<double> xm, ym, zm, dnorm, length, norm_x, norm_y;
    std::size_t size() const { return length.size(); }
  };
  Edges bnd, in;
  std::vector<std::int32_t> bnd_code;
  std::vector<Index> bnd_cell;
  std::vector<Index> in_cell_l, in_cell_r;

  std::vector<std::vector<std::uint64_t>> boundaries;  // per boundary code of the mesh: its edges

  std::size_t cellCount() const { return cell_area.size(); }
  std::size_t nodeCount() const { return node_x.size(); }
};

// A point of the flat tables, read as a mesh node is (the shared geometry routines take either).
struct mvGeometryPoint {
  double x = 0.0, y = 0.0, z = 0.0;
  double getX() const { return x; }
  double getY() const { return y; }
  double getZ() const { return z; }
};

#endif
