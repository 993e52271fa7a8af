#ifndef POINT_INFLOW_H
#define POINT_INFLOW_H

// A volume source for the tests: a constant discharge (m3/s) let into one cell. Its water comes
// in cubic metres, not as a depth: over a step it raises the cell by the volume over the cell's
// area times its porosity (the open part that holds water), which a tally of the stored water
// would follow whatever the conversion; a test checks its volume against the discharge itself.

#include <cstdint>
#include <memory>
#include <utility>

#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/common/mvSourceTerm.h"

class PointInflow : public mvSourceTerm {
 public:
  PointInflow(std::uint64_t into_cell, double discharge) : cell(into_cell), q_in(discharge) {}

  int rank() const override { return 61; }

  void apply(const Model& m, const Step& s) override {
    withTally(m, s, [&](auto tally) {
      const double* phi = m.cellPorosity();
      const double open = m.mesh.cell_area[cell] * (phi != nullptr ? phi[cell] : 1.0);
      const double before = s.state.h[cell];
      mvSourceSteps::changeWater(q_in * s.dt / open, s.state.h[cell], s.state.q[cell], s.state.r[cell]);
      tally.add(cell, s.state.h[cell] - before);
    });
  }

  void tallyLetIn(const Model&, double dt, double& let_in) override { let_in += q_in * dt; }

  const std::uint64_t cell;
  const double q_in;  // m3/s
};

// A model (or a test model) with a point inflow besides the terms of its options.
template <class Model>
class WithPointInflow : public Model {
 public:
  template <class... Args>
  WithPointInflow(std::uint64_t cell, double discharge, Args&&... args) : Model(std::forward<Args>(args)...) {
    this->addSourceTerm(std::make_unique<PointInflow>(cell, discharge));
  }
};

#endif
