/*
 * Sets bc_value from a table of (time, value) samples, either at one time or over an interval.
 * initialise checks and copies the samples and places the bracket [time_lo, time_hi] on the first
 * segment. computeValBC only moves that bracket forward, so the times it is given should not
 * decrease. computeMeanBC and computeMaxBC walk the pieces of [t0, t1] through forEachPiece, which
 * keeps its own start segment, span_sample, and also only advances it. A table of one sample gives
 * that value everywhere.
 */
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"

#include <algorithm>
#include <utility>

#include "common/mvMessage.h"
#include "common/mvString.h"

namespace {

constexpr mvSourceLoc loc_initialise{"src\\murvSolver\\models\\common\\mvBoundaryConditionTimeSeries", "initialise",
                                     29};

}  // namespace

mvBoundaryConditionTimeSeries::mvBoundaryConditionTimeSeries(std::string type)
    : mvBoundaryCondition(std::move(type)),
      last_sample_reached(false),
      next_sample(0),
      time_lo(0.0),
      time_hi(0.0),
      value_lo(0.0),
      value_hi(0.0),
      span_sample(0),
      value_min(0.0),
      value_max(0.0) {}

void mvBoundaryConditionTimeSeries::initialise(const std::vector<double>& times, const std::vector<double>& values) {
  if (times.size() != values.size()) {
    logError() << "Error while building bc";
    logError() << "  " << static_cast<std::uint64_t>(times.size()) << "time values";
    logError() << "  " << static_cast<std::uint64_t>(values.size()) << "variable values";
    logError() << "  Should be the same";
    logFatal(loc_initialise);
  }
  if (values.empty()) {
    logError() << "Error while building bc";
    logError() << "  At least ont value have to be defined for the boundary condition";
    logError() << "  " << static_cast<std::uint64_t>(values.size()) << "values read";
    if (!source_file.empty())
      logError() << "  in" << source_file
                 << ": no data line below the column header (line 9); each data line holds a time and one value per "
                    "code";
    logFatal(loc_initialise);
  }
  // The interpolation divides by the time between samples.
  for (std::size_t i = 1; i < times.size(); ++i) {
    // The negated test also refuses a time that is not a number, since every comparison with one
    // is false.
    if (!(times[i] > times[i - 1])) {
      logError() << "Error while building bc";
      logError() << "  Time values have to be strictly increasing:" << mvString::timeText(times[i - 1])
                 << "is followed by" << mvString::timeText(times[i]);
      logFatal(loc_initialise);
    }
  }
  time_values = times;
  variable_values = values;
  // These bounds are what computeMeanBC clamps its result to.
  value_min = *std::min_element(values.begin(), values.end());
  value_max = *std::max_element(values.begin(), values.end());
  time_lo = times[0];
  value_lo = values[0];
  // With one sample the bracket collapses onto it and is marked final, so no advance reads past
  // the table.
  if (values.size() == 1) {
    time_hi = times[0];
    value_hi = values[0];
    last_sample_reached = true;
  } else {
    time_hi = times[1];
    value_hi = values[1];
  }
  // next_sample is the index of the sample that becomes time_hi at the next advance.
  next_sample = 1;
}

void mvBoundaryConditionTimeSeries::computeValBC(const double& t) {
  if (variable_values.size() == 1) {
    bc_value = variable_values[0];
    return;
  }
  // The bracket advances until it reaches t, and past the last sample the last value is held. For
  // times {0, 10, 20}, values {1, 3, 5} and t = 15, the loop ends on the bracket [10, 20] and
  // bc_value is 3 + 5 / 10 * 2 = 4.
  while (t > time_hi) {
    if (last_sample_reached) {
      bc_value = value_hi;
      return;
    }
    time_lo = time_hi;
    value_lo = value_hi;
    time_hi = time_values[next_sample];
    value_hi = variable_values[next_sample];
    ++next_sample;
    if (next_sample == variable_values.size()) last_sample_reached = true;
  }
  if (t < time_lo || time_hi == time_lo) {
    // Below the bracket, or at a bracket of one sample (both ends the same sample).
    bc_value = value_lo;
    return;
  }
  bc_value = value_lo + (t - time_lo) / (time_hi - time_lo) * (value_hi - value_lo);
}

template <class Piece>
void mvBoundaryConditionTimeSeries::forEachPiece(double t0, double t1, Piece piece) {
  const std::vector<double>& T = time_values;
  const std::vector<double>& V = variable_values;
  const std::uint64_t n = T.size();
  while (span_sample + 1 < n && T[span_sample + 1] <= t0) ++span_sample;
  double x = t0;
  // Any part of the interval before the first sample is held at the first value.
  if (x < T[0]) {
    const double x1 = t1 < T[0] ? t1 : T[0];
    piece(x, x1, V[0], V[0]);
    x = x1;
  }
  // the same interpolation as computeValBC, so that a held value is kept exactly
  const auto at = [&T, &V](std::uint64_t k, double y) {
    return V[k] + (y - T[k]) / (T[k + 1] - T[k]) * (V[k + 1] - V[k]);
  };
  // The loop runs segment by segment from span_sample, skipping segments that end at or before x
  // and clipping the last piece at t1.
  for (std::uint64_t k = span_sample; x < t1 && k + 1 < n; ++k) {
    if (T[k + 1] <= x) continue;
    const double x1 = t1 < T[k + 1] ? t1 : T[k + 1];
    piece(x, x1, at(k, x), at(k, x1));
    x = x1;
  }
  // Any part of the interval after the last sample is held at the last value.
  if (x < t1) piece(x, t1, V[n - 1], V[n - 1]);
}

void mvBoundaryConditionTimeSeries::computeMeanBC(double t0, double t1) {
  if (variable_values.size() == 1) {
    bc_value = variable_values[0];
    return;
  }
  // An empty or reversed interval takes the point value at t0, clamped like a mean.
  if (!(t1 > t0)) {
    computeValBC(t0);
    bc_value = std::clamp(bc_value, value_min, value_max);
    return;
  }
  // Each piece weighs by its share of the interval; one piece has the weight 1 exactly, so a
  // constant series gives its value unchanged.
  const double span = t1 - t0;
  double mean = 0.0;
  forEachPiece(t0, t1, [&mean, span](double x0, double x1, double v0, double v1) {
    // Each piece adds the area of its trapezoid over the span: the piece [0, 10] with values 1 to
    // 3, over a span of 20, adds 10 / 20 * 2 = 1.
    mean += (x1 - x0) / span * (0.5 * (v0 + v1));
  });
  bc_value = std::clamp(mean, value_min, value_max);
}

void mvBoundaryConditionTimeSeries::computeMaxBC(double t0, double t1) {
  if (variable_values.size() == 1) {
    bc_value = variable_values[0];
    return;
  }
  if (!(t1 > t0)) {
    computeValBC(t0);
    return;
  }
  bool first = true;
  double top = 0.0;
  // A linear piece has its largest value at one of its ends, so the largest end value over all
  // pieces is the largest value on the interval.
  forEachPiece(t0, t1, [&first, &top](double, double, double v0, double v1) {
    const double v = v0 > v1 ? v0 : v1;
    if (first || v > top) top = v;
    first = false;
  });
  bc_value = top;
}
