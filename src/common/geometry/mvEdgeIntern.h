/*
 * Declares a side between two cells: two nodes and the left and right cells. It also holds the
 * midpoint, length, unit normal and normal distance that the compute methods derive from the nodes
 * and the cells' centres.
 */
#ifndef MV_EDGE_INTERN_H
#define MV_EDGE_INTERN_H

#include <cstdint>
#include <initializer_list>

#include "common/geometry/mvElementList.h"

class mvCell;
class mvNode;

// A side shared by two cells. Its unit normal points from the left (first) cell to the right one.
class mvEdgeIntern {
 public:
  using NodeList = mvPairList<mvNode*>;
  using CellList = mvPairList<mvCell*>;
  // Leaves the nodes and cells null; the compute methods read both, so both must be set first.
  mvEdgeIntern() = default;
  mvEdgeIntern(std::uint64_t idx, std::initializer_list<mvNode*> nodes, std::initializer_list<mvCell*> cells);

  // Stores verbatim; the cells are left as they are.
  void setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm, double dnorm,
                     double length, double norm_x, double norm_y);
  // Replaces both cells; a list of other than two entries stops the program. Nothing is recomputed
  // or relinked here.
  void setCells(std::initializer_list<mvCell*> list) { cells = CellList(list); }

  int computeCoord();
  int computeLength();
  int computeNormal();
  int correctOrientation();
  int computeDNorm();

  std::uint64_t getIdx() const { return idx; }
  CellList& getCells() { return cells; }
  const CellList& getCells() const { return cells; }
  // Left is cells[0] and right is cells[1]; once correctOrientation has run, the normal points
  // from the left cell toward the right one.
  mvCell* getCelL() const { return cells[0]; }
  mvCell* getCelR() const { return cells[1]; }
  double getXM() const { return xm; }
  double getYM() const { return ym; }
  double getZM() const { return zm; }
  double getLength() const { return length; }
  double getNormX() const { return norm_x; }
  double getNormY() const { return norm_y; }
  double getDnorm() const { return dnorm; }
  NodeList& getNodes() { return nodes; }
  const NodeList& getNodes() const { return nodes; }

 private:
  // Distance between the two cell centres measured along the normal; fabs keeps it from being
  // negative.
  double dnorm = 0.0;
  double length = 0.0;
  double norm_x = 0.0;
  double norm_y = 0.0;
  double xm = 0.0;
  double ym = 0.0;
  double zm = 0.0;
  CellList cells;
  std::uint64_t idx = 0;
  NodeList nodes;
};

#endif
