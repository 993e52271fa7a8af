// The source steps that rest on the one-dimensional laws of mvSource: bottom friction and the
// curve-number runoff.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvEdgeSides.h"
#include "murvSolver/models/common/mvSource.h"
#include "murvSolver/models/common/mvSourceSteps.h"

namespace mvSourceSteps {

namespace {

// The implicit step of an anisotropic cell slows both components by the speed it ends with, S:
// a = a' / (1 + x1 S / s), b = b' / (1 + x2 S / s), S = |(a, b)|, with s the speed before it and
// x_i = R_i s dt of each coefficient's resistance R_i. Given the factors f1, f2 that an isotropic
// cell of each coefficient takes (f = 1 / (1 + x f)), turns them into those of the shared S. The
// ratio S / s lies between f1 and f2; Newton's steps from the smaller one rise to it without
// overshooting (S - |(a, b)| is concave and increasing in S). A factor 0 (a coefficient that
// stops its component) leaves the other component alone against its own resistance.
void sharedSpeedFactors(double a, double b, double s, double& f1, double& f2) {
  if (!(s > 0.0) || f1 == f2) return;
  const double ua = std::fabs(a) / s, ub = std::fabs(b) / s;
  if (f1 == 0.0 || f2 == 0.0) {
    // the speed left is the other component's, its x scaled by its share of the speed
    if (f1 != 0.0) f1 = mvSource::frictionImplicitDecay((1.0 - f1) / (f1 * f1) * ua);
    if (f2 != 0.0) f2 = mvSource::frictionImplicitDecay((1.0 - f2) / (f2 * f2) * ub);
    return;
  }
  const double x1 = (1.0 - f1) / (f1 * f1), x2 = (1.0 - f2) / (f2 * f2);
  double sigma = std::min(f1, f2);
  for (int k = 0; k < 30; ++k) {
    const double d1 = 1.0 / (1.0 + x1 * sigma), d2 = 1.0 / (1.0 + x2 * sigma);
    const double A = ua * d1, B = ub * d2;
    const double norm = std::sqrt(A * A + B * B);
    const double slope = 1.0 + (A * A * x1 * d1 + B * B * x2 * d2) / norm;
    const double step = (norm - sigma) / slope;
    if (!(step > 1e-16 * sigma)) break;
    sigma += step;
  }
  f1 = 1.0 / (1.0 + x1 * sigma);
  f2 = 1.0 / (1.0 + x2 * sigma);
}

namespace lanes = mvEdgeSides::lanes;

// a != b on each lane, NaN included (the compiler's own comparison, combined with the lanes'
// masks, went lane by lane)
inline lanes::Mask differs(lanes::Pair a, lanes::Pair b) {
#if defined(__SSE2__)
  return reinterpret_cast<lanes::Mask>(_mm_cmpneq_pd(a, b));
#else
  return a != b;
#endif
}

// v, or +0 where its magnitude is below `bound` (the closing's clearRoundOff on each lane), in the
// doubles' own instructions (through the integer lanes, the compiler read v twice)
inline lanes::Pair clearedBelow(lanes::Pair v, lanes::Pair bound) {
#if defined(__SSE2__)
  return _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), v), bound), v);
#else
  return lanes::magnitude(v) < bound ? lanes::both(0.0) : v;
#endif
}

// !(a < b) on each lane, NaN included (one instruction: the complement of the comparison took two)
inline lanes::Mask notLess(lanes::Pair a, lanes::Pair b) {
#if defined(__SSE2__)
  return reinterpret_cast<lanes::Mask>(_mm_cmpnlt_pd(a, b));
#else
  return ~lanes::less(a, b);
#endif
}

