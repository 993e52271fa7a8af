#ifndef MV_POROSITY_MODEL_H
#define MV_POROSITY_MODEL_H

// What the porosity models (single porosity, dual integral porosity, depth-dependent porosity)
// share beyond the flow layer: the Boussinesq coefficient map with its checks and log table,
// the check of a cell porosity, per-cell log tables and the porosity-weighted result columns.

#include <cstdint>
#include <string>
#include <vector>

#include "common/mvMessage.h"

class mvIO;

namespace mvPorosityModel {

// Reads a map of one value per cell (`file` relative to the simulation folder) into `values`,
// between the info lines `opening` and `closing`.
void readCellMap(const mvIO& io, const std::string& file, const std::string& opening, const char* closing,
                 std::uint64_t cell_nb, std::vector<double>& values);

// Reads input\Boussinesq_map.txt (one value per cell) into `beta`, with the info lines of the
// model `model_name` ("mvSp", ...).
void readBoussinesqMap(const mvIO& io, const std::string& model_name, std::uint64_t cell_nb,
                       std::vector<double>& beta);

// One value per cell, none below 1: the first fault ends the run at `loc`.
void checkBoussinesq(const std::vector<double>& beta, std::uint64_t cell_nb, const mvSourceLoc& loc);

// One value per cell (`size_text` opens the size error line), each in [0, 1]: the first fault
// ends the run at `loc`.
void checkCellPorosity(const char* size_text, const std::vector<double>& phi, std::uint64_t cell_nb,
                       const mvSourceLoc& loc);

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

}  // namespace mvPorosityModel

#endif
