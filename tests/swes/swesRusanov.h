#ifndef SWES_RUSANOV_H
#define SWES_RUSANOV_H

// A variant of the shallow-water model, for the tests: Rusanov's flux, the model's HLL flux under
// the speeds -s and s (s the fastest wave of the two sides). It replaces one kernel of its parent's
// bundle, the one-edge solver (docs/developing.md, "A variant of a model", walks through it).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/mvModels.h"
#include "murvSolver/models/swes/mvSwesEdges.h"

// The parent's kernels but the solver (no twin of two edges of its own: edge by edge).
struct RusanovKernels : mvSwesKernels::EdgeKernels {
  static mvSwesKernels::WaveSpeeds speeds(const FluxSide& L, const FluxSide& R) {
    const double s = std::max({std::fabs(L.lm), std::fabs(L.lp), std::fabs(R.lm), std::fabs(R.lp)});
    return {-s, s};
  }
  template <class Arrays>
  static mvEdgeSides::Fault flux(const Arrays& a, std::uint64_t, const FluxSide& L, const FluxSide& R,
                                 mvEdgeSides::EdgeFlux& f) {
    f = mvSwesKernels::hllFluxes(L, R, a.h_min, speeds);
    return mvEdgeSides::Fault::none;
  }
};

class SwesRusanov : public mvSwes {
 public:
  SwesRusanov() : mvSwes(mvModels::row(mvModelId::swes), variantTexts()) {}
  static const mvModelTexts& variantTexts() {
    static const mvModelTexts texts = [] {
      mvModelTexts t = mvSwes::fixedTexts();
      t.name = "SwesRusanov";
      t.tag = "SWR";
      return t;
    }();
    return texts;
  }

 protected:
  void hypGodunovComputeLRStates() override { firstOrderEdgeStates<RusanovKernels>(); }
  void hypMusclEvrComputeLRStates() override { musclEvrEdgeStates<RusanovKernels>(); }
};

#endif