// The law's factor of two isotropic cells at once, in the two lanes of a pair: on each lane the
// operations of the law's function of mvSource (frictionChezy1D, frictionManning1D,
// frictionStrickler1D, then frictionImplicitDecay) in their order, for cells whose depth and
// coefficient pass the law's tests of 1e-16 (pairFriction asks that of its lanes).
template <class Law>
lanes::Pair factorOfTwoCells(lanes::Pair k, lanes::Pair h, lanes::Pair s, double dt, lanes::Pair p) {
  using mvConstants::g;
  lanes::Pair x;
  if constexpr (std::is_same_v<Law, mvSource::Chezy>) x = g * s / k / k / h * dt;
  else if constexpr (std::is_same_v<Law, mvSource::Manning>)
    x = g * s * k * k * p * dt;
  else
    x = g * s / k / k * p * dt;
  return 2.0 / (1.0 + lanes::root(1.0 + 4.0 * x));
}

// boundVelocity on cells i and i + 1 (depths h, discharges qi, ri in the lanes), which it stores;
// whether it scaled either. (Out of line, with the lanes as values: a lane read by a subscript in
// the pass kept the pair's values in memory for every pair.)
[[gnu::noinline, gnu::cold]] bool boundPairApart(std::uint64_t i, lanes::Pair h, lanes::Pair qi, lanes::Pair ri,
                                                 const mvFiniteVolume::VelocityBounds& bounds,
                                                 mvFiniteVolume::VelocityBoundTally& tally, double* q, double* r) {
  bool acted = false;
  for (int k = 0; k < 2; ++k) {
    double qk = qi[k], rk = ri[k];
    acted |= mvFiniteVolume::boundVelocity(i + k, h[k], qk, rk, bounds, tally);
    q[i + k] = qk;
    r[i + k] = rk;
  }
  return acted;
}

// What the pass's general pairs read besides the cells: the depth their cells lie above (the dry
// depth, and with the closing its wet depth too), the round-off bound, the velocity bounds' squares,
// a uniform map's values, spread over the lanes.
struct PairWork {
  lanes::Pair above, eps, h_wet, froude_sq, speed_sq, normal, k1, k2, c, n;
  double dt;
};

// frictionWith's pairs of cells i, i + 1 from `i` on (below `last`) for as long as each is a
// general one: both lanes wet after the closing (Closes) and above the dry depth, isotropic, of a
// coefficient the law can divide by, and within the velocity bounds (Bounds); the same operations
// in the same order as the pass's own step of such a pair, the closing's maxima of the wet cells
// (fastest_sq, deepest) taken pair after pair as it takes them. Returns the first pair it left
// (its values untouched), or the end. (Out of line: in the pass its values lived in memory across
// the library's calls of the powers, read and written at every pair.)
template <class Law, bool Uniform, bool Bounds, bool Closes>
[[gnu::noinline]] std::uint64_t generalPairs(std::uint64_t i, std::uint64_t last, const PairWork& work, const double* h,
                                             double* q, double* r, const double* power, std::uint64_t first,
                                             const double* k1s, const double* k2s, const double* cs, const double* ns,
                                             lanes::Pair& fastest_sq, lanes::Pair& deepest) {
  constexpr bool reads_power = !std::is_same_v<Law, mvSource::Chezy>;
  constexpr bool divides = !std::is_same_v<Law, mvSource::Manning>;
  const PairWork w = work;
  lanes::Pair fastest = fastest_sq, deep = deepest;
  // (last is at least 1: a block holds a cell)
  for (const std::uint64_t pairs_end = last - 1; i < pairs_end; i += 2) {
    const lanes::Pair hi = lanes::load(h + i);
    const lanes::Pair k1 = Uniform ? w.k1 : lanes::load(k1s + i);
    const lanes::Pair k2 = Uniform ? w.k2 : lanes::load(k2s + i);
    lanes::Mask go = lanes::less(w.above, hi) & (k1 == k2);
    if constexpr (divides) go &= lanes::less(w.eps, k1);
    if (!lanes::all(go)) break;
    lanes::Pair qc = lanes::load(q + i), rc = lanes::load(r + i);
    if constexpr (Closes) {
      qc = clearedBelow(qc, w.eps);
      rc = clearedBelow(rc, w.eps);
    }
    const lanes::Pair p = reads_power ? lanes::load(power + (i - first)) : hi;
    const lanes::Pair c = Uniform ? w.c : lanes::load(cs + i);
    const lanes::Pair n = Uniform ? w.n : lanes::load(ns + i);
    const lanes::Pair u = qc / hi;
    const lanes::Pair v = rc / hi;
    const lanes::Pair s = lanes::root(u * u + v * v);
    const lanes::Pair f = factorOfTwoCells<Law>(k1, hi, s, w.dt, p);
    const lanes::Pair a = (u * c + v * n) * f;
    const lanes::Pair b = (v * c - u * n) * f;
    const lanes::Pair qi = (c * a - n * b) * hi;
    const lanes::Pair ri = (n * a + c * b) * hi;
    if constexpr (Bounds) {
      const lanes::Pair s2 = qi * qi + ri * ri, h2 = hi * hi;
      const lanes::Pair bound = lanes::smallest(w.froude_sq * h2 * hi, w.speed_sq * h2);
      const lanes::Mask kept = notLess(w.h_wet, hi) | (lanes::less(s2, bound) & lanes::lessOrEqual(w.normal, bound));
      if (!lanes::all(kept)) break;
    }
    if constexpr (Closes) {
      fastest = lanes::largest(fastest, (qc * qc + rc * rc) / (hi * hi));
      deep = lanes::largest(deep, hi);
    }
    lanes::store(q + i, qi);
    lanes::store(r + i, ri);
  }
  fastest_sq = fastest;
  deepest = deep;
  return i;
}

