// Rain on a 100 m plane 4 m wide falling 1 %, Manning 0.03, 50 mm/h for 1,500 s, outflow at
// critical depth (`fr` 1): the kinematic wave's outflow per metre of width is sqrt(S0) / n
// (rain t)^(5/3) until the sheet reaches the outlet (after 675 s), rain x 100 m after. Its sheet
// is 6 to 9 mm deep, thinner than the bed's fall across a cell of 1 or 2 m (10 or 20 mm). The edge
// flux, written on the free surface, carried about sqrt(g h) S0 dx / 2 between two such cells,
// more than the flow: the plane drained many times too fast (the outlet hydrograph's L1 error
// 0.477 on 2 m squares, 0.325 on 1 m ones), its sheet a tenth as deep. The flux of the sides over
// the edge's higher bottom carries the flow itself. The test runs every model that shares the
// edge flux, on squares of 2 m, and SWES on 1 m squares too (MUSCL-EVR with it), and SWES and
// LISWES on triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "liswes/liswesStudy.h"

namespace {

using liswestest::Study;
using liswestest::StudyRun;

const double rain = 50e-3 / 3600.0, n = 0.03, S0 = 0.01, length = 100.0, width = 4.0;

// The kinematic wave's outflow per metre of width at time t.
double kinematicOutflow(double t) { return std::min(std::sqrt(S0) / n * std::pow(rain * t, 5.0 / 3.0), rain * length); }

struct PlaneRun {
  double l1 = -1.0;      // the outlet hydrograph's L1 error against the kinematic wave's
  double balance = 1.0;  // rain less outflow less stored water at the end, over the rain
};

PlaneRun runPlane(const std::string& model, const std::string& scheme, double dx, bool triangles = false) {
  Study s;
  s.nx = static_cast<int>(length / dx);
  s.ny = static_cast<int>(width / dx);
  s.lx = length;
  s.ly = width;
  s.triangles = triangles;
  s.zb = [](double x, double) { return S0 * (length - x); };
  s.side_code[1] = -2;
  s.conditions = {{-1, "q", {{0.0, 0.0}, {1e9, 0.0}}}, {-2, "fr", {{0.0, 1.0}, {1e9, 1.0}}}};
  s.manning = n;
  s.param["model_hyperb"] = model;
  s.param["num_scheme"] = scheme;
  s.param["t_max"] = "1500";
  s.param["dt_max"] = "5";
  s.param["dt_map"] = "1500";
  // every step's line: the outflow over the run to round-off
  s.param["dt_time_series"] = "1e-6";
  s.param["h_min"] = "1e-5";
  s.param["div_corr"] = "limit_flux";
  s.param["model_runoff"] = "full_rainfall";
  StudyRun r;
  s.write(r.path());
  murvtest::writeFile(r.path() / "input" / "precipitation_station_codes_map.txt", "Unif 1\n\ncode\n1\n");
  char rate[40];
  std::snprintf(rate, sizeof rate, "%.17g", rain);
  murvtest::writeFile(r.path() / "input" / "precipitation_time_series.txt",
                      std::string("Rain\ntime rate\n1\n\n\n0 ") + rate + "\n1e6 " + rate + "\n");
  if (model == "sp" || model == "dip") {
    const auto in = r.path() / "input";
    murvtest::writeFile(in / "SP_cell_porosity_map.txt", "Unif 1\n\nPhiW\n1\n");
    murvtest::writeFile(in / "Boussinesq_map.txt", "Unif 1\n\nbeta\n1\n");
    murvtest::writeFile(in / "DIP_cell_porosity_map.txt", "Unif 1\n\nPhiW\n1\n");
    murvtest::writeFile(in / "DIP_edge_bnd_porosity_map.txt", "Unif 1\n\nPhiG\n1\n");
    murvtest::writeFile(in / "DIP_edge_int_porosity_map.txt", "Unif 1\n\nPhiG\n1\n");
  }
  r.conv = r.run("murvConverter");
  r.solve = r.run("murvSolver", "timeout 120 ");
  PlaneRun out;
  EXPECT_EQ(r.solve.exit_code, 0) << r.solve.err;
  if (r.solve.exit_code != 0) return out;
  // each line is the discharge of the step that ends at its time (per metre of width here)
  const liswestest::ResultMap fluxes = liswestest::readMap(r.path() / "output" / "ResultBoundaryFluxes.txt");
  const std::vector<double>& t = fluxes["time"];
  const std::vector<double>& q = fluxes["-2"];
  double error = 0.0, exact = 0.0, out_volume = 0.0;
  for (std::size_t k = 1; k < t.size(); ++k) {
    const double dt = t[k] - t[k - 1], mid = 0.5 * (t[k] + t[k - 1]);
    error += std::fabs(-q[k] / width - kinematicOutflow(mid)) * dt;
    exact += kinematicOutflow(mid) * dt;
    out_volume -= q[k] * dt;
  }
  out.l1 = error / exact;
  const double rained = rain * length * width * 1500.0;
  out.balance = (rained - out_volume - liswestest::volume(s, r.map(1500))) / rained;
  return out;
}

}  // namespace

TEST(RainOnSlopes, ASheetThinnerThanTheBedsFallAcrossACellRunsOffAsTheKinematicWave) {
  struct Case {
    const char* model;
    const char* scheme;
    double dx, most;
    bool triangles;
  } cases[] = {{"swes", "godunov", 2.0, 0.15, false},
               {"swes", "godunov", 1.0, 0.15, false},
               {"swes", "muscl_evr", 1.0, 0.15, false},
               {"sp", "godunov", 2.0, 0.15, false},
               {"dip", "godunov", 2.0, 0.15, false},
               {"liswes", "godunov", 2.0, 0.15, false},
               // on the squares split in two triangles the sheet crosses the diagonal edges obliquely:
               // 0.15 to 0.16 on 2 m, 0.14 on 1 m (before: 0.26 to 0.27 and 0.19)
               {"swes", "godunov", 2.0, 0.17, true},
               {"swes", "godunov", 1.0, 0.17, true},
               {"liswes", "godunov", 2.0, 0.17, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.scheme + " " + std::to_string(c.dx) + " m" +
                 (c.triangles ? " triangles" : ""));
    const PlaneRun run = runPlane(c.model, c.scheme, c.dx, c.triangles);
    EXPECT_LE(run.l1, c.most);
    EXPECT_GE(run.l1, 0.0);
    // the rain that fell is the water stored and let out, to round-off
    EXPECT_LT(std::fabs(run.balance), 1e-10);
  }
}
