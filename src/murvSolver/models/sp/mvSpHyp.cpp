// The hyperbolic step of the single-porosity model: the shared driver (mvFlowModel::hypStep)
// with the model's own edge states, Riemann solver and boundary fluxes, and the divergence
// correction that follows the balance.

#include <string>

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpFluxes.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace {

namespace K = mvSpKernels;

// The model's solver, as an object the sweep inlines (a function passed by name would be called
// through its address at every edge).
const auto hllc = [](const K::PorousSide& left, const K::PorousSide& right, double h_dry, double phi_solid,
                     K::EdgeFlux& f) { return K::hypHllc(left, right, h_dry, phi_solid, f); };

// The model's solver on two edges at once, for the sweep's pairs.
const auto hllc_two_edges = [](const mvEdgeSides::LaneSide& left, const mvEdgeSides::LaneSide& right,
                               mvEdgeSides::lanes::Pair z_l, mvEdgeSides::lanes::Pair z_r,
                               const mvEdgeSides::TwoEdgeCells& cells, const double* beta, const double* phi,
                               double h_dry, double phi_solid) {
  return K::hllcFluxesOfTwoEdges(left, right, z_l, z_r, cells, beta, phi, h_dry, phi_solid);
};

}  // namespace

void mvSp::hypGodunovComputeLRStates() { porousSidesAndFluxes(false, hllc, hllc_two_edges); }

void mvSp::hypMusclEvrComputeLRStates() { porousSidesAndFluxes(true, hllc, hllc_two_edges); }

void mvSp::hypComputeFluxes() {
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
