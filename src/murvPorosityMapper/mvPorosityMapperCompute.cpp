#include <algorithm>
#include <cmath>
#include <limits>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvMesh.h"
#include "common/geometry/mvNode.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPorosityMapper/mvPorosityMapperPipeline.h"
#include "murvPorosityMapper/mvRasterBuildings.h"

namespace {

constexpr const char* unit_path = "src\\murvPorosityMapper\\mvPorosityMapperPipeline";
constexpr mvSourceLoc loc_map_sp{unit_path, "mapPorosity", 188};
constexpr mvSourceLoc loc_map_dip{unit_path, "mapPorosity", 201};
constexpr mvSourceLoc loc_map_ddp{unit_path, "mapPorosity", 214};
constexpr mvSourceLoc loc_map_unknown{unit_path, "mapPorosity", 220};
constexpr mvSourceLoc loc_map_off_mesh{unit_path, "reportBuildingsOffTheMesh", 240};

// Measures are taken about a node of the element, where the differences of map coordinates
// are exact; what is left is the rounding of the clipping itself, 3e-16 of the element's area
// or length on the studies measured (7.5e-10 when clipped at map coordinates). A
// porosity within this share of 0 or 1 is that bound: a cell a building covers wholly is
// solid, not 1e-15 open, and buildings that only touch cover it once, not 1e-15 too much.
constexpr double snap_tolerance = 1e-9;
// Porosities below this are slivers worth a warning (the phi_min the user pages recommend).
constexpr double sliver_porosity = 0.01;

// Porosity from the covered share of an element; an element of no size is left open.
double porosityOf(double covered, double size) {
  if (!(size > 0.0)) return 1.0;
  const double p = 1.0 - covered / size;
  if (std::fabs(p) <= snap_tolerance) return 0.0;
  if (std::fabs(1.0 - p) <= snap_tolerance) return 1.0;
  return p;
}

}  // namespace

// ---- Spatial index of the footprints ----

void mvPorosityMapperPipeline::buildGrid() {
  grid.built = true;
  const std::size_t n = footprintCount();
  work.stamp.assign(n, 0);
  work.current = 0;
  grid.box.resize(4 * n);
  if (n == 0) return;
  double ex0 = std::numeric_limits<double>::max(), ey0 = ex0;
  double ex1 = -ex0, ey1 = -ex0;
  double sum_w = 0.0, sum_h = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double bx0 = buildings_x[buildings_offsets[i]], bx1 = bx0;
    double by0 = buildings_y[buildings_offsets[i]], by1 = by0;
    for (std::uint64_t v = buildings_offsets[i]; v < buildings_offsets[i + 1]; ++v) {
      bx0 = std::min(bx0, buildings_x[v]);
      bx1 = std::max(bx1, buildings_x[v]);
      by0 = std::min(by0, buildings_y[v]);
      by1 = std::max(by1, buildings_y[v]);
    }
    double* b = &grid.box[4 * i];
    b[0] = bx0, b[1] = by0, b[2] = bx1, b[3] = by1;
    ex0 = std::min(ex0, bx0), ey0 = std::min(ey0, by0), ex1 = std::max(ex1, bx1), ey1 = std::max(ey1, by1);
    sum_w += bx1 - bx0;
    sum_h += by1 - by0;
  }
  // About one footprint per bin, and bins no smaller than a footprint, so that a footprint
  // is listed in a few bins only.
  const double w = std::max(ex1 - ex0, 1e-300), h = std::max(ey1 - ey0, 1e-300);
  const double nd = static_cast<double>(n);
  double side = std::sqrt(w * h / nd);
  side = std::max(side, 0.5 * (sum_w + sum_h) / nd);
  if (!(side > 0.0)) side = std::max(w, h);
  const double max_bins_side = 4096.0;
  grid.nx = static_cast<std::int64_t>(std::min(max_bins_side, std::max(1.0, std::ceil(w / side))));
  grid.ny = static_cast<std::int64_t>(std::min(max_bins_side, std::max(1.0, std::ceil(h / side))));
  grid.x0 = ex0;
  grid.y0 = ey0;
  grid.x1 = ex1;
  grid.y1 = ey1;
  grid.inv_dx = static_cast<double>(grid.nx) / w;
  grid.inv_dy = static_cast<double>(grid.ny) / h;
  auto binX = [&](double x) {
    return std::clamp(static_cast<std::int64_t>(std::floor((x - grid.x0) * grid.inv_dx)), std::int64_t{0}, grid.nx - 1);
  };
  auto binY = [&](double y) {
    return std::clamp(static_cast<std::int64_t>(std::floor((y - grid.y0) * grid.inv_dy)), std::int64_t{0}, grid.ny - 1);
  };
  grid.offsets.assign(static_cast<std::size_t>(grid.nx * grid.ny) + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::uint64_t> fill;
    if (pass == 1) {
      for (std::size_t b = 1; b < grid.offsets.size(); ++b) grid.offsets[b] += grid.offsets[b - 1];
      grid.ids.resize(grid.offsets.back());
      fill.assign(grid.offsets.begin(), grid.offsets.end() - 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double* b = &grid.box[4 * i];
      const std::int64_t i0 = binX(b[0]), i1 = binX(b[2]), j0 = binY(b[1]), j1 = binY(b[3]);
      for (std::int64_t j = j0; j <= j1; ++j)
        for (std::int64_t k = i0; k <= i1; ++k) {
          const std::size_t bin = static_cast<std::size_t>(j * grid.nx + k);
          if (pass == 0) ++grid.offsets[bin + 1];
          else
            grid.ids[fill[bin]++] = static_cast<std::uint32_t>(i);
        }
    }
  }
}

