// Cells that cover part of another cell. Each cell is cut into convex pieces (a quadrilateral with
// a reflex corner into two triangles), and two pieces overlap unless a side of one has the whole
// other piece on its outer side (within the tolerance): for convex shapes that is exact.
//
// Which pairs are compared. Comparing every pair of cells whose boxes overlap costs, for thin
// cells lying askew, as many comparisons per cell as the cells' aspect ratio (a box of 70 m x 70 m
// around a cell of 100 m x 0.1 m at 45 degrees holds a thousand of its neighbours). The search
// follows the mesh instead. Call a side of a cell "shared" when exactly one other cell has it, in
// the opposite direction (so on its other side), and both cells are plain (counter-clockwise,
// convex or with one reflex corner, without any three nodes in a line, in exact arithmetic). Take
// two plain cells whose insides meet, a point inside both, and a straight path from it out of the
// mesh: where the path leaves one of the cells through a shared side, the cell beyond that side
// meets the other cell too, so the pair moves on by one neighbour (or both cells move on, where
// their sides lie on one line). The path leaves the mesh at last, so the chain of pairs ends at a
// pair where it leaves a cell through a side that is not shared while inside the other cell, or at
// two neighbours that overlap (possible only where one has a reflex corner). So every overlapping
// pair of plain cells is reached from those few starts by stepping over shared sides, through
// pairs whose insides meet: the starts need boxes only around the sides that are not shared (the
// mesh's boundary), and the steps stay among the overlapping pairs, none in a mesh that is right.
// Whether two insides meet is decided in exact arithmetic, so that no step is lost to round-off;
// a pair the tolerance takes as overlapping always has insides that meet, so every such pair is
// among those reached. Cells that are not plain (sides that cross, a reflex corner within the
// tolerance) are compared with every cell whose box overlaps theirs.
//
// Boxes: only cells whose boxes come near a side or cell looked up are binned (a coarse grid of
// what is looked up picks them), a thin cell lying askew in a frame turned along it, where its box
// is about the cell itself; each size class of boxes (widths and heights within a factor of two)
// has its own grid of bins, so that a few large cells among many small ones cost little, and thin
// boxes lie in bins as thin.

#include "common/geometry/mvCellOverlap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace mvCellOverlap {
namespace {

// A cover thinner than this share of the smaller cell's size is round-off, or a node placed on a
// side by a mesh generator.
constexpr double relative = 1e-6;
// Shapes other than the reflex corner (0..3) of a quadrilateral.
constexpr std::uint8_t convex = 4;
constexpr std::uint8_t crossing = 5;
constexpr int max_levels = 64;
constexpr std::uint32_t no_cell = 0xFFFFFFFFu;

struct Pt {
  double x, y;
};

int ringOf(const Cells& m, std::uint32_t c, Pt* p) {
  const std::uint32_t* r = m.rings + 4 * static_cast<std::size_t>(c);
  const int n = r[3] == no_node ? 3 : 4;
  for (int i = 0; i < n; ++i) p[i] = {m.x[r[i]], m.y[r[i]]};
  return n;
}

double sizeOf(const Pt* p, int n) {
  double x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, p[i].x);
    x1 = std::max(x1, p[i].x);
    y0 = std::min(y0, p[i].y);
    y1 = std::max(y1, p[i].y);
  }
  return std::max(x1 - x0, y1 - y0);
}

// How far v lies left of the line from p to q, times the length of pq.
double cross(const Pt& p, const Pt& q, const Pt& v) { return (q.x - p.x) * (v.y - p.y) - (q.y - p.y) * (v.x - p.x); }

// v lies left of the line from p to q by more than d.
bool leftBeyond(const Pt& p, const Pt& q, const Pt& v, double d) {
  const double c = cross(p, q, v);
  const double ux = q.x - p.x, uy = q.y - p.y;
  return c > 0.0 && c * c > d * d * (ux * ux + uy * uy);
}

// Exact arithmetic on doubles: a sum or a product as its rounded value and the rounding error.
void twoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bv = s - a, av = s - bv;
  e = (a - av) + (b - bv);
}

void twoProduct(double a, double b, double& p, double& e) {
  p = a * b;
  e = std::fma(a, b, -p);
}

// The sign of cross(p, q, v) as exact arithmetic gives it.
int exactSide(const Pt& p, const Pt& q, const Pt& v) {
  double f[4][2];  // q.x - p.x, v.y - p.y, q.y - p.y, v.x - p.x, each as value and error
  twoSum(q.x, -p.x, f[0][0], f[0][1]);
  twoSum(v.y, -p.y, f[1][0], f[1][1]);
  twoSum(q.y, -p.y, f[2][0], f[2][1]);
  twoSum(v.x, -p.x, f[3][0], f[3][1]);
  // the sixteen exact terms of f0 f1 - f2 f3, summed into an expansion without overlap (the
  // largest part last, which carries the sign)
  double parts[32];
  int count = 0;
  auto add = [&](double t) {
    if (t == 0.0) return;  // most terms where the differences are exact
    int k = 0;
    for (int i = 0; i < count; ++i) {
      double s, e;
      twoSum(t, parts[i], s, e);
      if (e != 0.0) parts[k++] = e;
      t = s;
    }
    parts[k++] = t;
    count = k;
  };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double pr, er;
      twoProduct(f[0][i], f[1][j], pr, er);
      add(pr);
      add(er);
      twoProduct(-f[2][i], f[3][j], pr, er);
      add(pr);
      add(er);
    }
  for (int i = count - 1; i >= 0; --i)
    if (parts[i] != 0.0) return parts[i] > 0.0 ? 1 : -1;
  return 0;
}

