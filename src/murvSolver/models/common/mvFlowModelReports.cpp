// What a run tells at its end, and the tallies it keeps for it over the steps: the cells the
// velocity bounds scaled down, the water the clipping of negative depths made against the water
// stored and let in, the porosity models' fast cells, and the timing report.

#include <algorithm>
#include <string>
#include <vector>

#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace fv = mvFiniteVolume;
namespace out = mvModelOutput;

void mvFlowModel::reportVelocityBounds() const {
  const fv::VelocityBoundTally& b = tally.velocity_bounds;
  if (b.cells == 0) return;
  logWarn()
      << "The velocity bounds (v_max =" << run.v_max << "m/s, fr_max =" << run.fr_max
      << ") scaled the discharge down in" << static_cast<unsigned long long>(b.cells) << "cell(s), in"
      << static_cast<unsigned long long>(b.steps) << "of" << static_cast<unsigned long long>(steps.count)
      << "step(s): the fastest," << b.fastest << "m/s in cell" << b.fastest_cell << ", was brought down to"
      << b.fastest_bounded
      << "m/s. Speeds and maxima stored for these cells are the bounds, or below them those of the thin layers the "
         "bounds acted on, which may run far faster than the flow (as the films a receding shoreline leaves on a "
         "slope do)";
  // the cells, fastest first: a speed bound hit by a deep cell of an open mesh is another matter
  // than one hit by the film of a nearly closed cell
  std::vector<std::uint64_t> bounded;
  for (std::uint64_t c = 0; c < cell_nb && c < b.cell_nb && c < b.cell_speed.size(); ++c)
    if (b.bounded(c)) bounded.push_back(c);
  std::sort(bounded.begin(), bounded.end(), [&](std::uint64_t x, std::uint64_t y) {
    return b.cell_speed[x] > b.cell_speed[y] || (b.cell_speed[x] == b.cell_speed[y] && x < y);
  });
  const double* phi = cellPorosity();
  // without porosity, what the maps hold of them: the bounds act in the steps, on films the maps
  // seldom catch (the porosity models name their fast stored cells in a warning of their own)
  const out::StoredMaxima& stored = results.maxima();
  constexpr std::size_t named = 5;
  for (std::size_t k = 0; k < bounded.size() && k < named; ++k) {
    const std::uint64_t c = bounded[k];
    auto line = logEmpt();
    line << "  cell" << static_cast<unsigned long long>(c) << "at (" << mvString::numberToStr(cell_xg[c], 'f', 2)
         << mvString::numberToStr(cell_yg[c], 'f', 2) << "): speed" << b.cell_speed[c] << "m/s at a depth of"
         << b.cell_depth[c] << "m";
    if (phi != nullptr) line << ", porosity" << phi[c];
    else if (stored.kept())
      line << "; in the stored maps up to" << stored.speed[c] << "m/s";
  }
  if (phi == nullptr) return;
  // phi_min is the lever only where the bounds acted on nearly closed cells
  std::uint64_t closed = 0;
  double most_open = 0.0;
  for (std::uint64_t c : bounded)
    if (phi[c] <= mvPorosityModel::small_porosity && phi[c] > factors.porosity.phi_min) {
      ++closed;
      most_open = std::max(most_open, phi[c]);
    }
  if (closed == 0) return;
  logWarn() << "  " + std::to_string(closed)
            << "of these cells are nearly closed (porosity 0.1 or less): the least inflow makes such a cell deep and "
               "fast; phi_min"
            << mvPorosityModel::roundUpTwoDigits(most_open) << "(now" << factors.porosity.phi_min
            << ") makes them solid";
}

double mvFlowModel::storedVolume() const {
  const double* phi = cellPorosity();
  double volume = 0.0;
  const std::vector<double>& w = *conserved;
  for (std::uint64_t c = 0; c < cell_nb; ++c) volume += w[c] * cell_area[c] * (phi != nullptr ? phi[c] : 1.0);
  return volume;
}

namespace {
// Share of the water stored below which the water made by clipping is rounding: a balance rounds
// each depth by about 1e-16 of itself, and a cell brought to exactly zero ends a few of these
// below it, so that the clipping of rounding makes some 1e-16 of the volume per step, 1e-10 over
// a million steps. A part in a thousand million lies well above that and far below any volume
// error a study would notice.
constexpr double clipped_share_rounding = 1e-9;
}  // namespace

void mvFlowModel::tallyWaterLetIn() {
  // the boundary fluxes of the step as the balance took them (positive into the mesh)
  double in = 0.0;
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const double f = edge_bnd_F1[i];
    if (f > 0.0) in += f * edge_bnd_length[i];
  }
  tally.let_in_volume += in * dt;
  for (const std::unique_ptr<mvSourceTerm>& term : source_terms)
    term->tallyLetIn(source_model, dt, tally.let_in_volume);
}

