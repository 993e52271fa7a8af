// The hyperbolic step of the dual-integral-porosity model: first-order states for the time step,
// then (MUSCL-EVR) the second-order states for the fluxes, the Riemann solver with porosities,
// the boundary fluxes, the balance with the momentum dissipation, and the correction after it.

#include <cmath>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/dip/mvDip.h"
#include "murvSolver/models/dip/mvDipEdges.h"

namespace K = mvDipKernels;

namespace {

constexpr const char* hyp_path = "src\\murvSolver\\models\\dip\\mvDipHyp";
constexpr mvSourceLoc loc_fr_value{hyp_path, "hypBoundaryFlux", 68};
constexpr mvSourceLoc loc_bc_type{hyp_path, "hypBoundaryFlux", 132};
constexpr mvSourceLoc loc_topo{hyp_path, "hypComputeFluxes", 437};
constexpr mvSourceLoc loc_nan_flux{hyp_path, "hypComputeFluxes", 457};
constexpr mvSourceLoc loc_specific_force{"src\\murvSolver\\models\\dip\\mvDip", "specificForce", 1547};

void specificForceFault() {
  logError() << "specificForce : phiG is < small";
  logFatal(loc_specific_force);
}

// The model's bundle of edge kernels under a type of this unit alone, so that the sweep over it is
// inlined into its one caller, as a template over a type other units may name is not.
struct Kernels : K::EdgeKernels {
  using TwoLanes = Kernels;
};
// (a hook whose signature the sweep does not recognise would leave it, unseen, on its slower path)
static_assert(mvEdgeSides::HasLanesBesideDryCells<Kernels, K::FirstOrderPass>::value &&
                  mvEdgeSides::HasLanesBesideDryCells<Kernels, K::MusclPass>::value,
              "the sweep takes the bundle's lanes beside dry cells under both orders");

}  // namespace

void mvDip::hypGodunovComputeLRStates() { firstOrderEdgeStates<Kernels>(); }

void mvDip::hypMusclEvrComputeLRStates() { musclEvrEdgeStates<Kernels>(); }

void mvDip::hypComputeFluxes() { boundaryFluxes<Kernels>(); }

void mvDip::reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) {
  if (fault == mvEdgeSides::Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
  if (fault == mvEdgeSides::Fault::edgePorosityTooSmall) specificForceFault();
  logError() << "BC Type " << edge_bnd_bc[i]->getBCType() << " not handled ";
  logFatal(loc_bc_type);
}

void mvDip::reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) {
  if (fault == mvEdgeSides::Fault::topoDiscretization) {
    reportTopoDiscretization();
    logFatal(loc_topo);
  }
  if (fault == mvEdgeSides::Fault::edgePorosityTooSmall) specificForceFault();
  reportNanInternalFlux(i, loc_nan_flux, "DIP - Mass flux is Not a number for internal interface ");
}

// The shared balance, then the momentum dissipation of the filling cells, from the state hypStep
// kept before the balance.
void mvDip::hypComputeBalance(const double& step) {
  mvFlowModel::hypComputeBalance(step);
  if (dissipation_active) mvPorosityModel::dissipateMomentum(cell_nb, h, h_old, q_old, r_old, dissipation, q, r);
}

void mvDip::hypComputeBalanceCells(const std::vector<mvIndex>& cells, const double& step) {
  mvFlowModel::hypComputeBalanceCells(cells, step);
  if (dissipation_active) mvPorosityModel::dissipateMomentum(cells, h, h_old, q_old, r_old, dissipation, q, r);
}
