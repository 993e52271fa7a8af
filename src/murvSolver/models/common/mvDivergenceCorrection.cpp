#include "murvSolver/models/common/mvDivergenceCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mvDivergenceCorrection {

namespace lanes = mvEdgeSides::lanes;

Option optionFromText(const std::string& text) {
  if (text == "none") return Option::none;
  if (text == "limit_flux") return Option::limitFlux;
  if (text == "limit_timestep") return Option::limitTimeStep;
  return Option::unknown;
}

namespace {

// Depth variation of cell i that the balance would apply over dt, summed in list order. With
// `strictSides` an internal edge must have the cell on its left or right; otherwise any edge
// whose left cell is not i counts as a right edge. Returns false on a fault.
inline bool depthVariation(std::uint64_t i, double dt, bool strictSides, const mvModelViews::Mesh& edges,
                           const mvModelViews::BalanceFactors& f, const std::vector<double>& bnd_F1,
                           const std::vector<double>& int_F1, double& dh, Fault& fault) {
  dh = 0.0;
  for (std::uint64_t k = edges.cell_edges_bnd_offset[i]; k < edges.cell_edges_bnd_offset[i + 1]; ++k) {
    const std::uint64_t e = edges.cell_edges_bnd[k];
    dh += f.bnd.fact_1_F1[e] * dt * bnd_F1[e];
    if (std::isnan(dh)) {
      fault.kind = Fault::nanAtBoundaryEdge;
      fault.dh = dh;
      fault.cell = i;
      fault.edge = e;
      return false;
    }
  }
  for (std::uint64_t k = edges.cell_edges_int_offset[i]; k < edges.cell_edges_int_offset[i + 1]; ++k) {
    const std::uint64_t e = edges.cell_edges_int[k];
    if (edges.edge_int_cell_l[e] == i) {
      dh += f.in.fact_1_F1_L[e] * dt * int_F1[e];
    } else if (!strictSides || edges.edge_int_cell_r[e] == i) {
      dh += f.in.fact_1_F1_R[e] * dt * int_F1[e];
    } else {
      fault.kind = Fault::cellEdgeMismatch;
      fault.cell = i;
      fault.edge = e;
      return false;
    }
    if (std::isnan(dh)) {
      fault.kind = Fault::nanAtInternalEdge;
      fault.dh = dh;
      fault.cell = i;
      fault.edge = e;
      return false;
    }
  }
  return true;
}

// The sum of depthVariation alone, with the same terms in the same order, and whether every
// internal edge of the cell has it on its left or right. Both factors of an edge are read, so
// that the side is chosen without a branch. Where a side is missing or the sum is not a number,
// depthVariation finds the edge that made it so.
inline double sumDepthVariation(std::uint64_t i, double dt, const mvModelViews::Mesh& edges,
                                const mvModelViews::BalanceFactors& f, const double* bnd_F1, const double* int_F1,
                                bool& sides_found) {
  const auto* bnd_offset = edges.cell_edges_bnd_offset.data();
  const auto* bnd = edges.cell_edges_bnd.data();
  const auto* int_offset = edges.cell_edges_int_offset.data();
  const auto* in = edges.cell_edges_int.data();
  const auto* cell_l = edges.edge_int_cell_l.data();
  const auto* cell_r = edges.edge_int_cell_r.data();
  const double* fact_bnd = f.bnd.fact_1_F1.data();
  const double* fact_l = f.in.fact_1_F1_L.data();
  const double* fact_r = f.in.fact_1_F1_R.data();
  double dh = 0.0;
  for (std::uint64_t k = bnd_offset[i]; k < bnd_offset[i + 1]; ++k) {
    const std::uint64_t e = bnd[k];
    dh += fact_bnd[e] * dt * bnd_F1[e];
  }
  bool found = true;
  for (std::uint64_t k = int_offset[i]; k < int_offset[i + 1]; ++k) {
    const std::uint64_t e = in[k];
    const bool left = cell_l[e] == i;
    found &= left | (cell_r[e] == i);
    const double fl = fact_l[e], fr = fact_r[e];
    dh += (left ? fl : fr) * dt * int_F1[e];
  }
  sides_found = found;
  return dh;
}

// A relative margin over the rounding of the products that bound a cell's outflows (a few units
// in the last place for each of the cell's edges), and the depth below which no bound is taken
// (products there may fall below the normal numbers, whose rounding is not relative).
constexpr double outflow_margin = 1e-9;
constexpr double outflow_depth_floor = 1e-290;
// The share of a first pass's cells (one in so many) beyond which the bound of the mesh stops at
// so many cells that summing each cell's outflows edge by edge costs less.
constexpr std::uint64_t by_edges_share = 6;
// The first passes that then go by the cells' outflows before the bound of the mesh is tried again.
constexpr std::uint32_t by_edges_passes = 8;
// A pass by the bound of the mesh goes on by the cells' outflows once it has stopped at more than
// one cell in so many of its cells and at more than a by_edges_share of those it has seen: where
// water is scattered, the rest of the mesh holds as many such cells, and the pass that tries the
// bound of the mesh again then costs little more than one by the outflows. Any cell may go either
// way: both pass over only cells that keep their water.
constexpr std::uint64_t early_share = 48;

// The largest magnitude of v[0 .. n - 1]; not a number if one of them is not. Four values at a
// time, in the lanes of two vectors, then one: a maximum of numbers is the same whatever the
// order it is taken in.
inline double largestMagnitude(const double* v, std::uint64_t n) {
  double top = 0.0;
  bool any_nan = false;
  std::uint64_t k = 0;
#if defined(__SSE2__)
  // one test of the four for a value that is not a number (which the maxima may then hold, or not)
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
  __m128d largest = _mm_setzero_pd(), other = _mm_setzero_pd(), nan = _mm_setzero_pd();
  for (; k + 4 <= n; k += 4) {
    const __m128d a = _mm_and_pd(_mm_loadu_pd(v + k), magnitude), b = _mm_and_pd(_mm_loadu_pd(v + k + 2), magnitude);
    largest = _mm_max_pd(largest, a);
    other = _mm_max_pd(other, b);
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(a, b));
  }
  largest = _mm_max_pd(other, largest);
  any_nan = _mm_movemask_pd(nan) != 0;
  top = std::max(_mm_cvtsd_f64(largest), _mm_cvtsd_f64(_mm_unpackhi_pd(largest, largest)));
#endif
  for (; k < n; ++k) {
    const double a = std::fabs(v[k]);
    top = a > top ? a : top;
    any_nan |= a != a;
  }
  return any_nan ? std::numeric_limits<double>::quiet_NaN() : top;
}

