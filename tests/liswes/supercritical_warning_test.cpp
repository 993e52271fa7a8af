// Local inertia drops the convective momentum flux: it does not hold for supercritical flow. On
// a 40 m channel falling 2 % (Manning 0.015, 0.5 m2/s) the normal flow is 0.1717 m deep at
// Froude number 2.24; LISWES breaks it into dry and wet pulses (depths from 0 to 5.9 times the
// normal depth, an outflow of 0.04 % of the inflow) and used to say nothing. A run whose stored
// maps hold LISWES cells above Froude number 1 ends with one counted warning naming how many and
// the five of the largest Froude number with their centre. The same channel at 0.1 % (0.421 m,
// Froude number 0.58) and the shallow-water model on the steep one say nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "liswes/liswesStudy.h"

namespace {

using liswestest::Study;
using liswestest::StudyRun;

const char* const warning =
    "[Warn] 40 cell(s) hold flow above Froude number 1 in the stored maps, where the "
    "LISWES model does not hold";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Case {
  const char* model;
  double slope;
  bool warned;
};

}  // namespace

TEST(LiswesSupercritical, StoredFlowAboveFroudeOneIsWarnedOf) {
  const Case cases[] = {{"liswes", 0.02, true}, {"liswes", 0.001, false}, {"swes", 0.02, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " slope " + std::to_string(c.slope));
    const double n = 0.015, unit_q = 0.5;
    const double normal = std::pow(unit_q * n / std::sqrt(c.slope), 0.6);
    Study s;
    s.nx = 40;
    s.lx = 40.0;
    const double slope = c.slope;
    s.zb = [slope](double x, double) { return slope * (40.0 - x); };
    s.initial = [normal, unit_q](double, double, double) { return liswestest::CellState{normal, unit_q, 0.0}; };
    s.side_code[0] = -2;
    s.side_code[1] = -3;
    // the steep channel leaves at its own (supercritical) speed, the mild one at its normal depth
    const bool steep = c.slope > 0.01;
    const double end = steep ? 1.0 : normal;
    s.conditions = {{-1, "q", {{0.0, 0.0}, {1e9, 0.0}}},
                    {-2, "q", {{0.0, unit_q}, {1e9, unit_q}}},
                    {-3, steep ? "fr" : "h", {{0.0, end}, {1e9, end}}}};
    s.manning = n;
    s.param["model_hyperb"] = c.model;
    s.param["t_max"] = "60";
    s.param["h_min"] = "1e-4";
    s.param["div_corr"] = "limit_flux";
    StudyRun r;
    liswestest::run(s, r);
    ASSERT_EQ(r.solve.exit_code, 0) << r.solve.err;
    const std::string log = r.log();
    if (!c.warned) {
      EXPECT_EQ(count(log, "hold flow above Froude number"), 0) << log;
      continue;
    }
    // the initial normal flow is stored: every cell at Froude number 2.24 at least
    EXPECT_EQ(count(log, warning), 1) << log;
    EXPECT_EQ(count(log, "  cell "), 5) << log;
    const std::size_t first = log.find("0.50 ): Froude number ");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_GE(std::stod(log.substr(first + 22)), 2.24) << log.substr(first, 200);
  }
}
