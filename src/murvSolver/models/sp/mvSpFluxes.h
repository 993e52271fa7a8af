#ifndef MV_SP_FLUXES_H
#define MV_SP_FLUXES_H

// The fluxes of the single-porosity model over the shared edge loops, with the internal Riemann
// solver as an argument: the model passes mvSpKernels::hypHllc, a variant of the model its own
// solver (see docs/developing.md, "A variant of a model").

#include <cstdint>
#include <string>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace mvSpFluxLocs {
constexpr const char* unit_path = "src/murvSolver/models/sp/mvSpHyp";
// Fatal locations of the flux step, by routine.
constexpr mvSourceLoc fr_value{unit_path, "hypBoundaryFlux", 63}, bc_type{unit_path, "hypBoundaryFlux", 119};
constexpr mvSourceLoc topo{unit_path, "hypComputeFluxes", 362}, nan_flux{unit_path, "hypComputeFluxes", 382};
}  // namespace mvSpFluxLocs

template <class InternalFlux>
void mvSp::porousFluxes(InternalFlux&& internal_flux) {
  namespace K = mvSpKernels;
  namespace loc = mvSpFluxLocs;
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
        if (fault == Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc::fr_value);
        logInfo() << "BC Type " << edge_bnd_bc[i]->getBCType() << " not handled ";
        logFatal(loc::bc_type);
      },
      [this, beta, phi, &internal_flux](std::uint64_t, const mvEdgeSides::FluxSide& left,
                                        const mvEdgeSides::FluxSide& right, K::EdgeFlux& f) {
        return internal_flux(K::PorousSide{left, {beta[left.cell], phi[left.cell]}},
                             K::PorousSide{right, {beta[right.cell], phi[right.cell]}}, run.h_min, phi_min, f);
      },
      [this](std::uint64_t i, Fault fault) {
        if (fault == Fault::notANumber) {
          // KEEP: the model's tag begins the text ("SP - Mass flux is Not a number ...")
          const std::string text = std::string(texts.tag) + " - Mass flux is Not a number for internal interface ";
          reportNanInternalFlux(i, loc::nan_flux, text.c_str());
        }
        reportTopoDiscretization();
        logFatal(loc::topo);
      });
}

#endif
