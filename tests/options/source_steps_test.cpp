// Rain, infiltration, wind and singular head loss on cell arrays, against the balances they
// stand for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "murvSolver/models/common/mvPorosityModel.h"
#include "murvSolver/models/common/mvSourceSteps.h"

namespace ss = mvSourceSteps;

TEST(SourceSteps, OptionTexts) {
  ss::FrictionLaw law;
  EXPECT_TRUE(ss::frictionLawFromText("manning", law));
  EXPECT_EQ(law, ss::FrictionLaw::manning);
  EXPECT_TRUE(ss::frictionLawFromText("chezy", law));
  EXPECT_EQ(law, ss::FrictionLaw::chezy);
  EXPECT_TRUE(ss::frictionLawFromText("strickler", law));
  EXPECT_EQ(law, ss::FrictionLaw::strickler);
  EXPECT_FALSE(ss::frictionLawFromText("Manning", law));
  EXPECT_FALSE(ss::frictionLawFromText("none", law));
  ss::RunoffKind rk;
  EXPECT_TRUE(ss::runoffKindFromText("scs", rk));
  EXPECT_EQ(rk, ss::RunoffKind::scs);
  EXPECT_TRUE(ss::runoffKindFromText("infiltration_coefficient", rk));
  EXPECT_EQ(rk, ss::RunoffKind::infiltrationCoefficient);
  EXPECT_FALSE(ss::runoffKindFromText("full rainfall", rk));
  ss::InfiltrationKind ik;
  EXPECT_TRUE(ss::infiltrationKindFromText("h_proportional", ik));
  EXPECT_EQ(ik, ss::InfiltrationKind::hProportional);
  EXPECT_FALSE(ss::infiltrationKindFromText("philip", ik));
  EXPECT_DOUBLE_EQ(ss::degreesToRadians(90), std::acos(-1.0) / 2);
  EXPECT_EQ(ss::degreesToRadians(180), 0.7853981633974483 * 180 / 45);
}

// Friction is taken at the velocity the step ends with: each component along and across the
// cell's direction ends where a = a' - dt R_i |U| a, with |U| the speed it ends with and R_i the
// resistance of its own coefficient (g n^2 h^(-4/3) under Manning), for any step and direction;
// no component reverses. A Chezy coefficient of 0 stops its component; the other then feels the
// speed it keeps alone.
TEST(SourceSteps, FrictionEndsAtTheImplicitVelocityOfEachComponent) {
  const double h = 0.4, alpha = 0.6, c = std::cos(alpha), s = std::sin(alpha);
  struct Case {
    ss::FrictionLaw law;
    double k1, k2, R1, R2;
  };
  const double g = 9.81, m = std::exp(std::log(h) * -1.3333333333333333);
  for (const Case f : {Case{ss::FrictionLaw::manning, 0.02, 0.09, g * 0.02 * 0.02 * m, g * 0.09 * 0.09 * m},
                       Case{ss::FrictionLaw::manning, 0.03, 0.03, g * 0.03 * 0.03 * m, g * 0.03 * 0.03 * m},
                       Case{ss::FrictionLaw::chezy, 30.0, 60.0, g / (900.0 * h), g / (3600.0 * h)},
                       Case{ss::FrictionLaw::strickler, 20.0, 50.0, g / 400.0 * m, g / 2500.0 * m},
                       Case{ss::FrictionLaw::chezy, 30.0, 0.0, g / (900.0 * h), 0.0}})
    for (double dt : {0.01, 1.0, 100.0}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(f.law) << " " << f.k1 << " " << f.k2 << " dt " << dt);
      const double u0 = 1.3, v0 = -0.8;
      std::vector<double> H = {h}, q = {u0 * h}, r = {v0 * h};
      const std::vector<double> k1 = {f.k1}, k2 = {f.k2}, cs = {c}, sn = {s};
      ss::friction(f.law, 1, 1e-4, dt, k1, k2, cs, sn, H, q, r);
      const double a0 = u0 * c + v0 * s, b0 = v0 * c - u0 * s;
      const double u = q[0] / h, v = r[0] / h, a = u * c + v * s, b = v * c - u * s, speed = std::hypot(u, v);
      EXPECT_GE(a * a0, 0.0);
      EXPECT_GE(b * b0, 0.0);
      EXPECT_NEAR(a, a0 - dt * f.R1 * speed * a, 1e-12);
      if (f.k2 > 0) {
        EXPECT_NEAR(b, b0 - dt * f.R2 * speed * b, 1e-12);
      } else {
        EXPECT_NEAR(b, 0.0, 1e-15);
      }
    }
}

