#include "murvSolver/models/ddp/mvDdpFluxes.h"

#include <algorithm>
#include <cmath>

namespace mvDdpFluxes {

using namespace mvDdpLevels;

SideState boundarySide(const Row& W, double th, double z, double q, double r, double nx, double ny, double beta,
                       double h_min) {
  SideState s;
  s.h = th;
  s.eta = z;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  if (s.eta - W.bottom() < h_min) s.qn = s.rt = 0.0;
  const double phi = phiOfZ(W, s.eta);
  const double c = pressureWaveCelerity(th, phi);
  const double u = s.qn / std::max(eps, th);
  s.lp = lambdaPlus(u, c, 1.0, 1.0, beta);
  s.lm = lambdaMinus(u, c, 1.0, 1.0, beta);
  return s;
}

SideState internalSide(const Row& W, const Row& G, double th, double z, double q, double r, double nx, double ny,
                       double beta, double h_min, const RatioBounds& bounds, const AtLevel* w_at) {
  SideState s;
  s.h = th;
  s.eta = z;
  s.qn = nx * q + ny * r;
  s.rt = nx * r - ny * q;
  const AtLevel w = w_at ? *w_at : atLevel(W, s.eta), e = atLevel(G, s.eta);
  double phi = w.phi;
  double pg = e.phi;
  double tw = w.theta;
  double tg = e.theta;
  double chi_phi = 1.0, chi_theta = 1.0;
  if (tw * tg > eps) {
    if (s.eta - W.bottom() < h_min) {
      // a thin side moves nothing; its porosity contrast is read just above the bottom
      s.qn = s.rt = 0.0;
      const double z = W.bottom() + h_min;
      phi = phiOfZ(W, z);
      pg = phiOfZ(G, z);
      tw = thetaOfZ(W, z);
      tg = thetaOfZ(G, z);
    }
    chi_phi = std::min(phi / std::max(eps, pg), bounds.chi_phi_max);
    chi_theta = std::min(tw / std::max(eps, tg), bounds.chi_theta_max);
  }
  const double u = s.qn / std::max(eps, th);
  const double c = pressureWaveCelerity(th, phi);
  s.lp = lambdaPlus(u, c, chi_phi, chi_theta, beta);
  s.lm = lambdaMinus(u, c, chi_phi, chi_theta, beta);
  return s;
}

namespace {

// Share of a cell discharge that an edge passes: none while the edge holds no water, all of
// it once it holds its reference storage (or at once where that reference is 0).
inline double passedShare(double tg, double theta_min) {
  if (!(tg > 0.0)) return 0.0;
  if (!(theta_min > 0.0)) return 1.0;
  return std::min(1.0, tg / theta_min);
}

}  // namespace

bool hypHllc(const EdgeTables& t, const Side& l, const Side& r, const RatioBounds& bounds, EdgeFlux& f,
             Impossible& why) {
  const double zG0 = t.G.bottom();
  const double zLe = l.z_e;
  const double zRe = r.z_e;
  // each cell and the edge at both edge-side levels, one walk of the table each
  const AtLevel aL = l.cell_at_e ? *l.cell_at_e : atLevel(t.L, zLe);
  const AtLevel aR = r.cell_at_e ? *r.cell_at_e : atLevel(t.R, zRe);
  const AtLevel gL = atLevel(t.G, zLe), gR = atLevel(t.G, zRe);
  const double thL = aL.theta;
  const double thR = aR.theta;
  // A side that holds no water meets the water of the other side at that side's level: its
  // porosities are read there, so that water can enter an empty cell.
  const double zL_open = (thL <= eps && zRe > zLe) ? zRe : zLe;
  const double zR_open = (thR <= eps && zLe > zRe) ? zLe : zRe;
  const double phiL = zL_open == zLe ? aL.phi : phiOfZ(t.L, zL_open);
  const double phiR = zR_open == zRe ? aR.phi : phiOfZ(t.R, zR_open);
  const double tgL = gL.theta;
  const double tgR = gR.theta;

  double QL = passedShare(tgL, t.theta_min) * l.u * thL;
  double QR = passedShare(tgR, t.theta_min) * r.u * thR;
  double UL = QL / std::max(eps, tgL);
  double UR = QR / std::max(eps, tgR);
  // The water crossing the edge is no faster than water falling from the side's level to the
  // foot of the edge: a narrow opening passes less than the whole discharge of its cell, not
  // the same discharge at a velocity without bound.
  const double SL_max = std::sqrt(19.62 * std::max(eps, zLe - zG0) + l.u * l.u);
  if (std::fabs(UL) > SL_max) {
    UL = std::min(SL_max, std::max(-SL_max, UL));
    QL = UL * tgL;
  }
  const double SR_max = std::sqrt(19.62 * std::max(eps, zRe - zG0) + r.u * r.u);
  if (std::fabs(UR) > SR_max) {
    UR = std::min(SR_max, std::max(-SR_max, UR));
    QR = UR * tgR;
  }

  const double FgL = gL.force;
  const double FgR = gR.force;
  // the cell levels are the edge-side levels in first-order states
  const double cellForceL = l.z == zLe ? aL.force : pressureForceOfZ(t.L, l.z);
  const double edgeForceL = l.z == zLe ? FgL : pressureForceOfZ(t.G, l.z);
  const double cellForceR = r.z == zRe ? aR.force : pressureForceOfZ(t.R, r.z);
  const double edgeForceR = r.z == zRe ? FgR : pressureForceOfZ(t.G, r.z);
  const double dFL = std::max(0.0, cellForceL - edgeForceL);
  const double dFR = std::max(0.0, cellForceR - edgeForceR);
  const double ML = specificForce(QL, UL, FgL);
  const double MR = specificForce(QR, UR, FgR);

  // Storage that water at one side's level could pass into the other cell (needed only where a
  // side holds no water): positive when it can cross the edge.
  const auto minTheta = [&] {
    return std::max(std::min(tgL, thetaOfZ(t.R, zLe)), std::min(tgR, thetaOfZ(t.L, zRe)));
  };

  f = EdgeFlux{0.0, 0.0, 0.0, 0.0, 0.0};
  bool full;
  if (thL > eps && thR > eps) {
    full = true;
  } else if (thL > eps && thR <= eps) {
    full = minTheta() >= eps;
    if (!full) f.S2L = -dFL;
  } else if (thL <= eps) {
    full = minTheta() >= eps;
    if (!full) f.S2R = dFR;
  } else {
    why = Impossible{thL, tgL, thetaOfZ(t.R, zLe), thR, tgR, thetaOfZ(t.L, zRe), minTheta()};
    return true;
  }
  if (!full) return false;

  const double cL = pressureWaveCelerity(thL, phiL);
  const double cR = pressureWaveCelerity(thR, phiR);
  const double pgL = zL_open == zLe ? gL.phi : phiOfZ(t.G, zL_open);
  const double pgR = zR_open == zRe ? gR.phi : phiOfZ(t.G, zR_open);
  const double chi_thL = std::min(thL / std::max(eps, std::max(t.theta_min, tgL)), bounds.chi_theta_max);
  const double chi_thR = std::min(thR / std::max(eps, std::max(t.theta_min, tgR)), bounds.chi_theta_max);
  const double chi_phiL = std::min(phiL / std::max(eps, pgL), bounds.chi_phi_max);
  const double chi_phiR = std::min(phiR / std::max(eps, pgR), bounds.chi_phi_max);
  const double lmL = lambdaMinus(l.u, cL, chi_phiL, chi_thL, l.beta);
  const double lpL = lambdaPlus(l.u, cL, chi_phiL, chi_thL, l.beta);
  const double lmR = lambdaMinus(r.u, cR, chi_phiR, chi_thR, r.beta);
  const double lpR = lambdaPlus(r.u, cR, chi_phiR, chi_thR, r.beta);
  const double SL = std::min(std::min(lmL, lmR), 0.0);
  const double SR = std::max(std::max(lpL, lpR), 0.0);

  f.F1 = (phiR * SR * QL - phiL * SL * QR +
          SL * SR * std::min(phiL, phiR) * std::min(pgL, pgR) * (std::max(zG0, zRe) - std::max(zG0, zLe))) /
         std::max(eps, phiR * SR - phiL * SL);
  f.F2 = (SR * ML - SL * MR + SL * SR * (thR * r.u - thL * l.u)) / std::max(eps, SR - SL);
  f.F3 = f.F1 >= 0.0 ? f.F1 * l.v : f.F1 * r.v;
  f.S2L = -dFL;
  f.S2R = dFR;
  if (tgL < eps && tgR < eps) f.F1 = f.F2 = f.F3 = 0.0;
  return false;
}

bool hypBoundaryFlux(const Row& W, double beta, double z, double u, double v, BcKind kind, double value,
                     double h_min, double& F1, double& F2, double& F3) {
  const double FW = pressureForceOfZ(W, z);
  const double phi = phiOfZ(W, z);
  const double th = thetaOfZ(W, z);
  const double chi_phi = phi / std::max(eps, phi);
  const double chi_theta = th / std::max(eps, th);
  const double qn = th * u;
  const double c = pressureWaveCelerity(th, phi);
  double bound = std::max(eps, lambdaPlus(u, c, chi_phi, chi_theta, beta));
  F1 = F2 = F3 = 0.0;
  switch (kind) {
    case bcFr:
      F1 = -value * c * th;
      break;
    case bcH:
    case bcZ: {
      const double z_bc = kind == bcH ? std::max(0.0, value) + W.bottom() : value;
      const double th_bc = thetaOfZ(W, z_bc);
      const double c_bc = pressureWaveCelerity(th_bc, phiOfZ(W, z_bc));
      if (th > h_min) F1 = qn + (th_bc - th) * bound;
      // An empty inner cell has no wave to carry the boundary state in, and a held level feeds
      // at most critical flow (the inner wave would let more into a cell below that level, more
      // with every step it stays there): the water enters at the critical speed of the
      // prescribed state, as over a dry bed.
      if (!(th > h_min) || F1 > th_bc * c_bc) {
        F1 = th_bc * c_bc;
        F2 = specificForce(F1, c_bc, pressureForceOfZ(W, z_bc));
        F3 = 0.0;
        return false;
      }
      break;
    }
    case bcQ:
      F1 = value;
      if (value >= 0.0) bound = std::max(bound, std::cbrt(g * value));
      break;
    default:
      return true;
  }
  F2 = specificForce(qn, u, FW) + (F1 - qn) * bound;
  F3 = F1 > 0.0 ? 0.0 : F1 * v;
  return false;
}

}  // namespace mvDdpFluxes
