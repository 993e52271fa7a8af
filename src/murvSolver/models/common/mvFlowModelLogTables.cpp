// The log tables of the layer written at set-up: the parameter listing and the edge-factor
// tables (the option maps' are in mvFlowModelOptions.cpp).

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvFlowModel.h"

namespace fv = mvFiniteVolume;
namespace out = mvModelOutput;

// Writes the three set-up tables in a fixed order: the parameter listing, the boundary and
// interior edge-factor files, then the option maps; initModel calls it only when run.log_write is
// set, and releases the set-up-only edge tables right after.
void mvFlowModel::writeLogs() {
  writeLogSolver();
  writeLogEdgeFactors();
  writeLogOptions();
}

// The two pointer parameters are optional: a null pointer leaves its line out, so only a caller
// that passes them lists model_porosity_rainfall and n_por_tab_max. Nothing is written unless
// mvMessage::outfile is set, though both progress messages are still logged.
void mvFlowModel::writeLogSolver(const std::string* model_porosity_rainfall, const std::int64_t* n_por_tab_max) {
  const std::string name(texts.name);
  // The opening message takes texts.log_solver_opening where it is set, else the model's name; the
  // closing message always uses the name.
  logInfo() << std::string(texts.log_solver_opening != nullptr ? texts.log_solver_opening : texts.name) +
                   " - writeLogSolver";
  if (mvMessage::outfile != nullptr) {
    std::ostream& o = *mvMessage::outfile;
    // Keys are listed in alphabetical order; the optional lines keep their places in that order.
    out::listingLine(o, "cfl_max", run.cfl_max);
    out::listingLine(o, "div_corr_option", run.div_corr_option);
    out::listingLine(o, "dt_max", run.dt_max);
    out::listingLine(o, "dt_map", dt_map);
    out::listingLine(o, "dt_time_series", dt_time_series);
    out::listingLine(o, "fr_max", run.fr_max);
    out::listingLine(o, "h_min", run.h_min);
    out::listingLine(o, "map_storage_mode", run.map_storage_mode);
    out::listingLine(o, "model_friction", run.model_friction);
    out::listingLine(o, "model_hyp", run.model_hyp);
    out::listingLine(o, "model_infiltration", run.model_infiltration);
    out::listingLine(o, "model_momentum_diffusion", run.model_momentum_diffusion);
    if (model_porosity_rainfall != nullptr) out::listingLine(o, "model_porosity_rainfall", *model_porosity_rainfall);
    out::listingLine(o, "model_runoff", run.model_runoff);
    out::listingLine(o, "model_singular_head_loss", run.model_singular_head_loss);
    out::listingLine(o, "model_wind", run.model_wind);
    out::listingLine(o, "momentum_diffusion_coefficient", diffusion.coefficient);
    out::listingLine(o, "n_it_div_max", static_cast<std::uint64_t>(run.n_it_div_max));
    if (n_por_tab_max != nullptr) out::listingLine(o, "n_por_tab_max", static_cast<std::uint64_t>(*n_por_tab_max));
    out::listingLine(o, "negative_depth_detection", run.negative_depth_detection);
    out::listingLine(o, "num_scheme", run.num_scheme);
    out::listingLine(o, "t_0", run.t_0);
    out::listingLine(o, "t_max", run.t_max);
    out::listingLine(o, "topo_discretization", run.topo_discretization);
    out::listingLine(o, "v_max", run.v_max);
    // One line per probe name, read with probe_x and probe_y at the same index, so those two
    // vectors must hold at least as many entries as probe_names.
    for (std::uint64_t k = 0; k < run.probe_names.size(); ++k) {
      std::string label("probe name, x, y");
      // The 16-character label "probe name, x, y" is padded with 15 spaces to 31 characters before
      // "= ".
      label.resize(31, ' ');
      o << label << "= " << run.probe_names[k] << '\t' << run.probe_x[k] << '\t' << run.probe_y[k] << '\n';
    }
    o.flush();
  }
  logInfo() << name + " - writeLogSolver done";
}

