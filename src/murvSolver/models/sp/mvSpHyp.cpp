// The hyperbolic step of the single-porosity model: the shared driver (mvFlowModel::hypStep)
// with the model's own edge states, Riemann solver and boundary fluxes, and the divergence
// correction that follows the balance.

#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpFluxes.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace {

namespace K = mvSpKernels;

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
  porousFluxes([](const K::PorousSide& left, const K::PorousSide& right, double h_dry, double phi_solid,
                  K::EdgeFlux& f) { return K::hypHllc(left, right, h_dry, phi_solid, f); });
}
