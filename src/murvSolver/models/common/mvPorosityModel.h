#ifndef MV_POROSITY_MODEL_H
#define MV_POROSITY_MODEL_H

// What the porosity models (single porosity, dual integral porosity, depth-dependent porosity)
// share beyond the flow layer: the Boussinesq coefficient map with its checks and log table,
// the check of a cell porosity, per-cell log tables and the porosity-weighted result columns.

#include <cstdint>
#include <string>
#include <vector>

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/mvMeshIndex.h"

class mvIO;

namespace mvPorosityModel {

// Reads a map of one value per cell (`file` relative to the simulation folder) into `values`,
// between the info lines `opening` and `closing`.
void readCellMap(const mvIO& io, const std::string& file, const std::string& opening, const char* closing,
                 std::uint64_t cell_nb, std::vector<double>& values);

// Reads input\Boussinesq_map.txt (one value per cell) into `beta`, with the info lines of the
// model `model_name` ("mvSp", ...).
void readBoussinesqMap(const mvIO& io, const std::string& model_name, std::uint64_t cell_nb, std::vector<double>& beta);

// The largest Boussinesq coefficient accepted: five times the largest published (about 2, in
// compound channels). Far larger ones raise the wave speeds, and shorten the step, so much that
// a run never ends.
constexpr double boussinesq_max = 10.0;

// One value per cell, none below 1 nor above boussinesq_max: the first fault ends the run at
// `loc`. The refusal names the map's line.
void checkBoussinesq(const mvIO& io, const std::vector<double>& beta, std::uint64_t cell_nb, const mvSourceLoc& loc);

// One value per cell (`size_text` opens the size error line), each in [0, 1]: the first fault
// ends the run at `loc`, naming the line of the map `file` (relative to the simulation folder).
void checkCellPorosity(const mvIO& io, const std::string& file, const char* size_text, const std::vector<double>& phi,
                       std::uint64_t cell_nb, const mvSourceLoc& loc);

// The error line naming where the value of `element` stands in the map `file` (relative).
void reportMapLine(const mvIO& io, const std::string& file, std::uint64_t element);

// ---- Nearly closed cells ----

// Porosities below this are slivers that building corners leave (as murvPorosityMapper counts
// them): 0.01 is also the phi_min the user pages recommend.
constexpr double sliver_porosity = 0.01;
// A cell at most this open (nine tenths built over) is nearly closed ...
constexpr double small_porosity = 0.1;
// ... and a Froude number above this is beyond any flow through a town: such a cell turns the
// least inflow into a depth and speed no street carries.
constexpr double froude_beyond_flow = 5.0;

// The elements of one porosity map, for the warnings below: `file` relative to the simulation
// folder (to name the map's lines), `element` as the warning names one ("cell", "boundary
// edge", "internal edge"), one porosity per element (DDP: its smallest open porosity over its
// levels).
struct PorosityMap {
  const std::string& file;
  const char* element;
  const std::vector<double>& porosity;
};

// One counted warning at set-up when the maps hold porosities between 0 and 0.01 that the
// model does not make solid (above `phi_min`; null for a model without one): how many cells and
// edges, the first five with the line of their map, and what makes them solid.
void reportSlivers(const mvIO& io, const std::vector<PorosityMap>& maps, const double* phi_min);

// One counted warning at the end of a run whose stored maps hold, in cells of porosity at most
// small_porosity, Froude numbers above froude_beyond_flow: how many cells, the five fastest
// with their centre, porosity, speed and Froude number, and what makes them solid: the phi_min
// of their largest porosity (rounded up), or, for a model without phi_min (null), a porosity
// of 0 in its maps. `porosity`: one value per cell, or, where the maxima keep it, the porosity
// of each cell in the map of its largest Froude number.
void reportFastCells(const mvModelOutput::StoredMaxima& maxima, const std::vector<double>& porosity,
                     const std::vector<double>& xg, const std::vector<double>& yg, const double* phi_min);

// The smallest value of two significant digits at or above `value` (> 0): a phi_min that makes
// a cell of that porosity solid, as a user would write it.
double roundUpTwoDigits(double value);

// A log table of one value per cell: "x", "y", "idx_cell", then `column`, written to `file`
// (a path relative to the simulation folder, passed to mvIO::absolutePath unchanged).
void writeCellLogTable(const mvIO& io, const std::string& file, const char* column, std::uint64_t cell_nb,
                       const std::vector<double>& xg, const std::vector<double>& yg, const std::vector<double>& values);

// The Boussinesq table, "log/Boussinesq_log_file.txt".
void writeLogBoussinesq(const mvIO& io, std::uint64_t cell_nb, const std::vector<double>& xg,
                        const std::vector<double>& yg, const std::vector<double>& beta);

// The four porosity-weighted columns that follow the hydraulic ones with store flag "all":
// phi h, phi q, phi r, and the norm of (q, r) without the porosity.
void appendPorosityNames(std::vector<std::string>& names);
void appendPorosityColumns(std::uint64_t cell_nb, const std::vector<double>& phi, const std::vector<double>& h,
                           const std::vector<double>& q, const std::vector<double>& r,
                           std::vector<std::vector<double>>& columns);

// Rain over dt that falls on the whole cell and gathers in its open fraction: the depth grows by
// the rain depth over the porosity (reduced by `runoff_param` as the option says). A solid cell
// (porosity at most 1e-16) gets no rain. A negative rain depth is removed by the drying rule,
// divided by the porosity except under "runoff_coefficient". Not for "scs".
template <class Tally = mvSourceSteps::NoVolume>
void rainEverywhere(mvSourceSteps::RunoffKind kind, std::uint64_t cell_nb, const std::vector<double>& rain_rate,
                    const std::vector<std::uint64_t>& station_code, double dt, const std::vector<double>& runoff_param,
                    const std::vector<double>& porosity, std::vector<double>& h, std::vector<double>& q,
                    std::vector<double>& r, Tally tally = Tally()) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double R = mvSourceSteps::stationValue(rain_rate, station_code[i]) * dt;
    const double phi = porosity[i];
    double X = 0.0;  // a solid cell's change: none
    if (phi > mvConstants::eps) X = kind == mvSourceSteps::RunoffKind::runoffCoefficient && R < 0.0 ? R : R / phi;
    const double before = h[i];
    mvSourceSteps::changeWater(X, h[i], q[i], r[i], mvSourceSteps::rainShare(kind, runoff_param, i));
    tally.add(i, h[i] - before);
  }
}

