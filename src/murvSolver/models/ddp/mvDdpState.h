#ifndef MV_DDP_STATE_H
#define MV_DDP_STATE_H

// What the depth-dependent porosity model derives from its storage: the initial storage from
// an initial-conditions map, the result columns and probe values (storage back to level and
// depth), the checks of its porosity tables, and the porosity log files.

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/ddp/mvDdpLevels.h"
#include "murvSolver/models/mvMeshIndex.h"

class mvIO;

namespace mvDdpState {

// Initial storage and discharges from the initial-conditions map (3 named columns). Returns 0,
// or 1, 2, 3 when no column of the pair h/z, q/u, r/v is found.
int initialState(const std::vector<std::string>& names, const std::vector<std::vector<double>>& values,
                 const mvDdpLevels::LevelTables& cells, std::vector<double>& theta, std::vector<double>& q,
                 std::vector<double>& r);

// Column names of the text result map and of the binary header ("all": 18 and 15, else 7 and 4).
const std::vector<std::string>& mapNames(bool all);
const std::vector<std::string>& binaryNames(bool all);

// Fills `columns` (reused between stores) with the result columns of every cell.
void resultColumns(bool all, const std::vector<double>& xg, const std::vector<double>& yg,
                   const mvDdpLevels::LevelTables& cells, const std::vector<double>& theta,
                   const std::vector<double>& q, const std::vector<double>& r,
                   std::vector<std::vector<double>>& columns);

// Every cell of the state about to be stored whose depth above its lowest level exceeds h_min,
// into the maxima: its speed and Froude number as the result maps give them, and its porosity
// at the water level.
void keepStoredMaxima(const mvDdpLevels::LevelTables& cells, const std::vector<double>& theta,
                      const std::vector<double>& q, const std::vector<double>& r, double h_min,
                      mvModelOutput::StoredMaxima& maxima);

// Per element, its smallest porosity above 0 over its levels (1 where it has none).
std::vector<double> smallestOpenPorosity(const mvDdpLevels::LevelTables& tables);

// The four probe values of cell c: bottom, depth and the two unit discharges.
void probeValues(const mvDdpLevels::Row& w, double theta, double q, double r, double out[4]);

// Porosity checks of the tables, in the order a run makes them; each logs its error line and
// returns true at the first fault. Edge tables are compared with their cells' by position,
// over the positions both tables have.
bool checkPorosityTables(const mvDdpLevels::LevelTables& cells, const mvDdpLevels::LevelTables& bnd,
                         const mvDdpLevels::LevelTables& in, std::uint64_t cell_nb, std::uint64_t edge_bnd_nb,
                         std::uint64_t edge_int_nb, const std::vector<mvIndex>& edge_bnd_cell,
                         const std::vector<mvIndex>& edge_int_cell_l, const std::vector<mvIndex>& edge_int_cell_r);

// The three porosity log files; true when one cannot be opened (the later ones are not written).
bool writeLogPorosity(const mvIO& io, const mvDdpLevels::LevelTables& cells, const mvDdpLevels::LevelTables& bnd,
                      const mvDdpLevels::LevelTables& in, const std::vector<double>& cell_xg,
                      const std::vector<double>& cell_yg, const std::vector<double>& bnd_xm,
                      const std::vector<double>& bnd_ym, const std::vector<double>& int_xm,
                      const std::vector<double>& int_ym);

}  // namespace mvDdpState

#endif
