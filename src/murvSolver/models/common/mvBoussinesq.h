#ifndef MV_BOUSSINESQ_H
#define MV_BOUSSINESQ_H

// The Boussinesq momentum coefficient per cell of the porosity models (single and dual
// integral porosity): its map, its checks and its log table, which both models share word for
// word.

#include <cstdint>
#include <string>
#include <vector>

#include "common/mvMessage.h"

class mvIO;

namespace mvBoussinesq {

// Reads input\Boussinesq_map.txt (one value per cell) into `coefficient`, between the model's
// opening line ("<model_name>::init - reading Boussinesq coeff. map") and the closing line.
void readMap(const mvIO& io, const std::string& model_name, std::uint64_t cell_nb, std::vector<double>& coefficient);

// One coefficient per cell, none below 1; the first fault is fatal at `loc`.
void check(const std::vector<double>& coefficient, std::uint64_t cell_nb, const mvSourceLoc& loc);

// The table "log/Boussinesq_log_file.txt": x, y, idx_cell, Boussinesq_coefficient.
void writeLog(const mvIO& io, const std::vector<double>& xg, const std::vector<double>& yg,
              const std::vector<double>& coefficient);

}  // namespace mvBoussinesq

#endif