// The footprints whose bounding box meets the box, in file order (the order the sums take).
void mvPorosityMapperPipeline::findCandidates(double x_min, double y_min, double x_max, double y_max) {
  if (!grid.built) buildGrid();
  work.candidates.clear();
  if (footprintCount() == 0) return;
  if (x_max < grid.x0 || y_max < grid.y0 || x_min > grid.x1 || y_min > grid.y1) return;
  if (++work.current == 0) {
    std::fill(work.stamp.begin(), work.stamp.end(), 0);
    work.current = 1;
  }
  auto bin = [](double v, double v0, double inv, std::int64_t count) {
    return std::clamp(static_cast<std::int64_t>(std::floor((v - v0) * inv)), std::int64_t{0}, count - 1);
  };
  const std::int64_t i0 = bin(x_min, grid.x0, grid.inv_dx, grid.nx), i1 = bin(x_max, grid.x0, grid.inv_dx, grid.nx);
  const std::int64_t j0 = bin(y_min, grid.y0, grid.inv_dy, grid.ny), j1 = bin(y_max, grid.y0, grid.inv_dy, grid.ny);
  for (std::int64_t j = j0; j <= j1; ++j)
    for (std::int64_t k = i0; k <= i1; ++k) {
      const std::size_t b = static_cast<std::size_t>(j * grid.nx + k);
      for (std::uint64_t p = grid.offsets[b]; p < grid.offsets[b + 1]; ++p) {
        const std::uint32_t id = grid.ids[p];
        if (work.stamp[id] == work.current) continue;
        work.stamp[id] = work.current;
        const double* fb = &grid.box[4 * static_cast<std::size_t>(id)];
        if (fb[0] > x_max || fb[2] < x_min || fb[1] > y_max || fb[3] < y_min) continue;
        work.candidates.push_back(id);
      }
    }
  if (i0 != i1 || j0 != j1) std::sort(work.candidates.begin(), work.candidates.end());
}

// ---- Covered area and length ----

