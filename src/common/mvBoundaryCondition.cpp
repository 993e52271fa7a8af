#include "common/mvBoundaryCondition.h"

#include <utility>

// The value is 0 until the first computeValBC.
mvBoundaryCondition::mvBoundaryCondition(std::string type) : bc_type(std::move(type)), bc_value(0.0) {}
