#ifndef MV_SOURCE_TERMS_H
#define MV_SOURCE_TERMS_H

// The source terms of the suite, in the order the step applies them (mvSourceTerms.cpp): the
// layer makes those whose option is set, at set-up, as the factory makes the registry's models.

#include <memory>
#include <vector>

#include "murvSolver/common/mvRunParameters.h"
#include "murvSolver/models/common/mvSourceTerm.h"

namespace mvSourceTerms {

using List = std::vector<std::unique_ptr<mvSourceTerm>>;
// A term's maker: the term of the run's option, or null where the option is off.
using Maker = std::unique_ptr<mvSourceTerm> (*)(const mvRunParameters& run);

// The makers in the order of the step.
const std::vector<Maker>& makers();
// The terms of the run's options, in that order.
List make(const mvRunParameters& run);

}  // namespace mvSourceTerms

#endif
