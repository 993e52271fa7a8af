// The hyperbolic step of the single-porosity model: the shared driver (mvFlowModel::hypStep)
// with the model's own edge states, Riemann solver and boundary fluxes, and the divergence
// correction that follows the balance.

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace {

namespace K = mvSpKernels;

const char* const unit_path = "src/murvSolver/models/sp/mvSpHyp";
// Fatal locations of the step, by routine.
constexpr mvSourceLoc loc_fr_value{unit_path, "hypBoundaryFlux", 63}, loc_bc_type{unit_path, "hypBoundaryFlux", 119};
constexpr mvSourceLoc loc_topo{unit_path, "hypComputeFluxes", 362}, loc_nan_flux{unit_path, "hypComputeFluxes", 382};
constexpr mvSourceLoc loc_scheme{unit_path, "hypComputeLRStates", 416};
constexpr mvSourceLoc loc_div_corr{unit_path, "hypDivCorr", 526};

}  // namespace

void mvSp::hypDivCorr(DivCorr div_corr, std::uint64_t n_it_div_max, double&) {
  chooseDivCorr(div_corr, n_it_div_max, loc_div_corr);
}

void mvSp::hypComputeLRStates(NumScheme scheme) { chooseLRStates(scheme, loc_scheme); }

void mvSp::hypGodunovComputeLRStates() {
  const mvModelViews::EdgeStates states = edgeStates();
  K::boundaryStates(meshView(), cellState(), boussinesq_coefficient, states.bnd);
  K::godunovInternalStates(meshView(), cellState(), boussinesq_coefficient, states.in);
}

void mvSp::hypMusclEvrComputeLRStates() {
  computeMusclSurfaceSlopes();
  const mvModelViews::EdgeStates states = edgeStates();
  K::boundaryStates(meshView(), cellState(), boussinesq_coefficient, states.bnd);
  K::musclEvrInternalStates(meshView(), cellState(), boussinesq_coefficient, {work_eta, work_slope_x, work_slope_y},
                            dt, states.in);
}

void mvSp::hypComputeFluxes() {
  hypBoundaryFluxes();
  limitBoundaryOutflows();
  const K::CellCoefficients coefficients{boussinesq_coefficient, porosity_cell};
  bool nan_flux = false;
  const std::uint64_t i = K::internalFluxes(meshView(), edgeStates().in, coefficients, h_min, phi_min,
                                            topo_discontinuous, fluxes().in, nan_flux);
  if (i == edge_int_nb) return;
  if (nan_flux) reportNanInternalFlux(i, loc_nan_flux, "SP - Mass flux is Not a number for internal interface ");
  logError() << "'topo_discretization' parameter value not recognized" << topo_discretization;
  logFatal(loc_topo);
}

void mvSp::hypBoundaryFluxes() {
  // only time series: the model evaluates no rating curve
  sampleBoundarySeries();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    const double value = edge_bnd_bc[i]->getBCVal();
    const K::BoundarySide inner{boussinesq_coefficient[c], porosity_cell[c], cell_zb[c],           edge_bnd_eta[i],
                                edge_bnd_q_rotated[i],     edge_bnd_r_rotated[i], edge_bnd_lambda_plus[i]};
    K::BoundaryFluxes f{0.0, 0.0, 0.0};
    switch (K::boundaryFlux(inner, edge_bnd_bc_kind[i], value, h_min, f)) {
      case K::BoundaryFault::froudeOutOfRange:
        reportFroudeOutOfRange(value, loc_fr_value);
        break;
      case K::BoundaryFault::unknownType:
        logInfo() << "BC Type " << edge_bnd_bc[i]->getBCType() << " not handled ";
        logFatal(loc_bc_type);
        break;
      default:
        break;
    }
    // a solid cell closes its boundary edges too: what a condition would let in there never
    // reaches the water (its balance factors are 0) and must not be counted as entering
    if (!(porosity_cell[c] > phi_min)) f = {0.0, 0.0, 0.0};
    edge_bnd_F1[i] = f.F1;
    edge_bnd_F2[i] = f.F2;
    edge_bnd_F3[i] = f.F3;
    edge_bnd_S2[i] = 0.0;
  }
}
