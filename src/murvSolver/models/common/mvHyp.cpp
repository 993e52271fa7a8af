#include "murvSolver/models/common/mvHyp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "murvSolver/models/common/mvEdgeSides.h"

namespace {

// The limited slope of cell j: its unlimited slope (the weighted differences of its neighbours'
// values, in the order of its list), scaled once by the smallest of the factors its internal edges
// ask of it, each from the unlimited slope, so that the value it extrapolates to each edge
// midpoint lies between the edge's two cell values. Scaled edge after edge, the slopes ended
// with what the order of the edges left of each scaling within the round-off tolerance below, and
// mirror-image cells, whose edges come in another order, with different slopes: a symmetric flow
// turned asymmetric. With the cells' bottoms (`zb`, or null), an edge where the bottom of one cell
// stands above the other's level is a step: the two levels are not one surface, and each cell's
// value at the edge stays its own.
inline void limitedCellSlope(std::size_t j, const mvIndex* off, const mvIndex* idx, const mvIndex* edge,
                             const double* w, const double* xg, const double* yg, const double* xm, const double* ym,
                             const double* v, const double* zb, double* sx, double* sy) {
  const std::uint64_t begin = off[j], end = off[j + 1];
  const double vj = v[j];
  double gx = 0.0, gy = 0.0;
  if (end - begin >= 2) {
    for (std::uint64_t k = begin; k < end; ++k) {
      const double dv = v[idx[k]] - vj;
      gx += dv * w[2 * k];
      gy += dv * w[2 * k + 1];
    }
  }
  // An excess within round-off is no excess: a cell level with a neighbour's would otherwise lose
  // its whole slope to the sign of a rounding error.
  const double tol = 1e-12 * (1.0 + std::fabs(vj));
  double f = 1.0;
  if (gx != 0.0 || gy != 0.0) {
    for (std::uint64_t k = begin; k < end; ++k) {
      const std::size_t n = idx[k], i = edge[k];
      const double vn = v[n];
      // A cell beside a bank whose bottom stands above its level would otherwise take the bank's
      // level (a film on it) for its own surface there: it rebuilt a depth at the bank it does not
      // hold, whose pressure drove still water into a standing jet; and a film would see the low
      // level below its bank and hold its water, its rebuilt depth there nothing. Two levels
      // within round-off of each other are one level too: a bound as narrow as their difference
      // let a cell beside its mirror image take a slope in proportion to a rounding error many
      // times over (its slope along the edge scaled with the one across it), which the flow fed
      // back from step to step until a symmetric film ended out of symmetry by 1 % of its depth.
      const bool own = (zb != nullptr && (zb[j] > vn || zb[n] > vj)) ||
                       std::fabs(vn - vj) <= 1e-12 * (1.0 + std::max(std::fabs(vj), std::fabs(vn)));
      const double lo = own ? vj : std::min(vj, vn), hi = own ? vj : std::max(vj, vn);
      const double e = (xm[i] - xg[j]) * gx + vj + (ym[i] - yg[j]) * gy;
      // at most one of the two bounds is exceeded (lo <= hi); a slope within both keeps its value
      // (scaled by 1, exactly)
      if (lo - e > tol) f = std::min(f, (lo - vj) / (e - vj));
      else if (e - hi > tol)
        f = std::min(f, (hi - vj) / (e - vj));
      else
        continue;
      // A factor of 0 is the last: no edge asks less (an exceeded bound lies between the level and
      // its extrapolation, so that each factor is 0 or more, or not a number, which min passes by).
      if (f == 0.0) break;
    }
  }
  sx[j] = gx * f;
  sy[j] = gy * f;
}

// The lanes of a pair that are not zero (one that is not a number among them).
inline mvEdgeSides::lanes::Mask nonZero(mvEdgeSides::lanes::Pair a) {
#if defined(__SSE2__)
  return reinterpret_cast<mvEdgeSides::lanes::Mask>(_mm_cmpneq_pd(a, _mm_setzero_pd()));
#else
  return a != mvEdgeSides::lanes::both(0.0);
#endif
}

// The limited slopes of cells j and j + 1, which have the same number m >= 2 of neighbours (their
// lists begin at b0 and b1), in the two lanes of one register (cell j in lane 0): on each lane the
// operations of limitedCellSlope in the same order, so that each slope is its slope to the last
// bit, with about half the instructions. A lane whose gradient is zero goes through the limiter
// with the other: its extrapolation to every edge is its own level, which no bound rejects, and
// its factor stays 1.
template <bool with_bottoms>
[[gnu::always_inline]] inline void limitedSlopesOfTwoCells(std::size_t j, std::uint64_t b0, std::uint64_t b1,
                                                           std::uint64_t m, const mvIndex* idx, const mvIndex* edge,
                                                           const double* w, const double* xg, const double* yg,
                                                           const double* xm, const double* ym, const double* v,
                                                           const double* zb, double* sx, double* sy) {
  using namespace mvEdgeSides::lanes;
  const Pair vj = load(v + j), zero = both(0.0);
  Pair gx = zero, gy = zero;
  for (std::uint64_t k = 0; k < m; ++k) {
    const std::uint64_t k0 = b0 + k, k1 = b1 + k;
    const Pair dv = Pair{v[idx[k0]], v[idx[k1]]} - vj;
    gx += dv * Pair{w[2 * k0], w[2 * k1]};
    gy += dv * Pair{w[2 * k0 + 1], w[2 * k1 + 1]};
  }
  if (!any(nonZero(gx) | nonZero(gy))) {
    store(sx + j, gx);
    store(sy + j, gy);
    return;
  }
  const Pair tol = 1e-12 * (1.0 + magnitude(vj)), ntol = -tol;
  const Pair x0 = load(xg + j), y0 = load(yg + j);
  Pair f = both(1.0);
  for (std::uint64_t k = 0; k < m; ++k) {
    const std::uint64_t k0 = b0 + k, k1 = b1 + k;
    const std::uint64_t n0 = idx[k0], n1 = idx[k1], i0 = edge[k0], i1 = edge[k1];
    const Pair vn{v[n0], v[n1]};
    // (the tolerance of the larger magnitude is the larger of the two levels' tolerances: it grows
    // with the magnitude, rounded or not, and a level not a number leaves vn - vj one too)
    Mask own = lessOrEqual(magnitude(vn - vj), largest(tol, 1e-12 * (1.0 + magnitude(vn))));
    if constexpr (with_bottoms) own |= less(vn, load(zb + j)) | less(vj, Pair{zb[n0], zb[n1]});
    // (an own level is the cell's: not a number in place of the neighbour's, which min and max
    // pass by, leaves the bounds min and max of the cell's level with itself)
    const Pair vo = reinterpret_cast<Pair>(reinterpret_cast<Mask>(vn) | own);
    const Pair lo = smallest(vj, vo), hi = largest(vj, vo);
    const Pair e = (Pair{xm[i0], xm[i1]} - x0) * gx + vj + (Pair{ym[i0], ym[i1]} - y0) * gy;
    // (tol < lo - e as e - lo < -tol, the same test: the difference taken the other way round is
    // its negative exactly, and the comparison keeps the difference's register)
    const Mask below = less(e - lo, ntol), above = less(hi - e, ntol), exceeds = below | above;
    if (!any(exceeds)) continue;
    // A lane within its bounds divides hi - vj (0 or more) by +0: infinite or not a number, which
    // min passes by, so that its factor stays.
    const Pair ratio = (select(below, lo, hi) - vj) / reinterpret_cast<Pair>(reinterpret_cast<Mask>(e - vj) & exceeds);
    f = smallest(f, ratio);
    // (both factors 0: the last, as in limitedCellSlope)
    if (!any(nonZero(f))) break;
  }
  store(sx + j, gx * f);
  store(sy + j, gy * f);
}

// The limited slopes of cells [first, last), two by two where two cells have as many neighbours.
template <bool with_bottoms>
void limitedSlopesOfCells(std::size_t first, std::size_t last, const mvIndex* off, const mvIndex* idx,
                          const mvIndex* edge, const double* w, const double* xg, const double* yg, const double* xm,
                          const double* ym, const double* v, const double* zb, double* sx, double* sy) {
  std::size_t j = first;
  while (j + 1 < last) {
    const std::uint64_t b0 = off[j], b1 = off[j + 1], m = b1 - b0;
    if (m >= 2 && off[j + 2] - b1 == m) {
      limitedSlopesOfTwoCells<with_bottoms>(j, b0, b1, m, idx, edge, w, xg, yg, xm, ym, v, zb, sx, sy);
      j += 2;
    } else {
      limitedCellSlope(j, off, idx, edge, w, xg, yg, xm, ym, v, zb, sx, sy);
      ++j;
    }
  }
  if (j < last) limitedCellSlope(j, off, idx, edge, w, xg, yg, xm, ym, v, zb, sx, sy);
}

}  // namespace

