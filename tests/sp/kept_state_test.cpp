// The state the single-porosity model keeps before its balance lives in the room of step work
// vectors (the cells' celerities and inverse depths, with limit_flux the Courant sums), which
// nothing reads between the balance and the end of the correction: against the same model keeping
// it in vectors of its own, every step is the same to the bit, under both corrections and both
// schemes, over the wet parts of the mesh or the whole of it, through cells the balance empties,
// films, dry cells, porosities and Boussinesq coefficients that differ from cell to cell, and
// friction.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "layer/swesGrid.h"
#include "sp/spGridModel.h"

namespace {

class Kept : public SpGridModel {
 public:
  // in_work: the model as made; else keeping its state in vectors of its own
  Kept(const SwesGrid& g, bool in_work, bool parts) : SpGridModel(g) {
    if (!in_work) work.kept_state_in_work = false;
    skip_dry_parts = parts;
  }
  using SpGridModel::DivCorr;
  using SpGridModel::edge_int_F2;
  using SpGridModel::setFriction;
  // corrections that met a cell the balance took below zero, and those made with the kept state in
  // the work vectors' room
  int corrected = 0, borrowed = 0;

 protected:
  void beforeFirstStep() override {
    // (the work vectors first, as the model's set-up has them)
    computeEdgeFactors();
    sizeWorkVectors();
    allowActiveParts();
  }
  void hypDivCorrFluxes() override {
    note();
    SpGridModel::hypDivCorrFluxes();
  }
  void hypDivCorrTimeStep() override {
    note();
    SpGridModel::hypDivCorrTimeStep();
  }

 private:
  void note() {
    for (std::uint64_t c = 0; c < cell_nb; ++c)
      if (h[c] < 0.0) {
        ++corrected;
        break;
      }
    if (work.celerity.empty() && work.inverse_depth.empty()) ++borrowed;
  }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double slope(double x, double y) { return 0.05 * x + 0.01 * y; }

}  // namespace

TEST(SpKeptState, InTheRoomOfTheStepsWorkItGivesTheSameSteps) {
  const SwesGrid g = SwesGrid::make(24, 12, 24.0, 12.0, false, slope);
  for (const bool muscl : {false, true})
    for (const bool limit_flux : {true, false})
      for (const bool parts : {true, false}) {
        SCOPED_TRACE(std::string(muscl ? "muscl_evr" : "godunov") + (limit_flux ? " limit_flux" : " limit_timestep") +
                     (parts ? " wet parts" : " whole mesh"));
        Kept own(g, false, parts), in_work(g, true, parts);
        for (Kept* m : {&own, &in_work}) {
          // a column draining down the slope through buildings, films below h_min beside it, a
          // current, dry cells
          for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
            const double x = g.cell_xg[c], y = g.cell_yg[c];
            m->h[c] = x < 4.0 && y < 6.0 ? 0.8 : x < 5.0 ? 5e-5 : x > 16.0 && y < 3.0 ? 0.3 : 0.0;
            m->q[c] = x > 16.0 && y < 3.0 ? -0.2 : 0.0;
            m->porosity_cell[c] = (c % 7 == 3) ? 0.4 : (c % 5 == 1) ? 0.85 : 1.0;
            m->boussinesq_coefficient[c] = (c % 3 == 0) ? 1.1 : 1.0;
          }
          // steps beyond what keeps every depth positive, so that the correction acts
          m->run.cfl_max = 4.0;
          if (muscl) m->numerics.scheme = Kept::NumScheme::musclEvr;
          m->numerics.div_corr = limit_flux ? Kept::DivCorr::limitFlux : Kept::DivCorr::limitTimeStep;
          m->setFriction(mvSourceSteps::FrictionLaw::manning, 0.03, 0.03, 0.0);
        }
        for (int k = 0; k < 80; ++k) {
          own.step();
          in_work.step();
          ASSERT_FALSE(own.failed || in_work.failed);
          ASSERT_EQ(own.dt, in_work.dt) << "step " << k;
          ASSERT_TRUE(sameBits(own.h, in_work.h)) << "step " << k;
          ASSERT_TRUE(sameBits(own.q, in_work.q)) << "step " << k;
          ASSERT_TRUE(sameBits(own.r, in_work.r)) << "step " << k;
          ASSERT_TRUE(sameBits(own.edge_int_F2, in_work.edge_int_F2)) << "step " << k;
        }
        // the balance emptied cells, and the kept state lived in the work's room at every correction
        EXPECT_GT(in_work.corrected, 5);
        EXPECT_EQ(in_work.borrowed, 80);
        EXPECT_EQ(own.borrowed, 0);
      }
}