// The momentum dissipation of the dual-integral and depth-dependent porosity models: per cell,
// the fractions of the momentum gained in a step that are taken away along (coeff_1) and across
// (coeff_2) a principal direction (alpha in radians, with its cosine and sine).
struct DissipationMaps {
  std::vector<double> momentum_dissipation_coeff_1, momentum_dissipation_coeff_2, momentum_dissipation_alpha,
      momentum_dissipation_cos_alpha, momentum_dissipation_sin_alpha;
};

// Reads input\cell_momentum_dissipation_map.txt: coefficient 1, coefficient 2, direction in degrees.
void readDissipationMap(const mvIO& io, std::uint64_t cell_nb, DissipationMaps& maps);

// Every cell whose stored depth grew in the balance (above its value before it by more than
// 1e-16) loses those fractions of the momentum it gained; with `zero_round_off` (the dual
// integral model), discharges below 1e-16 then become 0.
void dissipateMomentum(std::uint64_t cell_nb, const std::vector<double>& depth, const std::vector<double>& depth_old,
                       const std::vector<double>& q_old, const std::vector<double>& r_old, const DissipationMaps& maps,
                       std::vector<double>& q, std::vector<double>& r, bool zero_round_off = true);
// The same for the listed cells alone.
void dissipateMomentum(const std::vector<mvIndex>& cells, const std::vector<double>& depth,
                       const std::vector<double>& depth_old, const std::vector<double>& q_old,
                       const std::vector<double>& r_old, const DissipationMaps& maps, std::vector<double>& q,
                       std::vector<double>& r, bool zero_round_off = true);

}  // namespace mvPorosityModel

#endif
