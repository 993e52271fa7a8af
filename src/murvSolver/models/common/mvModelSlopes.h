#ifndef MV_MODEL_SLOPES_H
#define MV_MODEL_SLOPES_H

// Limited cell slopes of a field for the second-order reconstructions of the flow models, on
// the flat neighbour tables of the model (offset-plus-index arrays).

#include <cmath>
#include <cstdint>
#include <vector>

namespace mvModelSlopes {

// Per cell: the inverse-distance weighted gradient over its neighbours (zero with fewer than
// two), then, edge by edge in index order, for the left and then the right cell, scaled so
// that the value extrapolated to the edge midpoint stays between the two cell values. The
// limiting of successive edges compounds.
inline void musclSlopes(std::uint64_t cell_nb, const std::vector<double>& xg, const std::vector<double>& yg,
                        const std::vector<std::uint64_t>& neighbour_offset,
                        const std::vector<std::uint64_t>& neighbours, std::uint64_t edge_nb,
                        const std::vector<double>& edge_xm, const std::vector<double>& edge_ym,
                        const std::vector<std::uint64_t>& cell_l, const std::vector<std::uint64_t>& cell_r,
                        const std::vector<double>& v, std::vector<double>& slope_x, std::vector<double>& slope_y) {
  for (std::uint64_t j = 0; j < cell_nb; ++j) {
    double sx = 0.0, sy = 0.0;
    const std::uint64_t b = neighbour_offset[j], e = neighbour_offset[j + 1];
    if (e - b >= 2) {
      const double xj = xg[j], yj = yg[j], vj = v[j];
      double w = 0.0;
      for (std::uint64_t k = b; k < e; ++k) {
        const std::uint64_t n = neighbours[k];
        const double dx = xg[n] - xj;
        const double dy = yg[n] - yj;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double d3 = d * d * d;
        sx += (v[n] - vj) * dx / d3;
        sy += (v[n] - vj) * dy / d3;
        w += 1.0 / d;
      }
      sx /= w;
      sy /= w;
    }
    slope_x[j] = sx;
    slope_y[j] = sy;
  }
  for (std::uint64_t i = 0; i < edge_nb; ++i) {
    const std::uint64_t L = cell_l[i], R = cell_r[i];
    const double vl = v[L], vr = v[R];
    const double mn = vl < vr ? vl : vr;
    const double mx = vl < vr ? vr : vl;
    const double xm = edge_xm[i], ym = edge_ym[i];
    for (const std::uint64_t c : {L, R}) {
      const double vc = v[c];
      const double ext = vc + slope_x[c] * (xm - xg[c]) + slope_y[c] * (ym - yg[c]);
      if (ext < mn) {
        const double k = (mn - vc) / (ext - vc);
        slope_x[c] *= k;
        slope_y[c] *= k;
      } else if (ext > mx) {
        const double k = (mx - vc) / (ext - vc);
        slope_x[c] *= k;
        slope_y[c] *= k;
      }
    }
  }
}

}  // namespace mvModelSlopes

#endif
