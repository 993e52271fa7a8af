// Rain on a 100 m plane falling 1 %, Manning 0.03, 50 mm/h, outflow at critical depth: the
// kinematic wave reaches 95 % of the equilibrium outflow after 654 s, its sheet 9.4 mm deep at
// the outlet. The first-order flux between cells of a sloping bed carries a diffusive part of
// about sqrt(g h) S0 dx / 2, more than the flow itself unless dx is well below 2 h Fr / S0: on
// 2 m cells the plane drains in 87 s, its sheet a tenth as deep, and the run said nothing. The
// run now warns, once, with the share of the rain-fed wet area whose cells are longer than
// 2 h Fr / S0 of the sheet they carry in every stored map. With the kinematic sheet,
// h = (q n / sqrt(S0))^0.6 and q = rain x, that is every cell of the 2 m plane, and on 0.25 m
// cells those above the point where 2 h Fr / S0 reaches 0.25 m (15.6 m down the plane). Rain on
// a lake over the same slope says nothing: its surface does not follow the bed.
// A canal beside a high dry bank says nothing either: the slope its water runs down is the
// canal's fall along its flow, not the step up to the bank across it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "liswes/liswesStudy.h"

namespace {

using liswestest::Study;
using liswestest::StudyRun;

const double rain = 50e-3 / 3600.0, n = 0.03, S0 = 0.01, g = 9.81;
const char* const warning = "% of the rain-fed wet area, are longer along their slope than 2 h Fr / S0";

int count(const std::string& text, const std::string& part) {
  int k = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++k;
  return k;
}

// The share (%) the warning gives, or -1 without a warning.
double warnedShare(const std::string& log) {
  const std::size_t at = log.find(warning);
  if (at == std::string::npos) return -1.0;
  const std::size_t comma = log.rfind("cell(s), ", at);
  return std::stod(log.substr(comma + 9, at - comma - 9));
}

// Where 2 h Fr / S0 = 2 q / (S0 sqrt(g h)) of the kinematic sheet reaches `dx`.
double kinematicCriterionPoint(double dx) {
  double lo = 0.0, hi = 1e4;
  for (int k = 0; k < 200; ++k) {
    const double x = 0.5 * (lo + hi), q = rain * x, h = std::pow(q * n / std::sqrt(S0), 0.6);
    (2.0 * q / (S0 * std::sqrt(g * h)) < dx ? lo : hi) = x;
  }
  return lo;
}

// The plane; `lake`: closed at its foot too and filled to a level 0.2 m above its top, so that
// the rain falls on standing water whose surface does not follow the bed.
std::string runPlane(int cells, bool lake = false) {
  Study s;
  s.nx = cells;
  s.lx = 100.0;
  s.zb = [](double x, double) { return S0 * (100.0 - x); };
  if (lake) s.initial = [](double, double, double zb) { return liswestest::CellState{1.2 - zb, 0.0, 0.0}; };
  s.side_code[1] = -2;
  const double end = lake ? 0.0 : 1.0;
  s.conditions = {{-1, "q", {{0.0, 0.0}, {1e9, 0.0}}}, {-2, lake ? "q" : "fr", {{0.0, end}, {1e9, end}}}};
  s.manning = n;
  s.param["model_hyperb"] = "swes";
  s.param["t_max"] = "1500";
  s.param["dt_max"] = "5";
  s.param["dt_map"] = "100";
  s.param["h_min"] = "1e-5";
  s.param["div_corr"] = "limit_flux";
  s.param["model_runoff"] = "full_rainfall";
  StudyRun r;
  s.write(r.path());
  murvtest::writeFile(r.path() / "input" / "precipitation_station_codes_map.txt", "Unif 1\n\ncode\n1\n");
  murvtest::writeFile(r.path() / "input" / "precipitation_time_series.txt",
                      "Rain\ntime rate\n1\n\n\n0 " + std::to_string(rain) + "\n1e6 " + std::to_string(rain) + "\n");
  r.conv = r.run("murvConverter");
  r.solve = r.run("murvSolver", "timeout 120 ");
  EXPECT_EQ(r.solve.exit_code, 0) << r.solve.err;
  return r.log();
}

}  // namespace

