// The momentum diffusion and the source terms of the time loop, shared by the flow models: the
// per-cell work is done by the kernels of mvMomentumDiffusion and by the terms (mvSourceTerm).

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvMomentumDiffusion.h"

void mvFlowModel::parabComputeExplicit() {
  // a porosity model weights the coefficients, the bound and the updates by its cell porosity
  mvMomentumDiffusion::edgeCoefficients(edge_int_nb, edge_int_cell_l, edge_int_cell_r, h, diffusion.coefficient,
                                        cellPorosity(), diffusion.edge_coefficient);
  parabComputeScalarExplicit(diffusion.edge_coefficient, h, q);
  parabComputeScalarExplicit(diffusion.edge_coefficient, h, r);
}

void mvFlowModel::parabComputeScalarExplicit(const std::vector<double>& coefficient, const std::vector<double>& depth,
                                             std::vector<double>& field) {
  mvMomentumDiffusion::diffuseScalar(edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_area, cellPorosity(),
                                     edge_int_parab_factor, coefficient, depth, dt, run.t_max - run.t_0, field,
                                     diffusion.edge_flux);
}

void mvFlowModel::applySourceTerms() {
  mvSourceTerm::Step step{cellState(), t, dt, tally_source_volumes, activeCells()};
  // the shared velocity bounds follow the terms: the last one takes them in its pass where it can
  const mvFiniteVolume::VelocityBounds bounds(run.h_min, run.fr_max, run.v_max);
  const bool last_bounds =
      closing.shared && !closing.velocity_bounds && !source_terms.empty() && source_terms.back()->takesVelocityBounds();
  // the pass after the balance left to the first term (planCellClosing)
  const mvSourceSteps::CellClosing cell_closing{cell_area, cellPorosity(), closing.thin_speed, tally.clipped_volume};
  if (closing.in_sources) step.closing = &cell_closing;
  for (const std::unique_ptr<mvSourceTerm>& term : source_terms) {
    if (last_bounds && term == source_terms.back()) {
      step.bounds = &bounds;
      step.bound_tally = &tally.velocity_bounds;
      closing.bounds_in_sources = true;
    }
    term->apply(source_model, step);
    step.closing = nullptr;
  }
}