// The depths a pass reads, and writes where it closes the cells.
template <bool Closes>
using Depths = std::conditional_t<Closes, double*, const double*>;

// The law's power of the depth of cells first .. last - 1 into power[i - first], where a cell is above
// the dry depth and moves. Water at rest (both discharges 0) has speed +0, and the law's x = R s
// dt is the same for any finite power: it takes 0 and skips the library's calls. (Closes: a cell
// above the dry depth is one the closing leaves as it is, but for discharges below 1e-16 in
// magnitude, which it makes 0.) Two cells are tested at once, each lane the cell's own test.
template <class Law, bool Closes>
[[gnu::always_inline]] inline void powersOfBlock(std::uint64_t first, std::uint64_t last, const double* h,
                                                 const double* q, const double* r, double dry, double* power) {
  using mvConstants::eps;
  std::uint64_t i = first;
  for (const std::uint64_t pairs_end = last > first ? last - 1 : first; i < pairs_end; i += 2) {
    const lanes::Pair qi = lanes::load(q + i), ri = lanes::load(r + i);
    lanes::Mask moving;
    if constexpr (Closes) {
      const lanes::Pair small = lanes::both(eps);
      moving = notLess(lanes::magnitude(qi), small) | notLess(lanes::magnitude(ri), small);
    } else {
      const lanes::Pair zero = lanes::both(0.0);
      moving = differs(qi, zero) | differs(ri, zero);
    }
    const int takes = lanes::bitsOf(lanes::less(lanes::both(dry), lanes::load(h + i)) & moving);
    if (takes == 3) {
      power[i - first] = mvSource::powerOfDepth<Law>(h[i]);
      // (each stored as it comes: joined into one store of the pair, the first was kept in memory
      // across the second's calls)
      std::atomic_signal_fence(std::memory_order_seq_cst);
      power[i + 1 - first] = mvSource::powerOfDepth<Law>(h[i + 1]);
      continue;
    }
    power[i - first] = (takes & 1) != 0 ? mvSource::powerOfDepth<Law>(h[i]) : 0.0;
    power[i + 1 - first] = (takes & 2) != 0 ? mvSource::powerOfDepth<Law>(h[i + 1]) : 0.0;
  }
  if (i < last) {
    const double hi = h[i];
    power[i - first] =
        hi > dry && (Closes ? !(std::fabs(q[i]) < eps) || !(std::fabs(r[i]) < eps) : q[i] != 0.0 || r[i] != 0.0)
            ? mvSource::powerOfDepth<Law>(hi)
            : 0.0;
  }
}

