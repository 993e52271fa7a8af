#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "murvZone/mvZone.h"
#include "zone/zoneTestSupport.h"

namespace {

using zonetest::LogCapture;

struct InsideCase {
  const char* what;
  std::vector<double> x, y;
  double a, b;
  bool inside;
};

TEST(ZoneInside, WindingTestTable) {
  const std::vector<double> sx{0, 1, 1, 0}, sy{0, 0, 1, 1};  // counter-clockwise square
  const std::vector<double> cx{0, 0, 1, 1}, cy{0, 1, 1, 0};  // the same square clockwise
  const std::vector<double> rx{0, 8, 8, 0}, ry{0, 0, 6, 6};  // rectangle with a right angle seen from (3, 3)
  const std::vector<InsideCase> cases = {
      {"centre, counter-clockwise", sx, sy, 0.5, 0.5, true},
      {"beside, counter-clockwise", sx, sy, 1.5, 0.5, false},
      {"centre, clockwise", cx, cy, 0.5, 0.5, true},
      {"beside, clockwise", cx, cy, 1.5, 0.5, false},
      {"far away", sx, sy, -40.0, 73.0, false},
      {"below the box, under the polygon", sx, sy, 0.5, -0.25, false},
      // A point on a side sees that side under pi; the other sides add +pi or -pi by the ring's
      // direction, so the answer follows the orientation.
      {"on a side, counter-clockwise", sx, sy, 0.5, 0.0, true},
      {"on a side, clockwise", cx, cy, 0.5, 0.0, false},
      {"right angle rounded past one", rx, ry, 3.0, 3.0, true},
      {"right angle, clockwise", {0, 0, 8, 8}, {0, 6, 6, 0}, 3.0, 3.0, true},
      {"concave notch", {0, 4, 4, 2, 0}, {0, 0, 4, 1, 4}, 2.0, 2.0, false},
      {"concave body", {0, 4, 4, 2, 0}, {0, 0, 4, 1, 4}, 2.0, 0.5, true},
      {"first vertex repeated", {0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, 0.5, 0.5, true},
      {"single vertex", {2}, {2}, 2.0, 2.0, false},
  };
  for (const InsideCase& c : cases) {
    mvZone zone(nullptr, "z", c.x, c.y);
    EXPECT_EQ(zone.isInside(c.a, c.b), c.inside) << c.what;
  }
}

// Without the clamp the sine of this right angle rounds to just above 1 and asin gives NaN.
TEST(ZoneInside, RightAngleSineRoundsPastOne) {
  const double ux = 0 - 3.0, uy = 6 - 3.0, vx = 0 - 3.0, vy = 0 - 3.0;
  const double g = std::sqrt(vx * vx + vy * vy) * std::sqrt(ux * ux + uy * uy);
  EXPECT_GT((ux * vy - uy * vx) / g, 1.0);
}

class ZoneMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "input");
    gridgeometry::writeGridGeometry((dir.path() / "input" / "geometry.murv").string(), 4, 3, 1.0, 1.0);
    io = new mvIO(dir.str());
    mesh = new mvMesh(io);
    ASSERT_FALSE(mesh->build());
  }
  murvtest::TempDir dir;
  mvIO* io = nullptr;
  mvMesh* mesh = nullptr;
  LogCapture buildLog;
};

TEST_F(ZoneMesh, CreateFromCoordinatesAndNodes) {
  LogCapture log;
  mvZone* p = mvZone::create(mesh, "A P 0 0 2 0 2 2 0 2");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getName(), "A");
  EXPECT_TRUE(p->isInside(1.5, 1.5));
  EXPECT_FALSE(p->isInside(2.5, 1.5));
  // Nodes are 0-based positions in the node list: 0 (0,0), 3 (3,0), 18 (3,3), 15 (0,3).
  mvZone* n = mvZone::create(mesh, "B N 0 3 18 15");
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->isInside(2.9, 2.9));
  EXPECT_FALSE(n->isInside(3.1, 2.9));
  EXPECT_EQ(mvMessage::nb_warn, 0);
}

