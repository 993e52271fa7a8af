// Parameter maps of the source options, shared by the flow models: read, checked and written to
// the log tables, with the texts and fatal locations of the model's mvModelTexts.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvModelOutput.h"
#include "murvSolver/models/common/mvMomentumDiffusion.h"

namespace {

using ULL = unsigned long long;

// Reads a parameter map of the input folder with `n` parameters per cell.
void readMap(const mvIO* io, const std::string& file, std::uint64_t n, std::uint64_t cell_nb,
             std::vector<std::vector<double>>& values, mvIO::MapColumns columns = mvIO::MapColumns::byPosition) {
  std::vector<std::string> names;
  mvIO::readVectorParameterFile(io->absolutePath(file), n, cell_nb, names, values, columns);
}

void sizeCheck(const char* text, std::uint64_t size, std::uint64_t cell_nb, const mvSourceLoc& loc_consistency) {
  if (size == cell_nb) return;
  logError() << text << static_cast<ULL>(size) << static_cast<ULL>(cell_nb);
  logFatal(loc_consistency);
}

void negativeLines(const char* text, const std::vector<double>& v) {
  for (std::uint64_t i = 0; i < v.size(); ++i)
    if (v[i] < 0) logError() << text << static_cast<ULL>(i) << v[i];
}

// Stations: no code 0 and times that never go back (codes beyond the stations of the series
// are refused when the tables are read).
void stationChecks(const char* what, const std::vector<std::uint64_t>& codes, const std::vector<double>& times,
                   const mvIO* io, const std::string& file, const mvSourceLoc& loc_consistency) {
  std::vector<std::uint64_t> zero;
  for (std::uint64_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 0) zero.push_back(i);
  if (!zero.empty()) {
    logError() << std::string(what) + " station code is zero or smaller in cells = " << zero;
    logFatal(loc_consistency);
  }
  for (std::uint64_t k = 1; k < times.size(); ++k) {
    if (times[k] < times[k - 1]) {
      logError() << std::string(what) + " time series - non-increasing times for records = " << static_cast<ULL>(k - 1)
                 << static_cast<ULL>(k);
      // the records as the file's own lines, which is where a user looks
      const std::string path = io->absolutePath(file);
      logError() << "  in lines" << static_cast<ULL>(mvIO::stationSeriesLine(path, k - 1)) << "and"
                 << static_cast<ULL>(mvIO::stationSeriesLine(path, k)) << "of" << file;
      logFatal(loc_consistency);
    }
  }
}

}  // namespace

void mvFlowModel::setFrictionParameters() {
  logInfo() << std::string(texts.name) + "::init - reading friction map";
  const std::string* file = nullptr;
  mvIO::MapColumns columns = mvIO::MapColumns::byPosition;
  if (run.model_friction == "chezy") {
    file = &mvFile::input_friction_chezy_map;
    columns = mvIO::MapColumns::frictionChezy;
  } else if (run.model_friction == "manning") {
    file = &mvFile::input_friction_manning_map;
    columns = mvIO::MapColumns::frictionManning;
  } else if (run.model_friction == "strickler") {
    file = &mvFile::input_friction_strickler_map;
    columns = mvIO::MapColumns::frictionStrickler;
  } else {
    logError() << "Friction model not handled = " << run.model_friction;
    logFatal(texts.friction_option);
  }
  std::vector<std::vector<double>> values;
  readMap(io, *file, 3, cell_nb, values, columns);
  friction_coeff_1.resize(cell_nb);
  friction_coeff_2.resize(cell_nb);
  friction_alpha.resize(cell_nb);
  friction_cos_alpha.resize(cell_nb);
  friction_sin_alpha.resize(cell_nb);
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    friction_coeff_1[i] = values[0][i];
    friction_coeff_2[i] = values[1][i];
    const double a = mvSourceSteps::degreesToRadians(values[2][i]);
    friction_alpha[i] = a;
    friction_cos_alpha[i] = std::cos(a);
    friction_sin_alpha[i] = std::sin(a);
  }
  logInfo() << "             - friction map read \n";
}

