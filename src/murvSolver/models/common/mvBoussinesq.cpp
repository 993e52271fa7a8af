/*
 * Reads, checks and logs the per-cell Boussinesq coefficient. readMap fills the vector from the
 * input map, and check then requires one value per cell, each at least 1, stopping the program at
 * the first fault. writeLog writes the coefficients in a table together with the cell coordinates.
 */
#include "murvSolver/models/common/mvBoussinesq.h"

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "murvSolver/models/common/mvModelOutput.h"

namespace mvBoussinesq {

void readMap(const mvIO& io, const std::string& model_name, std::uint64_t cell_nb, std::vector<double>& coefficient) {
  logInfo() << model_name + "::init - reading Boussinesq coeff. map";
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io.absolutePath(mvFile::input_boussinesq_file), 1, cell_nb, names, values);
  // Only one column is requested, so values[0] holds the whole map.
  coefficient = values[0];
  logInfo() << "           - Boussinesq coeff. map read \n";
}

void check(const std::vector<double>& coefficient, std::uint64_t cell_nb, const mvSourceLoc& loc) {
  // The size is checked before the loop, so the loop indexes only within the vector.
  if (coefficient.size() != cell_nb) {
    logError() << "Boussinesq parameter contains " << static_cast<unsigned long long>(coefficient.size())
               << " records, while cell number is " << static_cast<unsigned long long>(cell_nb);
    logFatal(loc);
  }
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    // For example, a value of 0.9 in cell 3 stops the run with that cell named.
    if (coefficient[i] < 1.0) {
      logError() << "Cell =" << static_cast<unsigned long long>(i)
                 << " - boussinesq coeff. should be >= 1 but is equal to " << coefficient[i];
      logFatal(loc);
    }
  }
}

void writeLog(const mvIO& io, const std::vector<double>& xg, const std::vector<double>& yg,
              const std::vector<double>& coefficient) {
  namespace out = mvModelOutput;
  logInfo() << "mvSp - writeLogBoussinesq";
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", coefficient.size(), xg, yg, names, columns);
  // The coefficient column is appended after the element columns, so it comes last in the table.
  out::addFixedColumn("Boussinesq_coefficient", coefficient.size(), coefficient, names, columns);
  // the table's path names the log folder with a forward slash, as it always has
  mvIO::createFileMapString(io.absolutePath("log/Boussinesq_log_file.txt"), names, columns);
  logInfo() << "mvSp - writeLogBoussinesq done";
}

}  // namespace mvBoussinesq
