// The hyperbolic step of the local-inertia model: the shared driver (mvFlowModel::hypStep) with
// the model's own edge states, Riemann solver and boundary fluxes, and the divergence
// correction after the balance from the states kept before it.

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/liswes/mvLiswes.h"
#include "murvSolver/models/liswes/mvLiswesEdges.h"
#include "murvSolver/models/liswes/mvLiswesKernels.h"

namespace {

namespace K = mvLiswesKernels;

// Fatal locations of this unit: the routine and the line of each stop.
constexpr mvSourceLoc hyp(const char* routine, int line) {
  return {"src/murvSolver/models/liswes/mvLiswesHyp", routine, line};
}
constexpr mvSourceLoc loc_topo = hyp("hypComputeFluxes", 376);
constexpr mvSourceLoc loc_nan_flux = hyp("hypComputeFluxes", 396);
constexpr mvSourceLoc loc_impossible = hyp("hypHllc", 773);
constexpr mvSourceLoc loc_fr_value = hyp("hypBoundaryFlux", 62);
constexpr mvSourceLoc loc_rc1 = hyp("hypBoundaryFlux", 116);
constexpr mvSourceLoc loc_rc2 = hyp("hypBoundaryFlux", 122);
constexpr mvSourceLoc loc_bc_type = hyp("hypBoundaryFlux", 136);

// The model's bundle of edge kernels under a type of this unit alone, so that the sweep over it is
// inlined into its one caller, as a template over a type other units may name is not.
struct Kernels : K::EdgeKernels {
  using TwoLanes = Kernels;
};
// (a hook whose signature the sweep does not recognise would leave it, unseen, on its slower path)
static_assert(mvEdgeSides::HasLanesBesideDryCells<Kernels, K::FirstOrderArrays>::value,
              "the sweep takes the bundle's lanes beside dry cells under first-order sides");
static_assert(mvEdgeSides::HasLanesBesideDryCells<Kernels, K::MusclArrays>::value &&
                  mvEdgeSides::HasFluxBesideDryCells<Kernels, K::MusclArrays>::value,
              "the sweep takes the bundle's lanes beside dry cells and their solver under second-order sides");

}  // namespace

void mvLiswes::hypGodunovComputeLRStates() { firstOrderEdgeStates<Kernels>(); }

void mvLiswes::hypMusclEvrComputeLRStates() { musclEvrEdgeStates<Kernels>(); }

void mvLiswes::hypComputeFluxes() { boundaryFluxes<Kernels>(); }

void mvLiswes::reportBoundaryFault(std::uint64_t i, mvEdgeSides::Fault fault, double value) {
  if (fault == mvEdgeSides::Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
  if (fault == mvEdgeSides::Fault::notImplemented) {
    logInfo() << "  Not implemented...";
    logFatal(edge_bnd_bc_kind[i] == bcRc1 ? loc_rc1 : loc_rc2);
  }
  reportUnhandledBoundaryType(edge_bnd_bc[i]->getBCType(), loc_bc_type);
}

void mvLiswes::reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) {
  if (fault == mvEdgeSides::Fault::topoDiscretization) {
    reportTopoDiscretization();
    logFatal(loc_topo);
  }
  const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
  // the sides the sweep handed to the solver (the internal edges keep no side)
  const mvEdgeSides::FluxSide &sideL = edge_sweep.fault.left, &sideR = edge_sweep.fault.right;
  const double etaL = sideL.eta, etaR = sideR.eta;
  if (fault == mvEdgeSides::Fault::impossibleCase) {
    // the fluxes are printed as the solver received them: zero. KEEP: "SWES" in these lines (and
    // "Swes" in the not-a-number one), as this model has always reported its faults
    const double hL = etaL - cell_zb[L], hR = etaR - cell_zb[R];
    logError() << "SWES model HLLC solver before Stopping for impossible case ";
    logError() << "            zL zR      " << etaL << etaR;
    logError() << "            qL qR      " << sideL.qn << sideR.qn;
    logError() << "            zbL R      " << cell_zb[L] << cell_zb[R];
    logError() << "            hL hR      " << hL << hR;
    logError() << "            hL < small " << (hL < K::dry ? 1 : 0);
    logError() << "            hR < small " << (hR < K::dry ? 1 : 0);
    logError() << "            zL <=zbR+s " << (etaL < cell_zb[R] + K::dry ? 1 : 0);
    logError() << "            flux1 flux2      " << 0.0 << 0.0;
    logError() << "            sL sR      " << 0.0 << 0.0;
    logError() << "SWES model HLLC solver, Impossible case !";
    logFatal(loc_impossible);
  }
  reportNanInternalFlux(i, loc_nan_flux);
}
