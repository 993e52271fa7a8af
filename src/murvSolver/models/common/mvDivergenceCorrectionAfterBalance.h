#ifndef MV_DIVERGENCE_CORRECTION_AFTER_BALANCE_H
#define MV_DIVERGENCE_CORRECTION_AFTER_BALANCE_H

// The divergence correction of the models that balance first and correct afterwards (local
// inertia and the porosity models): the step keeps the cell states it had before the balance,
// and the correction works from those and from the depths the balance produced. Cells that
// went below zero either have the fluxes of their edges scaled ("limit_flux", in passes, each
// followed by a new balance from the kept states) or shorten the step of the whole mesh
// ("limit_timestep", the states then taken between kept and balanced ones).
//
// Plain functions over the model's arrays: no allocation, no message, no option text. The model
// hands in its own balance of a list of cells as a callable, so that porosity or conserved
// variables other than the depth stay the model's business.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvDivergenceCorrection.h"

namespace mvDivergenceCorrection {

// The cell states the balance updates in place.
using CellStates = mvModelViews::CellState;

// Their copies taken just before the balance.
struct KeptStates {
  const std::vector<double>& h;
  const std::vector<double>& q;
  const std::vector<double>& r;
};

// Whole-vector copies of the states, taken just before the balance.
inline void keepStates(const CellStates& now, std::vector<double>& h_old, std::vector<double>& q_old,
                       std::vector<double>& r_old) {
  h_old = now.h;
  q_old = now.q;
  r_old = now.r;
}

// The kept states back into the cell states, for a balance made again.
inline void restoreStates(std::uint64_t cell_nb, const KeptStates& kept, CellStates now) {
  std::copy(kept.h.begin(), kept.h.begin() + static_cast<std::ptrdiff_t>(cell_nb), now.h.begin());
  std::copy(kept.q.begin(), kept.q.begin() + static_cast<std::ptrdiff_t>(cell_nb), now.q.begin());
  std::copy(kept.r.begin(), kept.r.begin() + static_cast<std::ptrdiff_t>(cell_nb), now.r.begin());
}

// Fraction of the step after which a depth going linearly from `kept` to `now` (< 0) reaches
// zero. A kept depth below zero (or a result that is not a number) would give a factor outside
// [0, 1], which would reverse or amplify the fluxes: it is held to that range, 0 for a cell that
// had no water to give.
inline double keptDepthRatio(double kept, double now) {
  const double ratio = kept / (kept - now);
  if (!(ratio > 0.0)) return 0.0;
  return ratio < 1.0 ? ratio : 1.0;
}

// "limit_flux" after the balance. In each pass every cell whose depth is below zero has the
// fluxes of all its internal edges (inflow and outflow alike) and of its boundary outflows scaled
// by keptDepthRatio, in index order (an edge between two such cells is scaled twice; the
// neighbours keep their share of the pressure `rest` gives, scaleEdgeFluxes, the same whichever
// of two such cells comes first). What a boundary
// lets in is not scaled: a hydrograph is let in whole, and the cell ends at or above zero. After
// each pass the cells whose fluxes changed (those cells and their neighbours) are set back to the
// kept states and `rebalance(cells)` applies the fluxes to them again, as the model's balance of
// the whole mesh would; a depth it leaves below zero by rounding alone (rounding_depth) is zero
// (else it would be corrected again in every pass, by a ratio of 1, and stay below). Every other
// cell keeps the state the balance gave it, and only the cells rebalanced can turn negative in
// the next pass. The last pass is the first that corrects nothing or the pass n_it_div_max + 1
// (outcome.cut_short where its balance leaves a cell below zero, the first of them
// outcome.cell). The first pass looks for negative depths among `cells` (a step's parts: the
// cells the balance changes); null: the whole mesh.
template <class Rebalance>
FluxLimitOutcome limitFluxesAfterBalance(const mvModelViews::Mesh& edges, std::uint64_t n_it_div_max,
                                         const mvModelViews::Fluxes& flux, const KeptStates& kept, CellStates now,
                                         FluxLimitWork& work, Rebalance&& rebalance, const RestPressure& rest = {},
                                         const mvFiniteVolume::Runs* cells = nullptr) {
  const std::uint64_t cell_nb = edges.cell_nb;
  FluxLimitOutcome outcome;
  work.sizeListsFor(cell_nb);
  // One list: the cells a pass corrects, then the neighbours it balances again with them (a
  // cell's balance reads no other cell's state, so their order is free); the cells the next pass
  // corrects are taken back to its front. A mark bit tells a listed cell.
  std::uint64_t* mark = work.mark.data();
  const auto marked = [mark](std::uint64_t c) { return ((mark[c >> 6] >> (c & 63)) & 1) != 0; };
  const auto setMark = [mark](std::uint64_t c) { mark[c >> 6] |= std::uint64_t{1} << (c & 63); };
  std::vector<mvIndex>& list = work.cells;
  const auto* int_offset = edges.cell_edges_int_offset.data();
  list.clear();
  const mvFiniteVolume::Runs whole(mvFiniteVolume::Run{0, cell_nb});
  // (a balance may leave its round-off to the pass after the correction: a depth it would have
  // cleared to 0, above -1e-16, is no negative one; clearRoundOff(h) < 0 is h <= -1e-16)
  namespace lanes = mvEdgeSides::lanes;
  const double* depth = now.h.data();
  const lanes::Pair below = lanes::both(-mvConstants::eps);
  for (const mvFiniteVolume::Run& run : cells != nullptr ? *cells : whole) {
    std::uint64_t i = run.begin;
    // two cells at a time (almost every pair has none)
    for (; i + 1 < run.end; i += 2) {
      if (!lanes::any(lanes::lessOrEqual(lanes::load(depth + i), below))) continue;
      if (depth[i] <= -mvConstants::eps) list.push_back(static_cast<mvIndex>(i));
      if (depth[i + 1] <= -mvConstants::eps) list.push_back(static_cast<mvIndex>(i + 1));
    }
    for (; i < run.end; ++i)
      if (depth[i] <= -mvConstants::eps) list.push_back(static_cast<mvIndex>(i));
  }
  for (std::uint64_t pass = 1;; ++pass) {
    outcome.passes = pass;
    // nothing scaled: the states of the last balance stand
    if (list.empty()) return outcome;
    // the cells of the pass scale their edges in index order; one that meets a neighbour of the
    // pass scaled before it gives that neighbour's held pressure its ratio (scaleEdgeFluxes)
    const std::size_t corrected = list.size();
    for (const mvIndex i : list) setMark(i);
    std::uint64_t current = 0;
    const auto scaled = [&](std::uint64_t j) {
      return j < current && marked(j) ? keptDepthRatio(kept.h[j], now.h[j]) : 1.0;
    };
    for (const mvIndex i : list) {
      current = i;
      scaleCellFluxes(edges, flux, i, keptDepthRatio(kept.h[i], now.h[i]), true, rest, scaled);
    }
    const bool last = pass > n_it_div_max;
    // their neighbours after them, each cell once (the cells of the pass are marked already)
    for (std::size_t k = 0; k < corrected; ++k) {
      const mvIndex i = list[k];
      for (std::uint64_t e = int_offset[i]; e < int_offset[i + 1]; ++e) {
        const std::uint64_t j = edges.neighbour(i, e);
        if (marked(j)) continue;
        setMark(j);
        list.push_back(static_cast<mvIndex>(j));
      }
    }
    for (const mvIndex c : list) {
      now.h[c] = kept.h[c];
      now.q[c] = kept.q[c];
      now.r[c] = kept.r[c];
    }
    rebalance(static_cast<const std::vector<mvIndex>&>(list));
    // (every marked cell is listed: its word goes to 0 whole)
    std::size_t below_zero = 0;
    for (const mvIndex c : list) {
      mark[c >> 6] = 0;
      if (now.h[c] < 0.0 && now.h[c] >= -rounding_depth) now.h[c] = 0.0;
      if (now.h[c] < 0.0) list[below_zero++] = c;
    }
    list.resize(below_zero);
    if (last) {
      if (!list.empty()) {
        outcome.cut_short = true;
        outcome.cell = *std::min_element(list.begin(), list.end());
      }
      list.clear();
      return outcome;
    }
    std::sort(list.begin(), list.end());
  }
}

// A cell whose water gives "limit_timestep" a candidate step: it had water (kept depth above
// h_min) and the balance took it to zero or below.
inline bool givesCandidate(double kept, double now, double h_min) { return now <= 0.0 && kept > h_min; }

// "limit_timestep" after the balance, the step: the step dt0 shrinks to the earliest time at
// which a cell that had water reaches zero, its depth varying linearly over the step. Cells that
// had no water to lose give no candidate: a dry cell going negative would give a step of 0 and
// one staying at zero 0/0, and the run would stop advancing (limitDryCellOutflows keeps their
// outflows within their water). A candidate that is not a number never enters the minimum, and a
// shortened step that would not move the time t on is not taken. Returns the step (dt0 when it
// is not shortened). `cell`, when given, receives the cell of the shortest candidate.
inline double timeStepAfterBalance(std::uint64_t cell_nb, double h_min, double t, double dt0, const KeptStates& kept,
                                   const CellStates& now, std::uint64_t* cell = nullptr) {
  double step = dt0;
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double h_kept = kept.h[i];
    if (!givesCandidate(h_kept, now.h[i], h_min)) continue;
    const double candidate = h_kept * dt0 / (h_kept - now.h[i]);
    if (candidate < step) {
      step = candidate;
      if (cell != nullptr) *cell = i;
    }
  }
  if (!(step < dt0) || !(t + step > t)) return dt0;
  return step;
}

