// Where the time of storing a text result map goes: a map of the solver's 7 default columns
// (and of the 18 columns of "store_flag all") for a number of cells, 10 decimals, written with
// mvIO::createTxtFileMapDecimal as a store writes it, and the numbers alone formatted into
// memory with the same formatting, and compared with the file written (what a hot start does
// with the map of t_0 it finds in output\). Prints the best and the median of R runs, in ms per map and
// MB/s of text.
//   build/bin/bench_map_store_bench [cells (100000)] [folder] [runs (20)]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/mvIO.h"
#include "common/mvIOParse.h"
#include "common/mvMessage.h"

namespace {

struct Times {
  double best, median;
};

template <class F>
Times timed(int runs, F f) {
  std::vector<double> t;
  for (int k = 0; k < runs; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

void report(const char* what, Times s, std::size_t bytes) {
  std::printf("%-42s best %7.2f ms %7.1f MB/s   median %7.2f ms %7.1f MB/s\n", what, s.best * 1e3,
              static_cast<double>(bytes) / 1e6 / s.best, s.median * 1e3, static_cast<double>(bytes) / 1e6 / s.median);
}

// Columns like a wet dam break's: coordinates, a bottom, depths, discharges and their norms, with
// dry cells (zeros) among them.
std::vector<std::vector<double>> columnsOf(std::size_t cells, std::size_t count) {
  std::vector<std::vector<double>> columns(count, std::vector<double>(cells));
  const std::size_t side = static_cast<std::size_t>(std::sqrt(static_cast<double>(cells))) + 1;
  for (std::size_t c = 0; c < cells; ++c) {
    const double x = static_cast<double>(c % side) + 0.5, y = static_cast<double>(c / side) + 0.5;
    const double h = c % 7 == 0 ? 0.0 : 0.5 + 1.5 * std::exp(-((x - 150) * (x - 150) + (y - 150) * (y - 150)) / 5e3);
    const double u = h > 0.0 ? 0.3 * std::sin(x * 0.01) : 0.0, v = h > 0.0 ? 0.2 * std::cos(y * 0.013) : 0.0;
    const double base[7] = {x, y, 0.001 * x, h, h * u, h * v, h * std::sqrt(u * u + v * v)};
    for (std::size_t j = 0; j < count; ++j) columns[j][c] = j < 7 ? base[j] : base[3 + j % 4] * 1.0001 + j;
  }
  return columns;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t cells = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "murv_map_store_bench";
  const int runs = argc > 3 ? std::atoi(argv[3]) : 20;
  std::filesystem::create_directories(folder);
  mvMessage::outfile = nullptr;
  std::printf("cells: %zu, 10 decimals, %d runs\n", cells, runs);
  for (std::size_t count : {std::size_t{7}, std::size_t{18}}) {
    const std::vector<std::vector<double>> columns = columnsOf(cells, count);
    const std::vector<std::string> names(count, "column");
    const std::string path = (folder / "ResultHydro_0000d00h00m00s000.txt").string();
    const Times written = timed(runs, [&] { mvIO::createTxtFileMapDecimal(path, names, columns, 10); });
    const std::size_t bytes = std::filesystem::file_size(path);
    std::string text(bytes + 64 * count, '\0');
    const Times formatted = timed(runs, [&] {
      char* w = text.data();
      for (std::size_t i = 0; i < cells; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
          w = mvIOParse::writeScientific(w, columns[j][i], 10);
          *w++ = '\t';
        }
        *w++ = '\n';
      }
      if (w == text.data()) std::abort();
    });
    // a hot start's check of the map of t_0 already in output\: the state it would write (the
    // first 6 columns) compared with the file's, the derived columns only found there
    const Times compared = timed(runs, [&] {
      if (!mvIO::sameStateTxtFileMapDecimal(path, names, columns, 10, 6)) std::abort();
    });
    const std::string label = std::to_string(count) + " columns: ";
    report((label + "map written").c_str(), written, bytes);
    report((label + "numbers formatted in memory").c_str(), formatted, bytes);
    report((label + "map compared with the file").c_str(), compared, bytes);
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
