// The hyperbolic step of the shallow-water model: the shared driver (mvFlowModel::hypStep) with
// the model's own edge states, Riemann solver, boundary fluxes and divergence correction.

#include <algorithm>
#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvDivergenceCorrection.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/swes/mvSwes.h"
#include "murvSolver/models/swes/mvSwesEdges.h"
#include "murvSolver/models/swes/mvSwesKernels.h"

namespace {

constexpr const char* unit_path = "src/murvSolver/models/swes/mvSwesHyp";
constexpr mvSourceLoc loc_topo{unit_path, "hypComputeFluxes", 359};
constexpr mvSourceLoc loc_nan_flux{unit_path, "hypComputeFluxes", 379};
constexpr mvSourceLoc loc_fr_value{unit_path, "hypBoundaryFlux", 62};
constexpr mvSourceLoc loc_bc_type{unit_path, "hypBoundaryFlux", 126};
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

// The model's bundle of edge kernels under a type of this unit alone, so that the sweep over it is
// inlined into its one caller, as a template over a type other units may name is not.
struct Kernels : mvSwesKernels::EdgeKernels {
  using TwoLanes = Kernels;
};

}  // namespace

void mvSwes::hypGodunovComputeLRStates() { firstOrderEdgeStates<Kernels>(); }

void mvSwes::hypMusclEvrComputeLRStates() { musclEvrEdgeStates<Kernels>(); }

void mvSwes::hypComputeFluxes() { boundaryFluxes<Kernels>(); }

void mvSwes::reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) {
  if (fault == mvEdgeSides::Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
  reportUnhandledBoundaryType(edge_bnd_bc[i]->getBCType(), loc_bc_type);
}

void mvSwes::reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) {
  if (fault == mvEdgeSides::Fault::topoDiscretization) {
    reportTopoDiscretization();
    logFatal(loc_topo);
  }
  reportNanInternalFlux(i, loc_nan_flux);
}

void mvSwes::hypDivCorrFluxes() {
  mvDivergenceCorrection::Fault fault;
  // the cells the step's fluxes touch: any other passes nothing and is never limited; the
  // Courant sums are taken (the next step forms them again), their room is the correction's
  const mvFiniteVolume::Runs cells = activeCells(), edges = activeEdges();
  const mvDivergenceCorrection::FluxLimitOutcome outcome =
      mvDivergenceCorrection::limitFluxes(meshView(), h, dt, static_cast<std::uint64_t>(run.n_it_div_max),
                                          balanceFactors(), fluxes(), work.flux_limit, fault, restPressure(h), &cells,
                                          &edges, work.cell_sum.data(), &edge_int_runs);
  reportFault(fault, loc_flux_nan_bnd, loc_flux_nan_int);
  reportFluxLimitCutShort(outcome);
}

void mvSwes::hypDivCorrTimeStep() {
  const double dt0 = dt;
  for (int round = 1;; ++round) {
    // the dry cells first: what they cannot give is taken from the inflow of their neighbours
    limitDryCellOutflows();
    mvDivergenceCorrection::Fault fault;
    std::uint64_t cell = 0;
    const double ratio = mvDivergenceCorrection::limitTimeStepRatio(meshView(), h, run.h_min, dt, balanceFactors(),
                                                                    fluxes(), fault, &cell);
    reportFault(fault, loc_step_nan_bnd, loc_step_nan_int);
    if (!(ratio < 1.0)) return;
    // the shortened step no longer ends on the map time it may have been aligned on
    results.stepShortened();
    dt = ratio * dt;
    noteShortenedStep(dt0, cell, h[cell]);
    // the boundaries let in their series' mean over the shortened step, and the step is checked
    // again with their fluxes
    if (round == step_rounds || !resampleBoundarySeries()) return;
    recomputeBoundaryFluxes();
  }
}