double mvPorosityMapperPipeline::coverCell(const mvCell::NodeList& nodes, const double* levels, std::size_t count,
                                           double* covered) {
  std::fill(covered, covered + count, 0.0);
  if (count == 0 || nodes.empty()) return 0.0;
  work.px.clear();
  work.py.clear();
  const double ox = nodes[0]->getX(), oy = nodes[0]->getY();
  double x_min = ox, x_max = x_min, y_min = oy, y_max = y_min;
  for (const mvNode* n : nodes) {
    work.px.push_back(n->getX() - ox);
    work.py.push_back(n->getY() - oy);
    x_min = std::min(x_min, n->getX()), x_max = std::max(x_max, n->getX());
    y_min = std::min(y_min, n->getY()), y_max = std::max(y_max, n->getY());
  }
  // The cell's own area, measured as its covered parts are.
  const double cell_area = std::fabs(mvGeometry::ringSignedArea(work.px.data(), work.py.data(), work.px.size()));
  // Clipping needs a convex cell. A quadrilateral with a reflex vertex is measured as its two
  // triangles on either side of the diagonal from that vertex (which lies inside it).
  std::size_t pieces = 1, cn = work.px.size();
  if (cn == 4) {
    const double area = mvGeometry::ringSignedArea(work.px.data(), work.py.data(), 4);
    for (std::size_t r = 0; r < 4; ++r) {
      const std::size_t p = (r + 3) % 4, q = (r + 1) % 4;
      const double turn =
          (work.px[r] - work.px[p]) * (work.py[q] - work.py[r]) - (work.py[r] - work.py[p]) * (work.px[q] - work.px[r]);
      if (turn * area < 0.0) {
        const double x[4] = {work.px[r], work.px[q], work.px[(r + 2) % 4], work.px[p]};
        const double y[4] = {work.py[r], work.py[q], work.py[(r + 2) % 4], work.py[p]};
        work.px.assign({x[0], x[1], x[2], x[0], x[2], x[3]});
        work.py.assign({y[0], y[1], y[2], y[0], y[2], y[3]});
        pieces = 2;
        cn = 3;
        break;
      }
    }
  }
  const double* cx = work.px.data();
  const double* cy = work.py.data();
  // The ring is moved to the cell's origin first.
  auto areaIn = [&](const double* rx, const double* ry, std::size_t rn) {
    work.fx.resize(rn);
    work.fy.resize(rn);
    for (std::size_t v = 0; v < rn; ++v) work.fx[v] = rx[v] - ox, work.fy[v] = ry[v] - oy;
    double a = mvGeometry::ringAreaInConvex(work.fx.data(), work.fy.data(), rn, cx, cy, cn, work.ring);
    if (pieces == 2)
      a += mvGeometry::ringAreaInConvex(work.fx.data(), work.fy.data(), rn, cx + 3, cy + 3, cn, work.ring);
    return a;
  };
  if (raster) {
    std::uint64_t box[4];
    raster->boundingBox(x_min, y_min, x_max, y_max, box);
    const auto& rows = raster->getBuildings();
    for (std::uint64_t i = box[0]; i <= box[2]; ++i)
      for (std::uint64_t j = box[1]; j <= box[3]; ++j) {
        const double height = rows[j][i];
        if (!(height > levels[0])) continue;  // counts at no level
        const double rx[4] = {raster->columnLow(i), raster->columnHigh(i), raster->columnHigh(i), raster->columnLow(i)};
        const double ry[4] = {raster->rowLow(j), raster->rowLow(j), raster->rowHigh(j), raster->rowHigh(j)};
        const double a = areaIn(rx, ry, 4);
        if (a == 0.0) continue;
        touched[j * raster->getX().size() + i] = 1;
        for (std::size_t k = 0; k < count && height > levels[k]; ++k) covered[k] += a;
      }
    return cell_area;
  }
  findCandidates(x_min, y_min, x_max, y_max);
  for (const std::uint32_t f : work.candidates) {
    const double height = buildings_height[f];
    // A footprint that counts at no level is measured only until it is known to reach the mesh.
    const bool counts = every_footprint || height > levels[0];
    if (!counts && touched[f]) continue;
    const std::uint64_t v0 = buildings_offsets[f], v1 = buildings_offsets[f + 1];
    const double a = areaIn(buildings_x.data() + v0, buildings_y.data() + v0, v1 - v0);
    if (a == 0.0) continue;
    touched[f] = 1;
    if (!counts) continue;
    for (std::size_t k = 0; k < count && (every_footprint || height > levels[k]); ++k) covered[k] += a;
  }
  return cell_area;
}