// The sign of cross(p, q, v), from the rounded value where its error bound allows.
int side(const Pt& p, const Pt& q, const Pt& v) {
  const double l = (q.x - p.x) * (v.y - p.y), r = (q.y - p.y) * (v.x - p.x);
  const double c = l - r;
  const double bound = 4e-16 * (std::fabs(l) + std::fabs(r));
  if (c > bound) return 1;
  if (-c > bound) return -1;
  // both products zero: a difference of coordinates is zero (a product of two differences below
  // 1e-154 is no mesh's)
  if (bound == 0.0) return 0;
  return exactSide(p, q, v);
}

// convex, crossing (a quadrilateral whose sides cross), or the reflex corner of a quadrilateral.
std::uint8_t shapeOf(const Pt* p, int n, double d) {
  if (n == 3) return convex;
  int reflex = 0, count = 0;
  for (int k = 0; k < 4; ++k) {
    const Pt& prev = p[(k + 3) % 4];
    const Pt& next = p[(k + 1) % 4];
    // next lies right of the line from prev through p[k] by more than d
    if (leftBeyond(p[k], prev, next, d)) {
      reflex = k;
      ++count;
    }
  }
  if (count == 0) return convex;
  return count == 1 ? static_cast<std::uint8_t>(reflex) : crossing;
}

// A cell is plain when, in exact arithmetic, it turns counter-clockwise at every node, or at all
// but one (a simple quadrilateral with a reflex corner), and the shape taken within the tolerance
// is that one.
bool plain(const Pt* p, int n, std::uint8_t shape) {
  int right = 0, at = 0;
  for (int k = 0; k < n; ++k) {
    const int s = side(p[(k + n - 1) % n], p[k], p[(k + 1) % n]);
    if (s == 0) return false;
    if (s < 0) {
      ++right;
      at = k;
    }
  }
  if (right == 0) return shape == convex;
  return n == 4 && right == 1 && shape == at;
}

struct Pieces {
  int count;
  int size[2];
  Pt p[2][4];
};

void piecesOf(const Pt* p, int n, std::uint8_t shape, Pieces& out) {
  if (shape >= convex) {
    out.count = 1;
    out.size[0] = n;
    std::copy(p, p + n, out.p[0]);
    return;
  }
  const int r = shape;
  out.count = 2;
  out.size[0] = out.size[1] = 3;
  out.p[0][0] = p[r];
  out.p[0][1] = p[(r + 1) % 4];
  out.p[0][2] = p[(r + 2) % 4];
  out.p[1][0] = p[(r + 2) % 4];
  out.p[1][1] = p[(r + 3) % 4];
  out.p[1][2] = p[r];
}

// Some side of convex piece a has all of piece b on its outer side or within d of its line.
bool separates(const Pt* a, int na, const Pt* b, int nb, double d) {
  for (int i = 0; i < na; ++i) {
    const Pt& p = a[i];
    const Pt& q = a[(i + 1) % na];
    int k = 0;
    while (k < nb && !leftBeyond(p, q, b[k], d)) ++k;
    if (k == nb) return true;
  }
  return false;
}

bool overlap(const Pieces& a, const Pieces& b, double d) {
  for (int i = 0; i < a.count; ++i)
    for (int j = 0; j < b.count; ++j)
      if (!separates(a.p[i], a.size[i], b.p[j], b.size[j], d) && !separates(b.p[j], b.size[j], a.p[i], a.size[i], d))
        return true;
  return false;
}

// The same with no tolerance, in exact arithmetic: whether the insides meet.
bool separatesExactly(const Pt* a, int na, const Pt* b, int nb) {
  for (int i = 0; i < na; ++i) {
    const Pt& p = a[i];
    const Pt& q = a[(i + 1) % na];
    int k = 0;
    while (k < nb && side(p, q, b[k]) <= 0) ++k;
    if (k == nb) return true;
  }
  return false;
}

bool insidesMeet(const Pieces& a, const Pieces& b) {
  for (int i = 0; i < a.count; ++i)
    for (int j = 0; j < b.count; ++j)
      if (!separatesExactly(a.p[i], a.size[i], b.p[j], b.size[j]) &&
          !separatesExactly(b.p[j], b.size[j], a.p[i], a.size[i]))
        return true;
  return false;
}

