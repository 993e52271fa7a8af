#ifndef MV_FINITE_VOLUME_H
#define MV_FINITE_VOLUME_H

// The finite-volume kernels every flow model shares: the CFL time step, the balance factors,
// the balance, the clean-up and negative-depth handling after it, the drying of cells left at
// or below h_min and the velocity bounds. Plain functions over views: no allocation, no virtual
// call, no text. Edges and terms are visited in a fixed order, since the rounding of the
// results depends on it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvFiniteVolume {

namespace V = mvModelViews;
namespace lanes = mvEdgeSides::lanes;

using mvConstants::eps;
using mvConstants::g;
using mvConstants::half_g;

// A stretch [begin, end) of cells or of edges. The parts of the mesh a step computes are runs in
// ascending order, apart from one another (the whole mesh is one run): a pass over them visits
// what it visits in the order of a pass over the whole, so that every sum adds its terms in the
// same order.
struct Run {
  std::uint64_t begin, end;
};
// The runs of a pass: a vector of them, or a single one held by value.
class Runs {
 public:
  Runs(const std::vector<Run>& v) : first_(v.data()), last_(v.data() + v.size()) {}  // NOLINT: a view
  explicit Runs(Run one) : one_(one), single_(true) {}
  const Run* begin() const { return single_ ? &one_ : first_; }
  const Run* end() const { return single_ ? &one_ + 1 : last_; }

 private:
  const Run* first_ = nullptr;
  const Run* last_ = nullptr;
  Run one_{0, 0};
  bool single_ = false;
};

// The celerity sqrt(g h) of every cell, into `c` (cell-sized), for the first-order sides: once
// per cell rather than once per side of every edge.
inline void cellCelerities(std::uint64_t cell_nb, const std::vector<double>& h, std::vector<double>& c) {
  const double* hc = h.data();
  double* out = c.data();
  for (std::uint64_t i = 0; i < cell_nb; ++i) out[i] = std::sqrt(g * hc[i]);
}

// sqrt(g h) and 1 / max(eps, h) of every cell, for the sides of the internal edges, whose
// velocities then take a product in place of a division per side; with `floored`, the celerity
// of the floored depth, as the second-order sides take it. With `sums`, the cells' Courant sums
// are cleared in the same loop (courantBoundarySums then need not clear them again).
// (Over cells first to last - 1, over the cells of the runs `cells`, or over cells 0 to
// cell_nb - 1.)
template <bool clear_sums>
[[gnu::always_inline]] inline void cellCeleritiesAndInversesOf(std::uint64_t first, std::uint64_t last,
                                                               const std::vector<double>& h, bool floored,
                                                               std::vector<double>& c, std::vector<double>& inv_h,
                                                               double* sums) {
  namespace lanes = mvEdgeSides::lanes;
  const double* hc = h.data();
  double *cel = c.data(), *inv = inv_h.data();
  // two cells at a time in the two lanes of a pair (the same operations on each, correctly rounded
  // alike), the last one alone
  std::uint64_t i = first;
  const lanes::Pair floor = lanes::both(eps), one = lanes::both(1.0), zero = lanes::both(0.0);
  for (const std::uint64_t pairs_end = last > first ? last - 1 : first; i < pairs_end; i += 2) {
    const lanes::Pair d = lanes::load(hc + i), hf = lanes::largest(floor, d);
    lanes::store(cel + i, lanes::root(g * (floored ? hf : d)));
    lanes::store(inv + i, one / hf);
    if (clear_sums) lanes::store(sums + i, zero);
  }
  for (; i < last; ++i) {
    const double hf = std::max(eps, hc[i]);
    cel[i] = std::sqrt(g * (floored ? hf : hc[i]));
    inv[i] = 1.0 / hf;
    if (clear_sums) sums[i] = 0.0;
  }
}
[[gnu::always_inline]] inline void cellCeleritiesAndInverses(std::uint64_t first, std::uint64_t last,
                                                             const std::vector<double>& h, bool floored,
                                                             std::vector<double>& c, std::vector<double>& inv_h,
                                                             double* sums = nullptr) {
  if (sums != nullptr) cellCeleritiesAndInversesOf<true>(first, last, h, floored, c, inv_h, sums);
  else
    cellCeleritiesAndInversesOf<false>(first, last, h, floored, c, inv_h, sums);
}
// (inlined, so that `floored` is a constant of the loop)
[[gnu::always_inline]] inline void cellCeleritiesAndInverses(Runs cells, const std::vector<double>& h, bool floored,
                                                             std::vector<double>& c, std::vector<double>& inv_h,
                                                             double* sums = nullptr) {
  for (const Run& run : cells) cellCeleritiesAndInverses(run.begin, run.end, h, floored, c, inv_h, sums);
}
inline void cellCeleritiesAndInverses(std::uint64_t cell_nb, const std::vector<double>& h, bool floored,
                                      std::vector<double>& c, std::vector<double>& inv_h) {
  cellCeleritiesAndInverses(0, cell_nb, h, floored, c, inv_h);
}

// 1 / max(eps, h) of every cell alone, for a model whose sides need no celerity of the cell (with
// `sums`, clearing the Courant sums as cellCeleritiesAndInverses).
inline void cellInverseDepths(Runs cells, const std::vector<double>& h, std::vector<double>& inv_h,
                              double* sums = nullptr) {
  const double* hc = h.data();
  double* inv = inv_h.data();
  for (const Run& run : cells) {
    if (sums != nullptr) {
      for (std::uint64_t i = run.begin; i < run.end; ++i) {
        inv[i] = 1.0 / std::max(eps, hc[i]);
        sums[i] = 0.0;
      }
    } else {
      for (std::uint64_t i = run.begin; i < run.end; ++i) inv[i] = 1.0 / std::max(eps, hc[i]);
    }
  }
}
inline void cellInverseDepths(std::uint64_t cell_nb, const std::vector<double>& h, std::vector<double>& inv_h) {
  cellInverseDepths(Runs(Run{0, cell_nb}), h, inv_h);
}

// The Courant sums of every cell into `S` (cell-sized): the sum of length x wave speed over the
// edges at which the cell is wet (depth `h` above h_min), the boundary edges first, then the
// internal ones in their order (the sweep of the edge states adds those as it forms them). With
// `cells`, the sums of those cells alone are set (they hold every cell of a boundary edge).
// (`cleared`: the sums of those cells are 0 already, cleared by the pass's loop over its cells.)
inline void courantBoundarySums(const V::Mesh& m, Runs cells, const std::vector<double>& h,
                                const std::vector<double>& bnd_lambda_max, double h_min, std::vector<double>& S,
                                bool cleared = false) {
  if (!cleared)
    for (const Run& run : cells)
      std::fill(S.begin() + static_cast<std::ptrdiff_t>(run.begin), S.begin() + static_cast<std::ptrdiff_t>(run.end),
                0.0);
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    if (h[c] > h_min) S[c] += m.edge_bnd_length[i] * bnd_lambda_max[i];
  }
}
inline void courantBoundarySums(const V::Mesh& m, const std::vector<double>& h,
                                const std::vector<double>& bnd_lambda_max, double h_min, std::vector<double>& S) {
  std::fill(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(m.cell_nb), 0.0);
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    if (h[c] > h_min) S[c] += m.edge_bnd_length[i] * bnd_lambda_max[i];
  }
}
inline void courantSums(const V::Mesh& m, const std::vector<double>& h, const std::vector<double>& bnd_lambda_max,
                        const std::vector<double>& int_lambda_max, double h_min, std::vector<double>& S) {
  courantBoundarySums(m, h, bnd_lambda_max, h_min, S);
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const double p = m.edge_int_length[i] * int_lambda_max[i];
    const std::uint64_t L = m.edge_int_cell_l[i];
    const std::uint64_t R = m.edge_int_cell_r[i];
    if (h[L] > h_min) S[L] += p;
    if (h[R] > h_min) S[R] += p;
  }
}

