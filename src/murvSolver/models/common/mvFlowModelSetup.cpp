// The shared set-up of the flow models that reads no option map and no state: run parameters
// and options as enumerations, probes, mesh tables, boundary kinds, edge factors and the work
// buffers of the steps (called in order by initModel, mvFlowModelLoop.cpp).

#include <string>
#include <vector>

#include "common/mvBoundaryCondition.h"
#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvHyp.h"

namespace fv = mvFiniteVolume;

void mvFlowModel::importSharedAttributes(mvSolverParam* param) {
  biblio_reference_list = param->getBiblioReferenceList();
  dt_map = param->getDtMap();
  dt_time_series = param->getDtTimeSeries();
  run = param->runParameters();
  if (!model_row.boundary_series) {
    // no series to write them into: told at set-up (mvResults::logUnwrittenOutputs)
    results.noteUnwrittenOutputs(run.has_qsection, !run.extraction_times.empty());
    run.has_qsection = false;
    run.extraction_times.clear();
  }
}

void mvFlowModel::setUpOptions() {
  numerics.scheme = run.num_scheme == "godunov"     ? NumScheme::godunov
                    : run.num_scheme == "muscl_evr" ? NumScheme::musclEvr
                                                    : NumScheme::unknown;
  numerics.div_corr = mvDivergenceCorrection::optionFromText(run.div_corr_option);
  numerics.detect_negative_depths = run.negative_depth_detection == "active";
  numerics.topo_discontinuous = run.topo_discretization == "discontinuous";
  results.setUpOptions();
  diffusion.active = run.model_momentum_diffusion != "none";
  // the terms of the options, then those a variant of the model added (addSourceTerm)
  mvSourceTerms::List terms = mvSourceTerms::make(run);
  for (std::unique_ptr<mvSourceTerm>& own : source_terms) terms.push_back(std::move(own));
  source_terms = std::move(terms);
}

void mvFlowModel::initMeshTables(mvMesh* mesh) {
  // The probes are located and the tables hold all that the run reads: the mesh objects go as
  // the tables are made, before the run's own arrays are allocated.
  // only the slopes of MUSCL-EVR read the neighbour lists
  cell_neighbour_lists = numerics.scheme == NumScheme::musclEvr;
  cell_edge_lists_with_tables = false;
  setMeshTables(mesh, true);
  // a cell without area would take a zero time step: the run could never move on
  for (std::uint64_t c = 0; c < cell_nb; ++c) {
    if (!(cell_area[c] > 0.0)) {
      logError() << std::string(texts.tag) + " - cell" << c << "has an area of" << cell_area[c]
                 << "; the mesh cannot be computed";
      logFatal(texts.cell_area);
    }
  }
}

void mvFlowModel::setBoundaryKinds() {
  edge_bnd_bc_kind.assign(edge_bnd_nb, bcUnknown);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) edge_bnd_bc_kind[i] = mvBcKindOf(edge_bnd_bc[i]->getBCType());
}

void mvFlowModel::initFrictionMap() {
  logInfo() << std::string(texts.name) + "::init - friction_model = " << run.model_friction;
  for (const std::unique_ptr<mvSourceTerm>& term : source_terms)
    if (term->readsWithFriction()) term->readMaps(source_model);
}

void mvFlowModel::initOtherOptionMaps() {
  source_model.rain_area = rainArea();
  for (const std::unique_ptr<mvSourceTerm>& term : source_terms)
    if (!term->readsWithFriction()) term->readMaps(source_model);
}

void mvFlowModel::computeEdgeFactors() {
  const std::string name(texts.name);
  if (texts.edge_factor_lines) logInfo() << name + "::computeEdgeFactors - Compute boundary factors";
  fv::edgeFactors(meshView(), factors.porosity, balanceFactors());
  if (texts.edge_factor_lines) {
    logInfo() << name + "::computeEdgeFactors - Compute boundary factors done";
    logInfo() << name + "::computeEdgeFactors - Compute internal factors done";
  }
}

void mvFlowModel::releaseSetUpOnlyEdgeTables() {
  if (numerics.scheme == NumScheme::godunov) {
    releaseEdgeMidpoints();
  } else {
    std::vector<double>().swap(edge_int_zm);
  }
}

void mvFlowModel::sizeWorkVectors() {
  for (std::vector<double>* v :
       {&edge_bnd_h, &edge_bnd_lambda_max, &edge_bnd_lambda_minus, &edge_bnd_lambda_plus, &edge_bnd_q_rotated,
        &edge_bnd_r_rotated, &edge_bnd_eta, &edge_bnd_F1, &edge_bnd_F2, &edge_bnd_F3, &edge_bnd_S2})
    v->resize(edge_bnd_nb, 0.0);
  for (std::vector<double>* v : {&edge_int_F1, &edge_int_F2, &edge_int_F3, &edge_int_S2_L, &edge_int_S2_R})
    v->resize(edge_int_nb, 0.0);
  work.cell_sum.assign(cell_nb, 0.0);
  edge_int_runs = fv::findEdgeRuns(edge_int_cell_l, edge_int_cell_r);
  fv::markUniformRuns(edge_int_runs, meshView(), balanceFactors().in);
  if (work.celerities) work.celerity.assign(cell_nb, 0.0);
  if (work.inverse_depths) work.inverse_depth.assign(cell_nb, 0.0);
  // The per-cell lists come after the arrays of 4 and 8 bytes per cell or edge above: made with
  // the mesh tables, their offsets (4 bytes per cell) took holes the mesh read left that each
  // held one such array, which then went on top of the heap.
  setCellEdgeLists();
  // (the balance closes cells only where no correction that reads them comes after it: no room
  // otherwise)
  if (closing.shared && (numerics.div_corr == DivCorr::none || numerics.div_corr == DivCorr::limitFlux ||
                         divCorrPlace() == DivCorrPlace::beforeBalance))
    fv::markClosingRuns(edge_int_runs, meshView(), closing.below_runs);
  tally.velocity_bounds.sizeFor(cell_nb);
  work.bnd_speed.assign(edge_bnd_nb, 0.0);
  if (numerics.scheme == NumScheme::musclEvr) {
    work.eta.assign(cell_nb, 0.0);
    work.slope_x.assign(cell_nb, 0.0);
    work.slope_y.assign(cell_nb, 0.0);
    mvHyp::musclSlopeWeights(cell_xg, cell_yg, cell_edges_int_offset, cell_neighbours, work.muscl_slope_weights);
  }
  if (numerics.div_corr == DivCorr::limitFlux) {
    // the correction before the balance bounds each cell's outflows by its side factors
    if (divCorrPlace() == DivCorrPlace::beforeBalance) {
      work.flux_limit.sizeSetsFor(cell_nb);
      work.flux_limit.boundOutflows(meshView(), balanceFactors());
    } else {
      work.flux_limit.sizeListsFor(cell_nb);
    }
  }
}

void mvFlowModel::checkParameterConsistency() {
  // Every shared check concerns the parameter maps and station tables of a source option.
  checkOptionConsistency();
}
