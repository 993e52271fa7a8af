#ifndef MV_DDP_LEVELS_H
#define MV_DDP_LEVELS_H

// Depth-dependent porosity: the level tables of cells and edges and the pure functions that
// read them (porosity, storage, level of a storage, hydrostatic force) plus the wave-speed
// formulas built on them. The tables of one element kind live in flat arrays, each distinct
// column of heights or porosities kept once for the rows that share it, so that a row is a view
// and no function allocates.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"

namespace mvDdpLevels {

using mvConstants::eps;
using mvConstants::g;

// One element's table: n ascending levels z and the porosity phi[k] of the layer above z[k]
// (the last one extends without bound). The storage
// reached at z[k] is not stored: it is the sum of the layers below, added from the bottom up
// (storageAt), which the functions here form as they walk up the levels. The tables are the
// model's largest arrays; a third column of storages would make them half as large again.
// A row whose layers all have one porosity (a uniform law, a plain cell, an open edge) is read
// without a walk: its storage is that porosity times the height above the lowest level, its
// force g phi d^2 / 2.
struct Row {
  // One column of the row.
  struct Column {
    const double* p;
    double operator[](std::uint64_t k) const { return p[k]; }
  };
  Column z, phi;
  std::uint64_t n;
  bool uniform;
  double bottom() const { return z[0]; }
  // the storage of the layer above z[k] up to z[k + 1]
  double layerStorage(std::uint64_t k) const { return (z[k + 1] - z[k]) * phi[k]; }
};

// Storage reached at level z[k].
inline double storageAt(const Row& t, std::uint64_t k) {
  double s = 0.0;
  for (std::uint64_t j = 0; j < k; ++j) s += t.layerStorage(j);
  return s;
}

// The tables of every element of one kind: per row the start of its heights in `heights`, of
// its porosities in `porosities`, its level count and whether it is uniform. Each distinct column
// of heights or of porosities is kept once and read by every row that has it: a mapper's map
// gives every element the same heights above its reference elevation (one column on a level bed)
// and most elements the same porosities, and a uniform map one column of each. Columns are
// matched to the bit at set-up (a porosity of -0 is written as such in the log tables). The
// offsets count levels and are 32-bit: a kind's tables hold at most level_count_max distinct
// levels in all.
struct LevelTables {
  using Offset = std::uint32_t;
  static constexpr std::uint64_t level_count_max = 4294967295;  // 2^32 - 1

  // A row's porosities start at an odd offset where every layer has the porosity of the first
  // (a uniform row), at an even one otherwise: the flag costs no room in the row.
  struct Entry {
    Offset z, phi, n;
  };
  std::vector<Entry> rows;
  std::vector<double> heights;
  std::vector<double> porosities;

  std::uint64_t size() const { return rows.size(); }
  std::uint64_t rowSize(std::uint64_t i) const { return rows[i].n; }
  Row row(std::uint64_t i) const {
    const Entry& e = rows[i];
    return Row{{heights.data() + e.z}, {porosities.data() + e.phi}, e.n, (e.phi & 1) != 0};
  }
  void clear();
  // Room for `rows` more rows (their columns' room is taken at the first of them).
  void reserve(std::uint64_t rows);
  // Ends the set-up: the memory of the columns last seen goes.
  void fit();
  // Appends a row of levels and layer porosities; false (nothing appended) where the distinct
  // levels would pass level_count_max.
  bool append(const std::vector<double>& z, const std::vector<double>& phi);

