#ifndef MV_CELL_OVERLAP_H
#define MV_CELL_OVERLAP_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Cells that cover part of another cell: a node inside another cell, sides that cross, a cell
// drawn twice. It works on flat arrays only (node coordinates, four node slots per cell), so that
// any form of the mesh can hand it its cells.
namespace mvCellOverlap {

constexpr std::uint32_t no_node = 0xFFFFFFFFu;

struct Cells {
  const double* x;  // node coordinates, by node index
  const double* y;
  const std::uint32_t* rings;  // four node indices per cell, counter-clockwise; a triangle's fourth is no_node
  std::size_t count;           // cells
  double resolution;           // distance below which the coordinates tell no two places apart
};

enum class Kind {
  self_crossing,  // a quadrilateral whose sides cross one another (b == a)
  drawn_twice,    // every node of one at the place of a node of the other
  node_inside,    // a node of one lies inside the other
  sides_cross,    // a side of one crosses a side of the other
  covers,         // one covers part of the other, touching its sides only at nodes
};

struct Finding {
  std::uint32_t a, b;  // cells, a <= b
  Kind kind;
  // node_inside: the ring position of the node and whether it is a node of a (else of b);
  // sides_cross: the ring positions of the first nodes of the crossing sides of a and of b.
  std::uint8_t pos_a = 0, pos_b = 0;
  bool of_a = false;
};

struct Result {
  std::size_t count = 0;       // pairs of overlapping cells (and self-crossing cells)
  std::vector<Finding> first;  // the first `listed` of them by (a, b)
};

// Cells meeting at a side or at a node, and a node on the side of another cell, do not
// overlap: a cover thinner than a millionth of the smaller cell's size (and than the
// resolution) is taken as none. Cost: about linear in the cells, cells of very different
// sizes and thin cells lying askew included (pairs are followed from the mesh's boundary over
// the sides that cells share).
Result find(const Cells& cells, std::size_t listed);

// The same pairs from comparing every two cells whose boxes overlap: as many comparisons per cell
// as a thin cell's box holds neighbours (the reference the tests hold find to).
Result findByBoxes(const Cells& cells, std::size_t listed);

}  // namespace mvCellOverlap

#endif
