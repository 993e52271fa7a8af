// Point location, topography correction, the small-cell check and the discharge sections.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshLocations.h"
#include "common/geometry/mvMeshText.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

constexpr double pi = 3.14159265358979323846;

double clampUnit(double s) { return s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s); }

// Angle-sum test: the signed angles under which the sides are seen from the point add up to
// +-2 pi inside the cell and to 0 outside.
bool cellContains(const mvGeometryPoint* ring, std::size_t n, double x, double y) {
  if (n == 0) return false;
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const mvGeometryPoint& p = ring[k];
    const mvGeometryPoint& q = ring[(k + 1) % n];
    const double ux = p.x - x, uy = p.y - y;
    const double vx = q.x - x, vy = q.y - y;
    // The floor on the lengths keeps the divisions finite when the point sits exactly on a node.
    // That side then has s = c = 0, which the branches below count as pi.
    const double nu = std::max(std::sqrt(ux * ux + uy * uy), 1e-16);
    const double nv = std::max(std::sqrt(vx * vx + vy * vy), 1e-16);
    // s and c are the sine and cosine of the signed angle from u to v (cross and dot product over
    // the lengths). The branches below rebuild that angle in (-pi, pi]: for 135 degrees, s = 0.707
    // and c = -0.707, so pi - asin(0.707) = pi - pi/4 = 3 pi / 4.
    const double s = (ux * vy - vx * uy) / nu / nv;
    const double c = (ux * vx + uy * vy) / nu / nv;
    // Rounding can push s just past 1 in magnitude on either side; the arcsine needs [-1, 1].
    if (c > 0.0) sum += std::asin(clampUnit(s));
    else if (s >= 0.0)
      sum += pi - std::asin(clampUnit(s));
    else
      sum += -pi - std::asin(clampUnit(s));
  }
  // 6.0 lies just under 2 pi (about 6.283), so a sum that rounding leaves slightly short of +-2 pi
  // still counts as inside, while an outside sum near 0 stays far below it. The ring's
  // orientation, which sets the sign, does not matter.
  return std::fabs(sum) > 6.0;
}

// Axis-aligned bounding box of a cell: x0 and y0 are the smallest coordinates, x1 and y1 the
// largest.
struct Box {
  double x0, y0, x1, y1;
};

// Fills b with the extent of the n ring points, starting from the first point so no sentinel value
// is needed. An empty ring gives false and leaves b untouched, and the cell is then never binned.
bool cellBox(const mvGeometryPoint* ring, std::size_t n, Box& b) {
  if (n == 0) return false;
  b = {ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (std::size_t k = 0; k < n; ++k) {
    b.x0 = std::min(b.x0, ring[k].x);
    b.x1 = std::max(b.x1, ring[k].x);
    b.y0 = std::min(b.y0, ring[k].y);
    b.y1 = std::max(b.y1, ring[k].y);
  }
  // A cell with a coordinate that is not finite never passes the angle-sum test.
  return std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1);
}

// Maps coordinate v to a bin in [0, count - 1] from the grid origin and the inverse bin width.
// Values below the origin, a NaN offset and an inverse of 0 all give 0, and values at or past the
// far edge give the last bin. With origin 0, inv 0.5 and count 4: v = 5 gives 2, v = 9 gives 4
// clamped to 3, and v = -1 gives 0.
std::int64_t binOf(double v, double origin, double inv, std::int64_t count) {
  double t = std::floor((v - origin) * inv);
  if (!(t > 0.0)) return 0;
  if (t >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::int64_t>(t);
}

}  // namespace

// Copies the coordinates of cell c's nodes into ring and returns how many there are. It reads the
// flat tables when present, where each cell owns ring_slots consecutive entries of cell_nodes and
// the first cell_node_count[c] are used, and otherwise the cell object's nodes. The count must not
// exceed mvCell::max_nodes, the size of ring.
std::size_t mvMesh::cellRing(std::uint64_t c, mvGeometryPoint (&ring)[mvCell::max_nodes]) const {
  if (tables) {
    const mvGeometryTables& t = *tables;
    const std::size_t n = t.cell_node_count[c];
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint64_t p = t.cell_nodes[c * mvGeometryTables::ring_slots + k];
      ring[k] = {t.node_x[p], t.node_y[p], t.node_z[p]};
    }
    return n;
  }
  const mvCell::NodeList& nodes = cells[c]->getNodes();
  for (std::size_t k = 0; k < nodes.size(); ++k) ring[k] = {nodes[k]->getX(), nodes[k]->getY(), nodes[k]->getZ()};
  return nodes.size();
}

