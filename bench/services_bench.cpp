// Speed of the shared result and map files on a million cells: writing a text result map of
// 7 columns, appending a binary record, reading it back as a hot-start map, and reading
// uniform and per-element parameter maps.
//   build/bin/bench_services_bench [cells] [folder]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/mvIO.h"
#include "common/mvMessage.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best of three runs: the machine is shared, the best run is the code's own speed.
template <class F>
double best(F f) {
  // Starting far above any run time makes the first run always set the best.
  double b = 1e30;
  for (int k = 0; k < 3; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = seconds(t0);
    if (s < b) b = s;
  }
  return b;
}

// Throughput is bytes / 1e6 / s. For example, 70,000,000 bytes in 0.5 s gives 140 MB/s.
void report(const char* what, double s, std::size_t bytes) {
  std::printf("%-44s %8.3f s  %8.1f MB/s\n", what, s, static_cast<double>(bytes) / 1e6 / s);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t cells = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "murv_services_bench";
  std::filesystem::create_directories(folder);
  mvMessage::outfile = nullptr;

  const std::vector<std::string> names = {
      "x", "y", "zb", "water_depth", "unit_discharge_x", "unit_discharge_y", "unit_discharge_norm"};
  // Column j differs from column 0 by j * 0.001 * c. At c = 1000 the columns read -300, -299, -298
  // and so on.
  std::vector<std::vector<double>> columns(7, std::vector<double>(cells));
  for (std::size_t c = 0; c < cells; ++c)
    for (std::size_t j = 0; j < 7; ++j) columns[j][c] = (c % 1000) * 1.234567 - 300.0 + j * 0.001 * c;

  std::printf("cells: %zu\n", cells);
  const std::string mapPath = (folder / "ResultHydro_p0000d00h00m00s000.txt").string();
  // Every run overwrites the same file, so its size afterwards is the size of one map.
  double s = best([&] { mvIO::createTxtFileMapDecimal(mapPath, names, columns, 10); });
  report("write text result map (7 columns, 10 dec.)", s, std::filesystem::file_size(mapPath));

  const std::string binPath = (folder / "ResultHydro.bin").string();
  // fillBinFileMapDecimal appends, so the file starts empty and holds three records after best().
  // That is why its size is divided by 3.
  std::filesystem::remove(binPath);
  s = best([&] { mvIO::fillBinFileMapDecimal(binPath, 1.0, columns); });
  report("append binary record (5 values per cell)", s, std::filesystem::file_size(binPath) / 3);

  // The info lines of the readers go to the console; keep them out of the figures.
  std::FILE* err = std::freopen("/dev/null", "w", stderr);
  (void)err;
  // These are the outputs of every reader below, reused from call to call.
  std::vector<std::string> readNames;
  std::vector<std::vector<double>> values;
  // The reader reads the text map written above, so it must come after that step.
  s = best([&] { mvIO::readHotstartMapDataFile(mapPath, cells, readNames, values); });
  report("read hot-start map (7 columns)", s, std::filesystem::file_size(mapPath));

  const std::string perElement = (folder / "friction_manning_map.txt").string();
  {
    std::ofstream out(perElement);
    out << "Unif\t0\n==== Default Param\nn\n0.03\n==== Distrib\n";
    for (std::size_t c = 0; c < cells; ++c) out << 0.01 + (c % 97) * 1e-4 << '\n';
  }
  // The per-element file has a header and default section, then one line per cell after the
  // Distrib marker.
  s = best([&] { mvIO::readVectorParameterFile(perElement, 1, cells, readNames, values); });
  report("read per-element parameter map (1 value)", s, std::filesystem::file_size(perElement));

  const std::string perElement3 = (folder / "initial_conditions_map.txt").string();
  {
    std::ofstream out(perElement3);
    out << "Unif\t0\n==== Default Param\nh\tqx\tqy\n0\t0\t0\n==== Distrib\n";
    for (std::size_t c = 0; c < cells; ++c) out << (c % 13) * 0.25 << '\t' << 1.5e-3 << '\t' << -2.0e-3 << '\n';
  }
  s = best([&] { mvIO::readVectorParameterFile(perElement3, 3, cells, readNames, values); });
  report("read per-element parameter map (3 values)", s, std::filesystem::file_size(perElement3));

  const std::string uniform = (folder / "uniform_map.txt").string();
  {
    std::ofstream out(uniform);
    out << "Unif\t1\n==== Default Param\nn\n0.03\n";
  }
  // The uniform file is only a few bytes long, so the figure charges cells x 8 bytes, one double
  // per cell.
  s = best([&] { mvIO::readVectorParameterFile(uniform, 1, cells, readNames, values); });
  report("read uniform parameter map (1 value)", s, cells * 8);

  // The folder is removed even when it came from the command line.
  std::filesystem::remove_all(folder);
  return 0;
}
