#include "murvZone/mvZone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvMesh.h"
#include "common/geometry/mvNode.h"
#include "common/mvMessage.h"
#include "common/mvString.h"

namespace {

constexpr mvSourceLoc loc_create_node{"src/murvZone/mvZone", "create", 74};

constexpr double pi = 3.141592653589793;

}  // namespace

namespace {

// Whether the point passes the box test of a zone; a point with a NaN coordinate passes it, as
// it always has (the winding test then leaves it out).
inline bool inBoxTest(double px, double py, double x_min, double x_max, double y_min, double y_max) {
  return !(px < x_min || px > x_max || py < y_min || py > y_max);
}

// Bin of a coordinate along one axis: monotonic in the coordinate, so that every point of a box
// lies in the bins between those of the box's bounds.
inline std::size_t binOf(double v, double origin, double inverse, std::size_t count) {
  const double t = std::floor((v - origin) * inverse);
  if (!(t > 0.0)) return 0;
  if (t >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(t);
}

}  // namespace

std::size_t mvZonePoints::binX(double v) const { return binOf(v, x0, inv_dx, nx); }
std::size_t mvZonePoints::binY(double v) const { return binOf(v, y0, inv_dy, ny); }

void mvZonePoints::buildIndex() {
  const std::size_t n = x.size();
  offsets.clear();
  ids.clear();
  unbinned.clear();
  indexed = false;
  // The ids are 32-bit: a larger set is scanned whole by every zone.
  if (n == 0 || n > UINT32_MAX) return;
  double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
  bool any = false;
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) {
      unbinned.push_back(k);
      continue;
    }
    if (!any) {
      x_min = x_max = x[k];
      y_min = y_max = y[k];
      any = true;
    }
    x_min = std::min(x_min, x[k]);
    x_max = std::max(x_max, x[k]);
    y_min = std::min(y_min, y[k]);
    y_max = std::max(y_max, y[k]);
  }
  // About four points per bin, the bins as square as the points' box allows.
  const double width = x_max - x_min, height = y_max - y_min;
  const double bins = std::max(1.0, static_cast<double>(n - unbinned.size()) / 4.0);
  double fx = 1.0, fy = 1.0;
  if (width > 0 && height > 0) {
    fx = std::min(bins, std::max(1.0, std::sqrt(bins * width / height)));
    fy = bins / fx;
  } else if (width > 0) {
    fx = bins;
  } else if (height > 0) {
    fy = bins;
  }
  constexpr double bins_max = 1 << 24;
  nx = static_cast<std::size_t>(std::min(bins_max, std::max(1.0, std::floor(fx))));
  ny = static_cast<std::size_t>(std::min(bins_max, std::max(1.0, std::floor(fy))));
  x0 = x_min;
  y0 = y_min;
  inv_dx = width > 0 && std::isfinite(nx / width) ? nx / width : 0.0;
  inv_dy = height > 0 && std::isfinite(ny / height) ? ny / height : 0.0;

  offsets.assign(nx * ny + 1, 0);
  std::vector<std::uint64_t>& counts = offsets;
  for (std::size_t k = 0; k < n; ++k)
    if (std::isfinite(x[k]) && std::isfinite(y[k])) ++counts[binY(y[k]) * nx + binX(x[k]) + 1];
  for (std::size_t b = 1; b < offsets.size(); ++b) offsets[b] += offsets[b - 1];
  ids.resize(offsets.back());
  std::vector<std::uint64_t> fill(offsets.begin(), offsets.end() - 1);
  for (std::size_t k = 0; k < n; ++k)
    if (std::isfinite(x[k]) && std::isfinite(y[k]))
      ids[fill[binY(y[k]) * nx + binX(x[k])]++] = static_cast<std::uint32_t>(k);
  indexed = true;
}

