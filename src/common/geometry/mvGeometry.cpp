#include "common/geometry/mvGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;

// Appends the point unless one with exactly the same coordinates is already listed.
void appendNew(std::vector<double>& xs, std::vector<double>& ys, double x, double y) {
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (xs[i] == x && ys[i] == y) return;
  xs.push_back(x);
  ys.push_back(y);
}

// Selection sort by key, ascending; among equal keys the first met stays first.
void sortByKey(std::vector<double>& xs, std::vector<double>& ys, std::vector<double>& keys) {
  const std::size_t n = keys.size();
  for (std::size_t p = 0; p < n; ++p) {
    std::size_t best = p;
    for (std::size_t q = p; q < n; ++q)
      if (keys[q] < keys[best]) best = q;
    std::swap(xs[p], xs[best]);
    std::swap(ys[p], ys[best]);
    std::swap(keys[p], keys[best]);
  }
}

// Signed area of a ring whose vertices are already in order.
double shoelaceArea(const std::vector<double>& xs, const std::vector<double>& ys) {
  const std::size_t n = xs.size();
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    sum += xs[i] * ys[j] - xs[j] * ys[i];
  }
  return 0.5 * sum;
}

}  // namespace

double mvGeometry::crossProduct(double a, double b, double c, double d) { return a * d - c * b; }

bool mvGeometry::isOnSegment(const double& x, const double& y, const std::vector<double>& segment_x,
                             const std::vector<double>& segment_y) {
  const double x0 = segment_x[0], x1 = segment_x[1], y0 = segment_y[0], y1 = segment_y[1];
  if (y1 == y0) return y == y0 && std::min(x0, x1) <= x && x <= std::max(x0, x1);
  const double xl = (y - y0) * (x1 - x0) / (y1 - y0) + x0;
  if (xl != x) return false;
  return std::min(y0, y1) <= y && y <= std::max(y0, y1);
}

bool mvGeometry::segmentsIntersection(const std::vector<double>& a_x, const std::vector<double>& a_y,
                                      const std::vector<double>& b_x, const std::vector<double>& b_y,
                                      std::vector<double>& output) {
  const double a0 = a_x[0], a1 = a_x[1], ya0 = a_y[0], ya1 = a_y[1];
  const double b0 = b_x[0], b1 = b_x[1], yb0 = b_y[0], yb1 = b_y[1];
  double X, Y;
  if (a0 == a1) {
    if (b0 == b1) return false;
    const double sb = (yb1 - yb0) / (b1 - b0);
    const double ib = yb0 - sb * b0;
    X = a0;
    Y = ib + sb * a0;
  } else {
    const double sa = (ya1 - ya0) / (a1 - a0);
    const double ia = ya0 - a0 * sa;
    if (b0 == b1) {
      X = b0;
      Y = sa * b0 + ia;
    } else {
      const double sb = (yb1 - yb0) / (b1 - b0);
      const double ib = yb0 - sb * b0;
      if (sb == sa) return false;
      X = -(ib - ia) / (sb - sa);
      Y = sa * X + ia;
    }
    if (!(std::min(a0, a1) <= X && X <= std::max(a0, a1))) return false;
  }
  if (!(std::min(b0, b1) <= X && X <= std::max(b0, b1))) return false;
  if (!(std::min(ya0, ya1) <= Y && Y <= std::max(ya0, ya1))) return false;
  if (!(std::min(yb0, yb1) <= Y && Y <= std::max(yb0, yb1))) return false;
  output[0] = X;
  output[1] = Y;
  return true;
}

bool mvGeometry::isVertex(const std::vector<double>& xs, const std::vector<double>& ys, const double& x,
                          const double& y) {
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (xs[i] == x && ys[i] == y) return true;
  return false;
}

