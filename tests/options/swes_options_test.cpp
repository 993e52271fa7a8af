// The shallow-water model's option set-up: parameter maps read into cell vectors, the
// consistency checks and their messages, and the option log tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/mvIO.h"
#include "murvSolver/models/common/mvTermFriction.h"
#include "murvSolver/models/common/mvTermHeadLoss.h"
#include "murvSolver/models/common/mvTermInfiltration.h"
#include "murvSolver/models/common/mvTermRunoff.h"
#include "murvSolver/models/swes/mvSwes.h"
#include "options/optionsGrid.h"
#include "testUtil.h"

namespace {

using murvtest::TempDir;

// Opens the model's protected set-up to the tests, on the flat tables of an OptionsGrid.
class SwesProbe : public mvSwes {
 public:
  // Gives the model its own I/O on the test folder and an nx-by-1 grid; the log tables show cell
  // centres at x = 1, 3, 5 and y = 0.5 for three cells. Every model option starts as "none", so
  // setUp builds only the terms a test switches on.
  explicit SwesProbe(const std::string& folder, std::uint64_t nx = 3) : io_(new mvIO(folder)) {
    // writeLogTable writes into the folder's "log" directory (friction.txt, runoff.txt), so the
    // directory has to exist before any table is written.
    std::filesystem::create_directories(std::filesystem::path(folder) / "log");
    setIOPointer(io_.get());
    OptionsGrid g = OptionsGrid::make(static_cast<int>(nx), 1, 2.0, 1.0);
    cell_nb = g.cell_nb;
    cell_xg = g.cell_xg;
    cell_yg = g.cell_yg;
    cell_area = g.cell_area;
    edge_int_nb = g.edge_int_nb;
    edge_int_cell_l = g.edge_int_cell_l;
    edge_int_cell_r = g.edge_int_cell_r;
    edge_int_length = g.edge_int_length;
    edge_int_norm_x = g.edge_int_norm_x;
    edge_int_norm_y = g.edge_int_norm_y;
    // Any option left as "none" makes no source term, so term<T> would throw for it.
    for (std::string* m : {&run.model_friction, &run.model_singular_head_loss, &run.model_runoff,
                           &run.model_infiltration, &run.model_wind, &run.model_momentum_diffusion})
      *m = "none";
  }
  // Wraps the protected setUpOptions, which builds source_terms from the run.model_* texts, so it
  // has to run after a test sets those texts.
  void setUp() { setUpOptions(); }
  // The term of type T the set-up made, its maps read as the set-up reads them, its log table.
  template <class T>
  T& term() {
    // Returns the first term whose dynamic type is T; a logic_error follows if setUp made none of
    // that type, so an option left off fails loudly instead of reading from a null term.
    for (const std::unique_ptr<mvSourceTerm>& t : source_terms)
      if (T* found = dynamic_cast<T*>(t.get())) return *found;
    throw std::logic_error("no such term");
  }
  template <class T>
  T& readMaps() {
    // The term is looked up twice, once to read the maps and once to return it; both lookups
    // return the same object.
    term<T>().readMaps(source_model);
    return term<T>();
  }
  template <class T>
  void writeLogTable() {
    // The table goes into the log directory made by the constructor and lists every cell with x, y
    // and cell index first.
    term<T>().writeLogTable(source_model);
  }
  // Two cells side by side (areas 1), their edge lists and mass factors, for the correction.
  void twoCells(double h0, double h1, double F_int, double F_west) {
    OptionsGrid g = OptionsGrid::make(2, 1, 1.0, 1.0);
    cell_nb = g.cell_nb;
    edge_bnd_nb = g.edge_bnd_nb;
    edge_int_nb = g.edge_int_nb;
    edge_int_cell_l = g.edge_int_cell_l;
    edge_int_cell_r = g.edge_int_cell_r;
    cell_edges_bnd_offset = g.bnd_off;
    cell_edges_bnd = g.bnd_idx;
    cell_edges_int_offset = g.int_off;
    cell_edges_int = g.int_idx;
    cell_neighbours = g.neighbours;
    factors.fact_1_F1 = g.fact_1_F1;
    factors.fact_1_F1_L = g.fact_1_F1_L;
    factors.fact_1_F1_R = g.fact_1_F1_R;
    h = {h0, h1};
    // All flux and source arrays are sized to the edge counts and zeroed, so only the two mass
    // fluxes set next reach the correction.
    for (std::vector<double>* v : {&edge_bnd_F1, &edge_bnd_F2, &edge_bnd_F3, &edge_bnd_S2}) v->assign(edge_bnd_nb, 0.0);
    for (std::vector<double>* v : {&edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R})
      v->assign(edge_int_nb, 0.0);
    edge_int_F1[0] = F_int;
    edge_bnd_F1[0] = F_west;
    run.h_min = 0.0;
    dt = 1.0;
  }
  // Sets the correction kind and an iteration cap of 10, then runs the model's own hypDivCorr on
  // the state that twoCells left.
  void correct(DivCorr option) {
    numerics.div_corr = option;
    run.n_it_div_max = 10;
    hypDivCorr();
  }
  using mvSwes::checkOptionConsistency;
  using mvSwes::diffusion;
  using mvSwes::dt;
  using mvSwes::edge_bnd_F1;
  using mvSwes::edge_int_cell_r;
  using mvSwes::edge_int_F1;
  using mvSwes::edge_int_parab_factor;
  using mvSwes::precipitation_rate;
  using mvSwes::precipitation_station_code;
  using mvSwes::precipitation_time;
  using mvSwes::results;
  using mvSwes::run;
  using mvSwes::setParabParameters;
  using mvSwes::source_model;
  using mvSwes::source_terms;
  using mvSwes::wind_station_code;
  using mvSwes::wind_time;
  using mvSwes::wind_velocity_x;