void mvZonePoints::inBox(double x_min, double x_max, double y_min, double y_max,
                         std::vector<std::uint64_t>& out) const {
  const std::size_t first = out.size();
  const bool finite_box = std::isfinite(x_min) && std::isfinite(x_max) && std::isfinite(y_min) && std::isfinite(y_max);
  if (!indexed || !finite_box) {
    for (std::size_t k = 0; k < x.size(); ++k)
      if (inBoxTest(x[k], y[k], x_min, x_max, y_min, y_max)) out.push_back(k);
    return;
  }
  if (x_min <= x_max && y_min <= y_max) {
    const std::size_t i0 = binX(x_min), i1 = binX(x_max), j0 = binY(y_min), j1 = binY(y_max);
    for (std::size_t j = j0; j <= j1; ++j)
      for (std::size_t p = offsets[j * nx + i0]; p < offsets[j * nx + i1 + 1]; ++p) {
        const std::uint32_t k = ids[p];
        if (inBoxTest(x[k], y[k], x_min, x_max, y_min, y_max)) out.push_back(k);
      }
  }
  for (const std::uint64_t k : unbinned)
    if (inBoxTest(x[k], y[k], x_min, x_max, y_min, y_max)) out.push_back(k);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

mvZoneElements::mvZoneElements(mvMesh* mesh)
    : cells(mesh->getCellsList()), edges_bnd(mesh->getEdgeBoundaryList()), edges_int(mesh->getEdgeInternList()) {
  cell_points.x.resize(cells.size());
  cell_points.y.resize(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    cell_points.x[k] = cells[k]->getXG();
    cell_points.y[k] = cells[k]->getYG();
  }
  edge_bnd_points.x.resize(edges_bnd.size());
  edge_bnd_points.y.resize(edges_bnd.size());
  for (std::size_t k = 0; k < edges_bnd.size(); ++k) {
    edge_bnd_points.x[k] = edges_bnd[k]->getXM();
    edge_bnd_points.y[k] = edges_bnd[k]->getYM();
  }
  edge_int_points.x.resize(edges_int.size());
  edge_int_points.y.resize(edges_int.size());
  for (std::size_t k = 0; k < edges_int.size(); ++k) {
    edge_int_points.x[k] = edges_int[k]->getXM();
    edge_int_points.y[k] = edges_int[k]->getYM();
  }
  cell_points.buildIndex();
  edge_bnd_points.buildIndex();
  edge_int_points.buildIndex();
}

namespace {

// The vertices of a zone of type "P", its coordinates from token 2 on; false (said) when one is
// no number.
bool vertexCoordinates(const std::vector<std::string>& tokens, std::vector<double>& x, std::vector<double>& y) {
  const std::size_t n = (tokens.size() - 2) / 2;
  x.reserve(n);
  y.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    double coord[2];
    for (int j = 0; j < 2; ++j) {
      bool ok = true;
      coord[j] = mvString::tokenToDouble(tokens[2 + 2 * i + j], ok);
      // A vertex that is not a number would move the zone without notice.
      if (!ok || !std::isfinite(coord[j])) {
        logError() << "line is misformatted";
        return false;
      }
    }
    x.push_back(coord[0]);
    y.push_back(coord[1]);
  }
  return true;
}

// The vertices of a zone of type "N", the mesh nodes of the ids from token 2 on; false (said)
// when one is no number.
bool vertexNodes(mvMesh* mesh, const std::vector<std::string>& tokens, std::vector<double>& x, std::vector<double>& y) {
  const auto nodes = mesh->getNodesList();
  for (std::size_t t = 2; t < tokens.size(); ++t) {
    bool ok = true;
    const std::uint64_t id = mvString::tokenToUInt(tokens[t], ok);
    if (!ok) {
      logError() << "line is misformatted";
      return false;
    }
    if (id >= nodes.size()) {
      logError() << "Could not find node for id" << id;
      logFatal(loc_create_node);
    }
    x.push_back(nodes[id]->getX());
    y.push_back(nodes[id]->getY());
  }
  return true;
}

}  // namespace