void mvHyp::musclSlopeWeights(const std::vector<double>& xg, const std::vector<double>& yg,
                              const std::vector<mvIndex>& neighbour_offsets,
                              const std::vector<mvIndex>& neighbour_index, std::vector<double>& weights) {
  const std::size_t cells = neighbour_offsets.empty() ? 0 : neighbour_offsets.size() - 1;
  weights.assign(2 * neighbour_index.size(), 0.0);
  for (std::size_t j = 0; j < cells; ++j) {
    const std::uint64_t begin = neighbour_offsets[j], end = neighbour_offsets[j + 1];
    if (end - begin < 2) continue;
    double weight = 0.0;
    for (std::uint64_t k = begin; k < end; ++k) {
      const std::size_t c = static_cast<std::size_t>(neighbour_index[k]);
      const double dx = xg[c] - xg[j];
      const double dy = yg[c] - yg[j];
      const double d = std::sqrt(dx * dx + dy * dy);
      const double w = 1.0 / d;
      weights[2 * k] = dx / d / d * w;
      weights[2 * k + 1] = dy / d / d * w;
      weight += w;
    }
    for (std::uint64_t k = begin; k < end; ++k) {
      weights[2 * k] /= weight;
      weights[2 * k + 1] /= weight;
    }
  }
}

