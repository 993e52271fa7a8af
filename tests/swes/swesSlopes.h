#ifndef SWES_TEST_SLOPES_H
#define SWES_TEST_SLOPES_H

#include <vector>

#include "swes/swesGrid.h"

// Limited free-surface slopes for the MUSCL-EVR tests: inverse-distance weighted gradient over
// the neighbours, then scaled at every internal edge so that the value extrapolated to the
// edge midpoint stays between the two cell values.
inline void swesTestSlopes(const SwesGrid& m, const std::vector<double>& v, std::vector<double>& sx,
                           std::vector<double>& sy) {
  for (std::uint64_t j = 0; j < m.cell_nb; ++j) {
    sx[j] = sy[j] = 0;
    const auto& nb = m.cell_neighbours[j];
    if (nb.size() < 2) continue;
    double w = 0;
    for (std::uint64_t n : nb) {
      const double dx = m.cell_xg[n] - m.cell_xg[j], dy = m.cell_yg[n] - m.cell_yg[j];
      const double d = std::sqrt(dx * dx + dy * dy);
      sx[j] += (v[n] - v[j]) * dx / (d * d * d);
      sy[j] += (v[n] - v[j]) * dy / (d * d * d);
      w += 1 / d;
    }
    sx[j] /= w;
    sy[j] /= w;
  }
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const std::uint64_t cl[2] = {m.edge_int_cell_l[i], m.edge_int_cell_r[i]};
    const double mn = std::min(v[cl[0]], v[cl[1]]), mx = std::max(v[cl[0]], v[cl[1]]);
    for (std::uint64_t c : cl) {
      const double e = v[c] + sx[c] * (m.edge_int_xm[i] - m.cell_xg[c]) + sy[c] * (m.edge_int_ym[i] - m.cell_yg[c]);
      if (e < mn) {
        const double k = (mn - v[c]) / (e - v[c]);
        sx[c] *= k;
        sy[c] *= k;
      } else if (e > mx) {
        const double k = (mx - v[c]) / (e - v[c]);
        sx[c] *= k;
        sy[c] *= k;
      }
    }
  }
}

#endif