// A cell's friction is its own wherever it falls in the pass: over runs that begin and end
// anywhere (the step takes its cells in blocks, and two at a time), each cell ends as the step of
// that cell alone leaves it, to the bit (signs of zeros too), under each law, with per-cell
// coefficients (isotropic and not, some 0) or uniform ones (isotropic and not), and dry, thin and
// still cells among them (water at rest, discharges of +0 or -0, stays at rest); a cell outside
// the runs is left as it is.
TEST(SourceSteps, FrictionOfACellDoesNotDependOnItsPlaceInThePass) {
  const std::uint64_t n = 150;
  std::vector<double> h(n), q(n), r(n), k1(n), k2(n), cs(n), sn(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    h[i] = i % 11 == 0 ? 0.0 : i % 13 == 0 ? 5e-5 : 0.01 + 0.03 * static_cast<double>(i % 17);
    q[i] = 0.1 * std::sin(0.7 * static_cast<double>(i)) * h[i];
    r[i] = 0.05 * std::cos(0.3 * static_cast<double>(i)) + 1e-3;
    if (i % 7 == 0) {
      q[i] = i % 2 == 0 ? 0.0 : -0.0;
      r[i] = i % 3 == 0 ? -0.0 : 0.0;
    }
    k1[i] = i % 19 == 5 ? 0.0 : 0.02 + 0.001 * static_cast<double>(i % 5);
    k2[i] = i % 3 == 0 ? 2.0 * k1[i] : k1[i];
    cs[i] = std::cos(0.01 * static_cast<double>(i));
    sn[i] = std::sin(0.01 * static_cast<double>(i));
  }
  const std::vector<mvFiniteVolume::Run> runs = {{3, 70}, {70, 71}, {90, n}};
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const ss::FrictionLaw law : {ss::FrictionLaw::manning, ss::FrictionLaw::chezy, ss::FrictionLaw::strickler})
    for (const int map : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(law) << " map " << map);
      // Chezy's and Strickler's coefficients are of another size; map 0 per cell, 1 uniform and
      // isotropic, 2 uniform and anisotropic
      const double scale = law == ss::FrictionLaw::manning ? 1.0 : 1000.0;
      std::vector<double> c1(k1), c2(k2), cc(cs), nn(sn);
      if (map > 0) {
        c1 = {0.025};
        c2 = {map == 1 ? 0.025 : 0.04};
        cc = {std::cos(0.3)};
        nn = {std::sin(0.3)};
      }
      for (double& k : c1) k *= scale;
      for (double& k : c2) k *= scale;
      const auto of = [](const std::vector<double>& v, std::uint64_t i) { return v.size() == 1 ? v[0] : v[i]; };
      std::vector<double> qp = q, rp = r;
      ss::friction(law, mvFiniteVolume::Runs(runs), 1e-4, 0.5, c1, c2, cc, nn, h, qp, rp);
      for (std::uint64_t i = 0; i < n; ++i) {
        const bool in_run = (i >= 3 && i < 71) || i >= 90;
        std::vector<double> hc = {h[i]}, qc = {q[i]}, rc = {r[i]};
        if (in_run) ss::friction(law, 1, 1e-4, 0.5, {of(c1, i)}, {of(c2, i)}, {of(cc, i)}, {of(nn, i)}, hc, qc, rc);
        EXPECT_TRUE(same(qp[i], qc[0])) << i << " " << qp[i] << " " << qc[0];
        EXPECT_TRUE(same(rp[i], rc[0])) << i << " " << rp[i] << " " << rc[0];
        if (in_run && i % 7 == 0) {
          EXPECT_TRUE(qp[i] == 0.0 && rp[i] == 0.0) << i;
        }
      }
    }
}

