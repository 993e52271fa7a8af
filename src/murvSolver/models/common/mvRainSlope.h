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
  // Per cell, the smallest over the stored maps in which it is wet of S0 L sqrt(g h) / (2 |q|)
  // = S0 L / (2 h Fr) (infinite before it is wet): above 1 the diffusive flux outweighs the flow;
  // S0 and L are the bed slope along the cell's flow and its length that way, of the map that
  // gave the smallest.
  std::vector<double> ratio, slope, length;
  std::vector<char> wet;  // wet in a stored map
  // a stored map's wet cells, bed and free-surface gradients, and the widths of its cells
  // across their flow
  std::vector<char> work_wet;
  std::vector<double> work_bed_x, work_bed_y, work_surface_x, work_surface_y, work_width;
  bool active() const { return !ratio.empty(); }
};

// Sizes the tables for the mesh.
void setUp(const mvModelViews::Mesh& mesh, Check& check);

// One stored map: depth h, unit discharges q, r; a cell is wet above h_min. The slope a cell's
// water runs down is the bed gradient along its flow, through its edges to wet neighbours alone: a
// step up to a dry bank or a wall across the flow is no slope the water runs down. A cell counts
// as a sheet on that slope where the free surface falls along the flow at least half as steeply
// as the bed; elsewhere (standing or backed-up water, flow level or uphill) the map meets the
// criterion.
void keep(const mvModelViews::Mesh& mesh, const std::vector<double>& h, const std::vector<double>& q,
          const std::vector<double>& r, double h_min, Check& check);

// One counted warning at the end of a run with rain, when the cells that never met the
// criterion make up at least 1 % of the wet area the rain fell on during the run (a station
// whose series, as the run samples it, is positive somewhere between `t_from` and `t_to`): how
// many, their share, the five worst with their length, slope and the length that would meet it.
void report(const mvModelViews::Mesh& mesh, const Check& check, const std::vector<std::uint64_t>& station_code,
            const std::vector<double>& station_times, const std::vector<std::vector<double>>& station_rates,
            double t_from, double t_to);

}  // namespace mvRainSlope

#endif
