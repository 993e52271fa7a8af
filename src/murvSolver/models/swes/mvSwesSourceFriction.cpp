// Bottom friction and singular head loss of the shallow-water model.

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/swes/mvSwes.h"

namespace {

// Source location handed to logFatal when the friction kind matches no case.
constexpr mvSourceLoc loc_friction{"src/murvSolver/models/swes/mvSwesSourceFriction", "sourceFriction", 34};

}  // namespace

// The three known kinds each run their step and return. Any other value logs the configured
// model_friction string, not the enum, and then calls logFatal.
void mvSwes::sourceFriction(FrictionKind model, const double& step) {
  switch (model) {
    case FrictionKind::chezy:
      sourceFrictionChezy(step);
      return;
    case FrictionKind::manning:
      sourceFrictionManning(step);
      return;
    case FrictionKind::strickler:
      sourceFrictionStrickler(step);
      return;
    default:
      logError() << "Friction model unknown : " << model_friction;
      logFatal(loc_friction);
  }
}

// The Chezy, Manning and Strickler steps differ only in the FrictionLaw passed. All three share
// friction_coeff_1, friction_coeff_2, the cosine and sine arrays, h_min, and the fields h, q and
// r.
void mvSwes::sourceFrictionChezy(const double& step) {
  mvSourceSteps::friction(mvSourceSteps::FrictionLaw::chezy, cell_nb, h_min, step, friction_coeff_1, friction_coeff_2,
                          friction_cos_alpha, friction_sin_alpha, h, q, r);
}

void mvSwes::sourceFrictionManning(const double& step) {
  mvSourceSteps::friction(mvSourceSteps::FrictionLaw::manning, cell_nb, h_min, step, friction_coeff_1,
                          friction_coeff_2, friction_cos_alpha, friction_sin_alpha, h, q, r);
}

void mvSwes::sourceFrictionStrickler(const double& step) {
  mvSourceSteps::friction(mvSourceSteps::FrictionLaw::strickler, cell_nb, h_min, step, friction_coeff_1,
                          friction_coeff_2, friction_cos_alpha, friction_sin_alpha, h, q, r);
}

void mvSwes::sourceSingularHeadLoss(const double& step) {
  // Uses its own depth threshold, two coefficient arrays and alpha, separate from those of the
  // friction laws.
  mvSourceSteps::singularHeadLoss(cell_nb, h_min, step, singular_head_loss_h_threshold, singular_head_loss_coeff_1,
                                  singular_head_loss_coeff_2, singular_head_loss_alpha, h, q, r);
}
