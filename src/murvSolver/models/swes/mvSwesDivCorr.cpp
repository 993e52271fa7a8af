// Divergence correction of the shallow-water model: limits the fluxes or the step before the
// balance so that no wet cell is emptied below zero depth.

#include <cstdint>

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvDivergenceCorrection.h"
#include "murvSolver/models/swes/mvSwes.h"

namespace {

const char* const unit_path = "src/murvSolver/models/swes/mvSwesHyp";
constexpr mvSourceLoc loc_option{unit_path, "hypDivCorr", 521};
constexpr mvSourceLoc loc_flux_nan_bnd{unit_path, "hypDivCorrFluxes", 554};
constexpr mvSourceLoc loc_flux_mismatch{unit_path, "hypDivCorrFluxes", 572};
constexpr mvSourceLoc loc_flux_nan_int{unit_path, "hypDivCorrFluxes", 578};
constexpr mvSourceLoc loc_step_nan_bnd{unit_path, "hypDivCorrTimeStep", 649};
constexpr mvSourceLoc loc_step_nan_int{unit_path, "hypDivCorrTimeStep", 670};
constexpr mvSourceLoc loc_step_ratio{unit_path, "hypDivCorrTimeStep", 687};

// Reports a fault of the correction with the locations of the calling routine.
void reportFault(const mvDivergenceCorrection::Fault& fault, const mvSourceLoc& nan_bnd, const mvSourceLoc& nan_int) {
  using F = mvDivergenceCorrection::Fault;
  switch (fault.kind) {
    case F::none:
      return;
    case F::nanAtBoundaryEdge:
      logError() << "NAN water depth variation: dh = " << fault.dh;
      logError() << "  Boundary interface i = " << static_cast<unsigned long long>(fault.edge);
      logFatal(nan_bnd);
      return;
    case F::nanAtInternalEdge:
      logError() << "NAN water depth variation: dh = " << fault.dh;
      logError() << "  Internal interface i = " << static_cast<unsigned long long>(fault.edge);
      logFatal(nan_int);
      return;
    case F::cellEdgeMismatch:
      logError() << "Cell" << static_cast<unsigned long long>(fault.cell) << "and edge"
                 << static_cast<unsigned long long>(fault.edge) << "do not correspond.";
      logFatal(loc_flux_mismatch);
      return;
    case F::negativeRatio:
      logError() << "Negative ratio during divergence correction process";
      logError() << "Correction Ratio = " << fault.ratio;
      logFatal(loc_step_ratio);
      return;
  }
}

}  // namespace

void mvSwes::hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double&) {
  // Both corrections work on the member dt, which the caller passes as the step.
  switch (div_corr) {
    case DivCorr::limitTimestep:
      hypDivCorrTimeStep();
      return;
    case DivCorr::limitFlux:
      hypDivCorrFluxes(n_it_div_max);
      return;
    default:
      logError() << "Divergence correction option is not handled: " << div_corr_option;
      logFatal(loc_option);
  }
}

void mvSwes::hypDivCorrFluxes(std::uint64_t n_it_div_max) {
  mvDivergenceCorrection::Fault fault;
  mvDivergenceCorrection::limitFluxes(
      cell_nb, h, h_min, dt, n_it_div_max,
      {cell_edges_bnd_offset, cell_edges_bnd, cell_edges_int_offset, cell_edges_int},
      {fact_1_F1, fact_1_F1_L, fact_1_F1_R, edge_int_cell_l, edge_int_cell_r},
      {edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2, edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L,
       edge_int_S2_R},
      fault);
  reportFault(fault, loc_flux_nan_bnd, loc_flux_nan_int);
}

void mvSwes::hypDivCorrTimeStep() {
  mvDivergenceCorrection::Fault fault;
  const double ratio = mvDivergenceCorrection::limitTimeStepRatio(
      cell_nb, h, h_min, dt, {cell_edges_bnd_offset, cell_edges_bnd, cell_edges_int_offset, cell_edges_int},
      {fact_1_F1, fact_1_F1_L, fact_1_F1_R, edge_int_cell_l, edge_int_cell_r}, edge_bnd_F1, edge_int_F1, fault);
  reportFault(fault, loc_step_nan_bnd, loc_step_nan_int);
  if (ratio < 1.0) {
    // The shortened step no longer ends on the map time it may have been aligned on.
    step_on_map_time = false;
    map_time_index = INT64_MIN;
  }
  dt = ratio * dt;
}
