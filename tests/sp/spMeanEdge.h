#ifndef SP_MEAN_EDGE_H
#define SP_MEAN_EDGE_H

// A variant of the single-porosity model, for the tests: an edge is as open as the mean of its
// two cells, where the model takes the more closed one. It derives from mvSp and its bundle of
// edge kernels replaces the one kernel that differs, the internal Riemann solver; its maps, edge
// sides, boundary fluxes, sources and output are its parent's, its texts its parent's under its
// own names. docs/developing.md ("A variant of a model") walks through it.

#include "common/mvModels.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpEdges.h"
#include "murvSolver/models/sp/mvSpKernels.h"

class SpMeanEdge : public mvSp {
 public:
  // It offers what the single-porosity model offers (its registry row).
  SpMeanEdge() : mvSp(mvModels::row(mvModelId::sp), variantTexts()) {}

  static const mvModelTexts& variantTexts() {
    static const mvModelTexts texts = [] {
      mvModelTexts t = mvSp::fixedTexts();
      t.name = "SpMeanEdge";
      t.tag = "SPM";
      return t;
    }();
    return texts;
  }

  // The kernel: the parent's solver through the mean open fraction of the two cells. Its bundle
  // has no twin of two edges of its own, so the sweep goes edge by edge.
  struct Kernels : mvSpKernels::EdgeKernels {
    template <class Arrays>
    static mvEdgeSides::Fault flux(const Arrays& a, std::uint64_t, const mvEdgeSides::FluxSide& left,
                                   const mvEdgeSides::FluxSide& right, mvSpKernels::EdgeFlux& f) {
      return mvSpKernels::hypHllcThrough(
          porous(a, left), porous(a, right), [](double phi_L, double phi_R) { return 0.5 * (phi_L + phi_R); }, a.h_min,
          a.phi_min, f);
    }
  };

 protected:
  void hypGodunovComputeLRStates() override { firstOrderEdgeStates<Kernels>(); }
  void hypMusclEvrComputeLRStates() override { musclEvrEdgeStates<Kernels>(); }
};

#endif
