#ifndef MV_SWES_KERNELS_H
#define MV_SWES_KERNELS_H

// The numerical kernels of the shallow-water model, as plain functions over the model's flat
// arrays. They allocate nothing, call nothing virtual and compare no text: option texts and
// boundary types are turned into the enumerations below when the model is set up. Edges and
// terms are visited in a fixed order, since the rounding of the results depends on it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace mvSwesKernels {

constexpr double g = 9.81;
constexpr double half_g = 4.905;
constexpr double eps = 1e-16;

using Pair = std::pair<double, double>;  // (left side, right side) of an internal edge

// Boundary types as the boundary-flux kernel knows them.
enum BcKind : std::uint8_t { bcH, bcZ, bcQ, bcFr, bcInterp, bcPowerLaw, bcUnknown };

inline double lambdaMinus(const double& u, const double& c) { return u - c; }
inline double lambdaPlus(const double& u, const double& c) { return u + c; }
inline double specificForce(const double& u, const double& h) { return h * u * u + half_g * h * h; }
inline double hypHCritical(const double& q) { return std::pow(q * q / g, 0.3333333333333333); }

// ---------------------------------------------------------------------------------------------
// Edge states

// First-order state of cell values (h, q, r, zb) seen from an edge of normal (nx, ny).
struct SideState {
  double h, eta, qn, rt, lm, lp, lmax;
};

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
inline void boundaryStates(std::uint64_t edge_bnd_nb, const std::vector<std::uint64_t>& edge_bnd_cell,
                           const std::vector<double>& norm_x, const std::vector<double>& norm_y,
                           const std::vector<double>& h, const std::vector<double>& q,
                           const std::vector<double>& r, const std::vector<double>& zb,
                           std::vector<double>& out_h, std::vector<double>& out_eta,
                           std::vector<double>& out_q, std::vector<double>& out_r,
                           std::vector<double>& out_lm, std::vector<double>& out_lp,
                           std::vector<double>& out_lmax) {
  const std::uint64_t* cell = edge_bnd_cell.data();
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = cell[i];
    const SideState s = sideState(h[c], q[c], r[c], zb[c], norm_x[i], norm_y[i]);
    out_h[i] = s.h;
    out_eta[i] = s.eta;
    out_q[i] = s.qn;
    out_r[i] = s.rt;
    out_lm[i] = s.lm;
    out_lp[i] = s.lp;
    out_lmax[i] = s.lmax;
  }
}

