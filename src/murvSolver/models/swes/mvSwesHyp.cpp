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

// The Riemann solver of the internal edges, in the sweep of either scheme's sides.
auto internalFlux(double h_min) {
  return [h_min](std::uint64_t, const mvEdgeSides::FluxSide& left, const mvEdgeSides::FluxSide& right,
                 mvEdgeSides::EdgeFlux& f) { return mvSwesKernels::hypHllc(left, right, h_min, f); };
}

// The Riemann solver of two internal edges whose four sides hold water, in the sweep's pairs.
auto twoEdgeFluxes() {
  return [](std::uint64_t, const mvEdgeSides::LaneSide& left, const mvEdgeSides::LaneSide& right,
            mvEdgeSides::lanes::Pair z_l, mvEdgeSides::lanes::Pair z_r,
            mvEdgeSides::TwoEdgeCells) { return mvSwesKernels::hllcFluxesOfTwoEdges(left, right, z_l, z_r); };
}

}  // namespace

void mvSwes::hypGodunovComputeLRStates() {
  mvSwesKernels::cellCeleritiesAndInverses(cell_nb, h, false, work_celerity, work_inverse_depth);
  const double *celerity = work_celerity.data(), *inv_h = work_inverse_depth.data();
  mvSwesKernels::boundaryStates(meshView(), cellState(), boundarySideStates(), celerity);
  const double *hc = h.data(), *qc = q.data(), *rc = r.data(), *zb = cell_zb.data();
  const double *nx = edge_int_norm_x.data(), *ny = edge_int_norm_y.data();
  // the edges two by two, their fluxes in two lanes where all four sides hold water
  sidesAndFluxes(mvEdgeSides::edgePairs(
                     mvEdgeSides::bothSides([=](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                       return mvSwesKernels::internalSides(hc, celerity, inv_h, qc, rc, zb, L, R, nx[i], ny[i]);
                     }),
                     [=](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) {
                       return mvSwesKernels::internalSidesOfTwoEdges(hc, celerity, inv_h, qc, rc, zb, nx, ny, i, L0, R0,
                                                                     L1, R1);
                     },
                     twoEdgeFluxes()),
                 internalFlux(run.h_min));
}

void mvSwes::hypMusclEvrComputeLRStates() {
  computeMusclSurfaceSlopes();
  mvSwesKernels::boundaryStates(meshView(), cellState(), boundarySideStates());
  mvSwesKernels::cellCeleritiesAndInverses(cell_nb, h, true, work_celerity, work_inverse_depth);
  const double *celerity = work_celerity.data(), *inv_h = work_inverse_depth.data();
  const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work_eta, work_slope_x, work_slope_y});
  const double step = dt;
  // the edges two by two, their fluxes in two lanes where all four sides hold water
  sidesAndFluxes(
      mvEdgeSides::edgePairs(
          mvEdgeSides::bothSides([&surfaces, step, celerity, inv_h](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
            return mvSwesKernels::musclEvrSides(surfaces.cell(L), surfaces.cell(R), surfaces.edge(i), step, celerity,
                                                inv_h, L, R);
          }),
          [&surfaces, step, celerity, inv_h](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1,
                                             std::uint64_t R1) {
            return mvSwesKernels::musclEvrSidesOfTwoEdges(surfaces, step, celerity, inv_h, i, L0, R0, L1, R1);
          },
          twoEdgeFluxes()),
      internalFlux(run.h_min));
}

void mvSwes::hypComputeFluxes() {
  using mvEdgeSides::Fault;
  edgeFluxes(
      true,
      [this](std::uint64_t, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
             mvEdgeSides::BoundaryFlux& f) { return mvSwesKernels::hypBoundaryFlux(in, kind, value, run.h_min, f); },
      [this](std::uint64_t i, Fault fault, double value) {
        if (fault == Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
        reportUnhandledBoundaryType(edge_bnd_bc[i]->getBCType(), loc_bc_type);
      },
      [this](std::uint64_t i, Fault fault) {
        if (fault == Fault::topoDiscretization) {
          reportTopoDiscretization();
          logFatal(loc_topo);
        }
        reportNanInternalFlux(i, loc_nan_flux);
      });
}

void mvSwes::hypDivCorrFluxes() {
  mvDivergenceCorrection::Fault fault;
  mvDivergenceCorrection::limitFluxes(meshView(), h, dt, static_cast<std::uint64_t>(run.n_it_div_max), balanceFactors(),
                                      fluxes(), flux_limit_work, fault);
  reportFault(fault, loc_flux_nan_bnd, loc_flux_nan_int);
}

void mvSwes::hypDivCorrTimeStep() {
  for (int round = 1;; ++round) {
    // the dry cells first: what they cannot give is taken from the inflow of their neighbours
    limitDryCellOutflows();
    mvDivergenceCorrection::Fault fault;
    const double ratio =
        mvDivergenceCorrection::limitTimeStepRatio(meshView(), h, run.h_min, dt, balanceFactors(), fluxes(), fault);
    reportFault(fault, loc_step_nan_bnd, loc_step_nan_int);
    if (!(ratio < 1.0)) return;
    // the shortened step no longer ends on the map time it may have been aligned on
    schedule.stepShortened();
    dt = ratio * dt;
    // the boundaries let in their series' mean over the shortened step, and the step is checked
    // again with their fluxes
    if (round == step_rounds || !resampleBoundarySeries()) return;
    recomputeBoundaryFluxes();
  }
}