 private:
  // Per hash of a column, where the last column of that hash starts and its size: a row finds
  // there a column it shares with an earlier row. A column that another took the place of is
  // stored again when it comes back (room, never a wrong column). The slots are a power of two,
  // twice the rows planned and at most seen_slots_max: a table of a few rows (a test's edge, a
  // small mesh) takes a few slots, not a quarter MiB.
  struct Seen {
    Offset start, n;
  };
  static constexpr std::size_t seen_slots_max = std::size_t(1) << 14;
  static constexpr std::size_t seen_slots_min = 16;
  static std::size_t seenSlots(std::uint64_t rows);
  std::vector<Seen> seen_heights, seen_porosities;
  std::uint64_t planned_rows = 0;
  static constexpr std::uint64_t column_room_max = std::uint64_t(1) << 28;  // values, 2 GiB
  // The start of a column equal to values[0, n) in `column`, stored there if none is, at an
  // offset of parity `odd` where `parity` (a slot of 0 before it where needed).
  Offset columnOf(std::vector<double>& column, std::vector<Seen>& seen, const double* values, std::uint64_t n,
                  bool parity, bool odd);
};

// Layer of level z: -1 at or below the lowest level; a level equal to z[k] belongs to the
// layer under it; above the top level, the top layer.
inline std::int64_t layerOf(const Row& t, double z) {
  if (!(z > t.z[0])) return -1;
  for (std::uint64_t k = 1; k < t.n; ++k)
    if (z <= t.z[k]) return static_cast<std::int64_t>(k) - 1;
  return static_cast<std::int64_t>(t.n) - 1;
}

inline double phiOfZ(const Row& t, double z) {
  if (t.uniform) return z > t.z[0] ? t.phi[0] : 0.0;
  const std::int64_t k = layerOf(t, z);
  return k < 0 ? 0.0 : t.phi[k];
}

// Porosity and storage at level z (the values of phiOfZ and thetaOfZ), in one walk of layerOf
// adding up the layers passed.
struct Open {
  double phi, theta;
};
inline Open openOfZ(const Row& t, double z) {
  if (!(z > t.z[0])) return Open{0.0, 0.0};
  if (t.uniform) return Open{t.phi[0], (z - t.z[0]) * t.phi[0]};
  // in the lowest layer, the walk's values without the walk (its storage of +0 below the level:
  // a porosity of -0 gives +0)
  if (t.n < 2 || !(z > t.z[1])) return Open{t.phi[0], 0.0 + (z - t.z[0]) * t.phi[0]};
  double s = 0.0;
  std::uint64_t k = 0;
  while (k + 1 < t.n && z > t.z[k + 1]) s += t.layerStorage(k++);
  return Open{t.phi[k], s + (z - t.z[k]) * t.phi[k]};
}

inline double thetaOfZ(const Row& t, double z) { return openOfZ(t, z).theta; }

// Inverse of thetaOfZ. A layer of porosity 0 is never chosen below the top level; a cell
// whose top layer is closed is full at its top level: more storage keeps that level rather
// than an infinite one.
inline double zOfTheta(const Row& t, double theta) {
  if (theta <= 0.0) return t.z[0];
  if (t.uniform) return t.phi[0] > 0.0 ? t.z[0] + theta / t.phi[0] : t.z[t.n - 1];
  double below = 0.0;  // the storage at z[k - 1]
  for (std::uint64_t k = 1; k < t.n; ++k) {
    const double at = below + t.layerStorage(k - 1);
    if (at >= theta) return t.z[k - 1] + (theta - below) / t.phi[k - 1];
    below = at;
  }
  const std::uint64_t top = t.n - 1;
  if (t.phi[top] <= 0.0) return t.z[top];
  return t.z[top] + (theta - below) / t.phi[top];
}

// Porosity, storage and pressure force at level z in one walk of the table: the values of
// phiOfZ, thetaOfZ and pressureForceOfZ, for the kernels that need several of them.
struct AtLevel {
  double phi, theta, force;
};
// The walk of a row of several porosities, above its lowest level.
inline AtLevel atLevelWalk(const Row& t, double z) {
  double s = 0.0;
  double stored = 0.0;  // the storage at z[k]
  // a level on z[m] belongs to the layer under it: m is the highest level below z
  std::uint64_t m = 0;
  double stored_m = 0.0;  // the storage at z[m]
  std::uint64_t k = 0;
  while (k + 1 < t.n && z >= t.z[k + 1]) {
    s += (z - (t.z[k] + t.z[k + 1]) * 0.5) * t.phi[k] * (t.z[k + 1] - t.z[k]);
    stored += t.layerStorage(k);
    ++k;
    if (t.z[k] < z) {
      m = k;
      stored_m = stored;
    }
  }
  const double d = std::max(0.0, z - t.z[k]);
  s += t.phi[k] * d * d * 0.5;
  return AtLevel{t.phi[m], stored_m + (z - t.z[m]) * t.phi[m], g * s};
}
[[gnu::always_inline]] inline AtLevel atLevel(const Row& t, double z) {
  if (!(z > t.z[0])) return AtLevel{0.0, 0.0, 0.0};
  if (t.uniform) {
    const double p = t.phi[0], d = z - t.z[0];
    return AtLevel{p, d * p, g * (p * d * d * 0.5)};
  }
  // a level in the lowest layer (shallow water): the walk's values without the walk (its sums
  // start at +0, so that a porosity of -0 gives +0 as the walk does)
  if (t.n < 2 || !(z >= t.z[1])) {
    const double p = t.phi[0], d = z - t.z[0];
    return AtLevel{p, 0.0 + d * p, g * (0.0 + p * d * d * 0.5)};
  }
  return atLevelWalk(t, z);
}

// The values of atLevel at two levels a and b, in one walk of the table: the layers below both
// are read once, and their storages added once (as each walk alone adds them, in the same order).
struct AtTwoLevels {
  AtLevel a, b;
};
inline AtTwoLevels atLevels(const Row& t, double za, double zb) {
  const double z0 = t.z[0];
  const bool wet_a = za > z0, wet_b = zb > z0;
  if (!(wet_a && wet_b) || t.uniform || za == zb) {
    const AtLevel a = atLevel(t, za);
    return AtTwoLevels{a, za == zb ? a : atLevel(t, zb)};
  }
  // both levels in the lowest layer (as atLevel)
  if (t.n < 2 || !(za >= t.z[1] || zb >= t.z[1])) {
    const double p = t.phi[0];
    const auto lowest = [p, z0](double z) {
      const double d = z - z0;
      return AtLevel{p, 0.0 + d * p, g * (0.0 + p * d * d * 0.5)};
    };
    return AtTwoLevels{lowest(za), lowest(zb)};
  }
  double sa = 0.0, sb = 0.0;
  double stored = 0.0;  // the storage at z[k + 1]
  // per level, as in atLevelWalk: k its layer, m the highest level below it, stored_m its storage
  std::uint64_t ka = 0, kb = 0, ma = 0, mb = 0;
  double stored_ma = 0.0, stored_mb = 0.0;
  for (std::uint64_t k = 0; k + 1 < t.n; ++k) {
    const double lo = t.z[k], hi = t.z[k + 1], p = t.phi[k];
    const bool up_a = za >= hi, up_b = zb >= hi;
    if (!(up_a || up_b)) break;
    const double mid = (lo + hi) * 0.5, dz = hi - lo;
    stored += dz * p;
    if (up_a) {
      sa += (za - mid) * p * dz;
      ka = k + 1;
      if (hi < za) {
        ma = k + 1;
        stored_ma = stored;
      }
    }
    if (up_b) {
      sb += (zb - mid) * p * dz;
      kb = k + 1;
      if (hi < zb) {
        mb = k + 1;
        stored_mb = stored;
      }
    }
  }
  const auto finish = [&t](double z, double s, std::uint64_t k, std::uint64_t m, double stored_m) {
    const double d = std::max(0.0, z - t.z[k]);
    s += t.phi[k] * d * d * 0.5;
    return AtLevel{t.phi[m], stored_m + (z - t.z[m]) * t.phi[m], g * s};
  };
  return AtTwoLevels{finish(za, sa, ka, ma, stored_ma), finish(zb, sb, kb, mb, stored_mb)};
}

// 9.81 times the integral from the lowest level to z of phi(y) (z - y) dy.
inline double pressureForceOfZ(const Row& t, double z) { return atLevel(t, z).force; }

// Square of the celerity of the equivalent depth theta / phi (an open cell divides by 1: no
// division). The wave speeds take the square: no root for the celerity itself.
inline double celeritySquared(double theta, double phi) {
  return phi == 1.0 ? g * theta : g * theta / std::max(eps, phi);
}
inline double pressureWaveCelerity(double theta, double phi) { return std::sqrt(celeritySquared(theta, phi)); }

// Ratio a / b of a cell's porosity or storage to its edge's (b floored at 1e-16), at most `most`;
// 1 without a division where both are the same.
inline double boundedRatio(double a, double b, double most) {
  return std::min(a == b && b >= eps ? 1.0 : a / std::max(eps, b), most);
}

// Both wave speeds of a side of celerity squared c2, from one root. Ratios of 1 (no porosity
// contrast) take no division.
struct Speeds {
  double lm, lp;
};
inline Speeds waveSpeeds(double u, double c2, double chi_phi, double chi_theta, double beta) {
  const double a = chi_phi == 1.0 ? 1.0 : chi_phi < eps ? 1e16 : 1.0 / chi_phi;
  const double cc = chi_theta == 1.0 ? c2 : c2 / std::max(eps, chi_theta);
  const double root = std::sqrt((beta - a) * chi_theta * chi_theta * beta * u * u + cc);
  const double mean = beta * chi_theta * u;
  return Speeds{mean - root, mean + root};
}
// The speeds of a side of celerity c.
inline double lambdaMinus(double u, double c, double chi_phi, double chi_theta, double beta) {
  return waveSpeeds(u, c * c, chi_phi, chi_theta, beta).lm;
}
inline double lambdaPlus(double u, double c, double chi_phi, double chi_theta, double beta) {
  return waveSpeeds(u, c * c, chi_phi, chi_theta, beta).lp;
}
inline double specificForce(double a, double b, double c) { return a * b + c; }

// ---------------------------------------------------------------------------------------------
// Building the tables from the porosity laws of the maps

// The laws of one map, element after element: each law is the law type, the count, then the
// values, as read from the line.
struct Laws {
  std::vector<std::uint64_t> offset{0};
  std::vector<double> values;

