#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/geometry/mvGeometry.h"

namespace {

using V = std::vector<double>;

struct Ring {
  V x, y;
};

// An L-shaped outline (area 3) in ring order, counter-clockwise, and the same clockwise.
const Ring L_ccw = {{0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}};
const Ring L_cw = {{0, 0, 1, 1, 2, 2}, {0, 2, 2, 1, 1, 0}};
// A U-shaped outline (area 7 - 1 = ... 3x3 minus the notch [1,2]x[1,3]: 9 - 2 = 7).
const Ring U = {{0, 3, 3, 2, 2, 1, 1, 0}, {0, 0, 3, 3, 1, 1, 3, 3}};
const Ring unit = {{0, 1, 1, 0}, {0, 0, 1, 1}};

double areaIn(const Ring& subject, const Ring& convex) {
  mvGeometry::RingScratch s;
  return mvGeometry::ringAreaInConvex(subject.x.data(), subject.y.data(), subject.x.size(), convex.x.data(),
                                      convex.y.data(), convex.x.size(), s);
}

Ring box(double x0, double y0, double x1, double y1, bool clockwise = false) {
  if (clockwise) return {{x0, x0, x1, x1}, {y0, y1, y1, y0}};
  return {{x0, x1, x1, x0}, {y0, y0, y1, y1}};
}

// A 10 x 10 block with a 4 x 4 courtyard joined to its west side by a slit of no width along
// y = 5: one ring that touches itself along the slit without crossing (area 84).
const Ring keyhole = {{0, 10, 10, 0, 0, 3, 3, 7, 7, 3, 3, 0}, {0, 0, 10, 10, 5, 5, 7, 7, 3, 3, 5, 5}};

TEST(RingMeasures, KeyholeCourtyardMeasures) {
  EXPECT_EQ(mvGeometry::ringSignedArea(keyhole.x.data(), keyhole.y.data(), keyhole.x.size()), 84.0);
  EXPECT_EQ(areaIn(keyhole, box(0, 0, 10, 10)), 84.0);
  EXPECT_EQ(areaIn(keyhole, box(3, 3, 7, 7)), 0.0);  // the courtyard
  EXPECT_EQ(areaIn(keyhole, box(0, 4, 3, 6)), 6.0);  // both sides of the slit
  EXPECT_EQ(areaIn(keyhole, box(2, 2, 4, 4)), 3.0);  // a corner of the courtyard
  mvGeometry::RingScratch s;
  auto length = [&](double x0, double y0, double x1, double y1) {
    return mvGeometry::ringSegmentLength(keyhole.x.data(), keyhole.y.data(), keyhole.x.size(), x0, y0, x1, y1, s);
  };
  EXPECT_EQ(length(1, 4, 1, 6), 2.0);    // across the slit
  EXPECT_EQ(length(0, 5, 3, 5), 3.0);    // along the slit
  EXPECT_EQ(length(-1, 5, 11, 5), 6.0);  // along the slit, across the courtyard, through the east wing
  EXPECT_EQ(length(4, 4, 6, 6), 0.0);    // in the courtyard
}

TEST(RingMeasures, AreaInsideConvexCells) {
  struct Case {
    const char* what;
    Ring subject, cell;
    double area;
  } cases[] = {
      {"half of a unit cell", box(0, 0, 0.5, 1), unit, 0.5},
      {"straddling the right side", box(0.5, 0, 1.5, 0.5), unit, 0.25},
      {"the same, cell listed clockwise", box(0.5, 0, 1.5, 0.5), box(0, 0, 1, 1, true), 0.25},
      {"L inside a 2 x 2 cell", L_ccw, box(0, 0, 2, 2), 3.0},
      {"L listed clockwise", L_cw, box(0, 0, 2, 2), 3.0},
      {"L cut by the cell [0,2] x [0.5,2]", L_ccw, box(0, 0.5, 2, 2), 2.0},
      {"the notch of the L is open: cell [1,2] x [1,2]", L_ccw, box(1, 1, 2, 2), 0.0},
      {"U in a larger cell", U, box(-1, -1, 4, 4), 7.0},
      {"U cut across both arms", U, box(0, 2, 3, 3), 2.0},
      {"cell inside the footprint", box(-5, -5, 5, 5), unit, 1.0},
      {"sharing only a side", box(1, 0, 2, 1), unit, 0.0},
      {"apart", box(3, 3, 4, 4), unit, 0.0},
      {"negative ordinates", box(0, -3, 0.5, -2), box(0, -3, 1, -2), 0.5},
      {"triangle cell", box(0, 0, 1, 1), {{0, 1, 0}, {0, 0, 1}}, 0.5},
  };
  for (const Case& c : cases) EXPECT_EQ(areaIn(c.subject, c.cell), c.area) << c.what;
}

// The angle-ordered overlap misreads the L (its vertices re-ordered about their mean make
// another polygon); the ring measure agrees with it on convex outlines.
TEST(RingMeasures, AgreesWithAngleOrderedOverlapOnConvexOnly) {
  const Ring cell = box(0, 0, 2, 2);
  EXPECT_NE(mvGeometry::computeIntersectionArea(cell.x, cell.y, L_ccw.x, L_ccw.y), 3.0);
  const Ring convex[] = {box(0.5, 0.5, 1.5, 1.5), {{0, 1, 0}, {0, 0, 1}}, {{0.3, 1.9, 1.1}, {-0.4, 0.7, 2.6}}};
  for (const Ring& r : convex)
    EXPECT_NEAR(areaIn(r, cell), mvGeometry::computeIntersectionArea(cell.x, cell.y, r.x, r.y), 1e-14);
}

TEST(RingMeasures, SegmentLengthInside) {
  struct Case {
    const char* what;
    Ring ring;
    double x0, y0, x1, y1, length;
  } cases[] = {
      {"vertical, leaving the square", unit, 0.2, 0.2, 0.2, 1.4, 0.8},
      {"horizontal, through the square", unit, 1.2, 0.2, -0.2, 0.2, 1.0},
      {"along the left side", unit, 0, 0.4, 0, 0.2, 0.2},
      {"a whole side", unit, 1, 0, 1, 1, 1.0},
      {"along the lower side, longer than it", unit, -1, 0, 2, 0, 1.0},
      {"outside", unit, 2, 2, 3, 3, 0.0},
      {"from inside out", unit, 0.5, 0.5, 3, 0.5, 0.5},
      {"from a corner outward", unit, 0, 0, -1, -1, 0.0},
      {"no length", unit, 0.3, 0.3, 0.3, 0.3, 0.0},
      {"across both arms of the U", U, -1, 2, 4, 2, 2.0},
      {"along the notch floor of the L and on", L_ccw, 0.5, 1, 2.5, 1, 1.5},
      {"through the notch of the L", L_ccw, 1.5, 2.5, 1.5, -1, 1.0},
      {"a cell side on the L's outer side", L_cw, 0, 0, 0, 2, 2.0},
  };
  mvGeometry::RingScratch s;
  for (const Case& c : cases)
    EXPECT_NEAR(mvGeometry::ringSegmentLength(c.ring.x.data(), c.ring.y.data(), c.ring.x.size(), c.x0, c.y0, c.x1, c.y1,
                                              s),
                c.length, 1e-15)
        << c.what;
}

// At map coordinates (hundreds of kilometres) a slanted edge along a building wall still counts
// as covered, and areas keep their digits.
TEST(RingMeasures, MapCoordinates) {
  mvGeometry::RingScratch s;
  for (const double ox : {0.0, 500000.0})
    for (const double oy : {0.0, 6000000.0}) {
      const double x[3] = {ox + 0.1, ox + 0.7, ox + 2.0}, y[3] = {oy + 0.3, oy + 2.1, oy};
      EXPECT_NEAR(mvGeometry::ringSegmentLength(x, y, 3, ox + 0.2, oy + 0.6, ox + 0.5, oy + 1.5, s), std::sqrt(0.9),
                  1e-8)
          << ox << " " << oy;
      const Ring b = box(ox + 0.25, oy + 0.25, ox + 0.75, oy + 1.75), cell = box(ox, oy, ox + 1, oy + 1);
      EXPECT_NEAR(areaIn(b, cell), 0.375, 1e-9) << ox << " " << oy;
    }
}

// Walls and edges given to the millimetre at map coordinates are collinear only to the last digit
// of the doubles: a short edge along a wall, at every direction, still counts as covered whole.
TEST(RingMeasures, ShortEdgesAlongWallsAtMapCoordinates) {
  mvGeometry::RingScratch s;
  for (const long long ox : {0LL, 500000000LL, 600000123LL})
    for (const long long oy : {0LL, 4200000000LL, 9900000456LL})
      for (int k = 0; k < 100; ++k) {
        // Millimetres: a wall of three steps (a, b), the edge its middle step, a building 1 m deep.
        const double angle = 0.0628 * k;
        const long long a = std::llround(700 * std::cos(angle)), b = std::llround(700 * std::sin(angle));
        auto m = [](long long mm) { return static_cast<double>(mm) / 1000.0; };
        const double x[4] = {m(ox), m(ox + 3 * a), m(ox + 3 * a - b), m(ox - b)};
        const double y[4] = {m(oy), m(oy + 3 * b), m(oy + 3 * b + a), m(oy + a)};
        const double length = std::hypot(m(a), m(b));
        EXPECT_NEAR(mvGeometry::ringSegmentLength(x, y, 4, m(ox + a), m(oy + b), m(ox + 2 * a), m(oy + 2 * b), s),
                    length, 1e-8)
            << ox << " " << oy << " " << k;
      }
}

// A segment through a vertex of the L leaves the outline there; the crossings of the two sides
// at that vertex, computed apart, both round past it.
TEST(RingMeasures, SegmentThroughAVertex) {
  const double x[6] = {0.6, 3.1, 3.1, 1.6, 1.6, 0.6}, y[6] = {2.2, 2.2, 3.2, 3.2, 4.7, 4.7};
  mvGeometry::RingScratch s;
  // Through the corner (0.6, 4.7), inside to (1.6, 4.1), outside after.
  EXPECT_NEAR(mvGeometry::ringSegmentLength(x, y, 6, 0.5536678899554658, 4.727799266026721, 2.673938340280377,
                                            3.455636995831774, s),
              std::sqrt(1.36), 1e-12);
}

TEST(RingMeasures, SelfCrossingRings) {
  struct Case {
    const char* what;
    Ring ring;
    bool crosses;
  } cases[] = {
      {"square", unit, false},
      {"L", L_ccw, false},
      {"U", U, false},
      {"bow tie", {{0, 1, 1, 0}, {0, 1, 0, 1}}, true},
      {"a vertex on another side", {{0, 2, 2, 1}, {0, 0, 2, 0}}, true},
      {"a side folding back", {{0, 2, 1, 1}, {0, 0, 0, 1}}, true},
      {"three collinear vertices", {{0, 2, 1}, {0, 0, 0}}, true},
      {"a repeated vertex", {{0, 1, 1, 1, 0}, {0, 0, 1, 1, 1}}, true},
      {"a courtyard by a slit (keyhole)", keyhole, false},
      {"the keyhole clockwise",
       {V(keyhole.x.rbegin(), keyhole.x.rend()), V(keyhole.y.rbegin(), keyhole.y.rend())},
       false},
      {"a slit wall from a vertex to the middle of a side",
       {{0, 4, 4, 2, 2, 2, 4, 4, 0}, {0, 0, 1, 1, 3, 1, 1, 4, 4}},
       true},
      {"two squares meeting at a corner", {{0, 1, 1, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2, 1, 1}}, false},
      {"two triangles meeting at a corner", {{0, 1, 2, 2, 1, 0}, {0, 1, 0, 2, 1, 2}}, false},
      {"a figure of eight through a corner", {{0, 1, 2, 2, 1, 0}, {0, 1, 2, 0, 1, 2}}, true},
      {"a corner resting on a side from inside", {{0, 4, 4, 3, 2, 1, 0}, {0, 0, 3, 3, 0, 3, 3}}, false},
      {"sides crossing between their ends", {{0, 4, 4, 2, 2, 3, 1, 0}, {0, 0, 3, 3, -1, -1, 3, 3}}, true},
      {"a corner passing through a side", {{0, 4, 4, 3, 2, 1, -1, -1}, {0, 0, 3, 3, 0, -1, -1, 3}}, true},
      {"a side run along twice the same way", {{-2, 2, 2, 0, 0, 1, 1, -2}, {0, 0, 2, 2, 0, 0, -2, -2}}, true},
      {"a courtyard turning the same way as the outline",
       {{0, 10, 10, 0, 0, 3, 3, 7, 7, 3, 3, 0}, {0, 0, 10, 10, 5, 5, 3, 3, 7, 7, 5, 5}},
       true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mvGeometry::ringSelfCrosses(c.ring.x.data(), c.ring.y.data(), c.ring.x.size()), c.crosses) << c.what;
}

}  // namespace
