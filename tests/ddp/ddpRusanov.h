#ifndef DDP_RUSANOV_H
#define DDP_RUSANOV_H

// A variant of the depth-dependent porosity model, for the tests: Rusanov's flux, the model's HLL
// flux under the speeds -s and s (s the fastest wave of the two sides). Its bundle replaces one
// kernel of its parent's, the one-edge solver (docs/developing.md, "A variant of a model").

#include <algorithm>
#include <cmath>

#include "common/mvModels.h"
#include "murvSolver/models/ddp/mvDdp.h"
#include "murvSolver/models/ddp/mvDdpEdges.h"
#include "murvSolver/models/ddp/mvDdpFluxes.h"

// The parent's kernels but the solver. The short kernels of regular edges stay the parent's, not
// its own: every edge takes the sides and this solver.
struct DdpRusanovKernels : mvDdpFluxes::EdgeKernels {
  static mvDdpFluxes::WaveSpeeds speeds(const mvDdpLevels::Speeds& l, const mvDdpLevels::Speeds& r) {
    const double s = std::max({std::fabs(l.lm), std::fabs(l.lp), std::fabs(r.lm), std::fabs(r.lp)});
    return {-s, s};
  }
  static mvEdgeSides::Fault flux(const mvDdpFluxes::FirstOrderPass& a, const mvDdpFluxes::InternalEdge& e,
                                 const mvDdpFluxes::LevelSide& left, const mvDdpFluxes::LevelSide& right,
                                 mvEdgeSides::EdgeFlux& f) {
    return mvDdpFluxes::hllFluxes(tables(a, e), left, right, a.bounds, speeds, f, *a.why);
  }
};

class DdpRusanov : public mvDdp {
 public:
  DdpRusanov() : mvDdp(mvModels::row(mvModelId::ddp), variantTexts()) {}
  static const mvModelTexts& variantTexts() {
    static const mvModelTexts texts = [] {
      mvModelTexts t = mvDdp::fixedTexts();
      t.name = "DdpRusanov";
      t.tag = "DDR";
      return t;
    }();
    return texts;
  }

 protected:
  void hypGodunovComputeLRStates() override { firstOrderEdgeStates<DdpRusanovKernels>(); }
};

#endif