// The last source term may take the velocity bounds in its pass: friction with the bounds leaves
// every cell, and the tally of what the bounds did, as friction and then the pass of the bounds
// (correctVelocity) do, to the bit, under each law, with dry, thin, still and wet cells among them,
// some of them beyond the Froude bound and some beyond the speed bound.
TEST(SourceSteps, FrictionTakingTheVelocityBoundsIsFrictionThenTheBounds) {
  const std::uint64_t n = 150;
  std::vector<double> h(n), q(n), r(n), k1(n), k2(n), cs(n, 1.0), sn(n, 0.0);
  for (std::uint64_t i = 0; i < n; ++i) {
    h[i] = i % 11 == 0 ? 0.0 : i % 13 == 0 ? 5e-5 : 0.01 + 0.03 * static_cast<double>(i % 17);
    q[i] = i % 7 == 0 ? 0.0 : (0.5 + 3.0 * static_cast<double>(i % 5)) * h[i];
    r[i] = i % 7 == 0 ? 0.0 : -0.4 * h[i] + 1e-6;
    k1[i] = 0.02;
    k2[i] = i % 3 == 0 ? 0.05 : 0.02;
  }
  const std::vector<mvFiniteVolume::Run> runs = {{0, 64}, {64, 100}, {120, n}};
  const mvFiniteVolume::VelocityBounds bounds(1e-4, 1.5, 4.0);
  for (const ss::FrictionLaw law : {ss::FrictionLaw::manning, ss::FrictionLaw::chezy, ss::FrictionLaw::strickler})
    for (const bool uniform : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(law) << " uniform " << uniform);
      const double scale = law == ss::FrictionLaw::manning ? 1.0 : 1000.0;
      std::vector<double> c1(k1), c2(k2), cs_map(cs), sn_map(sn);
      if (uniform) {
        c1 = {0.02};
        c2 = {0.02};
        cs_map = {1.0};
        sn_map = {0.0};
      }
      for (double& k : c1) k *= scale;
      for (double& k : c2) k *= scale;
      std::vector<double> q1 = q, r1 = r, q2 = q, r2 = r;
      mvFiniteVolume::VelocityBoundTally apart, fused;
      for (auto* t : {&apart, &fused}) t->sizeFor(n);
      ss::friction(law, mvFiniteVolume::Runs(runs), 1e-4, 0.5, c1, c2, cs_map, sn_map, h, q1, r1);
      mvFiniteVolume::correctVelocity(mvFiniteVolume::Runs(runs), {h, q1, r1}, 1e-4, 1.5, 4.0, apart);
      ss::friction(law, mvFiniteVolume::Runs(runs), 1e-4, 0.5, c1, c2, cs_map, sn_map, h, q2, r2, &bounds, &fused);
      EXPECT_GT(apart.cells, 5u);
      EXPECT_EQ(apart.steps, 1u);
      EXPECT_EQ(fused.cells, apart.cells);
      EXPECT_EQ(fused.steps, apart.steps);
      EXPECT_EQ(fused.fastest, apart.fastest);
      EXPECT_EQ(fused.fastest_bounded, apart.fastest_bounded);
      EXPECT_EQ(fused.fastest_cell, apart.fastest_cell);
      EXPECT_EQ(fused.cell_bounded, apart.cell_bounded);
      EXPECT_EQ(fused.cell_speed, apart.cell_speed);
      for (std::uint64_t i = 0; i < n; ++i) {
        EXPECT_EQ(std::memcmp(&q1[i], &q2[i], sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&r1[i], &r2[i], sizeof(double)), 0) << i;
      }
    }
}

TEST(SourceSteps, DryingRule) {
  struct Case {
    double h, X, h_new, ratio;
  } cases[] = {{1.0, -0.25, 0.75, 0.75}, {1.0, -2.0, 0.0, 0.0}, {1.0, 0.0, 1.0, 1.0},
               {5e-17, 0.0, 5e-17, 0.5}, {0.0, 0.0, 0.0, 0.0},  {1.0, std::nan(""), 0.0, 0.0}};
  for (const Case& c : cases) {
    double h = c.h, q = 2.0, r = -4.0;
    ss::dryingRule(c.X, h, q, r);
    EXPECT_EQ(h, c.h_new) << c.h << " " << c.X;
    EXPECT_DOUBLE_EQ(q, 2.0 * c.ratio);
    EXPECT_DOUBLE_EQ(r, -4.0 * c.ratio);
  }
}