  std::uint64_t size() const { return offset.size() - 1; }
  const double* law(std::uint64_t i) const { return values.data() + offset[i]; }
  std::uint64_t lawSize(std::uint64_t i) const { return offset[i + 1] - offset[i]; }
};

// Why a law (token count already checked) cannot become a table, or nullptr when it can:
// a type that is not a whole number, no level, too few levels to resample, heights that do
// not ascend, or values that are not finite.
const char* lawFault(const double* law, std::uint64_t size);

// Resamples a profile (z_in ascending with distinct first and last levels, at least two) onto
// N >= 2 equally spaced levels.
void tabulatePorosity(std::uint64_t N, const std::vector<double>& z_in, const std::vector<double>& phi_in,
                      std::vector<double>& z_out, std::vector<double>& phi_out);

// The number of levels of the table of a law (lawTable): its own count for a pre-tabulated law,
// M for the resampled types, 0 for a type that builds nothing.
std::uint64_t lawLevels(const double* law, std::uint64_t M);

// Levels and layer porosities of the table of a law above the reference elevation r, with M
// levels for the resampled types. Returns false for a type that builds nothing.
bool lawTable(const double* law, double r, std::uint64_t M, std::vector<double>& z_out, std::vector<double>& phi_out);

}  // namespace mvDdpLevels

#endif