// Whether the side pq may meet piece c: false only where a side of c has p and q surely on its
// outer side, or the line of pq surely has all of c on one side.
bool sideMayMeet(const Pt& p, const Pt& q, const Pt* c, int n) {
  for (int i = 0; i < n; ++i) {
    const Pt& a = c[i];
    const Pt& b = c[(i + 1) % n];
    if (side(a, b, p) < 0 && side(a, b, q) < 0) return false;
  }
  int left = 0, right = 0;
  for (int i = 0; i < n; ++i) {
    const int s = side(p, q, c[i]);
    left += s > 0;
    right += s < 0;
  }
  return left != n && right != n;
}

// v lies inside a piece of the cell, farther than d from its sides.
bool inside(const Pieces& c, const Pt& v, double d) {
  for (int i = 0; i < c.count; ++i) {
    int k = 0;
    while (k < c.size[i] && leftBeyond(c.p[i][k], c.p[i][(k + 1) % c.size[i]], v, d)) ++k;
    if (k == c.size[i]) return true;
  }
  return false;
}

// Sides pq and rs cross, each end farther than d from the other side's line.
bool cross(const Pt& p, const Pt& q, const Pt& r, const Pt& s, double d) {
  auto apart = [d](const Pt& a, const Pt& b, const Pt& u, const Pt& v) {
    return (leftBeyond(a, b, u, d) && leftBeyond(b, a, v, d)) || (leftBeyond(b, a, u, d) && leftBeyond(a, b, v, d));
  };
  return apart(p, q, r, s) && apart(r, s, p, q);
}

struct Cell {
  Pt p[4];
  int n;
  double size;
  Pieces pieces;
};

void load(const Cells& m, const std::vector<std::uint8_t>& shape, std::uint32_t c, Cell& out) {
  out.n = ringOf(m, c, out.p);
  out.size = sizeOf(out.p, out.n);
  piecesOf(out.p, out.n, shape[c], out.pieces);
}

double tolerance(const Cells& m, double size_a, double size_b) {
  return std::max(m.resolution, relative * std::min(size_a, size_b));
}

// What two overlapping cells show of it, for the message.
Finding classify(const Cells& m, const std::vector<std::uint8_t>& shape, std::uint32_t a, std::uint32_t b) {
  Finding f{a, b, Kind::covers};
  if (a == b) {
    f.kind = Kind::self_crossing;
    return f;
  }
  Cell ca, cb;
  load(m, shape, a, ca);
  load(m, shape, b, cb);
  const double d = tolerance(m, ca.size, cb.size);
  if (ca.n == cb.n) {
    int matched = 0;
    for (int i = 0; i < cb.n; ++i)
      for (int k = 0; k < ca.n; ++k)
        if (std::fabs(ca.p[k].x - cb.p[i].x) <= d && std::fabs(ca.p[k].y - cb.p[i].y) <= d) {
          ++matched;
          break;
        }
    if (matched == cb.n) {
      f.kind = Kind::drawn_twice;
      return f;
    }
  }
  for (int i = 0; i < cb.n; ++i)
    if (inside(ca.pieces, cb.p[i], d)) {
      f.kind = Kind::node_inside;
      f.pos_b = static_cast<std::uint8_t>(i);
      return f;
    }
  for (int i = 0; i < ca.n; ++i)
    if (inside(cb.pieces, ca.p[i], d)) {
      f.kind = Kind::node_inside;
      f.pos_a = static_cast<std::uint8_t>(i);
      f.of_a = true;
      return f;
    }
  for (int i = 0; i < ca.n; ++i)
    for (int k = 0; k < cb.n; ++k)
      if (cross(ca.p[i], ca.p[(i + 1) % ca.n], cb.p[k], cb.p[(k + 1) % cb.n], d)) {
        f.kind = Kind::sides_cross;
        f.pos_a = static_cast<std::uint8_t>(i);
        f.pos_b = static_cast<std::uint8_t>(k);
        return f;
      }
  return f;
}

// A box, the cell it belongs to, and its size class.
struct Slot {
  double x0, y0, x1, y1;
  std::uint32_t cell;
  std::uint16_t level;
};

Slot boxOf(const Cells& m, std::uint32_t c) {
  Pt p[4];
  const int k = ringOf(m, c, p);
  Slot s{p[0].x, p[0].y, p[0].x, p[0].y, c, 0};
  for (int i = 1; i < k; ++i) {
    s.x0 = std::min(s.x0, p[i].x);
    s.x1 = std::max(s.x1, p[i].x);
    s.y0 = std::min(s.y0, p[i].y);
    s.y1 = std::max(s.y1, p[i].y);
  }
  return s;
}

struct Level {
  std::size_t cells = 0;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;  // the boxes' lower-left corners
  double reach_x = 0.0, reach_y = 0.0;                                               // the widest and the tallest box
  double bin_x = 0.0, bin_y = 0.0;
  std::int64_t nx = 0, ny = 0;
  std::size_t base = 0;  // its first bin in the shared offsets
};

