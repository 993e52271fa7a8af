#include "murvSolver/models/common/mvStorageSchedule.h"

#include <cfloat>
#include <cmath>

double mvStorageSchedule::multiplesReached(double t, double interval) {
  const double quotient = t / interval;
  const double whole = std::trunc(quotient);
  // the roundings of t, of the interval and of the division, with room to spare
  const double next = whole + 1.0;
  if (quotient >= 0.0 && next - quotient <= 16.0 * DBL_EPSILON * next) return next;
  return whole;
}

double mvStorageSchedule::alignStep(double t, double dt, double dt_map, double t_max) {
  on_map_time = false;
  const std::int64_t index_before = map_index;
  if (dt_map > 1e-16) {
    const double ra = multiplesReached(t, dt_map);
    const double rb = multiplesReached(t + dt, dt_map);
    // the storage clock counts map times in 32 bits; beyond that no alignment
    if (ra < 2147483647.0 && rb < 2147483647.0 && ra > -2147483648.0 && rb > -2147483648.0) {
      std::int64_t a = static_cast<std::int64_t>(ra);
      const std::int64_t b = static_cast<std::int64_t>(rb);
      if (map_index > a) a = map_index;
      if (a < b) {
        const double aligned_dt = static_cast<double>(b) * dt_map - t + 1e-10;
        map_index = b;
        on_map_time = true;
        if (t + aligned_dt > t) dt = aligned_dt;
      }
    }
  }
  if (t + dt > t_max) {
    // the cut step no longer reaches the map time: it is not claimed, so that a step ending
    // exactly on both t_max and a map time still stores that map
    dt = t_max - t;
    on_map_time = false;
    map_index = index_before;
  }
  return dt;
}

void mvStorageSchedule::decide(double t, double dt_map, bool& clock_maps) const {
  if (on_map_time) {
    clock_maps = true;
  } else if (clock_maps && dt_map > 1e-16 && multiplesReached(t, dt_map) <= static_cast<double>(map_index)) {
    clock_maps = false;
  }
}