// Godunov internal-edge states: each side takes its cell's values.
inline void godunovInternalStates(std::uint64_t edge_int_nb, const std::vector<std::uint64_t>& cell_l,
                                  const std::vector<std::uint64_t>& cell_r, const std::vector<double>& norm_x,
                                  const std::vector<double>& norm_y, const std::vector<double>& h,
                                  const std::vector<double>& q, const std::vector<double>& r,
                                  const std::vector<double>& zb, std::vector<Pair>& out_h,
                                  std::vector<Pair>& out_eta, std::vector<Pair>& out_q, std::vector<Pair>& out_r,
                                  std::vector<Pair>& out_lm, std::vector<Pair>& out_lp,
                                  std::vector<double>& out_lmax) {
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    const double nx = norm_x[i];
    const double ny = norm_y[i];
    const SideState sl = sideState(h[L], q[L], r[L], zb[L], nx, ny);
    const SideState sr = sideState(h[R], q[R], r[R], zb[R], nx, ny);
    out_h[i] = {sl.h, sr.h};
    out_eta[i] = {sl.eta, sr.eta};
    out_q[i] = {sl.qn, sr.qn};
    out_r[i] = {sl.rt, sr.rt};
    out_lm[i] = {sl.lm, sr.lm};
    out_lp[i] = {sl.lp, sr.lp};
    out_lmax[i] = std::max(sr.lmax, sl.lmax);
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

// MUSCL-EVR internal-edge states from the cell elevations `eta` and their limited slopes.
inline void musclEvrInternalStates(std::uint64_t edge_int_nb, const std::vector<std::uint64_t>& cell_l,
                                   const std::vector<std::uint64_t>& cell_r, const std::vector<double>& norm_x,
                                   const std::vector<double>& norm_y, const std::vector<double>& edge_xm,
                                   const std::vector<double>& edge_ym, const std::vector<double>& cell_xg,
                                   const std::vector<double>& cell_yg, const std::vector<double>& h,
                                   const std::vector<double>& q, const std::vector<double>& r,
                                   const std::vector<double>& zb, const std::vector<double>& eta,
                                   const std::vector<double>& slope_x, const std::vector<double>& slope_y,
                                   double dt, std::vector<Pair>& out_h, std::vector<Pair>& out_eta,
                                   std::vector<Pair>& out_q, std::vector<Pair>& out_r, std::vector<Pair>& out_lm,
                                   std::vector<Pair>& out_lp, std::vector<double>& out_lmax) {
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    const double nx = norm_x[i];
    const double ny = norm_y[i];
    const double xm = edge_xm[i];
    const double ym = edge_ym[i];
    const SideState sl = musclEvrSide(true, h[L], q[L], r[L], zb[L], eta[L], slope_x[L], slope_y[L], cell_xg[L],
                                      cell_yg[L], xm, ym, nx, ny, dt);
    const SideState sr = musclEvrSide(false, h[R], q[R], r[R], zb[R], eta[R], slope_x[R], slope_y[R], cell_xg[R],
                                      cell_yg[R], xm, ym, nx, ny, dt);
    out_h[i] = {sl.h, sr.h};
    out_eta[i] = {sl.eta, sr.eta};
    out_q[i] = {sl.qn, sr.qn};
    out_r[i] = {sl.rt, sr.rt};
    out_lm[i] = {sl.lm, sr.lm};
    out_lp[i] = {sl.lp, sr.lp};
    out_lmax[i] = std::max(sr.lmax, sl.lmax);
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
inline std::uint64_t internalFluxes(std::uint64_t edge_int_nb, const std::vector<std::uint64_t>& cell_l,
                                    const std::vector<std::uint64_t>& cell_r, const std::vector<double>& zb,
                                    const std::vector<Pair>& eta, const std::vector<Pair>& q_rot,
                                    const std::vector<Pair>& r_rot, const std::vector<Pair>& lm,
                                    const std::vector<Pair>& lp, double h_min, bool topo_discontinuous,
                                    std::vector<double>& F1, std::vector<double>& F2, std::vector<double>& F3,
                                    std::vector<double>& S2_L, std::vector<double>& S2_R, bool& nan_flux) {
  nan_flux = false;
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const double z_L = zb[cell_l[i]];
    const double z_R = zb[cell_r[i]];
    const Pair e = eta[i];
    double f1 = 0.0, f2 = 0.0, f3 = 0.0, sl = 0.0, sr = 0.0;
    if (e.first - z_L > h_min || e.second - z_R > h_min) {
      if (!topo_discontinuous) return i;
      hllc(z_L, z_R, e.first, q_rot[i].first, r_rot[i].first, e.second, q_rot[i].second, r_rot[i].second,
           lm[i].first, lm[i].second, lp[i].first, lp[i].second, h_min, f1, f2, f3, sl, sr);
      if (std::isnan(f1)) {
        F1[i] = f1;
        F2[i] = f2;
        F3[i] = f3;
        S2_L[i] = sl;
        S2_R[i] = sr;
        nan_flux = true;
        return i;
      }
    }
    F1[i] = f1;
    F2[i] = f2;
    F3[i] = f3;
    S2_L[i] = sl;
    S2_R[i] = sr;
  }
  return edge_int_nb;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

enum class BoundaryFault { none, froudeOutOfRange, unknownType };

// Flux through one boundary edge of inner bottom z and inner state (eta, q_n, r_t, lambda+),
// for a condition of kind `kind` and current value `value`. F1 counts into the domain.
inline BoundaryFault boundaryFlux(const double& z, const double& eta, const double& q_n_in, const double& r_t_in,
                                  const double& lambda_plus, BcKind kind, const double& value, double h_min,
                                  double& F1, double& F2, double& F3) {
  double h = eta - z;
  double q_n = q_n_in;
  double r_t = r_t_in;
  double h_f;
  if (h < h_min) {
    h = 0.0;
    q_n = 0.0;
    r_t = 0.0;
    h_f = eps;
  } else {
    h_f = std::max(eps, h);
  }
  const double u = q_n / h_f;
  const double lambda = std::max(0.0, lambda_plus);
  const double P0 = specificForce(u, h);
  F1 = F2 = F3 = 0.0;
  switch (kind) {
    case bcH:
    case bcZ: {
      const double h_star = kind == bcH ? (value >= 0.0 ? value : 0.0) : std::max(0.0, value - z);
      if (h > h_min) {
        F1 = q_n + lambda * (h_star - h);
        F2 = P0 + lambda * (F1 - q_n);
      } else {
        const double c_star = std::sqrt(g * h_star);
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

// ---------------------------------------------------------------------------------------------
// Time step

// CFL step: the smallest area / (sum of length x wave speed over the edges at which the cell is
// wet) x cfl, bounded by dt_max. `S` is a cell-sized work vector. When a candidate that becomes
// the minimum is negative, its cell position is returned in `negative_cell` (else cell_nb).
inline double cflTimeStep(std::uint64_t cell_nb, std::uint64_t edge_bnd_nb, std::uint64_t edge_int_nb,
                          const std::vector<double>& h, const std::vector<double>& cell_area,
                          const std::vector<std::uint64_t>& edge_bnd_cell, const std::vector<double>& edge_bnd_length,
                          const std::vector<double>& edge_bnd_lambda_max, const std::vector<std::uint64_t>& cell_l,
                          const std::vector<std::uint64_t>& cell_r, const std::vector<double>& edge_int_length,
                          const std::vector<double>& edge_int_lambda_max, double h_min, double cfl_max,
                          double dt_max, std::vector<double>& S, std::uint64_t& negative_cell) {
  std::fill(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(cell_nb), 0.0);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    if (h[c] > h_min) S[c] += edge_bnd_length[i] * edge_bnd_lambda_max[i];
  }
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const double p = edge_int_length[i] * edge_int_lambda_max[i];
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    if (h[L] > h_min) S[L] += p;
    if (h[R] > h_min) S[R] += p;
  }
  double dt = dt_max;
  negative_cell = cell_nb;
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    const double cand = cell_area[c] / std::max(eps, S[c]) * cfl_max;
    if (cand < dt) {
      dt = cand;
      if (cand < 0.0 && negative_cell == cell_nb) negative_cell = c;
    }
  }
  return dt;
}

// Shortens a step so that it ends just after the last map time it reaches, then cuts it at
// t_max. `map_index` is the index of the last map time a step was aligned on (start it below
// any index): a step that already ended on a map time whose index rounding hides is not
// aligned on it again, so every aligned step moves t forward, also where 1e-10 s is below the
// resolution of t. `aligned` tells whether the returned step ends on a map time.
inline double alignTimeStep(double t, double dt, double dt_map, double t_max, std::int64_t& map_index,
                            bool& aligned) {
  aligned = false;
  const std::int64_t index_before = map_index;
  if (dt_map > 1e-16) {
    const double ra = t / dt_map;
    const double rb = (t + dt) / dt_map;
    // the storage clock counts map times in 32 bits; beyond that no alignment
    if (ra < 2147483647.0 && rb < 2147483647.0 && ra > -2147483648.0 && rb > -2147483648.0) {
      std::int64_t a = static_cast<std::int32_t>(ra);
      const std::int64_t b = static_cast<std::int32_t>(rb);
      if (map_index > a) a = map_index;
      if (a < b) {
        const double aligned_dt = static_cast<double>(b) * dt_map - t + 1e-10;
        map_index = b;
        aligned = true;
        if (t + aligned_dt > t) dt = aligned_dt;
      }
    }
  }
  if (t + dt > t_max) {
    // the cut step no longer reaches the map time: it is not claimed, so that a step ending
    // exactly on both t_max and a map time still stores that map
    dt = t_max - t;
    aligned = false;
    map_index = index_before;
  }
  return dt;
}

// ---------------------------------------------------------------------------------------------
// Balance

// Edge factors turning the edge fluxes into cell increments (length over area, side sign,
// rotation back from the edge frame to x and y).
struct BoundaryFactors {
  std::vector<double>& f1F1;
  std::vector<double>& f2F2;
  std::vector<double>& f2F3;
  std::vector<double>& f2S2;
  std::vector<double>& f3F2;
  std::vector<double>& f3F3;
  std::vector<double>& f3S2;
};

inline void boundaryEdgeFactors(std::uint64_t edge_bnd_nb, const std::vector<std::uint64_t>& edge_bnd_cell,
                                const std::vector<double>& length, const std::vector<double>& norm_x,
                                const std::vector<double>& norm_y, const std::vector<double>& cell_area,
                                BoundaryFactors f) {
  f.f1F1.assign(edge_bnd_nb, 0.0);
  f.f2F2.assign(edge_bnd_nb, 0.0);
  f.f2F3.assign(edge_bnd_nb, 0.0);
  f.f2S2.assign(edge_bnd_nb, 0.0);
  f.f3F2.assign(edge_bnd_nb, 0.0);
  f.f3F3.assign(edge_bnd_nb, 0.0);
  f.f3S2.assign(edge_bnd_nb, 0.0);
  for (std::uint64_t b = 0; b < edge_bnd_nb; ++b) {
    const double e = length[b] / cell_area[edge_bnd_cell[b]];
    const double nx = norm_x[b];
    const double ny = norm_y[b];
    f.f1F1[b] = e;
    f.f2F2[b] = e * nx;
    f.f2F3[b] = -e * ny;
    f.f2S2[b] = e * nx;
    f.f3F2[b] = e * ny;
    f.f3F3[b] = e * nx;
    f.f3S2[b] = e * ny;
  }
}

struct InternalFactors {
  std::vector<double>& f1F1_L;
  std::vector<double>& f1F1_R;
  std::vector<double>& f2F2_L;
  std::vector<double>& f2F2_R;
  std::vector<double>& f2F3_L;
  std::vector<double>& f2F3_R;
  std::vector<double>& f2S2_L;
  std::vector<double>& f2S2_R;
  std::vector<double>& f3F2_L;
  std::vector<double>& f3F2_R;
  std::vector<double>& f3F3_L;
  std::vector<double>& f3F3_R;
  std::vector<double>& f3S2_L;
  std::vector<double>& f3S2_R;
};

inline void internalEdgeFactors(std::uint64_t edge_int_nb, const std::vector<std::uint64_t>& cell_l,
                                const std::vector<std::uint64_t>& cell_r, const std::vector<double>& length,
                                const std::vector<double>& norm_x, const std::vector<double>& norm_y,
                                const std::vector<double>& cell_area, InternalFactors f) {
  for (std::vector<double>* v : {&f.f1F1_L, &f.f1F1_R, &f.f2F2_L, &f.f2F2_R, &f.f2F3_L, &f.f2F3_R, &f.f2S2_L,
                                 &f.f2S2_R, &f.f3F2_L, &f.f3F2_R, &f.f3F3_L, &f.f3F3_R, &f.f3S2_L, &f.f3S2_R})
    v->assign(edge_int_nb, 0.0);
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const double eL = length[i] / cell_area[cell_l[i]];
    const double eR = length[i] / cell_area[cell_r[i]];
    const double nx = norm_x[i];
    const double ny = norm_y[i];
    f.f1F1_L[i] = -eL;
    f.f1F1_R[i] = eR;
    f.f2F2_L[i] = -eL * nx;
    f.f2F2_R[i] = eR * nx;
    f.f2F3_L[i] = eL * ny;
    f.f2F3_R[i] = -eR * ny;
    f.f2S2_L[i] = eL * nx;
    f.f2S2_R[i] = eR * nx;
    f.f3F2_L[i] = -eL * ny;
    f.f3F2_R[i] = eR * ny;
    f.f3F3_L[i] = -eL * nx;
    f.f3F3_R[i] = eR * nx;
    f.f3S2_L[i] = eL * ny;
    f.f3S2_R[i] = eR * ny;
  }
}

// Applies the boundary fluxes of a step of length dt to their cells.
inline void boundaryBalance(std::uint64_t edge_bnd_nb, const std::vector<std::uint64_t>& edge_bnd_cell,
                            const std::vector<double>& F1, const std::vector<double>& F2,
                            const std::vector<double>& F3, const std::vector<double>& S2,
                            const BoundaryFactors& f, double dt, std::vector<double>& h, std::vector<double>& q,
                            std::vector<double>& r) {
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const std::uint64_t c = edge_bnd_cell[i];
    h[c] += f.f1F1[i] * F1[i] * dt;
    q[c] += (f.f2F2[i] * F2[i] + f.f2S2[i] * S2[i] + f.f2F3[i] * F3[i]) * dt;
    r[c] += (f.f3F2[i] * F2[i] + f.f3S2[i] * S2[i] + f.f3F3[i] * F3[i]) * dt;
  }
}

// Applies the internal fluxes of a step of length dt to both cells of every edge.
inline void internalBalance(std::uint64_t edge_int_nb, const std::vector<std::uint64_t>& cell_l,
                            const std::vector<std::uint64_t>& cell_r, const std::vector<double>& F1,
                            const std::vector<double>& F2, const std::vector<double>& F3,
                            const std::vector<double>& S2_L, const std::vector<double>& S2_R,
                            const InternalFactors& f, double dt, std::vector<double>& h, std::vector<double>& q,
                            std::vector<double>& r) {
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const std::uint64_t L = cell_l[i];
    const std::uint64_t R = cell_r[i];
    const double f1 = F1[i], f2 = F2[i], f3 = F3[i], sl = S2_L[i], sr = S2_R[i];
    h[L] += f.f1F1_L[i] * f1 * dt;
    h[R] += f.f1F1_R[i] * f1 * dt;
    q[L] += (f.f2F2_L[i] * f2 + f.f2S2_L[i] * sl + f.f2F3_L[i] * f3) * dt;
    q[R] += (f.f2F2_R[i] * f2 + f.f2S2_R[i] * sr + f.f2F3_R[i] * f3) * dt;
    r[L] += (f.f3F2_L[i] * f2 + f.f3S2_L[i] * sl + f.f3F3_L[i] * f3) * dt;
    r[R] += (f.f3F2_R[i] * f2 + f.f3S2_R[i] * sr + f.f3F3_R[i] * f3) * dt;
  }
}

