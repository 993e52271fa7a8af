// The hyperbolic step of the local-inertia model: the shared driver (mvFlowModel::hypStep) with
// the model's own edge states, Riemann solver and boundary fluxes, and the divergence
// correction after the balance from the states kept before it.

#include "common/mvBoundaryCondition.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModelEdges.h"
#include "murvSolver/models/liswes/mvLiswes.h"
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

// The flux of the internal edges, in the sweep of their sides: `cell_h` (the cell depths) where
// the sides are second-order ones, since those of dry cells may show depth and the flux then asks
// the cells themselves; null for first-order sides.
auto internalFlux(const double* cell_h, double h_min) {
  return [cell_h, h_min](std::uint64_t, const mvEdgeSides::FluxSide& left, const mvEdgeSides::FluxSide& right,
                         K::EdgeFlux& f) { return K::internalFlux(left, right, cell_h, h_min, f); };
}

}  // namespace

void mvLiswes::hypGodunovComputeLRStates() {
  mvFiniteVolume::cellCeleritiesAndInverses(cell_nb, h, false, work_celerity, work_inverse_depth);
  const double *celerity = work_celerity.data(), *inv_h = work_inverse_depth.data();
  K::boundaryStates(meshView(), cellState(), boundarySideStates(), celerity);
  const double *hc = h.data(), *qc = q.data(), *rc = r.data(), *zb = cell_zb.data();
  const double *nx = edge_int_norm_x.data(), *ny = edge_int_norm_y.data();
  // the edges two by two, their fluxes in two lanes where all four sides hold water
  using mvEdgeSides::lanes::both;
  using mvEdgeSides::lanes::load;
  const double h_min = run.h_min;
  sidesAndFluxes(
      mvEdgeSides::edgePairs(
          mvEdgeSides::bothSides([=](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
            const mvEdgeSides::LaneSide s =
                K::sidesInLanes(hc, celerity, inv_h, qc, rc, zb, L, R, both(nx[i]), both(ny[i]));
            return mvEdgeSides::Sides{s.lane(0), s.lane(1)};
          }),
          [=](std::uint64_t i, std::uint64_t L0, std::uint64_t R0, std::uint64_t L1, std::uint64_t R1) {
            const mvEdgeSides::lanes::Pair nxs = load(nx + i), nys = load(ny + i);
            return mvEdgeSides::LaneSides{K::sidesInLanes(hc, celerity, inv_h, qc, rc, zb, L0, L1, nxs, nys),
                                          K::sidesInLanes(hc, celerity, inv_h, qc, rc, zb, R0, R1, nxs, nys)};
          },
          [h_min](std::uint64_t, const mvEdgeSides::LaneSide& left, const mvEdgeSides::LaneSide& right,
                  mvEdgeSides::lanes::Pair z_l, mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells) {
            return K::hllcFluxesOfTwoEdges(left, right, z_l, z_r, cells, nullptr, h_min);
          }),
      internalFlux(nullptr, run.h_min));
}

void mvLiswes::hypMusclEvrComputeLRStates() {
  computeMusclSurfaceSlopes();
  K::boundaryStates(meshView(), cellState(), boundarySideStates());
  mvFiniteVolume::cellCeleritiesAndInverses(cell_nb, h, true, work_celerity, work_inverse_depth);
  const double *celerity = work_celerity.data(), *inv_h = work_inverse_depth.data();
  const mvEdgeSides::MusclSurfaces surfaces(meshView(), cellState(), {work_eta, work_slope_x, work_slope_y});
  const double step = dt;
  const auto side = [&surfaces, step, celerity, inv_h](std::uint64_t i, std::uint64_t c, bool left) {
    return K::musclEvrSide(left, surfaces.cell(c), surfaces.edge(i), step, celerity[c], inv_h[c]);
  };
  // the edges two by two, their fluxes in two lanes where all four sides hold water
  const double *cell_h = h.data(), h_min = run.h_min;
  sidesAndFluxes(mvEdgeSides::edgePairs(
                     mvEdgeSides::bothSides([&side](std::uint64_t i, std::uint64_t L, std::uint64_t R) {
                       return mvEdgeSides::Sides{side(i, L, true), side(i, R, false)};
                     }),
                     [&surfaces, step, celerity, inv_h](std::uint64_t i, std::uint64_t L0, std::uint64_t R0,
                                                        std::uint64_t L1, std::uint64_t R1) {
                       return mvEdgeSides::LaneSides{K::musclEvrSidesOfTwoEdges<true>(surfaces, i, L0, L1, step,
                                                                                      celerity, inv_h),
                                                     K::musclEvrSidesOfTwoEdges<false>(surfaces, i, R0, R1, step,
                                                                                       celerity, inv_h)};
                     },
                     [cell_h, h_min](std::uint64_t, const mvEdgeSides::LaneSide& left,
                                     const mvEdgeSides::LaneSide& right, mvEdgeSides::lanes::Pair z_l,
                                     mvEdgeSides::lanes::Pair z_r, const mvEdgeSides::TwoEdgeCells& cells) {
                       return K::hllcFluxesOfTwoEdges(left, right, z_l, z_r, cells, cell_h, h_min);
                     }),
                 internalFlux(h.data(), run.h_min));
}

void mvLiswes::hypComputeFluxes() {
  using mvEdgeSides::Fault;
  // no rating curve is read at a level here: those types are not boundaries of this model
  edgeFluxes(
      false,
      [this](std::uint64_t, const mvEdgeSides::FluxSide& in, mvBcKind kind, double value,
             mvEdgeSides::BoundaryFlux& f) { return K::hypBoundaryFlux(in, kind, value, run.h_min, f); },
      [this](std::uint64_t i, Fault fault, double value) {
        if (fault == Fault::froudeOutOfRange) reportFroudeOutOfRange(value, loc_fr_value);
        if (fault == Fault::notImplemented) {
          logInfo() << "  Not implemented...";
          logFatal(edge_bnd_bc_kind[i] == bcRc1 ? loc_rc1 : loc_rc2);
        }
        reportUnhandledBoundaryType(edge_bnd_bc[i]->getBCType(), loc_bc_type);
      },
      [this](std::uint64_t i, Fault fault) { reportInternalFault(i, fault); });
}

void mvLiswes::reportInternalFault(std::uint64_t i, mvEdgeSides::Fault fault) {
  if (fault == mvEdgeSides::Fault::topoDiscretization) {
    reportTopoDiscretization();
    logFatal(loc_topo);
  }
  const std::uint64_t L = edge_int_cell_l[i], R = edge_int_cell_r[i];
  // the sides the sweep handed to the solver (the internal edges keep no side)
  const mvEdgeSides::FluxSide &sideL = sweep_fault.left, &sideR = sweep_fault.right;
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