// Whether cell i, of depth hi, keeps water whatever the signs of its fluxes: its edges, each
// carrying the largest mass flux of them out of it, times its reach (cell_reach times |dt| and
// the margin), take less than its depth, so its variation, however its terms are summed, does not
// take it below zero. A cell through whose edges nothing passes keeps its depth, unless it is
// negative. A flux or factor that is not a number, or an edge without the cell (reach not a
// number), gives false: the cell is summed and visited as without the bound.
inline bool keepsWater(std::uint64_t i, double hi, double reach, const mvIndex* bnd_offset, const mvIndex* bnd,
                       const mvIndex* int_offset, const mvIndex* in, const double* bnd_F1, const double* int_F1) {
  // the largest magnitude as the largest of the magnitudes' bits, which order the numbers as their
  // values do (one integer maximum per edge); a value that is not a number has bits above
  // infinity's
  constexpr std::uint64_t magnitude = ~std::uint64_t{0} >> 1, infinity = 0x7ff0000000000000u;
  std::uint64_t top = 0;
  const auto take = [&](double f) {
    std::uint64_t b;
    std::memcpy(&b, &f, sizeof b);
    b &= magnitude;
    top = b > top ? b : top;
  };
  for (std::uint64_t k = bnd_offset[i]; k < bnd_offset[i + 1]; ++k) take(bnd_F1[bnd[k]]);
  for (std::uint64_t k = int_offset[i]; k < int_offset[i + 1]; ++k) take(int_F1[in[k]]);
  if (top > infinity) return false;
  double largest;
  std::memcpy(&largest, &top, sizeof largest);
  if (hi > outflow_depth_floor) return largest * reach < hi;
  return largest == 0.0 && hi >= 0.0 && reach < HUGE_VAL;
}