// Uniform: the coefficients and direction hold one value, that of every cell. The cells go in
// blocks: first the law's power of each moving wet cell's depth (the library's logarithms and
// exponentials, with nothing else to keep around their calls), then each cell's step, which calls
// nothing (with the calls inside it, every value it had formed was spilled around them). Two cells
// go at once, in the lanes of a pair, where both are wet and isotropic (and, under a law that
// divides by its coefficient, of a coefficient above 1e-16), each lane the operations of a cell
// alone; any other two go one after the other. Bounds: each cell then takes the velocity bounds;
// returns whether any cell was scaled. Closes (with `closing`, and `h` writable): each cell is
// first closed as closeCellsPass closes it (without the bounds), its pairs as that pass pairs them.
template <class Law, double (*Factor)(const double&, const double&, const double&, const double&, double), bool Uniform,
          bool Bounds, bool Closes>
bool frictionWith(mvFiniteVolume::Runs cells, double h_min, double dt, const std::vector<double>& coeff_1,
                  const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
                  const std::vector<double>& sin_alpha, Depths<Closes> h, std::vector<double>& q_cells,
                  std::vector<double>& r_cells, const mvFiniteVolume::VelocityBounds* bounds,
                  mvFiniteVolume::VelocityBoundTally* tally, const CellClosing* closing) {
  using mvConstants::eps;
  const double dry = h_min > eps ? h_min : eps;
  constexpr bool reads_power = !std::is_same_v<Law, mvSource::Chezy>;
  constexpr bool divides = !std::is_same_v<Law, mvSource::Manning>;
  constexpr std::uint64_t block = 64;
  double power[block];
  bool acted = false;
  // (copies the cells' stores cannot reach: their values stay in registers)
  const mvFiniteVolume::VelocityBounds b_local = Bounds ? *bounds : mvFiniteVolume::VelocityBounds(0.0, 0.0, 0.0);
  const double c_all = Uniform ? cos_alpha[0] : 0.0, n_all = Uniform ? sin_alpha[0] : 0.0;
  const double k1_all = Uniform ? coeff_1[0] : 0.0, k2_all = Uniform ? coeff_2[0] : 0.0;
  const double *k1s = coeff_1.data(), *k2s = coeff_2.data(), *cs = cos_alpha.data(), *ns = sin_alpha.data();
  double *q = q_cells.data(), *r = r_cells.data();
  // the closing: what closeCellsPass keeps over its pass, and its step of one cell
  double made = 0.0;
  mvFiniteVolume::ThinCellPass pass(Closes ? closing->thin : mvFiniteVolume::ThinCellSpeed());
  const auto close = [&](auto c) {
    using mvFiniteVolume::clearRoundOff;
    double hc = clearRoundOff(h[c]);
    double qc = clearRoundOff(q[c]);
    double rc = clearRoundOff(r[c]);
    if (hc < 0.0) {
      made += mvFiniteVolume::clippedWater(hc, c, closing->cell_area, closing->phi);
      hc = 0.0;
    }
    pass.cell(hc, h_min, qc, rc);
    h[c] = hc;
    q[c] = qc;
    r[c] = rc;
  };
  const auto cell = [&](std::uint64_t i, double p) {
    const double hi = h[i];
    if (!(hi > dry)) {
      double qi = 0.0, ri = 0.0;
      if constexpr (Bounds) acted |= mvFiniteVolume::boundVelocity(i, hi, qi, ri, b_local, *tally);
      q[i] = qi;
      r[i] = ri;
      return;
    }
    const double u = q[i] / hi;
    const double v = r[i] / hi;
    const double s = std::sqrt(u * u + v * v);
    const double c = Uniform ? c_all : cs[i];
    const double n = Uniform ? n_all : ns[i];
    double a = u * c + v * n;
    double b = v * c - u * n;
    // Isotropic cells (the common case) share one factor: the law is evaluated once.
    const double k1 = Uniform ? k1_all : k1s[i];
    const double k2 = Uniform ? k2_all : k2s[i];
    double f1 = Factor(k1, hi, s, dt, p);
    double f2 = f1;
    if (k2 != k1) {
      f2 = Factor(k2, hi, s, dt, p);
      sharedSpeedFactors(a, b, s, f1, f2);
    }
    a = a * f1;
    b = b * f2;
    double qi = (c * a - n * b) * hi;
    double ri = (n * a + c * b) * hi;
    if constexpr (Bounds) acted |= mvFiniteVolume::boundVelocity(i, hi, qi, ri, b_local, *tally);
    q[i] = qi;
    r[i] = ri;
  };
  const lanes::Pair dry2 = lanes::both(dry), eps2 = lanes::both(eps);
  const lanes::Pair h_wet = lanes::both(b_local.h_wet), froude_sq = lanes::both(b_local.froude_sq),
                    speed_sq = lanes::both(b_local.speed_sq), normal = lanes::both(std::numeric_limits<double>::min());
  // the closing's pairs (closeCellsPass without the bounds): the largest squared speed and depth
  // of the wet cells lane by lane, toward the thin cells' next bound
  const lanes::Pair wet = lanes::both(h_min), zero = lanes::both(0.0),
                    thin_bound = lanes::both(Closes ? closing->thin.bound : 0.0);
  const auto clear = [&](lanes::Pair v) { return lanes::magnitude(v) < eps2 ? zero : v; };
  const auto keep = [](lanes::Pair v, lanes::Mask m) {
    return reinterpret_cast<lanes::Pair>(reinterpret_cast<lanes::Mask>(v) & m);
  };
  lanes::Pair fastest_sq = zero, deepest = zero;
  // (a uniform map's values spread over the lanes once: with the closing's values beside them in
  // the pass, they were spread again in every pair)
  const lanes::Pair k1_u = lanes::both(k1_all), k2_u = lanes::both(k2_all), c_u = lanes::both(c_all),
                    n_u = lanes::both(n_all);
  // Closes the pair of cells i, i + 1 (p: their powers) as closeCellsPass does: where both are wet
  // after it, into hc, qc, rc (the depths stored, the discharges left to the friction); else it
  // stores them and takes the friction of each cell (a pair not both wet is not both above the dry
  // depth either), and returns true.
  const auto closePair = [&](auto i, lanes::Pair p, lanes::Pair& hc, lanes::Pair& qc, lanes::Pair& rc) {
    hc = lanes::load(h + i);
    qc = clear(lanes::load(q + i));
    rc = clear(lanes::load(r + i));
    const lanes::Pair s2 = qc * qc + rc * rc;
    // a depth above h_min and at least 1e-16 is one the clearing leaves, above h_min after it
    lanes::Mask wet_kept = lanes::less(wet, hc) & lanes::lessOrEqual(eps2, hc);
    if (!lanes::all(wet_kept)) {
      hc = clear(hc);
      wet_kept = lanes::less(wet, hc);
      lanes::store(h + i, hc);
    }
    const lanes::Pair h2 = hc * hc;
    if (lanes::all(wet_kept)) {
      fastest_sq = lanes::largest(fastest_sq, s2 / h2);
      deepest = lanes::largest(deepest, hc);
      return false;
    }
    // lanes each wet, empty or thin within the bound go at once, any other pair cell after cell
    const lanes::Mask dry_or_thin = lanes::lessOrEqual(hc, wet);
    const lanes::Mask empty = dry_or_thin & (hc == zero);
    const lanes::Pair most = thin_bound * hc;
    const lanes::Mask thin_kept = dry_or_thin & lanes::less(zero, hc) & lanes::lessOrEqual(s2, most * most);
    if (!lanes::all(wet_kept | empty | thin_kept)) {
      close(i);
      close(i + 1);
    } else {
      fastest_sq = lanes::largest(fastest_sq, keep(s2 / h2, wet_kept));
      deepest = lanes::largest(deepest, keep(hc, wet_kept));
      lanes::store(q + i, keep(qc, ~empty));
      lanes::store(r + i, keep(rc, ~empty));
    }
    cell(i, reads_power ? p[0] : h[i]);
    cell(i + 1, reads_power ? p[1] : h[i + 1]);
    return true;
  };
  // (the general pairs' one test of depths: above the dry depth, the larger of h_min and 1e-16, is
  // at least 1e-16 and above h_min, the closing's wet cell, unless h_min is no number)
  const lanes::Pair above = Closes && !(h_min == h_min) ? wet : dry2;
  const PairWork pair_work{above, eps2, h_wet, froude_sq, speed_sq, normal, k1_u, k2_u, c_u, n_u, dt};
  for (const mvFiniteVolume::Run& part : cells)
    for (std::uint64_t first = part.begin; first < part.end; first += block) {
      const std::uint64_t last = std::min(part.end, first + block);
      if constexpr (reads_power) powersOfBlock<Law, Closes>(first, last, h, q, r, dry, power);
      // the general pairs out of line; here a pair that is not one, then the next ones again
      std::uint64_t i = first;
      for (;; i += 2) {
        i = generalPairs<Law, Uniform, Bounds, Closes>(i, last, pair_work, h, q, r, power, first, k1s, k2s, cs, ns,
                                                       fastest_sq, deepest);
        if (!(i + 1 < last)) break;
        // the pair closed (its depths and discharges), unless it went cell after cell
        lanes::Pair hc, qc, rc;
        if constexpr (Closes) {
          if (closePair(i, reads_power ? lanes::load(power + (i - first)) : lanes::Pair{}, hc, qc, rc)) continue;
        }
        const lanes::Pair hi = Closes ? hc : lanes::load(h + i);
        const lanes::Pair k1 = Uniform ? (Closes ? k1_u : lanes::both(k1_all)) : lanes::load(k1s + i);
        const lanes::Pair k2 = Uniform ? (Closes ? k2_u : lanes::both(k2_all)) : lanes::load(k2s + i);
        lanes::Mask go = lanes::less(dry2, hi) & (k1 == k2);
        if constexpr (divides) go &= lanes::less(eps2, k1);
        const lanes::Pair p = reads_power ? lanes::load(power + (i - first)) : hi;
        if (!lanes::all(go)) {
          if constexpr (Closes) {
            lanes::store(q + i, qc);
            lanes::store(r + i, rc);
          }
          cell(i, p[0]);
          cell(i + 1, p[1]);
          continue;
        }
        const lanes::Pair c = Uniform ? (Closes ? c_u : lanes::both(c_all)) : lanes::load(cs + i);
        const lanes::Pair n = Uniform ? (Closes ? n_u : lanes::both(n_all)) : lanes::load(ns + i);
        const lanes::Pair u = (Closes ? qc : lanes::load(q + i)) / hi;
        const lanes::Pair v = (Closes ? rc : lanes::load(r + i)) / hi;
        const lanes::Pair s = lanes::root(u * u + v * v);
        const lanes::Pair f = factorOfTwoCells<Law>(k1, hi, s, dt, p);
        const lanes::Pair a = (u * c + v * n) * f;
        const lanes::Pair b = (v * c - u * n) * f;
        const lanes::Pair qi = (c * a - n * b) * hi;
        const lanes::Pair ri = (n * a + c * b) * hi;
        if constexpr (Bounds) {
          // boundVelocity's test of the squares on each lane: a cell it does not clear takes it
          const lanes::Pair s2 = qi * qi + ri * ri, h2 = hi * hi;
          const lanes::Pair bound = lanes::smallest(froude_sq * h2 * hi, speed_sq * h2);
          const lanes::Mask kept = notLess(h_wet, hi) | (lanes::less(s2, bound) & lanes::lessOrEqual(normal, bound));
          if (!lanes::all(kept)) {
            acted |= boundPairApart(i, hi, qi, ri, b_local, *tally, q, r);
            continue;
          }
        }
        lanes::store(q + i, qi);
        lanes::store(r + i, ri);
      }
      for (; i < last; ++i) {
        if constexpr (Closes) close(i);
        cell(i, reads_power ? power[i - first] : h[i]);
      }
    }
  if constexpr (Closes) {
    pass.wet(fastest_sq[0], deepest[0]);
    pass.wet(fastest_sq[1], deepest[1]);
    pass.end(closing->thin);
    closing->clipped += made;
  }
  return acted;
}