// Every source term that takes water from a cell takes it at the cell's velocity: a cell that
// loses half its depth keeps its velocity (a sink lowering h alone would double it: 1 mm at
// 1 m/s would leave at 2 m/s). Each runoff and infiltration option, on the water only and, for
// the porosity models, on the whole cell (porosity 0.5), is set to halve the cell in one step
// (the curve-number balance holds a negative rain back and takes no water: the cell stays).
struct SinkCase {
  std::string term;
  double kept;  // the depth the term leaves of 1
  std::function<void(std::vector<double>& h, std::vector<double>& q, std::vector<double>& r)> step;
};

std::vector<SinkCase> sinkCases(double h0, double dt) {
  std::vector<SinkCase> cases;
  const double phi = 0.5, coefficient = 0.3, loss = 0.5 * h0;  // depth to take
  for (const ss::RunoffKind kind : {ss::RunoffKind::fullRainfall, ss::RunoffKind::runoffCoefficient,
                                    ss::RunoffKind::infiltrationCoefficient, ss::RunoffKind::scs}) {
    // the negative rain rate that takes `loss` on the water only, and on the whole cell (over
    // the porosity but under "runoff_coefficient")
    double water_only = -loss / dt, everywhere = -loss * phi / dt, kept = 0.5;
    std::string name;
    switch (kind) {
      case ss::RunoffKind::fullRainfall:
        name = "full_rainfall";
        break;
      case ss::RunoffKind::infiltrationCoefficient:
        name = "infiltration_coefficient";
        break;
      case ss::RunoffKind::runoffCoefficient:
        name = "runoff_coefficient";
        everywhere = water_only;
        break;
      case ss::RunoffKind::scs:
        name = "scs";
        kept = 1.0;
        break;
    }
    cases.push_back({"runoff " + name + " on the water", kept, [=](auto& h, auto& q, auto& r) {
                       if (kind == ss::RunoffKind::scs) {
                         std::vector<double> a = {0.0}, f = {0.0};
                         ss::scsRunoff(1, {water_only}, {1}, dt, {0.01}, {0.1}, a, f, h, q, r);
                       } else {
                         ss::rain(kind, 1, {water_only}, {1}, dt, {coefficient}, h, q, r);
                       }
                     }});
    cases.push_back({"runoff " + name + " on the whole cell", kept, [=](auto& h, auto& q, auto& r) {
                       if (kind == ss::RunoffKind::scs) {
                         std::vector<double> a = {0.0}, f = {0.0};
                         const std::vector<double> porosity = {phi};
                         ss::scsRunoff(1, {everywhere}, {1}, dt, {0.01}, {0.1}, a, f, h, q, r, &porosity);
                       } else {
                         mvPorosityModel::rainEverywhere(kind, 1, {everywhere}, {1}, dt, {coefficient}, {phi}, h, q, r);
                       }
                     }});
  }
  for (const ss::InfiltrationKind kind : {ss::InfiltrationKind::horton, ss::InfiltrationKind::hProportional}) {
    double param = 0.0;
    std::string name;
    switch (kind) {
      case ss::InfiltrationKind::horton:
        name = "horton";
        param = loss / dt;  // a depth rate
        break;
      case ss::InfiltrationKind::hProportional:
        name = "h_proportional";
        param = std::log(2.0) / dt;  // exp(-param dt) = 1/2
        break;
    }
    cases.push_back({"infiltration " + name, 0.5,
                     [=](auto& h, auto& q, auto& r) { ss::infiltration(kind, 1, {param}, dt, h, q, r); }});
  }
  return cases;
}