bool mvGeometry::triangleOrientation(const std::vector<double>& xs, const std::vector<double>& ys,
                                     const std::uint64_t& i, const std::uint64_t& j, const std::uint64_t& k) {
  const double xi = xs[i], yi = ys[i], xj = xs[j], yj = ys[j], xk = xs[k], yk = ys[k];
  const double d = (xj * yk - yj * xk) + (yj * xi - xj * yi) + (yi * xk - xi * yk);
  return d < 0.0;
}

std::vector<double> mvGeometry::rotatePoint(double x, double y, double angle, std::vector<double> centre) {
  const double theta = angle * pi / 180.0;
  const double s = std::sin(theta), c = std::cos(theta);
  const double dx = x - centre[0], dy = y - centre[1];
  return {centre[0] + (dx * c - dy * s), dx * s + dy * c + centre[1]};
}

bool mvGeometry::sortVertices(std::vector<double>& xs, std::vector<double>& ys) {
  const std::size_t n = xs.size();
  if (n == 0) return false;
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < n; ++i) sx += xs[i];
  for (std::size_t i = 0; i < ys.size(); ++i) sy += ys[i];
  const double mx = sx / static_cast<double>(n);
  const double my = sy / static_cast<double>(ys.size());
  std::vector<double> angles(n);
  for (std::size_t i = 0; i < n; ++i) {
    double a = std::atan2(ys[i] - my, xs[i] - mx);
    if (a < 0.0) a += 2.0 * pi;
    angles[i] = a;
  }
  sortByKey(xs, ys, angles);
  return false;
}

double mvGeometry::computeArea(std::vector<double> xs, std::vector<double> ys) {
  sortVertices(xs, ys);
  return shoelaceArea(xs, ys);
}

bool mvGeometry::isInsidePolygon(const double& x, const double& y, std::vector<double> xs, std::vector<double> ys,
                                 double tolerance) {
  sortVertices(xs, ys);
  const std::size_t n = xs.size();
  if (n == 0) return false;
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const double xi = xs[i], yi = ys[i], xj = xs[j], yj = ys[j];
    if (tolerance > std::fabs(yi - yj)) continue;
    const double xc = (y - yi) * (xj - xi) / (yj - yi) + xi;
    if (xc > x && ((yi < y && y <= yj) || (yj < y && y <= yi))) ++count;
  }
  return count % 2 == 1;
}

bool mvGeometry::isOnPolygonContour(const double& x, const double& y, std::vector<double> xs, std::vector<double> ys) {
  sortVertices(xs, ys);
  const std::size_t n = xs.size();
  std::vector<double> sx(2), sy(2);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    sx[0] = xs[i];
    sx[1] = xs[j];
    sy[0] = ys[i];
    sy[1] = ys[j];
    if (isOnSegment(x, y, sx, sy)) return true;
  }
  return false;
}

double mvGeometry::computeIntersectionArea(std::vector<double> x_a, std::vector<double> y_a, std::vector<double> x_b,
                                           std::vector<double> y_b) {
  sortVertices(x_a, y_a);
  sortVertices(x_b, y_b);
  std::vector<double> px, py;
  for (std::size_t i = 0; i < x_a.size(); ++i) {
    if (isInsidePolygon(x_a[i], y_a[i], x_b, y_b, 0.0)) {
      px.push_back(x_a[i]);
      py.push_back(y_a[i]);
    }
  }
  for (std::size_t i = 0; i < x_b.size(); ++i) {
    if (isInsidePolygon(x_b[i], y_b[i], x_a, y_a, 0.0)) {
      px.push_back(x_b[i]);
      py.push_back(y_b[i]);
    }
  }
  const std::size_t na = x_a.size(), nb = x_b.size();
  std::vector<double> sax(2), say(2), sbx(2), sby(2), crossing(2);
  for (std::size_t i = 0; i < na; ++i) {
    const std::size_t i1 = (i + 1) % na;
    sax[0] = x_a[i];
    sax[1] = x_a[i1];
    say[0] = y_a[i];
    say[1] = y_a[i1];
    for (std::size_t k = 0; k < nb; ++k) {
      const std::size_t k1 = (k + 1) % nb;
      sbx[0] = x_b[k];
      sbx[1] = x_b[k1];
      sby[0] = y_b[k];
      sby[1] = y_b[k1];
      crossing[0] = 0.0;
      crossing[1] = 0.0;
      if (segmentsIntersection(sax, say, sbx, sby, crossing)) appendNew(px, py, crossing[0], crossing[1]);
    }
  }
  sortVertices(px, py);
  return shoelaceArea(px, py);
}