template <class Law, double (*Factor)(const double&, const double&, const double&, const double&, double), bool Uniform,
          bool Closes>
void frictionOfLaw(mvFiniteVolume::Runs cells, double h_min, double dt, const std::vector<double>& coeff_1,
                   const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
                   const std::vector<double>& sin_alpha, Depths<Closes> h, std::vector<double>& q,
                   std::vector<double>& r, const mvFiniteVolume::VelocityBounds* bounds,
                   mvFiniteVolume::VelocityBoundTally* tally, const CellClosing* closing) {
  if (bounds == nullptr) {
    frictionWith<Law, Factor, Uniform, false, Closes>(cells, h_min, dt, coeff_1, coeff_2, cos_alpha, sin_alpha, h, q, r,
                                                      nullptr, nullptr, closing);
    return;
  }
  // a step in which any cell was scaled counts, as correctVelocity counts it
  if (frictionWith<Law, Factor, Uniform, true, Closes>(cells, h_min, dt, coeff_1, coeff_2, cos_alpha, sin_alpha, h, q,
                                                       r, bounds, tally, closing))
    ++tally->steps;
}

template <bool Uniform, bool Closes>
void frictionOf(FrictionLaw law, mvFiniteVolume::Runs cells, double h_min, double dt,
                const std::vector<double>& coeff_1, const std::vector<double>& coeff_2,
                const std::vector<double>& cos_alpha, const std::vector<double>& sin_alpha, Depths<Closes> h,
                std::vector<double>& q, std::vector<double>& r, const mvFiniteVolume::VelocityBounds* bounds,
                mvFiniteVolume::VelocityBoundTally* tally, const CellClosing* closing) {
  switch (law) {
    case FrictionLaw::chezy:
      frictionOfLaw<mvSource::Chezy, &mvSource::frictionChezy1D, Uniform, Closes>(cells, h_min, dt, coeff_1, coeff_2,
                                                                                  cos_alpha, sin_alpha, h, q, r, bounds,
                                                                                  tally, closing);
      return;
    case FrictionLaw::manning:
      frictionOfLaw<mvSource::Manning, &mvSource::frictionManning1D, Uniform, Closes>(cells, h_min, dt, coeff_1,
                                                                                      coeff_2, cos_alpha, sin_alpha, h,
                                                                                      q, r, bounds, tally, closing);
      return;
    case FrictionLaw::strickler:
      frictionOfLaw<mvSource::Strickler, &mvSource::frictionStrickler1D, Uniform, Closes>(cells, h_min, dt, coeff_1,
                                                                                          coeff_2, cos_alpha, sin_alpha,
                                                                                          h, q, r, bounds, tally,
                                                                                          closing);
      return;
    case FrictionLaw::unknown:
      return;
  }
}

}  // namespace

