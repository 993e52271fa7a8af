#ifndef MV_SP_FLUXES_H
#define MV_SP_FLUXES_H

// The edge states of the single-porosity model and, in the sweep of the internal edges, their
// fluxes, with the internal Riemann solver as an argument: the model passes mvSpKernels::hypHllc,
// a variant of the model its own solver (see docs/developing.md, "A variant of a model").

#include <cstdint>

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
void mvSp::porousSidesAndFluxes(bool second_order, InternalFlux&& internal_flux) {
  namespace K = mvSpKernels;
  const double *beta = boussinesq_coefficient.data(), *phi = porosity_cell.data();
  const auto flux = [this, beta, phi, &internal_flux](std::uint64_t, const mvEdgeSides::FluxSide& left,
                                                      const mvEdgeSides::FluxSide& right, K::EdgeFlux& f) {
    return internal_flux(K::PorousSide{left, {beta[left.cell], phi[left.cell]}},
                         K::PorousSide{right, {beta[right.cell], phi[right.cell]}}, run.h_min, phi_min, f);
  };
  const mvModelViews::Mesh m = meshView();
  const double *h_c = h.data(), *q_c = q.data(), *r_c = r.data(), *zb = cell_zb.data();
  if (second_order) computeMusclSurfaceSlopes();
  K::boundaryStates(m, cellState(), boussinesq_coefficient, boundarySideStates());
  mvFiniteVolume::cellCeleritiesAndInverses(cell_nb, h, second_order, work_celerity, work_inverse_depth);
  const double *celerity = work_celerity.data(), *inv_h = work_inverse_depth.data();
  if (!second_order) {
    const double *nx = edge_int_norm_x.data(), *ny = edge_int_norm_y.data();
    sidesAndFluxes(
        [=](std::uint64_t i, std::uint64_t c, bool) {
          return K::internalSide({beta[c], h_c[c], q_c[c], r_c[c], zb[c]}, celerity[c], inv_h[c], nx[i], ny[i]);
        },
        flux);
    return;
  }
  const mvEdgeSides::MusclSurfaces surfaces(m, cellState(), {work_eta, work_slope_x, work_slope_y});
  const double step = dt;
  sidesAndFluxes(
      [&surfaces, beta, step, celerity, inv_h](std::uint64_t i, std::uint64_t c, bool left) {
        return K::musclEvrSide(left, beta[c], surfaces.cell(c), surfaces.edge(i), step, celerity[c], inv_h[c]);
      },
      flux);
}

#endif
