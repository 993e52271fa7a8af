#ifndef MV_BOUNDARY_CONDITION_H
#define MV_BOUNDARY_CONDITION_H

#include <string>

// A boundary condition: a type word that tells the flow models what the value means, and
// the current value, set by computeValBC for a time (time series) or a water level (rating
// curves). One object serves every boundary edge of its code for the whole run.
class mvBoundaryCondition {
 public:
  explicit mvBoundaryCondition(std::string type);
  virtual ~mvBoundaryCondition() = default;

  virtual void computeValBC(const double& x) = 0;

  std::string getBCType() const { return bc_type; }
  double getBCVal() const { return bc_value; }

 protected:
  std::string bc_type;
  double bc_value;
};

#endif
