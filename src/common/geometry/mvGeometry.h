#ifndef MV_GEOMETRY_H
#define MV_GEOMETRY_H

#include <cstdint>
#include <vector>

// Static functions on points, segments and polygons in the plane. A polygon is two vectors of
// equal length (x values, y values); every polygon function first orders the vertices by angle
// about their mean, so the order in which a caller lists them is free. A segment is two
// vectors whose entries 0 and 1 hold its ends.
class mvGeometry {
 public:
  mvGeometry() = delete;

  static double crossProduct(double a, double b, double c, double d);
  static bool isOnSegment(const double& x, const double& y, const std::vector<double>& segment_x,
                          const std::vector<double>& segment_y);
  // On success, output entries 0 and 1 receive the crossing point; the output is not resized.
  static bool segmentsIntersection(const std::vector<double>& a_x, const std::vector<double>& a_y,
                                   const std::vector<double>& b_x, const std::vector<double>& b_y,
                                   std::vector<double>& output);
  static bool isVertex(const std::vector<double>& xs, const std::vector<double>& ys, const double& x, const double& y);
  // True when the triangle i -> j -> k runs clockwise.
  static bool triangleOrientation(const std::vector<double>& xs, const std::vector<double>& ys, const std::uint64_t& i,
                                  const std::uint64_t& j, const std::uint64_t& k);
  static std::vector<double> rotatePoint(double x, double y, double angle, std::vector<double> centre);
  static bool sortVertices(std::vector<double>& xs, std::vector<double>& ys);
  static double computeArea(std::vector<double> xs, std::vector<double> ys);
  static bool isInsidePolygon(const double& x, const double& y, std::vector<double> xs, std::vector<double> ys,
                              double tolerance);
  static bool isOnPolygonContour(const double& x, const double& y, std::vector<double> xs, std::vector<double> ys);

  // Area common to polygons A and B.
  static double computeIntersectionArea(std::vector<double> x_a, std::vector<double> y_a, std::vector<double> x_b,
                                        std::vector<double> y_b);
  // Length of the part of the segment inside the polygon, a stretch on the contour counting as inside.
  static double lenghtSegmentInPolygon(std::vector<double> xs, std::vector<double> ys,
                                       const std::vector<double>& segment_x, const std::vector<double>& segment_y);
};

#endif
