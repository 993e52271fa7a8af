// The option steps, run by the shared time loop after the shallow-water model's hyperbolic step
// on small meshes, against closed-form physics: normal depth of uniform flow, friction decay,
// rain and infiltration volumes, wind set-up, and positivity of the divergence correction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analytic.h"
#include "dip/dipGridModel.h"
#include "layer/gridModel.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "sp/spGridModel.h"

namespace ss = mvSourceSteps;

namespace {

constexpr double pi = 3.141592653589793;

struct Friction {
  ss::FrictionLaw law;
  double k1, k2, alpha;
};

// A flat grid of nx x ny quads of dx x dy.
SwesGrid flatGrid(int nx, int ny, double dx, double dy) {
  return SwesGrid::make(nx, ny, nx * dx, ny * dy, false, [](double, double) { return 0.0; });
}

// A channel of 40 x 2 cells of 5 m along x, bottom falling with slope S0, a unit discharge q0
// entering upstream and the depth `h_out` held downstream, turned by `turn` radians. Returns
// the mean depth of the upstream half after the flow has settled.
double channelDepth(Friction f, double q0, double S0, double h_out, double turn) {
  SwesGrid g = flatGrid(40, 2, 5.0, 5.0);
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) g.cell_zb[c] = -S0 * g.cell_xg[c];
  g.rotate(turn);
  GridModel s(g);
  for (std::uint64_t e = 0; e < g.edge_bnd_nb; ++e) {
    if (g.edge_bnd_side[e] == 0) s.setBoundary(e, bcQ, q0);
    if (g.edge_bnd_side[e] == 1) s.setBoundary(e, bcH, h_out);
  }
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    s.h[c] = h_out;
    s.q[c] = q0 * std::cos(turn);
    s.r[c] = q0 * std::sin(turn);
  }
  s.setFriction(f.law, f.k1, f.k2, f.alpha);
  s.runUntil(3000.0);
  double sum = 0;
  int n = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 2; i < 20; ++i, ++n) sum += s.h[j * 40 + i];
  return sum / n;
}

}  // namespace

// Uniform flow on a slope settles on the normal depth of each law; Strickler with K = 1/n is
// Manning; turning the channel together with the friction direction changes nothing, while the
// across coefficient, met along the flow, changes the depth.
TEST(OptionsPhysics, UniformFlowReachesNormalDepth) {
  const double q0 = 1.0, S0 = 1e-3, n = 0.03, C = 40.0;
  const double hn_manning = std::pow(q0 * n / std::sqrt(S0), 0.6);
  const double hn_chezy = std::pow(q0 / (C * std::sqrt(S0)), 2.0 / 3.0);
  const double hM = channelDepth(Friction{ss::FrictionLaw::manning, n, 5 * n, 0.0}, q0, S0, hn_manning, 0.0);
  EXPECT_NEAR(hM, hn_manning, 0.01 * hn_manning);
  const double hC = channelDepth(Friction{ss::FrictionLaw::chezy, C, C, 0.0}, q0, S0, hn_chezy, 0.0);
  EXPECT_NEAR(hC, hn_chezy, 0.01 * hn_chezy);
  const double hK = channelDepth(Friction{ss::FrictionLaw::strickler, 1 / n, 0.2 / n, 0.0}, q0, S0, hn_manning, 0.0);
  EXPECT_NEAR(hK, hM, 1e-9);
  const double turn = pi / 6;
  const double hR = channelDepth(Friction{ss::FrictionLaw::manning, n, 5 * n, turn}, q0, S0, hn_manning, turn);
  EXPECT_NEAR(hR, hM, 1e-6);
  const double hX = channelDepth(Friction{ss::FrictionLaw::manning, n, 5 * n, turn + pi / 2}, q0, S0, hn_manning, turn);
  EXPECT_GT(hX, 1.5 * hM);
}

