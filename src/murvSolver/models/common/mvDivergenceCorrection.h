#ifndef MV_DIVERGENCE_CORRECTION_H
#define MV_DIVERGENCE_CORRECTION_H

// Keeps the explicit balance from emptying a cell below zero depth within one step, by acting
// on the edge fluxes ("limit_flux") or on the step ("limit_timestep") before the balance runs.
// Plain functions over the model's arrays: no allocation, no message. A fault is returned to
// the caller, which reports it with its own texts and source locations.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvModelViews.h"

namespace mvDivergenceCorrection {

enum class Option : std::uint8_t { none, limitFlux, limitTimeStep, unknown };

// Exact option text of the run parameters; anything else is `unknown`.
Option optionFromText(const std::string& text);

struct Fault {
  enum Kind : std::uint8_t { none, nanAtBoundaryEdge, nanAtInternalEdge, cellEdgeMismatch, negativeRatio };
  Kind kind = none;
  double dh = 0.0;         // the variation that turned out not a number
  double ratio = 0.0;      // the negative ratio
  std::uint64_t cell = 0;  // the cell being examined
  std::uint64_t edge = 0;  // the edge whose term gave the fault
};

// Depth below which a negative depth left by a correction is rounding, not water lost: a
// corrected cell is meant to end at zero, but its balance, a sum of terms of the size of the
// depths around it, lands within a few units in the last place of them on either side (-1e-16
// for a depth of 1 m). Far above that rounding for any flood depth, far below any depth a step
// moves. A limitation that leaves a cell short by no more than this asks for no further pass.
constexpr double rounding_depth = 1e-12;

// A set of cells given back in ascending order: a bit per cell, and a bit per word of them, so
// that the next cell is found past an empty stretch at a 64th of its length.
class CellBits {
 public:
  void sizeFor(std::uint64_t cell_nb) {
    const std::uint64_t words = (cell_nb + 63) / 64;
    if (word_.size() >= words) return;
    word_.assign(words, 0);
    summary_.assign((words + 63) / 64, 0);
  }
  void insert(std::uint64_t c) {
    word_[c >> 6] |= std::uint64_t{1} << (c & 63);
    summary_[c >> 12] |= std::uint64_t{1} << ((c >> 6) & 63);
  }
  bool contains(std::uint64_t c) const { return (word_[c >> 6] >> (c & 63)) & 1; }
  // The smallest cell at or past `from`, taken out of the set; `none` when there is none.
  static constexpr std::uint64_t none = ~std::uint64_t{0};
  std::uint64_t takeFrom(std::uint64_t from) {
    std::uint64_t w = from >> 6;
    if (w >= word_.size()) return none;
    std::uint64_t bits = word_[w] & (~std::uint64_t{0} << (from & 63));
    if (bits == 0) {
      // the next word with a bit, through the summary
      std::uint64_t s = (w + 1) >> 6;
      if ((w + 1) >= word_.size()) return none;
      std::uint64_t sbits = summary_[s] & (~std::uint64_t{0} << ((w + 1) & 63));
      while (sbits == 0) {
        if (++s >= summary_.size()) return none;
        sbits = summary_[s];
      }
      w = 64 * s + static_cast<std::uint64_t>(__builtin_ctzll(sbits));
      bits = word_[w];
    }
    const std::uint64_t c = 64 * w + static_cast<std::uint64_t>(__builtin_ctzll(bits));
    word_[w] &= ~(std::uint64_t{1} << (c & 63));
    if (word_[w] == 0) summary_[w >> 6] &= ~(std::uint64_t{1} << (w & 63));
    return c;
  }
  // Empties the set.
  void clear() {
    std::uint64_t c = 0;
    while ((c = takeFrom(c)) != none) {
    }
  }

