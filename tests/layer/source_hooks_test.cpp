// A model's own source steps: the time loop calls the model's friction, head loss, runoff,
// infiltration and wind, in that order, once per step with the step's dt, and the shared ones
// not at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layer/gridModel.h"

namespace {

namespace ss = mvSourceSteps;

// A model with every source option on and every source step its own: each step notes that it
// ran and the step it was given, and changes nothing.
class OwnSourcesModel : public GridModel {
 public:
  explicit OwnSourcesModel(const SwesGrid& g) : GridModel(g) {
    setFriction(ss::FrictionLaw::manning, 0.05, 0.05, 0.0);
    head_loss_active = true;
    for (std::vector<double>* v : {&singular_head_loss_h_threshold, &singular_head_loss_coeff_1,
                                   &singular_head_loss_coeff_2, &singular_head_loss_alpha})
      v->assign(cell_nb, 0.0);
    setRain({1e-3}, std::vector<std::uint64_t>(cell_nb, 1));
    setInfiltration(ss::InfiltrationKind::horton, 1e-3);
    setWind(10.0, 5.0);
  }
  struct Call {
    std::string step;
    double dt;
  };
  std::vector<Call> calls;

 protected:
  void sourceFriction(ss::FrictionLaw law, const double& step) override {
    calls.push_back({law == ss::FrictionLaw::manning ? "friction manning" : "friction", step});
  }
  void sourceSingularHeadLoss(const double& step) override { calls.push_back({"head loss", step}); }
  void sourceRunoff() override { calls.push_back({"runoff", dt}); }
  void sourceInfiltration() override { calls.push_back({"infiltration", dt}); }
  void sourceWind() override { calls.push_back({"wind", dt}); }
};

}  // namespace

TEST(SourceHooks, TheLoopCallsTheModelsOwnSourceSteps) {
  const SwesGrid g = SwesGrid::make(4, 1, 4.0, 1.0, false, [](double, double) { return 0.0; });
  OwnSourcesModel own(g);
  GridModel none(g);  // no source option: what the steps left alone gives
  for (GridModel* m : {static_cast<GridModel*>(&own), &none}) {
    m->h = {1.0, 1.0, 0.5, 0.5};
    m->q = {0.2, 0.2, 0.0, 0.0};
  }
  std::vector<double> steps;
  for (int k = 0; k < 3; ++k) {
    own.step();
    none.step();
    steps.push_back(own.dt);
  }
  const char* const order[] = {"friction manning", "head loss", "runoff", "infiltration", "wind"};
  ASSERT_EQ(own.calls.size(), 15u);
  for (std::size_t i = 0; i < own.calls.size(); ++i) {
    EXPECT_EQ(own.calls[i].step, order[i % 5]) << i;
    EXPECT_EQ(own.calls[i].dt, steps[i / 5]) << i;
  }
  // the shared steps did not run: the state is the one of the run without sources, bit for bit
  EXPECT_EQ(own.h, none.h);
  EXPECT_EQ(own.q, none.q);
  EXPECT_EQ(own.r, none.r);
}