 private:
  std::unique_ptr<mvIO> io_;
};

// Builds a map file whose three-column default row is all zeros, followed by one distributed row
// per cell; the names line is passed through as given.
std::string map3(const std::string& names, const std::string& rows) {
  return "Unif 0\n==== Default Param\n" + names + "\n0 0 0\n==== Distrib\n" + rows;
}

}  // namespace

// Cell 2 holds a negative first coefficient, which checkOptionConsistency prints to stderr without
// stopping the run. The angles 0, 90 and 180 degrees are stored in radians, together with their
// cosines and sines.
TEST(SwesOptions, FrictionMapInDegreesKeptInRadians) {
  TempDir dir;
  murvtest::writeFile(dir.path() / "input" / "friction_manning_map.txt",
                      map3("whatever names here", "0.02 0.03 0\n0.02 0.03 90\n-0.03 0.5 180\n"));
  SwesProbe m(dir.str());
  m.run.model_friction = "manning";
  m.setUp();
  testing::internal::CaptureStderr();
  const mvTermFriction& f = m.readMaps<mvTermFriction>();
  m.checkOptionConsistency();  // a negative coefficient is reported, the run goes on
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Friction_coefficient_1 is negative - cell, value =  2 -0.03"), std::string::npos) << err;
  ASSERT_EQ(f.coeff_1.size(), 3u);
  EXPECT_EQ(f.coeff_2[1], 0.03);
  // 0.7853981633974483 is pi/4 in double, so 90 * (pi/4) / 45 gives pi/2, which the log table
  // prints as 1.570796.
  EXPECT_EQ(f.alpha[1], 90 * 0.7853981633974483 / 45);
  // cos(pi/2) in double is about 6.1e-17, not zero, so this is the one value compared with a
  // tolerance.
  EXPECT_NEAR(f.cos_alpha[1], 6.1e-17, 1e-17);
  EXPECT_EQ(f.sin_alpha[1], 1.0);
  EXPECT_EQ(f.cos_alpha[2], -1.0);
  EXPECT_EQ(f.cos_alpha[0], 1.0);
  EXPECT_EQ(f.sin_alpha[0], 0.0);

  m.writeLogTable<mvTermFriction>();
  const std::string table = murvtest::readFile(dir.path() / "log" / "friction.txt");
  EXPECT_EQ(table.substr(0, table.find('\n') + 1),
            "x\ty\tidx_cell\tmanning_coeff_1\tmanning_coeff_2\tmanning_alpha\t\n");
  // The row of cell 1: centre (3, 0.5), both coefficients, and alpha in radians with six decimals.
  EXPECT_NE(table.find("3.000000\t0.500000\t1\t0.020000\t0.030000\t1.570796\t\n"), std::string::npos) << table;
}