 private:
  std::vector<std::uint64_t> word_, summary_;
};

// Work arrays of "limit_flux", sized once per run so that no step allocates: per cell a mark bit
// and one list of cells for the correction after the balance (sizeListsFor), two sets of cells
// for the one before it (sizeSetsFor); each correction sizes only its own. Between two calls
// every mark is 0 and the list and sets are empty.
struct FluxLimitWork {
  std::vector<std::uint64_t> mark;  // a bit per cell, 64 cells a word
  std::vector<mvIndex> cells;       // a pass's cells, then the cells it balances again
  std::uint64_t lists_for = 0;      // the cells `mark` and `cells` are sized for
  CellBits pass, later;             // cells of the current pass and of the next
  // Per cell, the number of its edges times the largest balance factor of its sides (in
  // magnitude, rounded up; not a number where an edge of its list has it on neither side), set by
  // boundOutflows. With it the first pass of limitFluxes skips, without summing its variation, a
  // cell whose edges could not take its depth even if each carried the largest flux of the mesh,
  // or of the cell, out of it. Empty: every cell's variation is summed.
  std::vector<float> cell_reach;
  // The largest cell_reach where every cell's lists name each of its edges once, with the cell
  // on a side (a boundary edge: as its cell), and every cell_reach is a number below infinity;
  // else not a number. Then a cell's outflows summed edge by edge bound those its variation sums.
  double exact_reach = std::numeric_limits<double>::quiet_NaN();
  // The next first passes that sum each cell's outflows edge by edge first (into the caller's
  // room), which passes over a cell with a bound of its own: set where a first pass found the
  // bound of the largest flux of the mesh to stop at many of its cells (scattered films, whose
  // depths are far below what that flux could take).
  std::uint32_t by_edges = 0;
  // Sets cell_reach and exact_reach from the run's balance factors, which must stay as they are
  // afterwards.
  void boundOutflows(const mvModelViews::Mesh& m, const mvModelViews::BalanceFactors& f);
  void sizeSetsFor(std::uint64_t cell_nb) {
    pass.sizeFor(cell_nb);
    later.sizeFor(cell_nb);
  }
  void sizeListsFor(std::uint64_t cell_nb) {
    if (lists_for >= cell_nb) return;
    mark.assign((cell_nb + 63) / 64, 0);
    cells.reserve(cell_nb);
    lists_for = cell_nb;
  }
};

// What "limit_flux" did in a step: the passes it ran, and whether it stopped at its pass limit
// with a cell still short of water (beyond rounding): the first such cell of the last pass.
struct FluxLimitOutcome {
  std::uint64_t passes = 0;
  bool cut_short = false;
  std::uint64_t cell = 0;
};

// The pressure the water of a cell puts on an edge that lets nothing through, at rest: g h^2 / 2
// per metre, times the cell porosity in a porosity model (what the models' wall gives). `h` are
// the depths of the step's start; null where the model's state is not a depth (the pressure is
// then taken as 0).
struct RestPressure {
  const double* h = nullptr;
  const double* phi = nullptr;  // null: porosity 1
  double operator()(std::uint64_t c) const {
    if (h == nullptr || !(h[c] > 0.0)) return 0.0;
    const double p = mvConstants::half_g * h[c] * h[c];
    return phi == nullptr ? p : phi[c] * p;
  }
};

// Scales the fluxes of internal edge e by `ratio` on behalf of its cell i, which would fall dry:
// what crosses the edge (mass and momentum) and the source term on i's side. The neighbour's side
// keeps the share 1 - ratio of the pressure its own water puts on the edge (`rest`): the water
// the edge no longer lets through does not take with it the pressure that holds the neighbour
// still (a deep canal beside a draining film would be pushed toward the film's bank). With a
// pressure of 0 every term is scaled alike. `scaled(j)` is the ratio by which the neighbour j has
// already scaled the edge in the same pass (1 where it has not): its held share takes it, as it
// would had j come after i, so that two cells limited together get the same terms in either order.
struct NotScaled {
  constexpr double operator()(std::uint64_t) const { return 1.0; }
};
template <class Scaled = NotScaled>
inline void scaleEdgeFluxes(const mvModelViews::Mesh& m, const mvModelViews::Fluxes& flux, std::uint64_t e,
                            std::uint64_t i, double ratio, const RestPressure& rest, const Scaled& scaled = {}) {
  flux.in.F1[e] *= ratio;
  flux.in.F2[e] *= ratio;
  flux.in.F3[e] *= ratio;
  flux.in.S2_L[e] *= ratio;
  flux.in.S2_R[e] *= ratio;
  if (rest.h == nullptr) return;
  const bool left = m.edge_int_cell_l[e] == i;
  const std::uint64_t j = left ? m.edge_int_cell_r[e] : m.edge_int_cell_l[e];
  const double held = (1.0 - ratio) * rest(j) * scaled(j);
  // the left side's term counts with the opposite sign in its balance
  if (left) flux.in.S2_R[e] += held;
  else
    flux.in.S2_L[e] -= held;
}

// Scales the fluxes of the edges of cell i by `ratio`: all its internal edges (scaleEdgeFluxes),
// and its boundary edges, with `outflow_only` only those whose mass flux leaves the domain (below
// -1e-16).
template <class Scaled = NotScaled>
inline void scaleCellFluxes(const mvModelViews::Mesh& m, const mvModelViews::Fluxes& flux, std::uint64_t i,
                            double ratio, bool outflow_only, const RestPressure& rest = {}, const Scaled& scaled = {}) {
  for (std::uint64_t k = m.cell_edges_bnd_offset[i]; k < m.cell_edges_bnd_offset[i + 1]; ++k) {
    const std::uint64_t e = m.cell_edges_bnd[k];
    if (outflow_only && !(flux.bnd.F1[e] < -mvConstants::eps)) continue;
    flux.bnd.F1[e] *= ratio;
    flux.bnd.F2[e] *= ratio;
    flux.bnd.F3[e] *= ratio;
    flux.bnd.S2[e] *= ratio;
  }
  for (std::uint64_t k = m.cell_edges_int_offset[i]; k < m.cell_edges_int_offset[i + 1]; ++k)
    scaleEdgeFluxes(m, flux, m.cell_edges_int[k], i, ratio, rest, scaled);
}

// "limit_flux": in passes over the cells in index order, every cell whose depth variation over
// dt is below -h, wet or not, has its outflowing boundary fluxes and all its internal fluxes
// scaled by -h / dh (0 for an empty cell), in place (its neighbours keep their share of the
// pressure `rest` gives, scaleEdgeFluxes). Ends after a pass that leaves no cell short of water
// by more than rounding_depth, or after n_it_div_max + 1 passes (outcome.cut_short where a cell
// is still short then). Stops at the first fault.
// The first pass visits the cells of `cells` (a step's parts: every cell an edge with a flux
// touches; any other passes nothing and is never limited); a later one only the cells whose
// fluxes a limitation has changed since they were last visited (the limited cells and their
// neighbours), in index order. Every other cell would find the variation it was found with, and
// not be limited: the result is that of full passes over the mesh, bit for bit, at the cost of
// the cells a front holds. With work.cell_reach set, the first pass sums the variation only of
// the cells its bound does not show to keep water (a limitation only lowers fluxes, so the bound
// holds through the pass): on a wet mesh most cells cost a product and a comparison.
// `edges`, given with `cells`, are the internal edges whose fluxes may not be 0 (the step's
// parts: the chooser clears the fluxes of any edge it leaves out), so that the largest flux of
// them and of the boundary edges bounds every cell's, as that of the whole mesh does.
// `room`, where given, is a cell-sized vector that nothing reads during the call, whose values
// it may overwrite: the cells' outflows of work.by_edges, which take the runs of a grid's rows
// `rows` (findEdgeRuns, markUniformRuns) row-wise where given.
FluxLimitOutcome limitFluxes(const mvModelViews::Mesh& m, const std::vector<double>& h, double dt,
                             std::uint64_t n_it_div_max, const mvModelViews::BalanceFactors& f,
                             const mvModelViews::Fluxes& flux, FluxLimitWork& work, Fault& fault,
                             const RestPressure& rest = {}, const mvFiniteVolume::Runs* cells = nullptr,
                             const mvFiniteVolume::Runs* edges = nullptr, double* room = nullptr,
                             const std::vector<mvFiniteVolume::EdgeRun>* rows = nullptr);

// "limit_timestep": the factor (1 or less) by which dt must shrink so that no wet cell falls
// below zero depth with the current fluxes. The caller multiplies its step by it unless a
// fault is returned. Cells at or below h_min give no factor (limitDryCellOutflows keeps them).
// `cell`, when given, receives the cell of the smallest factor below 1 (untouched otherwise).
double limitTimeStepRatio(const mvModelViews::Mesh& m, const std::vector<double>& h, double h_min, double dt,
                          const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux, Fault& fault,
                          std::uint64_t* cell = nullptr);

// "limit_timestep", for the cells at or below h_min, which set no step of their own: a film
// would bring the step of the whole mesh down to nothing, yet the edges of a dry cell beside
// flowing water may draw more out of it than it holds, and the clipping of the negative depth
// would then make water. The fluxes leaving such a cell over dt (`h` its depth at the start of
// the step) are scaled so that together they take at most that depth; its inflows are not
// counted, so that no scaling of an inflow elsewhere can bring it below zero. An edge leaves one
// cell only: the result does not depend on the order of the cells, and a shorter step keeps
// every limited cell at or above zero. Returns the number of cells limited.
std::uint64_t limitDryCellOutflows(const mvModelViews::Mesh& m, const std::vector<double>& h, double h_min, double dt,
                                   const mvModelViews::BalanceFactors& f, const mvModelViews::Fluxes& flux);

}  // namespace mvDivergenceCorrection

#endif
