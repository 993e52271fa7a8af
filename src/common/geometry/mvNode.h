#ifndef MV_NODE_H
#define MV_NODE_H

#include <cstdint>
#include <initializer_list>
#include <vector>

class mvCell;
class mvEdgeBoundary;
class mvEdgeIntern;

// A mesh vertex. Owns nothing: the lists hold pointers to elements that live as long as the
// program.
class mvNode {
 public:
  mvNode() = default;
  mvNode(std::uint64_t sms_idx, std::uint64_t idx, double x, double y, double z);

  void setCoord(std::uint64_t sms_idx, std::uint64_t idx, double x, double y, double z);

  void addCell(mvCell* cell) { cells.push_back(cell); }
  void addEdgeBoundary(mvEdgeBoundary* edge) { edges_boundary.push_back(edge); }
  void addEdgeIntern(mvEdgeIntern* edge) { edges_intern.push_back(edge); }
  // Appends each node unless one with the same 2dm identifier is already a neighbour.
  void addNeighNodes(const std::vector<mvNode*>& candidates);
  void addNeighNodes(std::initializer_list<mvNode*> candidates);
  void setCells(std::vector<mvCell*> list) { cells = std::move(list); }
  // Room for the links of `n_cells` cells, so that building the mesh allocates each list once.
  void reserveLinks(std::size_t n_cells) {
    cells.reserve(n_cells);
    neigh_nodes.reserve(n_cells + 2);
  }
  void reserveEdges() { edges_intern.reserve(neigh_nodes.size()); }

  std::uint64_t getIdx() const { return idx; }
  std::uint64_t getSMSIdx() const { return sms_idx; }
  double getX() const { return x; }
  double getY() const { return y; }
  double getZ() const { return z; }
  std::vector<mvCell*>& getCells() { return cells; }
  const std::vector<mvCell*>& getCells() const { return cells; }
  std::vector<mvEdgeBoundary*>& getEdgesBoundary() { return edges_boundary; }
  const std::vector<mvEdgeBoundary*>& getEdgesBoundary() const { return edges_boundary; }
  std::vector<mvEdgeIntern*>& getEdgesIntern() { return edges_intern; }
  const std::vector<mvEdgeIntern*>& getEdgesIntern() const { return edges_intern; }
  std::vector<mvNode*>& getNeighNodes() { return neigh_nodes; }
  const std::vector<mvNode*>& getNeighNodes() const { return neigh_nodes; }

 private:
  std::vector<mvCell*> cells;
  std::vector<mvEdgeBoundary*> edges_boundary;
  std::vector<mvEdgeIntern*> edges_intern;
  std::vector<mvNode*> neigh_nodes;
  std::uint64_t sms_idx = 0;
  std::uint64_t idx = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

#endif