double mvPorosityMapperPipeline::coverSegment(const mvNode* a, const mvNode* b, const double* levels, std::size_t count,
                                              double* covered) {
  std::fill(covered, covered + count, 0.0);
  const double x0 = a->getX(), y0 = a->getY(), x1 = b->getX(), y1 = b->getY();
  // Measured about the first end, as cells are about their first node.
  const double ex = x1 - x0, ey = y1 - y0;
  const double length = std::sqrt(ex * ex + ey * ey);
  if (count == 0) return length;
  const double x_min = std::min(x0, x1), x_max = std::max(x0, x1);
  const double y_min = std::min(y0, y1), y_max = std::max(y0, y1);
  if (raster) {
    std::uint64_t box[4];
    raster->boundingBox(x_min, y_min, x_max, y_max, box);
    const auto& rows = raster->getBuildings();
    // An edge on the line between two pixels lies on the contour of both; where both are
    // taller than the level, each counts it half. Pixel centres read from decimal text lie on
    // the grid only to rounding: an edge within a millionth of a pixel of a border lies on it,
    // is measured there, and the box holds the two rows (columns) on either side.
    double sx0 = 0.0, sy0 = 0.0, sx1 = ex, sy1 = ey;
    std::uint64_t upper = 0;
    bool on_row_border = false, on_column_border = false;
    if (y0 == y1 && raster->onRowBorder(y0, box[1], upper)) {
      on_row_border = true;
      box[1] = upper - 1;
      box[3] = upper;
      sy0 = sy1 = raster->rowLow(upper) - y0;
    } else if (x0 == x1 && raster->onColumnBorder(x0, box[0], upper)) {
      on_column_border = true;
      box[0] = upper - 1;
      box[2] = upper;
      sx0 = sx1 = raster->columnLow(upper) - x0;
    }
    for (std::uint64_t i = box[0]; i <= box[2]; ++i)
      for (std::uint64_t j = box[1]; j <= box[3]; ++j) {
        const double height = rows[j][i];
        if (!(height > levels[0])) continue;
        const double cl = raster->columnLow(i) - x0, ch = raster->columnHigh(i) - x0;
        const double rl = raster->rowLow(j) - y0, rh = raster->rowHigh(j) - y0;
        const double rx[4] = {cl, ch, ch, cl};
        const double ry[4] = {rl, rl, rh, rh};
        const double l = mvGeometry::ringSegmentLength(rx, ry, 4, sx0, sy0, sx1, sy1, work.ring);
        if (l == 0.0) continue;
        for (std::size_t k = 0; k < count && height > levels[k]; ++k) {
          const double z = levels[k];
          double share = l;
          if (on_row_border && rows[box[1]][i] > z && rows[box[3]][i] > z) share = l / 2;
          else if (on_column_border && rows[j][box[0]] > z && rows[j][box[2]] > z)
            share = l / 2;
          covered[k] += share;
        }
      }
    return length;
  }
  // Footprints that touch (a party wall) or overlap share stretches of the edge: the covered
  // length is that of the union of their stretches, so a stretch counts once.
  findCandidates(x_min, y_min, x_max, y_max);
  work.stretch_lo.clear();
  work.stretch_hi.clear();
  work.stretch_height.clear();
  for (const std::uint32_t f : work.candidates) {
    const double height = buildings_height[f];
    if (!every_footprint && !(height > levels[0])) continue;
    const std::uint64_t v0 = buildings_offsets[f], v1 = buildings_offsets[f + 1];
    work.fx.resize(v1 - v0);
    work.fy.resize(v1 - v0);
    for (std::uint64_t v = v0; v < v1; ++v)
      work.fx[v - v0] = buildings_x[v] - x0, work.fy[v - v0] = buildings_y[v] - y0;
    mvGeometry::ringSegmentStretches(work.fx.data(), work.fy.data(), v1 - v0, 0.0, 0.0, ex, ey, work.ring,
                                     work.stretch_lo, work.stretch_hi);
    work.stretch_height.resize(work.stretch_lo.size(), height);
  }
  if (work.stretch_lo.empty()) return length;
  work.order.resize(work.stretch_lo.size());
  for (std::uint32_t i = 0; i < work.order.size(); ++i) work.order[i] = i;
  std::sort(work.order.begin(), work.order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return work.stretch_lo[a] < work.stretch_lo[b]; });
  for (std::size_t k = 0; k < count; ++k) {
    double union_t = 0.0, end = 0.0;
    for (const std::uint32_t i : work.order) {
      if (!every_footprint && !(work.stretch_height[i] > levels[k])) continue;
      const double lo = std::max(work.stretch_lo[i], end), hi = work.stretch_hi[i];
      if (hi > lo) union_t += hi - lo;
      end = std::max(end, hi);
    }
    covered[k] = union_t * length;
  }
  return length;
}