mvZone* mvZone::create(mvMesh* mesh, const std::string& line) {
  std::vector<std::string> tokens;
  mvString::splitWhiteSpace(line, tokens);
  const std::string type = tokens.size() > 1 ? tokens[1] : std::string();
  if (type != "P" && type != "N") {
    logError() << "Unknown type of zone";
    logInfo() << "  Recognized type:";
    logInfo() << "   - N: points specified by id";
    logInfo() << "   - P: points specified by coordinate";
    return nullptr;
  }
  const std::string& name = tokens[0];
  std::vector<double> x;
  std::vector<double> y;
  if (type == "P" ? !vertexCoordinates(tokens, x, y) : !vertexNodes(mesh, tokens, x, y)) return nullptr;
  // A polygon needs at least one vertex for the ring to be closed.
  if (x.empty()) {
    logError() << "No point given for zone" << name;
    return nullptr;
  }
  // A coordinate without its partner is a vertex half given: dropping it would draw another
  // polygon (a rectangle missing its last y becomes a triangle).
  if (type == "P" && (tokens.size() - 2) % 2 != 0) {
    logError() << "Zone" << name << "gives" << tokens.size() - 2
               << "coordinates, an odd number: its last vertex lacks its y";
    return nullptr;
  }
  return new mvZone(mesh, name, x, y);
}

mvZone::mvZone(mvMesh* mesh, const std::string& name, const std::vector<double>& x, const std::vector<double>& y)
    : mesh(mesh), name(name), x(x), y(y) {
  if (!this->x.empty()) {
    this->x.push_back(this->x.front());
    this->y.push_back(this->y.front());
  }
}

// Sums the signed angles under which the polygon's sides are seen from the point: close to
// 2*pi (either sign) when the ring winds once around it, close to 0 when it lies outside.
bool mvZone::isInside(double a, double b) const {
  const std::size_t n = x.size();
  if (n <= 1) return false;
  double sum = 0.0;
  double e = std::sqrt((x[0] - a) * (x[0] - a) + (y[0] - b) * (y[0] - b));
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double ux = x[i] - a;
    const double uy = y[i] - b;
    const double vx = x[i + 1] - a;
    const double vy = y[i + 1] - b;
    const double f = std::sqrt(vx * vx + vy * vy);
    const double g = std::max(1e-16, f) * std::max(1e-16, e);
    // Rounding can push the sine of a right angle just past 1, where asin has no value.
    double s = (ux * vy - uy * vx) / g;
    s = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
    const double c = (ux * vx + uy * vy) / g;
    if (c > 0) sum += std::asin(s);
    else if (s >= 0)
      sum += pi - std::asin(s);
    else
      sum += -pi - std::asin(s);
    e = f;
  }
  return std::fabs(sum) > 6.0;
}

