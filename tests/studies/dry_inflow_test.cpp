// Water let in by a boundary onto an exactly dry channel. A dry mesh sets no Courant limit, so
// the step would be dt_max and a boundary would pour the inflow of that whole step into its
// cells at once (metres of water from a 0.3 m boundary depth). Every model fills its first
// cells to about the prescribed depth, stores every map, and the volume it holds is what the
// boundary let in.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

struct Case {
  const char* model;
  const char* scheme;
  const char* type;  // of the inflow end; the far end is a wall
  double value;
};

std::string caseName(const Case& c) { return std::string(c.model) + " " + c.scheme + " " + c.type; }
void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c) << " " << c.value; }

// 10 m x 1 m channel of triangles and quadrilaterals falling 1 cm per metre, dry at the start;
// porosity 0.8 in the porosity models. dt_max is left at its default (10 s).
void runCase(const Case& c) {
  SCOPED_TRACE(caseName(c));
  Study s("drychannel");
  const mvModelRow& row = murvtest::model(c.model);
  // a storage in place of a depth (the DDP maps' column theta)
  const bool storage = row.porosity_maps == mvPorosityMaps::ddp;
  const double phi = row.porosity_maps == mvPorosityMaps::none ? 1.0 : 0.8;
  s.write("input/hydro_boundary_time_series.txt", "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq q " +
                                                      std::string(c.type) + "\n\ntime wall far in\n0 0 0 " +
                                                      std::to_string(c.value) + "\n1000 0 0 " +
                                                      std::to_string(c.value) + "\n");
  s.write("input/input.solv", std::string("model_hyperb ") + c.model + "\nnum_scheme " + c.scheme +
                                  "\nt_max 4.0\ndt_map 1.0\ndt_time_series 0.000001\ncfl_max 0.9\nh_min 0.0001\n"
                                  "div_corr limit_flux\nstore_flag all\noutput_format txt\nn_decimal 15\n"
                                  "force_boundary_phi_gamma 1\n");
  s.run();
  ASSERT_EQ(s.conv.exit_code, 0);
  ASSERT_EQ(s.solve.exit_code, 0) << s.solve.out.substr(s.solve.out.size() > 2000 ? s.solve.out.size() - 2000 : 0);

  const std::vector<Table> maps = s.maps();
  ASSERT_EQ(maps.size(), 5u);  // 0, 1, 2, 3 and 4 s
  for (const Table& m : maps)
    for (double h : m["water_depth"]) ASSERT_TRUE(std::isfinite(h) && h >= 0.0) << h;

  // after 1 s the front has not reached the far wall: no cell holds much more than the
  // boundary depth (0.3 m) or the critical depth of the inflow (0.16 m)
  double deepest = 0.0;
  for (double h : maps[1]["water_depth"]) deepest = std::max(deepest, h);
  EXPECT_GT(deepest, 0.05);
  EXPECT_LT(deepest, 0.35);

  const std::vector<double> area = studytest::cellAreas(s.path("primary_files/mesh.2dm"));
  double stored = 0.0;
  if (storage) {
    for (std::size_t k = 0; k < area.size(); ++k) stored += area[k] * maps.back()["theta"][k];
  } else {
    stored = studytest::storedVolume(area, maps.back(), phi);
  }
  if (row.boundary_series) {
    // every step writes a line: the discharge of the step that ends at its time
    const Table flux = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
    double in = 0.0;
    for (std::size_t k = 1; k < flux.rows(); ++k)
      in += (flux["-3"][k] + flux["-2"][k] + flux["-1"][k]) * (flux["time"][k] - flux["time"][k - 1]);
    EXPECT_NEAR(stored, in, 1e-8 * in);
  }
  if (std::string(c.type) == "q" || std::string(c.type) == "phiWq") {
    // a constant discharge per metre over the 1 m inflow end for 4 s, and nothing leaves (a DIP
    // "q" is the value times the porosity of the cell behind the edge, "phiWq" the value itself)
    const double open = row.porosity_maps == mvPorosityMaps::dip && std::string(c.type) == "q" ? phi : 1.0;
    EXPECT_NEAR(stored, open * c.value * 1.0 * 4.0, 1e-9);
  }
}

class DryInflowCase : public ::testing::TestWithParam<Case> {};

TEST_P(DryInflowCase, BoundariesFillDryCellsToTheirDepthAndKeepTheVolume) { runCase(GetParam()); }

