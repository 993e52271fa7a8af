#ifndef MV_MESH_INDEX_H
#define MV_MESH_INDEX_H

#include <cstdint>

// An element's index in a flow model's flat mesh tables. 32 bits hold the largest mesh a
// machine can run and halve the index tables the time loop reads on every step.
using mvIndex = std::uint32_t;

// The most cells, nodes or edges of either kind a flow model takes: the per-cell internal-edge
// lists hold two entries per internal edge, and their offsets must still be an mvIndex.
constexpr std::uint64_t mv_index_count_max = 2147483647;  // 2^31 - 1

#endif