// ---- Porosity of one element ----

double mvPorosityMapperPipeline::cellPorosity(mvCell* cell, double level) {
  every_footprint = param->getPorosityMaps() != mvPorosityMaps::ddp;
  double covered = 0.0;
  const double area = coverCell(cell->getNodes(), &level, 1, &covered);
  return porosityOf(covered, area);
}

double mvPorosityMapperPipeline::edgePorosity(mvEdgeBoundary* edge, double level) {
  every_footprint = param->getPorosityMaps() != mvPorosityMaps::ddp;
  double covered = 0.0;
  const double length = coverSegment(edge->getNodes()[0], edge->getNodes()[1], &level, 1, &covered);
  return porosityOf(covered, length);
}

double mvPorosityMapperPipeline::edgePorosity(mvEdgeIntern* edge, double level) {
  every_footprint = param->getPorosityMaps() != mvPorosityMaps::ddp;
  double covered = 0.0;
  const double length = coverSegment(edge->getNodes()[0], edge->getNodes()[1], &level, 1, &covered);
  return porosityOf(covered, length);
}

// ---- Porosity of every element ----

void mvPorosityMapperPipeline::computeCells(const double* levels, std::size_t count, std::vector<double>& out) {
  std::vector<double> covered(count);
  const auto list = mesh->getCellsList();
  out.reserve(out.size() + list.size() * count);
  for (const mvCell* c : list) {
    const double area = coverCell(c->getNodes(), levels, count, covered.data());
    for (std::size_t k = 0; k < count; ++k) out.push_back(porosityOf(covered[k], area));
  }
}

void mvPorosityMapperPipeline::computeEdgesBoundary(const double* levels, std::size_t count, std::vector<double>& out) {
  std::vector<double> covered(count);
  const auto list = mesh->getEdgeBoundaryList();
  out.reserve(out.size() + list.size() * count);
  for (const mvEdgeBoundary* e : list) {
    const double length = coverSegment(e->getNodes()[0], e->getNodes()[1], levels, count, covered.data());
    for (std::size_t k = 0; k < count; ++k) out.push_back(porosityOf(covered[k], length));
  }
}

void mvPorosityMapperPipeline::computeEdgesIntern(const double* levels, std::size_t count, std::vector<double>& out) {
  std::vector<double> covered(count);
  const auto list = mesh->getEdgeInternList();
  out.reserve(out.size() + list.size() * count);
  for (const mvEdgeIntern* e : list) {
    const double length = coverSegment(e->getNodes()[0], e->getNodes()[1], levels, count, covered.data());
    for (std::size_t k = 0; k < count; ++k) out.push_back(porosityOf(covered[k], length));
  }
}