// Without flow gradients friction alone acts: u' = -a u^2 with a = g n^2 / h^(4/3) (Manning) or
// g / (C^2 h) (Chezy), so u = u0 / (1 + a u0 t). The implicit step converges to it at first order.
TEST(OptionsPhysics, FrictionDecayMatchesClosedForm) {
  struct Case {
    ss::FrictionLaw law;
    double k, a;
  } cases[] = {{ss::FrictionLaw::manning, 0.05, analytic::g * 0.05 * 0.05 / std::pow(1.5, 4.0 / 3.0)},
               {ss::FrictionLaw::chezy, 20.0, analytic::g / (20.0 * 20.0 * 1.5)},
               {ss::FrictionLaw::strickler, 20.0, analytic::g / (20.0 * 20.0) / std::pow(1.5, 4.0 / 3.0)}};
  for (const Case& c : cases) {
    double err_prev = 0;
    for (double dt : {0.4, 0.2, 0.1}) {
      std::vector<double> h = {1.5}, q = {0.6 * 1.5}, r = {0.8 * 1.5};
      const std::vector<double> k = {c.k}, cs = {std::cos(0.7)}, sn = {std::sin(0.7)};
      const double T = 60.0;
      for (int s = 0; s < static_cast<int>(T / dt + 0.5); ++s) ss::friction(c.law, 1, 0.0, dt, k, k, cs, sn, h, q, r);
      const double exact = 1.0 / (1.0 + c.a * 1.0 * T);
      const double speed = std::hypot(q[0], r[0]) / h[0];
      const double err = std::fabs(speed - exact);
      EXPECT_LT(err / exact, 5e-3) << dt;
      EXPECT_NEAR(q[0] / r[0], 0.75, 1e-12);  // isotropic: the direction is kept
      if (err_prev > 0) {
        EXPECT_NEAR(err_prev / err, 2.0, 0.2);
      }
      err_prev = err;
    }
  }
}

// The same decay inside a closed flat box, run with the hyperbolic step: the middle of the box,
// which the wall waves have not reached, follows the closed form.
TEST(OptionsPhysics, FrictionDecayInClosedBox) {
  SwesGrid g = flatGrid(80, 1, 25.0, 25.0);
  GridModel s(g);
  const double h0 = 1.0, u0 = 1.0, n = 0.05, T = 100.0;
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    s.h[c] = h0;
    s.q[c] = u0 * h0;
  }
  s.setFriction(ss::FrictionLaw::manning, n, n, 0.0);
  s.run.cfl_max = 0.2;
  s.runUntil(T);
  const double a = analytic::g * n * n;
  const double exact = u0 / (1 + a * u0 * T);
  EXPECT_NEAR(s.q[40] / s.h[40], exact, 0.01 * exact);
  EXPECT_NEAR(s.h[40], h0, 1e-9);
}

// Rain on a closed flat box gives exactly area x rate x time, wherever it falls; with a Horton
// loss the net rate, with a depth-proportional loss an exponential decay of the volume.
TEST(OptionsPhysics, RainAndInfiltrationVolumes) {
  SwesGrid g = flatGrid(10, 6, 3.0, 2.0);
  double area = 0;
  for (double a : g.cell_area) area += a;
  const std::vector<double> rates = {3e-5, 1e-5};
  std::vector<std::uint64_t> code(g.cell_nb);
  double rate_area = 0;
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    code[c] = g.cell_xg[c] < 15.0 ? 1 : 2;
    rate_area += rates[code[c] - 1] * g.cell_area[c];
  }
  const double T = 600.0;
  struct Case {
    bool infiltrate;
    ss::InfiltrationKind kind;
    double param;
  } cases[] = {{false, ss::InfiltrationKind::horton, 0.0},
               {true, ss::InfiltrationKind::horton, 5e-6},
               {true, ss::InfiltrationKind::hProportional, 1e-3}};
  for (const Case& c : cases) {
    GridModel s(g);
    s.h.assign(g.cell_nb, 0.2);
    s.setRain(rates, code);
    if (c.infiltrate) s.setInfiltration(c.kind, c.param);
    s.run.t_max = T;
    const double v0 = s.volume();
    while (s.t < T) {
      // the closed box keeps its water through the hyperbolic step: each step's change is the
      // rain, less the infiltration of the water there after it
      const double v_before = s.volume();
      s.step();
      const double v_rain = v_before + rate_area * s.dt;
      if (!c.infiltrate) ASSERT_NEAR(s.volume(), v_rain, 1e-12);
      else if (c.kind == ss::InfiltrationKind::horton)
        ASSERT_NEAR(s.volume(), v_rain - c.param * area * s.dt, 1e-12);
      else
        ASSERT_NEAR(s.volume(), v_rain * std::exp(-c.param * s.dt), 1e-12);
    }
    if (!c.infiltrate) {
      EXPECT_NEAR(s.volume(), v0 + rate_area * T, 1e-10);
    } else if (c.kind == ss::InfiltrationKind::horton) {
      EXPECT_NEAR(s.volume(), v0 + (rate_area - c.param * area) * T, 1e-10);
    }
  }
}

