#ifndef MV_STORAGE_SCHEDULE_H
#define MV_STORAGE_SCHEDULE_H

// The one place that decides when a flow model stores its results: the step is aligned on the
// next map time (and cut at t_max), a step shortened afterwards gives its alignment up, and
// after the step the storage clock of the frame is read and corrected by the alignment.

#include <cstdint>

class mvStorageSchedule {
 public:
  // Shortens a step so that it ends just after the last map time it reaches, then cuts it at
  // t_max. A step that already ended on a map time whose index rounding hides is not aligned
  // on it again, so every aligned step moves t forward, also where 1e-10 s is below the
  // resolution of t.
  double alignStep(double t, double dt, double dt_map, double t_max);

  // A correction shortened the aligned step: it no longer ends on the map time.
  void stepShortened() {
    on_map_time = false;
    map_index = INT64_MIN;
  }

  // The map-store flag after a step ending at t, given what the frame's storage clock set in
  // `clock_maps`: a step aligned on a map time has reached it, even where rounding hides that
  // from the clock; a map time already stored that way is not stored again one step later.
  void decide(double t, double dt_map, bool& clock_maps) const;

  bool onMapTime() const { return on_map_time; }

  // The whole multiples of `interval` (> 0) that time t has reached, counted from time 0 and
  // truncated toward zero. A quotient short of a whole number by no more than the rounding of t
  // and the interval (0.7 / 0.1 gives 6.9999999999999991) counts as that number: a time written
  // as a multiple is one, so that a run starting there has its map, and the next is one
  // interval later.
  static double multiplesReached(double t, double interval);

 private:
  std::int64_t map_index = INT64_MIN;  // the last map time a step was aligned on
  bool on_map_time = false;            // the last step ended on one
};

#endif