// Each model under each scheme it runs, with the types of inflow end spread over them.
const Case cases[] = {
    {"swes", "godunov", "h", 0.3},    {"swes", "muscl_evr", "z", 0.3},   {"swes", "godunov", "q", 0.2},
    {"liswes", "godunov", "h", 0.3},  {"liswes", "muscl_evr", "q", 0.2}, {"sp", "godunov", "z", 0.3},
    {"sp", "muscl_evr", "q", 0.2},    {"dip", "godunov", "q", 0.2},      {"dip", "muscl_evr", "h", 0.3},
    {"dip", "godunov", "phiWq", 0.2}, {"ddp", "godunov", "h", 0.3},      {"ddp", "godunov", "q", 0.2},
};

INSTANTIATE_TEST_SUITE_P(Cases, DryInflowCase, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.model) + "_" + info.param.scheme + "_" + info.param.type;
                         });

// Single porosity: the half of the inflow end that lies against a solid corner (porosity 0)
// lets nothing in, and the boundary series says so: what it reports entering is what the
// channel holds.
TEST(DryInflow, ASolidCellAtTheInflowEndLetsNothingIn) {
  for (const char* scheme : {"godunov", "muscl_evr"}) {
    SCOPED_TRACE(scheme);
    Study s("drychannel");
    const std::vector<studytest::Cell> cells = studytest::meshCells(s.path("primary_files/mesh.2dm"));
    std::string map = "Map 0\n==== Default Param\nPhiW\n1\n==== Distrib\n";
    std::vector<double> phi;
    for (const studytest::Cell& c : cells) {
      phi.push_back(c.x < 0.5 && c.y < 0.5 ? 0.0 : 0.8);
      map += phi.back() > 0.0 ? "0.8\n" : "0\n";
    }
    s.write("input/SP_cell_porosity_map.txt", map);
    s.write("input/hydro_boundary_time_series.txt",
            "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq q q\n\ntime wall far in\n0 0 0 0.2\n1000 0 0 0.2\n");
    s.write("input/input.solv", std::string("model_hyperb sp\nnum_scheme ") + scheme +
                                    "\nt_max 4.0\ndt_map 1.0\ndt_time_series 0.000001\nh_min 0.0001\n"
                                    "div_corr limit_flux\nstore_flag default\noutput_format txt\nn_decimal 15\n");
    s.run();
    ASSERT_EQ(s.conv.exit_code, 0);
    ASSERT_EQ(s.solve.exit_code, 0);
    const Table last = s.maps().back();
    double stored = 0.0;
    for (std::size_t k = 0; k < cells.size(); ++k) stored += cells[k].area * phi[k] * last["water_depth"][k];
    EXPECT_NEAR(stored, 0.2 * 0.5 * 4.0, 1e-9);  // the open half of the end only
    const Table flux = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
    double in = 0.0;
    for (std::size_t k = 1; k < flux.rows(); ++k) in += flux["-3"][k] * (flux["time"][k] - flux["time"][k - 1]);
    EXPECT_NEAR(in, stored, 1e-8);
  }
}

// Depth-dependent porosity: a 3 m building standing on the lower half of the inflow end (maps
// from the porosity mapper) closes that half of the boundary. Water let in there would fill the
// closed cells to their roof at once; only the open half lets the discharge in.
TEST(DryInflow, ABuildingOnTheInflowEndClosesItsPartOfTheBoundary) {
  Study s("drychannel");
  s.write("primary_files/buildings.txt", "footprints\n-0.5 0 0.5 0 0.5 0.5 -0.5 0.5 -3\n");
  s.write("primary_files/input.pmap", "model ddp\ninput footprint\n");
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq q q\n\ntime wall far in\n0 0 0 0.2\n1000 0 0 0.2\n");
  s.write("input/input.solv",
          "model_hyperb ddp\nnum_scheme godunov\nt_max 4.0\ndt_map 1.0\nh_min 0.0001\ndiv_corr limit_flux\n"
          "store_flag all\noutput_format txt\nn_decimal 15\n");
  ASSERT_EQ(s.runAll({"murvConverter", "murvPorosityMapper"}).exit_code, 0);
  s.run();
  ASSERT_EQ(s.solve.exit_code, 0);
  const std::vector<double> area = studytest::cellAreas(s.path("primary_files/mesh.2dm"));
  for (const Table& m : s.maps()) {
    for (double h : m["water_depth"]) EXPECT_LT(h, 0.35);
  }
  double stored = 0.0;
  for (std::size_t k = 0; k < area.size(); ++k) stored += area[k] * s.maps().back()["theta"][k];
  EXPECT_NEAR(stored, 0.2 * 0.5 * 4.0, 1e-9);
}

}  // namespace