void friction(FrictionLaw law, std::uint64_t cell_nb, double h_min, double dt, const std::vector<double>& coeff_1,
              const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
              const std::vector<double>& sin_alpha, const std::vector<double>& h, std::vector<double>& q,
              std::vector<double>& r) {
  friction(law, mvFiniteVolume::Runs(mvFiniteVolume::Run{0, cell_nb}), h_min, dt, coeff_1, coeff_2, cos_alpha,
           sin_alpha, h, q, r);
}

void friction(FrictionLaw law, mvFiniteVolume::Runs cells, double h_min, double dt, const std::vector<double>& coeff_1,
              const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
              const std::vector<double>& sin_alpha, const std::vector<double>& h, std::vector<double>& q,
              std::vector<double>& r, const mvFiniteVolume::VelocityBounds* bounds,
              mvFiniteVolume::VelocityBoundTally* tally) {
  const double* depth = h.data();
  if (coeff_1.size() == 1)
    frictionOf<true, false>(law, cells, h_min, dt, coeff_1, coeff_2, cos_alpha, sin_alpha, depth, q, r, bounds, tally,
                            nullptr);
  else
    frictionOf<false, false>(law, cells, h_min, dt, coeff_1, coeff_2, cos_alpha, sin_alpha, depth, q, r, bounds, tally,
                             nullptr);
}

