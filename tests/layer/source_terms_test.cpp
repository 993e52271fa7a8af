// The source terms: the list makes the terms of the options set in the order of the step, the
// layer walks them once per step with the step's dt after those of a variant's own, and every
// model's water balance closes term by term on a box with every source it computes on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ddp/ddpGridModel.h"
#include "dip/dipGridModel.h"
#include "layer/constantEvaporation.h"
#include "layer/gridModel.h"
#include "layer/pointInflow.h"
#include "liswes/liswesGridModel.h"
#include "murvSolver/models/common/mvSourceTerms.h"
#include "sp/spGridModel.h"

namespace {

namespace ss = mvSourceSteps;

// A term that notes the step it was given and changes nothing.
class NotingTerm : public mvSourceTerm {
 public:
  NotingTerm(std::string term_name, std::vector<std::pair<std::string, double>>& calls)
      : name(std::move(term_name)), noted(calls) {}
  int rank() const override { return 70; }
  void apply(const Model&, const Step& s) override { noted.push_back({name, s.dt}); }
  std::string name;
  std::vector<std::pair<std::string, double>>& noted;
};

class SetUpModel : public WithEvaporation<GridModel> {
 public:
  using WithEvaporation<GridModel>::WithEvaporation;
  using GridModel::setUpOptions;
};

}  // namespace

TEST(SourceTerms, TheListMakesTheTermsOfTheOptionsInTheOrderOfTheStep) {
  mvRunParameters run;
  for (std::string* o : {&run.model_friction, &run.model_singular_head_loss, &run.model_runoff, &run.model_infiltration,
                         &run.model_wind})
    *o = "none";
  EXPECT_TRUE(mvSourceTerms::make(run).empty());
  run.model_wind = "smithbanke";
  run.model_friction = "manning";
  run.model_infiltration = "horton";
  run.model_runoff = "scs";
  run.model_singular_head_loss = "active";
  const mvSourceTerms::List terms = mvSourceTerms::make(run);
  const std::vector<const std::type_info*> order = {&typeid(mvTermFriction), &typeid(mvTermHeadLoss),
                                                    &typeid(mvTermRunoff), &typeid(mvTermInfiltration),
                                                    &typeid(mvTermWind)};
  ASSERT_EQ(terms.size(), order.size());
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const mvSourceTerm& term = *terms[k];
    EXPECT_EQ(typeid(term), *order[k]) << k;
  }
  EXPECT_EQ(dynamic_cast<const mvTermRunoff&>(*terms[2]).kind, ss::RunoffKind::scs);
  EXPECT_EQ(dynamic_cast<const mvTermInfiltration&>(*terms[3]).kind, ss::InfiltrationKind::horton);

  // a variant's own term (added in its constructor) comes after those of the options
  const SwesGrid g = SwesGrid::make(2, 1, 2.0, 1.0, false, [](double, double) { return 0.0; });
  SetUpModel m(1e-6, g);
  m.run = run;
  m.run.model_runoff = "none";
  m.setUpOptions();
  ASSERT_EQ(m.source_terms.size(), 5u);
  const mvSourceTerm &wind = *m.source_terms[3], &own = *m.source_terms[4];
  EXPECT_EQ(typeid(wind), typeid(mvTermWind));
  EXPECT_EQ(typeid(own), typeid(ConstantEvaporation));
}

TEST(SourceTerms, TheLoopWalksTheTermsOnceAStepWithItsStep) {
  const SwesGrid g = SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; });
  GridModel noted(g);
  GridModel none(g);  // no term: what the steps left alone gives
  std::vector<std::pair<std::string, double>> calls;
  for (const char* name : {"first", "second", "third"}) noted.addSourceTerm(std::make_unique<NotingTerm>(name, calls));
  for (GridModel* m : {&noted, &none}) {
    m->h = {1.0, 1.0, 0.5, 0.5};
    m->q = {0.2, 0.2, 0.0, 0.0};
  }
  std::vector<double> steps;
  for (int k = 0; k < 3; ++k) {
    noted.step();
    none.step();
    steps.push_back(noted.dt);
  }
  const char* const order[] = {"first", "second", "third"};
  ASSERT_EQ(calls.size(), 9u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, order[i % 3]) << i;
    EXPECT_EQ(calls[i].second, steps[i / 3]) << i;
  }
  // terms that change nothing leave the state of the run without them, bit for bit
  EXPECT_EQ(noted.h, none.h);
  EXPECT_EQ(noted.q, none.q);
  EXPECT_EQ(noted.r, none.r);
}