// Boxes of cells, each size class (widths within a factor of two, and heights) on a grid of its
// own over the boxes' lower-left corners, of bins as wide and as tall as half its widest and
// tallest box: a box's overlapping neighbours then lie in few bins, thin boxes included.
class Boxes {
 public:
  // The given boxes, their classes set.
  Boxes(std::vector<Slot>& boxes) : levels(max_levels * max_levels), slots(boxes.size()) {
    const std::size_t n = boxes.size();
    // the narrowest side of a box (and not below the round-off of the extent)
    double smallest = std::numeric_limits<double>::infinity(), x0 = smallest, x1 = -x0, y0 = x0, y1 = -x0;
    for (const Slot& s : boxes) {
      const double narrow = std::min(s.x1 - s.x0, s.y1 - s.y0);
      if (narrow > 0.0) smallest = std::min(smallest, narrow);
      x0 = std::min(x0, s.x0);
      x1 = std::max(x1, s.x1);
      y0 = std::min(y0, s.y0);
      y1 = std::max(y1, s.y1);
    }
    if (!(smallest < std::numeric_limits<double>::infinity())) smallest = 1.0;
    smallest = std::max({smallest, std::ldexp(std::max(x1 - x0, y1 - y0), -40), std::numeric_limits<double>::min()});
    // Size classes: a box of class (Lx, Ly) is no wider than smallest * 2^Lx, no taller than
    // smallest * 2^Ly.
    auto classOf = [smallest](double size) {
      int e = 0;
      const double ratio = size / smallest;
      if (ratio > 1.0) std::frexp(ratio, &e);
      return std::min(e, max_levels - 1);
    };
    for (std::size_t c = 0; c < n; ++c) {
      Slot& s = boxes[c];
      const int l = classOf(s.x1 - s.x0) * max_levels + classOf(s.y1 - s.y0);
      s.level = static_cast<std::uint16_t>(l);
      Level& lv = levels[l];
      if (lv.cells++ == 0) used.push_back(l);
      lv.x0 = std::min(lv.x0, s.x0);
      lv.x1 = std::max(lv.x1, s.x0);
      lv.y0 = std::min(lv.y0, s.y0);
      lv.y1 = std::max(lv.y1, s.y0);
      lv.reach_x = std::max(lv.reach_x, s.x1 - s.x0);
      lv.reach_y = std::max(lv.reach_y, s.y1 - s.y0);
    }
    std::sort(used.begin(), used.end());
    // Each class's grid over its boxes' lower-left corners, coarser where its boxes lie scattered
    // over a large area.
    std::size_t bins = 0;
    for (const int l : used) {
      Level& lv = levels[l];
      lv.bin_x = std::max(0.5 * lv.reach_x, smallest);
      lv.bin_y = std::max(0.5 * lv.reach_y, smallest);
      const double cap = 4.0 * static_cast<double>(lv.cells) + 1024.0;
      double nx, ny;
      for (;;) {
        nx = std::floor((lv.x1 - lv.x0) / lv.bin_x) + 1.0;
        ny = std::floor((lv.y1 - lv.y0) / lv.bin_y) + 1.0;
        if (nx * ny <= cap) break;
        if (nx >= ny) lv.bin_x *= 2.0;
        if (ny >= nx) lv.bin_y *= 2.0;
      }
      lv.nx = static_cast<std::int64_t>(nx);
      lv.ny = static_cast<std::int64_t>(ny);
      lv.base = bins;
      bins += static_cast<std::size_t>(lv.nx * lv.ny);
    }
    offsets.assign(bins + 1, 0);
    std::vector<std::uint32_t> where(n);
    for (std::size_t c = 0; c < n; ++c) {
      where[c] = static_cast<std::uint32_t>(binOf(levels[boxes[c].level], boxes[c].x0, boxes[c].y0));
      ++offsets[where[c] + 1];
    }
    for (std::size_t b = 0; b < bins; ++b) offsets[b + 1] += offsets[b];
    std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::size_t c = 0; c < n; ++c) slots[fill[where[c]]++] = boxes[c];
  }

  // Calls f(slot index, slot) for every box that overlaps box s: with some area in common
  // (`open`), or with a point in common. The slots lie class by class, bin by bin.
  template <class F>
  void overlapping(const Slot& s, bool open, F&& f) const {
    for (const int l : used) {
      const Level& lv = levels[l];
      // a box of this class overlapping s has its lower-left corner less than the class's widest
      // (tallest) box to the left of (below) the box's own; a bin more for round-off
      const auto ix0 =
          std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((s.x0 - lv.reach_x - lv.x0) / lv.bin_x)) - 1);
      const auto iy0 =
          std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((s.y0 - lv.reach_y - lv.y0) / lv.bin_y)) - 1);
      const double fx1 = std::floor((s.x1 - lv.x0) / lv.bin_x), fy1 = std::floor((s.y1 - lv.y0) / lv.bin_y);
      if (fx1 < 0.0 || fy1 < 0.0) continue;
      const std::int64_t ix1 = std::min(lv.nx - 1, static_cast<std::int64_t>(fx1));
      const std::int64_t iy1 = std::min(lv.ny - 1, static_cast<std::int64_t>(fy1));
      if (ix0 > ix1 || iy0 > iy1) continue;
      for (std::int64_t iy = iy0; iy <= iy1; ++iy) {
        const std::size_t row = lv.base + static_cast<std::size_t>(iy * lv.nx);
        for (std::size_t t = offsets[row + ix0]; t < offsets[row + ix1 + 1]; ++t) {
          const Slot& o = slots[t];
          const bool meet = open ? (o.x0 < s.x1 && s.x0 < o.x1 && o.y0 < s.y1 && s.y0 < o.y1)
                                 : (o.x0 <= s.x1 && s.x0 <= o.x1 && o.y0 <= s.y1 && s.y0 <= o.y1);
          if (meet) f(t, o);
        }
      }
    }
  }

 private:
  std::size_t binOf(const Level& lv, double x, double y) const {
    const auto ix = std::min(lv.nx - 1, static_cast<std::int64_t>(std::floor((x - lv.x0) / lv.bin_x)));
    const auto iy = std::min(lv.ny - 1, static_cast<std::int64_t>(std::floor((y - lv.y0) / lv.bin_y)));
    return lv.base + static_cast<std::size_t>(iy * lv.nx + ix);
  }

  std::vector<Level> levels;
  std::vector<int> used;  // the classes with boxes, in order
  std::vector<std::uint32_t> offsets;

 public:
  std::vector<Slot> slots;  // class by class, bin by bin
};