// CFL step of the Courant sums `S`: the smallest area / sum x cfl, bounded by dt_max. With
// `depth`, the sum of a cell that is not wet (depth not above h_min) is read as 0 (a sweep that
// adds to every cell of its wet pairs leaves sums there, a cell at h_min whose sides it finds
// wet; such a cell takes no term of its edges). When a candidate that becomes the minimum is
// negative, its cell position is returned in `negative_cell` (else cell_nb). With `cells`, over
// those cells alone: a cell left out must hold no water and a sum of 0, whose candidate (area /
// eps x cfl) is no shorter than dt_max.
template <bool wet_only>
double stepOfCourantSumsOf(const V::Mesh& m, Runs cells, const double* depth, double h_min, double cfl_max,
                           double dt_max, const std::vector<double>& S, std::uint64_t& negative_cell) {
  const std::uint64_t cell_nb = m.cell_nb;
  namespace lanes = mvEdgeSides::lanes;
  const double *area = m.cell_area.data(), *sum = S.data();
  double dt = dt_max;
  negative_cell = cell_nb;
  const lanes::Pair floor = lanes::both(eps), wet = lanes::both(h_min);
  for (const Run& run : cells) {
    // two cells at a time in the two lanes of a pair while neither is below the step so far (the
    // same quotients); a pair with one that is goes cell after cell
    std::uint64_t c = run.begin;
    // (the step so far in both lanes, set again where it changes)
    lanes::Pair dt_pair = lanes::both(dt);
    for (const std::uint64_t pairs_end = run.end > c ? run.end - 1 : c; c < pairs_end; c += 2) {
      lanes::Pair s = lanes::load(sum + c);
      // (+0 in a lane whose cell is not wet)
      if (wet_only)
        s = reinterpret_cast<lanes::Pair>(lanes::less(wet, lanes::load(depth + c)) & reinterpret_cast<lanes::Mask>(s));
      const lanes::Pair cand = lanes::load(area + c) / lanes::largest(floor, s) * cfl_max;
      if (!lanes::any(lanes::less(cand, dt_pair))) continue;
      for (int k = 0; k < 2; ++k) {
        if (cand[k] < dt) {
          dt = cand[k];
          if (cand[k] < 0.0 && negative_cell == cell_nb) negative_cell = c + k;
        }
      }
      dt_pair = lanes::both(dt);
    }
    for (; c < run.end; ++c) {
      const double cand = area[c] / std::max(eps, !wet_only || depth[c] > h_min ? sum[c] : 0.0) * cfl_max;
      if (cand < dt) {
        dt = cand;
        if (cand < 0.0 && negative_cell == cell_nb) negative_cell = c;
      }
    }
  }
  return dt;
}
inline double stepOfCourantSums(const V::Mesh& m, Runs cells, const std::vector<double>* depth, double h_min,
                                double cfl_max, double dt_max, const std::vector<double>& S,
                                std::uint64_t& negative_cell) {
  if (depth != nullptr)
    return stepOfCourantSumsOf<true>(m, cells, depth->data(), h_min, cfl_max, dt_max, S, negative_cell);
  return stepOfCourantSumsOf<false>(m, cells, nullptr, h_min, cfl_max, dt_max, S, negative_cell);
}
inline double stepOfCourantSums(const V::Mesh& m, const std::vector<double>* depth, double h_min, double cfl_max,
                                double dt_max, const std::vector<double>& S, std::uint64_t& negative_cell) {
  return stepOfCourantSums(m, Runs(Run{0, m.cell_nb}), depth, h_min, cfl_max, dt_max, S, negative_cell);
}

// CFL step: the smallest area / (sum of length x wave speed over the edges at which the cell is
// wet) x cfl, bounded by dt_max. `S` is a cell-sized work vector. When a candidate that becomes
// the minimum is negative, its cell position is returned in `negative_cell` (else cell_nb).
inline double cflTimeStep(const V::Mesh& m, const std::vector<double>& h, const std::vector<double>& bnd_lambda_max,
                          const std::vector<double>& int_lambda_max, double h_min, double cfl_max, double dt_max,
                          std::vector<double>& S, std::uint64_t& negative_cell) {
  courantSums(m, h, bnd_lambda_max, int_lambda_max, h_min, S);
  return stepOfCourantSums(m, nullptr, h_min, cfl_max, dt_max, S, negative_cell);
}

// Speed at which water that a boundary condition lets in runs into a dry cell: the celerity of
// the prescribed depth ("h", "z" above the cell bottom) or twice the critical celerity of a
// prescribed inflow ("q" or "phiWq" > 0, the speed its boundary flux uses). 0 where nothing
// enters.
inline double dryInflowSpeed(mvBcKind kind, double value, double zb) {
  assumeBcKind(kind);
  switch (kind) {
    case bcH:
      return value > 0.0 ? std::sqrt(g * value) : 0.0;
    case bcZ:
      return value > zb ? std::sqrt(g * (value - zb)) : 0.0;
    case bcQ:
    case bcPhiWq:
      return value > 0.0 ? 2.0 * std::cbrt(g * value) : 0.0;
    // no bound: a Froude number and a rating curve take water out of their cell; the models
    // refuse the other types
    case bcFr:
    case bcInterp:
    case bcPowerLaw:
    case bcRc1:
    case bcRc2:
    case bcUnknown:
      return 0.0;
  }
  return 0.0;
}

// A dry cell sets no Courant limit of its own, so over a dry mesh the step is dt_max and a
// boundary would pour the inflow of that whole step into its cell at once. Each dry cell that a
// boundary fills bounds the step by cfl over the sum, over its inflow edges, of the edge's
// balance factor (length over area, and porosity) times the entering speed: within the step the
// cell fills to about cfl times the prescribed depth. `S` is a cell-sized work vector (its entries
// of the dry cells of boundary edges are set to 0, before and after).
inline double dryInflowTimeStep(const V::Mesh& m, const std::vector<double>& h, double h_min,
                                const std::vector<double>& bnd_fact_1_F1, const std::vector<double>& speed,
                                double cfl_max, double dt, std::vector<double>& S) {
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    if (!(h[c] > h_min)) S[c] = 0.0;
  }
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    if (!(h[c] > h_min)) S[c] += std::fabs(bnd_fact_1_F1[i]) * speed[i];
  }
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    if (h[c] > h_min) continue;
    if (S[c] > 0.0) dt = std::min(dt, cfl_max / S[c]);
    S[c] = 0.0;
  }
  return dt;
}

// A boundary takes no more water out of its cell in a step than the cell holds at the step's
// start: where the outflows of a cell's boundary edges over the step dt would take more than its
// depth `h` (the storage of the models that keep one), their fluxes are scaled down to take
// exactly that, as the flux correction scales them. What the boundary series then report is
// what left. `S` is a cell-sized work vector (its entries at boundary cells are overwritten).
inline void limitBoundaryOutflows(const V::Mesh& m, const std::vector<double>& h,
                                  const std::vector<double>& bnd_fact_1_F1, double dt, const V::BoundaryFluxes& flux,
                                  std::vector<double>& S) {
  const std::uint64_t edges = m.edge_bnd_nb;
  for (std::uint64_t i = 0; i < edges; ++i) S[m.edge_bnd_cell[i]] = 0.0;
  for (std::uint64_t i = 0; i < edges; ++i)
    if (flux.F1[i] < 0.0) S[m.edge_bnd_cell[i]] -= std::fabs(bnd_fact_1_F1[i]) * flux.F1[i] * dt;
  for (std::uint64_t i = 0; i < edges; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    const double taken = S[c];
    if (flux.F1[i] < 0.0 && taken > h[c]) {
      const double ratio = std::max(0.0, h[c]) / taken;
      flux.F1[i] *= ratio;
      flux.F2[i] *= ratio;
      flux.F3[i] *= ratio;
      flux.S2[i] *= ratio;
    }
  }
}

// Edge length over cell area (and porosity): the base factor of one side.
inline double sideFactor(double length, std::uint64_t c, const std::vector<double>& cell_area,
                         const V::Porosity& porosity) {
  if (porosity.phi == nullptr) return length / cell_area[c];
  const double phi = (*porosity.phi)[c];
  return phi > porosity.phi_min ? length / cell_area[c] / phi : 0.0;
}

// Balance factors of every edge, computed once per run.
inline void edgeFactors(const V::Mesh& m, const V::Porosity& porosity, V::BalanceFactors f) {
  f.bnd.fact_1_F1.assign(m.edge_bnd_nb, 0.0);
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i)
    f.bnd.fact_1_F1[i] = sideFactor(m.edge_bnd_length[i], m.edge_bnd_cell[i], m.cell_area, porosity);
  f.in.fact_1_F1_L.assign(m.edge_int_nb, 0.0);
  f.in.fact_1_F1_R.assign(m.edge_int_nb, 0.0);
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    f.in.fact_1_F1_L[i] = -sideFactor(m.edge_int_length[i], m.edge_int_cell_l[i], m.cell_area, porosity);
    f.in.fact_1_F1_R[i] = sideFactor(m.edge_int_length[i], m.edge_int_cell_r[i], m.cell_area, porosity);
  }
}

