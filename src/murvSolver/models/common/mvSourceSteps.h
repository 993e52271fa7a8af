#ifndef MV_SOURCE_STEPS_H
#define MV_SOURCE_STEPS_H

// The source steps of the flow models (friction, singular head loss, rain, infiltration,
// wind) as plain functions over the per-cell arrays. Each acts in place on h, q, r over one
// step dt. Option texts become the enumerations below once, at set-up; the loops compare no
// text, allocate nothing and report nothing.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvSource.h"

namespace mvSourceSteps {

// One enumeration per option; `unknown` for a text the step does not handle.
enum class FrictionLaw : std::uint8_t { chezy, manning, strickler, unknown };
enum class RunoffKind : std::uint8_t { fullRainfall, runoffCoefficient, infiltrationCoefficient, scs };
enum class InfiltrationKind : std::uint8_t { hProportional, horton };
enum class WindKind : std::uint8_t { smithBanke, unknown };

// Exact, lower-case option texts; false for any other text.
bool frictionLawFromText(const std::string& text, FrictionLaw& law);
bool runoffKindFromText(const std::string& text, RunoffKind& kind);
bool infiltrationKindFromText(const std::string& text, InfiltrationKind& kind);
WindKind windKindFromText(const std::string& text);

// Directions of the parameter maps are given in degrees and kept in radians. KEEP: pi / 4 / 45,
// not pi / 180: the rounding the stored results rest on.
inline double degreesToRadians(double degrees) { return degrees * 0.7853981633974483 / 45; }

// Removal of water by a change X <= 0: the depth is clipped at 0 (a result that is not a
// number gives 0) and the discharges follow the depth, so that the velocity is kept.
inline void dryingRule(double X, double& h, double& q, double& r) {
  const double h_old = h;
  double h_new = h_old + X;
  if (!(h_new > 0.0)) h_new = 0.0;
  h = h_new;
  const double ratio = h_new / (h_old > mvConstants::eps ? h_old : mvConstants::eps);
  q = q * ratio;
  r = r * ratio;
}

// The one way a source step changes the water of a cell (it never writes h itself): by a depth
// X over the step. A gain (X > 0) enters at the share `kept` of it (a runoff coefficient's; 1:
// whole) and leaves q and r as they are: the water comes at rest, the velocity drops as the
// depth grows. A loss (X <= 0, or a change that is not a number) goes by the drying rule: the
// water leaves at the cell's velocity, which stays. A sink that lowered h alone would speed up
// every thinning cell (1 mm at 1 m/s losing half its depth would leave at 2 m/s).
inline void changeWater(double X, double& h, double& q, double& r, double kept = 1.0) {
  if (X > 0.0) h = X * kept + h;
  else
    dryingRule(X, h, q, r);
}

// Anisotropic bottom friction, implicit: the velocity along and across each cell's direction
// decays by the law's one-dimensional factor over dt, both taking the speed the step ends with
// (mvSource::frictionManning1D); with two coefficients, the one speed both components end with.
// Cells at or below max(1e-16, h_min) lose their discharges. Over the cells of the runs `cells`
// (a cell left out must hold no water and no discharge), or over cells 0 to cell_nb - 1. The
// coefficients and direction hold a value per cell, or one value (all of size 1) for every cell.
// With `bounds`, each cell of the runs then takes the velocity bounds (mvFiniteVolume::correctVelocity,
// counting into `tally`) in the same pass.
void friction(FrictionLaw law, mvFiniteVolume::Runs cells, double h_min, double dt, const std::vector<double>& coeff_1,
              const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
              const std::vector<double>& sin_alpha, const std::vector<double>& h, std::vector<double>& q,
              std::vector<double>& r, const mvFiniteVolume::VelocityBounds* bounds = nullptr,
              mvFiniteVolume::VelocityBoundTally* tally = nullptr);
void friction(FrictionLaw law, std::uint64_t cell_nb, double h_min, double dt, const std::vector<double>& coeff_1,
              const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
              const std::vector<double>& sin_alpha, const std::vector<double>& h, std::vector<double>& q,
              std::vector<double>& r);

// What the pass over the cells after the balance (mvFiniteVolume::closeCells without the velocity
// bounds) reads and sets, for a friction step that takes it into its own pass: the cells' plan
// areas and porosity (`phi`, null: none) that weigh the water the clipping makes, added into
// `clipped`, and the thin cells' speed bound, which the pass reads and sets for the next.
struct CellClosing {
  const std::vector<double>& cell_area;
  const double* phi;
  mvFiniteVolume::ThinCellSpeed& thin;
  double& clipped;
};

// Friction with the closing of the cells before it, in one pass where nothing reads the cells
// between the two: each cell of the runs is closed as closeCells closes it (round-off cleared, a
// negative depth emptied, a thin cell's discharge bounded), then takes its friction step and,
// with `bounds`, the velocity bounds; the same values, to the bit, as closeCells and then
// friction.
void friction(FrictionLaw law, mvFiniteVolume::Runs cells, double h_min, double dt, const std::vector<double>& coeff_1,
              const std::vector<double>& coeff_2, const std::vector<double>& cos_alpha,
              const std::vector<double>& sin_alpha, mvModelViews::CellState s, const CellClosing& closing,
              const mvFiniteVolume::VelocityBounds* bounds = nullptr,
              mvFiniteVolume::VelocityBoundTally* tally = nullptr);

// Singular head loss on the unit discharges of the cells deeper than their threshold.
void singularHeadLoss(std::uint64_t cell_nb, double h_min, double dt, const std::vector<double>& h_threshold,
                      const std::vector<double>& coeff_1, const std::vector<double>& coeff_2,
                      const std::vector<double>& alpha, const std::vector<double>& h, std::vector<double>& q,
                      std::vector<double>& r);

// Rain rate (m/s) of a cell from its 1-based station code; a code that selects no station
// gives no rain.
inline double stationValue(const std::vector<double>& per_station, std::uint64_t code) {
  return (code >= 1 && code <= per_station.size()) ? per_station[code - 1] : 0.0;
}

// The share of a positive rain that the runoff option keeps on cell i: its coefficient's, or
// the whole ("full_rainfall"; "scs" shares by its own balance).
inline double rainShare(RunoffKind kind, const std::vector<double>& runoff_param, std::uint64_t i) {
  switch (kind) {
    case RunoffKind::runoffCoefficient:
      return runoff_param[i];
    case RunoffKind::infiltrationCoefficient:
      return 1 - runoff_param[i];
    case RunoffKind::fullRainfall:
    case RunoffKind::scs:
      return 1.0;
  }
  return 1.0;
}

// What a kernel that changes the water tallies of it: nothing (the steps of a run), or the
// water of each cell's change of depth (CellVolume: area times porosity times the change, summed
// into `sum`, as the stored volume counts it).
struct NoVolume {
  void add(std::uint64_t, double) const {}
};
struct CellVolume {
  const double* area;
  const double* phi;  // null: no porosity
  double* sum;
  void add(std::uint64_t i, double change) const { *sum += change * area[i] * (phi != nullptr ? phi[i] : 1.0); }
};

// Rain over dt from the station rates `rain` (one per station, sampled by the caller): added
// in full or reduced by `runoff_param` when positive, removed in full by the drying rule when
// not. Not for "scs" (see scsRunoff).
template <class Tally = NoVolume>
void rain(RunoffKind kind, std::uint64_t cell_nb, const std::vector<double>& rain_rate,
          const std::vector<std::uint64_t>& station_code, double dt, const std::vector<double>& runoff_param,
          std::vector<double>& h, std::vector<double>& q, std::vector<double>& r, Tally tally = Tally()) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double R = stationValue(rain_rate, station_code[i]) * dt;
    const double before = h[i];
    // the share of rain that stays; negative rain is taken in full, whatever the coefficient
    changeWater(R, h[i], q[i], r[i], rainShare(kind, runoff_param, i));
    tally.add(i, h[i] - before);
  }
}

