/*
 * Defines the one-pass edge routine of the single-porosity model. It fills the boundary sides,
 * then sweeps the internal edges. Each side is formed at first order or at MUSCL-EVR order,
 * wrapped with its cell's Boussinesq coefficient and porosity, and handed to the caller's Riemann
 * solver. The one-argument overload runs edge by edge; the two-argument one also takes a two-edge
 * flux, and with it the edges go two at a time in lanes. Second order needs the surface slopes
 * first, so they are formed before any side is read.
 */
#ifndef MV_SP_FLUXES_H
#define MV_SP_FLUXES_H

// The edge states of the single-porosity model and, in the sweep of the internal edges, their
// fluxes, with the internal Riemann solver as an argument: the model passes mvSpKernels::hypHllc,
// a variant of the model its own solver (see docs/developing.md, "A variant of a model").

#include <cstdint>
#include <type_traits>

#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpKernels.h"

namespace mvSpFluxLocs {
constexpr const char* unit_path = "src/murvSolver/models/sp/mvSpHyp";
// Fatal locations of the flux step, by routine.
constexpr mvSourceLoc fr_value{unit_path, "hypBoundaryFlux", 63}, bc_type{unit_path, "hypBoundaryFlux", 119};
constexpr mvSourceLoc topo{unit_path, "hypComputeFluxes", 362}, nan_flux{unit_path, "hypComputeFluxes", 382};
}  // namespace mvSpFluxLocs

// Without a two-edge flux, the NoTwoEdgeFluxes tag makes the call below take the edge-by-edge
// sweep, chosen at compile time.
template <class InternalFlux>
void mvSp::porousSidesAndFluxes(bool second_order, InternalFlux&& internal_flux) {
  porousSidesAndFluxes(second_order, internal_flux, mvSp::NoTwoEdgeFluxes{});
}