// Two shortcuts give the winding test's own answer without running it on every point:
// - a point strictly outside the polygon's bounding box sees every vertex in one open half-plane,
//   so its angles sum to 0: outside;
// - the box is cut into tiles; in a tile that no side comes near, the winding number is the same
//   at every point and the angle sum is far from the rounding that matters on a side, so the
//   answer at one point of the tile (its centre) holds for all of them. Points of tiles near a
//   side get the full test.
void mvZone::pointsInside(const mvZonePoints& points, std::vector<std::uint64_t>& inside) const {
  inside.clear();
  const std::size_t nv = x.size();
  if (nv <= 1) return;
  double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  bool finite = true;
  for (std::size_t i = 0; i < nv; ++i) {
    finite = finite && std::isfinite(x[i]) && std::isfinite(y[i]);
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
  }
  std::vector<std::uint64_t> candidates;
  points.inBox(xmin, xmax, ymin, ymax, candidates);
  const double* px = points.x.data();
  const double* py = points.y.data();

  const double width = xmax - xmin;
  const double height = ymax - ymin;
  // Tiles pay off when they hold several points each; degenerate or non-finite boxes get none.
  const std::size_t tiles = std::min<std::size_t>(64, static_cast<std::size_t>(std::sqrt(candidates.size() / 16.0)));
  if (!finite || tiles < 4 || !(width > 0) || !(height > 0)) {
    for (std::uint64_t k : candidates)
      if (isInside(px[k], py[k])) inside.push_back(k);
    return;
  }

  // A side closer than this to a tile makes the tile "near a side"; it covers rounding in the
  // coordinates and in the tile arithmetic with a wide margin.
  const double margin =
      1e-6 * (width + height) + 1e-9 * (std::fabs(xmin) + std::fabs(xmax) + std::fabs(ymin) + std::fabs(ymax));
  const double tw = width / tiles;
  const double th = height / tiles;
  const double halfDiagonal = 0.5 * std::sqrt(tw * tw + th * th);
  auto tileX = [&](double v) {
    const double t = std::floor((v - xmin) / tw);
    return static_cast<std::size_t>(std::min(std::max(t, 0.0), static_cast<double>(tiles - 1)));
  };
  auto tileY = [&](double v) {
    const double t = std::floor((v - ymin) / th);
    return static_cast<std::size_t>(std::min(std::max(t, 0.0), static_cast<double>(tiles - 1)));
  };
  enum : std::uint8_t { unknown = 0, tileIn = 1, tileOut = 2, nearSide = 3 };
  std::vector<std::uint8_t> state(tiles * tiles, unknown);
  for (std::size_t i = 0; i + 1 < nv; ++i) {
    const double ax = x[i], ay = y[i], bx = x[i + 1], by = y[i + 1];
    const double len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    const std::size_t i0 = tileX(std::min(ax, bx) - margin), i1 = tileX(std::max(ax, bx) + margin);
    const std::size_t j0 = tileY(std::min(ay, by) - margin), j1 = tileY(std::max(ay, by) + margin);
    for (std::size_t j = j0; j <= j1; ++j)
      for (std::size_t t = i0; t <= i1; ++t) {
        if (len > 0) {
          const double cx = xmin + (t + 0.5) * tw - ax;
          const double cy = ymin + (j + 0.5) * th - ay;
          const double distance = std::fabs((bx - ax) * cy - (by - ay) * cx) / len;
          if (distance > halfDiagonal + margin) continue;
        }
        state[j * tiles + t] = nearSide;
      }
  }
  for (std::uint64_t k : candidates) {
    std::uint8_t& tile = state[tileY(py[k]) * tiles + tileX(px[k])];
    if (tile == unknown) {
      const std::size_t t = tileX(px[k]), j = tileY(py[k]);
      tile = isInside(xmin + (t + 0.5) * tw, ymin + (j + 0.5) * th) ? tileIn : tileOut;
    }
    if (tile == tileIn || (tile == nearSide && isInside(px[k], py[k]))) inside.push_back(k);
  }
}

int mvZone::assignElements() {
  const mvZoneElements elements(mesh);
  return assignElements(elements);
}

int mvZone::assignElements(const mvZoneElements& elements) {
  std::vector<std::uint64_t> inside;
  pointsInside(elements.cell_points, inside);
  for (std::uint64_t k : inside) cell_list.push_back(elements.cells[k]);
  pointsInside(elements.edge_bnd_points, inside);
  for (std::uint64_t k : inside) edge_boundary_list.push_back(elements.edges_bnd[k]);
  pointsInside(elements.edge_int_points, inside);
  for (std::uint64_t k : inside) edge_intern_list.push_back(elements.edges_int[k]);
  return 0;
}

int mvZone::addVariable(const std::string& variable, double value, const std::vector<std::string>& defaultNames) {
  if (!mvString::contains(defaultNames, variable)) {
    logError() << "cannot assign parameter" << variable;
    logError() << "no default value have been specified for this parameter";
    return 1;
  }
  variables.push_back(variable);
  values.push_back(value);
  return 0;
}
