#ifndef MV_GEOMETRY_FILE_LAYOUT_H
#define MV_GEOMETRY_FILE_LAYOUT_H

// The layout of the processed geometry file, for every reader of it and of the copy of its
// geometry section at the head of the binary result file. In file order: the version text,
// five counts (cells, boundary edges, internal edges, nodes, boundaries), the cell, node,
// boundary-edge and internal-edge records, the boundary records (a count and that many edge
// indices) followed by one code per boundary, the connectivity lists (per cell its nodes,
// boundary edges, internal edges and neighbours, then per node its cells), and a trailer of
// source texts that is not part of the geometry section.

#include <cstdint>
#include <cstring>

#include "common/mvBinaryFile.h"

namespace mvGeometryFileLayout {

constexpr std::uint64_t list_entry_bytes = 8;
constexpr std::uint64_t boundary_code_bytes = 4;

// Cell record: field offsets.
namespace cell {
constexpr std::uint64_t bytes = 88;
constexpr std::uint64_t idx = 0, sms = 8, node_count = 16, edge_bnd_count = 24, edge_int_count = 32, neigh_count = 40,
                        area = 48, perimeter = 56, x = 64, y = 72, zb = 80;
}  // namespace cell

namespace node {
constexpr std::uint64_t bytes = 56;
constexpr std::uint64_t idx = 0, sms = 8, x = 16, y = 24, z = 32, cell_count = 40, edge_count = 48;
}  // namespace node

// Both edge records begin with the same fields, up to the normal.
namespace edge {
constexpr std::uint64_t idx = 0, node_0 = 8, node_1 = 16, xm = 24, ym = 32, zm = 40, dnorm = 48, length = 56,
                        norm_x = 64, norm_y = 72;
}  // namespace edge

namespace edge_bnd {
constexpr std::uint64_t bytes = 92;
constexpr std::uint64_t code = 80, cell = 84;
}  // namespace edge_bnd

namespace edge_int {
constexpr std::uint64_t bytes = 96;
constexpr std::uint64_t cell_left = 80, cell_right = 88;
}  // namespace edge_int

// Every record is its fields end to end, in the order of their offsets.
static_assert(cell::zb + 8 == cell::bytes && node::edge_count + 8 == node::bytes, "cell and node records");
static_assert(edge::norm_y + 8 == edge_bnd::code && edge_bnd::code + 4 == edge_bnd::cell &&
                  edge_bnd::cell + 8 == edge_bnd::bytes,
              "boundary-edge record");
static_assert(edge::norm_y + 8 == edge_int::cell_left && edge_int::cell_right + 8 == edge_int::bytes,
              "internal-edge record");

struct Counts {
  std::uint64_t cells = 0, edges_bnd = 0, edges_int = 0, nodes = 0, boundaries = 0;
};

inline std::uint64_t u64At(const char* record, std::uint64_t offset) {
  std::uint64_t v;
  std::memcpy(&v, record + offset, 8);
  return v;
}
inline double f64At(const char* record, std::uint64_t offset) {
  double v;
  std::memcpy(&v, record + offset, 8);
  return v;
}

inline std::int32_t i32At(const char* record, std::uint64_t offset) {
  std::int32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}

// A record read in place: its fields at their offsets.
struct RecordIn {
  const char* at;
  std::uint64_t u64(std::uint64_t offset) const { return u64At(at, offset); }
  double f64(std::uint64_t offset) const { return f64At(at, offset); }
  std::int32_t i32(std::uint64_t offset) const { return i32At(at, offset); }
};

// A record put together field by field at its offsets, then written whole.
template <std::uint64_t Bytes>
class RecordOut {
 public:
  void u64(std::uint64_t offset, std::uint64_t v) { std::memcpy(bytes + offset, &v, 8); }
  void f64(std::uint64_t offset, double v) { std::memcpy(bytes + offset, &v, 8); }
  void i32(std::uint64_t offset, std::int32_t v) { std::memcpy(bytes + offset, &v, 4); }
  void writeTo(mvBinaryWriter& w) const { w.putBytes(bytes, Bytes); }

 private:
  char bytes[Bytes] = {};
};

// Reads the version text, which must be the one this layout describes, and the five counts.
inline bool readCounts(mvBinaryReader& r, Counts& counts, const char*& what) {
  what = "version";
  std::uint64_t length = 0;
  char text[2] = {0, 0};
  if (!r.getU64(length) || length != 1 || !r.getBytes(text, 1) || text[0] != '2') return false;
  what = "counts";
  return r.getU64(counts.cells) && r.getU64(counts.edges_bnd) && r.getU64(counts.edges_int) && r.getU64(counts.nodes) &&
         r.getU64(counts.boundaries);
}

// Walks the geometry section from the start of the file: `cellRecord(const char* record)` sees
// every cell record in order, the rest is stepped over. False, with `what` naming the part,
// when the file is shorter than its own counts say; on success the reader stands at the end
// of the section.
template <class CellRecord>
bool walkSection(mvBinaryReader& r, Counts& counts, CellRecord&& cellRecord, const char*& what) {
  what = "version";
  std::uint64_t length = 0;
  if (!r.getU64(length) || !r.skip(length)) return false;
  what = "counts";
  if (!r.getU64(counts.cells) || !r.getU64(counts.edges_bnd) || !r.getU64(counts.edges_int) ||
      !r.getU64(counts.nodes) || !r.getU64(counts.boundaries))
    return false;
  // Each list entry takes 8 bytes of the file: a sum beyond the file cannot be real.
  const std::uint64_t max_entries = r.left() / list_entry_bytes;
  std::uint64_t entries = 0;
  auto add = [&](std::uint64_t n) {
    if (n > max_entries || entries > max_entries) return false;
    entries += n;
    return true;
  };
  what = "cells";
  if (counts.cells > r.left() / cell::bytes) return false;
  for (std::uint64_t i = 0; i < counts.cells; ++i) {
    const char* rec = r.view(cell::bytes);
    if (!rec) return false;
    if (!add(u64At(rec, cell::node_count)) || !add(u64At(rec, cell::edge_bnd_count)) ||
        !add(u64At(rec, cell::edge_int_count)) || !add(u64At(rec, cell::neigh_count)))
      return false;
    cellRecord(rec);
    r.advance(cell::bytes);
  }
  what = "nodes";
  if (counts.nodes > r.left() / node::bytes) return false;
  for (std::uint64_t i = 0; i < counts.nodes; ++i) {
    const char* rec = r.view(node::bytes);
    if (!rec || !add(u64At(rec, node::cell_count))) return false;
    r.advance(node::bytes);
  }
  what = "edges";
  if (!r.skipItems(counts.edges_bnd, edge_bnd::bytes) || !r.skipItems(counts.edges_int, edge_int::bytes)) return false;
  what = "boundaries";
  for (std::uint64_t g = 0; g < counts.boundaries; ++g) {
    std::uint64_t k = 0;
    if (!r.getU64(k) || !r.skipItems(k, list_entry_bytes)) return false;
  }
  what = "connectivity";
  return r.skipItems(counts.boundaries, boundary_code_bytes) && r.skipItems(entries, list_entry_bytes);
}

}  // namespace mvGeometryFileLayout

#endif