void friction(FrictionLaw law, mvFiniteVolume::Runs cells, double h_min, double dt, const std::vector<double>& coeff_1,
              const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
              const std::vector<double>& sin_alpha, mvModelViews::CellState s, const CellClosing& closing,
              const mvFiniteVolume::VelocityBounds* bounds, mvFiniteVolume::VelocityBoundTally* tally) {
  if (coeff_1.size() == 1)
    frictionOf<true, true>(law, cells, h_min, dt, coeff_1, coeff_2, cos_alpha, sin_alpha, s.h.data(), s.q, s.r, bounds,
                           tally, &closing);
  else
    frictionOf<false, true>(law, cells, h_min, dt, coeff_1, coeff_2, cos_alpha, sin_alpha, s.h.data(), s.q, s.r, bounds,
                            tally, &closing);
}

void rainDepthsBySign(const std::vector<double>& times, const std::vector<double>& rates, double from, double to,
                      std::vector<double>& depths) {
  depths.clear();
  const std::size_t n = std::min(times.size(), rates.size());
  if (!(to > from) || n == 0) return;
  // the rate as the run samples it: held at the ends, linear between the times
  auto rateAt = [&](double t) {
    if (t <= times[0] || n == 1) return rates[0];
    if (t >= times[n - 1]) return rates[n - 1];
    const std::size_t i = static_cast<std::size_t>(
        std::lower_bound(times.begin() + 1, times.begin() + static_cast<std::ptrdiff_t>(n - 1), t) - times.begin());
    return (rates[i] - rates[i - 1]) * (t - times[i - 1]) / (times[i] - times[i - 1]) + rates[i - 1];
  };
  double total = 0.0;
  int sign = 0;
  auto add = [&](double depth) {
    const int s = depth > 0.0 ? 1 : (depth < 0.0 ? -1 : 0);
    if (s == 0) return;
    if (s != sign && sign != 0) {
      depths.push_back(total);
      total = 0.0;
    }
    sign = s;
    total += depth;
  };
  std::size_t k = static_cast<std::size_t>(
      std::upper_bound(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n), from) - times.begin());
  double a = from, ra = rateAt(from);
  while (a < to) {
    double b = to, rb = 0.0;
    if (k < n && times[k] < to) {
      b = times[k];
      rb = rates[k];
      ++k;
    } else {
      rb = rateAt(to);
    }
    if ((ra > 0.0 && rb < 0.0) || (ra < 0.0 && rb > 0.0)) {
      const double m = a + (b - a) * ra / (ra - rb);  // where the rate crosses 0
      add(0.5 * ra * (m - a));
      add(0.5 * rb * (b - m));
    } else {
      add(0.5 * (ra + rb) * (b - a));
    }
    a = b;
    ra = rb;
  }
  if (sign != 0) depths.push_back(total);
}

void scsStateAfterRain(std::uint64_t cell_nb, const std::vector<std::vector<double>>& depths,
                       const std::vector<std::uint64_t>& station_code, const std::vector<double>& I_a,
                       const std::vector<double>& S, std::vector<double>& abstraction, std::vector<double>& retention) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const std::uint64_t code = station_code[i];
    if (code < 1 || code > depths.size()) continue;  // no station, no rain
    // a step of 1 s whose rate is the depth
    for (double depth : depths[code - 1]) mvSource::runoffScs(1.0, I_a[i], S[i], depth, abstraction[i], retention[i]);
  }
}

}  // namespace mvSourceSteps
