// Where part of the mesh is dry, a step computes only the cells that hold water, their
// neighbours and the boundary cells, and the edges with a cell that holds water: run against the
// same model stepping over the whole mesh, every cell's state, every edge's fluxes and every
// step are the same to the bit, through spreading fronts and films, inflow into a dry mesh, rain
// on dry cells, a state a hot start brings (films, -0, a discharge without water), both
// divergence corrections, water over most of the mesh, wet cells scattered among dry ones and
// edges in the order the converter gives (rows the balance takes in runs); and a closed basin
// keeps its water to round-off. MUSCL-EVR, whose slopes reach a ring further, likewise, and over
// bottoms that differ by round-off, which leave a dry cell a slope of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ddp/ddpGridModel.h"
#include "dip/dipGridModel.h"
#include "layer/gridModel.h"
#include "layer/gridTables.h"
#include "liswes/liswesGridModel.h"
#include "murvSolver/models/liswes/mvLiswes.h"
#include "sp/spGridModel.h"

namespace {

namespace ss = mvSourceSteps;

// The depth-dependent porosity model with tables of two levels from each cell's bottom.
class DdpModel : public DdpGrid<mvDdp> {
 public:
  explicit DdpModel(const SwesGrid& g)
      : DdpGrid<mvDdp>(
            g,
            [&g](std::uint64_t c) {
              const double z = g.cell_zb[c];
              return DdpProfile{{z, z + 0.5}, {0.6, 0.9}};
            },
            [&g](std::uint64_t L, std::uint64_t R) {
              const double z = std::max(g.cell_zb[L], g.cell_zb[R]);
              return DdpProfile{{z, z + 0.5}, {0.5, 0.8}};
            }) {}
  // the storage of depth h (a depth of 0 or below, -0 too, stored as it is)
  void setDepth(std::uint64_t c, double depth) {
    theta[c] = depth > 0.0 ? this->thetaWOfZ(c, this->cell_zb[c] + depth) : depth;
  }
  double volume() const { return storage(); }
};

// A model that steps over the parts of the mesh that hold water (skip) or over the whole mesh.
template <class Base>
class Parts : public Base {
 public:
  Parts(const SwesGrid& g, bool skip) : Base(g) { this->skip_dry_parts = skip; }
  using Base::active;
  using Base::chooseActiveParts;
  using Base::edge_int_F2;
  using Base::edge_int_F3;
  using Base::edge_int_S2_L;
  using Base::edge_int_S2_R;
  using Base::precipitation_rate;
  using Base::precipitation_time;
  using Base::setFriction;
  using Base::tally;
  using typename Base::DivCorr;
  using typename Base::NumScheme;
  // the state of cell k from a depth, discharges
  void setState(std::uint64_t k, double depth, double qk, double rk) {
    if constexpr (std::is_base_of_v<mvDdp, Base>) {
      this->setDepth(k, depth);
    } else {
      this->h[k] = depth;
    }
    this->q[k] = qk;
    this->r[k] = rk;
  }
  const std::vector<double>& water() const { return *this->conserved; }
  // steps taken over parts of the mesh
  int partial_steps = 0;
  void stepAndCount() {
    this->step();
    if (this->active.sparse) ++partial_steps;
  }

