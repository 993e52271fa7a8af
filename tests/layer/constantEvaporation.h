#ifndef CONSTANT_EVAPORATION_H
#define CONSTANT_EVAPORATION_H

// A source term written by the recipe of docs/developing.md ("Adding a source term"), for the
// tests: a constant evaporation rate off the water of every cell. Its file is the whole of it;
// a model takes it as a variant does, with addSourceTerm in its constructor (WithEvaporation),
// and the layer runs it after the terms of the list, with their checks, log tables and tally.

#include <cstdint>
#include <memory>
#include <utility>

#include "murvSolver/models/common/mvSourceSteps.h"
#include "murvSolver/models/common/mvSourceTerm.h"

class ConstantEvaporation : public mvSourceTerm {
 public:
  explicit ConstantEvaporation(double rate_m_per_s) : rate(rate_m_per_s) {}

  // its checks and log table (none) after the others'
  int rank() const override { return 60; }

  void apply(const Model& m, const Step& s) override {
    withTally(m, s, [&](auto tally) {
      std::vector<double>& h = s.state.h;
      for (std::uint64_t i = 0; i < m.cellNb(); ++i) {
        const double before = h[i];
        // a loss: the drying rule keeps the velocity and stops at a dry cell
        mvSourceSteps::changeWater(-rate * s.dt, h[i], s.state.q[i], s.state.r[i]);
        tally.add(i, h[i] - before);
      }
    });
  }

  const double rate;  // m/s
};

// A model (or a test model) that evaporates at `rate` besides the terms of its options.
template <class Model>
class WithEvaporation : public Model {
 public:
  template <class... Args>
  explicit WithEvaporation(double rate, Args&&... args) : Model(std::forward<Args>(args)...) {
    this->addSourceTerm(std::make_unique<ConstantEvaporation>(rate));
  }
};

#endif