// Overlapping buildings can cover more than an element: porosities are kept in [0, 1]. An
// edge more open than one of its cells would make the DIP and DDP models refuse the maps, so
// each edge porosity (level by level) is capped at those of its cells. Each correction is
// reported once, with the number of elements it changed.
void mvPorosityMapperPipeline::correct(std::size_t count, std::vector<double>& cells, std::vector<double>* bnd,
                                       std::vector<double>* in) {
  clamped_cells = clamped_edges = capped_edges = sliver_cells = sliver_edges = 0;
  auto clamp = [count](std::vector<double>& values) {
    std::uint64_t changed = 0;
    for (std::size_t e = 0; e * count < values.size(); ++e) {
      bool any = false;
      for (std::size_t k = 0; k < count; ++k) {
        double& v = values[e * count + k];
        if (v < 0.0 || v > 1.0) {
          v = std::clamp(v, 0.0, 1.0);
          any = true;
        }
      }
      changed += any;
    }
    return changed;
  };
  clamped_cells = clamp(cells);
  if (bnd) clamped_edges += clamp(*bnd);
  if (in) clamped_edges += clamp(*in);
  if (bnd) {
    const auto list = mesh->getEdgeBoundaryList();
    for (std::size_t e = 0; e < list.size(); ++e) {
      const double* w = &cells[list[e]->getCell()->getIdx() * count];
      bool any = false;
      for (std::size_t k = 0; k < count; ++k) {
        double& g = (*bnd)[e * count + k];
        if (g > w[k]) g = w[k], any = true;
      }
      capped_edges += any;
    }
  }
  if (in) {
    const auto list = mesh->getEdgeInternList();
    for (std::size_t e = 0; e < list.size(); ++e) {
      const double* wl = &cells[list[e]->getCells()[0]->getIdx() * count];
      const double* wr = &cells[list[e]->getCells()[1]->getIdx() * count];
      bool any = false;
      for (std::size_t k = 0; k < count; ++k) {
        double& g = (*in)[e * count + k];
        const double cap = std::min(wl[k], wr[k]);
        if (g > cap) g = cap, any = true;
      }
      capped_edges += any;
    }
  }
  if (clamped_cells + clamped_edges > 0)
    logWarn() << "Porosity outside [0, 1] (overlapping buildings) set to the nearest bound for" << clamped_cells
              << "cell(s) and" << clamped_edges << "edge(s)";
  if (capped_edges > 0)
    logWarn() << "Edge porosity greater than that of its cell(s) capped at the cell porosity for" << capped_edges
              << "edge(s)";

  // A building corner that leaves an element nearly closed is geometry, not a fault; but the
  // porosity models drive such elements to the speed bound and tiny time steps.
  auto slivers = [count](const std::vector<double>& values) {
    std::uint64_t n = 0;
    for (std::size_t e = 0; e * count < values.size(); ++e) {
      bool any = false;
      for (std::size_t k = 0; k < count; ++k) {
        const double v = values[e * count + k];
        any = any || (v > 0.0 && v < sliver_porosity);
      }
      n += any;
    }
    return n;
  };
  sliver_cells = slivers(cells);
  sliver_edges = (bnd ? slivers(*bnd) : 0) + (in ? slivers(*in) : 0);
  if (sliver_cells + sliver_edges > 0)
    logWarn() << sliver_cells << "cell(s) and" << sliver_edges
              << "edge(s) have a porosity between 0 and 0.01 (slivers left by building corners): the porosity "
                 "models carry water through them at up to the speed bound v_max, with tiny time steps; with "
                 "SP and DIP set phi_min (input.solv), e.g. phi_min 0.01, to treat them as solid";
}

int mvPorosityMapperPipeline::computeSP() {
  every_footprint = true;
  const double level = 0.0;
  logInfo() << "    computing phi_omega";
  computeCells(&level, 1, phi_omega);
  correct(1, phi_omega, nullptr, nullptr);
  logInfo() << "    ...done";
  return 0;
}

int mvPorosityMapperPipeline::computeDIP() {
  every_footprint = true;
  const double level = 0.0;
  logInfo() << "    computing phi_omega";
  computeCells(&level, 1, phi_omega);
  logInfo() << "    ...done";
  logInfo() << "    computing phi_gamma";
  computeEdgesBoundary(&level, 1, phi_gamma_bnd);
  logInfo() << "    ...done";
  computeEdgesIntern(&level, 1, phi_gamma_int);
  correct(1, phi_omega, &phi_gamma_bnd, &phi_gamma_int);
  logInfo() << "    ...done";
  return 0;
}