double mvGeometry::lenghtSegmentInPolygon(std::vector<double> xs, std::vector<double> ys,
                                          const std::vector<double>& segment_x, const std::vector<double>& segment_y) {
  std::vector<double> px = {segment_x[0], segment_x[1]};
  std::vector<double> py = {segment_y[0], segment_y[1]};
  sortVertices(xs, ys);
  const std::size_t n = xs.size();
  std::vector<double> sx(2), sy(2), crossing(2);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    sx[0] = xs[i];
    sx[1] = xs[j];
    sy[0] = ys[i];
    sy[1] = ys[j];
    if (segmentsIntersection(sx, sy, segment_x, segment_y, crossing)) appendNew(px, py, crossing[0], crossing[1]);
  }
  std::vector<double> keys = segment_x[0] == segment_x[1] ? py : px;
  sortByKey(px, py, keys);

  bool first_inside;
  if (isOnPolygonContour(px[0], py[0], xs, ys)) {
    const double mx = (px[0] + px[1]) * 0.5, my = (py[0] + py[1]) * 0.5;
    first_inside = isInsidePolygon(mx, my, xs, ys, 0.0) || isOnPolygonContour(mx, my, xs, ys);
  } else {
    first_inside = isInsidePolygon(px[0], py[0], xs, ys, 0.0);
  }
  double length = 0.0;
  for (std::size_t k = first_inside ? 0 : 1; k + 1 < px.size(); k += 2) {
    const double dx = px[k + 1] - px[k], dy = py[k + 1] - py[k];
    length += std::sqrt(dx * dx + dy * dy);
  }
  return length;
}

// ---- Measures on rings taken in their own vertex order ----

namespace {

// Sign of the turn a -> b -> c: +1 left, -1 right, 0 collinear.
int turn(double ax, double ay, double bx, double by, double cx, double cy) {
  const double d = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return (d > 0.0) - (d < 0.0);
}

// For a point known to be collinear with segment a-b: whether it lies within the segment's box.
bool withinBox(double ax, double ay, double bx, double by, double px, double py) {
  return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py && py <= std::max(ay, by);
}

// Closed segments p1-p2 and q1-q2 share at least one point.
bool segmentsTouch(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y, double q2x, double q2y) {
  const int d1 = turn(q1x, q1y, q2x, q2y, p1x, p1y);
  const int d2 = turn(q1x, q1y, q2x, q2y, p2x, p2y);
  const int d3 = turn(p1x, p1y, p2x, p2y, q1x, q1y);
  const int d4 = turn(p1x, p1y, p2x, p2y, q2x, q2y);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && withinBox(q1x, q1y, q2x, q2y, p1x, p1y)) || (d2 == 0 && withinBox(q1x, q1y, q2x, q2y, p2x, p2y)) ||
         (d3 == 0 && withinBox(p1x, p1y, p2x, p2y, q1x, q1y)) || (d4 == 0 && withinBox(p1x, p1y, p2x, p2y, q2x, q2y));
}

}  // namespace

double mvGeometry::ringSignedArea(const double* xs, const double* ys, std::size_t n) {
  if (n < 3) return 0.0;
  // About the first vertex: map coordinates (millions of metres) would otherwise cost the
  // products most of their digits.
  const double ox = xs[0], oy = ys[0];
  double sum = 0.0;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) sum += (xs[j] - ox) * (ys[i] - oy) - (xs[i] - ox) * (ys[j] - oy);
  return 0.5 * sum;
}

