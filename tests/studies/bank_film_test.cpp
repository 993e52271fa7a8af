// Still water in a canal beside banks that stand above it, under the second-order reconstruction
// of every model that offers it: a closed canal 24 m wide (two rows of 12 m x 25 m quads, bottom
// at 0) between banks at 1.84 m (two rows each side), water at 1.2 m, and a 5 cm film on the
// banks of one side. The film trickles into the canal and raises it by some 5 cm; nothing else
// moves. The canal cell beside the wet bank took the film's level for its own surface at the
// bank, and the depth it rebuilt there drove it into a standing jet against its wall: 3.2-3.6 m/s
// and a level 1 m above its neighbour across the canal for the whole run; and the film, seeing the
// canal's level below its bank for its own surface there, rebuilt no depth at the bank and held
// its water (LISWES).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

const int along = 10;
// rows across the canal: south edge (m), bottom (m)
const double row_y[] = {-24.0, -12.0, 0.0, 12.0, 24.0, 36.0, 48.0};
const double row_zb[] = {1.84, 1.84, 0.0, 0.0, 1.84, 1.84};
const int rows = 6;
bool inCanal(std::size_t cell) { return row_zb[cell / along] == 0.0; }

// The canal run of `model` with MUSCL-EVR over 20 min, the initial depth of each row given.
std::vector<Table> run(Study& s, const std::string& model, const double (&depth)[rows]) {
  std::string mesh = "MESH2D\n", topo = "x y z\n", initial = "Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= along; ++i)
      mesh += "ND " + std::to_string(j * (along + 1) + i + 1) + " " + std::to_string(25 * i) + " " +
              std::to_string(row_y[j]) + " 1\n";
  const auto node = [](int i, int j) { return " " + std::to_string(j * (along + 1) + i + 1); };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < along; ++i) {
      mesh += "E4Q " + std::to_string(j * along + i + 1) + node(i, j) + node(i + 1, j) + node(i + 1, j + 1) +
              node(i, j + 1) + " 1\n";
      // one point at the centre sets the cell's bottom
      topo +=
          std::to_string(25 * i + 12.5) + " " + std::to_string(row_y[j] + 6.0) + " " + std::to_string(row_zb[j]) + "\n";
      initial += std::to_string(depth[j]) + " 0 0\n";
    }
  s.write("primary_files/mesh.2dm", mesh);
  s.write("primary_files/topo.txt", topo);
  s.write("primary_files/input.conv",
          "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\ntopo_file topo.txt\ntopo_option mean\n");
  s.write("input/initial_conditions_map.txt", initial);
  s.write("input/friction_manning_map.txt", "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.03 0.03 0\n");
  s.write("input/hydro_boundary_time_series.txt", "Boundary conditions\n\n1\ncodes\n-1\ntypes\nq\n\ntime wall\n0 0\n");
  s.write("input/input.solv", "model_hyperb " + model +
                                  "\nnum_scheme muscl_evr\nt_max 1200\ndt_map 60\ndiv_corr limit_flux\nh_min 0.01\n"
                                  "model_friction manning\nstore_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  EXPECT_EQ(s.conv.exit_code, 0) << s.conv.err;
  EXPECT_EQ(s.solve.exit_code, 0) << s.solve.err;
  return s.maps();
}

double volume(const Table& map) {
  double v = 0.0;
  for (double h : map["water_depth"]) v += 12.0 * 25.0 * h;
  return v;
}

std::vector<std::string> secondOrderModels() {
  std::vector<std::string> models;
  for (const murvtest::ModelScheme& c : murvtest::modelSchemes())
    if (c.scheme == "muscl_evr") models.push_back(c.model);
  return models;
}

TEST(BankFilm, TricklesIntoStillWaterWithoutAJet) {
  const double depth[rows] = {0.05, 0.05, 1.2, 1.2, 0.0, 0.0};
  for (const std::string& model : secondOrderModels()) {
    SCOPED_TRACE(model);
    Study s("steepchannel");
    const std::vector<Table> maps = run(s, model, depth);
    ASSERT_EQ(maps.size(), 21u);
    // over the last ten minutes: the film pours in over the first minutes, and the last films
    // that h_min held on the banks may still come down in a burst (DIP: 0.37 m/s for a map)
    double fastest = 0.0, spread = 0.0;
    for (std::size_t m = 10; m < maps.size(); ++m) {
      double low = 1e9, high = -1e9;
      for (std::size_t c = 0; c < maps[m].rows(); ++c) {
        if (!inCanal(c)) continue;
        const double h = maps[m]["water_depth"][c];
        fastest = std::max(fastest, maps[m]["unit_discharge_norm"][c] / h);
        low = std::min(low, h);
        high = std::max(high, h);
      }
      spread = std::max(spread, high - low);
    }
    EXPECT_LE(fastest, 0.1);
    EXPECT_LE(spread, 0.06);
    // the film is in the canal but for what h_min leaves on the banks
    double canal = 0.0;
    for (std::size_t c = 0; c < maps.back().rows(); ++c)
      if (inCanal(c)) canal += maps.back()["water_depth"][c] / (2.0 * along);
    EXPECT_GT(canal, 1.23);
    EXPECT_NEAR(volume(maps.back()), volume(maps.front()), 1e-12 * volume(maps.front()));
  }
}

// The banks under 6 cm of the canal's water: no step, one surface, at rest.
TEST(BankFilm, SubmergedBanksStayAtRest) {
  const double depth[rows] = {0.06, 0.06, 1.9, 1.9, 0.06, 0.06};
  for (const std::string& model : secondOrderModels()) {
    SCOPED_TRACE(model);
    Study s("steepchannel");
    const Table last = run(s, model, depth).back();
    for (std::size_t c = 0; c < last.rows(); ++c) {
      EXPECT_NEAR(last["zb"][c] + last["water_depth"][c], 1.9, 1e-10) << "cell " << c;
      EXPECT_LT(std::fabs(last["unit_discharge_norm"][c]), 1e-10) << "cell " << c;
    }
  }
}

}  // namespace
