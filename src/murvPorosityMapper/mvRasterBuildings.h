#ifndef MV_RASTER_BUILDINGS_H
#define MV_RASTER_BUILDINGS_H

#include <cstdint>
#include <string>
#include <vector>

class mvCell;
class mvEdgeBoundary;
class mvEdgeIntern;

// A regular raster of building heights. Row j lies at y(j) (ascending after build), entry i of
// a row at x(i); pixel (i, j) is the rectangle of the pixel sizes around (x(i), y(j)).
class mvRasterBuildings {
 public:
  mvRasterBuildings() = default;

  // Reads the raster file (header, then x y z per pixel, rows by descending y); stops the
  // program on a file that cannot be read or is not a complete regular grid. Returns 0.
  int build(std::string path);

  const std::vector<double>& getX() const { return x; }
  const std::vector<double>& getY() const { return y; }
  const std::vector<double>& getTopoList() const { return topo_list; }
  const std::vector<std::vector<double>>& getBuildings() const { return buildings; }
  // The line of the raster file that gives pixel (i, j): getLines()[j][i].
  const std::vector<std::vector<int>>& getLines() const { return lines; }
  // The rectangle the pixels cover.
  double xLow() const { return x.front() - delta_x * 0.5; }
  double xHigh() const { return x.back() + delta_x * 0.5; }
  double yLow() const { return y.front() - delta_y * 0.5; }
  double yHigh() const { return y.back() + delta_y * 0.5; }
  // Whether the box lies within the pixels, to the rounding the lookups allow.
  bool covers(double x_min, double y_min, double x_max, double y_max) const;
  double getDeltaX() const { return delta_x; }
  double getDeltaY() const { return delta_y; }

  // Column (row) of an abscissa (ordinate); a point on the border of two belongs to the lower.
  // Stops the program when the point lies more than half a pixel outside the raster.
  std::uint64_t getIndexX(double value) const;
  std::uint64_t getIndexY(double value) const;

  // {column min, row min, column max, row max} of the pixels under the element's nodes, the max
  // side widened by one pixel where the raster goes on.
  std::vector<std::uint64_t> getBoundingBox(const mvCell* cell) const;
  std::vector<std::uint64_t> getBoundingBox(const mvEdgeBoundary* edge) const;
  std::vector<std::uint64_t> getBoundingBox(const mvEdgeIntern* edge) const;
  // The same for a box of coordinates; fills box[4] without allocating.
  void boundingBox(double x_min, double y_min, double x_max, double y_max, std::uint64_t* box) const;

  // Borders of column i and row j. Neighbouring pixels share theirs exactly: centres read from
  // decimal text lie on the regular grid only to rounding.
  double columnLow(std::uint64_t i) const { return x[i] - delta_x * 0.5; }
  double columnHigh(std::uint64_t i) const { return i + 1 < x.size() ? columnLow(i + 1) : x[i] + delta_x * 0.5; }
  double rowLow(std::uint64_t j) const { return y[j] - delta_y * 0.5; }
  double rowHigh(std::uint64_t j) const { return j + 1 < y.size() ? rowLow(j + 1) : y[j] + delta_y * 0.5; }
  // Whether the abscissa (ordinate) lies on the border between two columns (rows), within the
  // rounding of the grid; `near` is the column (row) the lookup gives for it, `upper` receives
  // the column (row) above the border.
  bool onColumnBorder(double value, std::uint64_t near, std::uint64_t& upper) const;
  bool onRowBorder(double value, std::uint64_t near, std::uint64_t& upper) const;

 private:
  std::vector<std::vector<double>> buildings;
  std::vector<std::vector<int>> lines;
  double delta_x = 0.0;
  double delta_y = 0.0;
  std::vector<double> topo_list;
  std::vector<double> x;
  std::vector<double> y;
};

#endif