// The states at the fraction s of the balanced step, taken between kept and balanced values. A
// cell that gave a candidate reaches zero at the chosen step or later, so a depth below zero
// there is rounding of the interpolation: it is zero.
inline void statesAtStep(std::uint64_t cell_nb, double h_min, double s, const KeptStates& kept, CellStates now) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const bool gave_candidate = givesCandidate(kept.h[i], now.h[i], h_min);
    now.h[i] = kept.h[i] * (1.0 - s) + now.h[i] * s;
    if (gave_candidate && now.h[i] < 0.0) now.h[i] = 0.0;
    now.q[i] = kept.q[i] * (1.0 - s) + now.q[i] * s;
    now.r[i] = kept.r[i] * (1.0 - s) + now.r[i] * s;
  }
}

// "limit_timestep" after the balance with the fluxes unchanged: the step of timeStepAfterBalance
// and the states at it. Returns the step.
inline double limitTimeStepAfterBalance(std::uint64_t cell_nb, double h_min, double t, double dt0,
                                        const KeptStates& kept, CellStates now) {
  const double step = timeStepAfterBalance(cell_nb, h_min, t, dt0, kept, now);
  if (step < dt0) statesAtStep(cell_nb, h_min, step / dt0, kept, now);
  return step;
}

}  // namespace mvDivergenceCorrection

#endif