TEST_F(ZoneMesh, UnknownTypeOrNoVertexGivesNull) {
  for (const char* line : {"A p 0 0 1 0 1 1", "A PP 0 0 1 0 1 1", " A P 0 0 1 0 1 1", "A"}) {
    LogCapture log;
    EXPECT_EQ(mvZone::create(mesh, line), nullptr) << line;
    EXPECT_TRUE(zonetest::containsInOrder(log.lines(), {"[Err.] Unknown type of zone ", "[Info]   Recognized type: ",
                                                        "[Info]    - N: points specified by id ",
                                                        "[Info]    - P: points specified by coordinate "}))
        << line << "\n"
        << zonetest::joinLines(log.lines());
  }
  for (const char* line : {"A P", "A P 3", "A N"}) {
    LogCapture log;
    EXPECT_EQ(mvZone::create(mesh, line), nullptr) << line;
    EXPECT_TRUE(zonetest::containsInOrder(log.lines(), {"[Err.] No point given for zone A "})) << line;
  }
  // A lone last coordinate would make another polygon of the rest.
  for (const auto& [line, count] : {std::pair<const char*, int>{"A P 0 0 2 0 2 2 0 2 7", 9}, {"A P 0 0 1", 3}}) {
    LogCapture log;
    EXPECT_EQ(mvZone::create(mesh, line), nullptr) << line;
    const std::string expected =
        "[Err.] Zone A gives " + std::to_string(count) + " coordinates, an odd number: its last vertex lacks its y ";
    EXPECT_TRUE(zonetest::containsInOrder(log.lines(), {expected})) << line << "\n" << zonetest::joinLines(log.lines());
  }
}

// A vertex or node that is not wholly a number would move the zone without notice.
TEST_F(ZoneMesh, VertexThatIsNotANumberIsRefused) {
  for (const char* line : {"A P x 0 2 0 2 2 0 2", "A P 0 0 2O 0 2 2 0 2", "A P 0 0 2 0 2 nan 0 2", "B N 0 3x 7"}) {
    LogCapture log;
    EXPECT_EQ(mvZone::create(mesh, line), nullptr) << line;
    EXPECT_TRUE(zonetest::containsInOrder(log.lines(), {"[Err.] line is misformatted "})) << line;
  }
}

TEST_F(ZoneMesh, NodeBeyondTheListIsFatal) {
  // 5 x 4 = 20 nodes: index 20 is one past the last.
  EXPECT_EXIT(mvZone::create(mesh, "B N 0 3 20"), ::testing::ExitedWithCode(1), "Could not find node for id 20");
}

TEST_F(ZoneMesh, AssignElementsByCentreAndMidpoint) {
  mvZone zone(mesh, "z", {-0.5, 1.8, 1.8, -0.5}, {-0.5, -0.5, 0.8, 0.8});
  EXPECT_EQ(zone.assignElements(), 0);
  std::vector<std::uint64_t> cells;
  for (mvCell* c : zone.getCellList()) cells.push_back(c->getIdx());
  EXPECT_EQ(cells, (std::vector<std::uint64_t>{0, 1}));
  // Boundary midpoints (0.5, 0), (1.5, 0) and (0, 0.5).
  std::vector<std::uint64_t> bnd;
  for (mvEdgeBoundary* e : zone.getEdgeBoundaryList()) bnd.push_back(e->getIdx());
  EXPECT_EQ(bnd.size(), 3u);
  // The internal edge between cells 0 and 1 has its midpoint (1, 0.5) inside.
  std::vector<std::uint64_t> in;
  for (mvEdgeIntern* e : zone.getEdgeInternList()) {
    EXPECT_NEAR(e->getXM(), 1.0, 1e-12);
    EXPECT_NEAR(e->getYM(), 0.5, 1e-12);
    in.push_back(e->getIdx());
  }
  EXPECT_EQ(in.size(), 1u);
  // The lists are appended to, never cleared.
  zone.assignElements();
  EXPECT_EQ(zone.getCellList().size(), 4u);
}

