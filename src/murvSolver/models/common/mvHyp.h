#ifndef MV_HYP_H
#define MV_HYP_H

#include <cstdint>
#include <vector>

#include "murvSolver/models/mvMeshIndex.h"

// Helpers of the hyperbolic step shared by the flow models.
class mvHyp {
 public:
  mvHyp() = default;
  ~mvHyp() = default;

  // The weights of the neighbour gradients depend on the mesh alone: the x and y weight of each
  // entry of the neighbour lists (one offsets array of cell count + 1 entries and one index array:
  // the neighbours of cell j are index[offsets[j]] to index[offsets[j + 1] - 1]), interleaved, into `weights` (two
  // per entry), so that a cell's unlimited slope is the sum over its neighbours n of
  // (values[n] - values[cell]) times the entry's weights. A cell with fewer than two neighbours
  // has zero slopes whatever its weights.
  static void musclSlopeWeights(const std::vector<double>& xg, const std::vector<double>& yg,
                                const std::vector<mvIndex>& neighbour_offsets,
                                const std::vector<mvIndex>& neighbour_index, std::vector<double>& weights);
  // Limited per-cell slopes of `values` for the second-order reconstruction, from the weights of
  // musclSlopeWeights: each cell's weighted neighbour gradient, scaled once by the smallest factor
  // its internal edges ask of it, so that the value extrapolated to each edge midpoint stays
  // between the edge's two cell values (within 1e-12 (1 + |value|)); the result does not depend on
  // the order of the edges. neighbour_edges: the internal edge of each entry of the neighbour
  // lists. slope_x and slope_y must already hold one entry per cell. With the cells' bottoms
  // (`bottom`: values are levels), an edge where one cell's bottom stands above the other's level
  // is a step, at which each cell's extrapolated value stays its own; so too an edge whose two
  // values differ by round-off alone (within 1e-12 (1 + the larger magnitude)).
  static void computeMusclSlopes(const std::vector<double>& xg, const std::vector<double>& yg,
                                 const std::vector<mvIndex>& neighbour_offsets,
                                 const std::vector<mvIndex>& neighbour_index,
                                 const std::vector<mvIndex>& neighbour_edges, const std::vector<double>& weights,
                                 const std::vector<double>& xm, const std::vector<double>& ym,
                                 const std::vector<double>& values, std::vector<double>& slope_x,
                                 std::vector<double>& slope_y, const std::vector<double>* bottom = nullptr);
  // computeMusclSlopes of cells [first, last) alone, to the same bits (cells outside keep their
  // slopes). It reads the values and bottoms of the cells' neighbours.
  static void computeMusclSlopesOfCells(std::uint64_t first, std::uint64_t last, const std::vector<double>& xg,
                                        const std::vector<double>& yg, const std::vector<mvIndex>& neighbour_offsets,
                                        const std::vector<mvIndex>& neighbour_index,
                                        const std::vector<mvIndex>& neighbour_edges, const std::vector<double>& weights,
                                        const std::vector<double>& xm, const std::vector<double>& ym,
                                        const std::vector<double>& values, std::vector<double>& slope_x,
                                        std::vector<double>& slope_y, const std::vector<double>* bottom = nullptr);
};

#endif