void mvHyp::computeMusclSlopes(const std::vector<double>& xg, const std::vector<double>& yg,
                               const std::vector<mvIndex>& neighbour_offsets,
                               const std::vector<mvIndex>& neighbour_index, const std::vector<mvIndex>& neighbour_edges,
                               const std::vector<double>& weights, const std::vector<double>& xm,
                               const std::vector<double>& ym, const std::vector<double>& values,
                               std::vector<double>& slope_x, std::vector<double>& slope_y,
                               const std::vector<double>* bottom) {
  computeMusclSlopesOfCells(0, values.size(), xg, yg, neighbour_offsets, neighbour_index, neighbour_edges, weights, xm,
                            ym, values, slope_x, slope_y, bottom);
}

void mvHyp::computeMusclSlopesOfCells(std::uint64_t first, std::uint64_t last, const std::vector<double>& xg,
                                      const std::vector<double>& yg, const std::vector<mvIndex>& neighbour_offsets,
                                      const std::vector<mvIndex>& neighbour_index,
                                      const std::vector<mvIndex>& neighbour_edges, const std::vector<double>& weights,
                                      const std::vector<double>& xm, const std::vector<double>& ym,
                                      const std::vector<double>& values, std::vector<double>& slope_x,
                                      std::vector<double>& slope_y, const std::vector<double>* bottom) {
  const mvIndex *off = neighbour_offsets.data(), *idx = neighbour_index.data(), *edge = neighbour_edges.data();
  const double* zb = bottom != nullptr ? bottom->data() : nullptr;
  const double *w = weights.data(), *v = values.data();
  double *sx = slope_x.data(), *sy = slope_y.data();
  if (zb != nullptr) {
    limitedSlopesOfCells<true>(first, last, off, idx, edge, w, xg.data(), yg.data(), xm.data(), ym.data(), v, zb, sx,
                               sy);
  } else {
    limitedSlopesOfCells<false>(first, last, off, idx, edge, w, xg.data(), yg.data(), xm.data(), ym.data(), v, zb, sx,
                                sy);
  }
}
