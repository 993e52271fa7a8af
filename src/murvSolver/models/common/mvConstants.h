#ifndef MV_CONSTANTS_H
#define MV_CONSTANTS_H

// The two constants every flow model computes with, defined once.
namespace mvConstants {
// Gravitational acceleration (m/s2).
constexpr double g = 9.81;
// The smallest depth, porosity, speed or divisor the steps treat as non-zero: values at or below
// it count as none, and divisions are floored at it.
constexpr double eps = 1e-16;
}  // namespace mvConstants

#endif
