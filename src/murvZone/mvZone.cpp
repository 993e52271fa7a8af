#include "murvZone/mvZone.h"

#include <algorithm>
#include <cmath>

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
}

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
  if (type == "P") {
    const std::size_t n = (tokens.size() - 2) / 2;
    x.reserve(n);
    y.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      double coord[2];
      for (int j = 0; j < 2; ++j) {
        bool ok = true;
        coord[j] = mvString::stringToDouble(tokens[2 + 2 * i + j], ok);
        if (!ok) {
          logError() << "line is misformatted";
          coord[j] = 0.0;
        }
      }
      x.push_back(coord[0]);
      y.push_back(coord[1]);
    }
  } else {
    const std::vector<mvNode*> nodes = mesh->getNodesList();
    for (std::size_t t = 2; t < tokens.size(); ++t) {
      bool ok = true;
      std::uint64_t id = mvString::stringToUInt(tokens[t], ok);
      if (!ok) {
        logError() << "line is misformatted";
        id = 0;
      }
      if (id >= nodes.size()) {
        logError() << "Could not find node for id" << id;
        logFatal(loc_create_node);
      }
      x.push_back(nodes[id]->getX());
      y.push_back(nodes[id]->getY());
    }
  }
  // A polygon needs at least one vertex for the ring to be closed.
  if (x.empty()) {
    logError() << "No point given for zone" << name;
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
    if (c > 0)
      sum += std::asin(s);
    else if (s >= 0)
      sum += pi - std::asin(s);
    else
      sum += -pi - std::asin(s);
    e = f;
  }
  return std::fabs(sum) > 6.0;
}

// A point strictly outside the polygon's bounding box sees every vertex in one open half-plane,
// so its angles sum to 0 and the winding test could only answer "outside".
void mvZone::pointsInside(const mvZonePoints& points, std::vector<std::uint64_t>& inside) const {
  inside.clear();
  if (x.size() <= 1) return;
  double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  for (std::size_t i = 1; i < x.size(); ++i) {
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
  }
  const std::size_t n = points.x.size();
  const double* px = points.x.data();
  const double* py = points.y.data();
  for (std::size_t k = 0; k < n; ++k) {
    if (px[k] < xmin || px[k] > xmax || py[k] < ymin || py[k] > ymax) continue;
    if (isInside(px[k], py[k])) inside.push_back(k);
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
