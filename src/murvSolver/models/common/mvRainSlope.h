#ifndef MV_RAIN_SLOPE_H
#define MV_RAIN_SLOPE_H

// Rain running off a slope on cells too long for it. The flux of the models is written on the
// free surface: between two cells of a sloping bed carrying a thin sheet, the diffusive part of
// the first-order flux is about sqrt(g h) S0 dx / 2, which outweighs the flow itself (h times
// its speed) unless dx is well below 2 h Fr / S0. The sheet then drains far too fast while its
// discharge at equilibrium and its volume stay right, so nothing else in the results shows it.
// The check looks at the stored maps only: per cell the best ratio of the two that any stored
// map gives, and at the end of a run with rain one warning for the cells that never met it.

#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvModelViews.h"

namespace mvRainSlope {

struct Check {
  std::vector<double> slope;   // bed slope S0 of each cell (0: flat)
  std::vector<double> length;  // each cell's length along its downslope direction (m)
  // Per cell, the smallest over the stored maps in which it is wet of S0 L sqrt(g h) / (2 |q|)
  // = S0 L / (2 h Fr) (infinite before it is wet): above 1 the diffusive flux outweighs the flow.
  std::vector<double> ratio;
  std::vector<char> wet;                 // wet in a stored map
  std::vector<double> work_gx, work_gy;  // the free-surface gradient of a stored map
  bool active() const { return !slope.empty(); }
};

// Bed slope and length along it of every cell, from the bottom levels of the cells (a gradient
// through the edges, each edge at the mean level of its two cells, a boundary edge at its
// cell's).
void setUp(const mvModelViews::Mesh& mesh, Check& check);

// One stored map: depth h, unit discharges q, r; a cell is wet above h_min. A cell counts as a
// sheet on its slope where the free surface is at least half as steep as the bed; elsewhere
// (standing or backed-up water, deep flow across a bank) the map meets the criterion.
void keep(const mvModelViews::Mesh& mesh, const std::vector<double>& h, const std::vector<double>& q,
          const std::vector<double>& r, double h_min, Check& check);

// One counted warning at the end of a run with rain, when the cells that never met the
// criterion make up at least 1 % of the wet area the rain falls on (a station with a positive
// rate): how many, their share, the five worst with their length, slope and the length that
// would meet it.
void report(const mvModelViews::Mesh& mesh, const Check& check, const std::vector<std::uint64_t>& station_code,
            const std::vector<std::vector<double>>& station_rates);

}  // namespace mvRainSlope

#endif
