// A still canal beside a draining film, under limit_flux: a closed canal 24 m wide (two cells of
// 12 m x 25 m, bottom at -1.16 m, water at 1.2 m) between banks at 1.84 m (two cells of 12 m each
// side), a 5 cm film on the west bank, Manning 0.03, 5 min. The film pours into the canal and
// nothing else moves (its arrival stirs the canal at 0.05 m/s). Each time the correction emptied
// the bank cell next to the canal, which the outer bank cell kept refilling, it scaled the pressure
// the canal's own water puts on the bank's step with the bank's outflow: the canal cell came out
// of the step pushed toward the bank, ran at up to 1.1 m/s (0.7 m/s at h_min 1e-2), its level up
// to 0.38 m from its neighbour's, and stayed above 0.1 m/s for 850 s of a 20-min run at the
// default h_min. Probes are read every step: maps a minute apart miss most of it.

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

// columns across the canal (along x): the west bank, the two canal cells, the east bank
const int columns = 6;
const double column_zb[columns] = {1.84, 1.84, -1.16, -1.16, 1.84, 1.84};
const double column_depth[columns] = {0.05, 0.05, 2.36, 2.36, 0.0, 0.0};

struct CanalRun {
  std::vector<Table> maps;
  Table probes;
};

CanalRun run(Study& s, const murvtest::ModelScheme& c, const std::string& h_min) {
  std::string mesh = "MESH2D\n", topo = "x y z\n", initial = "Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= columns; ++i)
      mesh += "ND " + std::to_string(j * (columns + 1) + i + 1) + " " + std::to_string(12 * i) + " " +
              std::to_string(25 * j) + " 1\n";
  for (int i = 0; i < columns; ++i) {
    mesh += "E4Q " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " " +
            std::to_string(i + columns + 3) + " " + std::to_string(i + columns + 2) + " 1\n";
    // one point at the centre sets the cell's bottom
    topo += std::to_string(12 * i + 6) + " 12.5 " + std::to_string(column_zb[i]) + "\n";
    initial += std::to_string(column_depth[i]) + " 0 0\n";
  }
  s.write("primary_files/mesh.2dm", mesh);
  s.write("primary_files/topo.txt", topo);
  s.write("primary_files/input.conv",
          "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\ntopo_file topo.txt\ntopo_option mean\n");
  s.write("input/initial_conditions_map.txt", initial);
  s.write("input/friction_manning_map.txt", "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.03 0.03 0\n");
  s.write("input/hydro_boundary_time_series.txt", "Boundary conditions\n\n1\ncodes\n-1\ntypes\nq\n\ntime wall\n0 0\n");
  s.write("input/probe_locations.txt", "x y name\n30 12.5 west\n42 12.5 east\n");
  s.write("input/input.solv", "model_hyperb " + c.model + "\nnum_scheme " + c.scheme +
                                  "\nt_max 300\ndt_map 300\ndt_time_series 0.000001\ndiv_corr limit_flux\nh_min " +
                                  h_min +
                                  "\nmodel_friction manning\nstore_flag default\noutput_format txt\nn_decimal 15\n");
  s.run();
  EXPECT_EQ(s.conv.exit_code, 0) << s.conv.err;
  EXPECT_EQ(s.solve.exit_code, 0) << s.solve.err;
  return {s.maps(), studytest::readTable(s.path("output/ProbesTimeSeries.txt"), "time")};
}

double volume(const Table& map) {
  double v = 0.0;
  for (double h : map["water_depth"]) v += 12.0 * 25.0 * h;
  return v;
}

TEST(CanalFilm, LimitFluxLeavesTheCanalStillWhileTheFilmDrains) {
  for (const murvtest::ModelScheme& c : murvtest::modelSchemes())
    for (const char* h_min : {"0.00001", "0.001", "0.01"}) {
      SCOPED_TRACE(c.model + " " + c.scheme + " h_min " + h_min);
      Study s("steepchannel");
      const CanalRun out = run(s, c, h_min);
      ASSERT_EQ(out.maps.size(), 2u);
      const Table& p = out.probes;
      ASSERT_GT(p.rows(), 100u);
      // every step, from the first: the film's arrival stirs the canal at some 0.05 m/s
      double fastest = 0.0, spread = 0.0;
      for (std::size_t k = 0; k < p.rows(); ++k) {
        for (const char* probe : {"west", "east"}) {
          const std::string n = probe;
          const double h = p[n + "_h"][k];
          fastest = std::max(fastest, std::hypot(p[n + "_q"][k], p[n + "_r"][k]) / h);
        }
        spread = std::max(spread, std::fabs(p["west_h"][k] - p["east_h"][k]));
      }
      EXPECT_LE(fastest, 0.1);
      EXPECT_LE(spread, 0.06);
      EXPECT_NEAR(volume(out.maps.back()), volume(out.maps.front()), 1e-12 * volume(out.maps.front()));
    }
}

}  // namespace