// The first cell from i on (before `end`) that the largest flux of the mesh may leave short of
// water: depth not above outflow_depth_floor, or cell_reach times mesh_reach not below it. Two
// cells at a time in the two lanes of a pair (the same products and comparisons), then one.
inline std::uint64_t pastCellsKeepingWater(std::uint64_t i, std::uint64_t end, const double* depth,
                                           const float* cell_reach, double mesh_reach) {
  // (a cell the bound stops at, first alone: where water is scattered, the next cell is often one)
  if (i < end && !(depth[i] > outflow_depth_floor && cell_reach[i] * mesh_reach < depth[i])) return i;
  const lanes::Pair floor = lanes::both(outflow_depth_floor), reach = lanes::both(mesh_reach);
  for (const std::uint64_t last = end > 0 ? end - 1 : 0; i < last; i += 2) {
    const lanes::Pair d = lanes::load(depth + i);
#if defined(__SSE2__)
    const lanes::Pair r =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell_reach + i))));
#else
    const lanes::Pair r{cell_reach[i], cell_reach[i + 1]};
#endif
    if (!lanes::all(lanes::less(floor, d) & lanes::less(r * reach, d))) break;
  }
  while (i < end && depth[i] > outflow_depth_floor && cell_reach[i] * mesh_reach < depth[i]) ++i;
  return i;
}