// The products of the side factors (set by edgeFactors in t's fact_1_F1, fact_1_F1_L and
// fact_1_F1_R) with the edge normals, for the log tables: each is the product the balance forms.
inline void edgeFactorTable(const V::Mesh& m, V::FactorTable t) {
  const V::BoundaryFactorTable& b = t.bnd;
  for (std::vector<double>* v : {&b.fact_2_F2, &b.fact_2_F3, &b.fact_2_S2, &b.fact_3_F2, &b.fact_3_F3, &b.fact_3_S2})
    v->assign(m.edge_bnd_nb, 0.0);
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const double e = b.fact_1_F1[i];
    const double nx = m.edge_bnd_norm_x[i];
    const double ny = m.edge_bnd_norm_y[i];
    b.fact_2_F2[i] = e * nx;
    b.fact_2_F3[i] = -e * ny;
    b.fact_2_S2[i] = e * nx;
    b.fact_3_F2[i] = e * ny;
    b.fact_3_F3[i] = e * nx;
    b.fact_3_S2[i] = e * ny;
  }
  const V::InternalFactorTable& n = t.in;
  for (std::vector<double>* v :
       {&n.fact_2_F2_L, &n.fact_2_F2_R, &n.fact_2_F3_L, &n.fact_2_F3_R, &n.fact_2_S2_L, &n.fact_2_S2_R, &n.fact_3_F2_L,
        &n.fact_3_F2_R, &n.fact_3_F3_L, &n.fact_3_F3_R, &n.fact_3_S2_L, &n.fact_3_S2_R})
    v->assign(m.edge_int_nb, 0.0);
  for (std::uint64_t i = 0; i < m.edge_int_nb; ++i) {
    const double eL = -n.fact_1_F1_L[i];
    const double eR = n.fact_1_F1_R[i];
    const double nx = m.edge_int_norm_x[i];
    const double ny = m.edge_int_norm_y[i];
    n.fact_2_F2_L[i] = -eL * nx;
    n.fact_2_F2_R[i] = eR * nx;
    n.fact_2_F3_L[i] = eL * ny;
    n.fact_2_F3_R[i] = -eR * ny;
    n.fact_2_S2_L[i] = eL * nx;
    n.fact_2_S2_R[i] = eR * nx;
    n.fact_3_F2_L[i] = -eL * ny;
    n.fact_3_F2_R[i] = eR * ny;
    n.fact_3_F3_L[i] = -eL * nx;
    n.fact_3_F3_R[i] = eR * nx;
    n.fact_3_S2_L[i] = eL * ny;
    n.fact_3_S2_R[i] = eR * ny;
  }
}

// What one side of an edge adds to its cell over dt (dh, dq, dr): `e` is the side factor with
// the sign of the balance (fact_1_F1, fact_1_F1_L or fact_1_F1_R), `es` the factor of the side's
// source term S2 (e, but -e on the left side of an internal edge), (nx, ny) the edge normal. The
// products of the factors with the normal are formed as edgeFactorTable forms them (the same
// operations in the same order): reading two factors and the normal per edge costs less than
// reading fourteen stored products.
inline void sideIncrement(double e, double es, double nx, double ny, double F1, double F2, double F3, double S2,
                          double dt, double& dh, double& dq, double& dr) {
  dh = e * F1 * dt;
  dq = (e * nx * F2 + es * nx * S2 + -e * ny * F3) * dt;
  dr = (e * ny * F2 + es * ny * S2 + e * nx * F3) * dt;
}

// Two doubles in one register (the compilers' vector extension), for the two sides of an edge.
using Pair = double __attribute__((vector_size(16)));

// A value below 1e-16 in magnitude after the balance is 0.
inline double clearRoundOff(double v) { return std::fabs(v) < eps ? 0.0 : v; }

// The internal edges of a grid of quadrilaterals come, row after row, in pairs: the edge between
// a cell and the cell below it, then the edge between the cell and the one before it in its row.
// A run is `pairs` such pairs from edge `first`: pair k is edge first + 2k, of left cell below + k
// and right cell cell + k, then edge first + 2k + 1, of left cell cell + k - 1 and the same right
// cell; the cells below lie apart from the row's cells cell - 1 .. cell + pairs - 1.
// `uniform`: each of a pair's two edges has the same normal and side factors all along the run (a
// grid of equal squares; markUniformRuns), which the balance then reads once; `mirrored` besides:
// each edge's right factor is its left one negated (cells of equal areas), so that the right
// side's terms of the flux across the edge are the left side's negated (a product changes sign
// exactly with one of its factors) and the balance forms them once.
struct EdgeRun {
  std::uint64_t first, pairs, below, cell;
  bool uniform = false;
  bool mirrored = false;
  // each cell below takes its last term of the balance at the run's pair (markClosingRuns)
  bool closes_below = false;
};

// The runs of the internal edges (cell_l, cell_r: the left and right cell of each edge), in the
// order of the edges, each of at least `min_pairs` pairs.
inline std::vector<EdgeRun> findEdgeRuns(const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                                         std::uint64_t min_pairs = 4) {
  std::vector<EdgeRun> runs;
  const std::uint64_t edges = std::min(cell_l.size(), cell_r.size());
  std::uint64_t i = 0;
  while (i + 1 < edges) {
    const std::uint64_t below = cell_l[i], cell = cell_r[i];
    std::uint64_t n = 0;
    for (std::uint64_t e = i; e + 1 < edges; e += 2, ++n) {
      const std::uint64_t row = cell + n;
      if (cell_l[e] != below + n || cell_r[e] != row || cell_r[e + 1] != row ||
          static_cast<std::uint64_t>(cell_l[e + 1]) + 1 != row)
        break;
    }
    // the cells below and the row's cells apart (a run of a row two cells long meets them)
    if (below + 1 < cell) n = std::min(n, cell - 1 - below);
    else if (below >= cell)
      n = std::min(n, below - cell);
    else
      n = 0;
    if (n >= min_pairs && n > 0) {
      runs.push_back({i, n, below, cell});
      i += 2 * n;
    } else {
      ++i;
    }
  }
  return runs;
}

// Marks the runs along which the normals and side factors of the first edges of the pairs are all
// the same (to the bit), and those of the second edges too: the edge factors are set.
inline void markUniformRuns(std::vector<EdgeRun>& runs, const V::Mesh& m, const V::InternalFactors& f) {
  const std::vector<double>* arrays[] = {&m.edge_int_norm_x, &m.edge_int_norm_y, &f.fact_1_F1_L, &f.fact_1_F1_R};
  for (EdgeRun& run : runs) {
    run.uniform = true;
    for (const std::vector<double>* v : arrays) {
      const double* pair = v->data() + run.first;
      for (std::uint64_t k = 1; k < run.pairs && run.uniform; ++k)
        run.uniform = std::memcmp(pair, pair + 2 * k, 2 * sizeof(double)) == 0;
    }
    run.mirrored = run.uniform;
    for (std::uint64_t k = 0; k < 2 && run.mirrored; ++k) {
      const double negated = -f.fact_1_F1_L[run.first + k];
      run.mirrored = std::memcmp(&negated, &f.fact_1_F1_R[run.first + k], sizeof(double)) == 0;
    }
  }
}

// What the sides of internal edges i0 .. i1 - 1 add to their cells over dt, edge after edge.
inline void balanceEdges(const V::Mesh& m, const V::InternalFluxes& flux, const V::InternalFactors& f, double dt,
                         double* h, double* q, double* r, std::uint64_t i0, std::uint64_t i1) {
  for (std::uint64_t i = i0; i < i1; ++i) {
    const std::uint64_t L = m.edge_int_cell_l[i];
    const std::uint64_t R = m.edge_int_cell_r[i];
    const double f1 = flux.F1[i], f2 = flux.F2[i], f3 = flux.F3[i], sl = flux.S2_L[i], sr = flux.S2_R[i];
    const double eL = f.fact_1_F1_L[i];
    const double eR = f.fact_1_F1_R[i];
    const double nx = m.edge_int_norm_x[i], ny = m.edge_int_norm_y[i];
    // sideIncrement of the left side (factor eL, source factor -eL) and of the right one (eR, eR),
    // formed side by side in the two lanes of a pair: each lane does the same operations in the
    // same order, so each side's terms are those of sideIncrement to the last bit
    const Pair e = {eL, eR}, es = {-eL, eR}, s2 = {sl, sr};
    const Pair dh2 = e * f1 * dt;
    const Pair dq2 = (e * nx * f2 + es * nx * s2 + -e * ny * f3) * dt;
    const Pair dr2 = (e * ny * f2 + es * ny * s2 + e * nx * f3) * dt;
    h[L] += dh2[0];
    h[R] += dh2[1];
    q[L] += dq2[0];
    q[R] += dq2[1];
    r[L] += dr2[0];
    r[R] += dr2[1];
  }
}

