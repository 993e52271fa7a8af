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

  // ---- Measures on rings taken in their own vertex order ----
  // The functions above re-order every polygon by angle, which misreads any outline that is
  // not star-shaped about its vertex mean (L- and U-shaped buildings, courtyards). These take a
  // ring as given, so they are exact for any simple polygon, and work on plain arrays with a
  // scratch space kept by the caller, so that a loop over elements allocates nothing.
  struct RingScratch {
    std::vector<double> ax, ay, bx, by, t;
    std::vector<unsigned char> on_contour;
  };

  // Signed shoelace area: positive for a counter-clockwise ring.
  static double ringSignedArea(const double* xs, const double* ys, std::size_t n);
  // Area of the part of a simple ring that lies inside a convex polygon (either orientation),
  // by Sutherland-Hodgman clipping of the ring against each side of the convex polygon.
  static double ringAreaInConvex(const double* ring_x, const double* ring_y, std::size_t n, const double* convex_x,
                                 const double* convex_y, std::size_t m, RingScratch& scratch);
  // Length of the segment (x0, y0)-(x1, y1) inside a simple ring, a stretch along the ring's
  // contour counting as inside.
  static double ringSegmentLength(const double* ring_x, const double* ring_y, std::size_t n, double x0, double y0,
                                  double x1, double y1, RingScratch& scratch);
  // The same stretches as parameters along the segment (0 at (x0, y0), 1 at (x1, y1)), appended
  // to lo and hi in ascending order, so that a caller can measure the union over several rings.
  static void ringSegmentStretches(const double* ring_x, const double* ring_y, std::size_t n, double x0, double y0,
                                   double x1, double y1, RingScratch& scratch, std::vector<double>& lo,
                                   std::vector<double>& hi);
  // True when the ring crosses itself: two sides cross between their ends, the ring passes
  // through one of its points twice from one side of itself to the other, a side has no length,
  // or a side folds back onto its neighbour. A ring that only touches itself (a courtyard joined
  // to the outline by a slit of no width, two parts meeting at a corner) does not cross.
  static bool ringSelfCrosses(const double* xs, const double* ys, std::size_t n);
  // Whether the point lies inside the ring by the even-odd rule (points on the contour: either).
  static bool ringContains(const double* xs, const double* ys, std::size_t n, double x, double y);
};

#endif