// Into out[c] for every cell c of `cells` from `from` on, the magnitudes of the terms of its variation over dt
// that take water from it, each formed as the variation forms it, summed edge by edge (the
// boundary edges, then the internal edges of `edges`, the mirrored runs of a grid's rows `rows`
// among them row-wise); a term that is not a number goes in as one, as does an infinite internal
// flux. An edge's other cell may lie outside `cells`: its out[] takes the term too, unread.
inline void sumOutflows(const mvModelViews::Mesh& m, const mvModelViews::BalanceFactors& f, double dt,
                        const double* bnd_F1, const double* int_F1, const mvFiniteVolume::Runs& cells,
                        std::uint64_t from, const mvFiniteVolume::Runs& edges,
                        const std::vector<mvFiniteVolume::EdgeRun>& rows, double* out) {
  // (a loop of stores, not a call: the cells are a few at a time in a step's parts)
  const lanes::Pair zero = lanes::both(0.0);
  for (const mvFiniteVolume::Run& run : cells) {
    std::uint64_t c = std::max(run.begin, from);
    for (; c + 8 <= run.end; c += 8) {
      lanes::store(out + c, zero);
      lanes::store(out + c + 2, zero);
      lanes::store(out + c + 4, zero);
      lanes::store(out + c + 6, zero);
    }
    for (; c + 1 < run.end; c += 2) lanes::store(out + c, zero);
    if (c < run.end) out[c] = 0.0;
  }
  // What a term takes: -(fact * dt * F) is fact * -dt * F to the bit (a product changes sign
  // exactly with a factor); the largest with 0 keeps a value that is not a number (maxpd gives
  // its second operand then) and adds -0 for +0.
  const double back = -dt;
#if defined(__SSE2__)
  const auto taken = [zero](lanes::Pair minus_t) { return _mm_max_pd(zero, minus_t); };
#else
  const auto taken = [](lanes::Pair minus_t) {
    return lanes::Pair{minus_t[0] > 0.0 || minus_t[0] != minus_t[0] ? minus_t[0] : 0.0,
                       minus_t[1] > 0.0 || minus_t[1] != minus_t[1] ? minus_t[1] : 0.0};
  };
#endif
  const auto* bnd_cell = m.edge_bnd_cell.data();
  const double* fact_bnd = f.bnd.fact_1_F1.data();
  for (std::uint64_t e = 0; e < m.edge_bnd_nb; ++e)
    out[bnd_cell[e]] += taken(lanes::both(fact_bnd[e] * back * bnd_F1[e]))[0];
  const auto *cell_l = m.edge_int_cell_l.data(), *cell_r = m.edge_int_cell_r.data();
  const double *fact_l = f.in.fact_1_F1_L.data(), *fact_r = f.in.fact_1_F1_R.data();
  const lanes::Pair back_pair = lanes::both(back);
  // edge by edge, from e to end; an infinite flux goes in as not a number on both sides: the cell
  // it leaves, limited, may turn it into one (infinity times 0)
  const auto edgeByEdge = [&](std::uint64_t e, std::uint64_t end) {
    for (; e < end; ++e) {
      const double F = int_F1[e];
      const lanes::Pair t = taken(lanes::Pair{fact_l[e], fact_r[e]} * back_pair * lanes::both(F) + lanes::both(F - F));
      out[cell_l[e]] += t[0];
      out[cell_r[e]] += t[1];
    }
  };
  // A run of a grid of equal squares (mirrored: the factors of its pairs' edges the same all along,
  // the right one the left one negated, so that the right side's term is the left one's negated):
  // pair k's first edge takes from cells below + k and cell + k, its second from cell + k - 1 and
  // cell + k (findEdgeRuns), two pairs at a time in the lanes.
  const auto mirroredRun = [&](const mvFiniteVolume::EdgeRun& run) {
    const lanes::Pair to_a = lanes::both(fact_l[run.first] * back), to_b = lanes::both(fact_l[run.first + 1] * back);
    const double* F = int_F1 + run.first;
    double *below = out + run.below, *row = out + run.cell;
    std::uint64_t k = 0;
    for (; k + 1 < run.pairs; k += 2) {
      const lanes::Pair p0 = lanes::load(F + 2 * k), p1 = lanes::load(F + 2 * k + 2);
      const lanes::Pair a{p0[0], p1[0]}, b{p0[1], p1[1]};
      // the left side's -term: to the bit the right side's term, whose taken() is -min(term, 0),
      // the term less its own taken() (one of them is 0; a term of +infinity gives not a number,
      // as one that is not a number does, and its row cell is summed)
      const lanes::Pair xa = to_a * a + (a - a), xb = to_b * b + (b - b), ta = taken(xa), tb = taken(xb);
      lanes::store(below + k, lanes::load(below + k) + ta);
      lanes::store(row + k - 1, lanes::load(row + k - 1) + tb);
      lanes::store(row + k, lanes::load(row + k) - ((xa - ta) + (xb - tb)));
    }
    if (k < run.pairs) edgeByEdge(run.first + 2 * k, run.first + 2 * run.pairs);
  };
  auto grid = rows.begin();
  for (const mvFiniteVolume::Run& part : edges) {
    std::uint64_t e = part.begin;
    while (grid != rows.end() && grid->first + 2 * grid->pairs <= e) ++grid;
    for (auto run = grid; run != rows.end() && run->first < part.end; ++run) {
      if (!run->mirrored) continue;
      // the pairs k0 .. k1 - 1 of the run that lie within the part
      const std::uint64_t k0 = e > run->first ? (e - run->first + 1) / 2 : 0;
      const std::uint64_t k1 = (std::min(run->first + 2 * run->pairs, part.end) - run->first) / 2;
      if (k1 <= k0) continue;
      const mvFiniteVolume::EdgeRun sub{run->first + 2 * k0, k1 - k0, run->below + k0, run->cell + k0, true, true};
      edgeByEdge(e, sub.first);
      mirroredRun(sub);
      e = sub.first + 2 * sub.pairs;
    }
    edgeByEdge(e, part.end);
  }
}

// The lanes whose cells of depths d their outflows o (sumOutflows) leave with water: o, with the
// margin, not above the depth, held to the largest number (an infinite outflow never passes, not
// even an infinite depth). The variation sums the same terms in another order, and the terms that
// bring water can only raise it: it takes no more than o with the rounding of so many terms, which
// the margin covers (below the normal numbers, where the margin adds nothing, the sums are exact);
// where o is 0 no term takes water, and a depth of 0 or more stays.
inline lanes::Mask keepByOutflows(lanes::Pair o, lanes::Pair d) {
  return lanes::lessOrEqual(o * lanes::both(1.0 + outflow_margin),
                            lanes::smallest(d, lanes::both(std::numeric_limits<double>::max())));
}