double mvGeometry::ringAreaInConvex(const double* ring_x, const double* ring_y, std::size_t n, const double* convex_x,
                                    const double* convex_y, std::size_t m, RingScratch& scratch) {
  if (n < 3 || m < 3) return 0.0;
  // Inside is the left of each side for a counter-clockwise convex polygon, the right otherwise.
  const double s = ringSignedArea(convex_x, convex_y, m) < 0.0 ? -1.0 : 1.0;
  std::vector<double>* in_x = &scratch.ax;
  std::vector<double>* in_y = &scratch.ay;
  std::vector<double>* out_x = &scratch.bx;
  std::vector<double>* out_y = &scratch.by;
  in_x->assign(ring_x, ring_x + n);
  in_y->assign(ring_y, ring_y + n);
  for (std::size_t k = 0; k < m && !in_x->empty(); ++k) {
    const std::size_t k1 = k + 1 == m ? 0 : k + 1;
    const double cx = convex_x[k], cy = convex_y[k];
    const double ex = convex_x[k1] - cx, ey = convex_y[k1] - cy;
    out_x->clear();
    out_y->clear();
    const std::size_t cnt = in_x->size();
    double px = (*in_x)[cnt - 1], py = (*in_y)[cnt - 1];
    double dp = s * (ex * (py - cy) - ey * (px - cx));
    for (std::size_t i = 0; i < cnt; ++i) {
      const double qx = (*in_x)[i], qy = (*in_y)[i];
      const double dq = s * (ex * (qy - cy) - ey * (qx - cx));
      // A crossing is added only where the side passes strictly from one half-plane to the
      // other; an end on the line is itself the crossing point.
      if ((dp < 0.0 && dq > 0.0) || (dp > 0.0 && dq < 0.0)) {
        const double t = dp / (dp - dq);
        out_x->push_back(px + t * (qx - px));
        out_y->push_back(py + t * (qy - py));
      }
      if (dq >= 0.0) {
        out_x->push_back(qx);
        out_y->push_back(qy);
      }
      px = qx;
      py = qy;
      dp = dq;
    }
    std::swap(in_x, out_x);
    std::swap(in_y, out_y);
  }
  return std::fabs(ringSignedArea(in_x->data(), in_y->data(), in_x->size()));
}

bool mvGeometry::ringContains(const double* xs, const double* ys, std::size_t n, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = n == 0 ? 0 : n - 1; i < n; j = i++) {
    if ((ys[i] > y) != (ys[j] > y)) {
      const double xc = (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i];
      if (x < xc) inside = !inside;
    }
  }
  return inside;
}

