// The layer's members made and seen: the construction of a flow model, and the views of its
// members that the shared kernels take. What it does lives beside this file by what it does:
// set-up (mvFlowModelSetup.cpp, mvFlowModelOptions.cpp, mvFlowModelInitialState.cpp), the
// step (mvFlowModelLoop.cpp, mvFlowModelStep.cpp, mvFlowModelSources.cpp), the result files
// (mvFlowModelStores.cpp), the log tables (mvFlowModelLogTables.cpp) and the end-of-run
// reports (mvFlowModelReports.cpp, mvFlowModelStoredChecks.cpp).

#include "murvSolver/models/common/mvFlowModel.h"

#include <string>

mvBcKind mvBcKindOf(const std::string& type) {
  for (int k = 0; k < bcUnknown; ++k)
    if (type == mvBcKindName(static_cast<mvBcKind>(k))) return static_cast<mvBcKind>(k);
  return bcUnknown;
}

mvFlowModel::mvFlowModel(const mvModelRow& row, const mvModelTexts& model_texts)
    : mvParent(),
      model_row(row),
      texts(model_texts),
      output(boundary_flux_file, probe_file, qsection_file),
      t(0.0),
      dt(0.0),
      momentum_diffusion_coefficient(1e-6),
      num_scheme_kind(NumScheme::unknown),
      div_corr_kind(DivCorr::none),
      negative_depth_active(false),
      topo_discontinuous(false),
      parab_active(false),
      friction_active(false),
      head_loss_active(false),
      runoff_active(false),
      infiltration_active(false),
      wind_active(false),
      friction_kind(mvSourceSteps::FrictionLaw::manning),
      runoff_kind(mvSourceSteps::RunoffKind::fullRainfall),
      infiltration_kind(mvSourceSteps::InfiltrationKind::horton),
      wind_kind(mvSourceSteps::WindKind::unknown) {
  boundary_types = texts.boundary_types;
}

mvFlowModel::~mvFlowModel() = default;

mvModelViews::Mesh mvFlowModel::meshView() const {
  return {cell_nb,         edge_bnd_nb,
          edge_int_nb,     cell_area,
          cell_xg,         cell_yg,
          cell_zb,         cell_edges_bnd_offset,
          cell_edges_bnd,  cell_edges_int_offset,
          cell_edges_int,  cell_neighbours,
          edge_bnd_cell,   edge_bnd_length,
          edge_bnd_norm_x, edge_bnd_norm_y,
          edge_int_cell_l, edge_int_cell_r,
          edge_int_length, edge_int_norm_x,
          edge_int_norm_y, edge_int_xm,
          edge_int_ym};
}

mvModelViews::BoundaryStates mvFlowModel::boundarySideStates() {
  return {edge_bnd_h,           edge_bnd_eta,       edge_bnd_q_rotated, edge_bnd_r_rotated, edge_bnd_lambda_minus,
          edge_bnd_lambda_plus, edge_bnd_lambda_max};
}

mvModelViews::Fluxes mvFlowModel::fluxes() {
  return {{edge_bnd_F1, edge_bnd_F2, edge_bnd_F3, edge_bnd_S2},
          {edge_int_F1, edge_int_F2, edge_int_F3, edge_int_S2_L, edge_int_S2_R}};
}

mvModelViews::BalanceFactors mvFlowModel::balanceFactors() { return {{fact_1_F1}, {fact_1_F1_L, fact_1_F1_R}}; }
