#ifndef MV_SWES_KERNELS_H
#define MV_SWES_KERNELS_H

// The kernels that are the shallow-water model's own: edge states, Riemann solver and boundary
// fluxes, as plain functions over views of the model's arrays (the shared ones are in
// mvFiniteVolume.h). They allocate nothing, call nothing virtual and compare no text. Edges and
// terms are visited in a fixed order, since the rounding of the results depends on it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvSwesKernels {

using mvFiniteVolume::eps;
using mvFiniteVolume::g;
using mvFiniteVolume::half_g;
using Pair = mvModelViews::Pair;
namespace V = mvModelViews;

inline double lambdaMinus(const double& u, const double& c) { return u - c; }
inline double lambdaPlus(const double& u, const double& c) { return u + c; }
inline double specificForce(const double& u, const double& h) { return h * u * u + half_g * h * h; }
inline double hypHCritical(const double& q) { return std::pow(q * q / g, 0.3333333333333333); }

// ---------------------------------------------------------------------------------------------
// Edge states

// First-order state of cell values (h, q, r, zb) seen from an edge of normal (nx, ny).
using SideState = mvEdgeSides::Side;

inline SideState sideState(double h, double q, double r, double zb, double nx, double ny) {
  SideState s;
  s.h = h;
  s.eta = h + zb;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  const double u = s.qn / std::max(eps, h);
  const double c = std::sqrt(g * h);
  s.lm = lambdaMinus(u, c);
  s.lp = lambdaPlus(u, c);
  s.lmax = lambdaPlus(std::fabs(u), c);
  return s;
}

// Boundary-edge states (the same under both reconstructions).
inline void boundaryStates(const V::Mesh& m, const V::CellState& s, const V::BoundaryStates& out) {
  const std::uint64_t edges = m.edge_bnd_nb;
  const mvIndex* cell = m.edge_bnd_cell.data();
  const double *h = s.h.data(), *q = s.q.data(), *r = s.r.data(), *zb = m.cell_zb.data();
  const double *nx = m.edge_bnd_norm_x.data(), *ny = m.edge_bnd_norm_y.data();
  const mvEdgeSides::BoundaryArrays o(out);
  for (std::uint64_t i = 0; i < edges; ++i) {
    const std::uint64_t c = cell[i];
    o.store(i, sideState(h[c], q[c], r[c], zb[c], nx[i], ny[i]));
  }
}

// Godunov internal-edge states: each side takes its cell's values.
inline void godunovInternalStates(const V::Mesh& m, const V::CellState& s, const V::InternalStates& out) {
  const std::uint64_t edges = m.edge_int_nb;
  const mvIndex *cell_l = m.edge_int_cell_l.data(), *cell_r = m.edge_int_cell_r.data();
  const double *h = s.h.data(), *q = s.q.data(), *r = s.r.data(), *zb = m.cell_zb.data();
  const double *norm_x = m.edge_int_norm_x.data(), *norm_y = m.edge_int_norm_y.data();
  const mvEdgeSides::InternalArrays o(out);
  for (std::uint64_t i = 0; i < edges; ++i) {
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    const double nx = norm_x[i];
    const double ny = norm_y[i];
    const SideState sl = sideState(h[L], q[L], r[L], zb[L], nx, ny);
    const SideState sr = sideState(h[R], q[R], r[R], zb[R], nx, ny);
    o.store(i, sl, sr);
  }
}

// MUSCL-EVR side state: the depth is rebuilt from the limited free surface (eta + slopes) at
// the points reached from the edge midpoint, half a step back along the two characteristics.
// Only speeds that carry the cell's state toward the edge shift the point.
inline SideState musclEvrSide(bool left, double h, double q, double r, double zb, double eta, double sx,
                              double sy, double xg, double yg, double xm, double ym, double nx, double ny,
                              double dt) {
  const double hp = std::max(h, eps);
  const double un = (nx * q + ny * r) / hp;
  const double ut = (nx * r - ny * q) / hp;
  const double cel = std::sqrt(g * hp);
  const double lm = lambdaMinus(un, cel);
  const double lp = lambdaPlus(un, cel);
  const double dm = (left ? std::max(0.0, lm) : std::min(0.0, lm)) * 0.5 * dt;
  const double dp = (left ? std::max(0.0, lp) : std::min(0.0, lp)) * 0.5 * dt;
  const double depth_p = std::max(0.0, eta + sx * (xm - xg - dp * nx) + sy * (ym - yg - dp * ny) - zb);
  const double depth_m = std::max(0.0, eta + sx * (xm - xg - dm * nx) + sy * (ym - yg - dm * ny) - zb);
  SideState s;
  s.h = (depth_p + depth_m) * 0.5;
  s.eta = zb + s.h;
  s.qn = un * s.h;
  s.rt = s.h * ut;
  const double u = s.qn / std::max(eps, s.h);
  const double c = std::sqrt(g * s.h);
  s.lm = lambdaMinus(u, c);
  s.lp = lambdaPlus(u, c);
  s.lmax = lambdaPlus(std::fabs(u), c);
  return s;
}

