#ifndef LANE_CHECKS_H
#define LANE_CHECKS_H

// What the tests of the two-lane kernels share: values compared to the last bit, and four random
// cells with their limited free surfaces at two edges (cells 0 | 1 at edge 0, cells 2 | 3 at edge
// 1), as the MUSCL-EVR sides of two edges read them.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvFiniteVolume.h"

namespace laneChecks {

// The bits of a value: two results are the same to the last bit (a NaN the same NaN).
inline std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Two sides equal to the last bit in every field.
inline bool sameBits(const mvEdgeSides::Side& a, const mvEdgeSides::Side& b) {
  const double x[] = {a.h, a.eta, a.qn, a.rt, a.lm, a.lp, a.lmax, a.u, a.vt};
  const double y[] = {b.h, b.eta, b.qn, b.rt, b.lm, b.lp, b.lmax, b.u, b.vt};
  return std::memcmp(x, y, sizeof x) == 0;
}

// Lane k of the fluxes of two edges equal to the last bit, in every field, to one edge's fluxes.
inline bool sameBits(const mvEdgeSides::LaneFlux& two, int k, const mvEdgeSides::EdgeFlux& one) {
  const double x[] = {two.F1[k], two.F2[k], two.F3[k], two.S2_L[k], two.S2_R[k]};
  const double y[] = {one.F1, one.F2, one.F3, one.S2_L, one.S2_R};
  return std::memcmp(x, y, sizeof x) == 0;
}

// The Courant sums as the step reads them (stepOfCourantSums with the depths): a cell's sum where
// its depth is above h_min, 0 elsewhere (the sweep may add terms there too: nothing reads them).
inline std::vector<double> sumsTheStepReads(const std::vector<double>& sums, const std::vector<double>& depth,
                                            double h_min) {
  std::vector<double> read(sums.size());
  for (std::size_t c = 0; c < sums.size(); ++c) read[c] = depth[c] > h_min ? sums[c] : 0.0;
  return read;
}

// Every value a sweep of the internal edges leaves, as bits: the arrays it fills (fluxes, wave
// speeds, Courant sums) and its first fault with the edge and both sides.
template <class SweepFault>
std::vector<std::uint64_t> sweepBits(std::initializer_list<const std::vector<double>*> arrays, const SweepFault& f) {
  std::vector<std::uint64_t> out;
  for (const std::vector<double>* v : arrays)
    for (double x : *v) out.push_back(bits(x));
  out.push_back(static_cast<std::uint64_t>(f.fault));
  out.push_back(f.edge);
  for (const mvEdgeSides::FluxSide* s : {&f.left, &f.right}) {
    out.push_back(s->cell);
    for (double x : {s->z, s->h, s->eta, s->qn, s->rt, s->lm, s->lp, s->u, s->vt}) out.push_back(bits(x));
  }
  return out;
}

// Four cells and two edges drawn at random (dry, thin and deep cells; surfaces, slopes, centres,
// normals, midpoints), with each cell's celerity and 1 / h of its depth floored at eps, and a step.
struct MusclCells {
  // (the mesh view holds its counts by reference)
  std::uint64_t cells = 4, no_edges = 0, edges = 2;
  std::vector<double> h, q, r, zb, eta, sx, sy, xg, yg, celerity, inverse;
  std::vector<double> xm, ym, nx, ny, none;
  std::vector<mvIndex> no_index;
  mvModelViews::Mesh mesh;
  mvEdgeSides::MusclSurfaces surfaces;
  double dt = 0.0;

  MusclCells()
      : h(4),
        q(4),
        r(4),
        zb(4),
        eta(4),
        sx(4),
        sy(4),
        xg(4),
        yg(4),
        celerity(4),
        inverse(4),
        xm(2),
        ym(2),
        nx(2),
        ny(2),
        mesh{cells,    no_edges, edges,    none,     xg,       yg,   zb,   no_index,
             no_index, no_index, no_index, no_index, no_index, none, none, none,
             no_index, no_index, none,     nx,       ny,       xm,   ym},
        surfaces(mesh, {h, q, r}, {eta, sx, sy}) {}
  MusclCells(const MusclCells&) = delete;