double mvGeometry::ringSegmentLength(const double* ring_x, const double* ring_y, std::size_t n, double x0, double y0,
                                     double x1, double y1, RingScratch& scratch) {
  scratch.bx.clear();
  scratch.by.clear();
  ringSegmentStretches(ring_x, ring_y, n, x0, y0, x1, y1, scratch, scratch.bx, scratch.by);
  double inside_t = 0.0;
  for (std::size_t k = 0; k < scratch.bx.size(); ++k) inside_t += scratch.by[k] - scratch.bx[k];
  return inside_t * std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

void mvGeometry::ringSegmentStretches(const double* ring_x, const double* ring_y, std::size_t n, double x0, double y0,
                                      double x1, double y1, RingScratch& scratch, std::vector<double>& out_lo,
                                      std::vector<double>& out_hi) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  if (n < 3 || len2 == 0.0) return;
  // Parameters along the segment where it meets the ring, and the stretches lying along a side.
  std::vector<double>& t = scratch.t;
  std::vector<double>& lo = scratch.ax;
  std::vector<double>& hi = scratch.ay;
  t.clear();
  lo.clear();
  hi.clear();
  t.push_back(0.0);
  t.push_back(1.0);
  // A side runs along the segment when the ends of the shorter of the two lie within `near` of
  // the longer one's line: 1e-9 of the longer length, and at least a few units of the last digit
  // of the coordinates. Map coordinates (millions of metres) keep about a nanometre; an exact
  // test would leave a wall that an edge follows to rounding.
  const double len = std::sqrt(len2);
  const double magnitude = std::max(std::max(std::fabs(x0), std::fabs(y0)), std::max(std::fabs(x1), std::fabs(y1)));
  const double near_floor = 32.0 * std::numeric_limits<double>::epsilon() * magnitude;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double ax = ring_x[j], ay = ring_y[j], bx = ring_x[i], by = ring_y[i];
    const double ex = bx - ax, ey = by - ay;
    const double wx = ax - x0, wy = ay - y0;
    const double denom = dx * ey - dy * ex;
    const double cross_a = dx * wy - dy * wx, cross_b = dx * (by - y0) - dy * (bx - x0);
    const double side2 = ex * ex + ey * ey;
    const double side = std::sqrt(side2);
    const double near = 1e-9 * std::max(len, side) + near_floor;
    bool along;
    if (side2 > len2) {
      // The segment's ends against the side's line.
      along = std::fabs(ex * (-wy) - ey * (-wx)) <= near * side &&
              std::fabs(ex * (y1 - ay) - ey * (x1 - ax)) <= near * side;
    } else {
      along = std::fabs(cross_a) <= near * len && std::fabs(cross_b) <= near * len;
    }
    if (along) {
      double ta = (wx * dx + wy * dy) / len2;
      double tb = ((bx - x0) * dx + (by - y0) * dy) / len2;
      if (ta > tb) std::swap(ta, tb);
      const double a = std::max(0.0, ta), b = std::min(1.0, tb);
      if (a < b) {
        t.push_back(a);
        t.push_back(b);
        lo.push_back(a);
        hi.push_back(b);
      }
      continue;
    }
    // A vertex on the segment is where the segment may pass in or out of the ring; the crossings
    // of its two sides, computed apart, can both round past it.
    if (std::fabs(cross_b) <= near * len) {
      const double tb = ((bx - x0) * dx + (by - y0) * dy) / len2;
      if (tb > 0.0 && tb < 1.0) t.push_back(tb);
    }
    if (denom == 0.0) continue;  // parallel and apart
    const double tc = (wx * ey - wy * ex) / denom;
    const double uc = (wx * dy - wy * dx) / denom;
    if (tc >= 0.0 && tc <= 1.0 && uc >= 0.0 && uc <= 1.0) t.push_back(tc);
  }
  std::sort(t.begin(), t.end());
  // Consecutive inside pieces join into one stretch.
  bool open = false;
  for (std::size_t k = 0; k + 1 < t.size(); ++k) {
    const double ta = t[k], tb = t[k + 1];
    if (!(tb > ta)) continue;
    const double tm = 0.5 * (ta + tb);
    bool inside = false;
    for (std::size_t o = 0; o < lo.size() && !inside; ++o) inside = lo[o] <= tm && tm <= hi[o];
    if (!inside) inside = ringContains(ring_x, ring_y, n, x0 + tm * dx, y0 + tm * dy);
    if (inside && open) {
      out_hi.back() = tb;
    } else if (inside) {
      out_lo.push_back(ta);
      out_hi.push_back(tb);
    }
    open = inside;
  }
}

