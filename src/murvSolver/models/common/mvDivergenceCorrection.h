#ifndef MV_DIVERGENCE_CORRECTION_H
#define MV_DIVERGENCE_CORRECTION_H

// Keeps the explicit balance from emptying a cell below zero depth within one step, by acting
// on the edge fluxes ("limit_flux") or on the step ("limit_timestep") before the balance runs.
// Plain functions over the model's arrays: no allocation, no message. A fault is returned to
// the caller, which reports it with its own texts and source locations.

#include <cstdint>
#include <string>
#include <vector>

namespace mvDivergenceCorrection {

enum class Option : std::uint8_t { none, limitFlux, limitTimeStep, unknown };

// Exact option text of the run parameters; anything else is `unknown`.
Option optionFromText(const std::string& text);

// Per-cell edge lists as offsets (cell count + 1) into one index array.
struct CellEdges {
  const std::vector<std::uint64_t>& bnd_offsets;
  const std::vector<std::uint64_t>& bnd_index;
  const std::vector<std::uint64_t>& int_offsets;
  const std::vector<std::uint64_t>& int_index;
};

// The mass-balance factors (edge length over cell area, with the side sign of the balance) and
// the left and right cell of every internal edge.
struct MassFactors {
  const std::vector<double>& fact_1_F1;    // per boundary edge
  const std::vector<double>& fact_1_F1_L;  // per internal edge
  const std::vector<double>& fact_1_F1_R;  // per internal edge
  const std::vector<std::uint64_t>& edge_int_cell_l;
  const std::vector<std::uint64_t>& edge_int_cell_r;
};

// The edge fluxes that "limit_flux" scales.
struct Fluxes {
  std::vector<double>& bnd_F1;
  std::vector<double>& bnd_F2;
  std::vector<double>& bnd_F3;
  std::vector<double>& bnd_S2;
  std::vector<double>& int_F1;
  std::vector<double>& int_F2;
  std::vector<double>& int_F3;
  std::vector<double>& int_S2_L;
  std::vector<double>& int_S2_R;
};

struct Fault {
  enum Kind : std::uint8_t { none, nanAtBoundaryEdge, nanAtInternalEdge, cellEdgeMismatch, negativeRatio };
  Kind kind = none;
  double dh = 0.0;         // the variation that turned out not a number
  double ratio = 0.0;      // the negative ratio
  std::uint64_t cell = 0;  // the cell being examined
  std::uint64_t edge = 0;  // the edge whose term gave the fault
};

// "limit_flux": in passes over the cells in index order, every wet cell (h > h_min) whose
// depth variation over dt is below -h has its outflowing boundary fluxes and all its internal
// fluxes scaled by -h / dh, in place. Ends after a pass that limits nothing or after
// n_it_div_max + 1 passes. Returns the number of passes run; stops at the first fault.
std::uint64_t limitFluxes(std::uint64_t cell_nb, const std::vector<double>& h, double h_min, double dt,
                          std::uint64_t n_it_div_max, const CellEdges& edges, const MassFactors& f, Fluxes flux,
                          Fault& fault);

// "limit_timestep": the factor (1 or less) by which dt must shrink so that no wet cell falls
// below zero depth with the current fluxes. The caller multiplies its step by it unless a
// fault is returned.
double limitTimeStepRatio(std::uint64_t cell_nb, const std::vector<double>& h, double h_min, double dt,
                          const CellEdges& edges, const MassFactors& f, const std::vector<double>& bnd_F1,
                          const std::vector<double>& int_F1, Fault& fault);

}  // namespace mvDivergenceCorrection

#endif
