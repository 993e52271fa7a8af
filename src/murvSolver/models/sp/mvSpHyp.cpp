// The hyperbolic step of the single-porosity model: the shared driver (mvFlowModel::hypStep)
// with the model's own bundle of edge kernels and boundary fluxes, and the divergence
// correction that follows the balance.

#include <string>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpEdges.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace {

namespace K = mvSpKernels;

constexpr const char* unit_path = "src/murvSolver/models/sp/mvSpHyp";
// Fatal locations of the flux step, by routine.
constexpr mvSourceLoc loc_fr_value{unit_path, "hypBoundaryFlux", 63}, loc_bc_type{unit_path, "hypBoundaryFlux", 119};
constexpr mvSourceLoc loc_topo{unit_path, "hypComputeFluxes", 362}, loc_nan_flux{unit_path, "hypComputeFluxes", 382};

// The model's bundle of edge kernels under a type of this unit alone, so that the sweep over it is
// inlined into its one caller, as a template over a type other units may name is not.
struct Kernels : K::EdgeKernels {
  using TwoLanes = Kernels;
};
// (a hook whose signature the sweep does not recognise would leave it, unseen, on its slower path)
static_assert(mvEdgeSides::HasLanesBesideDryCells<Kernels, K::FirstOrderArrays>::value &&
                  mvEdgeSides::HasLanesBesideDryCells<Kernels, K::MusclArrays>::value,
              "the sweep takes the bundle's lanes beside dry cells under both orders");

}  // namespace

void mvSp::hypGodunovComputeLRStates() { firstOrderEdgeStates<Kernels>(); }

void mvSp::hypMusclEvrComputeLRStates() { musclEvrEdgeStates<Kernels>(); }

void mvSp::hypComputeFluxes() { boundaryFluxes<Kernels>(); }

void mvSp::reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) {
  if (fault == mvEdgeSides::Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
  logInfo() << "BC Type " << edge_bnd_bc[i]->getBCType() << " not handled ";
  logFatal(loc_bc_type);
}

void mvSp::reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) {
  if (fault == mvEdgeSides::Fault::notANumber) {
    // KEEP: the model's tag begins the text ("SP - Mass flux is Not a number ...")
    const std::string text = std::string(texts.tag) + " - Mass flux is Not a number for internal interface ";
    reportNanInternalFlux(i, loc_nan_flux, text.c_str());
  }
  reportTopoDiscretization();
  logFatal(loc_topo);
}