// The first cell from i on (before `end`) that its outflows `out` (sumOutflows) may leave short of
// water (not keepByOutflows). Four cells at a time (one test of the two pairs), then two, then one
// in both lanes: the pairs after a block that fails find its cell.
inline std::uint64_t pastCellsByOutflows(std::uint64_t i, std::uint64_t end, const double* depth, const double* out) {
  for (; i + 4 <= end; i += 4)
    if (!lanes::all(keepByOutflows(lanes::load(out + i), lanes::load(depth + i)) &
                    keepByOutflows(lanes::load(out + i + 2), lanes::load(depth + i + 2))))
      break;
  for (const std::uint64_t last = end > 0 ? end - 1 : 0; i < last; i += 2)
    if (!lanes::all(keepByOutflows(lanes::load(out + i), lanes::load(depth + i)))) break;
  while (i < end && lanes::all(keepByOutflows(lanes::both(out[i]), lanes::both(depth[i])))) ++i;
  return i;
}

// The first pass of limitFluxes by the cells' outflows (sumOutflows into `room`): each cell of
// `cells` from `from` on (their runs ascend, as the first pass needs) that they may leave short of
// water is summed, and visited (visit(i), false on a fault) where its variation takes more than its
// depth, or is not a number, or an edge does not have it. Out of line, so that the pass by the
// bound of the mesh keeps its own code. False on a fault.
template <class Visit>
[[gnu::noinline]] bool firstPassByOutflows(const mvModelViews::Mesh& m, const mvModelViews::BalanceFactors& f,
                                           double dt, const double* bnd_F1, const double* int_F1,
                                           const mvFiniteVolume::Runs& cells, const mvFiniteVolume::Runs& edges,
                                           const std::vector<mvFiniteVolume::EdgeRun>& rows, double* room,
                                           const double* depth, Visit& visit, std::uint64_t from = 0) {
  sumOutflows(m, f, dt, bnd_F1, int_F1, cells, from, edges, rows, room);
  for (const mvFiniteVolume::Run& run : cells)
    for (std::uint64_t i = std::max(run.begin, from); i < run.end; ++i) {
      i = pastCellsByOutflows(i, run.end, depth, room);
      if (i == run.end) break;
      bool sides_found = true;
      const double dh = sumDepthVariation(i, dt, m, f, bnd_F1, int_F1, sides_found);
      if ((!(dh >= -depth[i]) || !sides_found) && !visit(i)) return false;
    }
  return true;
}

// |v| rounded up to a float (no product with it falls short of the one with v).
inline float roundedUp(double v) {
  const double a = std::fabs(v);
  if (!(a <= std::numeric_limits<float>::max()))
    return std::isnan(a) ? std::numeric_limits<float>::quiet_NaN() : HUGE_VALF;
  float f = static_cast<float>(a);
  if (static_cast<double>(f) < a) f = std::nextafter(f, HUGE_VALF);
  return f;
}

}  // namespace

void FluxLimitWork::boundOutflows(const mvModelViews::Mesh& m, const mvModelViews::BalanceFactors& f) {
  cell_reach.assign(m.cell_nb, 0.0f);
  exact_reach = 0.0;
  for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
    double largest = 0.0;
    bool known = true;  // every factor a number, every edge with the cell on a side
    const auto take = [&](double factor) {
      known &= !std::isnan(factor);
      largest = std::max(largest, std::fabs(factor));
    };
    const std::uint64_t b0 = m.cell_edges_bnd_offset[c], b1 = m.cell_edges_bnd_offset[c + 1];
    const std::uint64_t i0 = m.cell_edges_int_offset[c], i1 = m.cell_edges_int_offset[c + 1];
    bool once = true;  // every edge named once, a boundary edge as the cell's
    for (std::uint64_t k = b0; k < b1; ++k) {
      const std::uint64_t e = m.cell_edges_bnd[k];
      take(f.bnd.fact_1_F1[e]);
      once &=
          m.edge_bnd_cell[e] == c && std::find(&m.cell_edges_bnd[b0], &m.cell_edges_bnd[k], e) == &m.cell_edges_bnd[k];
    }
    for (std::uint64_t k = i0; k < i1; ++k) {
      const std::uint64_t e = m.cell_edges_int[k];
      once &= std::find(&m.cell_edges_int[i0], &m.cell_edges_int[k], e) == &m.cell_edges_int[k];
      if (m.edge_int_cell_l[e] == c) take(f.in.fact_1_F1_L[e]);
      else if (m.edge_int_cell_r[e] == c)
        take(f.in.fact_1_F1_R[e]);
      else
        known = false;
    }
    cell_reach[c] =
        known ? roundedUp(static_cast<double>(b1 - b0 + i1 - i0) * largest) : std::numeric_limits<float>::quiet_NaN();
    const double reach = cell_reach[c];
    if (once && reach < HUGE_VAL) exact_reach = std::max(exact_reach, reach);
    else
      exact_reach = std::numeric_limits<double>::quiet_NaN();
  }
}