// The free-surface elevation of every cell and its limited slopes, from which MUSCL-EVR
// rebuilds the edge states.
struct MusclSlopes {
  const std::vector<double>& eta;
  const std::vector<double>& slope_x;
  const std::vector<double>& slope_y;
};

// MUSCL-EVR internal-edge states over a step dt.
inline void musclEvrInternalStates(const V::Mesh& m, const V::CellState& s, const MusclSlopes& e, double dt,
                                   const V::InternalStates& out) {
  // the arrays read in the loop, taken out of the views once
  const mvIndex* cell_l = m.edge_int_cell_l.data();
  const mvIndex* cell_r = m.edge_int_cell_r.data();
  const double *h = s.h.data(), *q = s.q.data(), *r = s.r.data(), *zb = m.cell_zb.data();
  const double *eta = e.eta.data(), *sx = e.slope_x.data(), *sy = e.slope_y.data();
  const double *xg = m.cell_xg.data(), *yg = m.cell_yg.data();
  const std::uint64_t edges = m.edge_int_nb;
  const mvEdgeSides::InternalArrays o(out);
  for (std::uint64_t i = 0; i < edges; ++i) {
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    const double nx = m.edge_int_norm_x[i];
    const double ny = m.edge_int_norm_y[i];
    const double xm = m.edge_int_xm[i];
    const double ym = m.edge_int_ym[i];
    const SideState sl =
        musclEvrSide(true, h[L], q[L], r[L], zb[L], eta[L], sx[L], sy[L], xg[L], yg[L], xm, ym, nx, ny, dt);
    const SideState sr =
        musclEvrSide(false, h[R], q[R], r[R], zb[R], eta[R], sx[R], sy[R], xg[R], yg[R], xm, ym, nx, ny, dt);
    o.store(i, sl, sr);
  }
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges (HLL type, written on the free-surface elevation)

// Pressure of a dry star state against a wall: c* = c -/+ u/2 is the celerity left beside the
// wall; a flow that leaves the wall faster than 2c leaves no water there, hence no pressure.
inline double wallPressure(double c_star) {
  const double b = std::max(0.0, c_star);
  return 0.5 * (b * b * b * b) / g;
}

inline void hllc(const double& z_L, const double& z_R, const double& eta_L, const double& q_L,
                 const double& r_L, const double& eta_R, const double& q_R, const double& r_R,
                 const double& lm_L, const double& lm_R, const double& lp_L, const double& lp_R, double h_min,
                 double& F1, double& F2, double& F3, double& S2_L, double& S2_R) {
  const double h_L = eta_L - z_L;
  const double h_R = eta_R - z_R;
  F1 = F2 = F3 = S2_L = S2_R = 0.0;
  if (h_L <= h_min && h_R <= h_min) return;
  if (h_L <= h_min && eta_R <= z_L + h_min) {
    // the left cell is a dry step the right water does not overtop: a wall for the right cell
    const double c = std::sqrt(g * h_R) - 0.5 * q_R / std::max(eps, h_R);
    S2_R = wallPressure(c);
    return;
  }
  if (h_R <= h_min && eta_L <= z_R + h_min) {
    const double c = std::sqrt(g * h_L) + 0.5 * q_L / std::max(eps, h_L);
    S2_L = -wallPressure(c);
    return;
  }
  const double s_L = std::min(lm_L, std::min(0.0, lm_R));
  const double s_R = std::max(lp_L, std::max(0.0, lp_R));
  const double D = std::max(eps, s_R - s_L);
  F1 = (s_R * q_L - s_L * q_R + s_L * s_R * (eta_R - eta_L)) / D;
  const double P = g * ((eta_L - eta_R) * (h_L + h_R) * 0.5 + (h_R * h_R - h_L * h_L) * 0.5) / D;
  S2_L = -s_L * P;
  S2_R = s_R * P;
  const double u_L = q_L / std::max(eps, h_L);
  const double u_R = q_R / std::max(eps, h_R);
  F2 = ((specificForce(u_L, h_L) + S2_L) * s_R - (specificForce(u_R, h_R) - S2_R) * s_L +
        (q_R - q_L) * s_L * s_R) /
       D;
  if (F1 >= 0.0)
    F3 = F1 * r_L / std::max(eps, h_L);
  else
    F3 = F1 * r_R / std::max(eps, h_R);
}

// Internal-edge fluxes. Returns the position of the first edge that needs a report (a wet edge
// while the bottom discretisation is not handled, or a mass flux that is not a number), or
// edge_int_nb when every edge went through; `nan_flux` tells which of the two it was.
inline std::uint64_t internalFluxes(const V::Mesh& m, const V::InternalStates& st, double h_min,
                                    bool topo_discontinuous, const V::InternalFluxes& out, bool& nan_flux) {
  nan_flux = false;
  // the arrays of the loop, taken out of the views once
  const std::uint64_t edges = m.edge_int_nb;
  const mvIndex *cell_l = m.edge_int_cell_l.data(), *cell_r = m.edge_int_cell_r.data();
  const double* zb = m.cell_zb.data();
  const Pair *eta = st.eta.data(), *qr = st.q_rotated.data(), *rr = st.r_rotated.data();
  const Pair *lm = st.lambda_minus.data(), *lp = st.lambda_plus.data();
  double *F1 = out.F1.data(), *F2 = out.F2.data(), *F3 = out.F3.data(), *S2_L = out.S2_L.data(),
         *S2_R = out.S2_R.data();
  for (std::uint64_t i = 0; i < edges; ++i) {
    const double z_L = zb[cell_l[i]];
    const double z_R = zb[cell_r[i]];
    const Pair e = eta[i];
    double f1 = 0.0, f2 = 0.0, f3 = 0.0, sl = 0.0, sr = 0.0;
    bool stop = false;
    if (e.first - z_L > h_min || e.second - z_R > h_min) {
      if (!topo_discontinuous) return i;
      hllc(z_L, z_R, e.first, qr[i].first, rr[i].first, e.second, qr[i].second, rr[i].second, lm[i].first,
           lm[i].second, lp[i].first, lp[i].second, h_min, f1, f2, f3, sl, sr);
      stop = std::isnan(f1);
    }
    F1[i] = f1;
    F2[i] = f2;
    F3[i] = f3;
    S2_L[i] = sl;
    S2_R[i] = sr;
    if (stop) {
      nan_flux = true;
      return i;
    }
  }
  return edges;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

enum class BoundaryFault { none, froudeOutOfRange, unknownType };

// Flux through one boundary edge of inner bottom z and inner state (eta, q_n, r_t, lambda+),
// for a condition of kind `kind` and current value `value`. F1 counts into the domain.
inline BoundaryFault boundaryFlux(const double& z, const double& eta, const double& q_n_in, const double& r_t_in,
                                  const double& lambda_plus, mvBcKind kind, const double& value, double h_min,
                                  double& F1, double& F2, double& F3) {
  const mvEdgeSides::InnerSide in = mvEdgeSides::boundaryInnerSide(eta, z, q_n_in, r_t_in, h_min);
  const double h = in.h, q_n = in.qn, r_t = in.rt, h_f = in.h_f;
  const double u = q_n / h_f;
  const double lambda = std::max(0.0, lambda_plus);
  const double P0 = specificForce(u, h);
  F1 = F2 = F3 = 0.0;
  switch (kind) {
    case bcH:
    case bcZ: {
      const double h_star = kind == bcH ? (value >= 0.0 ? value : 0.0) : std::max(0.0, value - z);
      const double c_star = std::sqrt(g * h_star);
      if (h > h_min) {
        F1 = q_n + lambda * (h_star - h);
        F2 = P0 + lambda * (F1 - q_n);
      }
      // A depth held at the boundary feeds at most critical flow. The wet formula takes its
      // speed from the inner cell; into a cell shallower than the held depth it would let in
      // more, and more the longer the cell stays shallow, so that the inflow grew with every
      // step (and depended on the Courant number and the cell size).
      if (!(h > h_min) || F1 > h_star * c_star) {
        F1 = h_star * c_star;
        F2 = specificForce(c_star, h_star);
      }
      break;
    }
    case bcQ:
    case bcInterp:
    case bcPowerLaw: {
      F1 = value;
      const double c_c = value >= 0.0 ? std::pow(g * value, 0.3333333333333333) : 0.0;
      F2 = P0 + std::max(2.0 * c_c, lambda) * (value - q_n);
      break;
    }
    case bcFr: {
      if (value < 0.0 || value > 1.0) return BoundaryFault::froudeOutOfRange;
      const double c = std::sqrt(g * h_f);
      const double U = std::max(0.0, (u - 2.0 * c) / (-value - 2.0));
      F1 = U * U / g * (-value * U);
      F2 = P0 + lambda * (F1 - q_n);
      break;
    }
    default:
      return BoundaryFault::unknownType;
  }
  if (F1 > 0.0)
    F3 = 0.0;
  else
    F3 = F1 * r_t / std::max(eps, h);
  return BoundaryFault::none;
}

}  // namespace mvSwesKernels

#endif
