#include "common/geometry/mvEdgeBoundary.h"

#include <algorithm>
#include <cmath>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvNode.h"

mvEdgeBoundary::mvEdgeBoundary(std::uint64_t idx, std::vector<mvNode*> nodes, mvCell* cell, std::int32_t bc_code)
    : cell(cell), idx(idx), nodes(std::move(nodes)), bc_code(bc_code) {
  for (mvNode* node : this->nodes) node->addEdgeBoundary(this);
  cell->addEdgeBoundary(this);
  computeCoord();
  computeLength();
  computeNormal();
  correctOrientation();
  computeDNorm();
}

void mvEdgeBoundary::setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm,
                                   double dnorm, double length, double norm_x, double norm_y, std::int32_t bc_code) {
  this->idx = idx;
  nodes.assign({node0, node1});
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
  xm = (nodes[0]->getX() + nodes[1]->getX()) * 0.5;
  ym = (nodes[0]->getY() + nodes[1]->getY()) * 0.5;
  zm = (nodes[0]->getZ() + nodes[1]->getZ()) * 0.5;
  return 0;
}

int mvEdgeBoundary::computeLength() {
  const double dx = nodes[0]->getX() - nodes[1]->getX();
  const double dy = nodes[0]->getY() - nodes[1]->getY();
  length = std::sqrt(dx * dx + dy * dy);
  return 0;
}

int mvEdgeBoundary::computeNormal() {
  norm_x = (nodes[1]->getY() - nodes[0]->getY()) / length;
  norm_y = -(nodes[1]->getX() - nodes[0]->getX()) / length;
  return 0;
}

int mvEdgeBoundary::correctOrientation() {
  const double proj = (cell->getXG() - xm) * norm_x + (cell->getYG() - ym) * norm_y;
  if (proj < 0.0) {
    norm_x = -norm_x;
    norm_y = -norm_y;
    std::reverse(nodes.begin(), nodes.end());
  }
  return 0;
}

int mvEdgeBoundary::computeDNorm() {
  dnorm = std::fabs((cell->getXG() - xm) * norm_x + (cell->getYG() - ym) * norm_y);
  return 0;
}
