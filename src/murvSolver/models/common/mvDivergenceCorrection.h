#ifndef MV_DIVERGENCE_CORRECTION_H
#define MV_DIVERGENCE_CORRECTION_H

// Keeps the explicit balance from emptying a cell below zero depth within one step, by acting
// on the edge fluxes ("limit_flux") or on the step ("limit_timestep") before the balance runs.
// Plain functions over the model's arrays: no allocation, no message. A fault is returned to
// the caller, which reports it with its own texts and source locations.

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvDivergenceCorrection {

enum class Option : std::uint8_t { none, limitFlux, limitTimeStep, unknown };

// Exact option text of the run parameters; anything else is `unknown`.
Option optionFromText(const std::string& text);

struct Fault {
  enum Kind : std::uint8_t { none, nanAtBoundaryEdge, nanAtInternalEdge, cellEdgeMismatch, negativeRatio };
  Kind kind = none;
  double dh = 0.0;         // the variation that turned out not a number
  double ratio = 0.0;      // the negative ratio
  std::uint64_t cell = 0;  // the cell being examined
  std::uint64_t edge = 0;  // the edge whose term gave the fault
};

// Work arrays of "limit_flux", sized once per run (sizeFor) so that no step allocates: per cell
// a mark, and two lists of cells. Between two calls every mark is 0 and the lists are empty.
struct FluxLimitWork {
  std::vector<std::uint8_t> mark;
  std::vector<mvIndex> now;   // cells of the current pass
  std::vector<mvIndex> next;  // cells of the next pass
  void sizeFor(std::uint64_t cell_nb) {
    if (mark.size() >= cell_nb) return;
    mark.assign(cell_nb, 0);
    now.reserve(cell_nb);
    next.reserve(cell_nb);
  }
};

// The pressure the water of a cell puts on an edge that lets nothing through, at rest: g h^2 / 2
// per metre, times the cell porosity in a porosity model (what the models' wall gives). `h` are
// the depths of the step's start; null where the model's state is not a depth (the pressure is
// then taken as 0).
struct RestPressure {
  const double* h = nullptr;
  const double* phi = nullptr;  // null: porosity 1
  double operator()(std::uint64_t c) const {
    if (h == nullptr || !(h[c] > 0.0)) return 0.0;
    const double p = mvConstants::half_g * h[c] * h[c];
    return phi == nullptr ? p : phi[c] * p;
  }
};

// Scales the fluxes of internal edge e by `ratio` on behalf of its cell i, which would fall dry:
// what crosses the edge (mass and momentum) and the source term on i's side. The neighbour's side
// keeps the share 1 - ratio of the pressure its own water puts on the edge (`rest`): the water
// the edge no longer lets through does not take with it the pressure that holds the neighbour
// still (a deep canal beside a draining film would be pushed toward the film's bank). With a
// pressure of 0 every term is scaled alike.
inline void scaleEdgeFluxes(const mvModelViews::Mesh& m, const mvModelViews::Fluxes& flux, std::uint64_t e,
                            std::uint64_t i, double ratio, const RestPressure& rest) {
  flux.in.F1[e] *= ratio;
  flux.in.F2[e] *= ratio;
  flux.in.F3[e] *= ratio;
  flux.in.S2_L[e] *= ratio;
  flux.in.S2_R[e] *= ratio;
  if (rest.h == nullptr) return;
  const bool left = m.edge_int_cell_l[e] == i;
  const double held = (1.0 - ratio) * rest(left ? m.edge_int_cell_r[e] : m.edge_int_cell_l[e]);
  // the left side's term counts with the opposite sign in its balance
  if (left) flux.in.S2_R[e] += held;
  else
    flux.in.S2_L[e] -= held;
}

// Scales the fluxes of the edges of cell i by `ratio`: all its internal edges (scaleEdgeFluxes),
// and its boundary edges, with `outflow_only` only those whose mass flux leaves the domain (below
// -1e-16).
inline void scaleCellFluxes(const mvModelViews::Mesh& m, const mvModelViews::Fluxes& flux, std::uint64_t i,
                            double ratio, bool outflow_only, const RestPressure& rest = {}) {
  for (std::uint64_t k = m.cell_edges_bnd_offset[i]; k < m.cell_edges_bnd_offset[i + 1]; ++k) {
    const std::uint64_t e = m.cell_edges_bnd[k];
    if (outflow_only && !(flux.bnd.F1[e] < -mvConstants::eps)) continue;
    flux.bnd.F1[e] *= ratio;
    flux.bnd.F2[e] *= ratio;
    flux.bnd.F3[e] *= ratio;
    flux.bnd.S2[e] *= ratio;
  }
  for (std::uint64_t k = m.cell_edges_int_offset[i]; k < m.cell_edges_int_offset[i + 1]; ++k)
    scaleEdgeFluxes(m, flux, m.cell_edges_int[k], i, ratio, rest);
}

// "limit_flux": in passes over the cells in index order, every cell whose depth variation over
// dt is below -h, wet or not, has its outflowing boundary fluxes and all its internal fluxes
// scaled by -h / dh (0 for an empty cell), in place (its neighbours keep their share of the
// pressure `rest` gives, scaleEdgeFluxes). Ends after a pass that limits nothing or after
// n_it_div_max + 1 passes. Returns the number of passes run; stops at the first fault.
// The first pass visits every cell; a later one only the cells whose fluxes a limitation has
// changed since they were last visited (the limited cells and their neighbours), in index order.
// Every other cell would find the variation it was found with, and not be limited: the result
// is that of full passes, bit for bit, at the cost of the cells a front holds.
std::uint64_t limitFluxes(const mvModelViews::Mesh& m, const std::vector<double>& h, double dt,
                          std::uint64_t n_it_div_max, const mvModelViews::BalanceFactors& f,
                          const mvModelViews::Fluxes& flux, FluxLimitWork& work, Fault& fault,
                          const RestPressure& rest = {});

// "limit_timestep": the factor (1 or less) by which dt must shrink so that no wet cell falls
// below zero depth with the current fluxes. The caller multiplies its step by it unless a
// fault is returned. Cells at or below h_min give no factor (limitDryCellOutflows keeps them).
double limitTimeStepRatio(const mvModelViews::Mesh& m, const std::vector<double>& h, double h_min, double dt,
                          const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux, Fault& fault);

// "limit_timestep", for the cells at or below h_min, which set no step of their own: a film
// would bring the step of the whole mesh down to nothing, yet the edges of a dry cell beside
// flowing water may draw more out of it than it holds, and the clipping of the negative depth
// would then make water. The fluxes leaving such a cell over dt (`h` its depth at the start of
// the step) are scaled so that together they take at most that depth; its inflows are not
// counted, so that no scaling of an inflow elsewhere can bring it below zero. An edge leaves one
// cell only: the result does not depend on the order of the cells, and a shorter step keeps
// every limited cell at or above zero. Returns the number of cells limited.
std::uint64_t limitDryCellOutflows(const mvModelViews::Mesh& m, const std::vector<double>& h, double h_min, double dt,
                                   const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux);

}  // namespace mvDivergenceCorrection

#endif
