#include "common/geometry/mvEdgeIntern.h"

#include <algorithm>
#include <cmath>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvNode.h"

mvEdgeIntern::mvEdgeIntern(std::uint64_t idx, std::vector<mvNode*> nodes, std::vector<mvCell*> cells)
    : cells(std::move(cells)), idx(idx), nodes(std::move(nodes)) {
  for (mvNode* node : this->nodes) node->addEdgeIntern(this);
  for (mvCell* cell : this->cells) cell->addEdgeIntern(this);
  computeCoord();
  computeLength();
  computeNormal();
  this->cells[0]->addNeigh(this->cells[1]);
  this->cells[1]->addNeigh(this->cells[0]);
  correctOrientation();
  computeDNorm();
}

void mvEdgeIntern::setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm,
                                 double dnorm, double length, double norm_x, double norm_y) {
  this->idx = idx;
  nodes.assign({node0, node1});
  this->xm = xm;
  this->ym = ym;
  this->zm = zm;
  this->dnorm = dnorm;
  this->length = length;
  this->norm_x = norm_x;
  this->norm_y = norm_y;
}

int mvEdgeIntern::computeCoord() {
  xm = (nodes[0]->getX() + nodes[1]->getX()) * 0.5;
  ym = (nodes[0]->getY() + nodes[1]->getY()) * 0.5;
  zm = (nodes[0]->getZ() + nodes[1]->getZ()) * 0.5;
  return 0;
}

int mvEdgeIntern::computeLength() {
  const double dx = nodes[0]->getX() - nodes[1]->getX();
  const double dy = nodes[0]->getY() - nodes[1]->getY();
  length = std::sqrt(dx * dx + dy * dy);
  return 0;
}

int mvEdgeIntern::computeNormal() {
  norm_x = (nodes[1]->getY() - nodes[0]->getY()) / length;
  norm_y = -(nodes[1]->getX() - nodes[0]->getX()) / length;
  return 0;
}

int mvEdgeIntern::correctOrientation() {
  const double proj = (cells[1]->getXG() - cells[0]->getXG()) * norm_x + (cells[1]->getYG() - cells[0]->getYG()) * norm_y;
  if (proj < 0.0) {
    norm_x = -norm_x;
    norm_y = -norm_y;
    std::reverse(nodes.begin(), nodes.end());
  }
  return 0;
}

int mvEdgeIntern::computeDNorm() {
  dnorm = std::fabs((cells[1]->getXG() - cells[0]->getXG()) * norm_x +
                    (cells[1]->getYG() - cells[0]->getYG()) * norm_y);
  return 0;
}
