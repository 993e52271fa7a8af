#ifndef MV_DIP_KERNELS_H
#define MV_DIP_KERNELS_H

// The kernels of the dual-integral-porosity model that are its own: the edge states with the
// porosity-dependent wave speeds, the Riemann solver that knows a cell porosity on each side
// and an edge porosity between them, and the boundary fluxes. Plain functions over values; they allocate nothing and
// compare no text (boundary types become BcKind at set-up).
//
// Porosities at or below phi_min block the flow: such an edge is a wall with no wave speed
// and such a cell is never changed by the edge terms, so fully built-over cells and closed
// edges cost nothing and pass no water.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvEdgeSides.h"

namespace mvDipKernels {

using mvConstants::eps;
using mvConstants::g;
using mvConstants::half_g;

// Porosities seen by one side of an edge: its cell's Boussinesq coefficient and porosity, and
// the edge porosity.
struct Medium {
  double beta, phiG, phiW;
};

inline bool closed(const Medium& m, double phi_min) { return m.phiG <= phi_min || m.phiW <= phi_min; }

// Wave speeds of a state of squared celerity c2 and normal velocity u seen through an edge:
// the cell's discharge is carried by the edge porosity, so the speeds grow with
// R = phiW / phiG; they are R beta u -/+ speedRoot.
inline double porosityRatio(const Medium& m) { return m.phiW / std::max(eps, m.phiG); }
inline double speedRoot(const Medium& m, double c2, double u) {
  const double R = porosityRatio(m);
  return std::sqrt(m.beta * (R * m.beta - 1.0) * R * u * u + c2 / std::max(eps, R));
}
inline double lambdaMinus(const Medium& m, double c, double u) {
  return porosityRatio(m) * m.beta * u - speedRoot(m, c * c, u);
}
inline double lambdaPlus(const Medium& m, double c, double u) {
  return porosityRatio(m) * m.beta * u + speedRoot(m, c * c, u);
}

// Momentum flux plus pressure of one side through the open part of the edge. The caller
// guarantees phiG >= 1e-16 (edgePorosityTooSmall).
inline bool edgePorosityTooSmall(double phiG) { return phiG < eps; }
inline double specificForce(const Medium& m, double h, double u) {
  const double R = m.phiW / m.phiG;
  return m.phiG * (m.beta * R * R * h * u * u + half_g * h * h);
}

// Critical depths of the discharge boundary types (cube root as exp(ln x / 3): 0 gives 0).
inline double cubeRoot(double x) { return std::exp(std::log(x) / 3.0); }
inline double hypHCriticalPhiq(double value, double phiG, double phiW) {
  const double a = value * phiW / std::max(eps, phiG);
  return cubeRoot(a * a / g);
}
inline double hypHCriticalPhiWq(double value, double phiG) {
  const double a = value / std::max(eps, phiG);
  return cubeRoot(a * a / g);
}

// ---------------------------------------------------------------------------------------------
// Edge states

using mvEdgeSides::BoundaryFlux;
using mvEdgeSides::EdgeFlux;
using mvEdgeSides::Fault;
using mvEdgeSides::Side;

// Speeds of a side (and the larger in magnitude); none through a closed edge or out of a
// blocked cell.
inline void sideSpeeds(const Medium& m, double phi_min, double h, double u, Side& s) {
  if (closed(m, phi_min)) {
    s.lm = s.lp = s.lmax = 0.0;
    return;
  }
  // lambdaMinus and lambdaPlus with one square root
  const double mid = porosityRatio(m) * m.beta * u;
  const double root = speedRoot(m, g * h, u);
  s.lm = mid - root;
  s.lp = mid + root;
  s.lmax = std::max(std::fabs(s.lm), std::fabs(s.lp));
}

// First-order state: the cell's own values in the edge frame (normal nx, ny).
inline Side firstOrderSide(double h, double q, double r, double zb, double nx, double ny, const Medium& m,
                           double phi_min) {
  Side s;
  s.h = h;
  s.eta = h + zb;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  sideSpeeds(m, phi_min, h, s.qn / std::max(eps, h), s);
  return s;
}

// First-order state of an internal edge: as firstOrderSide, with the cell's 1 / max(eps, h)
// formed once per cell (each cell has several edges), and the side's velocities for the Riemann
// solver.
[[gnu::always_inline]] inline Side internalSide(double h, double inv_h, double q, double r, double zb, double nx,
                                                double ny, const Medium& m, double phi_min) {
  Side s = mvEdgeSides::sideWithVelocities(h, inv_h, q, r, zb, nx, ny);
  sideSpeeds(m, phi_min, h, s.u, s);
  return s;
}

// Second-order state of one side: the depth read on the limited free surface at the two
// points from which the side's waves reach the edge midpoint in half a step (left side: the
// speeds that move toward the edge are the positive ones, right side the negative ones). Only
// the depth is rebuilt; the side keeps its cell's velocity (below eps it goes with the depth, as a
// division by the floored depth gives it). `inv_hs` is 1 / max(eps, h) of the cell (formed once
// per cell).
[[gnu::always_inline]] inline Side musclEvrSide(bool left, const mvEdgeSides::CellSurface& c,
                                                const mvEdgeSides::EdgeFrame& e, const Medium& m, double dt,
                                                double phi_min, double inv_hs) {
  const double hs = std::max(c.h, eps);
  const double u = (e.nx * c.q + e.ny * c.r) * inv_hs;
  const double v = (e.nx * c.r - e.ny * c.q) * inv_hs;
  Side cell;
  sideSpeeds(m, phi_min, hs, u, cell);
  double depth = 0.0;
  for (const double s0 : {cell.lm, cell.lp}) {
    const double d = (left ? std::max(0.0, s0) : std::min(0.0, s0)) * 0.5 * dt;
    const double A = c.eta + (e.xm - c.xg - d * e.nx) * c.slope_x + (e.ym - c.yg - d * e.ny) * c.slope_y - c.zb;
    depth += std::max(0.0, A);
  }
  Side s;
  s.h = depth / 2.0;
  s.eta = c.zb + s.h;
  s.qn = u * s.h;
  s.rt = v * s.h;
  const double thin = s.h < eps ? s.h * (1.0 / eps) : 1.0;
  s.u = u * thin;
  s.vt = v * thin;
  sideSpeeds(m, phi_min, s.h, s.u, s);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// A cell as the fluxes of its edges take it: its Boussinesq coefficient, porosity and level.
struct DipCell {
  double beta, phiW, level;
};
// A side of an edge with its cell.
using DipSide = mvEdgeSides::SideWith<DipCell>;

// Fluxes of an internal edge of porosity phiG. The fault edgePorosityTooSmall where the general
// flux needs a specific force through an edge porosity below 1e-16; the fluxes are then 0.
[[gnu::always_inline]] inline Fault hypHllc(const DipSide& L, const DipSide& R, double phiG, double h_min,
                                            double phi_min, EdgeFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0, 0.0};
  const double hL = L.eta - L.z;
  const double hR = R.eta - R.z;
  const bool wetL = hL > h_min, wetR = hR > h_min;
  const bool blockedL = L.own.phiW <= phi_min, blockedR = R.own.phiW <= phi_min;
  const bool openL = wetL && !blockedL, openR = wetR && !blockedR;
  if (!wetL && !wetR) return Fault::none;
  if (phiG <= phi_min) {
    // a closed edge is a wall for the water on each side
    if (openL) f.S2_L = -0.5 * L.own.phiW * g * hL * hL;
    if (openR) f.S2_R = 0.5 * R.own.phiW * g * hR * hR;
    return Fault::none;
  }
  bool general = false;
  if (openL && openR) {
    general = true;
  } else if (openL) {
    // the right cell is blocked, or dry and porous: water enters it once it tops its bottom
    if (!blockedR && L.eta > R.z + h_min) general = true;
    else
      f.S2_L = -0.5 * L.own.phiW * g * hL * hL;
  } else if (openR) {
    // the left cell is blocked, or dry and porous
    if (!blockedL && R.eta > L.z + h_min) general = true;
    else
      f.S2_R = 0.5 * R.own.phiW * g * hR * hR;
  }
  if (!general) return Fault::none;
  if (edgePorosityTooSmall(phiG)) return Fault::edgePorosityTooSmall;

  const double SL = std::min({0.0, L.lm, R.lm});
  const double SR = std::max({0.0, L.lp, R.lp});
  // one division for the quotients by SR - SL
  const double inv_D = 1.0 / std::max(eps, SR - SL);
  f.F1 = (SR * L.own.phiW * L.qn - SL * R.own.phiW * R.qn + SL * SR * phiG * (R.eta - L.eta)) * inv_D;
  // pressure of the bottom step: each side's water column against the part of the step it faces
  const double hcL = L.own.level - L.z, hcR = R.own.level - R.z;
  const double dL = std::max(0.0, std::min(R.z, L.own.level) - L.z);
  const double dR = std::max(0.0, std::min(L.z, R.own.level) - R.z);
  const double PL = -0.5 * g * dL * (hcL + std::max(0.0, L.own.level - R.z));
  const double PR = 0.5 * g * dR * (hcR + std::max(0.0, R.own.level - L.z));
  const double P = phiG * (PL + PR);
  // the solid part of the edge pushes back on a cell more porous than the edge
  f.S2_L = -SL * P * inv_D + half_g * hcL * hcL * std::min(0.0, phiG - L.own.phiW);
  f.S2_R = SR * P * inv_D + half_g * hcR * hcR * std::max(0.0, R.own.phiW - phiG);
  // the sides' velocities, formed with their depths
  const double FL = specificForce({L.own.beta, phiG, L.own.phiW}, hL, L.u);
  const double FR = specificForce({R.own.beta, phiG, R.own.phiW}, hR, R.u);
  f.F2 = (SR * FL - SL * FR + SL * SR * (R.own.phiW * R.qn - L.own.phiW * L.qn)) * inv_D;
  // the tangential discharge goes with the mass flux, from its upwind side (a choice of values,
  // not a branch: its sign changes from edge to edge)
  const bool from_left = f.F1 >= 0.0;
  const double phiW_up = from_left ? L.own.phiW : R.own.phiW;
  const double vt_up = from_left ? L.vt : R.vt;
  f.F3 = f.F1 * (phiW_up / std::max(eps, phiG)) * vt_up;
  return Fault::none;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// Flux through a boundary edge of porosity phiG with inner side s. F1 counts into the domain and
// is porosity-weighted (the balance divides it by phiW).
inline Fault hypBoundaryFlux(const DipSide& s, double phiG, mvBcKind kind, double value, double h_min, double phi_min,
                             BoundaryFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0};
  // the types "h", "z", "q", "phiWq" and "fr"
  if (kind != bcH && kind != bcZ && kind != bcQ && kind != bcPhiWq && kind != bcFr) return Fault::unknownType;
  const mvEdgeSides::InnerSide in = mvEdgeSides::boundaryInnerSide(s.eta, s.z, s.qn, s.rt, h_min);
  const double h = in.h, qn = in.qn, rt = in.rt, hF = in.h_f;
  const bool dry = s.eta - s.z < h_min;
  if (phiG <= phi_min || s.own.phiW <= phi_min) {
    // a closed boundary edge: the wall holds the water's pressure, nothing passes
    if (s.own.phiW > phi_min) f.F2 = s.own.phiW * half_g * h * h;
    return Fault::none;
  }
  if (edgePorosityTooSmall(phiG)) return Fault::edgePorosityTooSmall;
  const Medium m{s.own.beta, phiG, s.own.phiW};
  const double u = qn / hF;
  const double lam = std::max(0.0, s.lp);
  const double force = specificForce(m, h, u);
  switch (kind) {
    case bcH:
    case bcZ: {
      const double D = std::max(0.0, kind == bcH ? value : value - s.z);
      const double c = std::sqrt(g * D);
      if (!dry) {
        f.F1 = s.own.phiW * (qn + lam * (D - h));
        f.F2 = lam * (f.F1 - s.own.phiW * qn) + force;
      }
      // a dry inner side has no speed to carry water in, and a held depth feeds at most
      // critical flow (see the shallow-water boundary flux): critical inflow through the open
      // part of the edge
      if (dry || f.F1 > phiG * D * c) {
        f.F1 = phiG * D * c;
        f.F2 = phiG * (D * c * c + half_g * D * D);
      }
      break;
    }
    case bcQ:
    case bcPhiWq:
      // the prescribed porosity-weighted discharge, in every state and with its sign
      f.F1 = kind == bcQ ? value * s.own.phiW : value;
      f.F2 = lam * (f.F1 - s.own.phiW * qn) + force;
      break;
    case bcFr: {
      const double c = std::max(0.0, (u - 2.0 * std::sqrt(g * hF)) / (-value - 2.0));
      // an inner flow that leaves the edge at or above its fastest wave speed (lambdaPlus <= 0:
      // beta (R u)^2 >= g h, R u the velocity through the open part of the edge) leaves with its
      // own flux (see the shallow-water boundary flux)
      const double u_edge = porosityRatio(m) * u;
      const bool supercritical = value > 0.0 && u_edge < 0.0 && m.beta * u_edge * u_edge >= g * hF;
      f.F1 = supercritical ? s.own.phiW * qn : -value * c * c * c * s.own.phiW / g;
      f.F2 = lam * (f.F1 - s.own.phiW * qn) + force;
      break;
    }
    default:
      return Fault::unknownType;
  }
  f.F3 = f.F1 > 0.0 ? 0.0 : f.F1 * rt / std::max(eps, h);
  f.F2 += std::max(0.0, s.own.phiW - phiG) * 0.5 * g * h * h;
  return Fault::none;
}

}  // namespace mvDipKernels

#endif
