/*
 * Builds a node from its identifier, index and coordinates, and adds neighbours to its list
 * without repeating one.
 */
#include "common/geometry/mvNode.h"

mvNode::mvNode(std::uint64_t sms_idx, std::uint64_t idx, double x, double y, double z)
    : sms_idx(sms_idx), idx(idx), x(x), y(y), z(z) {}

void mvNode::setCoord(std::uint64_t sms_idx, std::uint64_t idx, double x, double y, double z) {
  this->sms_idx = sms_idx;
  this->idx = idx;
  this->x = x;
  this->y = y;
  this->z = z;
}

void mvNode::addNeighNodes(std::initializer_list<mvNode*> candidates) {
  for (mvNode* candidate : candidates) {
    bool known = false;
    for (const mvNode* n : neigh_nodes) {
      // Repeats are judged by sms_idx, not by pointer, so two distinct nodes that share an
      // identifier count as one neighbour.
      if (n->sms_idx == candidate->sms_idx) {
        known = true;
        break;
      }
    }
    if (!known) neigh_nodes.push_back(candidate);
  }
}
