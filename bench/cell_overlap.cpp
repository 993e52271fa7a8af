// The converter's check for cells that cover part of one another, on meshes at map coordinates:
// a uniform triangle grid, a graded triangle annulus whose cells grow a thousandfold from its
// inner to its outer ring (about ten size classes), and rectangles of 100 m x 0.1 m turned by 45
// degrees (the box of each such cell holds about a thousand others).
// Usage: bench_cell_overlap [cells ...]   (default: 1000000 5000000)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/geometry/mvCellOverlap.h"

namespace {

struct Grid {
  std::vector<double> x, y;
  std::vector<std::uint32_t> rings;
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    rings.insert(rings.end(), {a, b, c, mvCellOverlap::no_node});
  }
};

// Rectangles of `length` x `length / aspect` turned by 45 degrees: `along` of them along their
// length, as many side by side as make up `cells`.
Grid diagonal(std::size_t cells, double aspect) {
  const double length = 100.0, width = length / aspect, h = std::sqrt(0.5);
  const auto along = static_cast<std::uint32_t>(std::max(1.0, std::round(std::sqrt(cells / aspect))));
  const auto across = static_cast<std::uint32_t>(cells / along);
  Grid g;
  for (std::uint32_t j = 0; j <= across; ++j)
    for (std::uint32_t i = 0; i <= along; ++i) {
      const double u = i * length, v = j * width;
      g.x.push_back(650000.0 + h * (u - v));
      g.y.push_back(5400000.0 + h * (u + v));
    }
  const std::uint32_t w = along + 1;
  for (std::uint32_t j = 0; j < across; ++j)
    for (std::uint32_t i = 0; i < along; ++i)
      g.rings.insert(g.rings.end(), {j * w + i, j * w + i + 1, (j + 1) * w + i + 1, (j + 1) * w + i});
  return g;
}

// Squares of side 1 split into two triangles, `side` x `side`.
Grid uniform(std::size_t side) {
  Grid g;
  for (std::size_t j = 0; j <= side; ++j)
    for (std::size_t i = 0; i <= side; ++i) {
      g.x.push_back(650000.0 + static_cast<double>(i));
      g.y.push_back(5400000.0 + static_cast<double>(j));
    }
  const auto w = static_cast<std::uint32_t>(side + 1);
  for (std::uint32_t j = 0; j < side; ++j)
    for (std::uint32_t i = 0; i < side; ++i) {
      g.triangle(j * w + i, j * w + i + 1, (j + 1) * w + i + 1);
      g.triangle(j * w + i, (j + 1) * w + i + 1, (j + 1) * w + i);
    }
  return g;
}

// An annulus of `around` x `out` nearly square cells, each split into two triangles, growing a
// thousandfold from the inner to the outer ring.
Grid graded(std::size_t cells) {
  const double pi = std::acos(-1.0);
  const auto around = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(cells) / (2.0 * 1.1)));
  const double q = 1.0 + 2.0 * pi / around;
  const auto out = static_cast<std::uint32_t>(std::ceil(std::log(1000.0) / std::log(q)));
  Grid g;
  for (std::uint32_t r = 0; r <= out; ++r)
    for (std::uint32_t a = 0; a < around; ++a) {
      const double radius = std::pow(q, r), angle = 2.0 * pi * a / around;
      g.x.push_back(650000.0 + radius * std::cos(angle));
      g.y.push_back(5400000.0 + radius * std::sin(angle));
    }
  for (std::uint32_t r = 0; r < out; ++r)
    for (std::uint32_t a = 0; a < around; ++a) {
      const std::uint32_t n00 = r * around + a, n01 = r * around + (a + 1) % around;
      const std::uint32_t n10 = n00 + around, n11 = n01 + around;
      // counter-clockwise, as the mesh hands every cell over
      g.triangle(n00, n10, n11);
      g.triangle(n00, n11, n01);
    }
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts;
  for (int k = 1; k < argc; ++k) counts.push_back(std::strtoull(argv[k], nullptr, 10));
  if (counts.empty()) counts = {1000000, 5000000};
  for (const std::size_t cells : counts) {
    for (const char* shape : {"uniform", "graded 1:1000", "diagonal 1:1000"}) {
      const Grid g = shape[0] == 'u'   ? uniform(static_cast<std::size_t>(std::sqrt(cells / 2.0)))
                     : shape[0] == 'g' ? graded(cells)
                                       : diagonal(cells, 1000.0);
      const std::size_t n = g.rings.size() / 4;
      const std::clock_t t0 = std::clock();
      const mvCellOverlap::Result r = mvCellOverlap::find({g.x.data(), g.y.data(), g.rings.data(), n, 1e-8}, 5);
      const double s = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
      std::printf("cell overlap check, %zu cells, %s: %.3f s CPU (%.0f ns per cell), %zu overlaps\n", n, shape, s,
                  1e9 * s / static_cast<double>(n), r.count);
    }
  }
  return 0;
}
