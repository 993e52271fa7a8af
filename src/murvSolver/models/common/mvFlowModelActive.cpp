// The parts of the mesh a step computes: where most of the mesh is dry, the cells that hold
// water, their neighbours and the boundary cells, and the internal edges with a cell that holds
// water; with MUSCL-EVR one ring further (mvFlowModel::ActiveParts).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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
// The edges beside water are found cell by cell where the cells of water are fewer than this
// fraction of the mesh, else from the bits of the grid's rows (whose cost is about a sixteenth of
// the per-cell one per cell of the mesh).
constexpr std::uint64_t few_cells_denominator = 16;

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

// Bit k - first set where cell k of [first, last) (at most 64 cells) has a bit set in one of the
// three arrays: four cells at a time, the low and high halves of their bits gathered into one
// vector each and tested for zero together (a whole word's 64 cells in a loop of fixed length).
inline std::uint64_t holdingBits(const double* a, const double* b, const double* c, std::uint64_t first,
                                 std::uint64_t last) {
  std::uint64_t word = 0, k = first;
#if defined(__SSE2__)
  const auto four = [a, b, c](std::uint64_t i) {
    const auto at = [](const double* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); };
    const __m128 v0 = _mm_or_ps(_mm_or_ps(at(a + i), at(b + i)), at(c + i)),
                 v1 = _mm_or_ps(_mm_or_ps(at(a + i + 2), at(b + i + 2)), at(c + i + 2));
    const __m128 halves = _mm_or_ps(_mm_shuffle_ps(v0, v1, 0x88), _mm_shuffle_ps(v0, v1, 0xdd));
    // (the bits of the cells that hold nothing)
    const __m128i empty = _mm_cmpeq_epi32(_mm_castps_si128(halves), _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(empty)));
  };
  if (last - first == 64) {
    std::uint64_t empty = 0;
    for (unsigned j = 0; j < 64; j += 4) empty |= four(first + j) << j;
    return ~empty;
  }
  for (; k + 4 <= last; k += 4) word |= (four(k) ^ 15) << (k - first);
#endif
  for (; k < last; ++k) word |= std::uint64_t{(bitsOf(a[k]) | bitsOf(b[k]) | bitsOf(c[k])) != 0} << (k - first);
  return word;
}

// The number of bits set in a word, in line (the builtin is a library call on processors that may
// lack the instruction): bits summed in pairs, nibbles and bytes, then the bytes by a product.
inline std::uint64_t countBits(std::uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555ULL;
  v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return (v * 0x0101010101010101ULL) >> 56;
}

// One bit per index: bit i of word i / 64.
inline void setBit(std::uint64_t* bits, std::uint64_t i) { bits[i >> 6] |= std::uint64_t{1} << (i & 63); }
inline std::uint64_t bitOf(const std::uint64_t* bits, std::uint64_t i) { return (bits[i >> 6] >> (i & 63)) & 1; }
// The 64 bits from index i on, and an OR of 64 bits into those from index i on (the word after
// i's must exist).
inline std::uint64_t bitsFrom(const std::uint64_t* bits, std::uint64_t i) {
  const unsigned s = i & 63;
  const std::uint64_t low = bits[i >> 6] >> s;
  return s == 0 ? low : low | bits[(i >> 6) + 1] << (64 - s);
}
inline void orBitsFrom(std::uint64_t* bits, std::uint64_t i, std::uint64_t v) {
  const unsigned s = i & 63;
  bits[i >> 6] |= v << s;
  if (s != 0) bits[(i >> 6) + 1] |= v >> (64 - s);
}
// The 32 bits of v at the even places of a word.
inline std::uint64_t evenPlaces(std::uint64_t v) {
  v &= 0xffffffffULL;
  v = (v | v << 16) & 0x0000ffff0000ffffULL;
  v = (v | v << 8) & 0x00ff00ff00ff00ffULL;
  v = (v | v << 4) & 0x0f0f0f0f0f0f0f0fULL;
  v = (v | v << 2) & 0x3333333333333333ULL;
  return (v | v << 1) & 0x5555555555555555ULL;
}

