#ifndef MV_DIP_KERNELS_H
#define MV_DIP_KERNELS_H

// The kernels of the dual-integral-porosity model that are its own: the edge states with the
// porosity-dependent wave speeds, the Riemann solver that knows a cell porosity on each side
// and an edge porosity between them, and the boundary fluxes. Plain functions over values; they allocate nothing and compare no text (boundary types become
// BcKind at set-up).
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
constexpr double half_g = 0.5 * g;  // 4.905 exactly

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

using SideState = mvEdgeSides::Side;

// Speeds of a side (and the larger in magnitude); none through a closed edge or out of a
// blocked cell.
inline void sideSpeeds(const Medium& m, double phi_min, double h, double u, SideState& s) {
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
inline SideState firstOrderSide(double h, double q, double r, double zb, double nx, double ny, const Medium& m,
                                double phi_min) {
  SideState s;
  s.h = h;
  s.eta = h + zb;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  sideSpeeds(m, phi_min, h, s.qn / std::max(eps, h), s);
  return s;
}

// A cell's free surface, its limited slopes and its centre, for the second-order states.
struct CellSurface {
  double h, q, r, zb, level, slope_x, slope_y, xg, yg;
};
struct EdgeFrame {
  double xm, ym, nx, ny;
};

// Second-order state of one side: the depth read on the limited free surface at the two
// points from which the side's waves reach the edge midpoint in half a step (left side: the
// speeds that move toward the edge are the positive ones, right side the negative ones). Only
// the depth is rebuilt; the side keeps its cell's velocity.
inline SideState musclEvrSide(bool left, const CellSurface& c, const EdgeFrame& e, const Medium& m, double dt,
                              double phi_min) {
  const double hs = std::max(c.h, eps);
  const double u = (e.nx * c.q + e.ny * c.r) / hs;
  const double v = (e.nx * c.r - e.ny * c.q) / hs;
  SideState cell;
  sideSpeeds(m, phi_min, hs, u, cell);
  double depth = 0.0;
  for (const double s0 : {cell.lm, cell.lp}) {
    const double d = (left ? std::max(0.0, s0) : std::min(0.0, s0)) * 0.5 * dt;
    const double A = c.level + (e.xm - c.xg - d * e.nx) * c.slope_x + (e.ym - c.yg - d * e.ny) * c.slope_y - c.zb;
    depth += std::max(0.0, A);
  }
  SideState s;
  s.h = depth / 2.0;
  s.eta = c.zb + s.h;
  s.qn = u * s.h;
  s.rt = v * s.h;
  sideSpeeds(m, phi_min, s.h, s.qn / std::max(eps, s.h), s);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// One side of an internal edge: Boussinesq coefficient, cell porosity, cell bottom and level,
// and the reconstructed state at the edge (level, normal and tangential discharges, speeds).
struct EdgeSide {
  double beta, phiW, zb, level, eta, qn, rt, lm, lp;
};
struct EdgeFlux {
  double F1, F2, F3, S2L, S2R;
};

// Returns false when the general flux needs a specific force through an edge porosity below
// 1e-16 (a fault the caller reports); the fluxes are then 0.
inline bool hypHllc(const EdgeSide& L, const EdgeSide& R, double phiG, double h_min, double phi_min, EdgeFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0, 0.0};
  const double hL = L.eta - L.zb;
  const double hR = R.eta - R.zb;
  const bool wetL = hL > h_min, wetR = hR > h_min;
  const bool blockedL = L.phiW <= phi_min, blockedR = R.phiW <= phi_min;
  const bool openL = wetL && !blockedL, openR = wetR && !blockedR;
  if (!wetL && !wetR) return true;
  if (phiG <= phi_min) {
    // a closed edge is a wall for the water on each side
    if (openL) f.S2L = -0.5 * L.phiW * g * hL * hL;
    if (openR) f.S2R = 0.5 * R.phiW * g * hR * hR;
    return true;
  }
  bool general = false;
  if (openL && openR) {
    general = true;
  } else if (openL) {
    // the right cell is blocked, or dry and porous: water enters it once it tops its bottom
    if (!blockedR && L.eta > R.zb + h_min)
      general = true;
    else
      f.S2L = -0.5 * L.phiW * g * hL * hL;
  } else if (openR) {
    // the left cell is blocked, or dry and porous
    if (!blockedL && R.eta > L.zb + h_min)
      general = true;
    else
      f.S2R = 0.5 * R.phiW * g * hR * hR;
  }
  if (!general) return true;
  if (edgePorosityTooSmall(phiG)) return false;

  const double uL = L.qn / std::max(eps, hL);
  const double uR = R.qn / std::max(eps, hR);
  const double SL = std::min({0.0, L.lm, R.lm});
  const double SR = std::max({0.0, L.lp, R.lp});
  const double D = std::max(eps, SR - SL);
  f.F1 = (SR * L.phiW * L.qn - SL * R.phiW * R.qn + SL * SR * phiG * (R.eta - L.eta)) / D;
  // pressure of the bottom step: each side's water column against the part of the step it faces
  const double hcL = L.level - L.zb, hcR = R.level - R.zb;
  const double dL = std::max(0.0, std::min(R.zb, L.level) - L.zb);
  const double dR = std::max(0.0, std::min(L.zb, R.level) - R.zb);
  const double PL = -0.5 * g * dL * (hcL + std::max(0.0, L.level - R.zb));
  const double PR = 0.5 * g * dR * (hcR + std::max(0.0, R.level - L.zb));
  const double P = phiG * (PL + PR);
  // the solid part of the edge pushes back on a cell more porous than the edge
  f.S2L = -SL * P / D + half_g * hcL * hcL * std::min(0.0, phiG - L.phiW);
  f.S2R = SR * P / D + half_g * hcR * hcR * std::max(0.0, R.phiW - phiG);
  const double FL = specificForce({L.beta, phiG, L.phiW}, hL, uL);
  const double FR = specificForce({R.beta, phiG, R.phiW}, hR, uR);
  f.F2 = (SR * FL - SL * FR + SL * SR * (R.phiW * R.qn - L.phiW * L.qn)) / D;
  if (f.F1 >= 0.0)
    f.F3 = f.F1 * (L.phiW / std::max(eps, phiG)) * L.rt / std::max(eps, hL);
  else
    f.F3 = f.F1 * (R.phiW / std::max(eps, phiG)) * R.rt / std::max(eps, hR);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

// Boundary types the DIP boundary flux knows.
enum BcKind : std::uint8_t { bcH, bcZ, bcQ, bcPhiWq, bcFr, bcUnknown };

enum class BoundaryFault { none, unknownType, edgePorosityTooSmall };

// The inner side of a boundary edge: Boussinesq coefficient, edge and cell porosities, cell
// bottom, level at the edge, normal (into the domain) and tangential discharges, lambda+.
struct BoundarySide {
  double beta, phiG, phiW, zb, eta, qn, rt, lp;
};
struct BoundaryFlux {
  double F1, F2, F3, S2;
};

// F1 counts into the domain and is porosity-weighted (the balance divides it by phiW).
inline BoundaryFault hypBoundaryFlux(const BoundarySide& s, BcKind kind, double value, double h_min,
                                     double phi_min, BoundaryFlux& f) {
  f = {0.0, 0.0, 0.0, 0.0};
  if (kind == bcUnknown) return BoundaryFault::unknownType;
  const mvEdgeSides::InnerSide in = mvEdgeSides::boundaryInnerSide(s.eta, s.zb, s.qn, s.rt, h_min);
  const double h = in.h, qn = in.qn, rt = in.rt, hF = in.h_f;
  const bool dry = s.eta - s.zb < h_min;
  if (s.phiG <= phi_min || s.phiW <= phi_min) {
    // a closed boundary edge: the wall holds the water's pressure, nothing passes
    if (s.phiW > phi_min) f.F2 = s.phiW * half_g * h * h;
    return BoundaryFault::none;
  }
  if (edgePorosityTooSmall(s.phiG)) return BoundaryFault::edgePorosityTooSmall;
  const Medium m{s.beta, s.phiG, s.phiW};
  const double u = qn / hF;
  const double lam = std::max(0.0, s.lp);
  const double force = specificForce(m, h, u);
  switch (kind) {
    case bcH:
    case bcZ: {
      const double D = std::max(0.0, kind == bcH ? value : value - s.zb);
      const double c = std::sqrt(g * D);
      if (!dry) {
        f.F1 = s.phiW * (qn + lam * (D - h));
        f.F2 = lam * (f.F1 - s.phiW * qn) + force;
      }
      // a dry inner side has no speed to carry water in, and a held depth feeds at most
      // critical flow (see the shallow-water boundary flux): critical inflow through the open
      // part of the edge
      if (dry || f.F1 > s.phiG * D * c) {
        f.F1 = s.phiG * D * c;
        f.F2 = s.phiG * (D * c * c + half_g * D * D);
      }
      break;
    }
    case bcQ:
    case bcPhiWq:
      // the prescribed porosity-weighted discharge, in every state and with its sign
      f.F1 = kind == bcQ ? value * s.phiW : value;
      f.F2 = lam * (f.F1 - s.phiW * qn) + force;
      break;
    case bcFr: {
      const double c = std::max(0.0, (u - 2.0 * std::sqrt(g * hF)) / (-value - 2.0));
      f.F1 = -value * c * c * c * s.phiW / g;
      f.F2 = lam * (f.F1 - s.phiW * qn) + force;
      break;
    }
    default:
      return BoundaryFault::unknownType;
  }
  f.F3 = f.F1 > 0.0 ? 0.0 : f.F1 * rt / std::max(eps, h);
  f.F2 += std::max(0.0, s.phiW - s.phiG) * 0.5 * g * h * h;
  return BoundaryFault::none;
}

}  // namespace mvDipKernels

#endif
