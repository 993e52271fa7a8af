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
  // Copies the samples; times must strictly increase. Stops the program on a fault.
  void initialise(const std::vector<double>& times, const std::vector<double>& values);

 private:
  std::vector<double> time_values;
  std::vector<double> variable_values;
  bool last_sample_reached;
  std::uint64_t next_sample;
  double time_lo, time_hi;
  double value_lo, value_hi;
};

#endif
