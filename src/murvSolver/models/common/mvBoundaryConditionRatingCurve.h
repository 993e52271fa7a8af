#ifndef MV_BOUNDARY_CONDITION_RATING_CURVE_H
#define MV_BOUNDARY_CONDITION_RATING_CURVE_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/mvBoundaryCondition.h"

// A discharge given by the water level: 0 at and below z0, negative (out of the domain)
// above it. Configured from the five texts of a rating-curve block: code line, type line,
// "z0" line and the kind's two data lines.
class mvBoundaryConditionRating : public mvBoundaryCondition {
 public:
  explicit mvBoundaryConditionRating(std::string type);

  void computeValBC(const double& z) override = 0;
  virtual void initialise(const std::vector<std::string>& block) = 0;

  // Whether `type` is the word of a curve kind ("interp", "powerlaw").
  static bool isKind(const std::string& type) { return type == "interp" || type == "powerlaw"; }

  // A new curve of the kind "interp" or "powerlaw"; any other word stops the program, naming
  // the file (as shown) and the line of the type word when they are given.
  static mvBoundaryConditionRating* create(const std::string& type, const std::string& file = std::string(),
                                           std::uint64_t type_line = 0);

  // Where the block stands, for the refusals of initialise: the file (as shown) and the line
  // of its first text, the code line. A curve without it names no line.
  void setSource(const std::string& file, std::uint64_t code_line);

 protected:
  // Reads the "z0" line (block text 3) into z0.
  void readZ0(const std::vector<std::string>& block);
  // A refused block: the fixed lines, the block echo, then the lines of block texts `first`
  // to `last` (counted from 1, the code line), and the stop.
  [[noreturn]] void refuse(const char* parameter, const char* detail, const std::vector<std::string>& block, int first,
                           int last) const;
  void reportLines(int first, int last) const;

  std::string variable_name;
  double z0;
  std::string source_file;
  std::uint64_t source_line = 0;
};

// Linear interpolation in a table of levels z0 + h_val and discharges q_val, extended
// linearly beyond its ends. The current segment is kept between calls.
class mvBoundaryConditionRatingInterp : public mvBoundaryConditionRating {
 public:
  explicit mvBoundaryConditionRatingInterp(std::string type);

  void computeValBC(const double& z) override;
  void initialise(const std::vector<std::string>& block) override;

 private:
  void loadSegment(std::uint64_t k);

  std::uint64_t segment_index;
  double z_lo, z_hi;
  double q_lo, q_hi;
  std::vector<double> z_val;
  std::vector<double> q_val;
};

// q = -a (z - z0)^b above z0.
class mvBoundaryConditionRatingPowerLaw : public mvBoundaryConditionRating {
 public:
  explicit mvBoundaryConditionRatingPowerLaw(std::string type);

  void computeValBC(const double& z) override;
  void initialise(const std::vector<std::string>& block) override;

 private:
  double a;
  double b;
};

#endif
