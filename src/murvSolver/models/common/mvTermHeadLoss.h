/*
 * Builds the singular head-loss source term only when its option is not "none", then loads four
 * per-cell columns, checks them, logs them and applies them each step. readMaps must run first: it
 * fills the four vectors that check, writeLogTable and apply read. The fourth column is read in
 * degrees and stored in radians, so alpha is in radians everywhere after reading. apply hands
 * every vector, together with the step's time step and its h, q and r state, to
 * mvSourceSteps::singularHeadLoss.
 */
#ifndef MV_TERM_HEAD_LOSS_H
#define MV_TERM_HEAD_LOSS_H

// Singular head loss (model_singular_head_loss): the map of a depth threshold, two coefficients
// and a direction per cell, the loss of mvSourceSteps::singularHeadLoss on the discharges.

#include <memory>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvSourceTerm.h"

class mvTermHeadLoss : public mvSourceTerm {
 public:
  // Any option text other than "none" yields a term; the text itself is not checked here.
  static std::unique_ptr<mvSourceTerm> make(const mvRunParameters& run) {
    if (run.model_singular_head_loss == "none") return nullptr;
    return std::make_unique<mvTermHeadLoss>();
  }

  std::vector<double> h_threshold, coeff_1, coeff_2, alpha;  // alpha in radians

  int rank() const override { return 40; }

  void readMaps(const Model& m) override {
    logInfo() << std::string(m.texts.name) + "::init - reading singular head loss map";
    std::vector<std::vector<double>> values;
    // values holds one vector per column, in file order, so values[0] to values[3] feed the four
    // fields below.
    mvSourceTermMaps::read(m, mvFile::input_singular_head_loss_map, 4, values, mvIO::MapColumns::singularHeadLoss);
    h_threshold = values[0];
    coeff_1 = values[1];
    coeff_2 = values[2];
    // alpha is sized to the cell count and converted cell by cell, e.g. 90 degrees becomes about
    // 1.5708 radians; values[3] must hold at least cellNb() entries.
    alpha.resize(m.cellNb());
    for (std::uint64_t i = 0; i < m.cellNb(); ++i) alpha[i] = mvSourceSteps::degreesToRadians(values[3][i]);
    if (m.texts.head_loss_closing_line) logInfo() << "             - friction map read \n";
  }

  // Sizes are compared with the cell count for coeff_1, coeff_2 and alpha, and only the two
  // coefficients are scanned for negative values.
  void check(const Model& m) const override {
    namespace maps = mvSourceTermMaps;
    const std::uint64_t cell_nb = m.cellNb();
    maps::sizeCheck("Vector size error: singular_head_loss_coeff_1.size(), cell_nb = ", coeff_1.size(), cell_nb,
                    m.texts.consistency);
    maps::negativeLines("singular_head_loss_coefficient_1 is negative - cell, value = ", coeff_1);
    maps::sizeCheck("Vector size error: singular_head_loss_coeff_2.size(), cell_nb = ", coeff_2.size(), cell_nb,
                    m.texts.consistency);
    maps::negativeLines("singular_head_loss_coefficient_2 is negative - cell, value = ", coeff_2);
    maps::sizeCheck("Vector size error: singular_head_loss_alpha.size(), cell_nb = ", alpha.size(), cell_nb,
                    m.texts.consistency);
  }

  void writeLogTable(const Model& m) const override {
    logInfo() << std::string(m.texts.logTables()) + " - writeSingularHeadLoss - model_singular_head_loss = "
              << m.run.model_singular_head_loss;
    // The table gets three columns, and alpha is written in radians as stored.
    mvSourceTermMaps::writeCellTable(m, mvFile::log_singular_head_loss_file, [&](auto& names, auto& columns) {
      const std::uint64_t n = m.cellNb();
      mvModelOutput::addFixedColumn("head_loss_coeff_1", n, coeff_1, names, columns);
      mvModelOutput::addFixedColumn("head_loss_coeff_2", n, coeff_2, names, columns);
      mvModelOutput::addFixedColumn("head_loss_alpha", n, alpha, names, columns);
    });
    logInfo() << std::string(m.texts.logTables()) + " - writeSingularHeadLoss done";
  }

  void apply(const Model& m, const Step& s) override {
    mvSourceSteps::singularHeadLoss(m.cellNb(), m.run.h_min, s.dt, h_threshold, coeff_1, coeff_2, alpha, s.state.h,
                                    s.state.q, s.state.r);
  }
};

#endif
