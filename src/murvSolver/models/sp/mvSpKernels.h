#ifndef MV_SP_KERNELS_H
#define MV_SP_KERNELS_H

// The kernels of the single-porosity model that differ from the plain shallow-water ones: the
// characteristic speeds with a Boussinesq momentum coefficient beta, the porosity-weighted
// momentum flux, the Riemann solver with solid cells and the boundary fluxes. Every function is
// plain and per edge: it allocates nothing and compares no text.
//
// Depths and discharges are those of the water (not multiplied by the porosity); mass and
// momentum fluxes carry the porosity, and the edge factors of the balance divide by the
// porosity of their cell, so the stored volume is the sum of area x porosity x depth.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/common/mvSourceSteps.h"

namespace mvSpKernels {

namespace V = mvModelViews;
using mvFiniteVolume::eps;
using mvFiniteVolume::g;
using mvFiniteVolume::half_g;

// Speeds of the system (h, beta h u^2 + g h^2 / 2): the eigenvalues beta u -/+ sqrt((beta - 1)
// beta u^2 + c^2), which reduce to u -/+ c for beta = 1.
inline double lambdaMinus(const double& beta, const double& c, const double& u) {
  return beta * u - std::sqrt((beta - 1.0) * beta * u * u + c * c);
}
inline double lambdaPlus(const double& beta, const double& c, const double& u) {
  return std::sqrt((beta - 1.0) * beta * u * u + c * c) + beta * u;
}
// Normal momentum flux of a side, carried by the open fraction phi of the edge.
inline double specificForce(const double& beta, const double& phi, const double& h, const double& u) {
  return (beta * h * u * u + half_g * h * h) * phi;
}
// Critical depth of the unit discharge q spread over the open fraction phi.
inline double hypHCritical(const double& phi, const double& q) {
  return std::exp(std::log(q / std::max(eps, phi) / g) * 0.3333333333333333);
}

// ---------------------------------------------------------------------------------------------
// Edge states

// State of a cell seen from an edge of normal (nx, ny), in the edge frame.
using SideState = mvEdgeSides::Side;

// Both speeds of velocity u and celerity c, with one square root (the values of lambdaMinus and
// lambdaPlus).
inline void speeds(double beta, double c, double u, double& lm, double& lp) {
  const double root = std::sqrt((beta - 1.0) * beta * u * u + c * c);
  lm = beta * u - root;
  lp = root + beta * u;
}

// Speeds of an edge state of depth h and normal discharge qn for the coefficient beta.
inline void sideSpeeds(double beta, SideState& s) {
  speeds(beta, std::sqrt(g * s.h), s.qn / std::max(eps, s.h), s.lm, s.lp);
  s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp));
}

// Cell values as a first-order edge state.
struct CellState {
  double beta, h, q, r, zb;
};

inline SideState sideState(const CellState& cs, double nx, double ny) {
  SideState s;
  s.h = cs.h;
  s.eta = cs.h + cs.zb;
  s.qn = nx * cs.q + ny * cs.r;
  s.rt = nx * cs.r - ny * cs.q;
  sideSpeeds(cs.beta, s);
  return s;
}

// What the second-order side of an edge needs from its cell: the state, the limited slopes of
// the free surface and the centre.
struct MusclCell {
  CellState state;
  double eta, slope_x, slope_y, xg, yg;
};

// Midpoint and normal of an internal edge.
struct EdgeGeometry {
  double xm, ym, nx, ny;
};

// MUSCL-EVR side: the depth is the mean of the depths read on the limited free surface at the
// two points reached from the edge midpoint half a step back along the characteristics of the
// cell; only speeds that carry the cell's state toward the edge shift the point.
inline SideState musclEvrSide(bool left, const MusclCell& mc, const EdgeGeometry& e, double dt) {
  const CellState& cs = mc.state;
  const double hp = std::max(cs.h, eps);
  const double un = (e.nx * cs.q + e.ny * cs.r) / hp;
  const double ut = (e.nx * cs.r - e.ny * cs.q) / hp;
  const double cel = std::sqrt(g * hp);
  auto depthAlong = [&](double lambda) {
    const double d = (left ? std::max(0.0, lambda) : std::min(0.0, lambda)) * 0.5 * dt;
    return std::max(0.0, mc.eta + mc.slope_x * (e.xm - mc.xg - d * e.nx) + mc.slope_y * (e.ym - mc.yg - d * e.ny) -
                             cs.zb);
  };
  double lm, lp;
  speeds(cs.beta, cel, un, lm, lp);
  SideState s;
  s.h = (depthAlong(lp) + depthAlong(lm)) * 0.5;
  s.eta = cs.zb + s.h;
  s.qn = un * s.h;
  s.rt = s.h * ut;
  sideSpeeds(cs.beta, s);
  return s;
}