FluxLimitOutcome limitFluxes(const mvModelViews::Mesh& edges, const std::vector<double>& h, double dt,
                             std::uint64_t n_it_div_max, const mvModelViews::BalanceFactors& f,
                             const mvModelViews::Fluxes& flux, FluxLimitWork& work, Fault& fault,
                             const RestPressure& rest, const mvFiniteVolume::Runs* cells,
                             const mvFiniteVolume::Runs* edges_of_cells, double* room,
                             const std::vector<mvFiniteVolume::EdgeRun>* rows) {
  fault = Fault();
  FluxLimitOutcome outcome;
  const std::uint64_t cell_nb = edges.cell_nb;
  if (cell_nb == 0) return outcome;
  work.sizeSetsFor(cell_nb);
  CellBits& now = work.pass;  // the cells of this pass not yet visited
  CellBits& next = work.later;
  const mvFiniteVolume::Runs whole(mvFiniteVolume::Run{0, cell_nb});
  const mvFiniteVolume::Runs& first = cells != nullptr ? *cells : whole;
  const auto* int_offset = edges.cell_edges_int_offset.data();
  const double* bnd_F1 = flux.bnd.F1.data();
  const double* int_F1 = flux.in.F1.data();
  bool sweep = true;  // the first pass
  std::uint64_t short_cells = 0;
  // Examines cell i and limits it where it would fall below zero; false on a fault.
  const auto visit = [&](std::uint64_t i) {
    bool sides_found = true;
    double dh = sumDepthVariation(i, dt, edges, f, bnd_F1, int_F1, sides_found);
    if ((!sides_found || std::isnan(dh)) && !depthVariation(i, dt, true, edges, f, flux.bnd.F1, flux.in.F1, dh, fault))
      return false;
    // Every cell is examined, also those at or below h_min: the cells of a wet/dry front are
    // where depths would go negative, and clipping them to 0 would create water.
    const double hi = h[i];
    if (!(dh < -hi)) return true;
    if (hi + dh < -rounding_depth && short_cells++ == 0) outcome.cell = i;
    // boundary outflows only: an inflow keeps its water coming
    scaleCellFluxes(edges, flux, i, hi > 0.0 ? -hi / dh : 0.0, true, rest);
    // The cell and its neighbours see changed fluxes: those after it in this pass, the others
    // in the next (the first pass visits those after it anyway).
    next.insert(i);
    for (std::uint64_t k = int_offset[i]; k < int_offset[i + 1]; ++k) {
      const mvIndex j = edges.neighbour(static_cast<mvIndex>(i), k);
      if (j < i) next.insert(j);
      else if (!sweep)
        now.insert(j);
    }
    return true;
  };
  for (;;) {
    short_cells = 0;
    bool faulted = false;
    if (sweep) {
      // most cells keep their water: the bound passes over them (with cell_reach), else their
      // variation alone is summed, and the others (or a sum that is not a number, or an edge
      // without the cell) are visited, which sums it again
      const double* depth = h.data();
      const float* cell_reach = work.cell_reach.size() >= cell_nb ? work.cell_reach.data() : nullptr;
      const double reach = std::fabs(dt) * (1.0 + outflow_margin);
      const bool whole_mesh =
          first.end() - first.begin() == 1 && first.begin()->begin == 0 && first.begin()->end == cell_nb;
      // Each cell by its own outflows, summed edge by edge: where the cells' lists and factors
      // let them bound the variation (no product of a factor and dt beyond the numbers) and the
      // edges that may pass something are known.
      const bool by_edges = work.by_edges > 0 && room != nullptr && cell_reach != nullptr &&
                            work.exact_reach * reach < HUGE_VAL && (whole_mesh || edges_of_cells != nullptr);
      if (by_edges) {
        --work.by_edges;
        const mvFiniteVolume::Runs every_edge(mvFiniteVolume::Run{0, edges.edge_int_nb});
        faulted =
            !firstPassByOutflows(edges, f, dt, bnd_F1, int_F1, first, whole_mesh ? every_edge : *edges_of_cells,
                                 rows != nullptr ? *rows : std::vector<mvFiniteVolume::EdgeRun>(), room, depth, visit);
      } else {
        // A pass over the whole mesh bounds each cell first by the largest flux of the mesh,
        // which a limitation only lowers; a pass over some cells by the largest of the edges that
        // may pass something (without them, by their own fluxes alone: the edges around them may
        // hold older fluxes).
        double mesh_reach = HUGE_VAL;
        if (cell_reach != nullptr && (whole_mesh || edges_of_cells != nullptr)) {
          const double on_bnd = largestMagnitude(bnd_F1, edges.edge_bnd_nb);
          double on_int = 0.0;
          if (whole_mesh) {
            on_int = largestMagnitude(int_F1, edges.edge_int_nb);
          } else {
            for (const mvFiniteVolume::Run& run : *edges_of_cells) {
              const double top = largestMagnitude(int_F1 + run.begin, run.end - run.begin);
              on_int = top > on_int || std::isnan(top) ? top : on_int;
              if (std::isnan(on_int)) break;
            }
          }
          // a flux that is not a number leaves every cell to its own bound, which finds it
          if (!std::isnan(on_bnd) && !std::isnan(on_int)) mesh_reach = reach * std::max(on_bnd, on_int);
        }
        const auto* bnd_offset = edges.cell_edges_bnd_offset.data();
        const auto* bnd = edges.cell_edges_bnd.data();
        const auto* in = edges.cell_edges_int.data();
        // the cells the bound of the mesh stops at, of those it is taken for
        std::uint64_t stops = 0, checked = 0;
        // where it stops at so many cells early on that the rest goes by the outflows (as by_edges
        // but for the count of passes)
        std::uint64_t early = ~std::uint64_t{0};
        if (room != nullptr && cell_reach != nullptr && work.exact_reach * reach < HUGE_VAL &&
            (whole_mesh || edges_of_cells != nullptr)) {
          std::uint64_t cells_nb = 0;
          for (const mvFiniteVolume::Run& run : first) cells_nb += run.end - run.begin;
          early = cells_nb / early_share;
        }
        std::uint64_t switched_at = ~std::uint64_t{0};
        for (const mvFiniteVolume::Run& run : first) {
          checked += run.end - run.begin;
          for (std::uint64_t i = run.begin; i < run.end && !faulted; ++i) {
            if (cell_reach != nullptr) {
              // past the cells that the largest flux of the mesh leaves wet
              if (mesh_reach < HUGE_VAL) {
                i = pastCellsKeepingWater(i, run.end, depth, cell_reach, mesh_reach);
                if (i == run.end) break;
              }
              if (++stops > early) {
                // (stops grow no faster than the cells seen: none before a sixth of those seen now)
                const std::uint64_t seen = checked - (run.end - i) + 1;
                if (stops * by_edges_share > seen) {
                  switched_at = i;
                  break;
                }
                early = seen / by_edges_share;
              }
              if (keepsWater(i, depth[i], cell_reach[i] * reach, bnd_offset, bnd, int_offset, in, bnd_F1, int_F1))
                continue;
            }
            bool sides_found = true;
            const double dh = sumDepthVariation(i, dt, edges, f, bnd_F1, int_F1, sides_found);
            if (!(dh >= -depth[i]) || !sides_found) faulted = !visit(i);
          }
          if (switched_at != ~std::uint64_t{0}) break;
        }
        if (switched_at != ~std::uint64_t{0}) {
          // the cells from switched_at on by their outflows, summed with the fluxes as limited so far
          work.by_edges = by_edges_passes;
          const mvFiniteVolume::Runs every_edge(mvFiniteVolume::Run{0, edges.edge_int_nb});
          faulted = !firstPassByOutflows(edges, f, dt, bnd_F1, int_F1, first, whole_mesh ? every_edge : *edges_of_cells,
                                         rows != nullptr ? *rows : std::vector<mvFiniteVolume::EdgeRun>(), room, depth,
                                         visit, switched_at);
        } else if (stops > checked / by_edges_share) {
          work.by_edges = by_edges_passes;
        }
      }
    } else {
      for (std::uint64_t i = now.takeFrom(0); i != CellBits::none && !faulted; i = now.takeFrom(i + 1))
        faulted = !visit(i);
    }
    ++outcome.passes;
    const bool last = faulted || short_cells == 0 || outcome.passes > n_it_div_max;
    if (last) {
      outcome.cut_short = !faulted && short_cells > 0;
      now.clear();
      next.clear();
      return outcome;
    }
    std::swap(now, next);
    sweep = false;
  }
}