TEST(SourceSteps, ACellThatLosesHalfItsDepthKeepsItsVelocity) {
  for (const double h0 : {1e-3, 2.0})
    for (const SinkCase& c : sinkCases(h0, 0.7)) {
      SCOPED_TRACE(c.term + ", depth " + std::to_string(h0));
      const double u = 1.0, v = -0.4;
      std::vector<double> h = {h0}, q = {u * h0}, r = {v * h0};
      c.step(h, q, r);
      EXPECT_NEAR(h[0], c.kept * h0, 1e-14 * h0);
      EXPECT_NEAR(q[0] / h[0], u, 1e-12);
      EXPECT_NEAR(r[0] / h[0], v, 1e-12);
    }
  // water added comes at rest: the discharges stay, the velocity drops
  double h = 1e-3, q = 1e-3, r = 0.0;
  ss::changeWater(1e-3, h, q, r);
  EXPECT_EQ(h, 2e-3);
  EXPECT_EQ(q, 1e-3);
}

// Rain on a closed flat box: the volume grows by area x rate x time, wet or dry; the
// coefficients take their share; negative rain takes water in full and never below 0.
TEST(SourceSteps, RainVolumeBalance) {
  const std::uint64_t n = 4;
  const std::vector<double> area = {1.0, 2.0, 0.5, 3.0};
  const std::vector<std::uint64_t> code = {1, 2, 1, 2};
  const std::vector<double> rates = {2e-5, 1e-5};
  const std::vector<double> coeff = {0.25, 0.5, 0.0, 1.0};
  const double dt = 0.7;
  const int steps = 1000;
  for (ss::RunoffKind kind :
       {ss::RunoffKind::fullRainfall, ss::RunoffKind::runoffCoefficient, ss::RunoffKind::infiltrationCoefficient}) {
    std::vector<double> h = {0.0, 0.1, 0.2, 0.0}, q = {0, 0.1, 0.1, 0}, r(n, 0.0);
    const std::vector<double> h0 = h;
    for (int s = 0; s < steps; ++s) ss::rain(kind, n, rates, code, dt, coeff, h, q, r);
    for (std::uint64_t c = 0; c < n; ++c) {
      double share = 1.0;
      if (kind == ss::RunoffKind::runoffCoefficient) share = coeff[c];
      if (kind == ss::RunoffKind::infiltrationCoefficient) share = 1.0 - coeff[c];
      EXPECT_NEAR((h[c] - h0[c]) * area[c], area[c] * rates[code[c] - 1] * share * dt * steps, 1e-13) << c;
    }
    EXPECT_EQ(q[1], 0.1);  // added water keeps the discharge
  }
  // negative rain: full loss, clipped at zero, velocity kept
  std::vector<double> h = {0.01, 1.0}, q = {0.02, 1.0}, r = {0.0, -1.0};
  ss::rain(ss::RunoffKind::runoffCoefficient, 2, {-0.02}, {1, 1}, 1.0, {0.0, 0.0}, h, q, r);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_EQ(q[0], 0.0);
  EXPECT_DOUBLE_EQ(h[1], 0.98);
  EXPECT_DOUBLE_EQ(q[1] / h[1], 1.0);
  EXPECT_DOUBLE_EQ(r[1] / h[1], -1.0);
  // a station code beyond the stations gives no rain
  std::vector<double> h2 = {1.0}, q2 = {0.0}, r2 = {0.0};
  ss::rain(ss::RunoffKind::fullRainfall, 1, {1.0}, {2}, 1.0, {}, h2, q2, r2);
  EXPECT_EQ(h2[0], 1.0);
}

