#ifndef MV_EDGE_SIDES_H
#define MV_EDGE_SIDES_H

// One side of an edge as the reconstructions of the flow models produce it (depth, level,
// discharges in the edge frame, the two characteristic speeds and the largest wave speed), and
// the stores of such sides into the edge-state views. Each model computes its sides with its own
// speeds; where they go is the same for all.

#include <algorithm>
#include <cstdint>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvEdgeSides {

struct Side {
  double h, eta, qn, rt, lm, lp, lmax;
};

// The edge-state arrays of a view, taken out of it once (before a loop over the edges).
template <class T>
struct SideArrays {
  T *h, *eta, *q_rotated, *r_rotated, *lambda_minus, *lambda_plus;
  double* lambda_max;
  template <class View>
  explicit SideArrays(const View& v)
      : h(v.h.data()),
        eta(v.eta.data()),
        q_rotated(v.q_rotated.data()),
        r_rotated(v.r_rotated.data()),
        lambda_minus(v.lambda_minus.data()),
        lambda_plus(v.lambda_plus.data()),
        lambda_max(v.lambda_max.data()) {}
};

// The inner side of boundary edge i.
struct BoundaryArrays : SideArrays<double> {
  explicit BoundaryArrays(const mvModelViews::BoundaryStates& v) : SideArrays<double>(v) {}
  void store(std::uint64_t i, const Side& s) const {
    h[i] = s.h;
    eta[i] = s.eta;
    q_rotated[i] = s.qn;
    r_rotated[i] = s.rt;
    lambda_minus[i] = s.lm;
    lambda_plus[i] = s.lp;
    lambda_max[i] = s.lmax;
  }
};

// Both sides of internal edge i; its wave speed is the larger of the two.
struct InternalArrays : SideArrays<mvModelViews::Pair> {
  explicit InternalArrays(const mvModelViews::InternalStates& v) : SideArrays<mvModelViews::Pair>(v) {}
  void store(std::uint64_t i, const Side& l, const Side& r) const {
    h[i] = {l.h, r.h};
    eta[i] = {l.eta, r.eta};
    q_rotated[i] = {l.qn, r.qn};
    r_rotated[i] = {l.rt, r.rt};
    lambda_minus[i] = {l.lm, r.lm};
    lambda_plus[i] = {l.lp, r.lp};
    lambda_max[i] = std::max(r.lmax, l.lmax);
  }
};

// The same stores straight into a view (for a single edge; in a loop take the arrays once).
inline void storeBoundary(const mvModelViews::BoundaryStates& out, std::uint64_t i, const Side& s) {
  BoundaryArrays(out).store(i, s);
}
inline void storeInternal(const mvModelViews::InternalStates& out, std::uint64_t i, const Side& l, const Side& r) {
  InternalArrays(out).store(i, l, r);
}

// The fluxes of internal edge i.
inline void storeInternalFlux(const mvModelViews::InternalFluxes& out, std::uint64_t i, double F1, double F2,
                              double F3, double S2_L, double S2_R) {
  out.F1[i] = F1;
  out.F2[i] = F2;
  out.F3[i] = F3;
  out.S2_L[i] = S2_L;
  out.S2_R[i] = S2_R;
}

// The inner side of a boundary edge as the boundary fluxes see it: a depth below h_min counts as
// an empty side (no depth, no discharge); h_f is the depth floored at 1e-16 for divisions.
struct InnerSide {
  double h, qn, rt, h_f;
};

inline InnerSide boundaryInnerSide(double eta, double z, double qn, double rt, double h_min) {
  const double h = eta - z;
  if (h < h_min) return {0.0, 0.0, 0.0, mvConstants::eps};
  return {h, qn, rt, std::max(mvConstants::eps, h)};
}

}  // namespace mvEdgeSides

#endif
