#ifndef MV_TERM_FRICTION_H
#define MV_TERM_FRICTION_H

// Bottom friction (model_friction: chezy, manning, strickler): the map of two coefficients and a
// direction per cell, the implicit anisotropic step of mvSourceSteps::friction on the discharges.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvSourceTerm.h"

class mvTermFriction : public mvSourceTerm {
 public:
  static std::unique_ptr<mvSourceTerm> make(const mvRunParameters& run) {
    if (run.model_friction == "none") return nullptr;
    auto term = std::make_unique<mvTermFriction>();
    mvSourceSteps::frictionLawFromText(run.model_friction, term->law);
    return term;
  }

  mvSourceSteps::FrictionLaw law = mvSourceSteps::FrictionLaw::manning;
  // the coefficients along and across each cell's direction (radians, with its cosine and sine):
  // a value per cell, or, where every cell holds the same three values (a map of one roughness,
  // as murvZone writes it without zones), one value each, that of every cell
  std::vector<double> coeff_1, coeff_2, alpha, cos_alpha, sin_alpha;
  bool uniform() const { return coeff_1.size() == 1; }

  // Every cell of one law with the same coefficients and direction (radians).
  void setUniform(std::uint64_t, mvSourceSteps::FrictionLaw l, double k1, double k2, double a) {
    law = l;
    coeff_1.assign(1, k1);
    coeff_2.assign(1, k2);
    alpha.assign(1, a);
    cos_alpha.assign(1, std::cos(a));
    sin_alpha.assign(1, std::sin(a));
  }

  int rank() const override { return 10; }
  bool readsWithFriction() const override { return true; }

  void readMaps(const Model& m) override {
    logInfo() << std::string(m.texts.name) + "::init - reading friction map";
    const std::string* file = nullptr;
    mvIO::MapColumns columns = mvIO::MapColumns::byPosition;
    if (m.run.model_friction == "chezy") {
      file = &mvFile::input_friction_chezy_map;
      columns = mvIO::MapColumns::frictionChezy;
    } else if (m.run.model_friction == "manning") {
      file = &mvFile::input_friction_manning_map;
      columns = mvIO::MapColumns::frictionManning;
    } else if (m.run.model_friction == "strickler") {
      file = &mvFile::input_friction_strickler_map;
      columns = mvIO::MapColumns::frictionStrickler;
    } else {
      logError() << "Friction model not handled = " << m.run.model_friction;
      logFatal(m.texts.friction_option);
    }
    std::vector<std::vector<double>> values;
    mvSourceTermMaps::read(m, *file, 3, values, columns);
    const std::uint64_t cell_nb = sameInEveryCell(values) ? 1 : m.cellNb();
    for (std::vector<double>* v : {&coeff_1, &coeff_2, &alpha, &cos_alpha, &sin_alpha}) v->resize(cell_nb);
    for (std::uint64_t i = 0; i < cell_nb; ++i) {
      coeff_1[i] = values[0][i];
      coeff_2[i] = values[1][i];
      const double a = mvSourceSteps::degreesToRadians(values[2][i]);
      alpha[i] = a;
      cos_alpha[i] = std::cos(a);
      sin_alpha[i] = std::sin(a);
    }
    logInfo() << "             - friction map read \n";
  }

  void check(const Model& m) const override {
    namespace maps = mvSourceTermMaps;
    const std::uint64_t cell_nb = m.cellNb();
    // one value stands for every cell
    const auto size = [&](const std::vector<double>& v) { return uniform() ? cell_nb : v.size(); };
    maps::sizeCheck("Vector size error: friction_coeff_1.size(), cell_nb = ", size(coeff_1), cell_nb,
                    m.texts.consistency);
    negatives("Friction_coefficient_1 is negative - cell, value = ", coeff_1, cell_nb);
    maps::sizeCheck("Vector size error: friction_coeff_2.size(), cell_nb = ", size(coeff_2), cell_nb,
                    m.texts.consistency);
    negatives("Friction_coefficient_2 is negative - cell, value = ", coeff_2, cell_nb);
    maps::sizeCheck("Vector size error: friction_alpha.size(), cell_nb = ", size(alpha), cell_nb, m.texts.consistency);
  }

  void writeLogTable(const Model& m) const override {
    const std::string& option = m.run.model_friction;
    logInfo() << std::string(m.texts.logTables()) + " - writeLogFriction - model_friction = " << option;
    mvSourceTermMaps::writeCellTable(m, mvFile::log_friction_file, [&](auto& names, auto& columns) {
      const std::uint64_t n = m.cellNb();
      std::vector<double> room;
      mvModelOutput::addFixedColumn(option + "_coeff_1", n, perCell(coeff_1, n, room), names, columns);
      mvModelOutput::addFixedColumn(option + "_coeff_2", n, perCell(coeff_2, n, room), names, columns);
      mvModelOutput::addFixedColumn(option + "_alpha", n, perCell(alpha, n, room), names, columns);
    });
    logInfo() << std::string(m.texts.logTables()) + " - writeLogFriction done";
  }

  void apply(const Model& m, const Step& s) override {
    if (law == mvSourceSteps::FrictionLaw::unknown) {
      logError() << "Friction model unknown : " << m.run.model_friction;
      logFatal(m.texts.friction);
    }
    // the first term of the step: a cell outside its wet parts holds no water, whose discharge
    // the friction leaves 0
    if (s.closing != nullptr) {
      mvSourceSteps::friction(law, s.wet_parts, m.run.h_min, s.dt, coeff_1, coeff_2, cos_alpha, sin_alpha, s.state,
                              *s.closing, s.bounds, s.bound_tally);
      return;
    }
    mvSourceSteps::friction(law, s.wet_parts, m.run.h_min, s.dt, coeff_1, coeff_2, cos_alpha, sin_alpha, s.state.h,
                            s.state.q, s.state.r, s.bounds, s.bound_tally);
  }
  bool takesVelocityBounds() const override { return true; }
  bool takesClosing() const override { return true; }

 private:
  // Whether the map's columns hold the same bits in every cell.
  static bool sameInEveryCell(const std::vector<std::vector<double>>& values) {
    for (const std::vector<double>& column : values)
      for (const double& v : column)
        if (std::memcmp(&v, &column[0], sizeof v) != 0) return false;
    return true;
  }
  // A column with a value per cell (its one value repeated in `room` where it is uniform).
  const std::vector<double>& perCell(const std::vector<double>& v, std::uint64_t cell_nb,
                                     std::vector<double>& room) const {
    if (!uniform()) return v;
    room.assign(cell_nb, v[0]);
    return room;
  }
  // A line for each cell whose value is negative.
  void negatives(const char* text, const std::vector<double>& v, std::uint64_t cell_nb) const {
    std::vector<double> room;
    if (!uniform() || v[0] < 0) mvSourceTermMaps::negativeLines(text, perCell(v, cell_nb, room));
  }
};

#endif