// Sets each of h, q, r whose absolute value is below 1e-16 to 0.
inline void cleanRoundOff(std::uint64_t cell_nb, std::vector<double>& h, std::vector<double>& q,
                          std::vector<double>& r) {
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (std::fabs(h[c]) < eps) h[c] = 0.0;
    if (std::fabs(q[c]) < eps) q[c] = 0.0;
    if (std::fabs(r[c]) < eps) r[c] = 0.0;
  }
}

// First cell with a negative depth, or cell_nb.
inline std::uint64_t firstNegativeDepth(std::uint64_t cell_nb, const std::vector<double>& h) {
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    if (h[c] < 0.0) return c;
  return cell_nb;
}

// Empties every cell with a negative depth.
inline void clipNegativeDepths(std::uint64_t cell_nb, std::vector<double>& h, std::vector<double>& q,
                               std::vector<double>& r) {
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (h[c] < 0.0) {
      h[c] = 0.0;
      q[c] = 0.0;
      r[c] = 0.0;
    }
  }
}

// Scales the discharges of wet cells that exceed the Froude or speed bound back onto it.
inline void correctVelocity(std::uint64_t cell_nb, const std::vector<double>& h, std::vector<double>& q,
                            std::vector<double>& r, double h_min, double fr_max, double v_max) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double hi = h[i];
    if (!(hi > h_min)) continue;
    const double s = std::sqrt(q[i] * q[i] + r[i] * r[i]);
    const double kf = s / std::sqrt(g * hi) / hi / fr_max;
    const double kv = s / (hi * v_max);
    const double k = kf > kv ? kf : kv;
    if (k > 1.0) {
      q[i] = q[i] / k;
      r[i] = r[i] / k;
    }
  }
}

}  // namespace mvSwesKernels

#endif
