/*
 * Builds the geometry of a side shared by two cells. The constructor links the side into both
 * nodes and both cells and makes each cell a neighbour of the other. It then derives the midpoint,
 * length, normal, orientation and distance in that order, each step using the one before.
 */
#include "common/geometry/mvEdgeIntern.h"

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeGeometry.h"
#include "common/geometry/mvNode.h"

// A nodes or cells list that does not hold exactly two entries stops the program while the pairs
// are built.
mvEdgeIntern::mvEdgeIntern(std::uint64_t idx, std::initializer_list<mvNode*> nodes,
                           std::initializer_list<mvCell*> cells)
    : cells(cells), idx(idx), nodes(nodes) {
  for (mvNode* node : this->nodes) node->addEdgeIntern(this);
  for (mvCell* cell : this->cells) cell->addEdgeIntern(this);
  computeCoord();
  computeLength();
  computeNormal();
  this->cells[0]->addNeigh(this->cells[1]);
  this->cells[1]->addNeigh(this->cells[0]);
  // The normal is turned to point from the centre of cells[0] toward that of cells[1], and the
  // nodes are reversed when it turns. dnorm is the distance between the two centres along that
  // normal. Example: centres (0,0) and (2,1) with normal (1,0) give projection 2, so nothing turns
  // and dnorm is 2.
  correctOrientation();
  computeDNorm();
}

void mvEdgeIntern::setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm,
                                 double dnorm, double length, double norm_x, double norm_y) {
  this->idx = idx;
  nodes = NodeList{node0, node1};
  this->xm = xm;
  this->ym = ym;
  this->zm = zm;
  this->dnorm = dnorm;
  this->length = length;
  this->norm_x = norm_x;
  this->norm_y = norm_y;
}

int mvEdgeIntern::computeCoord() {
  mvEdgeGeometry::midpoint(nodes, xm, ym, zm);
  return 0;
}

int mvEdgeIntern::computeLength() {
  length = mvEdgeGeometry::length(nodes);
  return 0;
}

int mvEdgeIntern::computeNormal() {
  mvEdgeGeometry::normal(nodes, length, norm_x, norm_y);
  return 0;
}

int mvEdgeIntern::correctOrientation() {
  mvEdgeGeometry::orient(cells[1]->getXG() - cells[0]->getXG(), cells[1]->getYG() - cells[0]->getYG(), norm_x, norm_y,
                         nodes);
  return 0;
}

int mvEdgeIntern::computeDNorm() {
  dnorm = mvEdgeGeometry::normalDistance(cells[1]->getXG() - cells[0]->getXG(), cells[1]->getYG() - cells[0]->getYG(),
                                         norm_x, norm_y);
  return 0;
}
