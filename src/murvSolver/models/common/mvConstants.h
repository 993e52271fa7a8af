#ifndef MV_CONSTANTS_H
#define MV_CONSTANTS_H

// The constants every flow model computes with, defined once.
namespace mvConstants {
// Gravitational acceleration (m/s2). KEEP: 9.81 whatever the run parameter gravity says (it is
// read and checked, never used).
constexpr double g = 9.81;
// Half of it, the factor of the hydrostatic force g h^2 / 2 (the same double as 4.905).
constexpr double half_g = 0.5 * g;
// The smallest depth, porosity, speed or divisor the steps treat as non-zero: values at or below
// it count as none, and divisions are floored at it.
constexpr double eps = 1e-16;
}  // namespace mvConstants

#endif