// The `listed` smallest pairs found, by (a, b), and the count of all.
class Kept {
 public:
  explicit Kept(std::size_t listed) : listed(listed) {}
  void add(std::uint32_t a, std::uint32_t b) {
    ++count;
    if (listed == 0) return;
    const auto p = std::make_pair(std::min(a, b), std::max(a, b));
    if (heap.size() < listed) {
      heap.push_back(p);
      std::push_heap(heap.begin(), heap.end());
    } else if (p < heap.front()) {
      std::pop_heap(heap.begin(), heap.end());
      heap.back() = p;
      std::push_heap(heap.begin(), heap.end());
    }
  }
  std::size_t count = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> heap;

 private:
  std::size_t listed;
};

// What every search needs: the shapes (self-crossing cells counted), and the extent of the cells.
struct Survey {
  std::vector<std::uint8_t> shape;
  double extent;
};

Survey survey(const Cells& m, Kept& kept) {
  const std::size_t n = m.count;
  Survey s;
  s.shape.resize(n);
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (std::uint32_t c = 0; c < n; ++c) {
    Pt p[4];
    const int k = ringOf(m, c, p);
    const double size = sizeOf(p, k);
    s.shape[c] = shapeOf(p, k, tolerance(m, size, size));
    if (s.shape[c] == crossing) kept.add(c, c);
    for (int i = 0; i < k; ++i) {
      x0 = std::min(x0, p[i].x);
      x1 = std::max(x1, p[i].x);
      y0 = std::min(y0, p[i].y);
      y1 = std::max(y1, p[i].y);
    }
  }
  s.extent = std::max(x1 - x0, y1 - y0);
  return s;
}

Result finish(const Cells& m, const std::vector<std::uint8_t>& shape, Kept& kept) {
  Result result;
  result.count = kept.count;
  std::sort(kept.heap.begin(), kept.heap.end());
  for (const auto& p : kept.heap) result.first.push_back(classify(m, shape, p.first, p.second));
  return result;
}

// Every two cells whose boxes overlap, once.
void compareBoxes(const Cells& m, const std::vector<std::uint8_t>& shape, const Boxes& boxes, Kept& kept) {
  Cell cell, other;
  for (std::size_t k = 0; k < boxes.slots.size(); ++k) {
    const Slot& s = boxes.slots[k];
    bool loaded = false;
    boxes.overlapping(s, true, [&](std::size_t t, const Slot& o) {
      if (t <= k) return;
      if (!loaded) {
        load(m, shape, s.cell, cell);
        loaded = true;
      }
      load(m, shape, o.cell, other);
      if (overlap(cell.pieces, other.pieces, tolerance(m, cell.size, other.size))) kept.add(s.cell, o.cell);
    });
  }
}

std::vector<Slot> allBoxes(const Cells& m) {
  std::vector<Slot> boxes(m.count);
  for (std::uint32_t c = 0; c < m.count; ++c) boxes[c] = boxOf(m, c);
  return boxes;
}