// A cell can only pass the angle-sum test for a point inside its bounding box, so testing the
// cells listed in the point's bin, by increasing index, gives the same first cell as a scan of
// the whole list.
void mvMesh::buildLocatorGrid() {
  // The grid is reset and marked built before any early return, so a mesh with no usable cell is
  // not rescanned on every lookup. In that case nx = 0 makes findCell answer -1.
  grid = LocatorGrid();
  grid.built = true;
  const std::size_t count = cellCount();
  std::vector<Box> boxes(count);
  // Marks the cells whose box came out finite; only these are binned, and only their boxes form
  // the overall extent all.
  std::vector<char> usable(count, 0);
  Box all{0, 0, 0, 0};
  bool any = false;
  mvGeometryPoint ring[mvCell::max_nodes];
  for (std::size_t i = 0; i < count; ++i) {
    if (!cellBox(ring, cellRing(i, ring), boxes[i])) continue;
    usable[i] = 1;
    if (!any) {
      all = boxes[i];
      any = true;
    } else {
      all.x0 = std::min(all.x0, boxes[i].x0);
      all.y0 = std::min(all.y0, boxes[i].y0);
      all.x1 = std::max(all.x1, boxes[i].x1);
      all.y1 = std::max(all.y1, boxes[i].y1);
    }
  }
  if (!any) {
    grid.nx = grid.ny = 0;
    return;
  }
  // Aims at about one bin per cell, shaped after the extent: nx = ceil(sqrt(count * w / h)) and ny
  // = ceil(count / nx). For 100 cells over w = 400 and h = 100 this gives nx = 20 and ny = 5, so
  // 100 square bins of 20 by 20.
  const double w = all.x1 - all.x0, h = all.y1 - all.y0;
  const double target = std::max(1.0, static_cast<double>(count));
  std::int64_t nx = 1, ny = 1;
  if (w > 0.0 && h > 0.0) {
    nx = static_cast<std::int64_t>(std::ceil(std::sqrt(target * w / h)));
    ny = static_cast<std::int64_t>(std::ceil(target / static_cast<double>(nx)));
  } else if (w > 0.0) {
    nx = static_cast<std::int64_t>(target);
  } else if (h > 0.0) {
    ny = static_cast<std::int64_t>(target);
  }
  // Each axis is held between 1 and 2^20 bins.
  nx = std::max<std::int64_t>(1, std::min<std::int64_t>(nx, 1 << 20));
  ny = std::max<std::int64_t>(1, std::min<std::int64_t>(ny, 1 << 20));
  // The ceilings can lift nx * ny above count. Halving both axes, rounding up, bounds the number
  // of bins at 4 * count + 16, which also bounds the size of the offsets array.
  while (nx * ny > 4 * static_cast<std::int64_t>(target) + 16) {
    if (nx > 1) nx = (nx + 1) / 2;
    if (ny > 1) ny = (ny + 1) / 2;
  }
  // Cells far larger than a bin (long slivers) are listed in many bins; a coarser grid keeps
  // the lists within a few entries per cell.
  const std::uint64_t entry_limit = 32 * static_cast<std::uint64_t>(count) + 1024;
  // Each pass counts the entries the boxes would need at the current resolution, the bins spanned
  // in x times the bins spanned in y for each cell. It halves both axes until the total is within
  // entry_limit or a single bin remains, in which case every cell is listed once.
  for (;;) {
    grid.nx = nx;
    grid.ny = ny;
    grid.x0 = all.x0;
    grid.y0 = all.y0;
    grid.inv_dx = w > 0.0 ? static_cast<double>(nx) / w : 0.0;
    grid.inv_dy = h > 0.0 ? static_cast<double>(ny) / h : 0.0;
    std::uint64_t entries = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!usable[i]) continue;
      const std::int64_t sx =
          binOf(boxes[i].x1, grid.x0, grid.inv_dx, nx) - binOf(boxes[i].x0, grid.x0, grid.inv_dx, nx);
      const std::int64_t sy =
          binOf(boxes[i].y1, grid.y0, grid.inv_dy, ny) - binOf(boxes[i].y0, grid.y0, grid.inv_dy, ny);
      entries += static_cast<std::uint64_t>(sx + 1) * static_cast<std::uint64_t>(sy + 1);
    }
    if (entries <= entry_limit || (nx == 1 && ny == 1)) break;
    nx = (nx + 1) / 2;
    ny = (ny + 1) / 2;
  }

  // The bins are stored compressed: bin b lists cell_ids from offsets[b] up to, but not including,
  // offsets[b + 1]. Pass 0 counts each bin's cells into offsets[b + 1], and pass 1 turns the
  // counts into starts and writes the cell indices.
  grid.offsets.assign(static_cast<std::size_t>(nx * ny + 1), 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::uint64_t> fill;
    if (pass == 1) {
      // Running sum of the counts. For example, counts 0, 2, 0, 3 become 0, 2, 2, 5, so the last
      // entry is the total number of entries.
      for (std::size_t k = 1; k < grid.offsets.size(); ++k) grid.offsets[k] += grid.offsets[k - 1];
      grid.cell_ids.resize(grid.offsets.back());
      // fill holds the next free slot of each bin. Because cells are written by increasing i, each
      // bin's list is in increasing cell index, which keeps findCell's first match the
      // lowest-index containing cell.
      fill.assign(grid.offsets.begin(), grid.offsets.end() - 1);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!usable[i]) continue;
      const std::int64_t ix0 = binOf(boxes[i].x0, grid.x0, grid.inv_dx, nx);
      const std::int64_t ix1 = binOf(boxes[i].x1, grid.x0, grid.inv_dx, nx);
      const std::int64_t iy0 = binOf(boxes[i].y0, grid.y0, grid.inv_dy, ny);
      const std::int64_t iy1 = binOf(boxes[i].y1, grid.y0, grid.inv_dy, ny);
      for (std::int64_t iy = iy0; iy <= iy1; ++iy)
        for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
          // Bins are numbered row by row: bin = iy * nx + ix.
          const std::size_t bin = static_cast<std::size_t>(iy * nx + ix);
          if (pass == 0) ++grid.offsets[bin + 1];
          else
            grid.cell_ids[fill[bin]++] = static_cast<std::uint32_t>(i);
        }
    }
  }
}