void mvFlowModel::setSingularHeadLossParameters() {
  logInfo() << std::string(texts.name) + "::init - reading singular head loss map";
  std::vector<std::vector<double>> values;
  readMap(io, mvFile::input_singular_head_loss_map, 4, cell_nb, values, mvIO::MapColumns::singularHeadLoss);
  singular_head_loss_h_threshold = values[0];
  singular_head_loss_coeff_1 = values[1];
  singular_head_loss_coeff_2 = values[2];
  singular_head_loss_alpha.resize(cell_nb);
  for (std::uint64_t i = 0; i < cell_nb; ++i)
    singular_head_loss_alpha[i] = mvSourceSteps::degreesToRadians(values[3][i]);
  if (texts.head_loss_closing_line) logInfo() << "             - friction map read \n";
}

void mvFlowModel::setRunoffParameters() {
  logInfo() << "\n \n";
  logInfo() << std::string(texts.name) + "::init - reading runoff parameter map";
  std::vector<std::vector<double>> values;
  if (run.model_runoff == "full_rainfall") {
  } else if (run.model_runoff == "infiltration_coefficient") {
    readMap(io, mvFile::input_runoff_infiltration_coefficient_map, 1, cell_nb, values);
    runoff_param = values[0];
  } else if (run.model_runoff == "runoff_coefficient") {
    readMap(io, mvFile::input_runoff_runoff_coefficient_map, 1, cell_nb, values);
    runoff_param = values[0];
  } else if (run.model_runoff == "scs") {
    readMap(io, mvFile::input_runoff_scs_parameter_map, 2, cell_nb, values, mvIO::MapColumns::scs);
    scs_I_a = values[0];
    scs_S = values[1];
    // the curve-number balance of every cell starts empty
    scs_abstraction.assign(cell_nb, 0.0);
    scs_retention.assign(cell_nb, 0.0);
  } else {
    logError() << "Runoff model not handled = " << run.model_runoff;
    logFatal(texts.runoff_option);
  }
  logInfo() << "             - Runoff parameter map read \n";
}

void mvFlowModel::carryRunoffStateIntoHotStart() {
  if (!continuesEarlierRun() || !runoff_active || runoff_kind != mvSourceSteps::RunoffKind::scs) return;
  // The earlier run stored its first result map at its start, and the maps up to t_0 stay in
  // output\ (the hot-start map was copied from there): the earliest dates the rain it took.
  double from = run.t_0;
  bool dated = false;
  std::vector<std::string> names;
  if (mvPlatform::listDirectory(io->absolutePath(mvFile::output_folder), names))
    for (const std::string& name : names)
      if (mvIO::isResultMapName(name, "ResultHydro_p") || mvIO::isResultMapName(name, "ResultTime_p")) {
        const double time = mvIO::timeFromFileName(name);
        if (time <= run.t_0 && (!dated || time < from)) from = time;
        dated = dated || time <= run.t_0;
      }
  if (!dated) {
    logWarn() << "Hot start: no result map of the earlier run in" << mvFile::output_folder
              << "dates its start: the curve-number runoff ('scs') starts anew at t_0 =" << run.t_0
              << "s, as if no rain had fallen before (the initial abstraction is taken again)";
    return;
  }
  std::vector<std::vector<double>> depths(precipitation_rate.size());
  for (std::size_t k = 0; k < depths.size(); ++k)
    mvSourceSteps::rainDepthsBySign(precipitation_time, precipitation_rate[k], from, run.t_0, depths[k]);
  mvSourceSteps::scsStateAfterRain(cell_nb, depths, precipitation_station_code, scs_I_a, scs_S, scs_abstraction,
                                   scs_retention);
  logInfo() << "Hot start: the curve-number runoff ('scs') goes on from the rain of" << from << "s to t_0 =" << run.t_0
            << "s (the earlier run's first result map in" << mvFile::output_folder << "dates its start)";
}

void mvFlowModel::setInfiltrationParameters() {
  logInfo() << "\n \n";
  logInfo() << std::string(texts.name) + "::init - reading infiltration parameter map";
  logInfo() << "             - model_infiltration = " << run.model_infiltration;
  infiltration_param.resize(cell_nb);
  std::vector<std::vector<double>> values;
  if (run.model_infiltration == "h_proportional") {
    readMap(io, mvFile::input_infiltration_h_proportional_parameter_map, 1, cell_nb, values);
  } else if (run.model_infiltration == "horton") {
    readMap(io, mvFile::input_infiltration_horton_parameter_map, 1, cell_nb, values);
  } else {
    logError() << "Infiltration model not handled = " << run.model_infiltration;
    logFatal(texts.infiltration_option);
  }
  infiltration_param = values[0];
  logInfo() << "             - Infiltration parameter map read \n";
}