namespace {

constexpr double rain_rate = 3e-5, dry_rate = -1e-5;  // stations 1 and 2 (m/s)
constexpr double infiltration_rate = 1e-5, evaporation_rate = 4e-6;
constexpr std::uint64_t inflow_cell = 9;
constexpr double inflow = 2e-3;  // m3/s

SwesGrid bumpyBox() {
  return SwesGrid::make(8, 5, 4.0, 2.5, false, [](double x, double y) { return 0.05 * std::sin(2 * x + y); });
}

// Every source the model computes, on a box of walls holding moving water, the volumes tallied;
// `porosity`: the cells' (1 where the model has none); `rain_on_whole_cell`: its rain gathers in
// the open fraction. Over each step, the stored water changes by the terms' volumes and the
// clipping's water, to round-off; in the first step (every cell deep) each term's volume is the
// one of its rate (the point inflow's, its discharge: a volume source that made its depth over the
// area alone, without the porosity, would be tallied as the water it made, and the balance of
// tallies would close all the same); later a thin cell under each rain station makes the losses
// stop at its water.
template <class M>
void balanceTermByTerm(M& m, bool rain_and_infiltration, double porosity, bool rain_on_whole_cell) {
  const std::uint64_t cells = m.cell_area.size();
  m.setFriction(ss::FrictionLaw::manning, 0.03, 0.05, 0.4);
  m.setHeadLoss(0.1, 0.5, 0.2, 0.3);
  if (rain_and_infiltration) {
    std::vector<std::uint64_t> code(cells);
    for (std::uint64_t c = 0; c < cells; ++c) code[c] = 1 + c % 2;
    m.setRain({rain_rate, dry_rate}, code);
    m.setInfiltration(ss::InfiltrationKind::horton, infiltration_rate);
  }
  m.setWind(12.0, -4.0);
  m.tally_source_volumes = true;
  std::vector<double>& w = *m.conserved;
  for (std::uint64_t c = 0; c < cells; ++c) {
    w[c] = 0.3 + 0.05 * static_cast<double>(c % 7);
    m.q[c] = 0.02 * w[c];
  }
  double area = 0.0, area_1 = 0.0, area_2 = 0.0;  // times porosity: of all, of each station's cells
  for (std::uint64_t c = 0; c < cells; ++c) {
    area += m.cell_area[c] * porosity;
    (c % 2 == 0 ? area_1 : area_2) += m.cell_area[c] * porosity;
  }
  const double rain_share = rain_on_whole_cell ? 1.0 / porosity : 1.0;
  for (int k = 0; k < 30; ++k) {
    if (k == 15) w[0] = w[1] = 1e-7;
    const double stored = m.storedVolume(), clipped = m.tally.clipped_volume;
    m.step();
    ASSERT_FALSE(m.failed) << k;
    double terms = 0.0;
    for (const auto& term : m.source_terms) {
      const double v = term->volume;
      terms += v;
      if (k != 0) continue;
      double expected = 0.0;  // friction, head loss and wind take no water
      const mvSourceTerm& t = *term;
      const std::type_info& type = typeid(t);
      if (type == typeid(mvTermRunoff)) expected = (rain_rate * area_1 + dry_rate * area_2) * m.dt * rain_share;
      else if (type == typeid(mvTermInfiltration))
        expected = -infiltration_rate * m.dt * area;
      else if (type == typeid(ConstantEvaporation))
        expected = -evaporation_rate * m.dt * area;
      else if (type == typeid(PointInflow))
        expected = inflow * m.dt;
      EXPECT_NEAR(v, expected, 1e-13 * stored) << type.name();
    }
    // (the porosity models weigh the stored water by their porosity from their first step on)
    const double made = m.tally.clipped_volume - clipped;
    if (k != 0) {
      EXPECT_NEAR(m.storedVolume() - stored, terms + made, 1e-12 * stored) << k;
    }
  }
}

}  // namespace

TEST(SourceTerms, EveryModelsWaterBalanceClosesTermByTerm) {
  {
    SCOPED_TRACE("swes");
    WithPointInflow<WithEvaporation<GridModel>> m(inflow_cell, inflow, evaporation_rate, bumpyBox());
    balanceTermByTerm(m, true, 1.0, false);
  }
  {
    SCOPED_TRACE("liswes");
    WithPointInflow<WithEvaporation<LiswesGridModel>> m(inflow_cell, inflow, evaporation_rate, bumpyBox());
    balanceTermByTerm(m, true, 1.0, false);
  }
  for (const char* rain : {"water_only", "everywhere"}) {
    SCOPED_TRACE(std::string("sp, rain ") + rain);
    WithPointInflow<WithEvaporation<SpGridModel>> m(inflow_cell, inflow, evaporation_rate, bumpyBox());
    m.porosity_cell.assign(m.cell_nb, 0.7);
    m.model_porosity_rainfall = rain;
    balanceTermByTerm(m, true, 0.7, std::string(rain) == "everywhere");
  }
  for (const char* rain : {"water_only", "everywhere"}) {
    SCOPED_TRACE(std::string("dip, rain ") + rain);
    WithPointInflow<WithEvaporation<DipGridModel>> m(inflow_cell, inflow, evaporation_rate, bumpyBox());
    m.phi_omega.assign(m.cell_nb, 0.7);
    m.model_porosity_rainfall = rain;
    balanceTermByTerm(m, true, 0.7, std::string(rain) == "everywhere");
  }
  {
    // no rain and no infiltration in this model (refused at set-up); its storage is the water
    SCOPED_TRACE("ddp");
    WithPointInflow<WithEvaporation<DdpGridModel>> m(
        inflow_cell, inflow, evaporation_rate, bumpyBox(),
        [](std::uint64_t) {
          return DdpProfile{{0.0}, {0.6}};
        },
        [](std::uint64_t, std::uint64_t) {
          return DdpProfile{{0.0}, {0.6}};
        });
    balanceTermByTerm(m, false, 1.0, false);
  }
}
