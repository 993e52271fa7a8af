/*
 * Builds the infiltration source term for the "h_proportional" and "horton" options, reading one
 * parameter per cell from the map that matches the option. make fixes kind from the option text,
 * and readMaps, check and writeLogTable branch on that same text. readMaps must run before check,
 * writeLogTable or apply, since they all read param. apply hands kind, param and the step's state
 * to mvSourceSteps::infiltration, inside withTally.
 */
#ifndef MV_TERM_INFILTRATION_H
#define MV_TERM_INFILTRATION_H

// Infiltration (model_infiltration: h_proportional, horton): the map of one parameter per cell,
// the loss of mvSourceSteps::infiltration, by the drying rule.

#include <memory>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvSourceTerm.h"

class mvTermInfiltration : public mvSourceTerm {
 public:
  // Returns null for "none"; any other text becomes a term whose kind is set from that text.
  static std::unique_ptr<mvSourceTerm> make(const mvRunParameters& run) {
    if (run.model_infiltration == "none") return nullptr;
    auto term = std::make_unique<mvTermInfiltration>();
    mvSourceSteps::infiltrationKindFromText(run.model_infiltration, term->kind);
    return term;
  }

  // Stays horton unless make sets another kind.
  mvSourceSteps::InfiltrationKind kind = mvSourceSteps::InfiltrationKind::horton;
  std::vector<double> param;  // horton: a loss rate (m/s); h_proportional: 1/s

  int rank() const override { return 20; }

  void readMaps(const Model& m) override {
    logInfo() << "\n \n";
    logInfo() << std::string(m.texts.name) + "::init - reading infiltration parameter map";
    logInfo() << "             - model_infiltration = " << m.run.model_infiltration;
    // The resize is replaced at the end of readMaps, when param takes the read column.
    param.resize(m.cellNb());
    std::vector<std::vector<double>> values;
    if (m.run.model_infiltration == "h_proportional") {
      mvSourceTermMaps::read(m, mvFile::input_infiltration_h_proportional_parameter_map, 1, values);
    } else if (m.run.model_infiltration == "horton") {
      mvSourceTermMaps::read(m, mvFile::input_infiltration_horton_parameter_map, 1, values);
    } else {
      logError() << "Infiltration model not handled = " << m.run.model_infiltration;
      logFatal(m.texts.infiltration_option);
    }
    param = values[0];
    logInfo() << "             - Infiltration parameter map read \n";
  }

  void check(const Model& m) const override {
    const std::string& option = m.run.model_infiltration;
    // Options without a parameter map pass with no check.
    if (option != "h_proportional" && option != "horton") return;
    if (param.size() != m.cellNb()) {
      logError() << "Infiltration model " << option << "Vector size error : infiltratation _param.size(), cell_nb = "
                 << static_cast<unsigned long long>(param.size()) << static_cast<unsigned long long>(m.cellNb());
      logFatal(m.texts.consistency);
    }
    // Every negative cell is gathered, so all of them are reported in one message. For example,
    // params {0.1, -0.2, 0, -1} report cells 1 and 3.
    std::vector<std::uint64_t> cells;
    for (std::uint64_t i = 0; i < m.cellNb(); ++i)
      if (param[i] < 0) cells.push_back(i);
    if (!cells.empty()) {
      logError() << "Infiltration model = " << option << " parameter is negative in cells = " << cells;
      logFatal(m.texts.consistency);
    }
  }

  void writeLogTable(const Model& m) const override {
    const std::string& option = m.run.model_infiltration;
    logInfo() << std::string(m.texts.name) + " - writeLogInfiltration - model_infiltration = " << option;
    mvSourceTermMaps::writeCellTable(m, mvFile::log_infiltration_file, [&](auto& names, auto& columns) {
      // The column name is built from the option, e.g. "horton_parameter".
      mvModelOutput::addFixedColumn(option + "_parameter", m.cellNb(), param, names, columns);
    });
    logInfo() << std::string(m.texts.name) + " - writeLogInfiltration done";
  }

  void apply(const Model& m, const Step& s) override {
    // withTally supplies the tally that the infiltration step takes as its last argument.
    withTally(m, s, [&](auto tally) {
      mvSourceSteps::infiltration(kind, m.cellNb(), param, s.dt, s.state.h, s.state.q, s.state.r, tally);
    });
  }
};

#endif