// "horton" takes a constant depth rate until the cell is empty; "h_proportional" follows
// h0 exp(-k t) exactly, whatever the step.
TEST(SourceSteps, InfiltrationLaws) {
  std::vector<double> h = {1.0, 0.05}, q = {0.5, 0.1}, r = {0.0, 0.0};
  const std::vector<double> f = {1e-3, 1e-3};
  for (int s = 0; s < 100; ++s) ss::infiltration(ss::InfiltrationKind::horton, 2, f, 2.0, h, q, r);
  EXPECT_NEAR(h[0], 0.8, 1e-14);
  EXPECT_NEAR(q[0] / h[0], 0.5, 1e-14);
  EXPECT_EQ(h[1], 0.0);
  EXPECT_EQ(q[1], 0.0);
  for (double dt : {0.1, 3.0, 1000.0}) {
    std::vector<double> hp = {2.0, 0.0}, qp = {1.0, 0.0}, rp = {-2.0, 0.0};
    const std::vector<double> k = {1e-3, 1e-3};
    const int steps = static_cast<int>(1000.0 / dt);
    for (int s = 0; s < steps; ++s) ss::infiltration(ss::InfiltrationKind::hProportional, 2, k, dt, hp, qp, rp);
    EXPECT_NEAR(hp[0], 2.0 * std::exp(-1e-3 * dt * steps), 1e-13) << dt;
    EXPECT_NEAR(qp[0] / hp[0], 0.5, 1e-13);
    EXPECT_NEAR(rp[0] / hp[0], -1.0, 1e-13);
    EXPECT_EQ(hp[1], 0.0);
  }
  std::vector<double> hz = {0.3}, qz = {0.3}, rz = {0.0};
  ss::infiltration(ss::InfiltrationKind::hProportional, 1, {0.0}, 5.0, hz, qz, rz);
  EXPECT_EQ(hz[0], 0.3);
  EXPECT_EQ(qz[0], 0.3);
}

// Still water under a steady wind (W, 0) gains the Smith and Banke stress: drag
// (0.63 + 0.066 W) 1e-3 of the wind speed, air density 1.2, water density 1000.
TEST(SourceSteps, WindStressOnStillWater) {
  const double W = 20.0, dt = 2.0;
  std::vector<double> h = {1.0, 1e-17, 0.05}, q = {0, 0.3, 0}, r = {0, 0.1, 0};
  ss::windSmithBanke(3, 0.1, dt, {1, 1, 1}, {W}, {0.0}, h, q, r);
  const double expected = (0.63 + 0.066 * W) * 1e-3 * 1.2 * W * W / 1000 * dt;
  EXPECT_DOUBLE_EQ(q[0], expected);
  EXPECT_EQ(r[0], 0.0);
  EXPECT_EQ(q[1], 0.3);  // at or below 1e-16: untouched
  EXPECT_EQ(r[1], 0.1);
  EXPECT_DOUBLE_EQ(q[2], expected * 0.5);  // ramp h / h_min below h_min
}

// With h_min 0 every wet cell gets the full stress.
TEST(SourceSteps, WindActsWithZeroHmin) {
  std::vector<double> h = {0.5, 1e-3}, q = {0, 0}, r = {0, 0};
  ss::windSmithBanke(2, 0.0, 1.0, {1, 1}, {0.0}, {-10.0}, h, q, r);
  const double expected = -(0.63 + 0.66) * 1e-3 * 1.2 * 100 / 1000;
  EXPECT_DOUBLE_EQ(r[0], expected);
  EXPECT_DOUBLE_EQ(r[1], expected);
  EXPECT_EQ(q[0], 0.0);
}

// Water moving with the wind feels nothing; water faster than the wind is slowed; a cell
// without a station is left alone.
TEST(SourceSteps, WindActsOnRelativeVelocity) {
  std::vector<double> h = {2.0, 2.0, 2.0}, q = {10.0, 30.0, 30.0}, r = {4.0, 0.0, 0.0};
  ss::windSmithBanke(3, 0.0, 1.0, {1, 1, 2}, {5.0}, {2.0}, h, q, r);
  EXPECT_EQ(q[0], 10.0);
  EXPECT_EQ(r[0], 4.0);
  EXPECT_LT(q[1], 30.0);
  EXPECT_GT(r[1], 0.0);
  EXPECT_EQ(q[2], 30.0);
}

