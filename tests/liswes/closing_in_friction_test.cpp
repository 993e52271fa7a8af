// Where friction is the first source term and nothing reads the cells between them, the pass over
// the cells after the balance and its correction (round-off, clipping, thin cells) runs inside the
// friction's pass: stepped so and with every pass apart, the local-inertia model gives the same
// steps to the bit, through a column draining down a slope (cells the balance empties, films,
// dry cells), a current beyond the velocity bounds, both schemes, both ways of correcting the
// water (and none), over the wet parts or the whole mesh, with friction alone, followed by another
// term, or after the momentum diffusion (which reads the cells: the passes then stay apart).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "layer/swesGrid.h"
#include "liswes/liswesGridModel.h"

namespace {

class Closing : public LiswesGridModel {
 public:
  Closing(const SwesGrid& g, bool one_pass, bool parts, bool diffuses) : LiswesGridModel(g) {
    closing.shared = one_pass;
    skip_dry_parts = parts;
    diffusion.active = diffuses;
    diffusion.coefficient = 0.5;
  }
  using LiswesGridModel::closing;
  using LiswesGridModel::DivCorr;
  using LiswesGridModel::tally;

 protected:
  void beforeFirstStep() override {
    setParabParameters();
    computeEdgeFactors();
    sizeWorkVectors();
    allowActiveParts();
  }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double slope(double x, double y) { return 0.05 * x + 0.01 * y; }

}  // namespace

TEST(LiswesClosingInFriction, StepsAreThoseOfThePassesApart) {
  const SwesGrid g = SwesGrid::make(24, 12, 24.0, 12.0, false, slope);
  for (const bool muscl : {false, true})
    for (const Closing::DivCorr div_corr :
         {Closing::DivCorr::limitFlux, Closing::DivCorr::limitTimeStep, Closing::DivCorr::none})
      for (const bool parts : {true, false})
        for (const std::string then : {"", "infiltration", "diffusion"}) {
          SCOPED_TRACE(std::string(muscl ? "muscl_evr" : "godunov") + " correction " +
                       std::to_string(static_cast<int>(div_corr)) + (parts ? " wet parts" : " whole mesh") + " " +
                       then);
          Closing one(g, true, parts, then == "diffusion"), apart(g, false, parts, then == "diffusion");
          for (Closing* m : {&one, &apart}) {
            for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
              const double x = g.cell_xg[c], y = g.cell_yg[c];
              m->h[c] = x < 4.0 && y < 6.0 ? 0.8 : x < 5.0 ? 5e-5 : x > 14.0 && y < 4.0 ? 0.3 : 0.0;
              m->q[c] = x > 14.0 && y < 4.0 ? -1.9 : 0.0;
              m->r[c] = x > 14.0 && y < 4.0 ? 1e-17 : 0.0;
            }
            if (muscl) m->numerics.scheme = Closing::NumScheme::musclEvr;
            m->numerics.div_corr = div_corr;
            m->run.fr_max = 1.1;
            m->run.v_max = 2.5;
            m->setFriction(mvSourceSteps::FrictionLaw::manning, 0.03, 0.03, 0.0);
            if (then == "infiltration") m->setInfiltration(mvSourceSteps::InfiltrationKind::horton, 1e-6);
          }
          int fused = 0;
          for (int k = 0; k < 80; ++k) {
            one.step();
            apart.step();
            ASSERT_FALSE(one.failed || apart.failed);
            if (one.closing.in_sources) ++fused;
            ASSERT_FALSE(apart.closing.in_sources);
            ASSERT_EQ(one.dt, apart.dt) << "step " << k;
            ASSERT_TRUE(sameBits(one.h, apart.h)) << "step " << k;
            ASSERT_TRUE(sameBits(one.q, apart.q)) << "step " << k;
            ASSERT_TRUE(sameBits(one.r, apart.r)) << "step " << k;
          }
          // (limit_timestep after the balance reads every depth: the balance clears them, and the
          // passes after it stay apart)
          EXPECT_EQ(fused, div_corr == Closing::DivCorr::limitTimeStep || then == "diffusion" ? 0 : 80);
          EXPECT_EQ(one.tally.clipped_volume, apart.tally.clipped_volume);
          EXPECT_EQ(one.closing.thin_speed.bound, apart.closing.thin_speed.bound);
          EXPECT_GT(one.tally.velocity_bounds.cells, 0u);
          EXPECT_EQ(one.tally.velocity_bounds.cells, apart.tally.velocity_bounds.cells);
          EXPECT_EQ(one.tally.velocity_bounds.steps, apart.tally.velocity_bounds.steps);
          EXPECT_EQ(one.tally.velocity_bounds.fastest, apart.tally.velocity_bounds.fastest);
        }
}