// Sets in `edges` (if given) the internal edges with a cell in `from`, and in `cells` the cells of
// those edges. Along a row of the grid (pair k of a run: the edge between cells below + k and
// cell + k, then the one between cell + k - 1 and cell + k) 64 pairs at a time from the bits of
// their cells; the edges outside the rows (`loose`) one by one.
void markRows(const std::vector<mvFiniteVolume::EdgeRun>& rows, const std::vector<Run>& loose, const mvIndex* cell_l,
              const mvIndex* cell_r, const std::uint64_t* from, std::uint64_t* edges, std::uint64_t* cells) {
  for (const mvFiniteVolume::EdgeRun& row : rows) {
    for (std::uint64_t k = 0; k < row.pairs; k += 64) {
      const std::uint64_t n = row.pairs - k;
      const std::uint64_t mask = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
      const std::uint64_t below = bitsFrom(from, row.below + k) & mask, here = bitsFrom(from, row.cell + k) & mask,
                          before = bitsFrom(from, row.cell + k - 1) & mask;
      if ((below | here | before) == 0) continue;
      const std::uint64_t first = below | here, second = before | here;
      if (edges != nullptr) {
        // pairs k to k + 31, then k + 32 to k + 63
        orBitsFrom(edges, row.first + 2 * k, evenPlaces(first) | evenPlaces(second) << 1);
        if (n > 32) orBitsFrom(edges, row.first + 2 * k + 64, evenPlaces(first >> 32) | evenPlaces(second >> 32) << 1);
      }
      orBitsFrom(cells, row.below + k, first);
      orBitsFrom(cells, row.cell + k, first | second);
      orBitsFrom(cells, row.cell + k - 1, second);
    }
  }
  for (const Run& part : loose)
    for (std::uint64_t e = part.begin; e < part.end; ++e) {
      const mvIndex l = cell_l[e], r = cell_r[e];
      if ((bitOf(from, l) | bitOf(from, r)) == 0) continue;
      if (edges != nullptr) setBit(edges, e);
      setBit(cells, l);
      setBit(cells, r);
    }
}