// A friction map whose cells all hold the same line (murvZone without zones, or "Unif 1") is held
// as one value; it reads, checks, logs and acts as the map of a value per cell.
TEST(SwesOptions, FrictionMapOfOneLineIsHeldOnce) {
  // Each case gives a map text, how many values the term must keep, and the negative-value message
  // expected, if any.
  struct Case {
    const char* map;
    std::size_t held;
    const char* negative;  // the error line of its last cell, if any
  };
  // In order: a distributed map whose rows are all the same, a "Unif 1" map, a "Unif 1" map with a
  // negative coefficient (reported for the last cell, 2), and a map whose last row differs only in
  // alpha, which keeps one value per cell.
  const Case cases[] = {
      {"Unif 0\n==== Default Param\nn_1 n_2 alpha\n0.02 0.03 30\n==== Distrib\n0.02 0.03 30\n0.02 0.03 30\n"
       "0.02 0.03 30\n",
       1, nullptr},
      {"Unif 1\n\nn_1 n_2 alpha\n0.02 0.03 30\n", 1, nullptr},
      {"Unif 1\n\nn_1 n_2 alpha\n-0.02 0.03 30\n", 1, "Friction_coefficient_1 is negative - cell, value =  2 -0.02"},
      {"Unif 0\n==== Default Param\nn_1 n_2 alpha\n0 0 0\n==== Distrib\n0.02 0.03 30\n0.02 0.03 30\n"
       "0.02 0.03 31\n",
       3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    TempDir dir;
    murvtest::writeFile(dir.path() / "input" / "friction_manning_map.txt", c.map);
    SwesProbe m(dir.str());
    m.run.model_friction = "manning";
    m.setUp();
    testing::internal::CaptureStderr();
    const mvTermFriction& f = m.readMaps<mvTermFriction>();
    m.checkOptionConsistency();
    m.writeLogTable<mvTermFriction>();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.coeff_1.size(), c.held);
    EXPECT_EQ(f.cos_alpha.size(), c.held);
    // Keeping one value for three cells must not trip the check that compares vector sizes with
    // the cell count.
    EXPECT_EQ(err.find("Vector size error"), std::string::npos) << err;
    EXPECT_EQ(err.find("is negative") != std::string::npos, c.negative != nullptr) << err;
    if (c.negative) {
      EXPECT_NE(err.find(c.negative), std::string::npos) << err;
    }
    // every cell in the log table
    const std::string table = murvtest::readFile(dir.path() / "log" / "friction.txt");
    // The log table still lists cell 2 (x = 5) even when only one value is kept.
    EXPECT_NE(table.find("5.000000\t0.500000\t2\t"), std::string::npos) << table;

    // the step over the one value is the step over that value in every cell, to the bit
    const auto perCell = [](const std::vector<double>& v) { return v.size() == 1 ? std::vector<double>(3, v[0]) : v; };
    // Depths include a very shallow cell (1e-3) next to deeper ones, so the step is compared over
    // quite different regimes.
    const std::vector<double> h = {0.5, 1e-3, 2.0};
    std::vector<double> q = {0.3, -0.01, 1.5}, r = {-0.2, 0.02, 0.7};
    std::vector<double> q_each = q, r_each = r;
    mvSourceSteps::friction(f.law, 3, 1e-4, 0.5, f.coeff_1, f.coeff_2, f.cos_alpha, f.sin_alpha, h, q, r);
    mvSourceSteps::friction(f.law, 3, 1e-4, 0.5, perCell(f.coeff_1), perCell(f.coeff_2), perCell(f.cos_alpha),
                            perCell(f.sin_alpha), h, q_each, r_each);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::memcmp(&q[i], &q_each[i], sizeof(double)), 0) << i;
      EXPECT_EQ(std::memcmp(&r[i], &r_each[i], sizeof(double)), 0) << i;
    }
    // Makes sure the step changed q, so the bit comparison above is not satisfied by a step that
    // does nothing.
    EXPECT_NE(q[0], 0.3);
  }
}

