#include "common/mvIOBinaryResult.h"

#include <limits>

#include "common/mvBinaryFile.h"
#include "common/mvGeometryFileLayout.h"
#include "common/mvPlatform.h"

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "64-bit IEEE doubles expected");

namespace {
// The largest contiguous piece asked for in one go is one cell; the chunks are large and begin
// at multiples of their size in the file.
constexpr std::size_t chunk_bytes = std::size_t{8} << 20;
}  // namespace

namespace layout = mvGeometryFileLayout;

mvBinaryResultReader::mvBinaryResultReader() = default;
mvBinaryResultReader::~mvBinaryResultReader() = default;

bool mvBinaryResultReader::open(const std::string& path) {
  // Unbuffered: the chunks go straight into the reader's own buffer.
  in.rdbuf()->pubsetbuf(nullptr, 0);
  mvPlatform::openIn(in, path, true);
  if (!in.is_open()) return false;
  reader = std::make_unique<mvBinaryReader>(in, mvPlatform::fileSize(path), chunk_bytes);
  return true;
}

std::uint64_t mvBinaryResultReader::left() const { return reader ? reader->left() : 0; }

bool mvBinaryResultReader::readHeader(std::vector<double>& cell_x, std::vector<double>& cell_y,
                                      std::vector<double>& cell_zb, std::vector<std::string>& names) {
  mvBinaryReader& r = *reader;
  layout::Counts counts;
  // The cell count is checked against the file size before the columns grow.
  bool reserved = false;
  auto keepCell = [&](const char* record) {
    if (!reserved) {
      cell_x.reserve(counts.cells);
      cell_y.reserve(counts.cells);
      cell_zb.reserve(counts.cells);
      reserved = true;
    }
    cell_x.push_back(layout::f64At(record, layout::cell::x));
    cell_y.push_back(layout::f64At(record, layout::cell::y));
    cell_zb.push_back(layout::f64At(record, layout::cell::zb));
  };
  if (!layout::walkSection(r, counts, keepCell, what)) return false;
  cells = counts.cells;

  // Variable header: the bottom elevation comes first and is not a result variable.
  what = "variable names";
  std::uint64_t count = 0;
  if (!r.getU64(count) || count == 0 || count > r.left() / 8) return false;
  for (std::uint64_t k = 0; k < count; ++k) {
    std::uint64_t length = 0;
    if (!r.getU64(length) || length > r.left()) return false;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!r.getBytes(text.data(), length)) return false;
    if (k > 0) names.push_back(std::move(text));
  }
  what = "time frame";
  if (!r.getF64(t_0) || !r.getF64(t_max) || !r.getF64(dt_map)) return false;
  what = "record size";
  per_cell = count;
  if (cells != 0 && per_cell > (std::numeric_limits<std::uint64_t>::max() / 8 - 1) / cells) return false;
  record_bytes = 8 + 8 * per_cell * cells;
  what = "";
  return true;
}

bool mvBinaryResultReader::beginRecord(double& time) {
  done = 0;
  if (!reader->getF64(time)) {
    what = "result record";
    return false;
  }
  return true;
}

const double* mvBinaryResultReader::nextCells(std::uint64_t& first, std::uint64_t& count) {
  const std::uint64_t cell_bytes = 8 * per_cell;
  const char* p = reader->view(cell_bytes);
  if (!p) {
    what = "result record";
    return nullptr;
  }
  count = std::min(cells - done, reader->available() / cell_bytes);
  first = done;
  done += count;
  reader->advance(count * cell_bytes);
  return reinterpret_cast<const double*>(p);
}
