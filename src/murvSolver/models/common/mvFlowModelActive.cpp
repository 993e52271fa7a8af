// The parts of the mesh a step computes: where most of the mesh is dry, the cells that hold
// water, their neighbours and the boundary cells, and the internal edges with a cell that holds
// water (mvFlowModel::ActiveParts).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvFlowModel.h"

namespace {

using mvFiniteVolume::Run;

// A step over parts of the mesh while they hold at most this share of its cells; past it the
// whole mesh, which is looked at again after dense_check_steps steps.
constexpr std::uint64_t parts_share_denominator = 2;
constexpr std::uint64_t dense_check_steps = 16;

// The bits of a value: anything but +0 (a film, a negative depth, a -0) holds something a pass
// may change.
inline std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Appends index i (at or past the end of the last run) to the runs.
inline void extend(std::vector<Run>& runs, std::uint64_t i) {
  if (!runs.empty() && runs.back().end >= i) {
    runs.back().end = i + 1;
  } else {
    runs.push_back({i, i + 1});
  }
}

// The runs of an ascending list of distinct indices.
void runsOf(const std::vector<mvIndex>& list, std::vector<Run>& runs) {
  runs.clear();
  for (const mvIndex i : list) extend(runs, i);
}

// The runs of the union of two ascending lists, each of distinct indices.
void runsOfUnion(const std::vector<mvIndex>& a, const std::vector<mvIndex>& b, std::vector<Run>& runs) {
  runs.clear();
  auto i = a.begin(), j = b.begin();
  while (i != a.end() || j != b.end()) {
    mvIndex next;
    if (j == b.end() || (i != a.end() && *i < *j)) {
      next = *i++;
    } else {
      if (i != a.end() && *i == *j) ++i;
      next = *j++;
    }
    extend(runs, next);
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
  if (!skip_dry_parts || !steps_over_active_parts || numerics.scheme != NumScheme::godunov || !emptyCellsPassNothing())
    return;
  // A cell with no wet edge has a Courant sum of 0, whose candidate area / eps x cfl must not
  // shorten the step for a cell left out to change nothing.
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    if (cell_area[c] / mvConstants::eps * run.cfl_max < run.dt_max) return;
  active.allowed = true;
  active.mark.assign(cell_nb, 0);
  active.boundary_cells.assign(edge_bnd_cell.begin(), edge_bnd_cell.end());
  std::sort(active.boundary_cells.begin(), active.boundary_cells.end());
  active.boundary_cells.erase(std::unique(active.boundary_cells.begin(), active.boundary_cells.end()),
                              active.boundary_cells.end());
  active.dense_steps = 0;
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
  const std::uint64_t most = cell_nb / parts_share_denominator;
  constexpr std::uint64_t block = 32;
  for (std::uint64_t first = 0; first < cell_nb; first += block) {
    const std::uint64_t last = std::min(cell_nb, first + block);
    if (!anyBits(w, qc, rc, first, last)) continue;
    for (std::uint64_t c = first; c < last; ++c)
      if ((bitsOf(w[c]) | bitsOf(qc[c]) | bitsOf(rc[c])) != 0) holding.push_back(static_cast<mvIndex>(c));
    if (holding.size() > most) break;
  }
  if (holding.size() > most) {
    active.sparse = false;
    active.dense_steps = dense_check_steps;
    return;
  }
  // the internal edges of those cells, ascending
  std::uint8_t* mark = active.mark.data();
  std::vector<mvIndex>& edge_list = active.edge_list;
  edge_list.clear();
  for (const mvIndex c : holding) {
    mark[c] = 1;
    for (std::uint64_t k = cell_edges_int_offset[c]; k < cell_edges_int_offset[c + 1]; ++k)
      edge_list.push_back(cell_edges_int[k]);
  }
  std::sort(edge_list.begin(), edge_list.end());
  edge_list.erase(std::unique(edge_list.begin(), edge_list.end()), edge_list.end());
  // their cells, ascending, then with those of the boundary edges
  std::vector<mvIndex>& cell_list = active.cell_list;
  cell_list.assign(holding.begin(), holding.end());
  const auto add = [&](mvIndex c) {
    if (mark[c] != 0) return;
    mark[c] = 2;
    cell_list.push_back(c);
  };
  for (const mvIndex i : edge_list) {
    add(edge_int_cell_l[i]);
    add(edge_int_cell_r[i]);
  }
  std::sort(cell_list.begin(), cell_list.end());
  if (cell_list.size() + active.boundary_cells.size() > most) {
    for (const mvIndex c : cell_list) mark[c] = 0;
    active.sparse = false;
    active.dense_steps = dense_check_steps;
    return;
  }
  // An edge the last pass computed and this one leaves out passes nothing now: its fluxes are
  // those a pass over it would store.
  const auto clear_fluxes = [&](std::uint64_t i) {
    if (((mark[edge_int_cell_l[i]] | mark[edge_int_cell_r[i]]) & 1) != 0) return;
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
  for (const mvIndex c : cell_list) mark[c] = 0;
  runsOf(edge_list, active.edges);
  runsOfUnion(cell_list, active.boundary_cells, active.cells);
  active.sparse = true;
}
