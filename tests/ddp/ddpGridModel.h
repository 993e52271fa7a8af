#ifndef DDP_GRID_MODEL_H
#define DDP_GRID_MODEL_H

// The depth-dependent porosity model on the flat tables of a SwesGrid, without a simulation
// folder: a test gives every cell and edge its level table and every cell its water level,
// then drives the shared time loop step by step, as a run does between its stores.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "layer/gridTables.h"
#include "layer/swesGrid.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/ddp/mvDdp.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

// A table as levels and layer porosities.
struct DdpProfile {
  std::vector<double> z, phi;
};

// (Model: the model or a variant of it)
template <class Model>
class DdpGrid : public GridTables<Model> {
 protected:
  using Model::boussinesq_coefficient;
  using Model::cell_nb;
  using Model::cell_xg;
  using Model::ddp_chi_phi_max;
  using Model::ddp_chi_theta_max;
  using Model::dissipation;
  using Model::dissipation_active;
  using Model::edge_bnd_cell;
  using Model::edge_bnd_length;
  using Model::edge_bnd_nb;
  using Model::edge_int_cell_l;
  using Model::edge_int_cell_r;
  using Model::edge_int_nb;
  using Model::h_min_ddp;
  using Model::tab_g_bnd;
  using Model::tab_g_int;
  using Model::tab_w;
  using Model::theta_min_g_int;

 public:
  using Model::cell_area;
  using Model::edge_bnd_F1;
  using Model::h_old;
  using Model::q;
  using Model::r;
  using Model::theta;

  // Every boundary edge is a wall (a zero discharge); a cell's table comes from `cell`, an
  // internal edge's from `edge` (given its two cells), a boundary edge's is its cell's.
  DdpGrid(const SwesGrid& g, const std::function<DdpProfile(std::uint64_t)>& cell,
          const std::function<DdpProfile(std::uint64_t, std::uint64_t)>& edge)
      : GridTables<Model>(g, runParameters()) {
    for (std::uint64_t c = 0; c < cell_nb; ++c) {
      const DdpProfile p = cell(c);
      tab_w.append(p.z, p.phi);
    }
    for (std::uint64_t e = 0; e < edge_bnd_nb; ++e) {
      const DdpProfile p = cell(edge_bnd_cell[e]);
      tab_g_bnd.append(p.z, p.phi);
    }
    theta_min_g_int.resize(edge_int_nb);
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      const DdpProfile p = edge(edge_int_cell_l[e], edge_int_cell_r[e]);
      tab_g_int.append(p.z, p.phi);
      theta_min_g_int[e] = mvDdpFluxes::referenceStorage(tab_g_int.row(e), 0.001);
    }

    theta.assign(cell_nb, 0.0);
    q.assign(cell_nb, 0.0);
    r.assign(cell_nb, 0.0);
    boussinesq_coefficient.assign(cell_nb, 1.0);
    h_min_ddp = 0.001;
    ddp_chi_phi_max = 20.0;
    ddp_chi_theta_max = 20.0;
  }

  // Momentum dissipation with the same coefficients and direction (radians) in every cell.
  void setDissipation(double coeff_1, double coeff_2, double alpha) {
    dissipation_active = true;
    dissipation.momentum_dissipation_coeff_1.assign(cell_nb, coeff_1);
    dissipation.momentum_dissipation_coeff_2.assign(cell_nb, coeff_2);
    dissipation.momentum_dissipation_alpha.assign(cell_nb, alpha);
    dissipation.momentum_dissipation_cos_alpha.assign(cell_nb, std::cos(alpha));
    dissipation.momentum_dissipation_sin_alpha.assign(cell_nb, std::sin(alpha));
  }

  // Water at level z(c) in every cell (at rest).
  void setLevels(const std::function<double(std::uint64_t)>& z) {
    for (std::uint64_t c = 0; c < cell_nb; ++c) theta[c] = this->thetaWOfZ(c, z(c));
  }
  double cell_xg_of(std::uint64_t c) const { return cell_xg[c]; }
  double level(std::uint64_t c) const { return this->zOfThetaW(c, theta[c]); }
  double depth(std::uint64_t c) const { return level(c) - tab_w.row(c).bottom(); }

  // Discharge through all boundary edges in the last step (m3/s, positive in).
  double boundaryInflow() const {
    double v = 0;
    for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) v += edge_bnd_F1[i] * edge_bnd_length[i];
    return v;
  }

  double storage() const {
    double v = 0;
    for (std::uint64_t c = 0; c < cell_nb; ++c) v += cell_area[c] * theta[c];
    return v;
  }

 private:
  static GridRunParameters runParameters() {
    GridRunParameters run;
    run.t_max = 1e5;     // no end within a test, yet a step far below it still counts as a stall
    run.fr_max = 100.0;  // the run-parameter defaults
    run.v_max = 100.0;
    return run;
  }
};

using DdpGridModel = DdpGrid<mvDdp>;

#endif
