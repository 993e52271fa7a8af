#ifndef MV_CELL_H
#define MV_CELL_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/geometry/mvElementList.h"

class mvNode;
class mvEdgeBoundary;
class mvEdgeIntern;

// A triangle or quadrilateral. The geometric constructor links the cell into its nodes and
// computes its geometry; the edges add themselves and the neighbour cells when they are built.
// A cell has at most four nodes, sides and neighbours: its lists are held in place.
class mvCell {
 public:
  static constexpr std::size_t max_nodes = 4;
  using NodeList = mvFixedList<mvNode*, max_nodes>;
  using EdgeBoundaryList = mvFixedList<mvEdgeBoundary*, max_nodes>;
  using EdgeInternList = mvFixedList<mvEdgeIntern*, max_nodes>;
  using CellList = mvFixedList<mvCell*, max_nodes>;

  mvCell() = default;
  mvCell(std::uint64_t sms_idx, std::uint64_t idx, const NodeList& nodes);
  mvCell(std::uint64_t sms_index, std::uint64_t index, std::initializer_list<mvNode*> ring)
      : mvCell(sms_index, index, NodeList(ring)) {}

  // Stores verbatim; each of the four lists becomes that many null entries (at most four).
  void setProperties(std::uint64_t idx, std::uint64_t sms_idx, double xg, double yg, double zb, double area,
                     double perimeter, std::uint64_t nb_nodes, std::uint64_t nb_edges_bnd, std::uint64_t nb_edges_int,
                     std::uint64_t nb_neigh);

  void addEdgeBoundary(mvEdgeBoundary* edge) { edges_boundary.push_back(edge); }
  void addEdgeIntern(mvEdgeIntern* edge) { edges_intern.push_back(edge); }
  void addNeigh(mvCell* cell) { neigh.push_back(cell); }
  void setEdgesBnd(const std::vector<mvEdgeBoundary*>& list) { edges_boundary = list; }
  void setEdgesInt(const std::vector<mvEdgeIntern*>& list) { edges_intern = list; }
  void setNeigh(const std::vector<mvCell*>& list) { neigh = list; }
  void setNodes(const std::vector<mvNode*>& list) { nodes = list; }

  int computeArea();
  int computeGravityCenter();
  int computePerimeter();
  // Replaces the bottom level by the "min", "max" or "mean" of the levels.
  int correctTopography(std::vector<double> levels, const std::string& method);

  std::uint64_t getIdx() const { return idx; }
  std::uint64_t getSMSIdx() const { return sms_idx; }
  double getArea() const { return area; }
  double getPerimeter() const { return perimeter; }
  double getXG() const { return xg; }
  double getYG() const { return yg; }
  double getZBottom() const { return zb; }
  NodeList& getNodes() { return nodes; }
  const NodeList& getNodes() const { return nodes; }
  EdgeBoundaryList& getEdgesBoundary() { return edges_boundary; }
  const EdgeBoundaryList& getEdgesBoundary() const { return edges_boundary; }
  EdgeInternList& getEdgesIntern() { return edges_intern; }
  const EdgeInternList& getEdgesIntern() const { return edges_intern; }
  CellList& getNeigh() { return neigh; }
  const CellList& getNeigh() const { return neigh; }

 private:
  std::uint64_t sms_idx = 0;
  std::uint64_t idx = 0;
  NodeList nodes;
  EdgeBoundaryList edges_boundary;
  EdgeInternList edges_intern;
  CellList neigh;
  double area = 0.0;
  double perimeter = 0.0;
  double xg = 0.0;
  double yg = 0.0;
  double zb = 0.0;
};

#endif
