#ifndef MV_BOUNDARY_CONDITION_TIME_SERIES_H
#define MV_BOUNDARY_CONDITION_TIME_SERIES_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/mvBoundaryCondition.h"

// A value that follows a table of (time, value) samples, linear between samples and held
// constant before the first and after the last. The bracket of samples only moves forward,
// as the model time does.
class mvBoundaryConditionTimeSeries : public mvBoundaryCondition {
 public:
  explicit mvBoundaryConditionTimeSeries(std::string type);

  void computeValBC(const double& t) override;
  // The current value becomes the mean of the series over [t0, t1] (the exact integral of the
  // piecewise-linear series over the interval, divided by its length): what a step of that span
  // lets through. With t1 <= t0, the value at t0. Calls must come with t0 not decreasing. The
  // mean stays within the samples' values: the sum of the pieces' shares may round a constant
  // stretch of 1 to 1 + 2e-16, which a Froude-number condition would refuse.
  void computeMeanBC(double t0, double t1);
  // The current value becomes the largest value of the series within [t0, t1]. Calls must come
  // with t0 not decreasing.
  void computeMaxBC(double t0, double t1);
  // Copies the samples; times must strictly increase. Stops the program on a fault.
  void initialise(const std::vector<double>& times, const std::vector<double>& values);
  // The file the samples come from, named by the faults of initialise.
  void setSource(const std::string& file) { source_file = file; }

 private:
  std::string source_file;
  std::vector<double> time_values;
  std::vector<double> variable_values;
  bool last_sample_reached;
  std::uint64_t next_sample;
  double time_lo, time_hi;
  double value_lo, value_hi;
  // first sample of the segment holding the last t0 of computeMeanBC and computeMaxBC
  std::uint64_t span_sample;
  // the smallest and the largest sample value: the bounds of every mean
  double value_min, value_max;

  // Walks the pieces of [t0, t1] (t1 > t0): before the first sample, each segment, after the
  // last sample; calls piece(x0, x1, v0, v1) with the series' values at both ends.
  template <class Piece>
  void forEachPiece(double t0, double t1, Piece piece);
};

#endif