// A balance of runs that leaves the cells below as they come (balanceRun's closer).
struct NoCloser {};

// balanceEdges over a run: the two edges of a pair in the two lanes (their arrays read two at a
// time, each lane the operations of sideIncrement; along a `uniform` run, the factors and normals
// of its first pair), the cells' places counted, not read. The row's cell of a pair takes the right
// sides of both its edges and the left side of the next pair's second edge in registers, in that
// order (the order of the edges), and is written once; each cell below takes its one term as the
// edge loop gives it, or, with a `closer` (a run whose cells below take their last term there,
// closes_below), two pairs at a time: (*closer)(h, q, r, c, hc, qc, rc) gets cells c and c + 1 below
// with their last terms added, in the two lanes, and stores them.
template <bool uniform, bool mirrored = false, class Closer = NoCloser>
[[gnu::always_inline]] inline void balanceRun(const EdgeRun& run, const V::Mesh& m, const V::InternalFluxes& flux,
                                              const V::InternalFactors& f, double dt, double* h, double* q, double* r,
                                              Closer* closer = nullptr) {
  const double *F1 = flux.F1.data(), *F2 = flux.F2.data(), *F3 = flux.F3.data(), *SL = flux.S2_L.data(),
               *SR = flux.S2_R.data(), *fL = f.fact_1_F1_L.data(), *fR = f.fact_1_F1_R.data(),
               *NX = m.edge_int_norm_x.data(), *NY = m.edge_int_norm_y.data();
  const auto load = [](const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  // a uniform run's factors and normals, read once (the products formed of them once too)
  const Pair eL0 = load(fL + run.first), eR0 = load(fR + run.first), nx0 = load(NX + run.first),
             ny0 = load(NY + run.first);
  // the cell before the row's first: its terms so far
  std::uint64_t c = run.cell - 1;
  double hc = h[c], qc = q[c], rc = r[c];
  std::uint64_t below = run.below;
  const std::uint64_t end = run.first + 2 * run.pairs;
  // The pair of edges i, i + 1: the row's cells take their terms; returns the left sides' terms
  // (lane 0: the cell below's).
  struct LeftTerms {
    Pair h, q, r;
  };
  const auto pair = [&](std::uint64_t i) __attribute__((always_inline)) {
    const Pair f1 = load(F1 + i), f2 = load(F2 + i), f3 = load(F3 + i), sl = load(SL + i), sr = load(SR + i);
    const Pair eL = uniform ? eL0 : load(fL + i), eR = uniform ? eR0 : load(fR + i), nx = uniform ? nx0 : load(NX + i),
               ny = uniform ? ny0 : load(NY + i);
    const Pair esL = -eL;
    const Pair dhL = eL * f1 * dt;
    Pair dqL, dqR, drL, drR;
    if constexpr (mirrored) {
      // eR = -eL: (eR nx) f2 = -((eL nx) f2), ((-eR) ny) f3 = -(((-eL) ny) f3), and so on; a sum
      // with a negated term is the difference (x + -y is x - y), so the right side's terms are
      // those of the edge loop to the last bit
      const Pair q2 = eL * nx * f2, q3 = -eL * ny * f3, r2 = eL * ny * f2, r3 = eL * nx * f3;
      dqL = (q2 + esL * nx * sl + q3) * dt;
      dqR = (eR * nx * sr - q2 - q3) * dt;
      drL = (r2 + esL * ny * sl + r3) * dt;
      drR = (eR * ny * sr - r2 - r3) * dt;
    } else {
      dqL = (eL * nx * f2 + esL * nx * sl + -eL * ny * f3) * dt;
      dqR = (eR * nx * f2 + eR * nx * sr + -eR * ny * f3) * dt;
      drL = (eL * ny * f2 + esL * ny * sl + eL * nx * f3) * dt;
      drR = (eR * ny * f2 + eR * ny * sr + eR * nx * f3) * dt;
    }
    // the second edge's left side ends the cell before this one
    h[c] = hc + dhL[1];
    q[c] = qc + dqL[1];
    r[c] = rc + drL[1];
    ++c;
    if constexpr (mirrored) {
      // (eR f1) dt = -((eL f1) dt)
      hc = h[c] - dhL[0] - dhL[1];
    } else {
      const Pair dhR = eR * f1 * dt;
      hc = h[c] + dhR[0] + dhR[1];
    }
    qc = q[c] + dqR[0] + dqR[1];
    rc = r[c] + drR[0] + drR[1];
    return LeftTerms{dhL, dqL, drL};
  };
  std::uint64_t i = run.first;
  if constexpr (!std::is_same<Closer, NoCloser>::value) {
    // two pairs, two cells below, at a time (i + 2 < end)
    for (const std::uint64_t last = end - 2; i < last; i += 4, below += 2) {
      const LeftTerms a = pair(i), b = pair(i + 2);
      (*closer)(h, q, r, below, load(h + below) + Pair{a.h[0], b.h[0]}, load(q + below) + Pair{a.q[0], b.q[0]},
                load(r + below) + Pair{a.r[0], b.r[0]});
    }
  }
  for (; i < end; i += 2, ++below) {
    const LeftTerms a = pair(i);
    // the first edge's left side to the cell below
    h[below] += a.h[0];
    q[below] += a.q[0];
    r[below] += a.r[0];
  }
  h[c] = hc;
  q[c] = qc;
  r[c] = rc;
}

// The boundary edges' share of a balance, edge after edge (every balance starts with it).
inline void balanceBoundaryEdges(const V::Mesh& m, const V::Fluxes& flux, const V::BalanceFactors& f, double dt,
                                 std::vector<double>& h, std::vector<double>& q, std::vector<double>& r) {
  double dh, dq, dr;
  for (std::uint64_t i = 0; i < m.edge_bnd_nb; ++i) {
    const std::uint64_t c = m.edge_bnd_cell[i];
    const double e = f.bnd.fact_1_F1[i];
    sideIncrement(e, e, m.edge_bnd_norm_x[i], m.edge_bnd_norm_y[i], flux.bnd.F1[i], flux.bnd.F2[i], flux.bnd.F3[i],
                  flux.bnd.S2[i], dt, dh, dq, dr);
    h[c] += dh;
    q[c] += dq;
    r[c] += dr;
  }
}

// Applies the fluxes of a step of length dt to the cells: boundary edges, then internal edges
// (both cells of each; over the edge runs `runs`, findEdgeRuns', with the same terms in the same
// order), then the values below 1e-16 in magnitude become 0 (unless `clear_round_off` is false:
// the pass that follows clears them, closeCells).
inline void balance(const V::Mesh& m, const V::Fluxes& flux, const V::BalanceFactors& f, double dt, V::CellState s,
                    bool clear_round_off = true, const std::vector<EdgeRun>& runs = {}) {
  std::vector<double>& h = s.h;
  std::vector<double>& q = s.q;
  std::vector<double>& r = s.r;
  balanceBoundaryEdges(m, flux, f, dt, h, q, r);
  std::uint64_t i = 0;
  for (const EdgeRun& run : runs) {
    balanceEdges(m, flux.in, f.in, dt, h.data(), q.data(), r.data(), i, run.first);
    if (run.mirrored) balanceRun<true, true>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
    else if (run.uniform)
      balanceRun<true>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
    else
      balanceRun<false>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
    i = run.first + 2 * run.pairs;
  }
  balanceEdges(m, flux.in, f.in, dt, h.data(), q.data(), r.data(), i, m.edge_int_nb);
  if (!clear_round_off) return;
  for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
    h[c] = clearRoundOff(h[c]);
    q[c] = clearRoundOff(q[c]);
    r[c] = clearRoundOff(r[c]);
  }
}