void mvFlowModel::setParabParameters() {
  logInfo() << "setParabParameters - top";
  // Some models pass here in every run; three internal-edge arrays that no step reads are not
  // kept for a run that diffuses no momentum.
  if (!parab_active) return;
  mvMomentumDiffusion::edgeFactors(edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_xg, cell_yg, edge_int_norm_x,
                                   edge_int_norm_y, edge_int_length, edge_int_parab_factor);
  work_parab_coefficient.assign(edge_int_nb, 0.0);
  work_parab_flux.assign(edge_int_nb, 0.0);
}

void mvFlowModel::checkOptionConsistency() {
  checkFrictionInfiltrationConsistency();
  checkRunoffHeadLossWindConsistency();
}

void mvFlowModel::checkFrictionInfiltrationConsistency() {
  if (friction_active) {
    sizeCheck("Vector size error: friction_coeff_1.size(), cell_nb = ", friction_coeff_1.size(), cell_nb,
              texts.consistency);
    negativeLines("Friction_coefficient_1 is negative - cell, value = ", friction_coeff_1);
    sizeCheck("Vector size error: friction_coeff_2.size(), cell_nb = ", friction_coeff_2.size(), cell_nb,
              texts.consistency);
    negativeLines("Friction_coefficient_2 is negative - cell, value = ", friction_coeff_2);
    sizeCheck("Vector size error: friction_alpha.size(), cell_nb = ", friction_alpha.size(), cell_nb,
              texts.consistency);
  }
  if (run.model_infiltration == "h_proportional" || run.model_infiltration == "horton") {
    if (infiltration_param.size() != cell_nb) {
      logError() << "Infiltration model " << run.model_infiltration
                 << "Vector size error : infiltratation _param.size(), cell_nb = "
                 << static_cast<ULL>(infiltration_param.size()) << static_cast<ULL>(cell_nb);
      logFatal(texts.consistency);
    }
    std::vector<std::uint64_t> cells;
    for (std::uint64_t i = 0; i < cell_nb; ++i)
      if (infiltration_param[i] < 0) cells.push_back(i);
    if (!cells.empty()) {
      logError() << "Infiltration model = " << run.model_infiltration << " parameter is negative in cells = " << cells;
      logFatal(texts.consistency);
    }
  }
}

void mvFlowModel::checkRunoffHeadLossWindConsistency() {
  if (runoff_active) {
    sizeCheck("Vector size error: precipitation_station_code.size(), cell_nb = ", precipitation_station_code.size(),
              cell_nb, texts.consistency);
    stationChecks("Precipitation", precipitation_station_code, precipitation_time, io,
                  mvFile::input_precipitation_time_series, texts.consistency);
    if (run.model_runoff == "infiltration_coefficient" || run.model_runoff == "runoff_coefficient") {
      std::vector<std::uint64_t> cells;
      for (std::uint64_t i = 0; i < cell_nb; ++i)
        if (runoff_param[i] < 0 || runoff_param[i] > 1) cells.push_back(i);
      if (!cells.empty()) {
        logError() << "Infiltrataion / runoff coefficient < 0 or > 1 in cells = " << cells;
        logFatal(texts.consistency);
      }
    }
    if (run.model_runoff == "scs") {
      std::vector<std::uint64_t> ia, s;
      for (std::uint64_t i = 0; i < cell_nb; ++i) {
        if (scs_I_a[i] < 0) ia.push_back(i);
        if (scs_S[i] < 0) s.push_back(i);
      }
      if (!ia.empty()) logError() << "SCS - Ia negative in cells = " << ia;
      if (!s.empty()) logError() << "SCS - S negative in cells = " << s;
      if (!ia.empty() || !s.empty()) logFatal(texts.consistency);
    }
  }
  if (head_loss_active) {
    sizeCheck("Vector size error: singular_head_loss_coeff_1.size(), cell_nb = ", singular_head_loss_coeff_1.size(),
              cell_nb, texts.consistency);
    negativeLines("singular_head_loss_coefficient_1 is negative - cell, value = ", singular_head_loss_coeff_1);
    sizeCheck("Vector size error: singular_head_loss_coeff_2.size(), cell_nb = ", singular_head_loss_coeff_2.size(),
              cell_nb, texts.consistency);
    negativeLines("singular_head_loss_coefficient_2 is negative - cell, value = ", singular_head_loss_coeff_2);
    sizeCheck("Vector size error: singular_head_loss_alpha.size(), cell_nb = ", singular_head_loss_alpha.size(),
              cell_nb, texts.consistency);
  }
  if (wind_active) {
    sizeCheck("Vector size error: wind_station_code.size(), cell_nb = ", wind_station_code.size(), cell_nb,
              texts.consistency);
    stationChecks("Wind", wind_station_code, wind_time, io, mvFile::input_wind_time_series, texts.consistency);
  }
}