namespace {

// The ring passes through the point (px, py), coming from direction a and leaving towards b
// (directions from the point), at its vertex `vertex` or (vertex -1) along a side. Two passes
// cross when the directions of one lie strictly on both sides of the other. Passes that share a
// direction run along each other from there: run the same way, the ring covers that stretch
// twice over (it crosses itself); run opposite ways (the two sides of a slit), they only touch
// unless they change sides along the way.
struct Pass {
  double ax, ay, bx, by;
  std::ptrdiff_t vertex;
};

bool sameDirection(double ux, double uy, double vx, double vy) {
  return ux * vy - uy * vx == 0.0 && ux * vx + uy * vy > 0.0;
}

// Angle of v counter-clockwise from u, in [0, 2 pi).
double angleFrom(double ux, double uy, double vx, double vy) {
  double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (a < 0.0) a += 2.0 * pi;
  return a;
}

enum class PassMeeting { touch, cross, p_leaves_along_q, q_leaves_along_p };

PassMeeting meet(const Pass& p, const Pass& q) {
  if (sameDirection(p.ax, p.ay, q.ax, q.ay) || sameDirection(p.bx, p.by, q.bx, q.by)) return PassMeeting::cross;
  if (sameDirection(p.bx, p.by, q.ax, q.ay)) return PassMeeting::p_leaves_along_q;
  if (sameDirection(p.ax, p.ay, q.bx, q.by)) return PassMeeting::q_leaves_along_p;
  // The arc from p's first direction counter-clockwise to its second: q crosses when exactly one
  // of its directions lies inside it.
  const double arc = angleFrom(p.ax, p.ay, p.bx, p.by);
  const bool a_in = angleFrom(p.ax, p.ay, q.ax, q.ay) < arc;
  const bool b_in = angleFrom(p.ax, p.ay, q.bx, q.by) < arc;
  return a_in != b_in ? PassMeeting::cross : PassMeeting::touch;
}

// Vertex passes p (leaving along a side) and q (coming back along the same side, the other way)
// whose sides end at one point Q: the ring crosses itself along the side when p lies on one
// side of q at this end and on the other side at Q. (Longer shared stretches are not followed.)
bool crossesAlongSide(const double* xs, const double* ys, std::size_t n, const Pass& p, const Pass& q) {
  if (p.vertex < 0 || q.vertex < 0) return false;
  const std::size_t i = static_cast<std::size_t>(p.vertex), k = static_cast<std::size_t>(q.vertex);
  const std::size_t i1 = i + 1 == n ? 0 : i + 1, k0 = k == 0 ? n - 1 : k - 1;
  if (xs[i1] != xs[k0] || ys[i1] != ys[k0]) return false;
  const std::size_t i2 = i1 + 1 == n ? 0 : i1 + 1, km = k0 == 0 ? n - 1 : k0 - 1;
  const double qx = xs[i1], qy = ys[i1];
  const double dx = p.bx, dy = p.by;  // from this end towards Q
  const double here_p = angleFrom(dx, dy, p.ax, p.ay), here_q = angleFrom(dx, dy, q.bx, q.by);
  const double there_p = angleFrom(-dx, -dy, xs[i2] - qx, ys[i2] - qy);
  const double there_q = angleFrom(-dx, -dy, xs[km] - qx, ys[km] - qy);
  if (here_p == here_q || there_p == there_q) return false;
  // Seen along the side, the pass nearer counter-clockwise runs on its left; at Q the left is
  // the other side.
  return (here_p < here_q) == (there_p < there_q);
}

// Whether the ring crosses itself at its vertex v, where it touches other sides: every pass of
// the ring through that point (at a vertex there, or along a side through it) against every other.
bool crossesAtVertex(const double* xs, const double* ys, std::size_t n, std::size_t v, std::vector<Pass>& passes) {
  const double px = xs[v], py = ys[v];
  passes.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t prev = i == 0 ? n - 1 : i - 1, next = i + 1 == n ? 0 : i + 1;
    if (xs[i] == px && ys[i] == py) {
      passes.push_back({xs[prev] - px, ys[prev] - py, xs[next] - px, ys[next] - py, static_cast<std::ptrdiff_t>(i)});
      continue;
    }
    // Side i -> next through the point, the point not one of its ends.
    if (xs[next] == px && ys[next] == py) continue;
    if (turn(xs[i], ys[i], xs[next], ys[next], px, py) != 0) continue;
    if (!withinBox(xs[i], ys[i], xs[next], ys[next], px, py)) continue;
    passes.push_back({xs[i] - px, ys[i] - py, xs[next] - px, ys[next] - py, -1});
  }
  for (std::size_t a = 0; a < passes.size(); ++a)
    for (std::size_t b = a + 1; b < passes.size(); ++b) {
      switch (meet(passes[a], passes[b])) {
        case PassMeeting::cross:
          return true;
        case PassMeeting::p_leaves_along_q:
          if (crossesAlongSide(xs, ys, n, passes[a], passes[b])) return true;
          break;
        case PassMeeting::q_leaves_along_p:
          if (crossesAlongSide(xs, ys, n, passes[b], passes[a])) return true;
          break;
        case PassMeeting::touch:
          break;
      }
    }
  return false;
}

}  // namespace