TEST(SourceSteps, SingularHeadLoss) {
  const double pi = std::acos(-1.0);
  // along x only (coeff 2 = 0), direction 0: q decays by exp(-k m / h dt), r is kept
  std::vector<double> h = {2.0, 2.0, 0.5, 1e-16}, q = {1.0, 1.0, 1.0, 1.0}, r = {0.0, 0.0, 0.0, 1.0};
  std::vector<double> thr = {0.0, 0.0, 0.5, 0.0}, c1 = {0.3, 0.3, 0.3, 0.3}, c2 = {0.0, 0.0, 0.0, 0.0};
  std::vector<double> alpha = {0.0, pi / 2, 0.0, 0.0};
  ss::singularHeadLoss(4, 0.0, 2.0, thr, c1, c2, alpha, h, q, r);
  EXPECT_DOUBLE_EQ(q[0], std::exp(-0.3 * 1.0 / 2.0 * 2.0));
  EXPECT_EQ(r[0], 0.0);
  EXPECT_NEAR(q[1], 1.0, 1e-15);  // direction 90: x is across, coefficient 0
  EXPECT_NEAR(q[2], 1.0, 1e-15);  // depth at the threshold: no loss
  EXPECT_EQ(q[3], 0.0);           // dry
  EXPECT_EQ(r[3], 0.0);
  std::vector<double> hs = {1.0}, qs = {0.0}, rs = {0.0};
  ss::singularHeadLoss(1, 0.0, 1.0, {0.0}, {5.0}, {5.0}, {0.3}, hs, qs, rs);
  EXPECT_EQ(qs[0], 0.0);
  EXPECT_EQ(rs[0], 0.0);
}

// Curve-number runoff under steady rain p: after the initial abstraction I_a is filled, the
// depth gathered is the curve-number runoff (P - I_a)^2 / (P - I_a + S) of the rain P = p t.
TEST(SourceSteps, ScsRunoffFollowsCurveNumberLaw) {
  const double p = 1e-5, I_a = 0.005, S = 0.05, dt = 7.0;
  std::vector<double> h = {0.0}, q = {0.0}, r = {0.0}, abstraction = {0.0}, retention = {0.0};
  for (int step = 1; step <= 2000; ++step) {
    ss::scsRunoff(1, {p}, {1}, dt, {I_a}, {S}, abstraction, retention, h, q, r);
    const double P = p * dt * step;
    const double expected = P <= I_a ? 0.0 : (P - I_a) * (P - I_a) / (P - I_a + S);
    ASSERT_NEAR(h[0], expected, 1e-12) << step;
  }
  EXPECT_EQ(abstraction[0], I_a);
  // rain stops: nothing more runs off, nothing is taken back
  const double h_end = h[0];
  ss::scsRunoff(1, {0.0}, {1}, dt, {I_a}, {S}, abstraction, retention, h, q, r);
  EXPECT_NEAR(h[0], h_end, 1e-15);
}

// The curve-number state rebuilt from a station's rain over [from, to] is the state a run
// stepping through that rain reaches: here rain that rises, turns negative (the filled
// abstraction dries out) and rises again, from inside a stretch of the series to inside another,
// against steps of 0.01 s at the middle rate.
TEST(SourceSteps, ScsStateRebuiltFromRainIsTheSteppedState) {
  const std::vector<double> times = {0, 100, 200, 300}, rates = {0, 2e-4, -1e-4, 3e-4};
  const double from = 50, to = 280, dt = 0.01, I_a = 0.005, S = 0.02;
  std::vector<double> h = {0.0}, q = {0.0}, r = {0.0}, a_step = {0.0}, f_step = {0.0};
  auto rate = [&](double t) {
    std::size_t i = 1;
    while (times[i] < t) ++i;
    return rates[i - 1] + (rates[i] - rates[i - 1]) * (t - times[i - 1]) / (times[i] - times[i - 1]);
  };
  for (long k = 0; k < std::lround((to - from) / dt); ++k)
    ss::scsRunoff(1, {rate(from + (k + 0.5) * dt)}, {1}, dt, {I_a}, {S}, a_step, f_step, h, q, r);
  std::vector<std::vector<double>> depths(1);
  ss::rainDepthsBySign(times, rates, from, to, depths[0]);
  EXPECT_EQ(depths[0].size(), 3u);  // rain, drying, rain
  std::vector<double> a = {0.0}, f = {0.0};
  ss::scsStateAfterRain(1, depths, {1}, {I_a}, {S}, a, f);
  EXPECT_NEAR(a[0], a_step[0], 1e-9);
  EXPECT_NEAR(f[0], f_step[0], 1e-9);
  EXPECT_GT(f[0], 1e-3);
  // nothing over an empty span
  ss::rainDepthsBySign(times, rates, to, to, depths[0]);
  EXPECT_TRUE(depths[0].empty());
}
