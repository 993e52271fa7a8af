#ifndef GRID_TABLES_H
#define GRID_TABLES_H

// A flow model whose frame tables are those of a SwesGrid, for the test models that drive the
// shared time loop on small grids without a simulation folder.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/common/mvTermFriction.h"
#include "murvSolver/models/common/mvTermHeadLoss.h"
#include "murvSolver/models/common/mvTermInfiltration.h"
#include "murvSolver/models/common/mvTermRunoff.h"
#include "murvSolver/models/common/mvTermWind.h"

// The run parameters the test models start from, as the set-up of a run leaves them; a model's
// test class changes what it needs otherwise.
struct GridRunParameters {
  double h_min = 1e-4;
  double cfl_max = 0.9;
  double dt_max = 1e9;
  double dt_map = -1.0;  // no map times
  double t_max = 1e300;
  double fr_max = 1e300;
  double v_max = 1e300;
  std::int64_t n_it_div_max = 10;
};

template <class Model>
class GridTables : public Model {
 public:
  // The tables and state that the tests of every model set and read.
  using Model::addSourceTerm;
  using Model::cell_area;
  using Model::cell_nb;
  using Model::cell_xg;
  using Model::cell_zb;
  using Model::conserved;
  using Model::dt;
  using Model::edge_bnd_F1;
  using Model::edge_int_F1;
  using Model::edge_int_nb;
  using Model::edge_int_xm;
  using Model::h;
  using Model::numerics;
  using Model::q;
  using Model::r;
  using Model::run;
  using Model::source_terms;
  using Model::storedVolume;
  using Model::t;
  using Model::tally;
  using Model::tally_source_volumes;
  using typename Model::NumScheme;

  // A constant condition of the given type and value on boundary edge e.
  void setBoundary(std::uint64_t e, mvBcKind kind, double value) {
    conditions.push_back(std::make_unique<mvBoundaryConditionTimeSeries>(mvBcKindName(kind)));
    conditions.back()->initialise({0.0}, {value});
    conditions.back()->computeValBC(0.0);
    this->edge_bnd_bc[e] = conditions.back().get();
    this->edge_bnd_bc_kind[e] = kind;
  }

  // Source terms as their set-up leaves them, each added after those set before (set them in
  // the order of the step: friction, head loss, rain, infiltration, wind).
  // Friction of one law with the same coefficients and direction (radians) in every cell.
  void setFriction(mvSourceSteps::FrictionLaw law, double coeff_1, double coeff_2, double alpha) {
    auto term = std::make_unique<mvTermFriction>();
    term->setUniform(this->cell_nb, law, coeff_1, coeff_2, alpha);
    this->addSourceTerm(std::move(term));
  }
  // Singular head loss with the same threshold, coefficients and direction (radians) in every cell.
  void setHeadLoss(double h_threshold, double coeff_1, double coeff_2, double alpha) {
    auto term = std::make_unique<mvTermHeadLoss>();
    term->h_threshold.assign(this->cell_nb, h_threshold);
    term->coeff_1.assign(this->cell_nb, coeff_1);
    term->coeff_2.assign(this->cell_nb, coeff_2);
    term->alpha.assign(this->cell_nb, alpha);
    this->addSourceTerm(std::move(term));
  }
  // Rain of the option `kind` ("scs" with the same I_a and S in every cell, `param`: the
  // coefficient of every cell), one station per rate; `code` gives each cell's station (from 1).
  void setRain(const std::vector<double>& rates, const std::vector<std::uint64_t>& code,
               mvSourceSteps::RunoffKind kind = mvSourceSteps::RunoffKind::fullRainfall, double param = 1.0,
               double I_a = 0.0, double S = 0.0) {
    auto term = std::make_unique<mvTermRunoff>();
    term->kind = kind;
    term->runoff_param.assign(this->cell_nb, param);
    term->scs_I_a.assign(this->cell_nb, I_a);
    term->scs_S.assign(this->cell_nb, S);
    term->scs_abstraction.assign(this->cell_nb, 0.0);
    term->scs_retention.assign(this->cell_nb, 0.0);
    this->precipitation_time = {0.0};
    this->precipitation_rate.clear();
    for (double rate : rates) this->precipitation_rate.push_back({rate});
    this->precipitation_station_code = code;
    this->addSourceTerm(std::move(term));
  }
  void setInfiltration(mvSourceSteps::InfiltrationKind kind, double param) {
    auto term = std::make_unique<mvTermInfiltration>();
    term->kind = kind;
    term->param.assign(this->cell_nb, param);
    this->addSourceTerm(std::move(term));
  }
  // One wind station for every cell, blowing at (wind_x, wind_y) m/s at all times.
  void setWind(double wind_x, double wind_y) {
    this->run.model_wind = "smithbanke";
    this->wind_time = {0.0};
    this->wind_velocity_x = {{wind_x}};
    this->wind_velocity_y = {{wind_y}};
    this->wind_station_code.assign(this->cell_nb, 1);
    this->addSourceTerm(std::make_unique<mvTermWind>());
  }

