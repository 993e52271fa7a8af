#ifndef MV_CELL_H
#define MV_CELL_H

#include <cstdint>
#include <string>
#include <vector>

class mvNode;
class mvEdgeBoundary;
class mvEdgeIntern;

// A triangle or quadrilateral. The geometric constructor links the cell into its nodes and
// computes its geometry; the edges add themselves and the neighbour cells when they are built.
class mvCell {
 public:
  mvCell() = default;
  mvCell(std::uint64_t sms_idx, std::uint64_t idx, std::vector<mvNode*> nodes);

  // Stores verbatim; each of the four lists becomes that many null entries.
  void setProperties(std::uint64_t idx, std::uint64_t sms_idx, double xg, double yg, double zb, double area,
                     double perimeter, std::uint64_t nb_nodes, std::uint64_t nb_edges_bnd,
                     std::uint64_t nb_edges_int, std::uint64_t nb_neigh);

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
  std::vector<mvNode*>& getNodes() { return nodes; }
  const std::vector<mvNode*>& getNodes() const { return nodes; }
  std::vector<mvEdgeBoundary*>& getEdgesBoundary() { return edges_boundary; }
  const std::vector<mvEdgeBoundary*>& getEdgesBoundary() const { return edges_boundary; }
  std::vector<mvEdgeIntern*>& getEdgesIntern() { return edges_intern; }
  const std::vector<mvEdgeIntern*>& getEdgesIntern() const { return edges_intern; }
  std::vector<mvCell*>& getNeigh() { return neigh; }
  const std::vector<mvCell*>& getNeigh() const { return neigh; }

 private:
  std::uint64_t sms_idx = 0;
  std::uint64_t idx = 0;
  std::vector<mvEdgeBoundary*> edges_boundary;
  std::vector<mvEdgeIntern*> edges_intern;
  std::vector<mvCell*> neigh;
  std::vector<mvNode*> nodes;
  double area = 0.0;
  double perimeter = 0.0;
  double xg = 0.0;
  double yg = 0.0;
  double zb = 0.0;
};

#endif
