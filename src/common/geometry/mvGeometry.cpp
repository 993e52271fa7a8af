#include "common/geometry/mvGeometry.h"

#include <algorithm>
#include <cmath>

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
