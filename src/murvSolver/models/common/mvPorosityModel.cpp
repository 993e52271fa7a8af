/*
 * Shared input, checks, warnings, log tables and momentum dissipation of the porosity models. Cell
 * maps are read into vectors that the check functions then compare with the cell count and value
 * range, and any bad record stops the run through logFatal at the caller's location after naming
 * its map line. After a run, reportSlivers and reportFastCells warn about nearly closed cells and
 * edges and suggest a phi_min that would make them solid. readDissipationMap caches each cell's
 * angle as cosine and sine, which dissipateMomentum uses after each step to damp momentum gains in
 * the cells that deepened.
 */
#include "murvSolver/models/common/mvPorosityModel.h"

#include <algorithm>
#include <cmath>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvModelOutput.h"

namespace mvPorosityModel {

namespace {
using ULL = unsigned long long;
}

// `values` takes the whole first column as read. Its length is compared with cell_nb only by the
// check functions, not here.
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
  // Prints the file line holding the element's record, so the message points at the entry to edit.
  logError() << "  in line" << static_cast<ULL>(mvIO::parameterMapLine(io.absolutePath(file), element)) << "of" << file;
}

void checkBoussinesq(const mvIO& io, const std::vector<double>& beta, std::uint64_t cell_nb, const mvSourceLoc& loc) {
  // The size test comes first because the loop below reads beta[i] up to cell_nb.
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
    // The range test is written negated, so a NaN porosity also stops the run.
    if (!(phi[i] >= 0.0 && phi[i] <= 1.0)) {
      logError() << "Cell =" << static_cast<ULL>(i) << " - porosity should belong to [0,1] but is equal to " << phi[i];
      reportMapLine(io, file, i);
      logFatal(loc);
    }
  }
}

namespace {
// What makes a nearly closed cell solid in a model without phi_min (the depth-dependent one).
constexpr const char* solid_without_phi_min =
    "the DDP model has no phi_min: a porosity of 0 for them (and the edges of such cells) in its maps makes them "
    "solid";
}  // namespace

// Counts the porosities above the solid threshold and below sliver_porosity across all maps. Cells
// and edges are counted apart, and at most the first five found, in map order, are named.
void reportSlivers(const mvIO& io, const std::vector<PorosityMap>& maps, const double* phi_min) {
  constexpr std::size_t named = 5;
  // A null phi_min (a model without one) or a negative one leaves 0 as the threshold. For example,
  // with phi_min 0.001 a porosity of 0.005 counts, while 0.001 and 0 do not.
  const double solid = phi_min != nullptr ? std::max(*phi_min, 0.0) : 0.0;
  std::uint64_t cells = 0, edges = 0;
  struct Named {
    const PorosityMap* map;
    std::uint64_t element;
  };
  std::vector<Named> first;
  for (const PorosityMap& m : maps) {
    // Any element text other than "cell" is counted as an edge.
    const bool cell_map = std::string(m.element) == "cell";
    for (std::uint64_t i = 0; i < m.porosity.size(); ++i) {
      const double phi = m.porosity[i];
      if (!(phi > solid && phi < sliver_porosity)) continue;
      ++(cell_map ? cells : edges);
      // The pointers into `maps` stay valid because the maps are not changed within this function.
      if (first.size() < named) first.push_back({&m, i});
    }
  }
  // Nothing is logged when no sliver was found.
  if (cells + edges == 0) return;
  if (phi_min != nullptr)
    logWarn() << static_cast<ULL>(cells) << "cell(s) and" << static_cast<ULL>(edges)
              << "edge(s) have a porosity above phi_min =" << *phi_min
              << "and below 0.01 (slivers left by building corners): the model carries water through them at up to "
                 "the speed bound v_max, with tiny time steps; phi_min 0.01 (input.solv) makes them solid";
  else
    logWarn() << static_cast<ULL>(cells) << "cell(s) and" << static_cast<ULL>(edges)
              << "edge(s) have a porosity between 0 and 0.01 at some level (slivers left by building corners): the "
                 "little water they hold may move at speeds no street carries;"
              << solid_without_phi_min;
  // Each named element is listed with its porosity and the line of its map file.
  for (const Named& n : first)
    logEmpt() << std::string("  ") + n.map->element << static_cast<ULL>(n.element) << "(line"
              << static_cast<ULL>(mvIO::parameterMapLine(io.absolutePath(n.map->file), n.element)) << "of"
              << n.map->file + "): porosity" << n.map->porosity[n.element];
}

