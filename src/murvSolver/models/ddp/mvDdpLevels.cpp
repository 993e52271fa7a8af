/*
 * Turns porosity laws into level tables and stores those tables with each distinct column kept
 * once. reserve sizes the hash slots and the planned rows before the appends, and the first append
 * reserves the column room from them; fit drops the slots once set-up ends. append hashes each
 * column of heights and of porosities and reuses an earlier column with the same bytes, else
 * appends it. lawFault checks a law, lawLevels gives its level count and lawTable builds its
 * levels and layer porosities, resampling through tabulatePorosity.
 */
#include "murvSolver/models/ddp/mvDdpLevels.h"

#include <cstring>

namespace mvDdpLevels {

void LevelTables::clear() {
  rows.clear();
  heights.clear();
  porosities.clear();
  planned_rows = 0;
}

void LevelTables::reserve(std::uint64_t more) {
  rows.reserve(rows.size() + more);
  planned_rows = rows.size() + more;
  seen_heights.assign(seenSlots(more), Seen{0, 0});
  seen_porosities.assign(seenSlots(more), Seen{0, 0});
}

// The count doubles from 16 until it reaches twice the rows or the cap, so it stays a power of two
// for the mask in columnOf: 20 rows give 16, 32, then 64.
std::size_t LevelTables::seenSlots(std::uint64_t rows) {
  std::size_t slots = seen_slots_min;
  while (slots < seen_slots_max && slots < 2 * rows) slots *= 2;
  return slots;
}

void LevelTables::fit() {
  std::vector<Seen>().swap(seen_heights);
  std::vector<Seen>().swap(seen_porosities);
}

LevelTables::Offset LevelTables::columnOf(std::vector<double>& column, std::vector<Seen>& seen, const double* values,
                                          std::uint64_t n, bool parity, bool odd) {
  // The hash mixes the raw bits of each value, seeded with n, so +0 and -0 hash apart, as the
  // memcmp below tells them apart.
  std::uint64_t hash = 1469598103934665603ull ^ n;
  for (std::uint64_t k = 0; k < n; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, values + k, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
    hash ^= hash >> 29;
  }
  // Without a reserve, or after fit, the slots are sized from the rows still planned, or from one
  // row.
  if (seen.empty()) seen.assign(seenSlots(planned_rows > rows.size() ? planned_rows - rows.size() : 1), Seen{0, 0});
  Seen& slot = seen[hash & (seen.size() - 1)];
  // Equal bytes are checked as well as the size, so a hash collision only stores a column again
  // and never returns another one; an empty column never matches.
  if (slot.n == n && n > 0 && std::memcmp(column.data() + slot.start, values, n * sizeof(double)) == 0)
    return slot.start;
  // One 0 of padding gives the start the parity row() reads as the uniform flag: with 5 porosities
  // stored, a uniform row starts at 5, any other row after a pad at 6.
  if (parity && (column.size() % 2 == 1) != odd) column.push_back(0.0);
  const Offset start = static_cast<Offset>(column.size());
  column.insert(column.end(), values, values + n);
  slot = Seen{start, static_cast<Offset>(n)};
  return start;
}

bool LevelTables::append(const std::vector<double>& z, const std::vector<double>& phi) {
  const std::size_t n = z.size();
  // The n + 1 leaves room for a possible pad slot in the porosities.
  if (heights.size() + n > level_count_max || porosities.size() + n + 1 > level_count_max) return false;
  // At the first row, room for the rows still to come with as many levels, as if none shared:
  // the columns do not move as they grow, and what shared rows leave untouched is never resident.
  // Beyond column_room_max the columns grow as they fill, so that no table asks for more than the
  // machine may give where most rows share.
  if (heights.capacity() == 0 && planned_rows > rows.size()) {
    const std::uint64_t rest = planned_rows - rows.size();
    heights.reserve(std::min(rest * n, column_room_max));
    porosities.reserve(std::min(rest * (n + 1), column_room_max));  // a slot of parity per column
  }
  const auto first = phi.begin(), last = first + static_cast<std::ptrdiff_t>(n);
  const bool uniform = std::all_of(first, last, [&](double p) { return p == *first; });
  const Offset hz = columnOf(heights, seen_heights, z.data(), n, false, false);
  const Offset hp = columnOf(porosities, seen_porosities, phi.data(), n, true, uniform);
  rows.push_back(Entry{hz, hp, static_cast<Offset>(n)});
  return true;
}

const char* lawFault(const double* law, std::uint64_t size) {
  if (size < 2) return "porosity law without its count";
  for (std::uint64_t k = 0; k < size; ++k)
    if (!std::isfinite(law[k])) return "porosity law with a value that is not a finite number";
  const double type = law[0];
  const double count = law[1];
  if (type != std::trunc(type)) return "porosity law type is not a whole number";
  // Types -2, -1 and 0 carry their levels: -2 as (height, porosity) pairs read as they are, which
  // may repeat a height, and -1 and 0 resampled, which need 2 strictly ascending heights. Type -1
  // with a count of 3 takes 2 + 2 * 3 = 8 values.
  if (type == -2.0 || type == -1.0 || type == 0.0) {
    const bool resampled = type != -2.0;
    if (count != std::trunc(count) || count < (resampled ? 2.0 : 1.0))
      return resampled ? "porosity law needs at least 2 heights to be resampled" : "porosity law without any level";
    const std::uint64_t step = type == 0.0 ? 1 : 2;
    if (size != 2 + step * static_cast<std::uint64_t>(count)) return "porosity law with a wrong number of values";
    for (std::uint64_t k = 2 + step; k < size; k += step) {
      const double below = law[k - step];
      if (law[k] < below || (resampled && law[k] == below))
        return resampled ? "porosity law heights must be strictly ascending" : "porosity law heights must ascend";
    }
    return nullptr;
  }
  // The parametric types have fixed sizes: 4 values for type 1, 6 for type 2 and 7 for type 3.
  const std::uint64_t expected = type == 1.0 ? 4 : type == 2.0 ? 6 : type == 3.0 ? 7 : 0;
  if (expected == 0) return "unknown porosity law type";
  if (size != expected) return "porosity law with a wrong number of values";
  if (type != 1.0 && law[4] < law[2]) return "porosity law with its upper height below its lower height";
  return nullptr;
}

void tabulatePorosity(std::uint64_t N, const std::vector<double>& z_in, const std::vector<double>& phi_in,
                      std::vector<double>& z_out, std::vector<double>& phi_out) {
  z_out.assign(N, 0.0);
  phi_out.assign(N, 0.0);
  const std::uint64_t last = z_in.size() - 1;
  // The levels are evenly spaced: N = 3 over z_in {0, 2} gives z_out {0, 1, 2}.
  const double step = (z_in[last] - z_in[0]) / static_cast<double>(N - 1);
  for (std::uint64_t i = 0; i < N; ++i) z_out[i] = z_in[0] + static_cast<double>(i) * step;
  // Point porosities at the output levels, 0 at the lowest one; the interval search only moves
  // forward and stays inside the input, even where rounding puts a level past the last one.
  std::vector<double> p(N, 0.0);
  std::uint64_t j = 0;
  for (std::uint64_t i = 1; i < N; ++i) {
    while (j < last && z_in[j] < z_out[i]) ++j;
    // hi is at least 1, so the interpolation always reads a real interval, even at the lowest
    // input level.
    const std::uint64_t hi = j == 0 ? 1 : j;
    const double z0 = z_in[hi - 1];
    const double z1 = z_in[hi];
    p[i] = phi_in[hi - 1] + (phi_in[hi] - phi_in[hi - 1]) * (z_out[i] - z0) / (z1 - z0);
  }
  // A layer takes the mean of the point porosities at its two ends, and the top layer the last
  // input porosity: phi_in {0, 1} at {0, 2} with N = 3 gives p {0, 0.5, 1} and phi_out {0.25,
  // 0.75, 1}.
  for (std::uint64_t k = 0; k + 1 < N; ++k) phi_out[k] = (p[k] + p[k + 1]) * 0.5;
  phi_out[N - 1] = phi_in[last];
}

std::uint64_t lawLevels(const double* law, std::uint64_t M) {
  const double type = law[0];
  // A pre-tabulated law keeps its own count of levels; the resampled and parametric types get M.
  if (type == -2.0) return law[1] > 0.0 ? static_cast<std::uint64_t>(law[1]) : 0;
  return type == -1.0 || type == 0.0 || type == 1.0 || type == 2.0 || type == 3.0 ? M : 0;
}

bool lawTable(const double* law, double r, std::uint64_t M, std::vector<double>& z_out, std::vector<double>& phi_out) {
  const double type = law[0];
  const std::uint64_t count = law[1] > 0.0 ? static_cast<std::uint64_t>(law[1]) : 0;
  std::vector<double> z_in, phi_in;
  if (type == -2.0) {
    z_out.resize(count);
    phi_out.resize(count);
    for (std::uint64_t k = 0; k < count; ++k) {
      z_out[k] = r + law[2 + 2 * k];
      phi_out[k] = law[3 + 2 * k];
    }
    return true;
  }
  if (type == -1.0 || type == 0.0) {
    for (std::uint64_t k = 0; k < count; ++k) {
      if (type == -1.0) {
        z_in.push_back(r + law[2 + 2 * k]);
        phi_in.push_back(law[3 + 2 * k]);
      } else {
        z_in.push_back(r + law[2 + k]);
        // Type 0 gives only heights: their porosities rise linearly from 0 at the first height to
        // 1 at the last.
        phi_in.push_back(static_cast<double>(k) / static_cast<double>(count - 1));
      }
    }
    tabulatePorosity(M, z_in, phi_in, z_out, phi_out);
    return true;
  }
  if (type == 1.0) {
    z_in = {r + law[2], r + law[2] + 1.0};
    phi_in = {law[3], law[3]};
    tabulatePorosity(M, z_in, phi_in, z_out, phi_out);
    // The resampling sets the lowest layer to half the porosity, since the point porosity there is
    // 0; the law's constant porosity goes back in.
    phi_out[0] = law[3];
    return true;
  }
  if (type == 2.0 || type == 3.0) {
    const double z0 = law[2], phi0 = law[3], z1 = law[4], phi1 = law[5];
    const double span = static_cast<double>(M - 1);
    z_out.assign(M, 0.0);
    phi_out.assign(M, 0.0);
    for (std::uint64_t k = 0; k + 1 < M; ++k) {
      const double kd = static_cast<double>(k);
      // Types 2 and 3 are built without resampling: each layer takes the linear porosity at its
      // middle, and the top level stands at r + z1.
      z_out[k] = r + z0 + kd * (z1 - z0) / span;
      phi_out[k] = phi0 + (kd + 0.5) * (phi1 - phi0) / span;
    }
    z_out[M - 1] = r + z1;
    phi_out[M - 1] = type == 2.0 ? phi1 : law[6];
    return true;
  }
  return false;
}

}  // namespace mvDdpLevels