// Runs the same search as findCell, but also reports a miss as a warning; both return -1 on a
// miss.
std::int64_t mvMesh::locateCell(double x, double y) {
  const std::int64_t c = findCell(x, y);
  if (c >= 0) return c;
  logWarn() << "getCellFromCoordinates"
            << "Could not find cell for coordinates " << x << y;
  return -1;
}

// Builds the grid on the first call that finds grid.built false. It then tests only the cells
// listed in the point's bin, in order, and returns the first that contains the point. Non-finite
// coordinates, or a grid without usable cells, give -1 without any test.
std::int64_t mvMesh::findCell(double x, double y) {
  if (!grid.built) buildLocatorGrid();
  if (grid.nx > 0 && std::isfinite(x) && std::isfinite(y)) {
    const std::int64_t ix = binOf(x, grid.x0, grid.inv_dx, grid.nx);
    const std::int64_t iy = binOf(y, grid.y0, grid.inv_dy, grid.ny);
    const std::size_t bin = static_cast<std::size_t>(iy * grid.nx + ix);
    mvGeometryPoint ring[mvCell::max_nodes];
    for (std::uint64_t k = grid.offsets[bin]; k < grid.offsets[bin + 1]; ++k) {
      const std::uint32_t c = grid.cell_ids[k];
      if (cellContains(ring, cellRing(c, ring), x, y)) return c;
    }
  }
  return -1;
}

// Null when no cell contains the point, and also when the cells list is empty, even if the index
// came from the tables.
mvCell* mvMesh::getCellFromCoordinates(double x, double y) {
  const std::int64_t c = locateCell(x, y);
  return c < 0 || cells.empty() ? nullptr : cells[static_cast<std::size_t>(c)];
}

