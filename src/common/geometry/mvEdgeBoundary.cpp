/*
 * Builds a boundary side's geometry from its two nodes and its one cell through the shared
 * mvEdgeGeometry helpers. The constructor links the side into its nodes and cell, then runs the
 * compute steps in the order each one needs.
 */
#include "common/geometry/mvEdgeBoundary.h"

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeGeometry.h"
#include "common/geometry/mvNode.h"

mvEdgeBoundary::mvEdgeBoundary(std::uint64_t idx, std::initializer_list<mvNode*> nodes, mvCell* cell,
                               std::int32_t bc_code)
    : cell(cell), idx(idx), nodes(nodes), bc_code(bc_code) {
  for (mvNode* node : this->nodes) node->addEdgeBoundary(this);
  cell->addEdgeBoundary(this);
  // Order matters: the normal divides by the length, orientation turns that normal and may reverse
  // the nodes, and the distance uses the turned normal. Example: nodes (0,0),(1,0) give normal
  // (0,-1); a cell centre at (0.5,0.5) projects to -0.5, so the normal becomes (0,1), the nodes
  // swap and dnorm is 0.5.
  computeCoord();
  computeLength();
  computeNormal();
  correctOrientation();
  computeDNorm();
}

void mvEdgeBoundary::setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm,
                                   double dnorm, double length, double norm_x, double norm_y, std::int32_t bc_code) {
  // Only the fields are overwritten; unlike the constructor, this does not link the side into
  // node0, node1 or any cell.
  this->idx = idx;
  nodes = NodeList{node0, node1};
  this->xm = xm;
  this->ym = ym;
  this->zm = zm;
  this->dnorm = dnorm;
  this->length = length;
  this->norm_x = norm_x;
  this->norm_y = norm_y;
  this->bc_code = bc_code;
}

int mvEdgeBoundary::computeCoord() {
  mvEdgeGeometry::midpoint(nodes, xm, ym, zm);
  return 0;
}

int mvEdgeBoundary::computeLength() {
  length = mvEdgeGeometry::length(nodes);
  return 0;
}

int mvEdgeBoundary::computeNormal() {
  mvEdgeGeometry::normal(nodes, length, norm_x, norm_y);
  return 0;
}

int mvEdgeBoundary::correctOrientation() {
  mvEdgeGeometry::orient(cell->getXG() - xm, cell->getYG() - ym, norm_x, norm_y, nodes);
  return 0;
}

int mvEdgeBoundary::computeDNorm() {
  dnorm = mvEdgeGeometry::normalDistance(cell->getXG() - xm, cell->getYG() - ym, norm_x, norm_y);
  return 0;
}
