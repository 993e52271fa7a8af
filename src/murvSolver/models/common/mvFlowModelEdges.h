#ifndef MV_FLOW_MODEL_EDGES_H
#define MV_FLOW_MODEL_EDGES_H

// The two edge loops of the fluxes, written once for every model (mvEdgeSides.h holds the
// contract). Each is a template over the model's per-edge kernel, so that the kernel is an
// inline call per edge; the model's report is called once, at the first edge that stops.

#include <cmath>
#include <cstdint>

#include "common/mvBoundaryCondition.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFlowModel.h"

// The fluxes of a step: the boundary edges, their outflows limited (no boundary takes more water
// than its cell holds), then the internal edges (not while boundary_fluxes_only is set); a fault
// at a boundary edge ends there.
template <bool wave_speeds, class BoundaryFlux, class BoundaryReport, class InternalFlux, class InternalReport>
void mvFlowModel::edgeFluxes(bool rating_curves_at_level, BoundaryFlux&& boundary_flux,
                             BoundaryReport&& boundary_report, InternalFlux&& internal_flux,
                             InternalReport&& internal_report) {
  if (boundaryEdgeFluxes(rating_curves_at_level, boundary_flux, boundary_report)) return;
  limitBoundaryOutflows();
  if (boundary_fluxes_only) return;
  internalEdgeFluxes<wave_speeds>(internal_flux, internal_report);
}

// Boundary edges: the time series take their mean over the step, then for each edge its
// condition's value (a rating curve read at the edge's own level, just before the edge's flux,
// where `rating_curves_at_level`, its outflow bounded by the edge's inner depth), the kernel flux(i, inner side, kind,
// value, f), and the fluxes stored. A fault goes to report(i, fault, value) and ends the loop (true).
template <class Flux, class Report>
bool mvFlowModel::boundaryEdgeFluxes(bool rating_curves_at_level, Flux&& flux, Report&& report) {
  using namespace mvEdgeSides;
  sampleBoundarySeries();
  const auto* cell = edge_bnd_cell.data();
  const double* zb = cell_zb.data();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const mvBcKind kind = edge_bnd_bc_kind[i];
    mvBoundaryCondition* bc = edge_bnd_bc[i];
    const std::uint64_t c = cell[i];
    double value;
    if (rating_curves_at_level && (kind == bcInterp || kind == bcPowerLaw)) {
      bc->computeValBC(edge_bnd_eta[i]);
      value = ratingCurveDischarge(bc->getBCVal(), edge_bnd_eta[i], zb[c], run.h_min);
    } else {
      value = bc->getBCVal();
    }
    const FluxSide in{c,
                      zb[c],
                      edge_bnd_h[i],
                      edge_bnd_eta[i],
                      edge_bnd_q_rotated[i],
                      edge_bnd_r_rotated[i],
                      edge_bnd_lambda_minus[i],
                      edge_bnd_lambda_plus[i]};
    BoundaryFlux f{0.0, 0.0, 0.0, 0.0};
    const Fault fault = flux(i, in, kind, value, f);
    if (fault != Fault::none) {
      report(i, fault, value);
      return true;
    }
    edge_bnd_F1[i] = f.F1;
    edge_bnd_F2[i] = f.F2;
    edge_bnd_F3[i] = f.F3;
    edge_bnd_S2[i] = f.S2;
  }
  return false;
}

// Internal edges: an edge with no side above h_min passes nothing; on the others (while the
// bottom discretisation is handled) the kernel flux(i, left side, right side, f). The fluxes are
// stored, then a mass flux that is not a number stops. A fault goes to report(i, fault) and
// ends the loop (true); the fluxes of a kernel's fault are not stored.
template <bool wave_speeds, class Flux, class Report>
bool mvFlowModel::internalEdgeFluxes(Flux&& flux, Report&& report) {
  using namespace mvEdgeSides;
  using Pair = mvModelViews::Pair;
  // the arrays of the loop, taken out of the members once
  const auto *cell_l = edge_int_cell_l.data(), *cell_r = edge_int_cell_r.data();
  const double* zb = cell_zb.data();
  const Pair *h_s = edge_int_h.data(), *eta = edge_int_eta.data(), *qr = edge_int_q_rotated.data(),
             *rr = edge_int_r_rotated.data(), *lm = edge_int_lambda_minus.data(), *lp = edge_int_lambda_plus.data();
  const InternalFluxArrays out(fluxes().in);
  const std::uint64_t edges = edge_int_nb;
  for (std::uint64_t i = 0; i < edges; ++i) {
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    const double z_L = zb[L];
    const double z_R = zb[R];
    const Pair e = eta[i];
    EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
    if (e.first - z_L > run.h_min || e.second - z_R > run.h_min) {
      Fault fault = Fault::topoDiscretization;
      Pair lm_i{0.0, 0.0}, lp_i{0.0, 0.0};
      if constexpr (wave_speeds) {
        lm_i = lm[i];
        lp_i = lp[i];
      }
      if (topo_discontinuous)
        fault =
            flux(i, FluxSide{L, z_L, h_s[i].first, e.first, qr[i].first, rr[i].first, lm_i.first, lp_i.first},
                 FluxSide{R, z_R, h_s[i].second, e.second, qr[i].second, rr[i].second, lm_i.second, lp_i.second}, f);
      if (fault != Fault::none) {
        report(i, fault);
        return true;
      }
    }
    out.store(i, f);
    if (std::isnan(f.F1)) {
      report(i, Fault::notANumber);
      return true;
    }
  }
  return false;
}

#endif
