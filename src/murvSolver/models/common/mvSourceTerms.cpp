/*
 * Builds the run's source terms from a fixed list of makers, one per option, whose order is the
 * order the step applies them. A maker returns null where its option is off. make keeps only the
 * non-null terms, so the terms present stay in the list's order.
 */
#include "murvSolver/models/common/mvSourceTerms.h"

#include "murvSolver/models/common/mvTermFriction.h"
#include "murvSolver/models/common/mvTermHeadLoss.h"
#include "murvSolver/models/common/mvTermInfiltration.h"
#include "murvSolver/models/common/mvTermRunoff.h"
#include "murvSolver/models/common/mvTermWind.h"

const std::vector<mvSourceTerms::Maker>& mvSourceTerms::makers() {
  // After the momentum diffusion, in this order.
  static const std::vector<Maker> list = {
      &mvTermFriction::make,      // model_friction
      &mvTermHeadLoss::make,      // model_singular_head_loss
      &mvTermRunoff::make,        // model_runoff
      &mvTermInfiltration::make,  // model_infiltration
      &mvTermWind::make,          // model_wind
  };
  // A function-local static, built once on the first call.
  return list;
}

mvSourceTerms::List mvSourceTerms::make(const mvRunParameters& run) {
  List terms;
  // A null maker result, such as friction's for "none", leaves no gap in the list.
  for (Maker maker : makers())
    if (std::unique_ptr<mvSourceTerm> term = maker(run)) terms.push_back(std::move(term));
  return terms;
}
