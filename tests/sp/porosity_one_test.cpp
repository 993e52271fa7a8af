// At porosity 1 the porosity models are the shallow-water model: SP to the last bit, shores
// included; DIP, whose arithmetic differs, as closely, neither faster nor in more steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analytic.h"
#include "dip/dipGridModel.h"
#include "layer/gridModel.h"
#include "sp/spGridModel.h"

namespace {

using analytic::g;

// What a run leaves and what it passed through.
struct BowlRun {
  std::vector<double> h, q, r;
  long steps = 0;
  double fastest = 0;            // the largest speed of a wet cell (above h_min) at any step
  double fastest_film = 0;       // the same of films 1 to 10 mm deep
  double volume = 0, error = 0;  // the volume and the L1 error of the depths against the exact ones
};

// Thacker's planar surface oscillating without friction in a paraboloid bowl (radius 1 m, 0.1 m
// deep, the surface tilted by 0.5), on 50 x 50 quadrilaterals of 8 cm, with MUSCL-EVR for one
// period: the shoreline moves over the bowl's wall, where the water recedes films of a few mm run
// against the dry cells above them. The exact flow moves at 0.70 m/s everywhere.
template <class Model>
BowlRun thacker() {
  const double a = 1.0, h0 = 0.1, eta = 0.5, L = 4.0, w = std::sqrt(2 * g * h0) / a;
  const auto bottom = [&](double x, double y) {
    return -h0 * (1 - ((x - L / 2) * (x - L / 2) + (y - L / 2) * (y - L / 2)) / (a * a));
  };
  const SwesGrid grid = SwesGrid::make(50, 50, L, L, false, bottom);
  Model m(grid);
  m.numerics.scheme = Model::NumScheme::musclEvr;
  m.dt = 0.0;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double x = grid.cell_xg[c], y = grid.cell_yg[c];
    m.h[c] = std::max(0.0, eta * h0 / (a * a) * (2 * (x - L / 2) - eta) - bottom(x, y));
    m.r[c] = m.h[c] * eta * w;  // u = 0, v = eta w at t = 0
  }
  const double period = 2 * 3.141592653589793 / w;
  m.run.t_max = period;
  BowlRun run;
  while (m.t < period) {
    m.step();
    ++run.steps;
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
      if (!(m.h[c] > m.run.h_min)) continue;
      const double speed = std::hypot(m.q[c], m.r[c]) / m.h[c];
      run.fastest = std::max(run.fastest, speed);
      if (m.h[c] > 1e-3 && m.h[c] < 1e-2) run.fastest_film = std::max(run.fastest_film, speed);
    }
  }
  run.h = m.h;
  run.q = m.q;
  run.r = m.r;
  for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
    const double x = grid.cell_xg[c], y = grid.cell_yg[c];
    const double exact = std::max(0.0, eta * h0 / (a * a) * (2 * (x - L / 2) - eta) - bottom(x, y));
    run.volume += m.h[c] * grid.cell_area[c];
    run.error += std::fabs(m.h[c] - exact) * grid.cell_area[c];
  }
  return run;
}

}  // namespace

// Films at a receding shore: a wet cell whose water runs into a dry cell above it is stopped by
// the wall that cell is, with the pressure of the reflected shock (mvEdgeSides::reflectionPressure),
// in the shallow-water model as in the porosity models. SP at porosity 1 is then the shallow-water
// model to the last bit, shores included (it pressed on the wall with the reflection where the
// shallow-water model took the rarefaction's pressure, and parted from it by 1 % in its depths).
// DIP takes its time step from first-order states and the pressure of bottom steps from the
// cells' levels: it follows the exact solution less closely, and its films and thinner cells run
// no faster. (With the hydrostatic pressure of their depth alone DIP's films kept their speed:
// 5 m/s, thinner cells 46 m/s within one period.)
TEST(PorosityOne, ThackersBowlRecedesAsInTheShallowWaterModel) {
  const BowlRun swes = thacker<GridModel>();
  const BowlRun sp = thacker<SpGridModel>(), dip = thacker<DipGridModel>();
  EXPECT_LT(swes.error, 0.15 * swes.volume);
  EXPECT_EQ(sp.steps, swes.steps);
  EXPECT_EQ(sp.h, swes.h);
  EXPECT_EQ(sp.q, swes.q);
  EXPECT_EQ(sp.r, swes.r);
  EXPECT_EQ(sp.fastest, swes.fastest);
  EXPECT_EQ(sp.fastest_film, swes.fastest_film);
  EXPECT_LE(dip.steps, 1.05 * swes.steps);
  EXPECT_LE(dip.fastest_film, swes.fastest_film);
  EXPECT_LE(dip.fastest, swes.fastest);
  EXPECT_LT(dip.error, 0.3 * swes.volume);
}

// A hump of water in a closed box over an uneven bottom, wet everywhere: SP with porosities and
// coefficients 1 is the shallow-water model to the last bit under both schemes (its fluxes are
// the shallow-water ones in their order, each porosity a factor of its own).
TEST(PorosityOne, SpIsTheShallowWaterModelToTheLastBitWhereAllIsWet) {
  const SwesGrid grid = SwesGrid::make(16, 10, 16.0, 10.0, true, [](double x, double y) {
    return 0.3 * std::sin(0.7 * x) * std::cos(0.5 * y) + 0.05 * x;
  });
  for (bool muscl : {false, true}) {
    SCOPED_TRACE(muscl ? "MUSCL-EVR" : "Godunov");
    GridModel swes(grid);
    SpGridModel sp(grid);
    swes.numerics.scheme = muscl ? GridModel::NumScheme::musclEvr : GridModel::NumScheme::godunov;
    sp.numerics.scheme = muscl ? SpGridModel::NumScheme::musclEvr : SpGridModel::NumScheme::godunov;
    for (std::uint64_t c = 0; c < grid.cell_nb; ++c) {
      const double dx = grid.cell_xg[c] - 8, dy = grid.cell_yg[c] - 5;
      swes.h[c] = sp.h[c] = 1.5 - grid.cell_zb[c] + 0.5 * std::exp(-(dx * dx + dy * dy) / 4);
    }
    for (int k = 0; k < 200; ++k) {
      swes.step();
      sp.step();
    }
    ASSERT_EQ(sp.t, swes.t);
    EXPECT_EQ(sp.h, swes.h);
    EXPECT_EQ(sp.q, swes.q);
    EXPECT_EQ(sp.r, swes.r);
  }
}