bool mvGeometry::ringSelfCrosses(const double* xs, const double* ys, std::size_t n) {
  if (n < 3) return false;
  // Vertices where the ring touches itself; each is examined once all sides are seen.
  std::vector<unsigned char> touching(n, 0);
  bool touches = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t i1 = i + 1 == n ? 0 : i + 1;
    const double ax = xs[i], ay = ys[i], bx = xs[i1], by = ys[i1];
    if (ax == bx && ay == by) return true;  // a side of no length
    const double minx = std::min(ax, bx), maxx = std::max(ax, bx), miny = std::min(ay, by), maxy = std::max(ay, by);
    for (std::size_t j = i + 1; j < n; ++j) {
      const std::size_t j1 = j + 1 == n ? 0 : j + 1;
      const double cx = xs[j], cy = ys[j], dx = xs[j1], dy = ys[j1];
      if (std::max(cx, dx) < minx || std::min(cx, dx) > maxx || std::max(cy, dy) < miny || std::min(cy, dy) > maxy)
        continue;
      if (j == i1 || j1 == i) {
        // Neighbouring sides share one vertex; they fold onto each other when the other two ends
        // lie on the same ray from it.
        const bool shared_is_b = j == i1;
        const double sx = shared_is_b ? bx : ax, sy = shared_is_b ? by : ay;
        const double px = shared_is_b ? ax : bx, py = shared_is_b ? ay : by;
        const double qx = shared_is_b ? dx : cx, qy = shared_is_b ? dy : cy;
        const double ux = px - sx, uy = py - sy, vx = qx - sx, vy = qy - sy;
        if (ux * vy - uy * vx == 0.0 && ux * vx + uy * vy > 0.0) return true;
        continue;
      }
      if (!segmentsTouch(ax, ay, bx, by, cx, cy, dx, dy)) continue;
      const int d1 = turn(cx, cy, dx, dy, ax, ay), d2 = turn(cx, cy, dx, dy, bx, by);
      const int d3 = turn(ax, ay, bx, by, cx, cy), d4 = turn(ax, ay, bx, by, dx, dy);
      if (d1 * d2 < 0 && d3 * d4 < 0) return true;  // the sides cross between their ends
      // Otherwise an end of one side lies on the other (a courtyard's slit, two loops meeting
      // at a corner): whether the ring crosses there is decided at that vertex.
      if (d1 == 0 && withinBox(cx, cy, dx, dy, ax, ay)) touching[i] = 1;
      if (d2 == 0 && withinBox(cx, cy, dx, dy, bx, by)) touching[i1] = 1;
      if (d3 == 0 && withinBox(ax, ay, bx, by, cx, cy)) touching[j] = 1;
      if (d4 == 0 && withinBox(ax, ay, bx, by, dx, dy)) touching[j1] = 1;
      touches = true;
    }
  }
  if (!touches) return false;
  std::vector<Pass> passes;
  for (std::size_t v = 0; v < n; ++v)
    if (touching[v] && crossesAtVertex(xs, ys, n, v, passes)) return true;
  return false;
}