// The assignment's shortcuts (bounding box, tiles away from the sides) must give exactly the
// winding test's answer for every element. Returns the number of cells inside.
std::size_t checkAgainstWindingTest(mvMesh& mesh, const std::vector<double>& x, const std::vector<double>& y) {
  mvZone zone(&mesh, "z", x, y);
  zone.assignElements();
  std::vector<mvCell*> cells;
  for (mvCell* c : mesh.getCellsList())
    if (zone.isInside(c->getXG(), c->getYG())) cells.push_back(c);
  EXPECT_EQ(zone.getCellList(), cells);
  std::vector<mvEdgeIntern*> internal;
  for (mvEdgeIntern* e : mesh.getEdgeInternList())
    if (zone.isInside(e->getXM(), e->getYM())) internal.push_back(e);
  EXPECT_EQ(zone.getEdgeInternList(), internal);
  std::vector<mvEdgeBoundary*> boundary;
  for (mvEdgeBoundary* e : mesh.getEdgeBoundaryList())
    if (zone.isInside(e->getXM(), e->getYM())) boundary.push_back(e);
  EXPECT_EQ(zone.getEdgeBoundaryList(), boundary);
  return cells.size();
}

std::vector<double> ring(double cx, double r0, double r1, int n, double phase, bool wantX, int turns = 1) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    const double t = phase + 2 * 3.141592653589793 * turns * i / n;
    const double r = i % 2 ? r1 : r0;
    v.push_back(cx + r * (wantX ? std::cos(t) : std::sin(t)));
  }
  return v;
}