// Boundary-edge states (the same under both reconstructions), with the beta of the inner cell.
inline void boundaryStates(const V::Mesh& m, const V::CellState& s, const std::vector<double>& beta,
                           const V::BoundaryStates& out) {
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    mvEdgeSides::storeBoundary(
        out, i, sideState({beta[c], s.h[c], s.q[c], s.r[c], m.cell_zb[c]}, m.edge_bnd_norm_x[i], m.edge_bnd_norm_y[i]));
  }
}

// Godunov internal-edge states: each side takes its cell's values and speeds.
inline void godunovInternalStates(const V::Mesh& m, const V::CellState& s, const std::vector<double>& beta,
                                  const V::InternalStates& out) {
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const std::uint64_t L = m.edge_int_cell_l[i], R = m.edge_int_cell_r[i];
    const CellState left{beta[L], s.h[L], s.q[L], s.r[L], m.cell_zb[L]};
    const CellState right{beta[R], s.h[R], s.q[R], s.r[R], m.cell_zb[R]};
    mvEdgeSides::storeInternal(out, i, sideState(left, m.edge_int_norm_x[i], m.edge_int_norm_y[i]),
                               sideState(right, m.edge_int_norm_x[i], m.edge_int_norm_y[i]));
  }
}

// The free-surface elevation of every cell and its limited slopes.
struct MusclSlopes {
  const std::vector<double>& eta;
  const std::vector<double>& slope_x;
  const std::vector<double>& slope_y;
};

// MUSCL-EVR internal-edge states over a step dt.
inline void musclEvrInternalStates(const V::Mesh& m, const V::CellState& s, const std::vector<double>& beta,
                                   const MusclSlopes& sl, double dt, const V::InternalStates& out) {
  auto cell = [&](std::uint64_t c) {
    return MusclCell{{beta[c], s.h[c], s.q[c], s.r[c], m.cell_zb[c]}, sl.eta[c], sl.slope_x[c], sl.slope_y[c],
                     m.cell_xg[c], m.cell_yg[c]};
  };
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const EdgeGeometry e{m.edge_int_xm[i], m.edge_int_ym[i], m.edge_int_norm_x[i], m.edge_int_norm_y[i]};
    mvEdgeSides::storeInternal(out, i, musclEvrSide(true, cell(m.edge_int_cell_l[i]), e, dt),
                               musclEvrSide(false, cell(m.edge_int_cell_r[i]), e, dt));
  }
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// One side of an internal edge: cell coefficients, bottom and edge state.
struct RiemannSide {
  double beta, phi, z, eta, q, r, lm, lp;
};

struct EdgeFlux {
  double F1, F2, F3, S2_L, S2_R;
};

// HLL-type solver on the free-surface elevation, with the porosities of both cells. A cell at or
// below phi_min is solid: it closes its edges, and a wet open cell beside it (or beside a dry
// step its water does not overtop) receives the hydrostatic pressure of its own depth.
inline EdgeFlux hllc(const RiemannSide& L, const RiemannSide& R, double h_min, double phi_min) {
  EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
  const double h_L = std::max(0.0, L.eta - L.z);
  const double h_R = std::max(0.0, R.eta - R.z);
  const bool wet_L = h_L > h_min;
  const bool wet_R = h_R > h_min;
  const bool solid_L = L.phi <= phi_min;
  const bool solid_R = R.phi <= phi_min;
  if (!wet_L && !wet_R) return f;
  if (solid_L && solid_R) return f;
  if (solid_L) {
    if (wet_R) f.S2_R = 0.5 * R.phi * g * h_R * h_R;
    return f;
  }
  if (solid_R) {
    if (wet_L) f.S2_L = -0.5 * L.phi * g * h_L * h_L;
    return f;
  }
  if (!wet_L && R.eta <= L.z + h_min) {
    f.S2_R = 0.5 * R.phi * g * h_R * h_R;
    return f;
  }
  if (!wet_R && L.eta <= R.z + h_min) {
    f.S2_L = -0.5 * L.phi * g * h_L * h_L;
    return f;
  }
  const double u_L = L.q / std::max(eps, h_L);
  const double u_R = R.q / std::max(eps, h_R);
  const double s_L = std::min(L.lm, std::min(0.0, R.lm));
  const double s_R = std::max(L.lp, std::max(0.0, R.lp));
  const double D = std::max(eps, s_R - s_L);
  const double phi_m = std::min(L.phi, R.phi);
  f.F1 = phi_m * (L.q * s_R - R.q * s_L + (R.eta - L.eta) * s_L * s_R) / D;
  const double P =
      (phi_m * 0.5 * (h_L + h_R) * (L.eta - R.eta) + 0.5 * (R.phi * h_R * h_R - L.phi * h_L * h_L)) * g / D;
  f.S2_L = -s_L * P;
  f.S2_R = P * s_R;
  f.F2 = (s_L * s_R * (R.phi * R.q - L.phi * L.q) + (f.S2_L + specificForce(L.beta, L.phi, h_L, u_L)) * s_R -
          (specificForce(R.beta, R.phi, h_R, u_R) - f.S2_R) * s_L) /
         D;
  if (f.F1 >= 0.0)
    f.F3 = f.F1 * L.beta * L.r / std::max(eps, h_L);
  else
    f.F3 = f.F1 * R.beta * R.r / std::max(eps, h_R);
  return f;
}