namespace {
// Share of the water stored at the start and let in since that the clipping must have made for
// a run to be told so at once: a study that gains a hundredth of its water is wrong, and the
// run tells it while it can still be stopped.
constexpr double clipped_share_now = 0.01;

const char* clippedLever(bool limit_flux) {
  return limit_flux ? "the volume is not kept; more passes of limit_flux (n_it_div_max) keep it"
                    : "the volume is not kept; div_corr limit_flux keeps it";
}
}  // namespace

void mvFlowModel::reportClippedShare() {
  const double given = tally.stored_start + tally.let_in_volume;
  if (!(tally.clipped_volume > clipped_share_now * given)) return;
  tally.clipped_share = true;
  logWarn() << std::string(texts.tag) + " - negative depths set to 0 have made"
            << mvString::numberToStr(tally.clipped_volume, 'g', 6) << "m3 of water by t =" << mvString::timeText(t)
            << std::string(",") << mvString::numberToStr(100.0 * tally.clipped_volume / given, 'g', 3) << "% of the"
            << mvString::numberToStr(given, 'g', 6) << "m3 stored at the start and let in since (div_corr"
            << run.div_corr_option << std::string("): ") + clippedLever(numerics.div_corr == DivCorr::limitFlux);
}

void mvFlowModel::reportFluxLimitCutShort(const mvDivergenceCorrection::FluxLimitOutcome& outcome) {
  if (!outcome.cut_short || tally.flux_limit_cut_short) return;
  tally.flux_limit_cut_short = true;
  const std::uint64_t c = outcome.cell;
  logWarn() << std::string(texts.tag) + " - limit_flux stopped at its pass limit (n_it_div_max ="
            << static_cast<long long>(run.n_it_div_max) << ") at t =" << mvString::timeText(t)
            << "with cells still emptied below zero, the first cell" << static_cast<unsigned long long>(c) << "at ("
            << mvString::numberToStr(cell_xg[c], 'f', 2) << mvString::numberToStr(cell_yg[c], 'f', 2)
            << "): their depths set to 0 make water; a larger n_it_div_max keeps the volume";
}

void mvFlowModel::reportClippedVolume(double stored_start) const {
  const double stored = storedVolume();
  // A run that drains (or fills) its mesh ends (or starts) with little of the water that passed
  // through it: the share is of the largest of the three volumes.
  const double basis = std::max({stored_start, stored, tally.let_in_volume});
  if (!(tally.clipped_volume > clipped_share_rounding * basis)) return;
  const char* lever = clippedLever(numerics.div_corr == DivCorr::limitFlux);
  const std::string made = mvString::numberToStr(tally.clipped_volume, 'g', 12);
  if (basis > 0.0) {
    const char* what = basis == stored         ? "m3 stored at the end"
                       : basis == stored_start ? "m3 stored at the start"
                                               : "m3 let in";
    logWarn() << "Negative depths set to 0 made" << made << "m3 of water over the run,"
              << mvString::numberToStr(100.0 * tally.clipped_volume / basis, 'g', 3) << "% of the" << basis << what
              << "(the largest of: stored at the start" << stored_start << "m3, at the end" << stored
              << "m3, let in through the boundaries and by rain" << tally.let_in_volume << std::string("m3): ") + lever;
  } else {
    logWarn() << "Negative depths set to 0 made" << made << std::string("m3 of water over the run: ") + lever;
  }
}

void mvFlowModel::reportFastCells() const {
  if (factors.porosity.phi != nullptr)
    mvPorosityModel::reportFastCells(results.maxima(), *factors.porosity.phi, cell_xg, cell_yg,
                                     &factors.porosity.phi_min);
  else if (!results.maxima().porosity.empty())
    mvPorosityModel::reportFastCells(results.maxima(), results.maxima().porosity, cell_xg, cell_yg, nullptr);
}

void mvFlowModel::logTiming() {
  const double total = static_cast<double>(mvPlatform::processClock()) - tally.clock_start;
  out::logTimingReport(total, {{"Hyperbolic time  = ", tally.clock_hyperbolic},
                               {"   - LRStates    = ", tally.clock_lr_states},
                               {"   - TimeStep    = ", tally.clock_time_step},
                               {"   - Fluxes      = ", tally.clock_fluxes},
                               {"   - Balance     = ", tally.clock_balance},
                               {"   - Div. corr.  = ", tally.clock_div_corr},
                               {"Parabolic time   = ", tally.clock_parabolic},
                               {"Source time      = ", tally.clock_source},
                               {"Storage time     = ", tally.clock_storage}});
}