int mvPorosityMapperPipeline::computeDDP() {
  every_footprint = false;
  const std::size_t count = topo_list.size();
  logInfo() << "    computing phi_omega";
  computeCells(topo_list.data(), count, phi_omega_ddp);
  logInfo() << "    ...done";
  logInfo() << "    computing phi_gamma";
  computeEdgesBoundary(topo_list.data(), count, phi_gamma_bnd_ddp);
  logInfo() << "    ...done";
  computeEdgesIntern(topo_list.data(), count, phi_gamma_int_ddp);
  correct(count, phi_omega_ddp, &phi_gamma_bnd_ddp, &phi_gamma_int_ddp);
  logInfo() << "    ...done";
  return 0;
}

void mvPorosityMapperPipeline::reportBuildingsOffTheMesh() {
  const std::string path = io->absolutePath(mvFile::input_porosity_mapper_buildings_file);
  constexpr std::size_t listed = 5;
  std::uint64_t buildings = 0;
  std::vector<int> first_lines;
  auto off = [&](int line) {
    ++buildings_off_mesh;
    if (first_lines.size() < listed) first_lines.push_back(line);
  };
  buildings_off_mesh = 0;
  if (raster) {
    const auto& rows = raster->getBuildings();
    const auto& lines = raster->getLines();
    const std::size_t columns = raster->getX().size();
    // The pixels that count at the lowest level computed: every one taller than the ground for
    // SP and DIP, taller than the first level for DDP.
    const double lowest = every_footprint || topo_list.empty() ? 0.0 : topo_list.front();
    for (std::size_t j = 0; j < rows.size(); ++j)
      for (std::size_t i = 0; i < columns; ++i) {
        if (!(rows[j][i] > lowest)) continue;
        ++buildings;
        if (!touched[j * columns + i]) off(lines[j][i]);
      }
  } else {
    buildings = footprintCount();
    for (std::size_t f = 0; f < buildings; ++f)
      if (!touched[f]) off(buildings_line[f]);
  }
  std::sort(first_lines.begin(), first_lines.end());
  const char* what = raster ? "building pixel(s)" : "footprint(s)";
  if (buildings > 0 && buildings_off_mesh == buildings) {
    logError() << "No" << (raster ? "building pixel" : "footprint") << "of" << path << "covers any part of the mesh ("
               << buildings << what << "read): are the buildings and the mesh in the same coordinate system?";
    logFatal(loc_map_off_mesh);
  }
  if (buildings_off_mesh == 0) return;
  const mvMessage& m = logWarn();
  m << buildings_off_mesh << "of the" << buildings << what << "of" << path
    << "cover no part of the mesh and are left out; first at line(s)";
  for (const int line : first_lines) m << line;
}

bool mvPorosityMapperPipeline::mapPorosity(std::string model) {
  const mvModelRow* row = mvModels::find(model);
  const mvPorosityMaps maps = row != nullptr ? row->porosity_maps : mvPorosityMaps::none;
  if (maps == mvPorosityMaps::none) {
    logError() << "unknown model:" << model;
    logFatal(loc_map_unknown);
  }
  logInfo() << std::string("Compute ") + row->tag;
  if (maps == mvPorosityMaps::sp) computeSP();
  if (maps == mvPorosityMaps::dip) computeDIP();
  if (maps == mvPorosityMaps::ddp) computeDDP();
  reportBuildingsOffTheMesh();
  logInfo() << "...done";
  const bool one_map = maps == mvPorosityMaps::sp;
  logInfo() << (one_map ? "Write porosity map" : "Write porosity maps");
  const bool failed = maps == mvPorosityMaps::sp    ? writeSp()
                      : maps == mvPorosityMaps::dip ? writeDip()
                                                    : writeDdp(-2, static_cast<int>(topo_list.size()));
  if (failed) {
    logError() << std::string("Error while writing ") + row->tag + (one_map ? " map" : " maps");
    logFatal(maps == mvPorosityMaps::sp ? loc_map_sp : maps == mvPorosityMaps::dip ? loc_map_dip : loc_map_ddp);
  }
  logInfo() << "...done";
  return false;
}
