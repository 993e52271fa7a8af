#ifndef MV_ZONE_H
#define MV_ZONE_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/geometry/mvElementList.h"

class mvMesh;
class mvCell;
class mvEdgeBoundary;
class mvEdgeIntern;

// Points of one element kind as flat coordinate arrays, in element index order, with an index
// of uniform bins over them, so that a zone visits only the points near its box.
struct mvZonePoints {
  std::vector<double> x;
  std::vector<double> y;

  // Sorts the points into the bins; called once the coordinates are in place.
  void buildIndex();
  // Appends the indices of the points in the box (bounds included), in increasing order.
  void inBox(double x_min, double x_max, double y_min, double y_max, std::vector<std::uint64_t>& out) const;

 private:
  double x0 = 0.0, y0 = 0.0, inv_dx = 0.0, inv_dy = 0.0;
  std::size_t nx = 0, ny = 0;
  // Bin b (row after row) holds entries offsets[b] to offsets[b + 1] - 1 of ids, increasing.
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint32_t> ids;
  // Points without finite coordinates stay out of the bins; every box test sees them.
  std::vector<std::uint64_t> unbinned;
  bool indexed = false;
  std::size_t binX(double v) const;
  std::size_t binY(double v) const;
};

// The mesh elements with their test points (cell centres, edge midpoints), gathered once so that
// each zone scans flat arrays instead of walking the mesh objects again.
struct mvZoneElements {
  explicit mvZoneElements(mvMesh* mesh);
  mvElementRange<mvCell> cells;
  mvElementRange<mvEdgeBoundary> edges_bnd;
  mvElementRange<mvEdgeIntern> edges_int;
  mvZonePoints cell_points;
  mvZonePoints edge_bnd_points;
  mvZonePoints edge_int_points;
};

// A named closed polygon over the mesh, the elements whose centre or midpoint lies inside it,
// and the values the zoning file gives to it.
class mvZone {
 public:
  // A zone from one line of the zones block, or null when the line cannot make one.
  static mvZone* create(mvMesh* mesh, const std::string& line);

  mvZone(mvMesh* mesh, const std::string& name, const std::vector<double>& x, const std::vector<double>& y);

  bool isInside(double a, double b) const;

  // Appends to the three element lists every element inside the polygon.
  int assignElements();
  // The same on elements already gathered (the pipeline gathers them once for all zones).
  int assignElements(const mvZoneElements& elements);

  int addVariable(const std::string& variable, double value, const std::vector<std::string>& defaultNames);

  std::vector<mvCell*> getCellList() const { return cell_list; }
  std::vector<mvEdgeBoundary*> getEdgeBoundaryList() const { return edge_boundary_list; }
  std::vector<mvEdgeIntern*> getEdgeInternList() const { return edge_intern_list; }
  std::string getName() const { return name; }
  std::vector<std::string> getVariables() const { return variables; }
  double getValue(std::uint64_t i) const { return values[i]; }

  // Read-only views for the map writer, which visits every element of every zone.
  const std::vector<mvCell*>& cells() const { return cell_list; }
  const std::vector<mvEdgeBoundary*>& edgesBoundary() const { return edge_boundary_list; }
  const std::vector<mvEdgeIntern*>& edgesIntern() const { return edge_intern_list; }
  const std::vector<std::string>& variableNames() const { return variables; }

 private:
  // Indices of the points inside the polygon, in order; points outside the polygon's
  // bounding box are skipped without the winding test.
  void pointsInside(const mvZonePoints& points, std::vector<std::uint64_t>& inside) const;

  std::vector<mvCell*> cell_list;
  std::vector<mvEdgeBoundary*> edge_boundary_list;
  std::vector<mvEdgeIntern*> edge_intern_list;
  mvMesh* mesh;
  std::string name;
  std::vector<double> values;
  std::vector<std::string> variables;
  std::vector<double> x;
  std::vector<double> y;
};

#endif
