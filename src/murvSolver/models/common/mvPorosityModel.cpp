#include "murvSolver/models/common/mvPorosityModel.h"

#include <cmath>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvResultNames.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelOutput.h"

namespace mvPorosityModel {

namespace {
using ULL = unsigned long long;
}

void readCellMap(const mvIO& io, const std::string& file, const std::string& opening, const char* closing,
                 std::uint64_t cell_nb, std::vector<double>& values) {
  logInfo() << opening;
  std::vector<std::string> names;
  std::vector<std::vector<double>> columns;
  mvIO::readVectorParameterFile(io.absolutePath(file), 1, cell_nb, names, columns);
  values = columns[0];
  logInfo() << closing;
}

void readBoussinesqMap(const mvIO& io, const std::string& model_name, std::uint64_t cell_nb,
                       std::vector<double>& beta) {
  readCellMap(io, mvFile::input_boussinesq_file, model_name + "::init - reading Boussinesq coeff. map",
              "           - Boussinesq coeff. map read \n", cell_nb, beta);
}

void reportMapLine(const mvIO& io, const std::string& file, std::uint64_t element) {
  logError() << "  in line" << static_cast<ULL>(mvIO::parameterMapLine(io.absolutePath(file), element)) << "of" << file;
}

void checkBoussinesq(const mvIO& io, const std::vector<double>& beta, std::uint64_t cell_nb, const mvSourceLoc& loc) {
  if (beta.size() != cell_nb) {
    logError() << "Boussinesq parameter contains " << static_cast<ULL>(beta.size()) << " records, while cell number is "
               << static_cast<ULL>(cell_nb);
    logFatal(loc);
  }
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    // a coefficient that is not a number is no coefficient of at least 1 either
    if (!(beta[i] >= 1.0)) {
      logError() << "Cell =" << static_cast<ULL>(i) << " - boussinesq coeff. should be >= 1 but is equal to "
                 << beta[i];
      reportMapLine(io, mvFile::input_boussinesq_file, i);
      logFatal(loc);
    }
    if (beta[i] > boussinesq_max) {
      logError() << "Cell =" << static_cast<ULL>(i) << " - boussinesq coeff. should be <= 10 but is equal to "
                 << beta[i];
      reportMapLine(io, mvFile::input_boussinesq_file, i);
      logFatal(loc);
    }
  }
}

void checkCellPorosity(const mvIO& io, const std::string& file, const char* size_text, const std::vector<double>& phi,
                       std::uint64_t cell_nb, const mvSourceLoc& loc) {
  if (phi.size() != cell_nb) {
    logError() << size_text << static_cast<ULL>(phi.size()) << " records, while cell number is "
               << static_cast<ULL>(cell_nb);
    logFatal(loc);
  }
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    if (!(phi[i] >= 0.0 && phi[i] <= 1.0)) {
      logError() << "Cell =" << static_cast<ULL>(i) << " - porosity should belong to [0,1] but is equal to " << phi[i];
      reportMapLine(io, file, i);
      logFatal(loc);
    }
  }
}

void writeCellLogTable(const mvIO& io, const std::string& file, const char* column, std::uint64_t cell_nb,
                       const std::vector<double>& xg, const std::vector<double>& yg,
                       const std::vector<double>& values) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  mvModelOutput::elementColumns("idx_cell", cell_nb, xg, yg, names, columns);
  mvModelOutput::addFixedColumn(column, cell_nb, values, names, columns);
  mvIO::createFileMapString(io.absolutePath(file), names, columns);
}

void writeLogBoussinesq(const mvIO& io, std::uint64_t cell_nb, const std::vector<double>& xg,
                        const std::vector<double>& yg, const std::vector<double>& beta) {
  logInfo() << "mvSp - writeLogBoussinesq";
  // the table's name is written with a forward slash, unlike the file-name constants
  writeCellLogTable(io, "log/Boussinesq_log_file.txt", "Boussinesq_coefficient", cell_nb, xg, yg, beta);
  logInfo() << "mvSp - writeLogBoussinesq done";
}

void appendPorosityNames(std::vector<std::string>& names) {
  names.insert(names.end(), mvResultNames::porosity_weighted.begin(), mvResultNames::porosity_weighted.end());
}

void appendPorosityColumns(std::uint64_t cell_nb, const std::vector<double>& phi, const std::vector<double>& h,
                           const std::vector<double>& q, const std::vector<double>& r,
                           std::vector<std::vector<double>>& columns) {
  const std::size_t first = columns.size();
  columns.resize(first + 4);
  for (std::size_t k = first; k < first + 4; ++k) columns[k].resize(cell_nb);
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    columns[first][i] = phi[i] * h[i];
    columns[first + 1][i] = phi[i] * q[i];
    columns[first + 2][i] = phi[i] * r[i];
    columns[first + 3][i] = std::sqrt(q[i] * q[i] + r[i] * r[i]);
  }
}

void readDissipationMap(const mvIO& io, std::uint64_t cell_nb, DissipationMaps& maps) {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(io.absolutePath(mvFile::input_momentum_dissipation_parameters_map), 3, cell_nb, names,
                                values);
  maps.momentum_dissipation_coeff_1 = values[0];
  maps.momentum_dissipation_coeff_2 = values[1];
  maps.momentum_dissipation_alpha.resize(cell_nb);
  maps.momentum_dissipation_cos_alpha.resize(cell_nb);
  maps.momentum_dissipation_sin_alpha.resize(cell_nb);
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double alpha = mvSourceSteps::degreesToRadians(values[2][i]);
    maps.momentum_dissipation_alpha[i] = alpha;
    maps.momentum_dissipation_cos_alpha[i] = std::cos(alpha);
    maps.momentum_dissipation_sin_alpha[i] = std::sin(alpha);
  }
}

namespace {
// The loop of dissipateMomentum, one copy with and one without the rounding to zero.
template <bool zero_round_off>
void dissipate(std::uint64_t cell_nb, const std::vector<double>& depth, const std::vector<double>& depth_old,
               const std::vector<double>& q_old, const std::vector<double>& r_old, const DissipationMaps& maps,
               std::vector<double>& q, std::vector<double>& r) {
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    if (!(depth[i] > depth_old[i] + mvConstants::eps)) continue;
    const double c = maps.momentum_dissipation_cos_alpha[i], s = maps.momentum_dissipation_sin_alpha[i];
    const double dq = q[i] - q_old[i], dr = r[i] - r_old[i];
    const double a = (c * dq + s * dr) * maps.momentum_dissipation_coeff_1[i];
    const double b = (c * dr - s * dq) * maps.momentum_dissipation_coeff_2[i];
    q[i] = q[i] - (c * a - s * b);
    r[i] = r[i] - (s * a + c * b);
    if constexpr (zero_round_off) {
      if (std::fabs(q[i]) < mvConstants::eps) q[i] = 0.0;
      if (std::fabs(r[i]) < mvConstants::eps) r[i] = 0.0;
    }
  }
}
}  // namespace

void dissipateMomentum(std::uint64_t cell_nb, const std::vector<double>& depth, const std::vector<double>& depth_old,
                       const std::vector<double>& q_old, const std::vector<double>& r_old, const DissipationMaps& maps,
                       std::vector<double>& q, std::vector<double>& r, bool zero_round_off) {
  if (zero_round_off) dissipate<true>(cell_nb, depth, depth_old, q_old, r_old, maps, q, r);
  else
    dissipate<false>(cell_nb, depth, depth_old, q_old, r_old, maps, q, r);
}

}  // namespace mvPorosityModel