// The balance of the parts of the mesh a step computes: the boundary edges, the internal edges
// of the runs `edges` in their order (the whole pairs of findEdgeRuns' `runs` within them as
// balance takes those runs, the others edge after edge), and the clearing of the cells of the
// runs `cells`. An edge left out passes nothing and touches no cell that holds water, and a cell
// left out holds none: every cell ends as balance leaves it.
inline void balanceParts(const V::Mesh& m, const V::Fluxes& flux, const V::BalanceFactors& f, double dt, V::CellState s,
                         bool clear_round_off, Runs cells, Runs edges, const std::vector<EdgeRun>& runs = {}) {
  std::vector<double>& h = s.h;
  std::vector<double>& q = s.q;
  std::vector<double>& r = s.r;
  balanceBoundaryEdges(m, flux, f, dt, h, q, r);
  auto grid = runs.begin();
  for (const Run& part : edges) {
    std::uint64_t i = part.begin;
    while (grid != runs.end() && grid->first + 2 * grid->pairs <= i) ++grid;
    for (auto run = grid; run != runs.end() && run->first < part.end; ++run) {
      // the pairs k0 .. k1 - 1 of the run that lie within the part (a stretch of a run is a run)
      const std::uint64_t k0 = i > run->first ? (i - run->first + 1) / 2 : 0;
      const std::uint64_t k1 = (std::min(run->first + 2 * run->pairs, part.end) - run->first) / 2;
      if (k1 <= k0) continue;
      const EdgeRun sub{run->first + 2 * k0, k1 - k0, run->below + k0, run->cell + k0, run->uniform, run->mirrored};
      balanceEdges(m, flux.in, f.in, dt, h.data(), q.data(), r.data(), i, sub.first);
      if (sub.mirrored) balanceRun<true, true>(sub, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
      else if (sub.uniform)
        balanceRun<true>(sub, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
      else
        balanceRun<false>(sub, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
      i = sub.first + 2 * sub.pairs;
    }
    balanceEdges(m, flux.in, f.in, dt, h.data(), q.data(), r.data(), i, part.end);
  }
  if (!clear_round_off) return;
  for (const Run& run : cells)
    for (std::uint64_t c = run.begin; c < run.end; ++c) {
      h[c] = clearRoundOff(h[c]);
      q[c] = clearRoundOff(q[c]);
      r[c] = clearRoundOff(r[c]);
    }
}

// The balance of the listed cells alone, from the states they hold (the kept states, for a
// correction that balances the step again): each cell receives the terms of its edges in the
// order the whole balance adds them (its boundary edges, then its internal edges, ascending as
// the per-cell lists hold them), so that it ends bit for bit as the whole balance would leave it.
inline void balanceCells(const V::Mesh& m, const V::Fluxes& flux, const V::BalanceFactors& f, double dt, V::CellState s,
                         const std::vector<mvIndex>& cells) {
  double dh, dq, dr;
  for (const mvIndex c : cells) {
    double h = s.h[c], q = s.q[c], r = s.r[c];
    for (std::uint64_t k = m.cell_edges_bnd_offset[c]; k < m.cell_edges_bnd_offset[c + 1]; ++k) {
      const std::uint64_t i = m.cell_edges_bnd[k];
      const double e = f.bnd.fact_1_F1[i];
      sideIncrement(e, e, m.edge_bnd_norm_x[i], m.edge_bnd_norm_y[i], flux.bnd.F1[i], flux.bnd.F2[i], flux.bnd.F3[i],
                    flux.bnd.S2[i], dt, dh, dq, dr);
      h += dh;
      q += dq;
      r += dr;
    }
    for (std::uint64_t k = m.cell_edges_int_offset[c]; k < m.cell_edges_int_offset[c + 1]; ++k) {
      const std::uint64_t i = m.cell_edges_int[k];
      const double f1 = flux.in.F1[i], f2 = flux.in.F2[i], f3 = flux.in.F3[i];
      const double nx = m.edge_int_norm_x[i], ny = m.edge_int_norm_y[i];
      if (m.edge_int_cell_l[i] == c) {
        const double eL = f.in.fact_1_F1_L[i];
        sideIncrement(eL, -eL, nx, ny, f1, f2, f3, flux.in.S2_L[i], dt, dh, dq, dr);
      } else {
        const double eR = f.in.fact_1_F1_R[i];
        sideIncrement(eR, eR, nx, ny, f1, f2, f3, flux.in.S2_R[i], dt, dh, dq, dr);
      }
      h += dh;
      q += dq;
      r += dr;
    }
    s.h[c] = clearRoundOff(h);
    s.q[c] = clearRoundOff(q);
    s.r[c] = clearRoundOff(r);
  }
}

// First cell with a negative depth, or cell_nb.
inline std::uint64_t firstNegativeDepth(std::uint64_t cell_nb, const std::vector<double>& h) {
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    if (h[c] < 0.0) return c;
  return cell_nb;
}

// The speed bound of the thin cells, those at or below h_min that hold water. A thin cell keeps
// the discharge the step gave it: emptied at every step, the water running into a dry cell lost
// its momentum until the cell passed h_min, and a front over dry land fell behind the one of a
// smaller h_min (Ritter's dam break on 1.25 m squares after 60 s: 24 m behind at h_min 1e-3
// against 1e-5). Its speed is bounded by that of the fastest wet water of the last pass over the
// cells, |u| of the fastest wet cell plus sqrt(g h) of the deepest, since a thin cell's water came
// from wet cells: unbounded, the velocity q/h of a film grows as it thins, and its wave speed
// pulls the time step down until the run collapses. Every pass forms the bound of the next (a
// pass that formed it only after one that met a thin cell gave the first two passes to meet
// thin cells a bound of long before, or 0); before the first pass it is 0 and a thin cell holds
// no discharge.
struct ThinCellSpeed {
  double bound = 0.0;  // m/s, for the thin cells of the next pass
};

// One pass over the cells under a ThinCellSpeed, its sums held apart from the members (in
// registers: a member would be stored and read back around every write of a cell).
class ThinCellPass {
 public:
  explicit ThinCellPass(const ThinCellSpeed& s) : bound_(s.bound) {}

  // The discharge (q, r) of a cell of depth h >= 0 after the clipping: a wet cell's (above h_min)
  // counts toward the next bound, a thin cell's is scaled onto the bound, and an empty cell
  // holds none.
  void cell(double h, double h_min, double& q, double& r) {
    if (h > h_min) {
      wet((q * q + r * r) / (h * h), h);
      return;
    }
    if (!(h > 0.0)) {
      q = 0.0;
      r = 0.0;
      return;
    }
    const double most = bound_ * h;
    const double s2 = q * q + r * r;
    if (!(s2 > most * most)) return;
    // rare: a thin cell faster than the bound (or any discharge under a bound of 0)
    const double k = most > 0.0 ? most / std::sqrt(s2) : 0.0;
    q *= k;
    r *= k;
  }
  // A wet cell of squared speed speed_sq and depth h (or the largest of several), toward the
  // next bound.
  void wet(double speed_sq, double h) {
    speed_sq_ = std::max(speed_sq_, speed_sq);
    depth_ = std::max(depth_, h);
  }

  // Ends the pass: the next bound.
  void end(ThinCellSpeed& s) const { s.bound = std::sqrt(speed_sq_) + std::sqrt(g * depth_); }

 private:
  double bound_;
  double speed_sq_ = 0.0, depth_ = 0.0;
};

// The thin cells' discharges over every cell (ThinCellPass), as a pass that clips nothing.
// The passes over cells below take the runs of the cells they visit (`cells`): a cell left out
// holds no water, which none of them would change.
inline void boundThinCellDischarges(Runs cells, V::CellState s, double h_min, ThinCellSpeed& thin) {
  ThinCellPass pass(thin);
  double *h = s.h.data(), *q = s.q.data(), *r = s.r.data();
  for (const Run& run : cells)
    for (std::uint64_t c = run.begin; c < run.end; ++c) pass.cell(h[c], h_min, q[c], r[c]);
  pass.end(thin);
}
inline void boundThinCellDischarges(std::uint64_t cell_nb, V::CellState s, double h_min, ThinCellSpeed& thin) {
  boundThinCellDischarges(Runs(Run{0, cell_nb}), s, h_min, thin);
}

// Water that setting the depth h < 0 of cell c to 0 makes (m3): -h times the cell's plan area
// and porosity (`phi` null: 1).
inline double clippedWater(double h, std::uint64_t c, const std::vector<double>& cell_area, const double* phi) {
  return -h * cell_area[c] * (phi != nullptr ? phi[c] : 1.0);
}

// The same in one pass with the clipping: a negative depth is emptied (0), and the thin cells'
// discharges are bounded (ThinCellPass). Returns the water the clipping made (m3).
inline double clipNegativeDepthsAndDryCells(Runs cells, V::CellState s, double h_min,
                                            const std::vector<double>& cell_area, const double* phi,
                                            ThinCellSpeed& thin) {
  namespace lanes = mvEdgeSides::lanes;
  double *h = s.h.data(), *q = s.q.data(), *r = s.r.data();
  double made = 0.0;
  ThinCellPass pass(thin);
  const auto cell = [&](std::uint64_t c) {
    if (h[c] < 0.0) {
      made += clippedWater(h[c], c, cell_area, phi);
      h[c] = 0.0;
    }
    pass.cell(h[c], h_min, q[c], r[c]);
  };
  // Two cells at a time, in the two lanes of a pair, while both are wet (above h_min and 0): then
  // nothing is clipped or bounded, and each lane keeps the largest squared speed and depth toward
  // the thin cells' next bound (the same largest values). Two cells of which one is not go one
  // after the other.
  const lanes::Pair wet = lanes::both(std::max(h_min, 0.0)), zero = lanes::both(0.0);
  lanes::Pair fastest_sq = zero, deepest = zero;
  for (const Run& run : cells) {
    std::uint64_t c = run.begin;
    for (; c + 1 < run.end; c += 2) {
      const lanes::Pair hc = lanes::load(h + c);
      if (!lanes::all(lanes::less(wet, hc))) {
        cell(c);
        cell(c + 1);
        continue;
      }
      const lanes::Pair qc = lanes::load(q + c), rc = lanes::load(r + c);
      fastest_sq = lanes::largest(fastest_sq, (qc * qc + rc * rc) / (hc * hc));
      deepest = lanes::largest(deepest, hc);
    }
    for (; c < run.end; ++c) cell(c);
  }
  pass.wet(fastest_sq[0], deepest[0]);
  pass.wet(fastest_sq[1], deepest[1]);
  pass.end(thin);
  return made;
}
inline double clipNegativeDepthsAndDryCells(std::uint64_t cell_nb, V::CellState s, double h_min,
                                            const std::vector<double>& cell_area, const double* phi,
                                            ThinCellSpeed& thin) {
  return clipNegativeDepthsAndDryCells(Runs(Run{0, cell_nb}), s, h_min, cell_area, phi, thin);
}

// What the velocity bounds changed over a run, for the warning at its end: a bounded speed is
// no computed one, and a result map would show it as if it were.
struct VelocityBoundTally {
  // per cell, a bit: scaled at least once (sized at set-up, sizeFor, for cell_nb cells)
  std::vector<std::uint64_t> cell_bounded;
  std::uint64_t cell_nb = 0;
  // per cell: the fastest speed scaled down (m/s) and the depth it had then; sized for cell_nb
  // cells when the bounds first act, so that a run they never touch holds no such tables
  std::vector<double> cell_speed, cell_depth;
  std::uint64_t cells = 0;       // cells scaled at least once
  std::uint64_t steps = 0;       // steps in which any cell was scaled
  double fastest = 0.0;          // the fastest speed scaled down (m/s) ...
  double fastest_bounded = 0.0;  // ... what it became
  std::uint64_t fastest_cell = 0;
  void sizeFor(std::uint64_t count) {
    cell_nb = count;
    cell_bounded.assign((count + 63) / 64, 0);
  }
  bool bounded(std::uint64_t i) const { return (cell_bounded[i / 64] >> (i % 64) & 1) != 0; }
};

// The Froude and speed bounds of the discharges of the cells deeper than `h_wet`, and their
// squares with a margin, formed once per pass.
struct VelocityBounds {
  double h_wet, fr_max, v_max, froude_sq, speed_sq;
  VelocityBounds(double h_min, double fr, double v)
      : h_wet(h_min), fr_max(fr), v_max(v), froude_sq(g * fr * fr * (1.0 - 1e-12)), speed_sq(v * v * (1.0 - 1e-12)) {}
};

// The part of boundVelocity past the test of the squares (rare: kept out of the loops).
[[gnu::noinline]] inline bool scaleVelocity(std::uint64_t i, double hi, double& q, double& r, double s2,
                                            const VelocityBounds& b, VelocityBoundTally& tally) {
  const double sn = std::sqrt(s2);
  const double kf = sn / std::sqrt(g * hi) / hi / b.fr_max;
  const double kv = sn / (hi * b.v_max);
  const double k = kf > kv ? kf : kv;
  if (!(k > 1.0)) return false;
  q = q / k;
  r = r / k;
  if (!tally.bounded(i)) {
    tally.cell_bounded[i / 64] |= std::uint64_t(1) << (i % 64);
    ++tally.cells;
  }
  const double speed = sn / hi;
  if (speed > tally.fastest) {
    tally.fastest = speed;
    tally.fastest_bounded = speed / k;
    tally.fastest_cell = i;
  }
  if (tally.cell_speed.size() != tally.cell_nb) {
    tally.cell_speed.assign(tally.cell_nb, 0.0);
    tally.cell_depth.assign(tally.cell_nb, 0.0);
  }
  if (speed > tally.cell_speed[i]) {
    tally.cell_speed[i] = speed;
    tally.cell_depth[i] = hi;
  }
  return true;
}

// Scales the discharges (q, r) of cell i of depth hi, when it is wet and exceeds the Froude or
// speed bound, back onto it, and counts what it changed into `tally`; true when it scaled them.
// Almost every cell is well within both bounds: the squares of the discharge norm and of the
// bounds tell so without a root or a division. Only a cell they do not clear (within 1e-12, far
// above the rounding of either form; any overflow or value that is not a number fails the test
// too) takes the roots and divisions, so that every result is the one they alone would give.
inline bool boundVelocity(std::uint64_t i, double hi, double& q, double& r, const VelocityBounds& b,
                          VelocityBoundTally& tally) {
  if (!(hi > b.h_wet)) return false;
  const double s2 = q * q + r * r;
  const double h2 = hi * hi;
  const double bound = std::min(b.froude_sq * h2 * hi, b.speed_sq * h2);
  // a bound below the normal range has lost the relative precision the margin needs
  if (s2 < bound && bound >= std::numeric_limits<double>::min()) return false;
  return scaleVelocity(i, hi, q, r, s2, b, tally);
}

// The velocity bounds over every cell (boundVelocity): a step in which any cell was scaled counts
// in `tally`.
inline void correctVelocity(Runs cells, V::CellState s, double h_min, double fr_max, double v_max,
                            VelocityBoundTally& tally) {
  const double* h = s.h.data();
  double* q = s.q.data();
  double* r = s.r.data();
  const VelocityBounds b(h_min, fr_max, v_max);
  bool acted = false;
  for (const Run& run : cells)
    for (std::uint64_t i = run.begin; i < run.end; ++i) acted |= boundVelocity(i, h[i], q[i], r[i], b, tally);
  if (acted) ++tally.steps;
}
inline void correctVelocity(std::uint64_t cell_nb, V::CellState s, double h_min, double fr_max, double v_max,
                            VelocityBoundTally& tally) {
  correctVelocity(Runs(Run{0, cell_nb}), s, h_min, fr_max, v_max, tally);
}

// The passes over the cells after a balance that skipped its clearing of round-off, in one where
// nothing reads the cells between them: per cell the values below 1e-16 in magnitude become 0
// (as the balance clears them), a negative depth is emptied and the thin cells' discharges are
// bounded (as clipNegativeDepthsAndDryCells), then, with `bounds`, the velocity bounds
// (correctVelocity, counting into `tally`). Returns the water the clipping made (m3).
template <bool Bounds>
double closeCellsPass(Runs cells, V::CellState s, double h_min, const std::vector<double>& cell_area, const double* phi,
                      const VelocityBounds* bounds, VelocityBoundTally& tally, ThinCellSpeed& thin,
                      Pair fastest_from = Pair{0.0, 0.0}, Pair deepest_from = Pair{0.0, 0.0}) {
  namespace lanes = mvEdgeSides::lanes;
  double *h = s.h.data(), *q = s.q.data(), *r = s.r.data();
  double made = 0.0;
  bool acted = false;
  ThinCellPass pass(thin);
  const auto cell = [&](std::uint64_t c) {
    double hc = clearRoundOff(h[c]);
    double qc = clearRoundOff(q[c]);
    double rc = clearRoundOff(r[c]);
    if (hc < 0.0) {
      made += clippedWater(hc, c, cell_area, phi);
      hc = 0.0;
    }
    pass.cell(hc, h_min, qc, rc);
    if (Bounds) acted |= boundVelocity(c, hc, qc, rc, *bounds, tally);
    h[c] = hc;
    q[c] = qc;
    r[c] = rc;
  };
  // Two cells at a time, in the two lanes of a pair, while both are wet (above h_min) after the
  // clearing of their round-off and within the velocity bounds (boundVelocity's test of the
  // squares): then nothing is clipped, bounded or counted, and each lane does what the pass does
  // to its cell (the largest squared speed and depth toward the thin cells' next bound kept lane
  // by lane: the same largest values). Two cells of which one is not go one after the other.
  const lanes::Pair eps2 = lanes::both(eps), wet = lanes::both(h_min), zero = lanes::both(0.0);
  const lanes::Pair froude_sq = lanes::both(Bounds ? bounds->froude_sq : 0.0),
                    speed_sq = lanes::both(Bounds ? bounds->speed_sq : 0.0),
                    normal = lanes::both(std::numeric_limits<double>::min());
  const auto clear = [&](lanes::Pair v) { return lanes::magnitude(v) < eps2 ? zero : v; };
  // a cell at most this deep is thin or empty, below the velocity bounds' wet depth too
  const lanes::Pair dry_top = lanes::both(Bounds ? std::min(h_min, bounds->h_wet) : h_min),
                    thin_bound = lanes::both(thin.bound);
  // (from those of the cells closed before the pass, if any)
  lanes::Pair fastest_sq = fastest_from, deepest = deepest_from;
  for (const Run& run : cells) {
    std::uint64_t c = run.begin;
    for (; c + 1 < run.end; c += 2) {
      const lanes::Pair hc = clear(lanes::load(h + c)), qc = clear(lanes::load(q + c)), rc = clear(lanes::load(r + c));
      const lanes::Pair s2 = qc * qc + rc * rc, h2 = hc * hc;
      lanes::Mask wet_kept;
      if constexpr (Bounds) {
        const lanes::Pair bound = lanes::smallest(froude_sq * h2 * hc, speed_sq * h2);
        wet_kept = lanes::less(wet, hc) & lanes::less(s2, bound) & lanes::lessOrEqual(normal, bound);
      } else {
        wet_kept = lanes::less(wet, hc);
      }
      if (!lanes::all(wet_kept)) {
        // Where each lane is wet as above, empty (no discharge left), or thin within the thin
        // cells' bound (kept as it is), the pair still goes at once; the wet lanes alone count
        // toward the next bound. Any other cell (clipped, bounded, scaled) goes one by one.
        const lanes::Mask dry_or_thin = lanes::lessOrEqual(hc, dry_top);
        const lanes::Mask empty = dry_or_thin & (hc == zero);
        const lanes::Pair most = thin_bound * hc;
        const lanes::Mask thin_kept = dry_or_thin & lanes::less(zero, hc) & lanes::lessOrEqual(s2, most * most);
        if (!lanes::all(wet_kept | empty | thin_kept)) {
          cell(c);
          cell(c + 1);
          continue;
        }
        fastest_sq = lanes::largest(fastest_sq,
                                    reinterpret_cast<lanes::Pair>(reinterpret_cast<lanes::Mask>(s2 / h2) & wet_kept));
        deepest = lanes::largest(deepest, reinterpret_cast<lanes::Pair>(reinterpret_cast<lanes::Mask>(hc) & wet_kept));
        lanes::store(h + c, hc);
        lanes::store(q + c, reinterpret_cast<lanes::Pair>(reinterpret_cast<lanes::Mask>(qc) & ~empty));
        lanes::store(r + c, reinterpret_cast<lanes::Pair>(reinterpret_cast<lanes::Mask>(rc) & ~empty));
        continue;
      }
      fastest_sq = lanes::largest(fastest_sq, s2 / h2);
      deepest = lanes::largest(deepest, hc);
      lanes::store(h + c, hc);
      lanes::store(q + c, qc);
      lanes::store(r + c, rc);
    }
    for (; c < run.end; ++c) cell(c);
  }
  pass.wet(fastest_sq[0], deepest[0]);
  pass.wet(fastest_sq[1], deepest[1]);
  pass.end(thin);
  if (acted) ++tally.steps;
  return made;
}
inline double closeCells(Runs cells, V::CellState s, double h_min, const std::vector<double>& cell_area,
                         const double* phi, const VelocityBounds* bounds, VelocityBoundTally& tally,
                         ThinCellSpeed& thin) {
  if (bounds != nullptr) return closeCellsPass<true>(cells, s, h_min, cell_area, phi, bounds, tally, thin);
  return closeCellsPass<false>(cells, s, h_min, cell_area, phi, bounds, tally, thin);
}
inline double closeCells(std::uint64_t cell_nb, V::CellState s, double h_min, const std::vector<double>& cell_area,
                         const double* phi, const VelocityBounds* bounds, VelocityBoundTally& tally,
                         ThinCellSpeed& thin) {
  return closeCells(Runs(Run{0, cell_nb}), s, h_min, cell_area, phi, bounds, tally, thin);
}

// The closing of the cells below the grid's runs of edges (closeCellsPass's, with the velocity
// bounds where asked) within the balance, where nothing reads the cells between the two: a cell
// below a run's pair that takes its last term of the balance there (markClosingRuns) is closed as
// the term comes, two at a time, where the pass would close both at once (each wet within the
// bounds, empty or thin within the thin cells' bound; their round-off cleared; nothing clipped,
// bounded or counted), their values still in registers. Any other cell is left as the balance
// leaves it to the pass that follows over the cells `left` (those no run closes and the pairs
// left, ascending; every cell where they do not fit the room set at set-up), which starts from
// the closed cells' largest squared speed and depth: the cells that are clipped, bounded or
// counted are then those of a pass over every cell, in its order, and a closed cell is one a
// second closing leaves as it is.
struct ClosingInBalance {
  // set up by markClosingRuns: the cells no run closes, ascending
  std::vector<Run> rest;
  // of the last balance that closed cells: the cells still to close, or every cell (`whole`)
  std::vector<Run> left;
  bool whole = false;
  Pair fastest_sq{0.0, 0.0}, deepest{0.0, 0.0};
  // Past `most_left` cells left (set up: an eighth of the mesh), the closing goes over every cell
  // (whole) and the rest of the balance closes none: where the mesh is not mostly wet, the closing
  // in the balance would cost more than it saves.
  std::uint64_t most_left = 0, left_cells = 0;
  // (the rest's runs already in `left`)
  std::size_t rest_taken = 0;

  void start() {
    left.clear();
    whole = false;
    left_cells = 0;
    rest_taken = 0;
    fastest_sq = deepest = Pair{0.0, 0.0};
  }
  // Cells c and c + 1, left to the pass (rare: out of the balance's loop).
  [[gnu::noinline, gnu::cold]] void leave(std::uint64_t c) {
    left_cells += 2;
    if (left_cells > most_left) whole = true;
    for (; rest_taken < rest.size() && rest[rest_taken].begin < c; ++rest_taken) add(rest[rest_taken]);
    add(Run{c, c + 2});
  }
  void finish() {
    for (; rest_taken < rest.size(); ++rest_taken) add(rest[rest_taken]);
  }

 private:
  void add(Run run) {
    if (whole) return;
    if (!left.empty() && left.back().end == run.begin) {
      left.back().end = run.end;
    } else if (left.size() < left.capacity()) {
      left.push_back(run);
    } else {
      whole = true;
    }
  }
};

// Marks the runs whose cells below each take their last term of the balance at their pair (the
// last internal edge of each, in the cells' edge lists, is the pair's first edge; the boundary
// edges come first) and lie after those of the runs marked before them, and sets up `closing`:
// the cells below the runs' pairs two at a time are the ones the balance closes; `room` runs of
// cells left besides the rest.
inline void markClosingRuns(std::vector<EdgeRun>& runs, const V::Mesh& m, ClosingInBalance& closing,
                            std::size_t room = 1024) {
  const auto last_edge = [&m](std::uint64_t c) {
    std::uint64_t last = 0;
    bool any = false;
    for (std::uint64_t k = m.cell_edges_int_offset[c]; k < m.cell_edges_int_offset[c + 1]; ++k) {
      last = std::max<std::uint64_t>(last, m.cell_edges_int[k]);
      any = true;
    }
    return any ? last : ~std::uint64_t(0);
  };
  closing.rest.clear();
  std::uint64_t closed_end = 0;
  const bool lists = m.cell_edges_int_offset.size() == m.cell_nb + 1;
  for (EdgeRun& run : runs) {
    run.closes_below = lists && run.pairs >= 2 && run.below >= closed_end;
    for (std::uint64_t k = 0; k < run.pairs && run.closes_below; ++k)
      run.closes_below = last_edge(run.below + k) == run.first + 2 * k;
    if (!run.closes_below) continue;
    if (run.below > closed_end) closing.rest.push_back({closed_end, run.below});
    closed_end = run.below + run.pairs / 2 * 2;
  }
  if (closed_end < m.cell_nb) closing.rest.push_back({closed_end, m.cell_nb});
  closing.left.clear();
  closing.left.reserve(closing.rest.size() + room);
  closing.most_left = m.cell_nb / 8;
}

// The closer of balanceRun for ClosingInBalance: the constants of the closing's pairs.
template <bool Bounds>
class CloseBelow {
 public:
  CloseBelow(double h_min, const VelocityBounds* bounds, double thin_bound, ClosingInBalance& closing)
      : wet_(lanes::both(h_min >= eps ? h_min : std::nextafter(eps, 0.0))),
        froude_sq_(lanes::both(Bounds ? bounds->froude_sq : 0.0)),
        speed_sq_(lanes::both(Bounds ? bounds->speed_sq : 0.0)),
        dry_top_(Bounds ? std::min(h_min, bounds->h_wet) : h_min),
        thin_bound_(thin_bound),
        closing_(closing) {}
  // cells c, c + 1 of h, q, r with their last terms (closeCellsPass's pair of wet cells within the
  // bounds: a depth above wet_ is above h_min and kept by the clearing of round-off, at least
  // 1e-16, and a depth that is not both is not above wet_)
  [[gnu::always_inline]] void operator()(double* h, double* q, double* r, std::uint64_t c, Pair hc, Pair qb, Pair rb) {
    const Pair zero = lanes::both(0.0), eps2 = lanes::both(eps);
    const auto clear = [&](Pair v) { return lanes::magnitude(v) < eps2 ? zero : v; };
    const Pair qc = clear(qb), rc = clear(rb);
    const Pair s2 = qc * qc + rc * rc, h2 = hc * hc;
    lanes::Mask wet_kept;
    if constexpr (Bounds) {
      const Pair bound = lanes::smallest(froude_sq_ * h2 * hc, speed_sq_ * h2);
      wet_kept = lanes::less(wet_, hc) & lanes::less(s2, bound) &
                 lanes::lessOrEqual(lanes::both(std::numeric_limits<double>::min()), bound);
    } else {
      wet_kept = lanes::less(wet_, hc);
    }
    if (__builtin_expect(!lanes::all(wet_kept), 0)) {
      closeFilms(h, q, r, c, hc, qb, rb, qc, rc, s2, h2, wet_kept);
      return;
    }
    fastest_sq_ = lanes::largest(fastest_sq_, s2 / h2);
    deepest_ = lanes::largest(deepest_, hc);
    lanes::store(h + c, hc);
    lanes::store(q + c, qc);
    lanes::store(r + c, rc);
  }
  void end() {
    closing_.fastest_sq = lanes::largest(closing_.fastest_sq, fastest_sq_);
    closing_.deepest = lanes::largest(closing_.deepest, deepest_);
  }

 private:
  // A pair of which a cell is not wet within the bounds: closed as closeCellsPass closes it where
  // each cell is wet so, empty (no discharge left) or thin within the thin cells' bound (kept as
  // it is; the bound the pass after the balance reads too), else left raw to that pass. Where water
  // is scattered most pairs are so: closing them here keeps the balance closing.
  [[gnu::always_inline]] void closeFilms(double* h, double* q, double* r, std::uint64_t c, Pair hc, Pair qb, Pair rb,
                                         Pair qc, Pair rc, Pair s2, Pair h2, lanes::Mask wet_kept) {
    const Pair zero = lanes::both(0.0), eps2 = lanes::both(eps);
    const Pair hd = lanes::magnitude(hc) < eps2 ? zero : hc;
    const lanes::Mask dry_or_thin = lanes::lessOrEqual(hd, lanes::both(dry_top_));
    const lanes::Mask empty = dry_or_thin & (hd == zero);
    const Pair most = lanes::both(thin_bound_) * hd;
    const lanes::Mask thin_kept = dry_or_thin & lanes::less(zero, hd) & lanes::lessOrEqual(s2, most * most);
    if (!lanes::all(wet_kept | empty | thin_kept)) {
      lanes::store(h + c, hc);
      lanes::store(q + c, qb);
      lanes::store(r + c, rb);
      closing_.leave(c);
      return;
    }
    fastest_sq_ =
        lanes::largest(fastest_sq_, reinterpret_cast<Pair>(reinterpret_cast<lanes::Mask>(s2 / h2) & wet_kept));
    deepest_ = lanes::largest(deepest_, reinterpret_cast<Pair>(reinterpret_cast<lanes::Mask>(hd) & wet_kept));
    lanes::store(h + c, hd);
    lanes::store(q + c, reinterpret_cast<Pair>(reinterpret_cast<lanes::Mask>(qc) & ~empty));
    lanes::store(r + c, reinterpret_cast<Pair>(reinterpret_cast<lanes::Mask>(rc) & ~empty));
  }

  Pair wet_, froude_sq_, speed_sq_;
  double dry_top_, thin_bound_;
  Pair fastest_sq_{0.0, 0.0}, deepest_{0.0, 0.0};
  ClosingInBalance& closing_;
};

// balance (without its clearing of round-off) with the closing of the cells below the runs marked
// by markClosingRuns (ClosingInBalance): the cells still to close are left in closing.left (or
// closing.whole), the closed cells' largest squared speed and depth in closing.fastest_sq and
// closing.deepest, for closeCells(closing.left, ...) to begin from.
template <bool Bounds>
void balanceClosingOf(const V::Mesh& m, const V::Fluxes& flux, const V::BalanceFactors& f, double dt, V::CellState s,
                      const std::vector<EdgeRun>& runs, double h_min, const VelocityBounds* bounds,
                      const ThinCellSpeed& thin, ClosingInBalance& closing) {
  std::vector<double>& h = s.h;
  std::vector<double>& q = s.q;
  std::vector<double>& r = s.r;
  closing.start();
  balanceBoundaryEdges(m, flux, f, dt, h, q, r);
  CloseBelow<Bounds> close(h_min, bounds, thin.bound, closing);
  std::uint64_t i = 0;
  for (const EdgeRun& run : runs) {
    balanceEdges(m, flux.in, f.in, dt, h.data(), q.data(), r.data(), i, run.first);
    if (run.closes_below && !closing.whole) {
      if (run.mirrored) balanceRun<true, true>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data(), &close);
      else if (run.uniform)
        balanceRun<true>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data(), &close);
      else
        balanceRun<false>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data(), &close);
    } else if (run.mirrored) {
      balanceRun<true, true>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
    } else if (run.uniform) {
      balanceRun<true>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
    } else {
      balanceRun<false>(run, m, flux.in, f.in, dt, h.data(), q.data(), r.data());
    }
    i = run.first + 2 * run.pairs;
  }
  balanceEdges(m, flux.in, f.in, dt, h.data(), q.data(), r.data(), i, m.edge_int_nb);
  close.end();
  closing.finish();
}
inline void balanceClosing(const V::Mesh& m, const V::Fluxes& flux, const V::BalanceFactors& f, double dt,
                           V::CellState s, const std::vector<EdgeRun>& runs, double h_min, const VelocityBounds* bounds,
                           const ThinCellSpeed& thin, ClosingInBalance& closing) {
  if (bounds != nullptr) balanceClosingOf<true>(m, flux, f, dt, s, runs, h_min, bounds, thin, closing);
  else
    balanceClosingOf<false>(m, flux, f, dt, s, runs, h_min, bounds, thin, closing);
}