// Where some of a few boxes lie, on a coarse grid over them: a box that meets none of them lies
// in no marked bin (one look-up, whatever its size).
class Near {
 public:
  Near(const std::vector<Slot>& boxes, std::size_t cells) {
    for (const Slot& b : boxes) {
      x0 = std::min(x0, b.x0);
      y0 = std::min(y0, b.y0);
      x1 = std::max(x1, b.x1);
      y1 = std::max(y1, b.y1);
    }
    g = static_cast<std::int64_t>(std::clamp(std::sqrt(static_cast<double>(cells) / 4.0), 1.0, 1024.0));
    sx = x1 > x0 ? static_cast<double>(g) / (x1 - x0) : 0.0;
    sy = y1 > y0 ? static_cast<double>(g) / (y1 - y0) : 0.0;
    const std::int64_t w = g + 1;
    std::vector<std::int32_t> cover(static_cast<std::size_t>(w * w), 0);
    for (const Slot& b : boxes) {
      const std::int64_t i0 = binX(b.x0), i1 = binX(b.x1) + 1, j0 = binY(b.y0), j1 = binY(b.y1) + 1;
      ++cover[j0 * w + i0];
      --cover[j0 * w + i1];
      --cover[j1 * w + i0];
      ++cover[j1 * w + i1];
    }
    // counts of covering boxes, then sums of the marked bins below and left of each corner
    for (std::int64_t j = 0; j < w; ++j)
      for (std::int64_t i = 0; i < w; ++i) {
        if (i > 0) cover[j * w + i] += cover[j * w + i - 1];
        if (j > 0) cover[j * w + i] += cover[(j - 1) * w + i];
        if (i > 0 && j > 0) cover[j * w + i] -= cover[(j - 1) * w + i - 1];
      }
    sums.assign(static_cast<std::size_t>(w * w), 0);
    for (std::int64_t j = 1; j < w; ++j)
      for (std::int64_t i = 1; i < w; ++i)
        sums[j * w + i] =
            (cover[(j - 1) * w + i - 1] > 0) + sums[(j - 1) * w + i] + sums[j * w + i - 1] - sums[(j - 1) * w + i - 1];
  }

  bool may(const Slot& b) const {
    if (b.x1 < x0 || b.x0 > x1 || b.y1 < y0 || b.y0 > y1) return false;
    const std::int64_t w = g + 1;
    const std::int64_t i0 = binX(b.x0), i1 = binX(b.x1) + 1, j0 = binY(b.y0), j1 = binY(b.y1) + 1;
    return sums[j1 * w + i1] - sums[j0 * w + i1] - sums[j1 * w + i0] + sums[j0 * w + i0] > 0;
  }

 private:
  std::int64_t binX(double x) const {
    return std::clamp(static_cast<std::int64_t>(std::floor((x - x0) * sx)), std::int64_t{0}, g - 1);
  }
  std::int64_t binY(double y) const {
    return std::clamp(static_cast<std::int64_t>(std::floor((y - y0) * sy)), std::int64_t{0}, g - 1);
  }

  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  double sx = 0.0, sy = 0.0;
  std::int64_t g = 1;
  std::vector<std::int32_t> sums;
};

// Frames turned by multiples of 90 / frames degrees: a thin cell is binned in the frame turned
// along its longest side, where its box is about the cell itself (a box of the unturned frame
// around a thin cell lying askew holds as many of its neighbours as its aspect ratio).
constexpr int frames = 16;

struct Frame {
  double c, s, x0, y0, widen;  // cosine, sine, origin, and what boxes are widened by for round-off
  Slot box(const Pt* p, int n, std::uint32_t cell) const {
    Slot b{0.0, 0.0, 0.0, 0.0, cell, 0};
    for (int i = 0; i < n; ++i) {
      const double x = p[i].x - x0, y = p[i].y - y0;
      const double u = x * c + y * s, v = y * c - x * s;
      if (i == 0 || u < b.x0) b.x0 = u;
      if (i == 0 || u > b.x1) b.x1 = u;
      if (i == 0 || v < b.y0) b.y0 = v;
      if (i == 0 || v > b.y1) b.y1 = v;
    }
    b.x0 -= widen;
    b.y0 -= widen;
    b.x1 += widen;
    b.y1 += widen;
    return b;
  }
};

// The frame of a cell: the unturned one unless the cell fills less than a quarter of its box.
int frameOf(const Pt* p, int n) {
  double twice = 0.0, x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0, longest = -1.0, angle = 0.0;
  for (int i = 0; i < n; ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % n];
    twice += (a.x - p[0].x) * (b.y - p[0].y) - (b.x - p[0].x) * (a.y - p[0].y);
    x0 = std::min(x0, a.x);
    x1 = std::max(x1, a.x);
    y0 = std::min(y0, a.y);
    y1 = std::max(y1, a.y);
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    if (length > longest) {
      longest = length;
      angle = std::atan2(dy, dx);
    }
  }
  if ((x1 - x0) * (y1 - y0) <= 2.0 * std::fabs(twice)) return 0;
  const double quarter = 0.5 * std::acos(-1.0);
  double turn = std::fmod(angle, quarter);
  if (turn < 0.0) turn += quarter;
  return static_cast<int>(std::lround(turn / quarter * frames)) % frames;
}

}  // namespace

