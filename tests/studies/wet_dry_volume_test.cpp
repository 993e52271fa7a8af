// The water volume through wet/dry fronts, as a user runs the solver:
// - a dam break in a closed basin onto a dry bed that falls 2 % and carries a Gaussian bump:
//   "limit_timestep" keeps the volume to round-off in every model and scheme; with no
//   correction the clipping of negative depths makes water, and the run ends with one warning
//   giving that water, which is what the basin gained;
// - a hydrograph let into a channel falling 2 % under "limit_timestep": the channel stores the
//   hydrograph's integral to round-off, however the correction shortens the steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "models.h"
#include "studies/studyRun.h"

namespace {

using studytest::Study;
using studytest::Table;

using Variant = murvtest::ModelScheme;

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A mesh of nx x ny squares of side dx, bed z(x, y) at the nodes; nodes numbered row by row
// from 1, cells listed row by row from the south-west corner.
std::string gridMesh(int nx, int ny, double dx, const std::function<double(double, double)>& z) {
  std::string text = "MESH2D\n";
  const auto node = [nx](int i, int j) { return std::to_string(j * (nx + 1) + i + 1); };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      text += "ND " + node(i, j) + " " + number(i * dx) + " " + number(j * dx) + " " + number(z(i * dx, j * dx)) + "\n";
  int e = 1;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      text += "E4Q " + std::to_string(e++) + " " + node(i, j) + " " + node(i + 1, j) + " " + node(i + 1, j + 1) + " " +
              node(i, j + 1) + " 1\n";
  return text;
}

std::string solverParameters(const Variant& v, const char* div_corr, double t_max) {
  return "model_hyperb " + v.model + "\nnum_scheme " + v.scheme + "\nt_max " + number(t_max) + "\ndt_max 1\ndt_map " +
         number(t_max) + "\ndt_time_series 0.000001\ncfl_max 0.9\nh_min 0.00001\ndiv_corr " + div_corr +
         "\nmodel_friction manning\nstore_flag default\noutput_format txt\nn_decimal 15\n";
}

const char* const manning_002 = "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.02 0.02 0\n";

// The closed basin: 25 m x 4 m of 0.5 m squares, the bed falling 2 % eastward with a 0.3 m
// Gaussian bump at its middle, 0.95 m of water west of x = 5 m over a dry bed, Manning 0.02,
// 40 s. SP runs with a cell porosity of 0.6. Returns the log; false when a program failed.
struct Basin {
  std::vector<double> area;
  double porosity = 1.0;
  double start = 0.0, end = 0.0;  // water stored (m3)
  std::string log;
};

bool runBasin(const Variant& v, const char* div_corr, Study& s, Basin& b) {
  const int nx = 50, ny = 8;
  const double dx = 0.5;
  s.write("primary_files/mesh.2dm", gridMesh(nx, ny, dx, [](double x, double y) {
            return -0.02 * x + 0.3 * std::exp(-((x - 12.5) * (x - 12.5) + (y - 2.0) * (y - 2.0)) / 2.0);
          }));
  s.write("primary_files/input.conv", "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n");
  std::string initial = "Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) initial += (i + 0.5) * dx < 5.0 ? "0.95 0 0\n" : "0 0 0\n";
  s.write("input/initial_conditions_map.txt", initial);
  s.write("input/friction_manning_map.txt", manning_002);
  s.write("input/hydro_boundary_time_series.txt", "Boundary conditions\n\n1\ncodes\n-1\ntypes\nq\n\ntime wall\n0 0\n");
  if (murvtest::model(v.model).porosity_maps == mvPorosityMaps::sp) {
    b.porosity = 0.6;
    s.write("input/SP_cell_porosity_map.txt", "Unif 1\n==== Default Param\nPhiW\n0.6\n");
  }
  s.write("input/input.solv", solverParameters(v, div_corr, 40.0));
  s.run();
  b.log = s.solve.out + s.solve.err;
  if (s.conv.exit_code != 0 || s.solve.exit_code != 0) return false;
  b.area = studytest::cellAreas(s.path("primary_files/mesh.2dm"));
  const std::vector<Table> maps = s.maps();
  b.start = studytest::storedVolume(b.area, maps.front(), b.porosity);
  b.end = studytest::storedVolume(b.area, maps.back(), b.porosity);
  return true;
}

// The channel: 30 m x 3 m of 1 m squares falling `slope` eastward, closed but for its west end,
// which lets in 0 -> 1.2 m3/s at 15 s -> 0 at 45 s (27 m3); 60 s. Returns the water stored at
// the end (m3) and the volume the boundary series report entering (NAN for DDP, which writes
// none); false when a program failed.
bool runChannel(const Variant& v, const char* div_corr, double slope, Study& s, double& stored, double& through) {
  s.write("primary_files/mesh.2dm", gridMesh(30, 3, 1.0, [slope](double x, double) { return -slope * x; }));
  s.write("primary_files/bc.txt", "3\n1 32 -3\n32 63 -3\n63 94 -3\n");
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n0 0 0\n");
  s.write("input/friction_manning_map.txt", manning_002);
  s.write("input/hydro_boundary_time_series.txt",
          "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall west\n0 0 0\n15 0 0.4\n45 0 0\n");
  s.write("input/input.solv", solverParameters(v, div_corr, 60.0));
  s.run();
  if (s.conv.exit_code != 0 || s.solve.exit_code != 0) return false;
  stored = studytest::storedVolume(studytest::cellAreas(s.path("primary_files/mesh.2dm")), s.maps().back(), 1.0);
  through = NAN;
  if (!murvtest::model(v.model).boundary_series) return true;
  // each line holds the discharge of the step ending at its time, written with 10 decimals
  const Table flux = studytest::readTable(s.path("output/ResultBoundaryFluxes.txt"), "time");
  through = 0.0;
  for (std::size_t k = 1; k < flux.rows(); ++k) through += flux["-3"][k] * (flux["time"][k] - flux["time"][k - 1]);
  return true;
}

const char* const made_text = "Negative depths set to 0 made ";

// The number written after `text` in the log (NAN when the text is not there).
double numberAfter(const std::string& log, const std::string& text) {
  const std::size_t at = log.find(text);
  return at == std::string::npos ? NAN : std::strtod(log.c_str() + at + text.size(), nullptr);
}

// Every model under every scheme it runs.
class WetDryVolume : public ::testing::TestWithParam<Variant> {};

// Before, the cells at or below h_min on the bump's flanks gave water across their edges beyond
// what they held, the step correction left them to the clipping, and the basin gained 2e-5 to
// 1e-4 of its water (SWES, SP, DIP).
TEST_P(WetDryVolume, LimitTimestepKeepsTheVolumeOfADamBreakOverABump) {
  Study s("flatchannel");
  Basin b;
  ASSERT_TRUE(runBasin(GetParam(), "limit_timestep", s, b)) << b.log;
  EXPECT_NEAR(b.end, b.start, 1e-12 * b.start);
  EXPECT_EQ(b.log.find(made_text), std::string::npos) << b.log;
}

// On the channel falling 2 %, before, a step shortened by the correction kept the series mean of
// the longer step: the channel stored up to 5e-3 m3 too much (SWES, SP, DIP Godunov) or 1.3e-4
// m3 too little (LISWES MUSCL-EVR).
TEST_P(WetDryVolume, LimitTimestepLetsAHydrographInWhole) {
  Study s("flatchannel");
  double stored = 0.0, through = 0.0;
  ASSERT_TRUE(runChannel(GetParam(), "limit_timestep", 0.02, s, stored, through)) << s.solve.err;
  EXPECT_NEAR(stored, 27.0, 1e-12 * 27.0);
  if (!std::isnan(through)) {
    EXPECT_NEAR(through, 27.0, 1e-9 * 27.0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, WetDryVolume, ::testing::ValuesIn(murvtest::modelSchemes()),
                         murvtest::modelSchemeName);

// A closed V-shaped catchment: two planes falling 0.05 towards a channel one cell wide falling
// 0.02, 33 x 20 squares of 50 m, Manning 0.015, a film of 1 mm at the start and 3e-6 m/s of rain
// (DDP, which takes no rain, the film alone). The films drain cell to cell towards the channel
// and down it, numbered against the flow on one plane and along the channel. Returns the water
// given to it (m3) and the log; false when a program failed.
const double catchment_area = 33 * 20 * 50.0 * 50.0;

bool runCatchment(const std::string& model, const char* div_corr, double t_max, Study& s, double& given,
                  std::string& log) {
  const double film = 1e-3, rain = 3e-6;
  const bool rains = murvtest::model(model).porosity_maps != mvPorosityMaps::ddp;
  s.write("primary_files/mesh.2dm", gridMesh(33, 20, 50.0, [](double x, double y) {
            return 0.05 * std::max(std::fabs(x - 825.0) - 25.0, 0.0) + 0.02 * y;
          }));
  s.write("primary_files/input.conv", "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n");
  s.write("input/initial_conditions_map.txt", "Unif 1\n==== Default Param\nh q r\n" + number(film) + " 0 0\n");
  s.write("input/friction_manning_map.txt", "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.015 0.015 0\n");
  s.write("input/hydro_boundary_time_series.txt", "Boundary conditions\n\n1\ncodes\n-1\ntypes\nq\n\ntime wall\n0 0\n");
  std::string solv = "model_hyperb " + model + "\nnum_scheme godunov\nt_max " + number(t_max) + "\ndt_max 5\ndt_map " +
                     number(t_max) + "\ncfl_max 0.9\nh_min 0.00001\ndiv_corr " + div_corr +
                     "\nmodel_friction manning\nstore_flag default\noutput_format txt\nn_decimal 15\n";
  if (rains) {
    solv += "model_runoff full_rainfall\n";
    s.write("input/precipitation_station_codes_map.txt", "Unif 1\n==== Default Param\ncode\n1\n");
    s.write("input/precipitation_time_series.txt",
            "Rain\nt r\n1\n\n\n0 " + number(rain) + "\n1e6 " + number(rain) + "\n");
  }
  s.write("input/input.solv", solv);
  s.run();
  log = s.solve.out + s.solve.err;
  given = catchment_area * (film + (rains ? rain * t_max : 0.0));
  return s.conv.exit_code == 0 && s.solve.exit_code == 0;
}

// Every model under Godunov.
class WetDryVolumeRain : public ::testing::TestWithParam<std::string> {};

// limit_flux with its default passes, 900 s: a step's limitation moves down a chain of films a
// cell per pass. Before, the passes stopped at 11 and the clipping made 4 % (SWES) to 8 % (LISWES)
// of the water.
TEST_P(WetDryVolumeRain, LimitFluxKeepsTheVolumeOfFilmsDrainingDownACatchment) {
  Study s("flatchannel");
  double given = 0.0;
  std::string log;
  ASSERT_TRUE(runCatchment(GetParam(), "limit_flux", 900.0, s, given, log)) << log;
  const double stored =
      studytest::storedVolume(studytest::cellAreas(s.path("primary_files/mesh.2dm")), s.maps().back(), 1.0);
  EXPECT_NEAR(stored, given, 1e-10 * given) << log;
  EXPECT_EQ(log.find(made_text), std::string::npos) << log;
  EXPECT_EQ(log.find("pass limit"), std::string::npos) << log;
}

// The same films under limit_timestep. Before, the flux over each edge of the slope carried the
// bed's fall, far more than a film holds: each step was cut to what the thinnest draining film
// held, a few milliseconds where the Courant condition allows seconds, and the run took hundreds
// of times the steps of limit_flux (and said so, "the run crawls"). A film now gives no more than
// stands above the edge's bottom: the steps are the Courant condition's, and the volume is kept.
TEST(WetDryVolumeRainSteps, LimitTimestepTakesTheCourantStepsUnderRainOnASlope) {
  for (const char* model : {"swes", "liswes"}) {
    SCOPED_TRACE(model);
    Study s("flatchannel");
    double given = 0.0;
    std::string log;
    ASSERT_TRUE(runCatchment(model, "limit_timestep", 20.0, s, given, log)) << log;
    EXPECT_EQ(log.find("the run crawls"), std::string::npos) << log;
    const double stored =
        studytest::storedVolume(studytest::cellAreas(s.path("primary_files/mesh.2dm")), s.maps().back(), 1.0);
    EXPECT_NEAR(stored, given, 1e-10 * given) << log;
  }
}

// Where limit_timestep still cuts the steps short over a long stretch (local inertia under
// MUSCL-EVR, a front running down the dry slope of the closed basin: more than twice the steps of
// limit_flux), the run says so once, with the share, the step and the cell that sets it, and
// keeps the volume.
TEST(WetDryVolumeSteps, LimitTimestepCrawlsAndSaysSo) {
  Study s("flatchannel");
  Basin b;
  ASSERT_TRUE(runBasin({"liswes", "muscl_evr"}, "limit_timestep", s, b)) << b.log;
  const std::string crawls = "the run crawls: limit_timestep has shortened its last 1000 steps to ";
  const std::size_t at = b.log.find(crawls);
  ASSERT_NE(at, std::string::npos) << b.log;
  EXPECT_EQ(b.log.find(crawls, at + 1), std::string::npos) << b.log;
  EXPECT_LT(numberAfter(b.log, crawls), 50.0) << b.log;  // per cent of the steps allowed
  EXPECT_NE(b.log.find("s allowed, set by cell ", at), std::string::npos) << b.log;
  EXPECT_NEAR(b.end, b.start, 1e-12 * b.start);
  // limit_flux takes the steps the Courant condition allows
  Study f("flatchannel");
  Basin c;
  ASSERT_TRUE(runBasin({"liswes", "muscl_evr"}, "limit_flux", f, c)) << c.log;
  EXPECT_EQ(c.log.find("the run crawls"), std::string::npos) << c.log;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, WetDryVolumeRain, ::testing::ValuesIn(murvtest::flowModels()),
                         murvtest::modelName);

// Every model under Godunov, with no correction.
class WetDryVolumeClipping : public ::testing::TestWithParam<std::string> {};

// The models that clip (DDP's dry cells give no water) end with the water made: it is what the
// closed basin gained, to round-off. Before, nothing was said.
TEST_P(WetDryVolumeClipping, TheWaterMadeByClippingIsReportedAtTheEnd) {
  Study s("flatchannel");
  Basin b;
  ASSERT_TRUE(runBasin({GetParam(), "godunov"}, "none", s, b)) << b.log;
  const std::size_t at = b.log.find(made_text);
  if (murvtest::model(GetParam()).porosity_maps == mvPorosityMaps::ddp) {
    EXPECT_NEAR(b.end, b.start, 1e-12 * b.start);
    EXPECT_EQ(at, std::string::npos) << b.log;
    return;
  }
  ASSERT_NE(at, std::string::npos) << b.log;
  const double made = std::strtod(b.log.c_str() + at + std::string(made_text).size(), nullptr);
  EXPECT_GT(made, 1e-5 * b.start);
  EXPECT_NEAR(made, b.end - b.start, 1e-9 * made);
  EXPECT_NE(b.log.find("m3): the volume is not kept; div_corr limit_flux keeps it"), std::string::npos) << b.log;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, WetDryVolumeClipping, ::testing::ValuesIn(murvtest::flowModels()),
                         murvtest::modelName);

// With an inflow: the hydrograph into the flat channel, whose second-order front clips.
TEST(WetDryVolumeInflow, TheWaterMadeByClippingIsReportedAtTheEnd) {
  for (const char* model : {"swes", "sp"}) {
    SCOPED_TRACE(model);
    Study s("flatchannel");
    double stored = 0.0, through = 0.0;
    ASSERT_TRUE(runChannel({model, "muscl_evr"}, "none", 0.0, s, stored, through)) << s.solve.err;
    const std::string log = s.solve.out + s.solve.err;
    const std::size_t at = log.find(made_text);
    ASSERT_NE(at, std::string::npos) << log;
    const double made = std::strtod(log.c_str() + at + std::string(made_text).size(), nullptr);
    EXPECT_NEAR(made, stored - 27.0, 1e-12);
    EXPECT_GT(made, 1e-7);
    // the water let in is the hydrograph's
    EXPECT_NEAR(numberAfter(log, "let in through the boundaries and by rain "), 27.0, 1e-5) << log;
  }
}

// The share of the water made is of the largest of the water stored at the start, at the end and
// let in. Before, it was of the water stored at the end: "4e+04 %" for a plane drained by its
// outlet. A 25 m x 4 m plane falling 2 % eastward with a mound in the way, a reservoir of 0.95 m
// released from its upper end, Godunov, no correction (the fronts over the mound clip):
// - drained: the reservoir over 5 m (19 m3), the east end at critical flow, 300 s;
// - rained on: closed, 1e-4 m/s of rain for 100 s (1 m3), 200 s: what it holds at the end, the
//   largest, is the reservoir, the rain let in and the water made.
TEST(WetDryVolumeClippingShare, IsOfTheLargestOfTheWaterStoredAtTheStartAtTheEndAndLetIn) {
  const int nx = 50, ny = 8;
  for (const bool rain : {false, true}) {
    SCOPED_TRACE(rain ? "rained on" : "drained");
    Study s("flatchannel");
    s.write("primary_files/mesh.2dm", gridMesh(nx, ny, 0.5, [](double x, double y) {
              return -0.02 * x + 0.3 * std::exp(-((x - 12.5) * (x - 12.5) + (y - 2.0) * (y - 2.0)) / 2.0);
            }));
    std::string bc = std::to_string(rain ? 0 : ny) + "\n";
    for (int j = 0; !rain && j < ny; ++j)
      bc += std::to_string((j + 1) * (nx + 1)) + " " + std::to_string((j + 2) * (nx + 1)) + " -2\n";
    s.write("primary_files/bc.txt", bc);
    s.write("primary_files/input.conv", "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 1\n");
    // a reservoir of 0.95 m over the upper 5 m released down the dry slope
    const double reservoir = 5.0;
    std::string initial = "Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) initial += (i + 0.5) * 0.5 < reservoir ? "0.95 0 0\n" : "0 0 0\n";
    s.write("input/initial_conditions_map.txt", initial);
    s.write("input/friction_manning_map.txt", manning_002);
    s.write("input/hydro_boundary_time_series.txt",
            "Boundary conditions\n\n2\ncodes\n-1 -2\ntypes\nq fr\n\ntime wall out\n0 0 1\n");
    std::string solv = solverParameters({"swes", "godunov"}, "none", rain ? 200.0 : 300.0);
    if (rain) {
      solv += "model_runoff full_rainfall\n";
      s.write("input/precipitation_station_codes_map.txt", "Unif 1\n==== Default Param\ncode\n1\n");
      s.write("input/precipitation_time_series.txt", "Rain\nt r\n1\n\n\n0 1e-4\n100 1e-4\n100.001 0\n");
    }
    s.write("input/input.solv", solv);
    s.run();
    ASSERT_EQ(s.solve.exit_code, 0) << s.solve.err;
    const std::string log = s.solve.err;
    const double made = numberAfter(log, made_text);
    const double share = numberAfter(log, "m3 of water over the run, ");
    const double start = numberAfter(log, "(the largest of: stored at the start ");
    const double end = numberAfter(log, "m3, at the end ");
    const double let_in = numberAfter(log, "let in through the boundaries and by rain ");
    ASSERT_GT(made, 0.0) << log;
    const std::vector<Table> maps = s.maps();
    const std::vector<double> area = studytest::cellAreas(s.path("primary_files/mesh.2dm"));
    EXPECT_NEAR(start, studytest::storedVolume(area, maps.front(), 1.0), 1e-5 * start + 1e-12);
    EXPECT_NEAR(end, studytest::storedVolume(area, maps.back(), 1.0), 1e-5 * end);
    if (rain) {
      // the rain falls at the middle of each step: a step across 100 s lets in a little more than 1 m3
      EXPECT_NEAR(let_in, 1.0, 1e-3);
      EXPECT_NEAR(end, start + let_in + made, 1e-5 * end);
    } else {
      EXPECT_EQ(let_in, 0.0);
      EXPECT_LT(end, 0.1 * start);  // drained
    }
    const double basis = std::max({start, end, let_in});
    EXPECT_NEAR(share, 100.0 * made / basis, 5e-3 * share) << log;
    EXPECT_NE(log.find(rain ? "m3 stored at the end (the largest of" : "m3 stored at the start (the largest of"),
              std::string::npos)
        << log;
  }
}

}  // namespace