// The same, cell after cell of `from` (any numbering).
void markByCells(const mvIndex* offset, const mvIndex* cell_edges, const mvIndex* cell_l, const mvIndex* cell_r,
                 const std::uint64_t* from, std::uint64_t words, std::uint64_t* edges, std::uint64_t* cells) {
  for (std::uint64_t w = 0; w < words; ++w)
    for (std::uint64_t word = from[w]; word != 0; word &= word - 1) {
      const std::uint64_t c = 64 * w + static_cast<unsigned>(__builtin_ctzll(word));
      for (std::uint64_t k = offset[c]; k < offset[c + 1]; ++k) {
        const std::uint64_t e = cell_edges[k];
        if (edges != nullptr) setBit(edges, e);
        // the cell across the edge
        setBit(cells, cell_l[e] ^ cell_r[e] ^ c);
      }
    }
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
  const std::uint64_t cell_words = (cell_nb + 63) / 64 + 1;
  active.held_bits.assign(cell_words, 0);
  active.reach_bits.assign(muscl ? cell_words : 0, 0);
  active.cell_bits.assign(cell_words, 0);
  active.boundary_bits.assign(cell_words, 0);
  active.edge_bits.assign((edge_int_nb + 63) / 64 + 1, 0);
  for (const mvIndex c : edge_bnd_cell) setBit(active.boundary_bits.data(), c);
  // the edges outside the rows: the rows' bitmaps are taken a word at a time where these are few
  active.loose_edges.clear();
  std::uint64_t next = 0, loose = 0;
  for (const mvFiniteVolume::EdgeRun& row : edge_int_runs) {
    if (row.first > next) active.loose_edges.push_back({next, row.first});
    loose += row.first - next;
    next = row.first + 2 * row.pairs;
  }
  if (edge_int_nb > next) active.loose_edges.push_back({next, edge_int_nb});
  loose += edge_int_nb - std::min(next, edge_int_nb);
  active.by_rows = loose <= edge_int_nb / 8;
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
  const std::uint64_t most = cell_nb / parts_share_denominator * parts_share_numerator +
                             cell_nb % parts_share_denominator * parts_share_numerator / parts_share_denominator;
  const std::uint64_t cell_words = (cell_nb + 63) / 64, edge_words = (edge_int_nb + 63) / 64;
  std::uint64_t *held = active.held_bits.data(), *ebits = active.edge_bits.data(), *cbits = active.cell_bits.data();
  const std::uint64_t* bnd = active.boundary_bits.data();
  const auto dense = [&]() {
    active.sparse = false;
    active.dense_steps = dense_check_steps;
  };
  // the cells that hold water, as bits, a word at a time
  const double *w = conserved->data(), *qc = q.data(), *rc = r.data();
  std::uint64_t held_nb = 0;
  for (std::uint64_t k = 0; k < cell_words; ++k) {
    const std::uint64_t first = 64 * k, last = std::min(cell_nb, first + 64);
    const std::uint64_t word = holdingBits(w, qc, rc, first, last);
    held[k] = word;
    held_nb += countBits(word);
    if (held_nb > most) {
      dense();
      return;
    }
  }
  const mvIndex *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  // the edges with a cell in `from` (`count` cells), and their cells: by the rows, whose cost is that
  // of the mesh, unless those cells are so few that taking them one by one costs less
  const auto mark = [&](const std::uint64_t* from, std::uint64_t count, std::uint64_t* edges, std::uint64_t* cells) {
    if (active.by_rows && count * few_cells_denominator > cell_nb)
      markRows(edge_int_runs, active.loose_edges, cell_l, cell_r, from, edges, cells);
    else
      markByCells(cell_edges_int_offset.data(), cell_edges_int.data(), cell_l, cell_r, from, cell_words, edges, cells);
  };
  const auto clear_bits = [&]() {
    std::fill(active.edge_bits.begin(), active.edge_bits.end(), 0);
    std::fill(active.cell_bits.begin(), active.cell_bits.end(), 0);
    std::fill(active.reach_bits.begin(), active.reach_bits.end(), 0);
  };
  const std::uint64_t* from = held;
  std::uint64_t from_nb = held_nb;
  if (active.second_ring) {
    // MUSCL-EVR: the neighbours of those cells and the tilted dry cells too
    std::uint64_t* reach = active.reach_bits.data();
    mark(held, held_nb, nullptr, reach);
    for (const mvIndex c : active.tilted) setBit(reach, c);
    std::uint64_t reach_nb = 0;
    for (std::uint64_t k = 0; k < cell_words; ++k) {
      reach[k] |= held[k];
      reach_nb += countBits(reach[k]);
    }
    if (reach_nb > most) {
      clear_bits();
      dense();
      return;
    }
    from = reach;
    from_nb = reach_nb;
  }
  // The edges of those cells, their cells and the boundary cells, as bits of bitmaps (all 0
  // between two calls), which give them in ascending order without a sort.
  mark(from, from_nb, ebits, cbits);
  std::uint64_t visited = 0;
  for (std::uint64_t k = 0; k < cell_words; ++k) {
    cbits[k] |= from[k] | bnd[k];
    visited += countBits(cbits[k]);
  }
  if (visited > most) {
    clear_bits();
    dense();
    return;
  }
  // An edge the last pass computed and this one leaves out (no cell of it holds water) passes
  // nothing now: its fluxes are those a pass over it would store.
  // (a word of edges at a time: those of [begin, end) whose bits are not set)
  const auto clear_fluxes = [&](std::uint64_t begin, std::uint64_t end) {
    for (std::uint64_t k = begin >> 6; k < (end + 63) >> 6; ++k) {
      const std::uint64_t lo = std::max(begin, 64 * k), hi = std::min(end, 64 * k + 64);
      const std::uint64_t span = hi - lo == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (hi - lo)) - 1) << (lo & 63);
      for (std::uint64_t left = span & ~ebits[k]; left != 0; left &= left - 1) {
        const std::uint64_t i = 64 * k + static_cast<unsigned>(__builtin_ctzll(left));
        edge_int_F1[i] = 0.0;
        edge_int_F2[i] = 0.0;
        edge_int_F3[i] = 0.0;
        edge_int_S2_L[i] = 0.0;
        edge_int_S2_R[i] = 0.0;
      }
    }
  };
  if (active.sparse) {
    for (const Run& part : active.edges) clear_fluxes(part.begin, part.end);
  } else {
    clear_fluxes(0, edge_int_nb);
  }
  // the runs of the set bits, a stretch of set bits of a word at a time
  const auto runs = [](const std::uint64_t* bits, std::uint64_t words, std::vector<Run>& out) {
    out.clear();
    for (std::uint64_t k = 0; k < words; ++k) {
      std::uint64_t word = bits[k];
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
  runs(ebits, edge_words, active.edges);
  runs(cbits, cell_words, active.cells);
  clear_bits();
  active.sparse = true;
}