TEST(RainOnSlopes, CellsTooLongForTheSheetTheyCarryAreWarnedOf) {
  const std::string coarse = runPlane(50);
  EXPECT_EQ(count(coarse, warning), 1) << coarse;
  // all but the outlet cell, whose water stands at the critical-depth end
  EXPECT_GE(warnedShare(coarse), 98.0) << coarse;
  // the five worst cells, each with its slope (the divide cell has half the slope of the others)
  EXPECT_EQ(count(coarse, "m along a slope of 0.0"), 5) << coarse;

  const std::string fine = runPlane(400);
  EXPECT_EQ(count(fine, warning), 1) << fine;
  // at least the cells the exact sheet would not carry (to one cell), and none of those whose
  // exact sheet meets the criterion twice over (below the point of 0.5 m): the computed sheet
  // near the divide is thinner than the exact one, which is the fault itself
  EXPECT_GE(warnedShare(fine), kinematicCriterionPoint(0.25) - 0.25) << fine;
  EXPECT_LE(warnedShare(fine), kinematicCriterionPoint(0.5)) << fine;

  const std::string lake = runPlane(50, true);
  EXPECT_EQ(count(lake, "longer along their slope"), 0) << lake;
}

// A canal 200 m long falling 0.3 % along x, two rows of 20 m x 12 m quads, 0.5 m deep and
// flowing out of its east end, beside a third row whose bed stands 2 m higher at its middle (the
// bank, dry). The canal's cells beside the bank looked like a sheet on a slope of 0.083 (the step
// across the flow, the free surface rising to the dry bank's bed with it) and were warned of:
// - with a storm after t_max, in a run where no rain fell;
// - with rain on the canal, where its water runs down 0.3 %, which its cells meet many times over.
TEST(RainOnSlopes, ACanalBesideADryBankIsJudgedAlongItsFlow) {
  struct Case {
    const char* what;
    std::string series;  // two stations: the canal's, the bank's
  } cases[] = {{"storm after t_max", "Rain\ntime canal bank\n2\n\n\n0 0 0\n1000 0 0\n1100 1e-4 1e-4\n2000 1e-4 1e-4\n"},
               {"rain on the canal", "Rain\ntime canal bank\n2\n\n\n0 1e-5 0\n2000 1e-5 0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Study s;
    s.nx = 10;
    s.ny = 3;
    s.lx = 200.0;
    s.ly = 36.0;
    s.zb = [](double x, double y) { return 0.003 * (200.0 - x) + (y > 30.0 ? 4.0 : 0.0); };
    s.initial = [](double, double y, double) {
      return y < 24.0 ? liswestest::CellState{0.5, 0.25, 0.0} : liswestest::CellState{0.0, 0.0, 0.0};
    };
    s.side_code[1] = -2;
    s.conditions = {{-1, "q", {{0.0, 0.0}, {1e9, 0.0}}}, {-2, "fr", {{0.0, 1.0}, {1e9, 1.0}}}};
    s.manning = 0.03;
    s.param["model_hyperb"] = "swes";
    s.param["t_max"] = "300";
    s.param["dt_map"] = "100";
    s.param["model_runoff"] = "full_rainfall";
    StudyRun r;
    s.write(r.path());
    std::string codes = "Nonunif 0\n==== Default Param\ncode\n1\n==== Distrib\n";
    for (int cell = 0; cell < 30; ++cell) codes += cell < 20 ? "1\n" : "2\n";
    murvtest::writeFile(r.path() / "input" / "precipitation_station_codes_map.txt", codes);
    murvtest::writeFile(r.path() / "input" / "precipitation_time_series.txt", c.series);
    r.conv = r.run("murvConverter");
    r.solve = r.run("murvSolver", "timeout 120 ");
    ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
    const std::string log = r.log();
    EXPECT_EQ(count(log, "longer along their slope"), 0) << log;
  }
}