// Rounds a positive value up to two significant digits. For example, 0.0734 has floor(log10) = -2,
// so the unit is 0.001 and the quotient 73.4 is raised to 74, giving 0.074. A value of 0 would
// make log10 return minus infinity.
double roundUpTwoDigits(double value) {
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - 1.0);
  // a quotient a round-off above a whole number stays that number ...
  double rounded = std::ceil(value / unit - 1e-9) * unit;
  // ... as long as the product is not below the value
  if (rounded < value) rounded += unit;
  return rounded;
}

void reportFastCells(const mvModelOutput::StoredMaxima& maxima, const std::vector<double>& porosity,
                     const std::vector<double>& xg, const std::vector<double>& yg, const double* phi_min) {
  // Nothing is reported when the maxima were not kept.
  if (!maxima.kept()) return;
  // The maxima's own porosity is used when they have one, otherwise the fixed cell porosity.
  const std::vector<double>& phi = maxima.porosity.empty() ? porosity : maxima.porosity;
  // a cell already solid holds what it started with
  const double solid = phi_min != nullptr ? *phi_min : 0.0;
  std::vector<std::uint64_t> fast;
  double most_open = 0.0;
  for (std::uint64_t i = 0; i < maxima.froude.size(); ++i) {
    // Only cells above the Froude threshold, at or below small_porosity and above the solid
    // threshold are kept. A NaN Froude number fails the test.
    if (!(maxima.froude[i] > froude_beyond_flow && phi[i] <= small_porosity && phi[i] > solid)) continue;
    fast.push_back(i);
    most_open = std::max(most_open, phi[i]);
  }
  if (fast.empty()) return;
  // Sorts fastest first, with equal speeds ordered by cell index, so the listing is reproducible.
  std::sort(fast.begin(), fast.end(), [&](std::uint64_t a, std::uint64_t b) {
    return maxima.speed[a] > maxima.speed[b] || (maxima.speed[a] == maxima.speed[b] && a < b);
  });
  const char* what =
      " cell(s) of porosity 0.1 or less (nearly closed by buildings) hold speeds far beyond what "
      "their depth carries in the stored maps (Froude number above 5): the least inflow makes them "
      "deep and fast, and their speeds and maxima (ResultHydro_Max.txt) are no flow's;";
  if (phi_min != nullptr)
    logWarn() << std::to_string(fast.size()) + what << "phi_min" << roundUpTwoDigits(most_open) << "(now" << *phi_min
              << ") makes them solid";
  else
    logWarn() << std::to_string(fast.size()) + what << solid_without_phi_min;
  constexpr std::size_t named = 5;
  // Names at most five cells, the fastest ones, with their centres to two decimals.
  for (std::size_t k = 0; k < fast.size() && k < named; ++k) {
    const std::uint64_t i = fast[k];
    logEmpt() << "  cell" << static_cast<ULL>(i) << "at (" << mvString::numberToStr(xg[i], 'f', 2)
              << mvString::numberToStr(yg[i], 'f', 2) << "): porosity" << phi[i] << ", speed" << maxima.speed[i]
              << "m/s, Froude number" << maxima.froude[i];
  }
}

void writeCellLogTable(const mvIO& io, const std::string& file, const char* column, std::uint64_t cell_nb,
                       const std::vector<double>& xg, const std::vector<double>& yg,
                       const std::vector<double>& values) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  // The table has index and centre columns first, then the value column, all written as text.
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
  // These names must stay in the order appendPorosityColumns fills its four columns.
  names.insert(names.end(), mvResultNames::porosity_weighted.begin(), mvResultNames::porosity_weighted.end());
}

