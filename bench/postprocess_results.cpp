// Writes a study folder for the post-processing benchmark: a geometry file of `cells` cells,
// the binary result file of `records` stored times of six result variables (seven values per
// cell with the bottom elevation), and a parameter file asking for the maxima from it.
//   bench_postprocess_results <folder> <cells> <records>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"

namespace {

void u64(std::ofstream& out, std::uint64_t v) { out.write(reinterpret_cast<const char*>(&v), 8); }
void f64(std::ofstream& out, double v) { out.write(reinterpret_cast<const char*>(&v), 8); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bench_postprocess_results <folder> <cells> <records>\n";
    return 1;
  }
  const std::string folder = argv[1];
  const std::uint64_t cells = std::strtoull(argv[2], nullptr, 10);
  const int records = std::atoi(argv[3]);
  std::filesystem::create_directories(folder + "/input");
  std::filesystem::create_directories(folder + "/output");
  {
    std::ofstream p(folder + "/input/input.postproc");
    p << "compute_max 1\ninput_format bin\n";
  }
  std::vector<double> x(cells), y(cells), zb(cells);
  {
    // Cells only: the section's other parts are stepped over in one seek each.
    std::ofstream g(folder + "/input/geometry.murv", std::ios::binary);
    const std::string version = "bench";
    u64(g, version.size());
    g.write(version.data(), static_cast<std::streamsize>(version.size()));
    for (std::uint64_t c : {cells, std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0}}) u64(g, c);
    for (std::uint64_t i = 0; i < cells; ++i) {
      x[i] = static_cast<double>(i % 1000);
      y[i] = static_cast<double>(i / 1000);
      zb[i] = 0.001 * static_cast<double>(i % 977);
      for (std::uint64_t v : {i, i + 1, std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0}})
        u64(g, v);
      for (double v : {1.0, 4.0, x[i], y[i], zb[i]}) f64(g, v);
    }
  }
  mvIO io(folder);
  const std::string bin = io.absolutePath(mvFile::output_map_binary_file);
  const std::vector<std::string> names = {"water_depth",      "water_level",         "unit_discharge_x",
                                          "unit_discharge_y", "unit_discharge_norm", "froude_number"};
  mvIO::initBinFileMapDecimal(bin, io.absolutePath(mvFile::input_geo_file), names, 0.0, 100.0 * (records - 1), 100.0);
  std::vector<std::vector<double>> columns = {x, y, zb};
  columns.resize(3 + names.size(), std::vector<double>(cells));
  for (int r = 0; r < records; ++r) {
    const double t = 100.0 * r;
    for (std::uint64_t i = 0; i < cells; ++i) {
      const double h = std::fabs(std::sin(0.001 * static_cast<double>(i) + 0.1 * r));
      const double qx = h * std::cos(0.3 * r), qy = h * std::sin(0.2 * r);
      columns[3][i] = h;
      columns[4][i] = zb[i] + h;
      columns[5][i] = qx;
      columns[6][i] = qy;
      columns[7][i] = std::sqrt(qx * qx + qy * qy);
      columns[8][i] = 0.1 * h;
    }
    mvIO::fillBinFileMapDecimal(bin, t, columns);
  }
  return 0;
}