// A steady wind over a closed basin tilts the surface until the pressure gradient balances
// the stress on water at rest: g h d(eta)/dx = rho_air Cd W^2 / rho_water.
TEST(OptionsPhysics, WindSetUpInClosedBasin) {
  const double W = 20.0, h0 = 2.0, L = 10000.0;
  SwesGrid g = flatGrid(40, 1, L / 40, 250.0);
  GridModel s(g);
  s.h.assign(g.cell_nb, h0);
  s.setFriction(ss::FrictionLaw::manning, 0.05, 0.05, 0.0);
  s.setWind(W, 0.0);
  s.runUntil(200000.0);
  const double stress = 1.2 * (0.63 + 0.066 * W) * 1e-3 * W * W / 1000;
  // slope and depth in the middle of the basin
  const int a = 10, b = 30;
  const double slope = (s.h[b] - s.h[a]) / (g.cell_xg[b] - g.cell_xg[a]);
  const double h_mid = 0.5 * (s.h[19] + s.h[20]);
  EXPECT_NEAR(slope, stress / (analytic::g * h_mid), 0.02 * slope);
  EXPECT_NEAR(s.volume(), h0 * L * 250.0, 1e-6);
  // at rest: no water crosses any edge any more
  for (std::uint64_t e = 0; e < g.edge_int_nb; ++e) EXPECT_LT(std::fabs(s.edge_int_F1[e]), 1e-6);
}

// A dry-bed dam break run at a Courant number of 3: without correction depths turn negative
// before the clipping; with either correction, before the balance (this model's) or after it
// (the other models'), never, and no water is made or lost.
template <class Model>
void expectCorrectionKeepsDryBedDamBreakPositive() {
  namespace dc = mvDivergenceCorrection;
  for (dc::Option option : {dc::Option::none, dc::Option::limitFlux, dc::Option::limitTimeStep}) {
    SwesGrid g = flatGrid(100, 1, 1.0, 1.0);
    Model s(g);
    s.run.h_min = 0.0;  // every cell holding water is limited
    s.run.cfl_max = 3.0;
    s.numerics.div_corr = option;
    s.run.n_it_div_max = 10;
    s.run.t_max = 10.0;
    for (std::uint64_t c = 0; c < 50; ++c) s.h[c] = 1.0;
    const double v0 = s.volume();
    bool neg_any = false;
    while (s.t < 10.0) {
      s.step();
      neg_any = neg_any || s.negative_before_clip;
      if (option != dc::Option::none) {
        ASSERT_FALSE(s.negative_before_clip) << int(option) << " t " << s.t;
      }
    }
    if (option == dc::Option::none) {
      EXPECT_TRUE(neg_any);
    } else {
      EXPECT_NEAR(s.volume(), v0, 1e-9) << int(option);
      EXPECT_GT(s.h[60], 0.0);  // the front has moved on
    }
  }
}

TEST(OptionsPhysics, DivergenceCorrectionKeepsDryBedDamBreakPositive) {
  expectCorrectionKeepsDryBedDamBreakPositive<GridModel>();
}