// The closing after balanceClosing: the cells it left (closeCells, from the closed cells'
// largest squared speed and depth).
inline double closeCellsLeft(const ClosingInBalance& closing, std::uint64_t cell_nb, V::CellState s, double h_min,
                             const std::vector<double>& cell_area, const double* phi, const VelocityBounds* bounds,
                             VelocityBoundTally& tally, ThinCellSpeed& thin) {
  const Runs cells = closing.whole ? Runs(Run{0, cell_nb}) : Runs(closing.left);
  if (bounds != nullptr)
    return closeCellsPass<true>(cells, s, h_min, cell_area, phi, bounds, tally, thin, closing.fastest_sq,
                                closing.deepest);
  return closeCellsPass<false>(cells, s, h_min, cell_area, phi, bounds, tally, thin, closing.fastest_sq,
                               closing.deepest);
}

// The cell whose Courant candidate is the smallest (as cflTimeStep computes them, into the
// cell-sized work vector S), with that candidate; cell_nb when no cell is wet. For the report
// of a run whose step has collapsed, not for the step itself.
inline std::uint64_t courantLimitingCell(const V::Mesh& m, const std::vector<double>& h,
                                         const std::vector<double>& bnd_lambda_max,
                                         const std::vector<double>& int_lambda_max, double h_min, double cfl_max,
                                         std::vector<double>& S, double& candidate) {
  courantSums(m, h, bnd_lambda_max, int_lambda_max, h_min, S);
  std::uint64_t cell = m.cell_nb;
  candidate = 0.0;
  for (std::uint64_t c = 0; c < m.cell_nb; ++c) {
    if (!(h[c] > h_min)) continue;
    const double cand = m.cell_area[c] / std::max(eps, S[c]) * cfl_max;
    if (cell == m.cell_nb || cand < candidate) {
      cell = c;
      candidate = cand;
    }
  }
  return cell;
}

}  // namespace mvFiniteVolume

#endif