 protected:
  void beforeFirstStep() override {
    Base::beforeFirstStep();
    // (the slopes' weights first, as the model's set-up has them)
    this->computeEdgeFactors();
    this->sizeWorkVectors();
    this->allowActiveParts();
  }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// What a case gives the two models: the grid, then the state and options set on each, and what
// happens before step k (k from 0).
struct Case {
  std::string name;
  bool triangles;
  std::function<double(double, double)> bottom;
  int steps;
  std::function<void(double x, double y, double& h, double& q, double& r)> state;
  bool friction;
  int div_corr;                                   // 0 none, 1 limit_flux, 2 limit_timestep
  std::function<void(std::uint64_t)> boundaries;  // given the boundary edge count; null: walls
  double h_min = -1.0;                            // the grid's own where negative
  bool converter_order = false;                   // the internal edges in the order the converter gives
};

// Runs a case with both models and compares them after every step.
template <class Base>
void runCase(const Case& c, bool muscl = false, const std::function<void(Parts<Base>&, int)>& before_step = nullptr) {
  SCOPED_TRACE(c.name + (muscl ? ", MUSCL-EVR" : ""));
  SwesGrid g = SwesGrid::make(48, 24, 48.0, 24.0, c.triangles, c.bottom);
  if (c.converter_order) g = inConverterOrder(g);
  Parts<Base> parts(g, true), whole(g, false);
  for (Parts<Base>* m : {&parts, &whole}) {
    for (std::uint64_t k = 0; k < g.cell_nb; ++k) {
      double h, q, r;
      c.state(g.cell_xg[k], g.cell_yg[k], h, q, r);
      m->setState(k, h, q, r);
    }
    if (muscl) m->numerics.scheme = Parts<Base>::NumScheme::musclEvr;
    if (c.h_min >= 0.0) m->run.h_min = c.h_min;
    if (c.friction) m->setFriction(ss::FrictionLaw::manning, 0.03, 0.03, 0.0);
    if (c.div_corr == 1) m->numerics.div_corr = Parts<Base>::DivCorr::limitFlux;
    if (c.div_corr == 2) m->numerics.div_corr = Parts<Base>::DivCorr::limitTimeStep;
    if (c.boundaries) {
      // the west edges let water in
      for (std::uint64_t e = 0; e < g.edge_bnd_nb; ++e)
        if (g.edge_bnd_side[e] == 0) m->setBoundary(e, bcQ, 0.4);
    }
  }
  const double v0 = parts.volume();
  for (int k = 0; k < c.steps; ++k) {
    if (before_step) {
      before_step(parts, k);
      before_step(whole, k);
    }
    parts.stepAndCount();
    whole.stepAndCount();
    ASSERT_FALSE(parts.failed || whole.failed);
    ASSERT_EQ(parts.dt, whole.dt) << "step " << k;
    ASSERT_TRUE(sameBits(parts.water(), whole.water())) << "step " << k;
    ASSERT_TRUE(sameBits(parts.q, whole.q)) << "step " << k;
    ASSERT_TRUE(sameBits(parts.r, whole.r)) << "step " << k;
    for (auto v : {&Parts<Base>::edge_int_F1, &Parts<Base>::edge_int_F2, &Parts<Base>::edge_int_F3,
                   &Parts<Base>::edge_int_S2_L, &Parts<Base>::edge_int_S2_R, &Parts<Base>::edge_bnd_F1})
      ASSERT_TRUE(sameBits(parts.*v, whole.*v)) << "step " << k;
  }
  EXPECT_GT(parts.partial_steps, c.steps / 4);
  EXPECT_EQ(whole.partial_steps, 0);
  // a closed basin without rain keeps its water, and what the clipping of negative depths made
  if (!c.boundaries && !before_step) {
    EXPECT_NEAR(parts.volume(), v0 + parts.tally.clipped_volume, 1e-12 * v0);
  }
}

double flat(double, double) { return 0.0; }
double slope(double x, double y) { return 0.05 * x + 0.01 * y; }

// a column of 1 m in the corner of the low end, the rest dry
void column(double x, double y, double& h, double& q, double& r) {
  h = x < 4.0 && y < 4.0 ? 1.0 : 0.0;
  q = r = 0.0;
}

// what a hot start may bring: a pool, films below h_min around it, a -0 depth, a discharge
// with no water, a depth of 1e-20, a negative depth
void restart(double x, double y, double& h, double& q, double& r) {
  const int i = static_cast<int>(x), j = static_cast<int>(y);
  h = q = r = 0.0;
  if (i < 3 && j < 3) h = 0.6;
  if (i == 3 && j < 4) h = 5e-5;
  if (i == 10 && j == 5) h = -0.0;
  if (i == 15 && j == 8) q = 0.01;
  if (i == 18 && j == 2) h = 1e-20;
  if (i == 20 && j == 10) h = -1e-6;
}

void dry(double, double, double& h, double& q, double& r) { h = q = r = 0.0; }

// water over most of the mesh (nearly two thirds of it, beyond half and within nine tenths)
void mostlyWet(double x, double, double& h, double& q, double& r) {
  h = x < 30.0 ? 0.8 : 0.0;
  q = r = 0.0;
}

// wet cells scattered among dry ones over the west third, one in seven, running west
void scattered(double x, double y, double& h, double& q, double& r) {
  const bool wet = x < 16.0 && (static_cast<int>(x) + 3 * static_cast<int>(y)) % 7 == 0;
  h = wet ? 0.5 : 0.0;
  q = wet ? -0.1 : 0.0;
  r = 0.0;
}

std::vector<Case> cases() {
  const auto inflow = [](std::uint64_t) {};
  return {
      {"column over a slope, friction", false, slope, 150, column, true, 0, nullptr},
      {"column over a slope, triangles", true, slope, 120, column, false, 0, nullptr},
      {"column on a flat bed, limit_flux", false, flat, 120, column, false, 1, nullptr},
      {"hot start with films, limit_flux", false, slope, 120, restart, true, 1, nullptr},
      {"column over a slope, limit_timestep", false, slope, 120, column, false, 2, nullptr},
      {"hot start with films", false, slope, 120, restart, true, 0, nullptr},
      {"inflow into a dry mesh", false, slope, 150, dry, true, 0, inflow},
      {"inflow into a dry mesh, triangles", true, flat, 120, dry, false, 0, inflow},
      {"water over most of the mesh, edges in rows", false, slope, 120, mostlyWet, true, 0, nullptr, -1.0, true},
      {"column on a flat bed, edges in rows, limit_flux", false, flat, 120, column, false, 1, nullptr, -1.0, true},
      {"scattered wet cells, edges in rows", false, flat, 40, scattered, false, 0, nullptr, -1.0, true},
  };
}

// a level bottom but for round-off in a patch away from the west boundary
double roundOff(double x, double y) {
  return 2.0 + (x > 30.0 && x < 33.0 && y < 12.0 ? 1e-14 * ((static_cast<int>(x) + 2 * static_cast<int>(y)) % 3) : 0.0);
}

// the cases of MUSCL-EVR: fronts over a slope and a flat bed, films, inflow, and water beside dry
// cells whose bottoms differ by round-off (which keep slopes of their own), with no h_min to hide
// what the slopes of dry cells rebuild
std::vector<Case> musclCases() {
  const auto inflow = [](std::uint64_t) {};
  return {
      {"column over a slope, friction", false, slope, 80, column, true, 0, nullptr},
      {"column on a flat bed, triangles, limit_flux", true, flat, 60, column, false, 1, nullptr, 0.0},
      {"hot start with films, limit_timestep", false, slope, 60, restart, false, 2, nullptr},
      {"inflow into a dry mesh", false, slope, 80, dry, true, 0, inflow},
      {"inflow, dry cells on round-off bottoms", false, roundOff, 40, dry, false, 0, inflow, 0.0},
      {"water over most of the mesh, edges in rows", false, slope, 60, mostlyWet, false, 0, nullptr, -1.0, true},
  };
}

}  // namespace

TEST(DryParts, ShallowWaterStepsOverTheWetPartsAsOverTheWholeMesh) {
  for (const Case& c : cases()) runCase<GridModel>(c);
}

TEST(DryParts, LocalInertiaStepsOverTheWetPartsAsOverTheWholeMesh) {
  for (const Case& c : cases()) runCase<LiswesGridModel>(c);
}

TEST(DryParts, SinglePorosityStepsOverTheWetPartsAsOverTheWholeMesh) {
  for (const Case& c : cases()) runCase<SpGridModel>(c);
}

TEST(DryParts, DualIntegralPorosityStepsOverTheWetPartsAsOverTheWholeMesh) {
  for (const Case& c : cases()) runCase<DipGridModel>(c);
}

TEST(DryParts, DepthDependentPorosityStepsOverTheWetPartsAsOverTheWholeMesh) {
  for (const Case& c : cases()) runCase<DdpModel>(c);
}

// Rain on a few dry cells away from the water, which starts after a few steps and stops again.
TEST(DryParts, RainOnDryCellsIsTakenUpAtTheNextStep) {
  const Case c{"rain on dry cells", false, slope, 120, column, true, 0, nullptr};
  std::vector<std::uint64_t> code;
  const SwesGrid g = SwesGrid::make(48, 24, 48.0, 24.0, false, slope);
  for (std::uint64_t k = 0; k < g.cell_nb; ++k)
    code.push_back(g.cell_xg[k] > 15.0 && g.cell_xg[k] < 18.0 && g.cell_yg[k] > 6.0 ? 2 : 1);
  runCase<GridModel>(c, false, [&code](Parts<GridModel>& m, int k) {
    if (k != 0) return;
    m.setRain({0.0, 0.0}, code);
    m.precipitation_time = {0.0, 1.0, 3.0, 1e9};
    m.precipitation_rate = {{0.0, 0.0, 0.0, 0.0}, {0.0, 2e-3, 0.0, 0.0}};
  });
}

TEST(DryParts, MusclEvrStepsOverTheWetPartsAsOverTheWholeMesh) {
  for (const Case& c : musclCases()) {
    runCase<GridModel>(c, true);
    runCase<LiswesGridModel>(c, true);
    runCase<SpGridModel>(c, true);
    runCase<DipGridModel>(c, true);
  }
}

// The parts a step takes, against their definition: the edges with a cell that holds anything
// (with MUSCL-EVR, a cell that holds anything, its neighbours and the tilted cells), their cells
// and the boundary cells. On grids whose edges are in rows (long rows that cross many words of
// the bitmaps, and short ones) and in any order, with water in scattered cells, in a patch, and
// as bits alone (-0, a discharge without water).
TEST(DryParts, TheStepsPartsAreTheEdgesBesideTheWaterAndTheirCells) {
  struct Grid {
    const char* name;
    int nx, ny;
    bool triangles, rows;
  };
  const Grid grids[] = {{"rows of 150 cells", 150, 6, false, true},
                        {"rows of 7 cells", 7, 90, false, true},
                        {"squares in any order", 48, 24, false, false},
                        {"triangles", 30, 12, true, false}};
  for (const Grid& gd : grids) {
    SwesGrid g = SwesGrid::make(gd.nx, gd.ny, gd.nx, gd.ny, gd.triangles, flat);
    if (gd.rows) g = inConverterOrder(g);
    for (const bool muscl : {false, true}) {
      SCOPED_TRACE(std::string(gd.name) + (muscl ? ", MUSCL-EVR" : ""));
      Parts<GridModel> m(g, true);
      if (muscl) m.numerics.scheme = Parts<GridModel>::NumScheme::musclEvr;
      m.step();  // (dry: sets the parts up)
      std::mt19937 random(66);
      for (int pattern = 0; pattern < 12; ++pattern) {
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        // (a few cells, which are taken one by one on a grid in rows too, up to a sixth of them)
        const double shares[] = {0.005, 0.03, 0.08, 0.16}, muscl_shares[] = {0.005, 0.01, 0.02, 0.04};
        const double share = muscl ? muscl_shares[pattern % 4] : shares[pattern % 4];
        for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
          // scattered cells, or a band across the middle
          const bool wet = pattern < 8 ? std::uniform_real_distribution<double>(0.0, 1.0)(random) < share
                                       : std::abs(g.cell_xg[c] - 0.5 * gd.nx) < 0.04 * gd.nx * (pattern - 7);
          const int kind = static_cast<int>(random() % 3);
          m.setState(c, wet && kind == 0 ? 0.5 : (wet && kind == 1 ? -0.0 : 0.0), wet && kind == 2 ? 0.1 : 0.0, 0.0);
        }
        m.chooseActiveParts();
        std::vector<bool> from(g.cell_nb);
        for (std::uint64_t c = 0; c < g.cell_nb; ++c) {
          double v[] = {m.water()[c], m.q[c], m.r[c]};
          std::uint64_t bits[3];
          std::memcpy(bits, v, sizeof bits);
          from[c] = (bits[0] | bits[1] | bits[2]) != 0;
        }
        if (muscl) {
          std::vector<bool> reach = from;
          for (std::uint64_t e = 0; e < g.edge_int_nb; ++e)
            if (from[g.edge_int_cell_l[e]] || from[g.edge_int_cell_r[e]])
              reach[g.edge_int_cell_l[e]] = reach[g.edge_int_cell_r[e]] = true;
          for (const mvIndex c : m.active.tilted) reach[c] = true;
          from = reach;
        }
        std::set<std::uint64_t> edges, cells(g.edge_bnd_cell.begin(), g.edge_bnd_cell.end());
        for (std::uint64_t c = 0; c < g.cell_nb; ++c)
          if (from[c]) cells.insert(c);
        for (std::uint64_t e = 0; e < g.edge_int_nb; ++e)
          if (from[g.edge_int_cell_l[e]] || from[g.edge_int_cell_r[e]]) {
            edges.insert(e);
            cells.insert(g.edge_int_cell_l[e]);
            cells.insert(g.edge_int_cell_r[e]);
          }
        if (10 * cells.size() > 9 * g.cell_nb) {
          // the whole mesh, looked at again at once
          EXPECT_FALSE(m.active.sparse);
          m.active.dense_steps = 0;
          continue;
        }
        ASSERT_TRUE(m.active.sparse);
        const auto taken = [](const std::vector<mvFiniteVolume::Run>& runs) {
          std::set<std::uint64_t> out;
          for (const mvFiniteVolume::Run& run : runs)
            for (std::uint64_t i = run.begin; i < run.end; ++i) out.insert(i);
          return out;
        };
        EXPECT_EQ(taken(m.active.edges), edges);
        EXPECT_EQ(taken(m.active.cells), cells);
      }
    }
  }
}