void appendPorosityColumns(std::uint64_t cell_nb, const std::vector<double>& phi, const std::vector<double>& h,
                           const std::vector<double>& q, const std::vector<double>& r,
                           std::vector<std::vector<double>>& columns) {
  // The four columns go after the existing ones, each sized to cell_nb. The first three are phi
  // times h, q and r; the fourth is the norm of (q, r) without phi.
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
  // The file has three columns per cell: two coefficients and an angle in degrees.
  mvIO::readVectorParameterFile(io.absolutePath(mvFile::input_momentum_dissipation_parameters_map), 3, cell_nb, names,
                                values, mvIO::MapColumns::momentumDissipation);
  maps.momentum_dissipation_coeff_1 = values[0];
  maps.momentum_dissipation_coeff_2 = values[1];
  maps.momentum_dissipation_alpha.resize(cell_nb);
  maps.momentum_dissipation_cos_alpha.resize(cell_nb);
  maps.momentum_dissipation_sin_alpha.resize(cell_nb);
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    // Cosine and sine are stored once here, so the dissipation step does no trigonometry.
    const double alpha = mvSourceSteps::degreesToRadians(values[2][i]);
    maps.momentum_dissipation_alpha[i] = alpha;
    maps.momentum_dissipation_cos_alpha[i] = std::cos(alpha);
    maps.momentum_dissipation_sin_alpha[i] = std::sin(alpha);
  }
}

namespace {
// The dissipation of cell i, one copy with and one without the rounding to zero.
template <bool zero_round_off>
inline void dissipateCell(std::uint64_t i, const std::vector<double>& depth, const std::vector<double>& depth_old,
                          const std::vector<double>& q_old, const std::vector<double>& r_old,
                          const DissipationMaps& maps, std::vector<double>& q, std::vector<double>& r) {
  // Only a cell whose depth rose by more than eps since the old state is damped; a NaN depth is
  // skipped too.
  if (!(depth[i] > depth_old[i] + mvConstants::eps)) return;
  const double c = maps.momentum_dissipation_cos_alpha[i], s = maps.momentum_dissipation_sin_alpha[i];
  const double dq = q[i] - q_old[i], dr = r[i] - r_old[i];
  // The momentum gain is split into a component a along the angle and a component b across it,
  // each scaled by its coefficient, and both are rotated back and subtracted. For example, with
  // alpha 0, q loses coeff_1 times dq and r loses coeff_2 times dr, so a coefficient of 1 cancels
  // the whole gain.
  const double a = (c * dq + s * dr) * maps.momentum_dissipation_coeff_1[i];
  const double b = (c * dr - s * dq) * maps.momentum_dissipation_coeff_2[i];
  q[i] = q[i] - (c * a - s * b);
  r[i] = r[i] - (s * a + c * b);
  // Components left below eps by the subtraction are set to exactly 0.
  if constexpr (zero_round_off) {
    if (std::fabs(q[i]) < mvConstants::eps) q[i] = 0.0;
    if (std::fabs(r[i]) < mvConstants::eps) r[i] = 0.0;
  }
}
}  // namespace

void dissipateMomentum(std::uint64_t cell_nb, const std::vector<double>& depth, const std::vector<double>& depth_old,
                       const std::vector<double>& q_old, const std::vector<double>& r_old, const DissipationMaps& maps,
                       std::vector<double>& q, std::vector<double>& r, bool zero_round_off) {
  // The flag is tested once, outside the loop, to pick the template copy.
  if (zero_round_off) {
    for (std::uint64_t i = 0; i < cell_nb; ++i) dissipateCell<true>(i, depth, depth_old, q_old, r_old, maps, q, r);
  } else {
    for (std::uint64_t i = 0; i < cell_nb; ++i) dissipateCell<false>(i, depth, depth_old, q_old, r_old, maps, q, r);
  }
}

// Does the same over a list of cell indices. Each index must lie within every per-cell vector.
void dissipateMomentum(const std::vector<mvIndex>& cells, const std::vector<double>& depth,
                       const std::vector<double>& depth_old, const std::vector<double>& q_old,
                       const std::vector<double>& r_old, const DissipationMaps& maps, std::vector<double>& q,
                       std::vector<double>& r, bool zero_round_off) {
  if (zero_round_off) {
    for (const mvIndex i : cells) dissipateCell<true>(i, depth, depth_old, q_old, r_old, maps, q, r);
  } else {
    for (const mvIndex i : cells) dissipateCell<false>(i, depth, depth_old, q_old, r_old, maps, q, r);
  }
}

}  // namespace mvPorosityModel