// SCS curve-number runoff: each cell's rain goes through one step of the curve-number balance,
// whose running state per cell (initial abstraction filled so far, cumulative retention;
// both 0 at the start of a run) is kept in `abstraction` and `retention`; the runoff that the
// balance lets through is added to the depth. With `porosity` (a porosity model's rain on the
// whole cell), the runoff of the whole cell area gathers in its open fraction: the depth changes
// by the runoff over the porosity, and a solid cell (porosity at most 1e-16) gets none.
template <class Tally = NoVolume>
void scsRunoff(std::uint64_t cell_nb, const std::vector<double>& rain_rate,
               const std::vector<std::uint64_t>& station_code, double dt, const std::vector<double>& I_a,
               const std::vector<double>& S, std::vector<double>& abstraction, std::vector<double>& retention,
               std::vector<double>& h, std::vector<double>& q, std::vector<double>& r,
               const std::vector<double>* porosity = nullptr, Tally tally = Tally()) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double rate = stationValue(rain_rate, station_code[i]);
    double runoff = mvSource::runoffScs(dt, I_a[i], S[i], rate, abstraction[i], retention[i]) * dt;
    if (porosity != nullptr) {
      const double phi = (*porosity)[i];
      runoff = phi > mvConstants::eps ? runoff / phi : 0.0;
    }
    const double before = h[i];
    changeWater(runoff, h[i], q[i], r[i]);
    tally.add(i, h[i] - before);
  }
}

