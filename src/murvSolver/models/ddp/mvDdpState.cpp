/*
 * Converts between flow quantities as users read and write them (depth or level, discharge or
 * velocity) and the model's per-cell state: a storage theta and two storage-weighted velocity
 * components q and r, linked to levels through the porosity level tables of mvDdpLevels.
 * initialState builds that state from named input columns, while resultColumns, probeValues and
 * keepStoredMaxima turn it back into depths, discharges, speeds and heads. checkPorosityTables
 * validates the cell, boundary-edge and internal-edge tables against mesh sizes, the [0,1] range
 * and the rule that an edge's porosity does not exceed that of its cells at shared levels.
 * writeLogPorosity dumps the three tables as text.
 */
#include "murvSolver/models/ddp/mvDdpState.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvResultNames.h"
#include "common/mvString.h"

namespace mvDdpState {

using mvDdpLevels::eps;
using mvDdpLevels::g;
using mvDdpLevels::LevelTables;
using mvDdpLevels::Row;

// Fills theta, q and r for every row of cells and returns 0, or 1, 2 or 3 when no level column (h
// or z), no x column (q or u) or no y column (r or v) is named; the vectors are sized and zeroed
// before any of these checks.
int initialState(const std::vector<std::string>& names, const std::vector<std::vector<double>>& values,
                 const LevelTables& cells, std::vector<double>& theta, std::vector<double>& q, std::vector<double>& r) {
  const std::uint64_t n = cells.size();
  theta.assign(n, 0.0);
  q.assign(n, 0.0);
  r.assign(n, 0.0);
  const int ch = mvString::indexOf(names, "h"), cz = mvString::indexOf(names, "z");
  if (ch < 0 && cz < 0) return 1;
  for (std::uint64_t i = 0; i < n; ++i) {
    const Row w = cells.row(i);
    // A level column z is preferred; a depth h is turned into a level by adding the row's bottom
    // before converting to storage.
    theta[i] = cz >= 0 ? mvDdpLevels::thetaOfZ(w, values[cz][i]) : mvDdpLevels::thetaOfZ(w, values[ch][i] + w.bottom());
  }
  // A unit discharge is a velocity times the depth above the lowest level; the model keeps the
  // velocity times the storage.
  const auto fill = [&](const char* discharge, const char* velocity, std::vector<double>& out) {
    const int cq = mvString::indexOf(names, discharge), cu = mvString::indexOf(names, velocity);
    if (cq < 0 && cu < 0) return false;
    for (std::uint64_t i = 0; i < n; ++i) {
      // A velocity column wins over a discharge column. A discharge is first divided by the depth
      // at the cell's level, floored at eps so a dry cell does not divide by zero: q = 2 at depth
      // 0.5 gives u = 4, stored as 4 times theta.
      if (cu >= 0) {
        out[i] = values[cu][i] * theta[i];
      } else {
        const Row w = cells.row(i);
        out[i] = values[cq][i] * theta[i] / std::max(eps, mvDdpLevels::zOfTheta(w, theta[i]) - w.bottom());
      }
    }
    return true;
  };
  if (!fill("q", "u", q)) return 2;
  if (!fill("r", "v", r)) return 3;
  return 0;
}

namespace {

// Concatenates two name lists; the first is taken by value and extended.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

const std::vector<std::string>& mapNames(bool all) {
  namespace N = mvResultNames;
  // The lists are function-local statics, built on first use and returned by reference; the seven
  // default names match the seven columns resultColumns fills when all is false.
  static const std::vector<std::string> defaults = {
      N::x, N::y, N::zb, N::water_depth, N::unit_discharge_x, N::ddp_map_discharge_y, N::ddp_map_discharge_norm};
  static const std::vector<std::string> every = joined(joined({N::x, N::y, N::zb, N::water_depth, N::unit_discharge_x,
                                                               N::unit_discharge_y, N::ddp_discharge_norm},
                                                              N::hydro_all_extra),
                                                       N::ddp_storage);
  return all ? every : defaults;
}

const std::vector<std::string>& binaryNames(bool all) {
  namespace N = mvResultNames;
  static const std::vector<std::string> defaults = {N::water_depth, N::unit_discharge_x, N::unit_discharge_y,
                                                    N::ddp_discharge_norm};
  static const std::vector<std::string> every =
      joined(joined({N::water_depth, N::unit_discharge_x, N::unit_discharge_y, N::ddp_binary_discharge_norm},
                    N::hydro_all_extra),
             N::ddp_binary_porosity_weighted);
  return all ? every : defaults;
}

void resultColumns(bool all, const std::vector<double>& xg, const std::vector<double>& yg, const LevelTables& cells,
                   const std::vector<double>& theta, const std::vector<double>& q, const std::vector<double>& r,
                   std::vector<std::vector<double>>& columns) {
  const std::uint64_t n = cells.size();
  // Seven columns normally, eighteen with all; each column gets one value per cell.
  columns.resize(all ? 18 : 7);
  for (auto& c : columns) c.resize(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const Row w = cells.row(i);
    const double th = theta[i];
    const double z = mvDdpLevels::zOfTheta(w, th);
    const double z0 = w.bottom();
    // Depth is clamped at zero, and velocities are zero where storage is at most eps, so a dry
    // cell yields zero discharges instead of a division by a vanishing storage.
    const double d = std::max(z - z0, 0.0);
    const double u = th > eps ? q[i] / th : 0.0;
    const double v = th > eps ? r[i] / th : 0.0;
    const double U = std::sqrt(u * u + v * v);
    columns[0][i] = xg[i];
    columns[1][i] = yg[i];
    columns[2][i] = z0;
    columns[3][i] = d;
    columns[4][i] = d * u;
    columns[5][i] = d * v;
    columns[6][i] = d * U;
    if (!all) continue;
    const double phi = mvDdpLevels::phiOfZ(w, z);
    columns[7][i] = z;
    columns[8][i] = u;
    columns[9][i] = v;
    columns[10][i] = U;
    // Speed over sqrt(g theta / phi), with phi and the root both floored at eps, so that theta /
    // phi stands in for the depth in this ratio.
    columns[11][i] = U / std::max(std::sqrt(g * th / std::max(phi, eps)), eps);
    // Both heads add U²/(2g), to the depth and to the level; U = 2 adds 2/g.
    columns[12][i] = d + U * 0.5 * U / g;
    columns[13][i] = z + U * 0.5 * U / g;
    columns[14][i] = th;
    // Columns 15 and 16 rebuild q and r from u and v, so they read zero where storage is at most
    // eps.
    columns[15][i] = u * th;
    columns[16][i] = v * th;
    columns[17][i] = th * U;
  }
}

void keepStoredMaxima(const LevelTables& cells, const std::vector<double>& theta, const std::vector<double>& q,
                      const std::vector<double>& r, double h_min, mvModelOutput::StoredMaxima& maxima) {
  // Nothing is computed when maxima are not being kept.
  if (!maxima.kept()) return;
  for (std::uint64_t i = 0; i < cells.size(); ++i) {
    const Row w = cells.row(i);
    const double th = theta[i];
    const double z = mvDdpLevels::zOfTheta(w, th);
    // Only wet cells, deeper than h_min and with storage above eps, are offered; the tests are
    // negated so that a NaN depth or storage is skipped too.
    if (!(z - w.bottom() > h_min) || !(th > eps)) continue;
    const double U = std::sqrt(q[i] * q[i] + r[i] * r[i]) / th;
    const double phi = mvDdpLevels::phiOfZ(w, z);
    // Speed, speed over sqrt(g theta / phi) and the porosity at the current level are handed to
    // maxima.keep for cell i.
    maxima.keep(i, U, U / std::max(std::sqrt(g * th / std::max(phi, eps)), eps), phi);
  }
}

std::vector<double> smallestOpenPorosity(const LevelTables& tables) {
  // Each row yields its smallest strictly positive level porosity, or 1.0 when no level has one.
  std::vector<double> out(tables.size(), 1.0);
  for (std::uint64_t i = 0; i < tables.size(); ++i) {
    const Row w = tables.row(i);
    for (std::uint64_t k = 0; k < w.n; ++k)
      if (w.phi[k] > 0.0) out[i] = std::min(out[i], w.phi[k]);
  }
  return out;
}

void probeValues(const Row& w, double theta, double q, double r, double out[4]) {
  const double z = mvDdpLevels::zOfTheta(w, theta);
  const double d = std::max(z - w.bottom(), 0.0);
  // Storage is floored at eps before dividing; the outputs are bottom, depth, and depth times q
  // and r over storage.
  const double m = std::max(theta, eps);
  out[0] = w.bottom();
  out[1] = d;
  out[2] = d * q / m;
  out[3] = d * r / m;
}

namespace {

// Negated so that NaN counts as out of range.
bool outOfRange(double phi) { return !(phi >= 0.0 && phi <= 1.0); }

// "<what> =<index> - porosity should belong to [0,1] but is equal to " value
bool checkRange(const LevelTables& t, const char* what) {
  // Stops at the first offending porosity, logging the table label, the row index and the value.
  for (std::uint64_t i = 0; i < t.size(); ++i) {
    const Row w = t.row(i);
    for (std::uint64_t k = 0; k < w.n; ++k)
      if (outOfRange(w.phi[k])) {
        logError() << std::string(what) + " =" + std::to_string(i) +
                          " - porosity should belong to [0,1] but is equal to "
                   << w.phi[k];
        return true;
      }
  }
  return false;
}

}  // namespace

bool checkPorosityTables(const LevelTables& cells, const LevelTables& bnd, const LevelTables& in, std::uint64_t cell_nb,
                         std::uint64_t edge_bnd_nb, std::uint64_t edge_int_nb,
                         const std::vector<mvIndex>& edge_bnd_cell, const std::vector<mvIndex>& edge_int_cell_l,
                         const std::vector<mvIndex>& edge_int_cell_r) {
  // Checks run in a fixed order and stop at the first failure: cell count and range, boundary-edge
  // count and range, boundary edges against their cells, then the same for internal edges.
  if (cells.size() != cell_nb) {
    logError() << "Cell porosity parameter contains " << cells.size() << " records, while cell number is " << cell_nb;
    return true;
  }
  if (checkRange(cells, "Cell")) return true;
  if (bnd.size() != edge_bnd_nb) {
    logError() << "Edge_bnd porosity parameter contains " << bnd.size() << " records, while boundary edge number is "
               << edge_bnd_nb;
    return true;
  }
  if (checkRange(bnd, "Boundary edge")) return true;
  // Only levels present in both tables are compared; edge_bnd_cell[i] must be a valid row of
  // cells.
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const Row e = bnd.row(i);
    const Row c = cells.row(edge_bnd_cell[i]);
    for (std::uint64_t k = 0; k < std::min(e.n, c.n); ++k)
      if (e.phi[k] > c.phi[k]) {
        logError() << "Boundary edge =" + std::to_string(i) << " - level = " << k << " - porosity = " << e.phi[k]
                   << "larger than cell porosity " << c.phi[k];
        return true;
      }
  }
  if (in.size() != edge_int_nb) {
    logError() << "Edge_int porosity parameter contains " << in.size() << " records, while internal edge number is "
               << edge_int_nb;
    return true;
  }
  if (checkRange(in, "Internal edge")) return true;
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    const Row e = in.row(i);
    // Both neighbouring cells are checked, left first, each with its own message.
    const Row sides[2] = {cells.row(edge_int_cell_l[i]), cells.row(edge_int_cell_r[i])};
    const char* texts[2] = {"larger than LHS cell porosity ", "larger than RHS cell porosity "};
    for (int s = 0; s < 2; ++s)
      for (std::uint64_t k = 0; k < std::min(e.n, sides[s].n); ++k)
        if (e.phi[k] > sides[s].phi[k]) {
          logError() << "Internal edge =" + std::to_string(i) << " - porosity = " << e.phi[k] << texts[s]
                     << sides[s].phi[k];
          return true;
        }
  }
  return false;
}

