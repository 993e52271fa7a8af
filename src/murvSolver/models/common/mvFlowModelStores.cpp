// What the model gives its results (mvResults): the names of its binary file, the columns of its
// maps and series at the storage times, and the set-up of output\ once every input is checked.

#include <string>
#include <vector>

#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvPorosityModel.h"

namespace out = mvModelOutput;

std::vector<std::string> mvFlowModel::binaryResultNames() const {
  std::vector<std::string> names = out::hydroBinaryNames(results.storeFlag());
  if (texts.porosity_columns && results.storeFlag() == out::StoreFlag::all) mvPorosityModel::appendPorosityNames(names);
  return names;
}

void mvFlowModel::prepareResults() {
  const mvResults::Heads heads{binaryResultNames(), bc_codes, qsection_names};
  results.askRoom(heads, cell_nb, loopTablesRoom());
  results.prepareFolder(continuesEarlierRun(), heads, [this] { fillResultMap(results.storeFlag()); });
  results.createFiles(heads, model_row.boundary_series, qsections, qsection_signs,
                      {texts.init_bnd_flux_file, texts.init_qsection_file});
}

void mvFlowModel::fillResultMap(out::StoreFlag flag) {
  mvResults::Map& map = results.map();
  map.names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, map.columns);
  if (texts.porosity_columns && flag == out::StoreFlag::all) {
    mvPorosityModel::appendPorosityNames(map.names);
    mvPorosityModel::appendPorosityColumns(cell_nb, *factors.porosity.phi, h, q, r, map.columns);
  }
}

void mvFlowModel::storeResultMaps(const std::string& store_flag, double& time) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  fillResultMap(flag);
  results.writeMap(time);
  results.keepMaxima(cell_nb, h, q, r);
}

void mvFlowModel::storeResultExtractionTimes(const std::string& store_flag, double& time, const std::string& label) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  mvResults::Map& map = results.map();
  map.names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, map.columns);
  results.writeExtractionMap(time, label);
  results.keepMaxima(cell_nb, h, q, r);
}

void mvFlowModel::storeResultProbes(double& time) { results.appendProbeLine(time, {&cell_zb, &h, &q, &r}); }

void mvFlowModel::storeResultBoundaryFluxes(double& time) {
  results.appendBoundaryFluxLine(time, bc_code_edges, edge_bnd_F1, edge_bnd_length);
}

void mvFlowModel::storeResultQsections(double& time) {
  results.appendQsectionLine(time, edge_bnd_F1, edge_bnd_length, edge_int_F1, edge_int_length);
}

std::uint64_t mvFlowModel::loopTablesRoom() const {
  std::uint64_t bytes = 0;
  // The wave speeds of the internal edges, sized at the first step that keeps them, before a
  // report of short steps (keepWaveSpeeds).
  if (edge_int_lambda_max.size() != edge_int_nb) bytes += sizeof(double) * edge_int_nb;
  if (active.allowed) {
    // The lists of the dry parts, which grow with the water: at most every cell, and at most one
    // run of cells or edges in two; a list that grows holds up to three times its entries while
    // it moves.
    using mvFiniteVolume::Run;
    bytes += 3 * (sizeof(mvIndex) * cell_nb + sizeof(Run) * (cell_nb / 2 + 1) + sizeof(Run) * (edge_int_nb / 2 + 1));
  }
  return bytes;
}
