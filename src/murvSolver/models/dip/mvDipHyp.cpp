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

}  // namespace

void mvDip::hypGodunovComputeLRStates() {
  const mvModelViews::Mesh m = meshView();
  mvEdgeSides::boundaryStates(m, boundarySideStates(), [this](std::uint64_t i, std::uint64_t c) {
    return K::firstOrderSide(h[c], q[c], r[c], cell_zb[c], edge_bnd_norm_x[i], edge_bnd_norm_y[i],
                             {boussinesq_coefficient[c], phi_gamma_bnd[i], phi_omega[c]}, phi_min);
  });
  mvFiniteVolume::cellInverseDepths(cell_nb, h, work_inverse_depth);
  const K::FirstOrderArrays a{h.data(),
                              work_inverse_depth.data(),
                              q.data(),
                              r.data(),
                              cell_zb.data(),
                              boussinesq_coefficient.data(),
                              phi_omega.data(),
                              edge_int_norm_x.data(),
                              edge_int_norm_y.data(),
                              phi_gamma_int.data(),
                              phi_min};
  const double h_min = run.h_min;
  // the edges two by two, their fluxes in two lanes where all four sides hold water
  using mvEdgeSides::lanes::Pair;
  sidesAndFluxes(mvEdgeSides::edgePairs(
                     mvEdgeSides::bothSides([a](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                       return K::internalSides(a, i, L, R);
                     }),
                     [a](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) {
                       return K::internalSidesOfTwoEdges(a, i, L0, R0, L1, R1);
                     },
                     [a, h_min](std::uint64_t i, const mvEdgeSides::LaneSide& left, const mvEdgeSides::LaneSide& right,
                                Pair z_l, Pair z_r, mvEdgeSides::TwoEdgeCells c) {
                       // a first-order side's level is its cell's
                       const K::LaneCells cl{{a.beta[c.l0], a.beta[c.l1]}, {a.phiW[c.l0], a.phiW[c.l1]}, left.eta};
                       const K::LaneCells cr{{a.beta[c.r0], a.beta[c.r1]}, {a.phiW[c.r0], a.phiW[c.r1]}, right.eta};
                       return K::hllcFluxesOfTwoEdges(left, right, z_l, z_r, cl, cr,
                                                      mvEdgeSides::lanes::load(a.phiG + i), h_min, a.phi_min);
                     },
                     [a](std::uint64_t i) { return K::pairTakesEdges(a, i); }),
                 internalFlux());
}

// Runs after the first-order pass of the same step (hypStep), whose boundary states and 1 / h of
// the cells it keeps.
void mvDip::hypMusclEvrComputeLRStates() {
  computeMusclSurfaceSlopes();
  const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work_eta, work_slope_x, work_slope_y});
  const K::MusclArrays a{work_inverse_depth.data(), boussinesq_coefficient.data(), phi_omega.data(),
                         phi_gamma_int.data(), phi_min};
  const double step = dt, h_min = run.h_min;
  const auto side = [&surfaces, a, step](std::uint64_t i, std::uint64_t c, bool left) {
    return K::musclEvrSide(left, surfaces.cell(c), surfaces.edge(i), {a.beta[c], a.phiG[i], a.phiW[c]}, step, a.phi_min,
                           a.inv_h[c]);
  };
  // the edges two by two, their fluxes in two lanes where all four sides hold water
  using mvEdgeSides::lanes::Pair;
  sidesAndFluxes(mvEdgeSides::edgePairs(
                     mvEdgeSides::bothSides([&side](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                       return mvEdgeSides::Sides{side(i, L, true), side(i, R, false)};
                     }),
                     [&surfaces, a, step](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1,
                                          std::uint64_t R1) {
                       return mvEdgeSides::LaneSides{K::musclEvrSidesOfTwoEdges<true>(surfaces, a, i, L0, L1, step),
                                                     K::musclEvrSidesOfTwoEdges<false>(surfaces, a, i, R0, R1, step)};
                     },
                     [&surfaces, a, h_min](std::uint64_t i, const mvEdgeSides::LaneSide& left,
                                           const mvEdgeSides::LaneSide& right, Pair z_l, Pair z_r,
                                           mvEdgeSides::TwoEdgeCells c) {
                       // the cells' levels h + zb, which the surfaces hold (a second-order side's differs)
                       const double* level = surfaces.eta;
                       const K::LaneCells cl{{a.beta[c.l0], a.beta[c.l1]},
                                             {a.phiW[c.l0], a.phiW[c.l1]},
                                             {level[c.l0], level[c.l1]}};
                       const K::LaneCells cr{{a.beta[c.r0], a.beta[c.r1]},
                                             {a.phiW[c.r0], a.phiW[c.r1]},
                                             {level[c.r0], level[c.r1]}};
                       return K::hllcFluxesOfTwoEdges(left, right, z_l, z_r, cl, cr,
                                                      mvEdgeSides::lanes::load(a.phiG + i), h_min, a.phi_min);
                     },
                     [a](std::uint64_t i) { return K::pairTakesEdges(a.phiG, a.phi_min, i); }),
                 internalFlux());
}

void mvDip::hypComputeFluxes() {
  using mvEdgeSides::Fault;
  edgeFluxes(
      false,
      [this](std::uint64_t i, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value, K::BoundaryFlux& f) {
        // a Froude number outside [0, 1] is refused as in the other models, closed edge or not
        if (kind == bcFr && !(value >= 0.0 && value <= 1.0)) return Fault::froudeOutOfRange;
        return K::hypBoundaryFlux(fluxSide(in), phi_gamma_bnd[i], kind, value, run.h_min, phi_min, f);
      },
      [this](std::uint64_t i, Fault fault, double value) {
        if (fault == Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
        if (fault == Fault::edgePorosityTooSmall) specificForceFault();
        logError() << "BC Type " << edge_bnd_bc[i]->getBCType() << " not handled ";
        logFatal(loc_bc_type);
      },
      [this](std::uint64_t i, Fault fault) {
        if (fault == Fault::topoDiscretization) {
          reportTopoDiscretization();
          logFatal(loc_topo);
        }
        if (fault == Fault::edgePorosityTooSmall) specificForceFault();
        reportNanInternalFlux(i, loc_nan_flux, "DIP - Mass flux is Not a number for internal interface ");
      });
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
