// The set-up of the source terms' maps that the layer drives (continued runs, checks, log
// tables, in the order users read them), and the momentum diffusion's edge factors.

#include <algorithm>
#include <memory>
#include <vector>

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvMomentumDiffusion.h"

namespace {

// The terms in the order of their checks and log tables (mvSourceTerm::rank), those ranked with
// the friction or the others.
std::vector<mvSourceTerm*> rankedTerms(const mvSourceTerms::List& terms, bool with_friction) {
  std::vector<mvSourceTerm*> ranked;
  for (const std::unique_ptr<mvSourceTerm>& term : terms)
    if ((term->rank() < mvSourceTerm::ranked_with_friction) == with_friction) ranked.push_back(term.get());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const mvSourceTerm* a, const mvSourceTerm* b) { return a->rank() < b->rank(); });
  return ranked;
}

}  // namespace

void mvFlowModel::carrySourceTermsIntoHotStart() {
  if (!continuesEarlierRun()) return;
  for (const std::unique_ptr<mvSourceTerm>& term : source_terms) term->carryIntoHotStart(source_model);
}

void mvFlowModel::setParabParameters() {
  logInfo() << "setParabParameters - top";
  // Some models pass here in every run; three internal-edge arrays that no step reads are not
  // kept for a run that diffuses no momentum.
  if (!diffusion.active) return;
  mvMomentumDiffusion::edgeFactors(edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_xg, cell_yg, edge_int_norm_x,
                                   edge_int_norm_y, edge_int_length, edge_int_parab_factor);
  diffusion.edge_coefficient.assign(edge_int_nb, 0.0);
  diffusion.edge_flux.assign(edge_int_nb, 0.0);
}

void mvFlowModel::checkOptionConsistency() {
  checkFrictionInfiltrationConsistency();
  checkRunoffHeadLossWindConsistency();
}

void mvFlowModel::checkFrictionInfiltrationConsistency() {
  for (const mvSourceTerm* term : rankedTerms(source_terms, true)) term->check(source_model);
}

void mvFlowModel::checkRunoffHeadLossWindConsistency() {
  for (const mvSourceTerm* term : rankedTerms(source_terms, false)) term->check(source_model);
}

void mvFlowModel::writeLogOptions() {
  for (const mvSourceTerm* term : rankedTerms(source_terms, true)) term->writeLogTable(source_model);
  if (diffusion.active) writeLogMomentumDiffusion();
  for (const mvSourceTerm* term : rankedTerms(source_terms, false)) term->writeLogTable(source_model);
}

void mvFlowModel::writeLogMomentumDiffusion() { logInfo() << "Not implemented yet"; }
