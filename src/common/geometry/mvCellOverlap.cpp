// Cells that cover part of another cell. Each cell is cut into convex pieces (a quadrilateral with
// a reflex corner into two triangles), and two pieces overlap unless a side of one has the whole
// other piece on its outer side (within the tolerance): for convex shapes that is exact. Only
// cells whose boxes overlap are compared: each size class of cells (box sizes within a factor of
// two) has its own grid of bins, so that a few large cells among many small ones cost little.

#include "common/geometry/mvCellOverlap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvCellOverlap {
namespace {

// A cover thinner than this share of the smaller cell's size is round-off, or a node placed on a
// side by a mesh generator.
constexpr double relative = 1e-6;
// Shapes other than the reflex corner (0..3) of a quadrilateral.
constexpr std::uint8_t convex = 4;
constexpr std::uint8_t crossing = 5;
constexpr int max_levels = 64;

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

// A cell's box as binned, the cell's index beside it.
struct Slot {
  double x0, y0, x1, y1;
  std::uint32_t cell;
};

struct Level {
  std::size_t cells = 0;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;  // the boxes' lower-left corners
  double reach_x = 0.0, reach_y = 0.0;                                               // the widest and the tallest box
  double bin = 0.0;
  std::int64_t nx = 0, ny = 0;
  std::size_t base = 0;  // its first bin in the shared offsets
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

}  // namespace

Result find(const Cells& m, std::size_t listed) {
  Result result;
  const std::size_t n = m.count;
  if (n == 0) return result;
  Kept kept(listed);

  // Shapes, and the smallest box size (of a cell with any size).
  std::vector<std::uint8_t> shape(n), level(n);
  double smallest = std::numeric_limits<double>::infinity(), extent_x0 = smallest, extent_x1 = -smallest;
  double extent_y0 = smallest, extent_y1 = -smallest;
  for (std::uint32_t c = 0; c < n; ++c) {
    Pt p[4];
    const int k = ringOf(m, c, p);
    const double s = sizeOf(p, k);
    shape[c] = shapeOf(p, k, tolerance(m, s, s));
    if (shape[c] == crossing) kept.add(c, c);
    if (s > 0.0) smallest = std::min(smallest, s);
    for (int i = 0; i < k; ++i) {
      extent_x0 = std::min(extent_x0, p[i].x);
      extent_x1 = std::max(extent_x1, p[i].x);
      extent_y0 = std::min(extent_y0, p[i].y);
      extent_y1 = std::max(extent_y1, p[i].y);
    }
  }
  const double extent = std::max(extent_x1 - extent_x0, extent_y1 - extent_y0);
  if (!(smallest < std::numeric_limits<double>::infinity())) smallest = 1.0;
  smallest = std::max({smallest, std::ldexp(extent, -40), std::numeric_limits<double>::min()});

  // Size classes: a cell of class L is no larger than smallest * 2^L.
  Level levels[max_levels];
  for (std::uint32_t c = 0; c < n; ++c) {
    Pt p[4];
    const int k = ringOf(m, c, p);
    double x0 = p[0].x, y0 = p[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < k; ++i) {
      x0 = std::min(x0, p[i].x);
      y0 = std::min(y0, p[i].y);
      x1 = std::max(x1, p[i].x);
      y1 = std::max(y1, p[i].y);
    }
    int e = 0;
    const double ratio = std::max(x1 - x0, y1 - y0) / smallest;
    if (ratio > 1.0) std::frexp(ratio, &e);
    const int l = std::min(e, max_levels - 1);
    level[c] = static_cast<std::uint8_t>(l);
    Level& lv = levels[l];
    ++lv.cells;
    lv.x0 = std::min(lv.x0, x0);
    lv.x1 = std::max(lv.x1, x0);
    lv.y0 = std::min(lv.y0, y0);
    lv.y1 = std::max(lv.y1, y0);
    lv.reach_x = std::max(lv.reach_x, x1 - x0);
    lv.reach_y = std::max(lv.reach_y, y1 - y0);
  }
  // Each class's grid over its cells' lower-left corners, coarser where its cells lie scattered
  // over a large area.
  std::size_t bins = 0;
  for (int l = 0; l < max_levels; ++l) {
    Level& lv = levels[l];
    if (lv.cells == 0) continue;
    // bins of half the largest box: a box's overlapping neighbours then lie in few bins
    lv.bin = std::max(0.5 * std::max(lv.reach_x, lv.reach_y), smallest);
    const double cap = 4.0 * static_cast<double>(lv.cells) + 1024.0;
    double nx, ny;
    for (;;) {
      nx = std::floor((lv.x1 - lv.x0) / lv.bin) + 1.0;
      ny = std::floor((lv.y1 - lv.y0) / lv.bin) + 1.0;
      if (nx * ny <= cap) break;
      lv.bin *= 2.0;
    }
    lv.nx = static_cast<std::int64_t>(nx);
    lv.ny = static_cast<std::int64_t>(ny);
    lv.base = bins;
    bins += static_cast<std::size_t>(lv.nx * lv.ny);
  }
  auto binOf = [](const Level& lv, double x, double y) {
    const auto ix = std::min(lv.nx - 1, static_cast<std::int64_t>(std::floor((x - lv.x0) / lv.bin)));
    const auto iy = std::min(lv.ny - 1, static_cast<std::int64_t>(std::floor((y - lv.y0) / lv.bin)));
    return lv.base + static_cast<std::size_t>(iy * lv.nx + ix);
  };

  std::vector<std::uint32_t> offsets(bins + 1, 0);
  std::vector<Slot> slots(n);
  {
    auto box = [&](std::uint32_t c) {
      Pt p[4];
      const int k = ringOf(m, c, p);
      Slot s{p[0].x, p[0].y, p[0].x, p[0].y, c};
      for (int i = 1; i < k; ++i) {
        s.x0 = std::min(s.x0, p[i].x);
        s.x1 = std::max(s.x1, p[i].x);
        s.y0 = std::min(s.y0, p[i].y);
        s.y1 = std::max(s.y1, p[i].y);
      }
      return s;
    };
    for (std::uint32_t c = 0; c < n; ++c) {
      const Slot s = box(c);
      ++offsets[binOf(levels[level[c]], s.x0, s.y0) + 1];
    }
    for (std::size_t b = 0; b < bins; ++b) offsets[b + 1] += offsets[b];
    std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::uint32_t c = 0; c < n; ++c) {
      const Slot s = box(c);
      slots[fill[binOf(levels[level[c]], s.x0, s.y0)]++] = s;
    }
  }

