/*
 * Tests the planar helpers of mvGeometry on small fixed polygons: area, cross product, vertex
 * sorting, inside and on-contour tests, rotation, segment intersection, triangle orientation, the
 * area two polygons share, and the length of a segment inside a polygon. Most checks are exact
 * equalities, so the coordinates are chosen to give exact binary results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/geometry/mvGeometry.h"

namespace {

using V = std::vector<double>;

// The unit square listed out of ring order, the square [0,1] x [-1,0], and [0.5,1.5]^2.
const V ux = {0, 0, 1, 1}, uy = {0, 1, 0, 1};
// Listed out of ring order like the unit square, and lying just below it, sharing the side y = 0.
const V lx = {0, 0, 1, 1}, ly = {0, -1, 0, -1};
// Overlaps the unit square in [0.5,1] x [0.5,1], area 0.25.
const V sx = {0.5, 0.5, 1.5, 1.5}, sy = {0.5, 1.5, 0.5, 1.5};

TEST(PlanarGeometry, AreaCrossProductAndSort) {
  // Taken in the given order, these points form a bow tie whose shoelace sum is 0, yet the
  // expected area is 1.
  EXPECT_EQ(mvGeometry::computeArea(ux, uy), 1.0);
  EXPECT_EQ(mvGeometry::computeArea(lx, ly), 1.0);
  EXPECT_EQ(mvGeometry::computeArea({0, 0, 1}, {0, 1, 0}), 0.5);
  // The middle point lies above in one triangle and below in the other; both give 0.5, so the area
  // carries no sign.
  EXPECT_EQ(mvGeometry::computeArea({0, 0.5, 1}, {0, 1, 0}), 0.5);
  EXPECT_EQ(mvGeometry::computeArea({0, 0.5, 1}, {0, -1, 0}), 0.5);
  // Fewer than three points give 0.
  EXPECT_EQ(mvGeometry::computeArea({}, {}), 0.0);
  EXPECT_EQ(mvGeometry::computeArea({1}, {2}), 0.0);
  EXPECT_EQ(mvGeometry::computeArea({1, 3}, {2, 5}), 0.0);
  // The results fit a*d - b*c: 1·4 - 2·3 = -2, 10·10 - 15·20 = -200, 7·6 - 8·5 = 2.
  EXPECT_EQ(mvGeometry::crossProduct(1, 2, 3, 4), -2.0);
  EXPECT_EQ(mvGeometry::crossProduct(10, 15, 20, 10), -200.0);
  EXPECT_EQ(mvGeometry::crossProduct(7, 8, 5, 6), 2.0);
  V x = ux, y = uy;
  // Returns false here and leaves the square counter-clockwise, starting from (1,1).
  EXPECT_FALSE(mvGeometry::sortVertices(x, y));
  EXPECT_EQ(x, (V{1, 0, 0, 1}));
  EXPECT_EQ(y, (V{1, 1, 0, 0}));
}

TEST(PlanarGeometry, InsideContourSegmentVertex) {
  EXPECT_TRUE(mvGeometry::isInsidePolygon(0.5, 0.5, ux, uy, 1e-15));
  EXPECT_FALSE(mvGeometry::isInsidePolygon(2, 1, ux, uy, 1e-15));
  EXPECT_TRUE(mvGeometry::isInsidePolygon(0, 0, lx, ly, 1e-15));
  // With tolerance 0, the left and top sides and the top-left corner count as inside, while the
  // right and bottom sides and the other corners do not; all of them are on the contour.
  const double in[][2] = {{0, 0.5}, {0.5, 1}, {0, 1}};
  const double out[][2] = {{1, 0.5}, {0.5, 0}, {0, 0}, {1, 0}, {1, 1}};
  for (const auto& p : in) {
    EXPECT_TRUE(mvGeometry::isInsidePolygon(p[0], p[1], ux, uy, 0.0)) << p[0] << " " << p[1];
    EXPECT_TRUE(mvGeometry::isOnPolygonContour(p[0], p[1], ux, uy));
  }
  for (const auto& p : out) {
    EXPECT_FALSE(mvGeometry::isInsidePolygon(p[0], p[1], ux, uy, 0.0)) << p[0] << " " << p[1];
    EXPECT_TRUE(mvGeometry::isOnPolygonContour(p[0], p[1], ux, uy));
  }
  EXPECT_FALSE(mvGeometry::isOnPolygonContour(0.5, 0.5, ux, uy));
  EXPECT_FALSE(mvGeometry::isOnPolygonContour(2, 1, ux, uy));
  EXPECT_TRUE(mvGeometry::isOnPolygonContour(0, 0, lx, ly));
  // Segments are given as x pair, y pair: (0,0)-(1,1), then (0,1)-(1,0).
  EXPECT_TRUE(mvGeometry::isOnSegment(0.5, 0.5, {0, 1}, {0, 1}));
  EXPECT_TRUE(mvGeometry::isOnSegment(0.5, 0.5, {0, 1}, {1, 0}));
  EXPECT_FALSE(mvGeometry::isOnSegment(1, 1, {0, 0}, {0, 1}));
  EXPECT_TRUE(mvGeometry::isVertex(sx, sy, 0.5, 0.5));
  EXPECT_FALSE(mvGeometry::isVertex(ux, uy, 0.4, 0.5));
}

TEST(PlanarGeometry, RotationIntersectionOrientation) {
  // Angles are in degrees, turning counter-clockwise about the centre: (1,1) turned 45 degrees
  // about the origin gives (0, √2).
  V r = mvGeometry::rotatePoint(0, 1, 180, {0, 0.5});
  EXPECT_NEAR(r[0], 0.0, 1e-15);
  EXPECT_NEAR(r[1], 0.0, 1e-15);
  r = mvGeometry::rotatePoint(1, 1, 45, {0, 0});
  EXPECT_NEAR(r[0], 0.0, 1e-15);
  EXPECT_NEAR(r[1], std::sqrt(2.0), 1e-15);

  V out = {7, 7};
  // (0,0)-(1,1) crosses (0,1)-(1,0) at (0.5,0.5).
  EXPECT_TRUE(mvGeometry::segmentsIntersection({0, 1}, {0, 1}, {0, 1}, {1, 0}, out));
  EXPECT_EQ(out, (V{0.5, 0.5}));
  EXPECT_TRUE(mvGeometry::segmentsIntersection({0, 1}, {0, 1}, {1, 2}, {1, 0}, out));
  EXPECT_EQ(out, (V{1, 1}));  // a shared end point
  out = {7, 7};
  EXPECT_FALSE(mvGeometry::segmentsIntersection({0, 2}, {0, 2}, {1, 3}, {1, 3}, out));  // collinear overlap
  EXPECT_FALSE(mvGeometry::segmentsIntersection({0, 0}, {0, 2}, {0, 0}, {1, 3}, out));  // two vertical
  // out is left untouched when no intersection is returned.
  EXPECT_EQ(out, (V{7, 7}));

  // true marks clockwise: (0,0),(1,0),(1,1) gives false. For (1,1),(0,0),(0,0.5), the cross
  // product (-1)(-0.5) - (-1)(-1) = -0.5 gives true.
  EXPECT_FALSE(mvGeometry::triangleOrientation(ux, uy, 0, 2, 3));
  EXPECT_TRUE(mvGeometry::triangleOrientation(ux, uy, 0, 3, 2));
  EXPECT_TRUE(mvGeometry::triangleOrientation(ux, uy, 2, 0, 3));
  EXPECT_TRUE(mvGeometry::triangleOrientation({0, 0, 1}, {0, 0.5, 1}, 2, 0, 1));
}

TEST(PolygonOverlap, IntersectionArea) {
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ux, uy, {0, 0, 1}, {0, 1, 0}), 0.5);
  EXPECT_EQ(mvGeometry::computeIntersectionArea(lx, ly, {0, 0.5, 1}, {0, -1, 0}), 0.5);
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ux, uy, sx, sy), 0.25);
  EXPECT_EQ(mvGeometry::computeIntersectionArea(sx, sy, ux, uy), 0.25);
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ux, uy, ux, uy), 1.0);
  const V ix = {0.25, 0.75, 0.75, 0.25}, iy = {0.25, 0.25, 0.75, 0.75};
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ux, uy, ix, iy), 0.25);
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ix, iy, ux, uy), 0.25);
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ux, uy, {1, 2, 2, 1}, {0, 0, 1, 1}), 0.0);  // a shared side
  EXPECT_EQ(mvGeometry::computeIntersectionArea(ux, uy, {3, 4, 4, 3}, {0, 0, 1, 1}), 0.0);
  // the listing order changes nothing
  EXPECT_EQ(mvGeometry::computeIntersectionArea({1, 1, 0, 0}, {0, 1, 1, 0}, {1.5, 0.5, 1.5, 0.5}, {0.5, 1.5, 1.5, 0.5}),
            0.25);
}

TEST(PolygonOverlap, SegmentLengthInside) {
  // From (0.2,0.2) to (0.5,0.6), fully inside: √(0.09+0.16) = 0.5.
  EXPECT_NEAR(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0.2, 0.5}, {0.2, 0.6}), 0.5, 1e-15);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0.2, 0.2}, {0.2, 1.4}), 0.8);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {1.2, -0.2}, {0.2, 0.2}), 1.0);
  // A piece lying on the left side counts: (0,0.4) to (0,0.2) gives 0.2.
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0, 0}, {0.4, 0.2}), 0.2);
  const V sides[][2] = {{{0, 1}, {0, 0}}, {{1, 1}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {1, 0}}};
  for (const auto& s : sides) EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, s[0], s[1]), 1.0);
  // Along the bottom side from x = -1 to 2, only the unit inside counts.
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {-1, 2}, {0, 0}), 1.0);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {2, 3}, {2, 3}), 0.0);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0.5, 3}, {0.5, 0.5}), 0.5);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {3, 0.5}, {0.5, 0.5}), 0.5);
  EXPECT_DOUBLE_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0, 0.5}, {0, 0.5}), std::sqrt(0.5));
  // Touching the square only at the corner (0,0) gives 0, as do a single point and an empty
  // polygon.
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0, -1}, {0, -1}), 0.0);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon(ux, uy, {0.3, 0.3}, {0.3, 0.3}), 0.0);
  EXPECT_EQ(mvGeometry::lenghtSegmentInPolygon({}, {}, {0.3, 0.6}, {0.3, 0.3}), 0.0);
}

}  // namespace
