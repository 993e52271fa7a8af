/*
 * Runs one first-order hyperbolic shallow-water step on a fixed OptionsGrid and keeps the cell
 * depths and discharges h, q, r between calls. The constructor sizes every per-edge work array
 * once and fills the edge factors from the grid's geometry. Each call to step fills edge states,
 * picks a CFL time step, builds boundary and internal fluxes, and may correct them against
 * emptying cells. It then applies the balance to h, q, r and clips. step sets dt but does not
 * change t, so the caller keeps t.
 */
#ifndef OPTIONS_TEST_STEPPER_H
#define OPTIONS_TEST_STEPPER_H

// The shallow-water model's first-order hyperbolic step on an OptionsGrid, assembled from its
// kernels in the model's order (edge states, time step, boundary and internal fluxes, divergence
// correction, balance, clipping), so that the option steps can be run after it as in the
// model's time loop.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvDivergenceCorrection.h"
#include "murvSolver/models/swes/mvSwesKernels.h"
#include "options/optionsGrid.h"

struct OptionsStepper {
  using BcKind = mvSwesKernels::BcKind;
  // Held by reference: the grid must outlive the stepper.
  const OptionsGrid& m;
  std::vector<double> h, q, r;
  // h_min, cfl and dt_max feed the CFL time step; dt holds the step last taken.
  double h_min = 1e-4, cfl = 0.9, dt_max = 1e9, t = 0, dt = 0;
  mvDivergenceCorrection::Option div_corr = mvDivergenceCorrection::Option::none;
  std::uint64_t n_it_div_max = 10;
  // Only ever set to true, never reset, so it records any step since construction.
  bool negative_before_clip = false;  // a depth below -1e-12 met before the clipping
  std::vector<BcKind> kind;           // per boundary edge; default a wall (no discharge)
  std::vector<double> value;

  std::vector<double> bh, beta, bq, br, blm, blp, blmax, bF1, bF2, bF3, bS2;
  std::vector<mvSwesKernels::Pair> ih, ieta, iq, ir, ilm, ilp;
  std::vector<double> ilmax, iF1, iF2, iF3, iS2L, iS2R, S;
  std::vector<double> b1, b2, b3, b4, b5, b6, b7;
  std::vector<double> i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14;

  explicit OptionsStepper(const OptionsGrid& grid) : m(grid) {
    h.assign(m.cell_nb, 0);
    q.assign(m.cell_nb, 0);
    r.assign(m.cell_nb, 0);
    kind.assign(m.edge_bnd_nb, mvSwesKernels::bcQ);
    value.assign(m.edge_bnd_nb, 0.0);
    for (auto* v : {&bh, &beta, &bq, &br, &blm, &blp, &blmax, &bF1, &bF2, &bF3, &bS2}) v->assign(m.edge_bnd_nb, 0);
    for (auto* v : {&ih, &ieta, &iq, &ir, &ilm, &ilp}) v->assign(m.edge_int_nb, {0, 0});
    for (auto* v : {&ilmax, &iF1, &iF2, &iF3, &iS2L, &iS2R}) v->assign(m.edge_int_nb, 0);
    S.assign(m.cell_nb, 0);
    // The factors depend only on geometry, so they are filled here once and every later balance
    // reads them through bf() and inf().
    mvSwesKernels::boundaryEdgeFactors(m.edge_bnd_nb, m.edge_bnd_cell, m.edge_bnd_length, m.edge_bnd_norm_x,
                                       m.edge_bnd_norm_y, m.cell_area, bf());
    mvSwesKernels::internalEdgeFactors(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_length,
                                       m.edge_int_norm_x, m.edge_int_norm_y, m.cell_area, inf());
  }
  // Both return the factor arrays in the order the kernels take them, so the constructor and the
  // balances see the same arrays.
  mvSwesKernels::BoundaryFactors bf() { return {b1, b2, b3, b4, b5, b6, b7}; }
  mvSwesKernels::InternalFactors inf() { return {i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14}; }

  void step(double t_max) {
    namespace K = mvSwesKernels;
    namespace dc = mvDivergenceCorrection;
    K::boundaryStates(m.edge_bnd_nb, m.edge_bnd_cell, m.edge_bnd_norm_x, m.edge_bnd_norm_y, h, q, r, m.cell_zb, bh,
                      beta, bq, br, blm, blp, blmax);
    K::godunovInternalStates(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_norm_x,
                             m.edge_int_norm_y, h, q, r, m.cell_zb, ih, ieta, iq, ir, ilm, ilp, ilmax);
    std::uint64_t neg;
    dt = K::cflTimeStep(m.cell_nb, m.edge_bnd_nb, m.edge_int_nb, h, m.cell_area, m.edge_bnd_cell, m.edge_bnd_length,
                        blmax, m.edge_int_cell_l, m.edge_int_cell_r, m.edge_int_length, ilmax, h_min, cfl, dt_max, S,
                        neg);
    // Shortens the last step to land on t_max: t = 9.8, dt = 0.5, t_max = 10 gives dt = 0.2.
    if (t + dt > t_max) dt = t_max - t;
    for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
      const std::uint64_t c = m.edge_bnd_cell[i];
      K::boundaryFlux(m.cell_zb[c], beta[i], bq[i], br[i], blp[i], kind[i], value[i], h_min, bF1[i], bF2[i], bF3[i]);
      // The boundary flux does not fill bS2, but limitFluxes and the balance read it, so it is
      // zeroed each step.
      bS2[i] = 0;
    }
    bool nan;
    K::internalFluxes(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, m.cell_zb, ieta, iq, ir, ilm, ilp, h_min,
                      true, iF1, iF2, iF3, iS2L, iS2R, nan);
    dc::Fault fault;
    const dc::CellEdges edges{m.bnd_off, m.bnd_idx, m.int_off, m.int_idx};
    const dc::MassFactors mass{m.fact_1_F1, m.fact_1_F1_L, m.fact_1_F1_R, m.edge_int_cell_l, m.edge_int_cell_r};
    // Runs after the fluxes and before the balance: limitFlux rescales the fluxes the balance
    // applies, and limitTimeStep shrinks the dt it applies them over.
    if (div_corr == dc::Option::limitFlux) {
      dc::limitFluxes(m.cell_nb, h, h_min, dt, n_it_div_max, edges, mass,
                      {bF1, bF2, bF3, bS2, iF1, iF2, iF3, iS2L, iS2R}, fault);
    } else if (div_corr == dc::Option::limitTimeStep) {
      dt *= dc::limitTimeStepRatio(m.cell_nb, h, h_min, dt, edges, mass, bF1, iF1, fault);
    }
    K::boundaryBalance(m.edge_bnd_nb, m.edge_bnd_cell, bF1, bF2, bF3, bS2, bf(), dt, h, q, r);
    K::internalBalance(m.edge_int_nb, m.edge_int_cell_l, m.edge_int_cell_r, iF1, iF2, iF3, iS2L, iS2R, inf(), dt, h,
                       q, r);
    // Checked before cleanRoundOff and the clipping, which would hide a negative depth; the -1e-12
    // margin lets round-off through.
    if (*std::min_element(h.begin(), h.end()) < -1e-12) negative_before_clip = true;
    K::cleanRoundOff(m.cell_nb, h, q, r);
    K::clipNegativeDepths(m.cell_nb, h, q, r);
  }
  // Sums area times depth: two cells of 2 m2 at 0.5 m hold 2 m3.
  double volume() const {
    double v = 0;
    for (std::uint64_t c = 0; c < m.cell_nb; ++c) v += m.cell_area[c] * h[c];
    return v;
  }
};

#endif