double limitTimeStepRatio(const mvModelViews::Mesh& edges, const std::vector<double>& h, double h_min, double dt,
                          const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux, Fault& fault,
                          std::uint64_t* cell) {
  fault = Fault();
  const std::uint64_t cell_nb = edges.cell_nb;
  double ratio = 1.0;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double hi = h[i];
    if (!(hi > h_min)) continue;
    double dh = 0.0;
    if (!depthVariation(i, dt, false, edges, f, flux.bnd.F1, flux.in.F1, dh, fault)) return ratio;
    if (dh < -hi) {
      const double c = -hi / dh;
      if (c < ratio) {
        ratio = c;
        if (cell != nullptr) *cell = i;
      }
    }
  }
  if (ratio < 0.0) {
    fault.kind = Fault::negativeRatio;
    fault.ratio = ratio;
  }
  return ratio;
}

std::uint64_t limitDryCellOutflows(const mvModelViews::Mesh& edges, const std::vector<double>& h, double h_min,
                                   double dt, const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux) {
  const auto* bnd_offset = edges.cell_edges_bnd_offset.data();
  const auto* int_offset = edges.cell_edges_int_offset.data();
  const auto* bnd = edges.cell_edges_bnd.data();
  const auto* in = edges.cell_edges_int.data();
  const auto* cell_l = edges.edge_int_cell_l.data();
  // the change of depth an edge gives cell i over dt: below zero where water leaves it
  const auto bndTerm = [&](std::uint64_t e) { return f.bnd.fact_1_F1[e] * dt * flux.bnd.F1[e]; };
  const auto intTerm = [&](std::uint64_t e, std::uint64_t i) {
    return (cell_l[e] == i ? f.in.fact_1_F1_L[e] : f.in.fact_1_F1_R[e]) * dt * flux.in.F1[e];
  };
  std::uint64_t limited = 0;
  for (std::uint64_t i = 0; i < edges.cell_nb; ++i) {
    const double hi = h[i];
    if (hi > h_min) continue;
    double taken = 0.0;
    for (std::uint64_t k = bnd_offset[i]; k < bnd_offset[i + 1]; ++k) {
      const double d = bndTerm(bnd[k]);
      if (d < 0.0) taken -= d;
    }
    for (std::uint64_t k = int_offset[i]; k < int_offset[i + 1]; ++k) {
      const double d = intTerm(in[k], i);
      if (d < 0.0) taken -= d;
    }
    const double held = hi > 0.0 ? hi : 0.0;
    if (!(taken > held)) continue;
    ++limited;
    const double ratio = held / taken;
    for (std::uint64_t k = bnd_offset[i]; k < bnd_offset[i + 1]; ++k) {
      const std::uint64_t e = bnd[k];
      if (!(bndTerm(e) < 0.0)) continue;
      flux.bnd.F1[e] *= ratio;
      flux.bnd.F2[e] *= ratio;
      flux.bnd.F3[e] *= ratio;
      flux.bnd.S2[e] *= ratio;
    }
    for (std::uint64_t k = int_offset[i]; k < int_offset[i + 1]; ++k) {
      const std::uint64_t e = in[k];
      if (!(intTerm(e, i) < 0.0)) continue;
      flux.in.F1[e] *= ratio;
      flux.in.F2[e] *= ratio;
      flux.in.F3[e] *= ratio;
      flux.in.S2_L[e] *= ratio;
      flux.in.S2_R[e] *= ratio;
    }
  }
  return limited;
}

}  // namespace mvDivergenceCorrection
