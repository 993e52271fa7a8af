// The parts of the mesh a step computes: where most of the mesh is dry, the cells that hold
// water, their neighbours and the boundary cells, and the internal edges with a cell that holds
// water; with MUSCL-EVR one ring further (mvFlowModel::ActiveParts).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvHyp.h"

namespace {

using mvFiniteVolume::Run;

// A step over parts of the mesh while they hold at most this share of its cells (the choice
// costs a few per cent of a step over the cells it takes, so that a step's cost follows its
// parts nearly to the whole mesh); past it the whole mesh, which is looked at again after
// dense_check_steps steps.
constexpr std::uint64_t parts_share_numerator = 9, parts_share_denominator = 10;
constexpr std::uint64_t dense_check_steps = 16;

// The bits of a value: anything but +0 (a film, a negative depth, a -0) holds something a pass
// may change.
inline std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Appends indices [first, last) (first at or past the end of the last run) to the runs.
inline void extend(std::vector<Run>& runs, std::uint64_t first, std::uint64_t last) {
  if (!runs.empty() && runs.back().end >= first) {
    runs.back().end = last;
  } else {
    runs.push_back({first, last});
  }
}

// Whether any of the values of cells [first, last) of three arrays has a bit set, two cells at a
// time.
using Bits2 = std::uint64_t __attribute__((vector_size(16)));
inline Bits2 load2(const double* p) {
  Bits2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline bool anyBits(const double* a, const double* b, const double* c, std::uint64_t first, std::uint64_t last) {
  Bits2 acc{0, 0};
  std::uint64_t k = first;
  for (; k + 2 <= last; k += 2) acc |= load2(a + k) | load2(b + k) | load2(c + k);
  std::uint64_t rest = acc[0] | acc[1];
  for (; k < last; ++k) rest |= bitsOf(a[k]) | bitsOf(b[k]) | bitsOf(c[k]);
  return rest != 0;
}

}  // namespace

void mvFlowModel::allowActiveParts() {
  active.allowed = false;
  active.sparse = false;
  const bool muscl = numerics.scheme == NumScheme::musclEvr;
  if (!skip_dry_parts || !steps_over_active_parts || !(muscl || numerics.scheme == NumScheme::godunov) ||
      !emptyCellsPassNothing())
    return;
  // A cell with no wet edge has a Courant sum of 0, whose candidate area / eps x cfl must not
  // shorten the step for a cell left out to change nothing.
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    if (cell_area[c] / mvConstants::eps * run.cfl_max < run.dt_max) return;
  active.allowed = true;
  const std::uint64_t cell_words = (cell_nb + 63) / 64;
  active.held_bits.assign(cell_words, 0);
  active.cell_bits.assign(cell_words, 0);
  active.boundary_bits.assign(cell_words, 0);
  active.edge_bits.assign((edge_int_nb + 63) / 64, 0);
  for (const mvIndex c : edge_bnd_cell) active.boundary_bits[c >> 6] |= std::uint64_t{1} << (c & 63);
  active.dense_steps = 0;
  active.second_ring = muscl;
  active.tilted.clear();
  if (!muscl) return;
  // A dry cell (level = bottom) among dry neighbours rebuilds its sides on the slope of the bottoms
  // around it, which the limiter scales to exactly 0 at any edge where it would reach past a
  // neighbour's level, unless that reach is within the limiter's round-off tolerance (bottoms that
  // differ by round-off): such a cell keeps a slope, and may rebuild a depth of that round-off at
  // its edges whatever its neighbours hold. Its edges are computed at every step; any other dry
  // cell among dry neighbours rebuilds sides of exactly +0 depth, and the edges between two of
  // them pass exactly nothing.
  // (in the step's work arrays, which every step forms again before it reads them)
  std::vector<double>&level = work.eta, &sx = work.slope_x, &sy = work.slope_y;
  for (std::uint64_t c = 0; c < cell_nb; ++c) level[c] = 0.0 + cell_zb[c];
  mvHyp::computeMusclSlopes(cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours, cell_edges_int,
                            work.muscl_slope_weights, edge_int_xm, edge_int_ym, level, sx, sy, &cell_zb);
  constexpr std::uint64_t magnitude_bits = ~(std::uint64_t{1} << 63);
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    if (((bitsOf(sx[c]) | bitsOf(sy[c])) & magnitude_bits) != 0) active.tilted.push_back(static_cast<mvIndex>(c));
}

void mvFlowModel::chooseActiveParts() {
  if (!active.allowed) return;
  if (!active.sparse && active.dense_steps > 0) {
    --active.dense_steps;
    return;
  }
  // the cells that hold water, in blocks whose test of every value the compiler vectorises
  const double *w = conserved->data(), *qc = q.data(), *rc = r.data();
  std::vector<mvIndex>& holding = active.holding;
  holding.clear();
  const std::uint64_t most = cell_nb / parts_share_denominator * parts_share_numerator +
                             cell_nb % parts_share_denominator * parts_share_numerator / parts_share_denominator;
  constexpr std::uint64_t block = 32;
  for (std::uint64_t first = 0; first < cell_nb; first += block) {
    const std::uint64_t last = std::min(cell_nb, first + block);
    if (!anyBits(w, qc, rc, first, last)) continue;
    for (std::uint64_t c = first; c < last; ++c)
      if ((bitsOf(w[c]) | bitsOf(qc[c]) | bitsOf(rc[c])) != 0) holding.push_back(static_cast<mvIndex>(c));
    if (holding.size() > most) break;
  }
  std::uint64_t *held = active.held_bits.data(), *ebits = active.edge_bits.data(), *cbits = active.cell_bits.data();
  const auto set = [](std::uint64_t* bits, std::uint64_t i) { bits[i >> 6] |= std::uint64_t{1} << (i & 63); };
  const auto has = [](const std::uint64_t* bits, std::uint64_t i) { return (bits[i >> 6] >> (i & 63)) & 1; };
  if (active.second_ring && holding.size() <= most) {
    // MUSCL-EVR: the neighbours of those cells and the tilted dry cells too, once each
    const std::size_t wet = holding.size();
    for (const mvIndex c : holding) set(held, c);
    const auto add = [&](mvIndex c) {
      if (has(held, c)) return;
      set(held, c);
      holding.push_back(c);
    };
    for (std::size_t k = 0; k < wet; ++k) {
      const mvIndex c = holding[k];
      for (std::uint64_t j = cell_edges_int_offset[c]; j < cell_edges_int_offset[c + 1]; ++j) add(cell_neighbours[j]);
    }
    for (const mvIndex c : active.tilted) add(c);
    if (holding.size() > most)
      for (const mvIndex c : holding) held[c >> 6] = 0;
  }
  if (holding.size() > most) {
    active.sparse = false;
    active.dense_steps = dense_check_steps;
    return;
  }
  // The edges of those cells, their cells and the boundary cells, as bits of bitmaps (one bit per
  // edge or cell, all 0 between two calls), which give them in ascending order without a sort.
  const mvIndex *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  for (const mvIndex c : holding) {
    set(cbits, c);
    for (std::uint64_t k = cell_edges_int_offset[c]; k < cell_edges_int_offset[c + 1]; ++k) {
      const std::uint64_t e = cell_edges_int[k];
      set(ebits, e);
      // the cell across the edge
      set(cbits, cell_l[e] ^ cell_r[e] ^ c);
    }
  }
  const std::uint64_t cell_words = active.cell_bits.size(), edge_words = active.edge_bits.size();
  const std::uint64_t* bnd = active.boundary_bits.data();
  std::uint64_t visited = 0;
  for (std::uint64_t k = 0; k < cell_words; ++k)
    visited += static_cast<std::uint64_t>(__builtin_popcountll(cbits[k] | bnd[k]));
  const auto clear_bits = [&]() {
    if (active.second_ring)
      for (const mvIndex c : holding) held[c >> 6] = 0;
    std::fill(active.edge_bits.begin(), active.edge_bits.end(), 0);
    std::fill(active.cell_bits.begin(), active.cell_bits.end(), 0);
  };
  if (visited > most) {
    clear_bits();
    active.sparse = false;
    active.dense_steps = dense_check_steps;
    return;
  }
  // An edge the last pass computed and this one leaves out (no cell of it holds water) passes
  // nothing now: its fluxes are those a pass over it would store.
  const auto clear_fluxes = [&](std::uint64_t i) {
    if (has(ebits, i)) return;
    edge_int_F1[i] = 0.0;
    edge_int_F2[i] = 0.0;
    edge_int_F3[i] = 0.0;
    edge_int_S2_L[i] = 0.0;
    edge_int_S2_R[i] = 0.0;
  };
  if (active.sparse) {
    for (const Run& part : active.edges)
      for (std::uint64_t i = part.begin; i < part.end; ++i) clear_fluxes(i);
  } else {
    for (std::uint64_t i = 0; i < edge_int_nb; ++i) clear_fluxes(i);
  }
  // the runs of the set bits, a stretch of set bits of a word at a time
  const auto runs = [](const std::uint64_t* bits, const std::uint64_t* more, std::uint64_t words,
                       std::vector<Run>& out) {
    out.clear();
    for (std::uint64_t k = 0; k < words; ++k) {
      std::uint64_t word = bits[k] | (more != nullptr ? more[k] : 0);
      while (word != 0) {
        const unsigned first = static_cast<unsigned>(__builtin_ctzll(word));
        // (the shift brings in zeros: the stretch ends within the word)
        const std::uint64_t ones = ~(word >> first);
        const unsigned last = ones == 0 ? 64 : first + static_cast<unsigned>(__builtin_ctzll(ones));
        extend(out, 64 * k + first, 64 * k + last);
        word = last == 64 ? 0 : word & (~std::uint64_t{0} << last);
      }
    }
  };
  runs(ebits, nullptr, edge_words, active.edges);
  runs(cbits, bnd, cell_words, active.cells);
  clear_bits();
  active.sparse = true;
}