// Each "Unif 1" map has no Distrib section; its single row must still give every one of the three
// cells the same values.
TEST(SwesOptions, UniformMapsAndOtherSetters) {
  TempDir dir;
  murvtest::writeFile(dir.path() / "input" / "singular_head_loss_map.txt", "Unif 1\n\nhs k1 k2 a\n0.5 0.1 0.2 45\n");
  murvtest::writeFile(dir.path() / "input" / "scs_parameter_map.txt", "Unif 1\n\nia s\n0.01 0.2\n");
  murvtest::writeFile(dir.path() / "input" / "infiltration_h_proportional_parameter_map.txt", "Unif 1\n\nk\n1e-4\n");
  SwesProbe m(dir.str());
  m.run.model_singular_head_loss = "active";
  m.run.model_runoff = "scs";
  m.run.model_infiltration = "h_proportional";
  m.setUp();
  testing::internal::CaptureStderr();
  const mvTermHeadLoss& loss = m.readMaps<mvTermHeadLoss>();
  mvTermRunoff& scs = m.term<mvTermRunoff>();
  // The SCS term is read through readOptionMap rather than readMaps, and its fields are checked
  // the same way afterwards.
  scs.readOptionMap(m.source_model);
  const mvTermInfiltration& infiltration = m.readMaps<mvTermInfiltration>();
  // the diffusion factors only for a run that diffuses
  m.setParabParameters();
  EXPECT_TRUE(m.edge_int_parab_factor.empty());
  m.diffusion.active = true;
  m.setParabParameters();
  // The captured stderr is thrown away here; this test does not check the messages from reading.
  testing::internal::GetCapturedStderr();
  for (std::uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(loss.h_threshold[i], 0.5);
    EXPECT_EQ(loss.alpha[i], 45 * 0.7853981633974483 / 45);
    EXPECT_EQ(scs.scs_I_a[i], 0.01);
    EXPECT_EQ(scs.scs_S[i], 0.2);
    EXPECT_EQ(infiltration.param[i], 1e-4);
  }
  // SCS keeps per-cell abstraction and retention vectors, starting at zero, and leaves
  // runoff_param empty.
  EXPECT_EQ(scs.scs_abstraction, std::vector<double>(3, 0.0));
  EXPECT_EQ(scs.scs_retention, std::vector<double>(3, 0.0));
  EXPECT_TRUE(scs.runoff_param.empty());
  // Three cells side by side give two interior edges, each with the factor 1/2.
  EXPECT_EQ(m.edge_int_parab_factor, std::vector<double>(2, 1.0 / 2.0));
}

// No input map is written: full_rainfall reads nothing, and its table is built only from the cell
// positions and the station codes set by hand.
TEST(SwesOptions, FullRainfallReadsNoMapAndLogsFourColumns) {
  TempDir dir;
  SwesProbe m(dir.str());
  m.run.model_runoff = "full_rainfall";
  m.setUp();
  testing::internal::CaptureStderr();
  const mvTermRunoff& rain = m.term<mvTermRunoff>();
  m.term<mvTermRunoff>().readOptionMap(m.source_model);
  m.precipitation_station_code = {1, 1, 2};
  m.writeLogTable<mvTermRunoff>();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(rain.runoff_param.empty());
  EXPECT_TRUE(rain.scs_I_a.empty());
  const std::string table = murvtest::readFile(dir.path() / "log" / "runoff.txt");
  EXPECT_EQ(table,
            "x\ty\tidx_cell\tprecip_station\t\n1.000000\t0.500000\t0\t1\t\n3.000000\t0.500000\t1\t1\t\n"
            "5.000000\t0.500000\t2\t2\t\n");
}