// Opens the file resolved through io, reads its points into per-cell level lists, then applies and
// logs the correction. Failing to open the file is fatal, and the function returns 0 whenever it
// returns.
std::int64_t mvMesh::topographyCorrection(const std::string& file, const std::string& method) {
  const std::string path = io->absolutePath(file);
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "  Unable to open the topography correction file:" << path;
    mvIO::reportNotAFile(path);
    logFatal(mvMeshLoc::topography_correction);
  }
  logInfo() << "  Importing topography correction data from file:" << path;
  // levels[i] holds the z values of all points that fell in cell i, in file order.
  const std::vector<std::vector<double>> levels = readCorrectionPoints(in, path, file);
  in.close();
  correctTopographyLogged(levels, method);
  return 0;
}

// Skips the first line as a header, then ignores empty lines and lines starting with '#' or '='.
// Every other line must hold exactly three numbers x y z, or the read stops fatally. line_number
// is 1 for the header, so messages give the line number within the file.
std::vector<std::vector<double>> mvMesh::readCorrectionPoints(std::ifstream& in, const std::string& path,
                                                              const std::string& file) {
  std::string line;
  mvIO::nextLine(in, line);  // header
  std::vector<std::vector<double>> levels(cells.size());
  std::vector<std::string> fields;
  int line_number = 1;
  // Points that fall on no cell are told once, with their count and first lines.
  constexpr std::uint64_t listed = 5;
  std::uint64_t points = 0, off_mesh = 0;
  std::vector<int> first_off;
  while (mvIO::nextLine(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#' || line[0] == '=') continue;
    mvString::splitWhiteSpace(line, fields);
    if (fields.size() != 3) {
      logError() << "    Line" << line_number << "is misformatted:" << line;
      logError() << "      expecting 3 numbers : x, y, z";
      logFatal(mvMeshLoc::topography_correction);
    }
    // ok is shared by the three conversions and tested once after them, together with the
    // finiteness check.
    bool ok = true;
    const double x = mvString::tokenToDouble(fields[0], ok);
    const double y = mvString::tokenToDouble(fields[1], ok);
    const double z = mvString::tokenToDouble(fields[2], ok);
    // "nan" and "inf" convert, but a point there has no place or no level.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) ok = false;
    if (!ok) {
      logError() << "    Line" << line_number << "is misformatted: format conversion";
      logError() << "    in file" << file << ":" << line;
      logFatal(mvMeshLoc::topography_correction);
    }
    ++points;
    // The point's level goes to the lowest-index cell whose ring contains (x, y). levels has
    // cells.size() entries, so that index must be below it.
    const std::int64_t c = findCell(x, y);
    if (c >= 0) {
      levels[static_cast<std::size_t>(c)].push_back(z);
    } else if (++off_mesh <= listed) {
      first_off.push_back(line_number);
    }
  }
  // Only a file in which every point misses is fatal. A file with no data lines passes with empty
  // levels and no warning.
  if (points > 0 && off_mesh == points) {
    logError() << "No point of" << path << "falls on a cell of the mesh (" << points
               << "point(s) read): are the points and the mesh in the same coordinate system?";
    logFatal(mvMeshLoc::topography_correction);
  }
  if (off_mesh > 0) {
    const mvMessage& m = logWarn();
    m << off_mesh << "of the" << points << "point(s) of" << path
      << "fall on no cell of the mesh and are left out; first at line(s)";
    for (const int l : first_off) m << l;
  }
  logInfo() << "  ...done";

  return levels;
}

// Writes three tab-separated logs of cell centre x, y and bottom level zb. before holds every cell
// before correction, after holds every cell afterwards, and corrected holds only the cells that
// received points, after their correction. Rows build up in string buffers that are written when
// large and at the end; failing to open any log is fatal.
void mvMesh::correctTopographyLogged(const std::vector<std::vector<double>>& levels, const std::string& method) {
  const std::string corrected_path = io->absolutePath(mvFile::log_topo_corrected_cells_file);
  const std::string before_path = io->absolutePath(mvFile::log_topo_before_correction_file);
  const std::string after_path = io->absolutePath(mvFile::log_topo_after_correction_file);
  std::ofstream corrected, before, after;
  mvPlatform::openOut(corrected, corrected_path);
  if (!corrected.is_open()) {
    logError() << "  Unable to open topography corrected log file:" << corrected_path;
    logFatal(mvMeshLoc::topography_correction);
  }
  mvPlatform::openOut(before, before_path);
  if (!before.is_open()) {
    logError() << "  Unable to open topography before correction log file:" << before_path;
    logFatal(mvMeshLoc::topography_correction);
  }
  mvPlatform::openOut(after, after_path);
  if (!after.is_open()) {
    logError() << "  Unable to open topography after correction log file:" << after_path;
    logFatal(mvMeshLoc::topography_correction);
  }
  std::string bc = "x\ty\tzb\n", bb = bc, ba = bc;
  auto row = [](std::string& b, const mvCell* c) {
    mvMeshText::appendE10(b, c->getXG());
    b += '\t';
    mvMeshText::appendE10(b, c->getYG());
    b += '\t';
    mvMeshText::appendE10(b, c->getZBottom());
    b += '\n';
  };
  for (mvCell* c : cells) {
    row(bb, c);
    // levels is indexed by cell index, so c->getIdx() must be below levels.size(). Cells without
    // points are written to before and after unchanged.
    const std::vector<double>& l = levels[c->getIdx()];
    if (!l.empty()) {
      // The rows already produced stay in the logs should the method be refused.
      mvMeshText::flush(before, bb);
      mvMeshText::flush(corrected, bc);
      mvMeshText::flush(after, ba);
      c->correctTopography(l, method);
      row(bc, c);
    }
    row(ba, c);
    mvMeshText::flushIfLarge(before, bb);
    mvMeshText::flushIfLarge(corrected, bc);
    mvMeshText::flushIfLarge(after, ba);
  }
  mvMeshText::flush(before, bb);
  mvMeshText::flush(corrected, bc);
  mvMeshText::flush(after, ba);
  // Closing the streams and then checking fail() catches write errors from every earlier flush as
  // well as from the close. The files are checked in the order corrected, before, after, and the
  // first failure is fatal.
  const std::pair<std::ofstream*, const std::string*> logs[3] = {{&corrected, &corrected_path},
                                                                 {&before, &before_path},
                                                                 {&after, &after_path}};
  for (const auto& log : logs) {
    log.first->close();
    if (log.first->fail()) {
      mvPlatform::noteFailure(*log.second);
      logError() << "  Unable to write topography log file:" << *log.second;
      logFatal(mvMeshLoc::topography_correction);
    }
  }
}

// A limit that is not positive, including NaN, skips the check and writes no log. Otherwise every
// cell goes to the cell log, and cells with area strictly below a_min go to the small-cell log,
// which is written even when empty. A nonzero result from writeLogCell is fatal.
std::int64_t mvMesh::checkQuality(double a_min) {
  if (!(a_min > 0.0)) return 0;
  const std::string all_path = io->absolutePath(mvFile::log_cell_file);
  if (writeLogCell(cells.range(), all_path)) {
    logError() << "  Error in writeLogCell()";
    logFatal(mvMeshLoc::check_quality);
  }
  std::vector<mvCell*> small;
  for (mvCell* c : cells)
    if (c->getArea() < a_min) small.push_back(c);
  const std::string small_path = io->absolutePath(mvFile::log_cell_small_file);
  if (writeLogCell(small, small_path)) {
    logError() << "  Error in writeLogCell()";
    logFatal(mvMeshLoc::check_quality);
  }
  if (!small.empty()) {
    logWarn() << " " << small.size() << "cells have their area smaller than" << a_min << "m2";
    logWarn() << "  Smaller cells listed in" << small_path;
  }
  return 0;
}

namespace {

// The lines of the discharge-section file: each line's two node positions, its section and its
// text; the section names in order of first appearance into `section_names`.
struct QSectionLines {
  std::vector<std::uint64_t> first, second;
  std::vector<std::string> section_of_line, text_of_line;
};

// The first token of the first line gives how many lines follow, and each of those must read 'node
// node name' with two unsigned integers. Names are appended to section_names without duplicates
// and without clearing what it already holds.
void readQSectionLines(std::ifstream& in, const std::string& name, QSectionLines& lines,
                       std::vector<std::string>& section_names) {
  std::string line = mvIO::readLine(in);
  bool ok = true;
  const std::uint32_t n_lines = mvString::tokenToUInt(mvString::firstToken(line), ok);
  if (!ok) {
    logError() << "line is misformatted: expecting a positive integer (number of lines to read)";
    mvIO::errorReadingLine(in, name, line, 1, mvMeshLoc::read_qsections.line, "readQSections", mvMeshLoc::unit);
  }
  std::vector<std::string> fields;
  for (std::uint64_t i = 0; i < n_lines; ++i) {
    const int line_number = static_cast<int>(i + 2);
    line = mvIO::readLine(in);
    mvString::splitWhiteSpace(line, fields);
    if (fields.size() != 3) {
      logError() << "line is misformatted : expecting 2 positive integers (nodes id) and a string (qsection name)";
      mvIO::errorReadingLine(in, name, line, line_number, mvMeshLoc::read_qsections.line, "readQSections",
                             mvMeshLoc::unit);
    }
    const std::uint32_t a = mvString::tokenToUInt(fields[0], ok);
    const std::uint32_t b = mvString::tokenToUInt(fields[1], ok);
    if (!ok) {
      logError() << "line is misformatted : expecting 2 positive integers (nodes id) and a string (qsection name)";
      mvIO::errorReadingLine(in, name, line, line_number, mvMeshLoc::read_qsections.line, "readQSections",
                             mvMeshLoc::unit);
    }
    lines.first.push_back(a);
    lines.second.push_back(b);
    lines.section_of_line.push_back(fields[2]);
    lines.text_of_line.push_back(line);
    if (!mvString::contains(section_names, fields[2])) section_names.push_back(fields[2]);
  }
}

// Node pair (1-based positions, in the edge's own order) to the edge; boundary edges first,
// the lower index first within a kind.
class EdgesByNodePair {
 public:
  // boundary tells which edge list idx indexes, the boundary list or the interior list.
  struct EdgeRef {
    bool boundary;
    std::uint64_t idx;
  };
  // Each edge's end nodes, from `ends(e, p, q)` (0-based).
  template <class Ends>
  void add(bool boundary, Ends&& ends, std::uint64_t count) {
    // Node indices are shifted from 0-based to 1-based so that the 1-based positions read from the
    // file can be looked up directly. emplace keeps the first edge stored for an ordered pair;
    // readQSections adds boundary edges first, by increasing index, so that is the edge find would
    // prefer anyway.
    for (std::uint64_t e = 0; e < count; ++e) {
      std::uint64_t p = 0, q = 0;
      ends(e, p, q);
      ++p, ++q;
      if (key_ok(p) && key_ok(q)) by_pair[p].emplace(q, EdgeRef{boundary, e});
    }
  }
  // The edge of nodes a and b, with sign 1 where it runs from a to b, -1 the other way.
  bool find(std::uint64_t a, std::uint64_t b, EdgeRef& ref, int& sign) const {
    // Looks up both orientations, a then b and b then a. It keeps a boundary edge over an interior
    // one, then the lower index; on a tie the a-to-b match, found first, stays with sign 1. For
    // the line '5 9', an edge stored as 9, 5 gives sign -1.
    const EdgeRef* best = nullptr;
    int best_sign = 0;
    auto consider = [&](std::uint64_t p, std::uint64_t q, int s) {
      auto it = by_pair.find(p);
      if (it == by_pair.end()) return;
      auto jt = it->second.find(q);
      if (jt == it->second.end()) return;
      const EdgeRef& r = jt->second;
      if (!best || (r.boundary && !best->boundary) || (r.boundary == best->boundary && r.idx < best->idx)) {
        best = &r;
        best_sign = s;
      }
    };
    consider(a, b, 1);
    consider(b, a, -1);
    if (!best) return false;
    ref = *best;
    sign = best_sign;
    return true;
  }

 private:
  // Keys above the 32-bit range are not stored. The file's node positions are read as 32-bit
  // unsigned integers, so no lookup could ask for them.
  static bool key_ok(std::uint64_t v) { return v <= 0xFFFFFFFFULL; }
  std::unordered_map<std::uint64_t, std::unordered_map<std::uint64_t, EdgeRef>> by_pair;
};

// Each edge's end nodes, from the flat tables or from the elements.
auto tableEnds(const mvGeometryTables::Edges& edges) {
  // The returned lambdas hold the edge container by reference, so add uses them at once and they
  // must not outlive the container.
  return [&edges](std::uint64_t e, std::uint64_t& p, std::uint64_t& q) {
    p = edges.node_0[e];
    q = edges.node_1[e];
  };
}
template <class Elements>
auto elementEnds(const Elements& edges) {
  return [&edges](std::uint64_t e, std::uint64_t& p, std::uint64_t& q) {
    p = edges[e]->getNodes()[0]->getIdx();
    q = edges[e]->getNodes()[1]->getIdx();
  };
}

}  // namespace

// Reads the section file and looks up each line's node pair among the mesh edges. For each section
// name, in order of first appearance, it appends the edge names to q_sections and the matching
// orientation signs to q_section_signs, in file order. A missing file or a pair that names no edge
// is fatal, and every path that returns gives false.
bool mvMesh::readQSections() {
  const std::string& name = mvFile::input_qsection_file;
  std::ifstream in;
  mvPlatform::openIn(in, io->absolutePath(name));
  if (!in.is_open()) {
    logError() << "Unable to open file" << name;
    mvIO::reportNotAFile(io->absolutePath(name));
    logFatal(mvMeshLoc::read_qsections);
  }
  QSectionLines lines;
  readQSectionLines(in, name, lines, q_section_names);
  in.close();
  // A count of 0 returns before any lookup, so q_sections and q_section_signs stay as they were.
  if (lines.first.empty()) return false;
  const std::vector<std::uint64_t>&first = lines.first, &second = lines.second;
  const std::vector<std::string>&section_of_line = lines.section_of_line, &text_of_line = lines.text_of_line;

  EdgesByNodePair by_pair;
  using EdgeRef = EdgesByNodePair::EdgeRef;
  // Boundary edges are added before interior ones, each by increasing index, which matches the
  // preference in find.
  if (tables) {
    by_pair.add(true, tableEnds(tables->bnd), tables->bnd.size());
    by_pair.add(false, tableEnds(tables->in), tables->in.size());
  } else {
    by_pair.add(true, elementEnds(edges_boundary), edges_boundary.size());
    by_pair.add(false, elementEnds(edges_intern), edges_intern.size());
  }

  // Every line is scanned once per section, which keeps each section's edges in file order.
  for (const std::string& section : q_section_names) {
    std::vector<std::string> names;
    std::vector<std::int32_t> signs;
    for (std::size_t i = 0; i < first.size(); ++i) {
      if (section_of_line[i] != section) continue;
      EdgeRef ref{};
      int sign = 0;
      if (!by_pair.find(first[i], second[i], ref, sign)) {
        logError() << "No edge found with nodes" << first[i] << "and" << second[i];
        logError() << "  in line" << static_cast<std::uint64_t>(i + 2) << "of" << name << ":" << text_of_line[i];
        // A mesh whose ND identifiers are not 1, 2, 3, ... in file order (gmsh's) gives pairs
        // that name no edge, or another one, when its identifiers are written here.
        logError() << "  a section names each edge by the positions of its two nodes among the ND lines of the mesh"
                      " (the first ND line is 1), not by their identifiers; the mesh has"
                   << static_cast<std::uint64_t>(tables ? tables->nodeCount() : nodes.size()) << "nodes";
        logFatal(mvMeshLoc::read_qsections);
      }
      // Edges are named by list and index: boundary edge 12 becomes bnd_12 and interior edge 40
      // becomes int_40.
      names.push_back((ref.boundary ? "bnd_" : "int_") + std::to_string(ref.idx));
      signs.push_back(sign);
    }
    q_sections.push_back(std::move(names));
    q_section_signs.push_back(std::move(signs));
  }
  return false;
}
