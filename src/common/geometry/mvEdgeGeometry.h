#ifndef MV_EDGE_GEOMETRY_H
#define MV_EDGE_GEOMETRY_H

// The geometry that boundary and internal edges compute alike from their first two nodes (any
// list of node pointers).

#include <algorithm>
#include <cmath>
#include "common/geometry/mvNode.h"

namespace mvEdgeGeometry {

template <class Nodes>
inline void midpoint(const Nodes& nodes, double& xm, double& ym, double& zm) {
  xm = (nodes[0]->getX() + nodes[1]->getX()) * 0.5;
  ym = (nodes[0]->getY() + nodes[1]->getY()) * 0.5;
  zm = (nodes[0]->getZ() + nodes[1]->getZ()) * 0.5;
}

template <class Nodes>
inline double length(const Nodes& nodes) {
  const double dx = nodes[0]->getX() - nodes[1]->getX();
  const double dy = nodes[0]->getY() - nodes[1]->getY();
  return std::sqrt(dx * dx + dy * dy);
}

// (y1 - y0, -(x1 - x0)) / length: the side to the right of node 0 -> node 1.
template <class Nodes>
inline void normal(const Nodes& nodes, double length, double& norm_x, double& norm_y) {
  norm_x = (nodes[1]->getY() - nodes[0]->getY()) / length;
  norm_y = -(nodes[1]->getX() - nodes[0]->getX()) / length;
}

// Turns the normal, and the node order with it, when it points away from the direction
// (dx, dy); a zero or undefined projection keeps both.
template <class Nodes>
inline void orient(double dx, double dy, double& norm_x, double& norm_y, Nodes& nodes) {
  if (dx * norm_x + dy * norm_y < 0.0) {
    norm_x = -norm_x;
    norm_y = -norm_y;
    std::reverse(nodes.begin(), nodes.end());
  }
}

inline double normalDistance(double dx, double dy, double norm_x, double norm_y) {
  return std::fabs(dx * norm_x + dy * norm_y);
}

}  // namespace mvEdgeGeometry

#endif
