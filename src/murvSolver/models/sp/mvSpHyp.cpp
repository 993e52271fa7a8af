// The hyperbolic step of the single-porosity model: the shared driver (mvFlowModel::hypStep)
// with the model's own edge states, Riemann solver and boundary fluxes, and the divergence
// correction that follows the balance.

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace {

namespace K = mvSpKernels;

constexpr const char* unit_path = "src/murvSolver/models/sp/mvSpHyp";
// Fatal locations of the step, by routine.
constexpr mvSourceLoc loc_fr_value{unit_path, "hypBoundaryFlux", 63}, loc_bc_type{unit_path, "hypBoundaryFlux", 119};
constexpr mvSourceLoc loc_topo{unit_path, "hypComputeFluxes", 362}, loc_nan_flux{unit_path, "hypComputeFluxes", 382};

}  // namespace

void mvSp::hypGodunovComputeLRStates() {
  const mvModelViews::EdgeStates states = edgeStates();
  K::boundaryStates(meshView(), cellState(), boussinesq_coefficient, states.bnd);
  K::godunovInternalStates(meshView(), cellState(), boussinesq_coefficient, states.in);
}

void mvSp::hypMusclEvrComputeLRStates() {
  computeMusclSurfaceSlopes();
  const mvModelViews::EdgeStates states = edgeStates();
  K::boundaryStates(meshView(), cellState(), boussinesq_coefficient, states.bnd);
  K::musclEvrInternalStates(meshView(), cellState(), boussinesq_coefficient, {work_eta, work_slope_x, work_slope_y}, dt,
                            states.in);
}

void mvSp::hypComputeFluxes() {
  using mvEdgeSides::Fault;
  const double *beta = boussinesq_coefficient.data(), *phi = porosity_cell.data();
  // only time series: the model evaluates no rating curve
  edgeFluxes(
      false,
      [this, beta, phi](std::uint64_t, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
                        K::BoundaryFlux& f) {
        const std::uint64_t c = in.cell;
        const Fault fault = K::hypBoundaryFlux({in, {beta[c], phi[c]}}, kind, value, h_min, f);
        // a solid cell closes its boundary edges too: what a condition would let in there never
        // reaches the water (its balance factors are 0) and must not be counted as entering
        if (!(phi[c] > phi_min)) f = {0.0, 0.0, 0.0, 0.0};
        return fault;
      },
      [this](std::uint64_t i, Fault fault, double value) {
        if (fault == Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
        logInfo() << "BC Type " << edge_bnd_bc[i]->getBCType() << " not handled ";
        logFatal(loc_bc_type);
      },
      [this, beta, phi](std::uint64_t, const mvEdgeSides::FluxSide& left, const mvEdgeSides::FluxSide& right,
                        K::EdgeFlux& f) {
        return K::hypHllc({left, {beta[left.cell], phi[left.cell]}}, {right, {beta[right.cell], phi[right.cell]}},
                          h_min, phi_min, f);
      },
      [this](std::uint64_t i, Fault fault) {
        if (fault == Fault::notANumber)
          reportNanInternalFlux(i, loc_nan_flux, "SP - Mass flux is Not a number for internal interface ");
        reportTopoDiscretization();
        logFatal(loc_topo);
      });
}