// The model's correction works on its own fluxes and step: "limit_flux" scales the fluxes of a
// cell about to empty, "limit_timestep" shortens the step, which then no longer ends on a map time.
TEST(SwesOptions, DivergenceCorrectionActsOnTheModelsFluxesAndStep) {
  TempDir dir;
  SwesProbe m(dir.str());
  m.twoCells(0.5, 1.0, 0.25, -1.0);  // cell 0 loses 0.25 to cell 1 and 1.0 through its west wall
  m.correct(mvSwes::DivCorr::limitFlux);
  EXPECT_DOUBLE_EQ(m.edge_bnd_F1[0], -0.4);
  EXPECT_DOUBLE_EQ(m.edge_int_F1[0], 0.1);
  EXPECT_EQ(m.dt, 1.0);
  m.twoCells(0.5, 1.0, 0.25, -1.0);
  // The clock first says the step ends on a map time, so the check after the correction shows that
  // shortening dt clears that flag.
  m.results.clock().alignStep(95.0, 10.0, 100.0, 1e9);  // the step was aligned on the map time 100
  ASSERT_TRUE(m.results.clock().onMapTime());
  m.correct(mvSwes::DivCorr::limitTimeStep);
  EXPECT_DOUBLE_EQ(m.dt, 0.4);
  EXPECT_EQ(m.edge_bnd_F1[0], -1.0);
  EXPECT_FALSE(m.results.clock().onMapTime());
}

// Each fault makes the process exit with code 1; the "(.|\n)*" in the patterns lets the expected
// message run over several lines.
TEST(SwesOptionsDeathTest, DivergenceCorrectionFaultsStop) {
  TempDir dir;
  SwesProbe m(dir.str());
  // A NaN interior flux makes the depth change of a cell NaN, which stops the time-step correction
  // and names interface 0.
  m.twoCells(0.5, 1.0, std::nan(""), 0.0);
  EXPECT_EXIT(m.correct(mvSwes::DivCorr::limitTimeStep), ::testing::ExitedWithCode(1),
              "NAN water depth variation: dh =  nan(.|\n)*Internal interface i =  0(.|\n)*hypDivCorrTimeStep 670");
  m.twoCells(0.5, 1.0, 0.0, 0.0);
  // Cell 1 still lists edge 0 among its edges, but that edge now has cell 0 on both sides, so the
  // flux correction finds the two lists disagree.
  m.edge_int_cell_r = {0};  // the edge that cell 1 lists no longer touches it
  EXPECT_EXIT(m.correct(mvSwes::DivCorr::limitFlux), ::testing::ExitedWithCode(1),
              "Cell 1 and edge 0 do not correspond.(.|\n)*hypDivCorrFluxes 572");
}

TEST(SwesOptionsDeathTest, OptionTextsNotHandledStop) {
  TempDir dir;
  SwesProbe m(dir.str());
  m.run.model_friction = "darcy";
  m.run.model_runoff = "green_ampt";
  m.run.model_infiltration = "philip";
  // setUp must still build a term for each unknown text, since term<T> would throw rather than
  // exit; the unknown text is only rejected when the maps are read.
  m.setUp();
  EXPECT_EXIT(m.readMaps<mvTermFriction>(), ::testing::ExitedWithCode(1), "Friction model not handled =  darcy");
  EXPECT_EXIT(m.readMaps<mvTermRunoff>(), ::testing::ExitedWithCode(1), "Runoff model not handled =  green_ampt");
  EXPECT_EXIT(m.readMaps<mvTermInfiltration>(), ::testing::ExitedWithCode(1),
              "Infiltration model not handled =  philip");
}

