/*
 * Shared helpers for the source terms' maps. They read a per-cell parameter file from the model's
 * input folder and stop the run when a map's size differs from the cell count. They list negative
 * values, check station codes and time order, and write a per-cell log table that starts with the
 * cell index and centre. Each fatal check logs its error lines first, then calls logFatal with the
 * model's consistency location.
 */
#include "murvSolver/models/common/mvSourceTerm.h"

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvModelOutput.h"

namespace mvSourceTermMaps {

using ULL = unsigned long long;

void read(const mvSourceTerm::Model& m, const std::string& file, std::uint64_t n,
          std::vector<std::vector<double>>& values, mvIO::MapColumns columns) {
  std::vector<std::string> names;
  // The file name is resolved against the model's input folder, and `n` parameters are read for
  // each of the model's cellNb() cells.
  mvIO::readVectorParameterFile(m.io->absolutePath(file), n, m.cellNb(), names, values, columns);
}

void sizeCheck(const char* text, std::uint64_t size, std::uint64_t cell_nb, const mvSourceLoc& loc_consistency) {
  // Equal sizes pass silently. Otherwise the text is followed by both sizes, for example
  // "friction_coeff_1.size(), cell_nb = 1 5", and the run stops.
  if (size == cell_nb) return;
  logError() << text << static_cast<ULL>(size) << static_cast<ULL>(cell_nb);
  logFatal(loc_consistency);
}

void negativeLines(const char* text, const std::vector<double>& v) {
  // Not fatal: each negative value gets its own line with its index and value, and the caller
  // decides what follows.
  for (std::uint64_t i = 0; i < v.size(); ++i)
    if (v[i] < 0) logError() << text << static_cast<ULL>(i) << v[i];
}

// Codes beyond the stations of the series are refused when the tables are read.
void stationChecks(const char* what, const std::vector<std::uint64_t>& codes, const std::vector<double>& times,
                   const mvSourceTerm::Model& m, const std::string& file) {
  std::vector<std::uint64_t> zero;
  // All zero codes are gathered first, so that one error line names every offending cell.
  for (std::uint64_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 0) zero.push_back(i);
  if (!zero.empty()) {
    logError() << std::string(what) + " station code is zero or smaller in cells = " << zero;
    logFatal(m.texts.consistency);
  }
  // Equal consecutive times pass, and only a strictly earlier time stops the run, at the first
  // such pair: times 0, 3600, 1800 stop at records 1 and 2.
  for (std::uint64_t k = 1; k < times.size(); ++k) {
    if (times[k] < times[k - 1]) {
      logError() << std::string(what) + " time series - non-increasing times for records = " << static_cast<ULL>(k - 1)
                 << static_cast<ULL>(k);
      // the records as the file's own lines, which is where a user looks
      const std::string path = m.io->absolutePath(file);
      logError() << "  in lines" << static_cast<ULL>(mvIO::stationSeriesLine(path, k - 1)) << "and"
                 << static_cast<ULL>(mvIO::stationSeriesLine(path, k)) << "of" << file;
      logFatal(m.texts.consistency);
    }
  }
}

void writeCellTable(const mvSourceTerm::Model& m, const std::string& file,
                    const std::function<void(std::vector<std::string>&, std::vector<std::vector<std::string>>&)>& add) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  // The term's `add` appends its columns after the index and centre columns, so every cell table
  // starts the same way.
  mvModelOutput::elementColumns("idx_cell", m.cellNb(), m.mesh.cell_xg, m.mesh.cell_yg, names, columns);
  add(names, columns);
  mvIO::createFileMapString(m.io->absolutePath(file), names, columns);
}

}  // namespace mvSourceTermMaps
