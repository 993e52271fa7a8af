#ifndef MV_NODE_H
#define MV_NODE_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/geometry/mvElementList.h"

class mvCell;
class mvEdgeBoundary;
class mvEdgeIntern;

// A mesh vertex. Owns nothing: the lists hold pointers to elements of its mesh, in room that the
// mesh gives out of flat arrays (a node's lists have no fixed bound).
class mvNode {
 public:
  using CellList = mvLinkSlice<mvCell*>;
  using EdgeBoundaryList = mvLinkSlice<mvEdgeBoundary*>;
  using EdgeInternList = mvLinkSlice<mvEdgeIntern*>;
  using NodeList = mvLinkSlice<mvNode*>;

  mvNode() = default;
  mvNode(std::uint64_t sms_idx, std::uint64_t idx, double x, double y, double z);

  void setCoord(std::uint64_t sms_idx, std::uint64_t idx, double x, double y, double z);

  void addCell(mvCell* cell) { cells.push_back(cell); }
  void addEdgeBoundary(mvEdgeBoundary* edge) { edges_boundary.push_back(edge); }
  void addEdgeIntern(mvEdgeIntern* edge) { edges_intern.push_back(edge); }
  // Appends each node unless one with the same 2dm identifier is already a neighbour.
  void addNeighNodes(std::initializer_list<mvNode*> candidates);
  // Room for the lists, emptied: each cell of the node adds itself and at most two neighbours,
  // each side of the node its edge.
  void setCellRoom(mvCell** room, std::size_t n) { cells.setRoom(room, n); }
  void setNeighRoom(mvNode** room, std::size_t n) { neigh_nodes.setRoom(room, n); }
  void setEdgeRoom(mvEdgeBoundary** bnd_room, std::size_t n_bnd, mvEdgeIntern** int_room, std::size_t n_int) {
    edges_boundary.setRoom(bnd_room, n_bnd);
    edges_intern.setRoom(int_room, n_int);
  }

  std::uint64_t getIdx() const { return idx; }
  std::uint64_t getSMSIdx() const { return sms_idx; }
  double getX() const { return x; }
  double getY() const { return y; }
  double getZ() const { return z; }
  CellList& getCells() { return cells; }
  const CellList& getCells() const { return cells; }
  EdgeBoundaryList& getEdgesBoundary() { return edges_boundary; }
  const EdgeBoundaryList& getEdgesBoundary() const { return edges_boundary; }
  EdgeInternList& getEdgesIntern() { return edges_intern; }
  const EdgeInternList& getEdgesIntern() const { return edges_intern; }
  NodeList& getNeighNodes() { return neigh_nodes; }
  const NodeList& getNeighNodes() const { return neigh_nodes; }

 private:
  CellList cells;
  EdgeBoundaryList edges_boundary;
  EdgeInternList edges_intern;
  NodeList neigh_nodes;
  std::uint64_t sms_idx = 0;
  std::uint64_t idx = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

#endif