// The rain of one station series (`times`, `rates`: linear between its times, held before the
// first and after the last, as the run samples it) over [from, to], as depths (m) in time order,
// one per stretch of one sign: a stretch where rain falls, one where the rate is negative, ...
// (a rate crossing 0 between two times is split where it does). Empty when to <= from.
void rainDepthsBySign(const std::vector<double>& times, const std::vector<double>& rates, double from, double to,
                      std::vector<double>& depths);

// The curve-number state of every cell after the rain depths of its station (`depths`, one list
// per station, from rainDepthsBySign), from the state given: one balance step per depth. The
// balance of rain of one sign over many steps equals one step of their sum, so this is the state
// a run stepping through that rain reaches, to round-off.
void scsStateAfterRain(std::uint64_t cell_nb, const std::vector<std::vector<double>>& depths,
                       const std::vector<std::uint64_t>& station_code, const std::vector<double>& I_a,
                       const std::vector<double>& S, std::vector<double>& abstraction, std::vector<double>& retention);

// Infiltration over dt: "horton" removes param * dt (a constant loss rate, m/s); "h_proportional"
// is a linear loss dh/dt = -param h (param in 1/s), integrated exactly, so the depth falls by
// the factor exp(-param dt) and never below 0. Both keep the velocity.
template <class Tally = NoVolume>
void infiltration(InfiltrationKind kind, std::uint64_t cell_nb, const std::vector<double>& param, double dt,
                  std::vector<double>& h, std::vector<double>& q, std::vector<double>& r, Tally tally = Tally()) {
  if (kind == InfiltrationKind::horton) {
    for (std::uint64_t i = 0; i < cell_nb; ++i) {
      const double before = h[i];
      changeWater(-param[i] * dt, h[i], q[i], r[i]);
      tally.add(i, h[i] - before);
    }
    return;
  }
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double before = h[i];
    const double hi = before > 0.0 ? before : 0.0;
    changeWater(hi * std::expm1(-param[i] * dt), h[i], q[i], r[i]);
    tally.add(i, h[i] - before);
  }
}

// Wind stress after Smith and Banke on the velocity of the wind relative to the water, with
// the drag coefficient (0.63 + 0.066 W) 1e-3 of the wind speed W at the cell's station, air
// density 1.2 and water density 1000. Cells at or below 1e-16 are left alone; cells shallower
// than h_min receive the stress scaled by h / h_min. A model whose water meets the wind over
// part of the cell only passes that share per cell in `stress_share` (null: the whole cell).
// KEEP: the drag coefficient, their published law.
void windSmithBanke(std::uint64_t cell_nb, double h_min, double dt, const std::vector<std::uint64_t>& station_code,
                    const std::vector<double>& wind_x, const std::vector<double>& wind_y, const std::vector<double>& h,
                    std::vector<double>& q, std::vector<double>& r, const std::vector<double>* stress_share = nullptr);

}  // namespace mvSourceSteps

#endif
