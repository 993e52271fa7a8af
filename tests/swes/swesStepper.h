/*
 * Runs the shallow-water model's hyperbolic step for tests by calling its kernels directly on a
 * SwesGrid. SwesStepper owns the cell state h, q and r, a boundary kind and value per boundary
 * edge, and scratch arrays for edge states, fluxes and balance factors, all sized in the
 * constructor. Each step forms edge states (first-order, or MUSCL-EVR when muscl is set), takes a
 * CFL time step passed through alignTimeStep, computes boundary and internal fluxes, balances them
 * into h, q and r, then cleans round-off and negative depths before advancing t. run repeats step
 * up to t_max, and volume sums the stored water.
 */
#ifndef SWES_TEST_STEPPER_H
#define SWES_TEST_STEPPER_H

// The hyperbolic step of the shallow-water model assembled from its kernels on a SwesGrid,
// in the model's order: edge states, time step, fluxes, balance, negative depths.

#include <vector>

#include "murvSolver/models/common/mvHyp.h"
#include "murvSolver/models/swes/mvSwesKernels.h"
#include "swes/swesGrid.h"

namespace K = mvSwesKernels;

struct SwesStepper {
  const SwesGrid& m;
  std::vector<double> h, q, r;
  // dt keeps the previous step's length, which the MUSCL-EVR states read before the new dt is
  // computed (0 on the first step); dt_map and map_index are handed to alignTimeStep on every
  // step.
  double h_min = 1e-4, cfl = 0.9, dt_max = 1e9, t = 0, dt = 0, dt_map = -1;
  bool muscl = false;
  // boundary: kind and value per edge (default: a closed wall, a zero discharge)
  std::vector<K::BcKind> kind;
  std::vector<double> value;

  std::vector<double> bh, beta, bq, br, blm, blp, blmax, bF1, bF2, bF3, bS2;
  std::vector<K::Pair> ih, ieta, iq, ir, ilm, ilp;
  std::vector<double> ilmax, iF1, iF2, iF3, iS2L, iS2R, S, eta, sx, sy;
  std::vector<double> b1, b2, b3, b4, b5, b6, b7;
  std::vector<double> i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14;
  std::int64_t map_index = INT64_MIN;

  explicit SwesStepper(const SwesGrid& grid) : m(grid) {
    h.assign(m.cell_nb, 0);
    q.assign(m.cell_nb, 0);
    r.assign(m.cell_nb, 0);
    kind.assign(m.edge_bnd_nb, K::bcQ);
    value.assign(m.edge_bnd_nb, 0.0);
    for (auto* v : {&bh, &beta, &bq, &br, &blm, &blp, &blmax, &bF1, &bF2, &bF3, &bS2}) v->assign(m.edge_bnd_nb, 0);
    for (auto* v : {&ih, &ieta, &iq, &ir, &ilm, &ilp}) v->assign(m.edge_int_nb, {0, 0});
    for (auto* v : {&ilmax, &iF1, &iF2, &iF3, &iS2L, &iS2R}) v->assign(m.edge_int_nb, 0);
    for (auto* v : {&S, &eta, &sx, &sy}) v->assign(m.cell_nb, 0);
    // The balance factors depend only on geometry, so they are computed once here; bf() and inf()
    // wrap the same b and i arrays on every call.
    K::boundaryEdgeFactors(m.edge_bnd_nb, m.edge_bnd_cell, m.edge_bnd_length, m.edge_bnd_norm_x,
                           m.edge_bnd_norm_y, m.cell_area, bf());
    K::internalEdgeFactors(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_length,
                           m.edge_int_norm_x, m.edge_int_norm_y, m.cell_area, inf());
  }
  K::BoundaryFactors bf() { return {b1, b2, b3, b4, b5, b6, b7}; }
  K::InternalFactors inf() { return {i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14}; }

  void step(double t_max) {
    K::boundaryStates(m.edge_bnd_nb, m.edge_bnd_cell, m.edge_bnd_norm_x, m.edge_bnd_norm_y, h, q, r, m.cell_zb, bh,
                      beta, bq, br, blm, blp, blmax);
    if (!muscl) {
      K::godunovInternalStates(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_norm_x,
                               m.edge_int_norm_y, h, q, r, m.cell_zb, ih, ieta, iq, ir, ilm, ilp, ilmax);
    } else {
      // MUSCL slopes are taken on the free surface eta = h + zb, not on the depth.
      for (std::uint64_t c = 0; c < m.cell_nb; ++c) eta[c] = h[c] + m.cell_zb[c];
      mvHyp::computeMusclSlopes(m.cell_xg, m.cell_yg, m.cell_neighbour_offset, m.cell_neighbours, m.edge_int_xm,
                                m.edge_int_ym, m.edge_int_cell_l, m.edge_int_cell_r, eta, sx, sy);
      K::musclEvrInternalStates(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_norm_x,
                                m.edge_int_norm_y, m.edge_int_xm, m.edge_int_ym, m.cell_xg, m.cell_yg, h, q, r,
                                m.cell_zb, eta, sx, sy, dt, ih, ieta, iq, ir, ilm, ilp, ilmax);
    }
    std::uint64_t neg;
    dt = K::cflTimeStep(m.cell_nb, m.edge_bnd_nb, m.edge_int_nb, h, m.cell_area, m.edge_bnd_cell, m.edge_bnd_length,
                        blmax, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_length, ilmax, h_min, cfl, dt_max, S,
                        neg);
    bool aligned;
    dt = K::alignTimeStep(t, dt, dt_map, t_max, map_index, aligned);
    // Each boundary flux uses the bottom of the edge's single inner cell.
    for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
      const std::uint64_t c = m.edge_bnd_cell[i];
      K::boundaryFlux(m.cell_zb[c], beta[i], bq[i], br[i], blp[i], kind[i], value[i], h_min, bF1[i], bF2[i],
                      bF3[i]);
      // bS2 is set to zero on every boundary edge before boundaryBalance reads it.
      bS2[i] = 0;
    }
    bool nan;
    K::internalFluxes(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.cell_zb, ieta, iq, ir, ilm, ilp, h_min,
                      true, iF1, iF2, iF3, iS2L, iS2R, nan);
    K::boundaryBalance(m.edge_bnd_nb, m.edge_bnd_cell, bF1, bF2, bF3, bS2, bf(), dt, h, q, r);
    K::internalBalance(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, iF1, iF2, iF3, iS2L, iS2R, inf(), dt, h,
                       q, r);
    // Both balances must be applied before round-off is cleaned and negative depths are clipped.
    K::cleanRoundOff(m.cell_nb, h, q, r);
    K::clipNegativeDepths(m.cell_nb, h, q, r);
    t += dt;
  }
  // Stops at the first step that brings t to or past t_max; nothing is done if t already reaches
  // it.
  void run(double t_max) {
    while (t < t_max) step(t_max);
  }
  // Sum of cell area times depth; for example, two cells of area 2 at depths 0.5 and 1 give 3.
  double volume() const {
    double v = 0;
    for (std::uint64_t c = 0; c < m.cell_nb; ++c) v += m.cell_area[c] * h[c];
    return v;
  }
};

#endif
