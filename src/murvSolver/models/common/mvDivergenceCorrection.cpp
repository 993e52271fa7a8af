#include "murvSolver/models/common/mvDivergenceCorrection.h"

#include <cmath>

namespace mvDivergenceCorrection {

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

}  // namespace

std::uint64_t limitFluxes(const mvModelViews::Mesh& edges, const std::vector<double>& h, double dt,
                          std::uint64_t n_it_div_max, const mvModelViews::BalanceFactors& f,
                          const mvModelViews::Fluxes& flux, Fault& fault) {
  fault = Fault();
  const std::uint64_t cell_nb = edges.cell_nb;
  if (cell_nb == 0) return 0;
  std::uint64_t passes = 0;
  for (;;) {
    std::uint64_t corrected = 0;
    for (std::uint64_t i = 0; i < cell_nb; ++i) {
      double dh = 0.0;
      if (!depthVariation(i, dt, true, edges, f, flux.bnd.F1, flux.in.F1, dh, fault)) return passes + 1;
      // Every cell is examined, also those at or below h_min: the cells of a wet/dry front are
      // where depths would go negative, and clipping them to 0 would create water.
      const double hi = h[i];
      if (!(dh < -hi)) continue;
      ++corrected;
      // boundary outflows only: an inflow keeps its water coming
      scaleCellFluxes(edges, flux, i, hi > 0.0 ? -hi / dh : 0.0, true);
    }
    ++passes;
    if (corrected == 0 || passes > n_it_div_max) return passes;
  }
}

double limitTimeStepRatio(const mvModelViews::Mesh& edges, const std::vector<double>& h, double h_min, double dt,
                          const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux, Fault& fault) {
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
      if (c < ratio) ratio = c;
    }
  }
  if (ratio < 0.0) {
    fault.kind = Fault::negativeRatio;
    fault.ratio = ratio;
  }
  return ratio;
}

}  // namespace mvDivergenceCorrection