  // One step of the shared time loop, and t moved on by it; a failed step (a model that fails
  // a step rather than stopping the run) ends runUntil().
  void step() {
    if (!prepared) {
      beforeFirstStep();
      this->source_model.rain_area = this->rainArea();
      this->computeEdgeFactors();
      this->sizeWorkVectors();
      prepared = true;
    }
    if (this->advance()) failed = true;
    this->t += this->dt;
  }
  void runUntil(double t_end) {
    this->run.t_max = t_end;
    while (this->t < t_end && !failed) step();
  }
  bool failed = false;

 protected:
  // The grid's tables, the run parameters, first-order Godunov over a discontinuous bottom, and
  // every boundary edge a wall (a zero unit discharge; open ones with setBoundary).
  explicit GridTables(const SwesGrid& g, const GridRunParameters& start = GridRunParameters()) {
    this->cell_nb = g.cell_nb;
    this->edge_bnd_nb = g.edge_bnd_nb;
    this->edge_int_nb = g.edge_int_nb;
    this->cell_area = g.cell_area;
    this->cell_xg = g.cell_xg;
    this->cell_yg = g.cell_yg;
    this->cell_zb = g.cell_zb;
    this->edge_bnd_cell = g.edge_bnd_cell;
    this->edge_bnd_length = g.edge_bnd_length;
    this->edge_bnd_norm_x = g.edge_bnd_norm_x;
    this->edge_bnd_norm_y = g.edge_bnd_norm_y;
    this->edge_bnd_xm = g.edge_bnd_xm;
    this->edge_bnd_ym = g.edge_bnd_ym;
    this->edge_int_cell_l = g.edge_int_cell_l;
    this->edge_int_cell_r = g.edge_int_cell_r;
    this->edge_int_length = g.edge_int_length;
    this->edge_int_norm_x = g.edge_int_norm_x;
    this->edge_int_norm_y = g.edge_int_norm_y;
    this->edge_int_xm = g.edge_int_xm;
    this->edge_int_ym = g.edge_int_ym;
    this->setCellEdgeLists();
    this->run.h_min = start.h_min;
    this->run.cfl_max = start.cfl_max;
    this->run.dt_max = start.dt_max;
    this->dt_map = start.dt_map;
    this->run.t_max = start.t_max;
    this->run.fr_max = start.fr_max;
    this->run.v_max = start.v_max;
    this->run.n_it_div_max = start.n_it_div_max;
    this->numerics.topo_discontinuous = true;
    this->numerics.scheme = Model::NumScheme::godunov;
    this->edge_bnd_bc.resize(this->edge_bnd_nb);
    this->edge_bnd_bc_kind.assign(this->edge_bnd_nb, bcQ);
    for (std::uint64_t e = 0; e < this->edge_bnd_nb; ++e) setBoundary(e, bcQ, 0.0);
  }

  // what the set-up of a model leaves before its first step, where the grid has to stand in
  virtual void beforeFirstStep() {}

 private:
  std::vector<std::unique_ptr<mvBoundaryConditionTimeSeries>> conditions;
  bool prepared = false;
};

#endif