template <class InternalFlux, class TwoEdgeFluxes>
void mvSp::porousSidesAndFluxes(bool second_order, InternalFlux&& internal_flux, TwoEdgeFluxes&& two_edge_fluxes) {
  namespace K = mvSpKernels;
  const double *beta = boussinesq_coefficient.data(), *phi = porosity_cell.data();
  // Wraps the caller's solver so that it sees each side with its cell's beta and phi, read by cell
  // index, along with the run's h_min and phi_min; the edge index goes unused.
  const auto flux = [this, beta, phi, &internal_flux](std::uint64_t, const mvEdgeSides::FluxSide& left,
                                                      const mvEdgeSides::FluxSide& right, K::EdgeFlux& f) {
    return internal_flux(K::PorousSide{left, {beta[left.cell], phi[left.cell]}},
                         K::PorousSide{right, {beta[right.cell], phi[right.cell]}}, run.h_min, phi_min, f);
  };
  const mvModelViews::Mesh m = meshView();
  const double *h_c = h.data(), *q_c = q.data(), *r_c = r.data(), *zb = cell_zb.data();
  // The slopes feed the MUSCL surfaces read further down, so they must exist before any
  // second-order side is built.
  if (second_order) computeMusclSurfaceSlopes();
  K::boundaryStates(m, cellState(), boussinesq_coefficient, boundarySideStates());
  // The celerity and inverse depth are formed once per cell, because each cell feeds several
  // edges; the flag asks for the second-order depth floor that musclEvrSide expects.
  mvFiniteVolume::cellCeleritiesAndInverses(cell_nb, h, second_order, work_celerity, work_inverse_depth);
  const double *celerity = work_celerity.data(), *inv_h = work_inverse_depth.data();
  if (!second_order) {
    const double *nx = edge_int_norm_x.data(), *ny = edge_int_norm_y.data();
    // The test is on the decayed type, so a NoTwoEdgeFluxes passed by reference or as const still
    // selects the single-edge sweep.
    if constexpr (std::is_same_v<std::decay_t<TwoEdgeFluxes>, NoTwoEdgeFluxes>) {
      sidesAndFluxes(
          [=](std::uint64_t i, std::uint64_t c, bool) {
            return K::internalSide({beta[c], h_c[c], q_c[c], r_c[c], zb[c]}, celerity[c], inv_h[c], nx[i], ny[i]);
          },
          flux);
    } else {
      // the edges two by two, their fluxes in two lanes where all four sides hold water
      using mvEdgeSides::lanes::both;
      using mvEdgeSides::lanes::load;
      // h_min and phi_min are copied to locals so the by-value lambdas carry the numbers rather
      // than this.
      const double h_dry = run.h_min, phi_solid = phi_min;
      sidesAndFluxes(mvEdgeSides::edgePairs(
                         mvEdgeSides::bothSides([=](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                           // Puts both sides of one edge in the two lanes of a pair, with the
                           // normal spread to both lanes: lane 0 holds the left side, lane 1 the
                           // right.
                           const mvEdgeSides::LaneSide s = K::sidesInLanes(beta, h_c, celerity, inv_h, q_c, r_c, zb, L,
                                                                           R, both(nx[i]), both(ny[i]));
                           return mvEdgeSides::Sides{s.lane(0), s.lane(1)};
                         }),
                         [=](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) {
                           // Edge i sits in lane 0 and edge i + 1 in lane 1, so their normals load
                           // together. One call gives both left sides and the other both right
                           // sides.
                           const mvEdgeSides::lanes::Pair nxs = load(nx + i), nys = load(ny + i);
                           return mvEdgeSides::LaneSides{K::sidesInLanes(beta, h_c, celerity, inv_h, q_c, r_c, zb, L0,
                                                                         L1, nxs, nys),
                                                         K::sidesInLanes(beta, h_c, celerity, inv_h, q_c, r_c, zb, R0,
                                                                         R1, nxs, nys)};
                         },
                         [=, &two_edge_fluxes](std::uint64_t, const mvEdgeSides::LaneSide& left,
                                               const mvEdgeSides::LaneSide& right, mvEdgeSides::lanes::Pair z_l,
                                               mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells) {
                           return two_edge_fluxes(left, right, z_l, z_r, cells, beta, phi, h_dry, phi_solid);
                         }),
                     flux);
    }
    // The first-order work ends here; everything below runs only for second order.
    return;
  }
  const mvEdgeSides::MusclSurfaces surfaces(m, cellState(), {work_eta, work_slope_x, work_slope_y});
  // dt is copied so the side lambda captures the value of this step.
  const double step = dt;
  const auto side = [&surfaces, beta, step, celerity, inv_h](std::uint64_t i, std::uint64_t c, bool left) {
    return K::musclEvrSide(left, beta[c], surfaces.cell(c), surfaces.edge(i), step, celerity[c], inv_h[c]);
  };
  if constexpr (std::is_same_v<std::decay_t<TwoEdgeFluxes>, NoTwoEdgeFluxes>) {
    sidesAndFluxes(side, flux);
  } else {
    // the edges two by two, their fluxes in two lanes where all four sides hold water
    const double h_dry = run.h_min, phi_solid = phi_min;
    sidesAndFluxes(mvEdgeSides::edgePairs(
                       mvEdgeSides::bothSides([&side](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                         // The flag marks the left side as true and the right as false, so
                         // musclEvrSide shifts the read point only by speeds that carry the cell's
                         // state toward the edge.
                         return mvEdgeSides::Sides{side(i, L, true), side(i, R, false)};
                       }),
                       [&surfaces, beta, step, celerity, inv_h](std::uint64_t i, std::uint64_t L0, std::uint64_t R0,
                                                                std::uint64_t L1, std::uint64_t R1) {
                         // The template flag selects all left sides, then all right sides, of
                         // edges i and i + 1, matching the lane order the two-edge flux reads.
                         return mvEdgeSides::LaneSides{K::musclEvrSidesOfTwoEdges<true>(surfaces, beta, i, L0, L1, step,
                                                                                        celerity, inv_h),
                                                       K::musclEvrSidesOfTwoEdges<false>(surfaces, beta, i, R0, R1,
                                                                                         step, celerity, inv_h)};
                       },
                       [=, &two_edge_fluxes](std::uint64_t, const mvEdgeSides::LaneSide& left,
                                             const mvEdgeSides::LaneSide& right, mvEdgeSides::lanes::Pair z_l,
                                             mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells) {
                         return two_edge_fluxes(left, right, z_l, z_r, cells, beta, phi, h_dry, phi_solid);
                       }),
                   flux);
  }
}

#endif