TEST(ZoneAssign, ShortcutsKeepTheWindingAnswer) {
  struct Case {
    const char* what;
    double x0, y0;  // lower left corner of a 80 x 60 grid of 0.25 x 0.3 cells
    std::vector<double> x, y;
  };
  const double ux = 5e5, uy = 6e6;  // coordinates of a projected system
  const std::vector<Case> cases = {
      {"star of 50 vertices", -2, -1, ring(8, 6, 3, 50, 0, true), ring(8.5, 6, 3, 50, 0, false)},
      // Sides along grid lines: centres and midpoints lie exactly on them.
      {"rectangle on grid lines", 0, 0, {1, 15, 15, 1}, {0.15, 0.15, 12.15, 12.15}},
      {"rectangle on grid lines, clockwise", 0, 0, {1, 1, 15, 15}, {0.15, 12.15, 12.15, 0.15}},
      // Pentagram: its centre is wound twice; figure eight: wound +1 and -1.
      {"pentagram", 0, 0, ring(10, 8, 8, 5, 0.3, true, 2), ring(9, 8, 8, 5, 0.3, false, 2)},
      {"figure eight", 0, 0, {1, 19, 19, 1}, {1, 17, 1, 17}},
      {"thin diagonal", 0, 0, {0.1, 19.9, 19.8, 0}, {0.1, 17.8, 17.9, 0.2}},
      {"projected coordinates", ux, uy, ring(ux + 10, 7, 4, 50, 0.1, true), ring(uy + 9, 7, 4, 50, 0.1, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    murvtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "input");
    gridgeometry::writeGridGeometry((dir.path() / "input" / "geometry.murv").string(), 80, 60, 0.25, 0.3, c.x0, c.y0);
    mvIO io(dir.str());
    mvMesh mesh(&io);
    LogCapture log;
    ASSERT_FALSE(mesh.build());
    EXPECT_GT(checkAgainstWindingTest(mesh, c.x, c.y), 20u);
  }
}

// The bins a zone visits must hand out exactly the points its box test takes, in index order,
// whatever the spread of the points: spread over a plane, on one line, all at one place, with
// coordinates that are not finite.
TEST(ZonePoints, BinsGiveTheBoxTestAnswerInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Set {
    const char* what;
    mvZonePoints points;
  };
  std::vector<Set> sets(5);
  sets[0].what = "grid of 0.5, centres on bin borders, shuffled";
  for (int k = 0; k < 41 * 37; ++k) {
    const int m = (k * 211) % (41 * 37);
    sets[0].points.x.push_back(0.5 * (m % 41));
    sets[0].points.y.push_back(0.5 * (m / 41));
  }
  sets[1].what = "one horizontal line";
  for (int k = 0; k < 200; ++k) sets[1].points.x.push_back(0.1 * k), sets[1].points.y.push_back(3.0);
  sets[2].what = "all at one place";
  sets[2].points.x.assign(50, 2.0), sets[2].points.y.assign(50, 2.0);
  sets[3].what = "projected coordinates with points that are not finite";
  for (int k = 0; k < 500; ++k) sets[3].points.x.push_back(5e5 + 0.37 * k), sets[3].points.y.push_back(6e6 + (k % 23));
  sets[3].points.x[7] = nan, sets[3].points.y[100] = nan, sets[3].points.x[200] = inf, sets[3].points.y[300] = -inf;
  sets[4].what = "empty";

  struct Box {
    double x_min, x_max, y_min, y_max;
  };
  std::vector<Box> boxes = {{-1, 100, -1, 100}, {2, 2, 2, 2},           {1.0, 7.5, 3.0, 9.5},      {0, 20, 3, 3},
                            {5, 4, 0, 10},      {-inf, inf, -inf, inf}, {-1e300, 1e300, 2.5, 2.5}, {3, 3.25, -5, 50}};
  for (int k = 0; k < 60; ++k) {
    const double x = 0.25 * ((k * 37) % 90) - 1, y = 0.25 * ((k * 53) % 90) - 1;
    boxes.push_back({x, x + 0.5 * (k % 7), y, y + 0.25 * (k % 11)});
    boxes.push_back({5e5 + 3 * k, 5e5 + 3 * k + 20, 6e6 + (k % 5), 6e6 + (k % 5) + 4 + k % 3});
  }
  boxes.push_back({5e5 - 1, inf, 6e6 - 1, 6e6 + 30});

  for (Set& set : sets) {
    SCOPED_TRACE(set.what);
    set.points.buildIndex();
    for (const Box& b : boxes) {
      std::vector<std::uint64_t> expected;
      for (std::size_t k = 0; k < set.points.x.size(); ++k) {
        const double px = set.points.x[k], py = set.points.y[k];
        if (!(px < b.x_min || px > b.x_max || py < b.y_min || py > b.y_max)) expected.push_back(k);
      }
      std::vector<std::uint64_t> got{99};  // appended to
      set.points.inBox(b.x_min, b.x_max, b.y_min, b.y_max, got);
      expected.insert(expected.begin(), 99);
      EXPECT_EQ(got, expected) << b.x_min << " " << b.x_max << " " << b.y_min << " " << b.y_max;
    }
  }
}

TEST(ZoneVariables, OnlyVariablesWithADefault) {
  LogCapture log;
  mvZone zone(nullptr, "z", {0, 1, 1}, {0, 0, 1});
  const std::vector<std::string> defaults{"n", "h"};
  EXPECT_EQ(zone.addVariable("h", 2.5, defaults), 0);
  EXPECT_EQ(zone.addVariable("h", 3.0, defaults), 0);  // stored twice
  EXPECT_EQ(zone.addVariable("N", 0.1, defaults), 1);
  EXPECT_EQ(zone.getVariables(), (std::vector<std::string>{"h", "h"}));
  EXPECT_EQ(zone.getValue(1), 3.0);
  EXPECT_TRUE(
      zonetest::containsInOrder(log.lines(), {"[Err.] cannot assign parameter N ",
                                              "[Err.] no default value have been specified for this parameter "}));
}

}  // namespace