// The two cell coefficients of the model.
struct CellCoefficients {
  const std::vector<double>& beta;
  const std::vector<double>& phi;
};

// Internal-edge fluxes, skipping edges with no wet side. Returns the position of the first edge
// that needs a report (a wet edge while the bottom discretisation is not handled, or a mass flux
// that is not a number, told by `nan_flux`), or edge_int_nb when every edge went through.
inline std::uint64_t internalFluxes(const V::Mesh& m, const V::InternalStates& st, const CellCoefficients& k,
                                    double h_min, double phi_min, bool topo_discontinuous,
                                    const V::InternalFluxes& out, bool& nan_flux) {
  nan_flux = false;
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const std::uint64_t L = m.edge_int_cell_l[i];
    const std::uint64_t R = m.edge_int_cell_r[i];
    const double z_L = m.cell_zb[L];
    const double z_R = m.cell_zb[R];
    EdgeFlux f{0.0, 0.0, 0.0, 0.0, 0.0};
    if (st.eta[i].first - z_L > h_min || st.eta[i].second - z_R > h_min) {
      if (!topo_discontinuous) return i;
      f = hllc({k.beta[L], k.phi[L], z_L, st.eta[i].first, st.q_rotated[i].first, st.r_rotated[i].first,
                st.lambda_minus[i].first, st.lambda_plus[i].first},
               {k.beta[R], k.phi[R], z_R, st.eta[i].second, st.q_rotated[i].second, st.r_rotated[i].second,
                st.lambda_minus[i].second, st.lambda_plus[i].second},
               h_min, phi_min);
    }
    mvEdgeSides::storeInternalFlux(out, i, f.F1, f.F2, f.F3, f.S2_L, f.S2_R);
    nan_flux = std::isnan(f.F1);
    if (nan_flux) return i;
  }
  return m.edge_int_nb;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

enum class BoundaryFault : std::uint8_t { none, froudeOutOfRange, unknownType };

// Inner side of a boundary edge: the coefficients and bottom of its cell, the edge state and its
// plus speed.
struct BoundarySide {
  double beta, phi, z, eta, qn, rt, lp;
};

struct BoundaryFluxes {
  double F1, F2, F3;
};

// Fluxes through a boundary edge (F1 counts into the domain). The model handles the types "h",
// "z", "q" and "fr"; rating curves and every other type are refused. A "q" condition lets in exactly
// its value as mass flux in every state of the inner cell, so that the volume entering is the
// value times the edge length and the time.
inline BoundaryFault boundaryFlux(const BoundarySide& in, mvBcKind kind, const double& value, double h_min,
                                  BoundaryFluxes& out) {
  const mvEdgeSides::InnerSide side = mvEdgeSides::boundaryInnerSide(in.eta, in.z, in.qn, in.rt, h_min);
  const double h = side.h, qn = side.qn, rt = side.rt, h_f = side.h_f;
  const double phi = in.phi;
  const double u = qn / h_f;
  const double lambda = std::max(0.0, in.lp);
  const double P0 = specificForce(in.beta, phi, h, u);
  out = {0.0, 0.0, 0.0};
  switch (kind) {
    case bcH:
    case bcZ: {
      const double h_star = kind == bcH ? (value >= 0.0 ? value : 0.0) : std::max(0.0, value - in.z);
      const double c_star = std::sqrt(g * h_star);
      if (h > h_min) {
        out.F1 = phi * (qn + lambda * (h_star - h));
        out.F2 = P0 + lambda * (out.F1 - phi * qn);
      }
      // a held depth feeds at most critical flow (see the shallow-water boundary flux)
      if (!(h > h_min) || out.F1 > h_star * phi * c_star) {
        out.F1 = h_star * phi * c_star;
        out.F2 = specificForce(in.beta, phi, h_star, c_star);
      }
      break;
    }
    case bcQ:
      out.F1 = value;
      out.F2 = P0 + lambda * (out.F1 - phi * qn);
      break;
    case bcFr: {
      if (value < 0.0 || value > 1.0) return BoundaryFault::froudeOutOfRange;
      const double c = std::sqrt(g * h_f);
      const double U = std::max(0.0, (u - 2.0 * c) / (-value - 2.0));
      out.F1 = -value * U * phi * U * U / g;
      out.F2 = P0 + lambda * (out.F1 - phi * qn);
      break;
    }
    default:
      return BoundaryFault::unknownType;
  }
  out.F3 = out.F1 > 0.0 ? 0.0 : out.F1 * rt / std::max(eps, h);
  return BoundaryFault::none;
}

// Rain on the whole cell area, shared with the other porosity models.
using mvPorosityModel::rainEverywhere;

}  // namespace mvSpKernels

#endif
