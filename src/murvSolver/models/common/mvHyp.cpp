#include "murvSolver/models/common/mvHyp.h"

#include <cmath>
#include <cstddef>

#include "murvSolver/models/common/mvEdgeSides.h"

namespace {

// The slopes of the two cells of internal edge i (left cell l in lane 0, right cell r in lane 1,
// two different cells: neither lane reads what the other's cell holds but its value and bottom)
// scaled so that the value each extrapolates to the edge midpoint lies between the two cell
// values. With the cells' bottoms (`zb`, or null), an edge where the bottom of one cell stands
// above the other's level is a step: the two levels are not one surface, and each cell's value at
// the edge stays its own.
struct LimitedSlopes {
  mvEdgeSides::lanes::Pair sx, sy;
};
[[gnu::always_inline]] inline LimitedSlopes limitedAtEdge(std::size_t i, std::size_t l, std::size_t r, const double* xg,
                                                          const double* yg, const double* xm, const double* ym,
                                                          const double* v, const double* zb, const double* sx,
                                                          const double* sy) {
  using namespace mvEdgeSides::lanes;
  const double vmin = v[l] < v[r] ? v[l] : v[r];
  const double vmax = v[l] < v[r] ? v[r] : v[l];
  // each lane as one cell at a time
  const Pair vk{v[l], v[r]}, sxk{sx[l], sx[r]}, syk{sy[l], sy[r]};
  // A cell beside a bank whose bottom stands above its level would otherwise take the bank's
  // level (a film on it) for its own surface there: it rebuilt a depth at the bank it does not
  // hold, whose pressure drove still water into a standing jet; and a film would see the low
  // level below its bank and hold its water, its rebuilt depth there nothing.
  const bool step = zb != nullptr && (zb[l] > v[r] || zb[r] > v[l]);
  const Pair lo = step ? vk : both(vmin), hi = step ? vk : both(vmax);
  const Pair e = (xm[i] - Pair{xg[l], xg[r]}) * sxk + vk + (ym[i] - Pair{yg[l], yg[r]}) * syk;
  // An excess within round-off is no excess: a cell level with a neighbour's would
  // otherwise lose its whole slope to the sign of a rounding error, so that mirror-image
  // cells end with different slopes and a symmetric flow turns asymmetric.
  const Pair tol = 1e-12 * (1.0 + magnitude(vk));
  // at most one of the two bounds is exceeded (vmin <= vmax); a slope within both keeps its
  // value (scaled by 1, exactly), and the quotient of a lane that is not scaled is not used
  const Pair f = lo - e > tol ? (lo - vk) / (e - vk) : e - hi > tol ? (hi - vk) / (e - vk) : both(1.0);
  return {sxk * f, syk * f};
}

// Scales the slopes of each cell of each internal edge (limitedAtEdge); the scalings of successive
// edges compound.
template <class Index>
void limitSlopes(std::size_t edges, const double* xg, const double* yg, const double* xm, const double* ym,
                 const Index* cell_l, const Index* cell_r, const double* v, const double* zb, double* sx, double* sy) {
  for (std::size_t i = 0; i < edges; ++i) {
    const std::size_t l = static_cast<std::size_t>(cell_l[i]);
    const std::size_t r = static_cast<std::size_t>(cell_r[i]);
    const LimitedSlopes n = limitedAtEdge(i, l, r, xg, yg, xm, ym, v, zb, sx, sy);
    sx[l] = n.sx[0];
    sx[r] = n.sx[1];
    sy[l] = n.sy[0];
    sy[r] = n.sy[1];
  }
}

// The unlimited slope of cell j: the weighted differences of its neighbours' values, in the order
// of its list.
inline void cellGradient(std::size_t j, const mvIndex* off, const mvIndex* idx, const double* w, const double* v,
                         double* sx, double* sy) {
  const std::uint64_t begin = off[j], end = off[j + 1];
  double gx = 0.0, gy = 0.0;
  if (end - begin >= 2) {
    const double vj = v[j];
    for (std::uint64_t k = begin; k < end; ++k) {
      const double dv = v[idx[k]] - vj;
      gx += dv * w[2 * k];
      gy += dv * w[2 * k + 1];
    }
  }
  sx[j] = gx;
  sy[j] = gy;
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
                               const std::vector<mvIndex>& neighbour_index, const std::vector<double>& weights,
                               const std::vector<double>& xm, const std::vector<double>& ym,
                               const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                               const std::vector<double>& values, std::vector<double>& slope_x,
                               std::vector<double>& slope_y, const std::vector<double>* bottom) {
  const std::size_t cells = values.size();
  const mvIndex* idx = neighbour_index.data();
  const mvIndex* off = neighbour_offsets.data();
  const double* w = weights.data();
  const double* v = values.data();
  double *sx = slope_x.data(), *sy = slope_y.data();
  for (std::size_t j = 0; j < cells; ++j) cellGradient(j, off, idx, w, v, sx, sy);
  limitSlopes(xm.size(), xg.data(), yg.data(), xm.data(), ym.data(), cell_l.data(), cell_r.data(), v,
              bottom != nullptr ? bottom->data() : nullptr, sx, sy);
}

void mvHyp::computeMusclSlopesOfCells(std::uint64_t first, std::uint64_t last, const std::vector<double>& xg,
                                      const std::vector<double>& yg, const std::vector<mvIndex>& neighbour_offsets,
                                      const std::vector<mvIndex>& neighbour_index,
                                      const std::vector<mvIndex>& neighbour_edges, const std::vector<double>& weights,
                                      const std::vector<double>& xm, const std::vector<double>& ym,
                                      const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                                      const std::vector<double>& values, std::vector<double>& slope_x,
                                      std::vector<double>& slope_y, const std::vector<double>* bottom) {
  const mvIndex *off = neighbour_offsets.data(), *idx = neighbour_index.data(), *edge = neighbour_edges.data();
  const mvIndex *left = cell_l.data(), *right = cell_r.data();
  const double* zb = bottom != nullptr ? bottom->data() : nullptr;
  double *sx = slope_x.data(), *sy = slope_y.data();
  for (std::size_t j = first; j < last; ++j) {
    cellGradient(j, off, idx, weights.data(), values.data(), sx, sy);
    // its edges in ascending order, as the pass over every edge scales it: the lane of the cell
    // reads of the other cell its value and bottom alone
    for (std::uint64_t k = off[j]; k < off[j + 1]; ++k) {
      const std::size_t i = edge[k], l = left[i], r = right[i];
      const LimitedSlopes n =
          limitedAtEdge(i, l, r, xg.data(), yg.data(), xm.data(), ym.data(), values.data(), zb, sx, sy);
      const int lane = l == j ? 0 : 1;
      sx[j] = n.sx[lane];
      sy[j] = n.sy[lane];
    }
  }
}