TEST(OptionsPhysics, DivergenceCorrectionAfterTheBalanceKeepsDryBedDamBreakPositive) {
  expectCorrectionKeepsDryBedDamBreakPositive<GridModelT<mvFlowModel::DivCorrPlace::afterBalance>>();
}

namespace {

// A channel 400 m x 20 m of 20 m squares, its bed falling 1 % along x, 2 m2/s let in upstream and
// a critical outflow downstream, started at the normal depth hn with its discharge, friction of
// one law: the depths at t_end.
template <class Model>
std::vector<double> uniformChannel(ss::FrictionLaw law, double k, double hn, double cfl, double t_end) {
  const double S0 = 0.01, q0 = 2.0;
  const SwesGrid g = SwesGrid::make(20, 1, 400.0, 20.0, false, [S0](double x, double) { return -S0 * x; });
  Model s(g);
  for (std::uint64_t e = 0; e < g.edge_bnd_nb; ++e) {
    if (g.edge_bnd_side[e] == 0) s.setBoundary(e, bcQ, q0);
    if (g.edge_bnd_side[e] == 1) s.setBoundary(e, bcFr, 1.0);
  }
  for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
    s.h[c] = hn;
    s.q[c] = q0;
  }
  s.setFriction(law, k, k, 0.0);
  s.run.cfl_max = cfl;
  s.runUntil(t_end);
  EXPECT_FALSE(s.failed);
  return s.h;
}

}  // namespace

// A uniform flow on a plane is a steady state of the flux step (every edge carries the same
// fluxes; the step adds g S dt to the speed), so with friction it settles on the normal depth of
// the law whatever the time step. Friction taken at the speed the flux step had just raised held
// the cells 1.6 % deep at cfl_max 0.9 and 0.4 % at 0.225. The inflow cell stands 21 % deeper (a q
// inflow of a supercritical flow sets its depth as for a subcritical one), and the flow falls back
// to the normal depth within some 100 m (to 1.3e-4 at the sixth cell); at any step alike. DIP
// takes the bed as steps between cells and settles 4.8 % deeper by design; at any step alike.
TEST(OptionsPhysics, UniformFlowSettlesOnItsNormalDepthWhateverTheStep) {
  const double q0 = 2.0, S0 = 0.01, n = 0.025, C = 37.3;
  const double hn_manning = std::pow(q0 * n / std::sqrt(S0), 0.6);  // 0.6598 m
  const double hn_chezy = std::pow(q0 / (C * std::sqrt(S0)), 2.0 / 3.0);
  struct Law {
    ss::FrictionLaw law;
    double k, hn;
  };
  for (const Law& f : {Law{ss::FrictionLaw::manning, n, hn_manning}, Law{ss::FrictionLaw::chezy, C, hn_chezy},
                       Law{ss::FrictionLaw::strickler, 1 / n, hn_manning}}) {
    SCOPED_TRACE(static_cast<int>(f.law));
    // steady well before 600 s
    for (int model = 0; model < 3; ++model) {
      SCOPED_TRACE(model == 0 ? "SWES" : model == 1 ? "SP" : "DIP");
      std::vector<double> h[2];
      const double cfl[2] = {0.9, 0.225};
      for (int k = 0; k < 2; ++k)
        h[k] = model == 0   ? uniformChannel<GridModel>(f.law, f.k, f.hn, cfl[k], 600)
               : model == 1 ? uniformChannel<SpGridModel>(f.law, f.k, f.hn, cfl[k], 600)
                            : uniformChannel<DipGridModel>(f.law, f.k, f.hn, cfl[k], 600);
      for (std::size_t c = 0; c < h[0].size(); ++c) {
        EXPECT_NEAR(h[0][c], h[1][c], 1e-6 * f.hn) << c;
        if (model < 2 && c >= 5) {
          EXPECT_NEAR(h[0][c], f.hn, 1e-3 * f.hn) << c;
        }
      }
    }
  }
}