// The fatal consistency checks, one case each: option set-up, what is wrong, the message.
TEST(SwesOptionsDeathTest, ConsistencyChecksStop) {
  struct Case {
    const char* name;
    void (*arrange)(SwesProbe&);
    const char* message;
  } cases[] = {
      {"infiltration negative",
       [](SwesProbe& m) {
         m.run.model_infiltration = "horton";
         m.setUp();
         // Nine values, one per cell; cells 3 and 7 are negative and are listed in the message.
         m.term<mvTermInfiltration>().param = {0, 0, 0, -1, 0, 0, 0, -2, 0};
       },
       "Infiltration model =  horton  parameter is negative in cells =  \\[ 3 7 \\]"},
      {"runoff coefficient above 1",
       [](SwesProbe& m) {
         m.run.model_runoff = "runoff_coefficient";
         m.setUp();
         // Cell 0 holds exactly 1.0, which passes; only cell 1 (1.000001) is out of range.
         m.term<mvTermRunoff>().runoff_param = {1.0, 1.000001, 0, 0, 0, 0, 0, 0, 0};
         m.precipitation_station_code.assign(9, 1);
         m.precipitation_rate = {{0.0}};
         m.precipitation_time = {0.0};
       },
       "Infiltrataion / runoff coefficient < 0 or > 1 in cells =  \\[ 1 \\]"},
      {"precipitation times going back",
       [](SwesProbe& m) {
         m.run.model_runoff = "full_rainfall";
         m.precipitation_station_code.assign(9, 1);
         m.precipitation_rate = {{0.0, 0.0, 0.0}};
         // Times 0, 3600, 1800: the step back from record 1 to record 2 is the pair reported.
         m.precipitation_time = {0.0, 3600.0, 1800.0};
       },
       "Precipitation time series - non-increasing times for records =  1 2"},
      {"precipitation station zero",
       [](SwesProbe& m) {
         m.run.model_runoff = "full_rainfall";
         m.precipitation_station_code = {1, 0, 1, 1, 1, 1, 1, 1, 0};
         m.precipitation_rate = {{0.0}};
         m.precipitation_time = {0.0};
       },
       "Precipitation station code is zero or smaller in cells =  \\[ 1 8 \\]"},
      {"scs both negative",
       [](SwesProbe& m) {
         m.run.model_runoff = "scs";
         m.precipitation_station_code.assign(9, 1);
         m.precipitation_rate = {{0.0}};
         m.precipitation_time = {0.0};
         m.setUp();
         m.term<mvTermRunoff>().scs_I_a = {0, -1, 0, 0, 0, 0, 0, 0, 0};
         m.term<mvTermRunoff>().scs_S = {0, -1, 0, -3, 0, 0, 0, 0, 0};
       },
       "SCS - Ia negative in cells =  \\[ 1 \\](.|\n)*SCS - S negative in cells =  \\[ 1 3 \\]"},
      {"wind station zero",
       [](SwesProbe& m) {
         m.run.model_wind = "smithbanke";
         m.wind_station_code.assign(9, 0);
         m.wind_velocity_x = {{1.0}};
         m.wind_time = {0.0};
       },
       "Wind station code is zero or smaller in cells =  \\[ 0 1 2 3 4 5 6 7 8 \\]"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SwesProbe m(dir.str(), 9);
    c.arrange(m);
    // Cases that only set precipitation or wind data get their setUp here; cases that call setUp
    // themselves must not call it twice, so a non-empty source_terms skips this step.
    if (m.source_terms.empty()) m.setUp();
    EXPECT_EXIT(m.checkOptionConsistency(), ::testing::ExitedWithCode(1), c.message) << c.name;
  }
}

// Values the checks let through: coefficients of exactly 0 and 1, equal times, no option.
TEST(SwesOptions, ConsistencyChecksPassBoundaryValues) {
  TempDir dir;
  SwesProbe m(dir.str(), 2);
  m.run.model_runoff = "infiltration_coefficient";
  m.setUp();
  // The bounds 0 and 1 are allowed; only values below 0 or above 1 stop the run.
  m.term<mvTermRunoff>().runoff_param = {0.0, 1.0};
  m.precipitation_station_code = {1, 2};
  // One row per station code and one value per time; the two equal times of 3600 are accepted.
  m.precipitation_rate = {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}};
  m.precipitation_time = {0.0, 3600.0, 3600.0};
  m.run.model_wind = "none";
  m.wind_station_code = {0, 0};  // not looked at without wind
  m.checkOptionConsistency();
  // This is reached only if no check ended the process.
  SUCCEED();
}
