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

}  // namespace

void mvSp::hypGodunovComputeLRStates() { firstOrderEdgeStates<Kernels>(); }

void mvSp::hypMusclEvrComputeLRStates() { musclEvrEdgeStates<Kernels>(); }

void mvSp::hypComputeFluxes() {
  using mvEdgeSides::Fault;
  const double *beta = boussinesq_coefficient.data(), *phi = porosity_cell.data();
  // only time series: the model evaluates no rating curve
  edgeFluxes(
      false,
      [this, beta, phi](std::uint64_t, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
                        K::BoundaryFlux& f) {
        const std::uint64_t c = in.cell;
        const Fault fault = K::hypBoundaryFlux({in, {beta[c], phi[c]}}, kind, value, run.h_min, f);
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
      [this](std::uint64_t i, Fault fault) {
        if (fault == Fault::notANumber) {
          // KEEP: the model's tag begins the text ("SP - Mass flux is Not a number ...")
          const std::string text = std::string(texts.tag) + " - Mass flux is Not a number for internal interface ";
          reportNanInternalFlux(i, loc_nan_flux, text.c_str());
        }
        reportTopoDiscretization();
        logFatal(loc_topo);
      });
}
