#ifndef SP_MEAN_EDGE_H
#define SP_MEAN_EDGE_H

// A variant of the single-porosity model, for the tests: an edge is as open as the mean of its
// two cells, where the model takes the more closed one. It derives from mvSp and replaces the
// one kernel that differs, the internal Riemann solver; its maps, edge states, boundary fluxes,
// sources and output are its parent's, its texts its parent's under its own names.
// docs/developing.md ("A variant of a model") walks through it.

#include "common/mvModels.h"
#include "murvSolver/models/sp/mvSp.h"
#include "murvSolver/models/sp/mvSpFluxes.h"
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

  // The kernel: the parent's solver through the mean open fraction of the two cells.
  static mvEdgeSides::Fault meanEdgeHllc(const mvSpKernels::PorousSide& L, const mvSpKernels::PorousSide& R,
                                         double h_dry, double phi_solid, mvSpKernels::EdgeFlux& f) {
    return mvSpKernels::hypHllcThrough(
        L, R, [](double phi_L, double phi_R) { return 0.5 * (phi_L + phi_R); }, h_dry, phi_solid, f);
  }

 protected:
  // (through a lambda, so that the sweep inlines the kernel rather than call it through its
  // address at every edge)
  void hypGodunovComputeLRStates() override { porousSidesAndFluxes(false, kernel); }
  void hypMusclEvrComputeLRStates() override { porousSidesAndFluxes(true, kernel); }
  static constexpr auto kernel = [](const mvSpKernels::PorousSide& L, const mvSpKernels::PorousSide& R, double h_dry,
                                    double phi_solid,
                                    mvSpKernels::EdgeFlux& f) { return meanEdgeHllc(L, R, h_dry, phi_solid, f); };
};

#endif