namespace {

template <class Values>
void appendRow(std::string& out, const char* label, const Values& values, std::uint64_t n) {
  // Writes a labelled, tab-separated row of n values with six decimals.
  out += label;
  for (std::uint64_t k = 0; k < n; ++k) {
    out += '\t';
    out += mvString::numberToStr(values[k], 'f', 6);
  }
  out += '\n';
}

bool writeOne(const mvIO& io, const std::string& file, const char* info, const char* error, const char* header,
              const LevelTables& t, const std::vector<double>& x, const std::vector<double>& y) {
  const std::string path = io.absolutePath(file);
  logInfo() << info << file;
  std::ofstream out;
  mvPlatform::openOut(out, path);
  if (!out) {
    logError() << error << file;
    return true;
  }
  std::string buffer = header;
  std::vector<double> storages;
  for (std::uint64_t i = 0; i < t.size(); ++i) {
    const Row w = t.row(i);
    storages.assign(w.n, 0.0);
    // Storage up to level k is the running sum of the layers below it: layer storages 0.2 and 0.3
    // give 0, 0.2 and 0.5 for three levels.
    for (std::uint64_t k = 1; k < w.n; ++k) storages[k] = storages[k - 1] + w.layerStorage(k - 1);
    buffer += mvString::numberToStr(x[i], 'f', 6);
    buffer += '\t';
    buffer += mvString::numberToStr(y[i], 'f', 6);
    buffer += '\t';
    buffer += std::to_string(w.n);
    buffer += '\n';
    appendRow(buffer, "\tzTab", w.z, w.n);
    appendRow(buffer, "\tPhi ", w.phi, w.n);
    appendRow(buffer, "\tTheta", storages.data(), w.n);
    // The text is flushed each time it passes 64 KiB, which bounds memory for large meshes.
    if (buffer.size() > (1u << 16)) {
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
  out.close();
  // A table cut by a full disk must not pass for the run's porosities.
  if (out.fail()) {
    mvPlatform::noteFailure(path);
    logError() << "can't write file " << path;
    return true;
  }
  logEmpt() << "...done";
  return false;
}

}  // namespace

bool writeLogPorosity(const mvIO& io, const LevelTables& cells, const LevelTables& bnd, const LevelTables& in,
                      const std::vector<double>& cell_xg, const std::vector<double>& cell_yg,
                      const std::vector<double>& bnd_xm, const std::vector<double>& bnd_ym,
                      const std::vector<double>& int_xm, const std::vector<double>& int_ym) {
  const char* edge_header = "x\ty\tNbTab\tzTab\tPhi\tTheta\n";
  // The three files are written in order and || stops at the first one that fails, leaving later
  // files unwritten; true reports that failure.
  return writeOne(io, mvFile::log_ddp_porosity_cell_file,
                  "Writing DDP PhiW log file:", "    Unable to open the DDP PhiW log file:", "x\ty\tNbTab\n", cells,
                  cell_xg, cell_yg) ||
         writeOne(io, mvFile::log_ddp_porosity_edge_bnd_file,
                  "Writing DDP PhiG BND log file:", "    Unable to open the DDP PhiG BND log file:", edge_header, bnd,
                  bnd_xm, bnd_ym) ||
         writeOne(io, mvFile::log_ddp_porosity_edge_int_file,
                  "Writing DDP PhiG INT log file:", "    Unable to open the DDP PhiG INT log file:", edge_header, in,
                  int_xm, int_ym);
}

}  // namespace mvDdpState