void mvFlowModel::writeLogOptions() {
  if (friction_active) writeLogFriction();
  if (infiltration_active) writeLogInfiltration();
  if (parab_active) writeLogMomentumDiffusion();
  if (runoff_active) writeLogRunoff();
  if (head_loss_active) writeLogSingularHeadLoss();
  if (wind_active) writeLogWind();
}

void mvFlowModel::writeLogFriction() {
  namespace out = mvModelOutput;
  logInfo() << std::string(texts.logTables()) + " - writeLogFriction - model_friction = " << run.model_friction;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addFixedColumn(run.model_friction + "_coeff_1", cell_nb, friction_coeff_1, names, columns);
  out::addFixedColumn(run.model_friction + "_coeff_2", cell_nb, friction_coeff_2, names, columns);
  out::addFixedColumn(run.model_friction + "_alpha", cell_nb, friction_alpha, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_friction_file), names, columns);
  logInfo() << std::string(texts.logTables()) + " - writeLogFriction done";
}

void mvFlowModel::writeLogInfiltration() {
  namespace out = mvModelOutput;
  logInfo() << std::string(texts.name) + " - writeLogInfiltration - model_infiltration = " << run.model_infiltration;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addFixedColumn(run.model_infiltration + "_parameter", cell_nb, infiltration_param, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_infiltration_file), names, columns);
  logInfo() << std::string(texts.name) + " - writeLogInfiltration done";
}

void mvFlowModel::writeLogRunoff() {
  namespace out = mvModelOutput;
  logInfo() << std::string(texts.logTables()) + " - writeLogRunoff - model_runoff = " << run.model_runoff;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addIntegerColumn("precip_station", cell_nb, precipitation_station_code, names, columns);
  if (run.model_runoff == "infiltration_coefficient" || run.model_runoff == "runoff_coefficient") {
    out::addFixedColumn(run.model_runoff + "_parameter", cell_nb, runoff_param, names, columns);
  } else if (run.model_runoff == "scs") {
    out::addFixedColumn("scs_I_a", cell_nb, scs_I_a, names, columns);
    out::addFixedColumn("scs_S", cell_nb, scs_S, names, columns);
  }
  mvIO::createFileMapString(io->absolutePath(mvFile::log_runoff_file), names, columns);
  logInfo() << std::string(texts.logTables()) + " - writeLogRunoff done";
}

void mvFlowModel::writeLogSingularHeadLoss() {
  namespace out = mvModelOutput;
  logInfo() << std::string(texts.logTables()) + " - writeSingularHeadLoss - model_singular_head_loss = "
            << run.model_singular_head_loss;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addFixedColumn("head_loss_coeff_1", cell_nb, singular_head_loss_coeff_1, names, columns);
  out::addFixedColumn("head_loss_coeff_2", cell_nb, singular_head_loss_coeff_2, names, columns);
  out::addFixedColumn("head_loss_alpha", cell_nb, singular_head_loss_alpha, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_singular_head_loss_file), names, columns);
  logInfo() << std::string(texts.logTables()) + " - writeSingularHeadLoss done";
}

void mvFlowModel::writeLogWind() {
  namespace out = mvModelOutput;
  logInfo() << std::string(texts.logTables()) + " - writeLogWind - model_wind = " << run.model_wind;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  out::elementColumns("idx_cell", cell_nb, cell_xg, cell_yg, names, columns);
  out::addIntegerColumn("wind_station", cell_nb, wind_station_code, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_wind_file), names, columns);
  logInfo() << std::string(texts.logTables()) + " - writeLogWind done";
}

void mvFlowModel::writeLogMomentumDiffusion() { logInfo() << "Not implemented yet"; }
