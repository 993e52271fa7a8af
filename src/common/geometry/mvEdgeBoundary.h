/*
 * Declares a boundary side: two nodes, the cell it belongs to and a boundary condition code. It
 * also holds the midpoint, length, unit normal and normal distance that the compute methods derive
 * from them.
 */
#ifndef MV_EDGE_BOUNDARY_H
#define MV_EDGE_BOUNDARY_H

#include <cstdint>
#include <initializer_list>

#include "common/geometry/mvElementList.h"

class mvCell;
class mvNode;

// A cell side on the domain boundary. Its unit normal points into its cell.
class mvEdgeBoundary {
 public:
  using NodeList = mvPairList<mvNode*>;
  // Leaves the nodes and the cell null, yet the compute methods read them. The nodes, and for
  // orientation and distance the cell, must be set before any compute method is called.
  mvEdgeBoundary() = default;
  mvEdgeBoundary(std::uint64_t idx, std::initializer_list<mvNode*> nodes, mvCell* cell, std::int32_t bc_code);

  // Stores verbatim; the cell is left as it is.
  void setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm, double dnorm,
                     double length, double norm_x, double norm_y, std::int32_t bc_code);
  void setCell(mvCell* inner) { cell = inner; }
  void setBCCode(std::int32_t code) { bc_code = code; }

  // Each returns 0 in every case and overwrites its stored values from the current nodes and cell.
  int computeCoord();
  int computeLength();
  int computeNormal();
  int correctOrientation();
  int computeDNorm();

  std::uint64_t getIdx() const { return idx; }
  std::int32_t getBCCode() const { return bc_code; }
  mvCell* getCell() const { return cell; }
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
  // Distance from the cell centre to the side's line, measured along the normal; fabs keeps it
  // from being negative.
  double dnorm = 0.0;
  double length = 0.0;
  double norm_x = 0.0;
  double norm_y = 0.0;
  double xm = 0.0;
  double ym = 0.0;
  double zm = 0.0;
  mvCell* cell = nullptr;
  std::uint64_t idx = 0;
  NodeList nodes;
  std::int32_t bc_code = 0;
};

#endif