Result findByBoxes(const Cells& m, std::size_t listed) {
  if (m.count == 0) return Result();
  Kept kept(listed);
  const Survey s = survey(m, kept);
  std::vector<Slot> all = allBoxes(m);
  const Boxes boxes(all);
  compareBoxes(m, s.shape, boxes, kept);
  return finish(m, s.shape, kept);
}

Result find(const Cells& m, std::size_t listed) {
  const std::size_t n = m.count;
  if (n == 0) return Result();
  Kept kept(listed);
  const Survey s = survey(m, kept);
  const std::vector<std::uint8_t>& shape = s.shape;
  // A pair that the tolerance takes as overlapping has insides that meet in exact arithmetic only
  // while the tolerance is far above the round-off of the coordinates.
  if (!(m.resolution > 1e-13 * s.extent)) {
    std::vector<Slot> all = allBoxes(m);
    const Boxes boxes(all);
    compareBoxes(m, shape, boxes, kept);
    return finish(m, shape, kept);
  }

  std::vector<std::uint8_t> is_plain(n);
  std::uint32_t nodes = 0;
  for (std::uint32_t c = 0; c < n; ++c) {
    Pt p[4];
    const int k = ringOf(m, c, p);
    is_plain[c] = plain(p, k, shape[c]);
    for (int i = 0; i < k; ++i) nodes = std::max(nodes, m.rings[4 * static_cast<std::size_t>(c) + i] + 1);
  }
  auto ringSize = [&](std::uint32_t c) { return m.rings[4 * static_cast<std::size_t>(c) + 3] == no_node ? 3 : 4; };
  auto node = [&](std::uint32_t c, int k) { return m.rings[4 * static_cast<std::size_t>(c) + k]; };

  // Each node's cells.
  std::vector<std::uint32_t> first(static_cast<std::size_t>(nodes) + 1, 0), at;
  for (std::uint32_t c = 0; c < n; ++c)
    for (int k = 0; k < ringSize(c); ++k) ++first[node(c, k) + 1];
  for (std::uint32_t v = 0; v < nodes; ++v) first[v + 1] += first[v];
  at.resize(first[nodes]);
  {
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (std::uint32_t c = 0; c < n; ++c)
      for (int k = 0; k < ringSize(c); ++k) at[fill[node(c, k)]++] = c;
  }

  // The cell beyond each shared side of a plain cell (no_cell where the side is not shared). Each
  // side is looked up from its cell that runs from its lower node to its higher one.
  std::vector<std::uint32_t> beyond(4 * n, no_cell);
  for (std::uint32_t a = 0; a < n; ++a) {
    if (!is_plain[a]) continue;
    const int na = ringSize(a);
    for (int k = 0; k < na; ++k) {
      const std::uint32_t u = node(a, k), v = node(a, k + 1 == na ? 0 : k + 1);
      if (u > v) continue;
      std::uint32_t found = no_cell;
      int having = 0, found_side = 0;
      for (std::uint32_t t = first[u]; t < first[u + 1]; ++t) {
        const std::uint32_t c = at[t];
        if (c == a) continue;
        const int nc = ringSize(c);
        for (int j = 0; j < nc; ++j) {
          if (node(c, j) != u) continue;
          const int before = j == 0 ? nc - 1 : j - 1;
          if (node(c, before) == v) {
            ++having;
            found = c;
            found_side = before;
          } else if (node(c, j + 1 == nc ? 0 : j + 1) == v) {
            ++having;
            found = no_cell;  // the same side in the same direction: a fold
          }
          break;
        }
      }
      if (having == 1 && found != no_cell && is_plain[found]) {
        beyond[4 * static_cast<std::size_t>(a) + k] = found;
        beyond[4 * static_cast<std::size_t>(found) + found_side] = a;
      }
    }
  }

  // Pairs of plain cells whose insides meet: found once, then compared with the tolerance.
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> todo;
  auto reach = [&](std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
    if (seen.count(key)) return;
    Cell ca, cb;
    load(m, shape, a, ca);
    load(m, shape, b, cb);
    if (!insidesMeet(ca.pieces, cb.pieces)) return;
    seen.insert(key);
    todo.emplace_back(a, b);
  };
  // neighbours that overlap (only where a cell has a reflex corner: convex neighbours lie on the
  // two sides of the line of the side they share)
  for (std::uint32_t a = 0; a < n; ++a) {
    if (!is_plain[a] || shape[a] == convex) continue;
    for (int k = 0; k < 4; ++k)
      if (beyond[4 * static_cast<std::size_t>(a) + k] != no_cell) reach(a, beyond[4 * static_cast<std::size_t>(a) + k]);
  }
  // The boxes of what is looked up below (sides without a cell beyond them, cells that are not
  // plain), and of the cells whose boxes may meet them.
  auto sideBox = [&](std::uint32_t a, int k) {
    const int na = ringSize(a);
    const Pt u{m.x[node(a, k)], m.y[node(a, k)]};
    const Pt v{m.x[node(a, (k + 1) % na)], m.y[node(a, (k + 1) % na)]};
    return Slot{std::min(u.x, v.x), std::min(u.y, v.y), std::max(u.x, v.x), std::max(u.y, v.y), a, 0};
  };
  std::vector<Slot> looked_up;
  for (std::uint32_t a = 0; a < n; ++a) {
    if (!is_plain[a]) {
      looked_up.push_back(boxOf(m, a));
      continue;
    }
    for (int k = 0; k < ringSize(a); ++k)
      if (beyond[4 * static_cast<std::size_t>(a) + k] == no_cell) looked_up.push_back(sideBox(a, k));
  }
  if (looked_up.empty()) return finish(m, shape, kept);
  // The cells near them: binned frame by frame, and unturned for the cells that are not plain.
  std::vector<Frame> turned(frames);
  for (int f = 0; f < frames; ++f) {
    const double angle = 0.5 * std::acos(-1.0) * f / frames;
    turned[f] = {std::cos(angle), std::sin(angle), m.x[node(0, 0)], m.y[node(0, 0)],
                 1e-14 * s.extent + std::numeric_limits<double>::min()};
  }
  std::vector<Boxes> binned;
  std::vector<int> with;  // the frames with cells
  std::vector<Slot> unturned;
  {
    std::vector<std::vector<Slot>> near(frames);
    const Near marks(looked_up, n);
    const bool any_not_plain = std::find(is_plain.begin(), is_plain.end(), 0) != is_plain.end();
    looked_up = std::vector<Slot>();
    for (std::uint32_t c = 0; c < n; ++c) {
      const Slot b = boxOf(m, c);
      if (!marks.may(b)) continue;
      if (any_not_plain) unturned.push_back(b);
      if (!is_plain[c]) continue;
      Pt p[4];
      const int k = ringOf(m, c, p);
      const int f = frameOf(p, k);
      near[f].push_back(turned[f].box(p, k, c));
    }
    binned.reserve(frames);
    for (int f = 0; f < frames; ++f)
      if (!near[f].empty()) {
        binned.emplace_back(near[f]);
        with.push_back(f);
      }
  }
  // cells that a side without a cell beyond it meets
  for (std::uint32_t a = 0; a < n; ++a) {
    if (!is_plain[a]) continue;
    const int na = ringSize(a);
    Pt p[4];
    ringOf(m, a, p);
    for (int k = 0; k < na; ++k) {
      if (beyond[4 * static_cast<std::size_t>(a) + k] != no_cell) continue;
      const Pt side[2] = {p[k], p[(k + 1) % na]};
      for (std::size_t i = 0; i < with.size(); ++i)
        binned[i].overlapping(turned[with[i]].box(side, 2, a), false, [&](std::size_t, const Slot& o) {
          if (o.cell == a) return;
          Cell c;
          load(m, shape, o.cell, c);
          for (int j = 0; j < c.pieces.count; ++j)
            if (sideMayMeet(side[0], side[1], c.pieces.p[j], c.pieces.size[j])) {
              reach(a, o.cell);
              return;
            }
        });
    }
  }
  // cells that are not plain, against every cell whose box overlaps theirs
  if (!unturned.empty()) {
    const Boxes boxes(unturned);
    unturned = std::vector<Slot>();
    Cell cell, other;
    for (std::uint32_t c = 0; c < n; ++c) {
      if (is_plain[c]) continue;
      load(m, shape, c, cell);
      boxes.overlapping(boxOf(m, c), true, [&](std::size_t, const Slot& o) {
        if (o.cell == c || (!is_plain[o.cell] && o.cell < c)) return;
        load(m, shape, o.cell, other);
        if (overlap(cell.pieces, other.pieces, tolerance(m, cell.size, other.size))) kept.add(c, o.cell);
      });
    }
  }
  // from each pair found, over the shared sides of either cell or of both
  for (std::size_t i = 0; i < todo.size(); ++i) {
    const std::uint32_t a = todo[i].first, b = todo[i].second;
    Cell ca, cb;
    load(m, shape, a, ca);
    load(m, shape, b, cb);
    if (overlap(ca.pieces, cb.pieces, tolerance(m, ca.size, cb.size))) kept.add(a, b);
    const std::uint32_t* na = &beyond[4 * static_cast<std::size_t>(a)];
    const std::uint32_t* nb = &beyond[4 * static_cast<std::size_t>(b)];
    for (int k = 0; k < 4; ++k) {
      if (na[k] != no_cell) reach(na[k], b);
      if (nb[k] != no_cell) reach(a, nb[k]);
      for (int j = 0; j < 4; ++j)
        if (na[k] != no_cell && nb[j] != no_cell) reach(na[k], nb[j]);
    }
  }
  return finish(m, shape, kept);
}

}  // namespace mvCellOverlap