  void draw(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double depths[] = {0.0, 1e-17, 1e-8, 2e-4, 0.3, 2.0, 7.5};
    for (std::size_t k = 0; k < 4; ++k) {
      h[k] = depths[rng() % 7] * (1.0 + 0.5 * unit(rng));
      q[k] = 3.0 * unit(rng) * h[k];
      r[k] = 3.0 * unit(rng) * h[k];
      zb[k] = 2.0 * unit(rng);
      eta[k] = zb[k] + h[k];
      sx[k] = 0.5 * unit(rng);
      sy[k] = 0.5 * unit(rng);
      xg[k] = 10.0 * unit(rng);
      yg[k] = 10.0 * unit(rng);
    }
    // One cell in four flat on a bottom at 0: its sides take its depth as it is, so that a thin
    // cell gives sides below eps that are not empty (a sloped surface over a bottom far from 0
    // rounds such depths to 0 or to more than eps).
    for (std::size_t k = 0; k < 4; ++k) {
      if (rng() % 4 != 0) continue;
      zb[k] = sx[k] = sy[k] = 0.0;
      eta[k] = h[k];
    }
    mvFiniteVolume::cellCeleritiesAndInverses(4, h, true, celerity, inverse);
    for (std::size_t e = 0; e < 2; ++e) {
      const double angle = 3.14159 * unit(rng);
      nx[e] = std::cos(angle);
      ny[e] = std::sin(angle);
      xm[e] = 0.5 * (xg[2 * e] + xg[2 * e + 1]) + 0.1 * unit(rng);
      ym[e] = 0.5 * (yg[2 * e] + yg[2 * e + 1]) + 0.1 * unit(rng);
    }
    dt = 0.05 * (1.0 + unit(rng));
  }
  // draw, then the four cells emptied and laid flat (depth and slopes zeros of random signs), their
  // discharges, and at times their celerities, inverse depths and the step, drawn from `odd`
  template <std::size_t n>
  void drawEmptyFlat(std::mt19937_64& rng, const double (&odd)[n]) {
    draw(rng);
    for (std::size_t k = 0; k < 4; ++k) {
      h[k] = rng() % 2 ? 0.0 : -0.0;
      sx[k] = rng() % 2 ? 0.0 : -0.0;
      sy[k] = rng() % 2 ? 0.0 : -0.0;
      eta[k] = h[k] + zb[k];
      q[k] = odd[rng() % n];
      r[k] = odd[rng() % n];
      if (rng() % 4 == 0) celerity[k] = odd[rng() % n];
      if (rng() % 4 == 0) inverse[k] = odd[rng() % n];
    }
    if (rng() % 3 == 0) dt = odd[rng() % n];
  }
};

// Whether no side of two (left sides of cells 0 and 2, right sides of cells 1 and 3) holds water above
// an h_min of 0: no side's level tops its cell's bottom zb.
inline bool holdNoWater(const mvEdgeSides::LaneSides& two, const std::vector<double>& zb) {
  namespace lanes = mvEdgeSides::lanes;
  const lanes::Pair zero = lanes::both(0.0);
  return !lanes::any(lanes::less(zero, two.left.eta - lanes::Pair{zb[0], zb[2]}) |
                     lanes::less(zero, two.right.eta - lanes::Pair{zb[1], zb[3]}));
}

// Whether empty(), over the cells of m, holds for none of the cells that hold water or do not lie
// flat: in each cell in turn, its depth or a slope set to a value that is not a zero (the tiniest,
// a negative, not a number). Restores m.
template <class Empty>
bool refusesEveryCellNotEmptyAndFlat(MusclCells& m, Empty empty) {
  for (std::vector<double>* values : {&m.h, &m.sx, &m.sy}) {
    for (std::size_t k = 0; k < 4; ++k) {
      for (const double v : {5e-324, -5e-324, 1e-300, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const double kept = (*values)[k];
        (*values)[k] = v;
        const bool passed = empty();
        (*values)[k] = kept;
        if (passed) return false;
      }
    }
  }
  return true;
}

}  // namespace laneChecks

#endif