  // Each cell against the cells of its own class after it and those of every larger class
  // whose boxes overlap its own.
  Cell cell, other;
  for (std::size_t k = 0; k < n; ++k) {
    const Slot& s = slots[k];
    const int lc = level[s.cell];
    bool loaded = false;
    for (int l = lc; l < max_levels; ++l) {
      const Level& lv = levels[l];
      if (lv.cells == 0) continue;
      // a cell of this class overlapping the box has its lower-left corner less than the class's
      // widest (tallest) box to the left of (below) the box's own
      const auto ix0 =
          std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((s.x0 - lv.reach_x - lv.x0) / lv.bin)));
      const auto iy0 =
          std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((s.y0 - lv.reach_y - lv.y0) / lv.bin)));
      const double fx1 = std::floor((s.x1 - lv.x0) / lv.bin), fy1 = std::floor((s.y1 - lv.y0) / lv.bin);
      if (fx1 < 0.0 || fy1 < 0.0) continue;
      const std::int64_t ix1 = std::min(lv.nx - 1, static_cast<std::int64_t>(fx1));
      const std::int64_t iy1 = std::min(lv.ny - 1, static_cast<std::int64_t>(fy1));
      if (ix0 > ix1 || iy0 > iy1) continue;
      for (std::int64_t iy = iy0; iy <= iy1; ++iy) {
        const std::size_t row = lv.base + static_cast<std::size_t>(iy * lv.nx);
        for (std::size_t t = offsets[row + ix0]; t < offsets[row + ix1 + 1]; ++t) {
          if (l == lc && t <= k) continue;
          const Slot& o = slots[t];
          if (!(o.x0 < s.x1 && s.x0 < o.x1 && o.y0 < s.y1 && s.y0 < o.y1)) continue;
          if (!loaded) {
            load(m, shape, s.cell, cell);
            loaded = true;
          }
          load(m, shape, o.cell, other);
          if (overlap(cell.pieces, other.pieces, tolerance(m, cell.size, other.size))) kept.add(s.cell, o.cell);
        }
      }
    }
  }

  result.count = kept.count;
  std::sort(kept.heap.begin(), kept.heap.end());
  for (const auto& p : kept.heap) result.first.push_back(classify(m, shape, p.first, p.second));
  return result;
}

}  // namespace mvCellOverlap