void mvFlowModel::writeLogEdgeFactors(bool level_column) {
  // the edge-factor table speaks as the option tables do
  const std::string name(texts.logTables());
  logInfo() << name + " - writeLogEdgeFactors";
  // The factor vectors are filled here for these two files and released again at the end of the
  // method.
  fillFactorTable();
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  // x, y, then the level column where asked, then the index
  const auto elements = [&](const char* idx_name, std::uint64_t nb, const std::vector<double>& xm,
                            const std::vector<double>& ym, const std::vector<double>& zm) {
    out::elementColumns(idx_name, nb, xm, ym, names, columns);
    if (!level_column) return;
    out::addFixedColumn("z", nb, zm, names, columns);
    // Both vectors are rotated with the same bounds, so each name stays paired with its column.
    std::rotate(names.begin() + 2, names.end() - 1, names.end());
    std::rotate(columns.begin() + 2, columns.end() - 1, columns.end());
  };
  elements("idx_edge", edge_bnd_nb, edge_bnd_xm, edge_bnd_ym, edge_bnd_zm);
  // KEEP: the column of factors.fact_3_F2 (and below, of each of its sides) carries the label "fact_1_F1",
  // as the tables always have
  const std::pair<const char*, const std::vector<double>*> bnd[] = {
      {"fact_1_F1", &factors.fact_1_F1}, {"fact_2_F2", &factors.fact_2_F2}, {"fact_2_F3", &factors.fact_2_F3},
      {"fact_2_S2", &factors.fact_2_S2}, {"fact_1_F1", &factors.fact_3_F2}, {"fact_3_F3", &factors.fact_3_F3},
      {"fact_3_S2", &factors.fact_3_S2}};
  // The columns follow the array order, so the boundary file holds seven factor columns after the
  // element columns.
  for (const auto& c : bnd) out::addFixedColumn(c.first, edge_bnd_nb, *c.second, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_edge_bnd_factors_file), names, columns);

  // The interior table's index column takes its label from texts.edge_int_factor_index. Its
  // factors come in left/right pairs, with the left side first.
  elements(texts.edge_int_factor_index, edge_int_nb, edge_int_xm, edge_int_ym, edge_int_zm);
  const std::pair<const char*, const std::vector<double>*> in[] = {
      {"fact_1_F1_L", &factors.fact_1_F1_L}, {"fact_1_F1_R", &factors.fact_1_F1_R},
      {"fact_2_F2_L", &factors.fact_2_F2_L}, {"fact_2_F2_R", &factors.fact_2_F2_R},
      {"fact_2_F3_L", &factors.fact_2_F3_L}, {"fact_2_F3_R", &factors.fact_2_F3_R},
      {"fact_2_S2_L", &factors.fact_2_S2_L}, {"fact_2_S2_R", &factors.fact_2_S2_R},
      {"fact_1_F1_L", &factors.fact_3_F2_L}, {"fact_1_F1_R", &factors.fact_3_F2_R},
      {"fact_3_F3_L", &factors.fact_3_F3_L}, {"fact_3_F3_R", &factors.fact_3_F3_R},
      {"fact_3_S2_L", &factors.fact_3_S2_L}, {"fact_3_S2_R", &factors.fact_3_S2_R}};
  for (const auto& c : in) out::addFixedColumn(c.first, edge_int_nb, *c.second, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_edge_int_factors_file), names, columns);
  // Freed only after both files are written, because both tables read the filled vectors.
  freeFactorTable();
  logInfo() << name + " - writeLogEdgeFactors done";
}

// The boundary group is passed in the same order as the bnd array, and the interior group as L, R
// pairs for each factor, as in the in array.
void mvFlowModel::fillFactorTable() {
  fv::edgeFactorTable(meshView(), {{factors.fact_1_F1, factors.fact_2_F2, factors.fact_2_F3, factors.fact_2_S2,
                                    factors.fact_3_F2, factors.fact_3_F3, factors.fact_3_S2},
                                   {factors.fact_1_F1_L, factors.fact_1_F1_R, factors.fact_2_F2_L, factors.fact_2_F2_R,
                                    factors.fact_2_F3_L, factors.fact_2_F3_R, factors.fact_2_S2_L, factors.fact_2_S2_R,
                                    factors.fact_3_F2_L, factors.fact_3_F2_R, factors.fact_3_F3_L, factors.fact_3_F3_R,
                                    factors.fact_3_S2_L, factors.fact_3_S2_R}});
}

// Swapping each vector with an empty one releases its storage, not just its size. fact_1_F1,
// fact_1_F1_L and fact_1_F1_R are not in the list, so they keep their values after the tables are
// written.
void mvFlowModel::freeFactorTable() {
  for (std::vector<double>* v :
       {&factors.fact_2_F2, &factors.fact_2_F3, &factors.fact_2_S2, &factors.fact_3_F2, &factors.fact_3_F3,
        &factors.fact_3_S2, &factors.fact_2_F2_L, &factors.fact_2_F2_R, &factors.fact_2_F3_L, &factors.fact_2_F3_R,
        &factors.fact_2_S2_L, &factors.fact_2_S2_R, &factors.fact_3_F2_L, &factors.fact_3_F2_R, &factors.fact_3_F3_L,
        &factors.fact_3_F3_R, &factors.fact_3_S2_L, &factors.fact_3_S2_R})
    std::vector<double>().swap(*v);
}
