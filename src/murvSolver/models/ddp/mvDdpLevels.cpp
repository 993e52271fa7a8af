#include "murvSolver/models/ddp/mvDdpLevels.h"

#include <cstring>

namespace mvDdpLevels {

void LevelTables::reserve(std::uint64_t rows, std::uint64_t level_count) {
  offset.reserve(offset.size() + rows);
  porosity.reserve(porosity.size() + rows);
  uniform.reserve(uniform.size() + rows);
  heights.reserve(heights.size() + level_count);
  porosities.reserve(porosities.size() + level_count);
}

void LevelTables::fit() {
  if (porosities.capacity() > porosities.size()) porosities.shrink_to_fit();
}

void LevelTables::append(const std::vector<double>& z, const std::vector<double>& phi) {
  const std::size_t n = z.size();
  heights.insert(heights.end(), z.begin(), z.end());
  // The column of the row before, where it holds the same values to the bit (a porosity of
  // -0 is written as such in the log tables).
  const std::size_t rows = uniform.size();
  const bool shared = rows > 0 && rowSize(rows - 1) == n &&
                      (n == 0 || std::memcmp(porosities.data() + porosity.back(), phi.data(), n * sizeof(double)) == 0);
  porosity.push_back(shared ? porosity.back() : static_cast<Offset>(porosities.size()));
  if (!shared) porosities.insert(porosities.end(), phi.begin(), phi.begin() + static_cast<std::ptrdiff_t>(n));
  offset.push_back(static_cast<Offset>(heights.size()));
  const auto first = phi.begin(), last = first + static_cast<std::ptrdiff_t>(n);
  uniform.push_back(std::all_of(first, last, [&](double p) { return p == *first; }) ? 1 : 0);
}

const char* lawFault(const double* law, std::uint64_t size) {
  if (size < 2) return "porosity law without its count";
  for (std::uint64_t k = 0; k < size; ++k)
    if (!std::isfinite(law[k])) return "porosity law with a value that is not a finite number";
  const double type = law[0];
  const double count = law[1];
  if (type != std::trunc(type)) return "porosity law type is not a whole number";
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
  const double step = (z_in[last] - z_in[0]) / static_cast<double>(N - 1);
  for (std::uint64_t i = 0; i < N; ++i) z_out[i] = z_in[0] + static_cast<double>(i) * step;
  // Point porosities at the output levels, 0 at the lowest one; the interval search only moves
  // forward and stays inside the input, even where rounding puts a level past the last one.
  std::vector<double> p(N, 0.0);
  std::uint64_t j = 0;
  for (std::uint64_t i = 1; i < N; ++i) {
    while (j < last && z_in[j] < z_out[i]) ++j;
    const std::uint64_t hi = j == 0 ? 1 : j;
    const double z0 = z_in[hi - 1];
    const double z1 = z_in[hi];
    p[i] = phi_in[hi - 1] + (phi_in[hi] - phi_in[hi - 1]) * (z_out[i] - z0) / (z1 - z0);
  }
  for (std::uint64_t k = 0; k + 1 < N; ++k) phi_out[k] = (p[k] + p[k + 1]) * 0.5;
  phi_out[N - 1] = phi_in[last];
}

std::uint64_t lawLevels(const double* law, std::uint64_t M) {
  const double type = law[0];
  if (type == -2.0) return law[1] > 0.0 ? static_cast<std::uint64_t>(law[1]) : 0;
  return type == -1.0 || type == 0.0 || type == 1.0 || type == 2.0 || type == 3.0 ? M : 0;
}

std::uint64_t mapLevels(const Laws& laws, std::uint64_t M) {
  std::uint64_t levels = 0;
  for (std::uint64_t i = 0; i < laws.size(); ++i) levels += lawLevels(laws.law(i), M);
  return levels;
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
