// Results of the shallow-water model: result maps, time series and log tables, written through
// the functions every flow model shares.

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "murvSolver/models/swes/mvSwes.h"

namespace out = mvModelOutput;

// Returns without writing anything when the flag string maps to none. Otherwise it refills the
// shared map_names and map_columns buffers from the cell coordinates, cell_zb, h, q and r. It then
// writes one map stamped with time, rounded to n_decimal digits, in output_format_kind.
void mvSwes::storeResultMaps(const std::string& store_flag, double& time) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag == out::StoreFlag::none) return;
  map_names = out::hydroMapNames(flag);
  out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, map_columns);
  out::writeResultMap(*io, time, map_names, map_columns, static_cast<std::uint64_t>(n_decimal), output_format_kind);
}

// Writes the extraction map only when the flag is not none. The extraction index still advances on
// every call, so a call with flag none still uses up one extraction time.
void mvSwes::storeResultExtractionTimes(const std::string& store_flag, double& time, const std::string& label) {
  const out::StoreFlag flag = out::storeFlagOf(store_flag);
  if (flag != out::StoreFlag::none) {
    map_names = out::hydroMapNames(flag);
    out::hydroColumns(flag, cell_nb, cell_xg, cell_yg, cell_zb, h, q, r, map_columns);
    out::writeExtractionMap(*io, time, label, map_names, map_columns, static_cast<std::uint64_t>(n_decimal));
  }
  // With three extraction times, the third call brings the index to 3 and clears
  // has_extraction_time.
  ++extraction_time_index;
  if (extraction_time_index >= extraction_times.size()) has_extraction_time = false;
}

void mvSwes::storeResultProbes(double& time) {
  // Appends one record for time to probe_file. It passes probe_cells and the four fields cell_zb,
  // h, q and r as one list in this order, and uses series_line as a reused line buffer.
  out::appendProbeRecord(probe_file, time, probe_cells, {&cell_zb, &h, &q, &r}, series_line);
}

void mvSwes::storeResultBoundaryFluxes(double& time) {
  // Builds the record from the boundary edges' F1 and lengths, with bc_code_edges as the edge
  // selection.
  out::appendBoundaryFluxRecord(boundary_flux_file, time, bc_code_edges, edge_bnd_F1, edge_bnd_length, series_line);
}

void mvSwes::storeResultQsections(double& time) {
  // Passes both the boundary and the internal edge F1 and length arrays, so qsection_edges can be
  // served from either set.
  out::appendQsectionRecord(qsection_file, time, qsection_edges, edge_bnd_F1, edge_bnd_length, edge_int_F1,
                            edge_int_length, series_line);
}

// Writes the solver listing first, then the two edge factor files, then the options.
void mvSwes::writeLogs() {
  writeLogSolver();
  writeLogEdgeFactors();
  writeLogOptions();
}

void mvSwes::writeLogSolver() {
  logInfo() << "mvSwes - writeLogSolver";
  // Without an open listing stream nothing is listed, and only the start and end log lines appear.
  if (mvMessage::outfile != nullptr) {
    std::ostream& o = *mvMessage::outfile;
    out::listingLine(o, "cfl_max", cfl_max);
    out::listingLine(o, "div_corr_option", div_corr_option);
    out::listingLine(o, "dt_max", dt_max);
    out::listingLine(o, "dt_map", dt_map);
    out::listingLine(o, "dt_time_series", dt_time_series);
    out::listingLine(o, "fr_max", fr_max);
    out::listingLine(o, "h_min", h_min);
    out::listingLine(o, "map_storage_mode", map_storage_mode);
    out::listingLine(o, "model_friction", model_friction);
    out::listingLine(o, "model_hyp", model_hyp);
    out::listingLine(o, "model_infiltration", model_infiltration);
    out::listingLine(o, "model_momentum_diffusion", model_momentum_diffusion);
    out::listingLine(o, "model_runoff", model_runoff);
    out::listingLine(o, "model_singular_head_loss", model_singular_head_loss);
    out::listingLine(o, "model_wind", model_wind);
    out::listingLine(o, "momentum_diffusion_coefficient", momentum_diffusion_coefficient);
    // The cast to std::uint64_t selects the integer overload of listingLine for n_it_div_max.
    out::listingLine(o, "n_it_div_max", static_cast<std::uint64_t>(n_it_div_max));
    out::listingLine(o, "negative_depth_detection", negative_depth_detection);
    out::listingLine(o, "num_scheme", num_scheme);
    out::listingLine(o, "t_0", t_0);
    out::listingLine(o, "t_max", t_max);
    out::listingLine(o, "topo_discretization", topo_discretization);
    out::listingLine(o, "v_max", v_max);
    // Each probe gets one line, and probe_x and probe_y are read at the same index k, so they need
    // at least as many entries as probe_names.
    for (std::uint64_t k = 0; k < probe_names.size(); ++k) {
      std::string label("probe name, x, y");
      // "probe name, x, y" has 16 characters, so 15 spaces are added before "= ".
      label.resize(31, ' ');
      o << label << "= " << probe_names[k] << '\t' << probe_x[k] << '\t' << probe_y[k] << '\n';
    }
    // Flushes so the listing reaches the file before the later log steps run.
    o.flush();
  }
  logInfo() << "mvSwes - writeLogSolver done";
}

void mvSwes::writeLogEdgeFactors() {
  logInfo() << "mvSwes - writeLogEdgeFactors";
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> columns;
  // The boundary table starts from the edge index and midpoint columns of edge_bnd_nb edges.
  out::elementColumns("idx_edge", edge_bnd_nb, edge_bnd_xm, edge_bnd_ym, names, columns);
  // the column of fact_3_F2 carries the label "fact_1_F1", as the table always has
  const std::pair<const char*, const std::vector<double>*> bnd[] = {
      {"fact_1_F1", &fact_1_F1}, {"fact_2_F2", &fact_2_F2}, {"fact_2_F3", &fact_2_F3}, {"fact_2_S2", &fact_2_S2},
      {"fact_1_F1", &fact_3_F2}, {"fact_3_F3", &fact_3_F3}, {"fact_3_S2", &fact_3_S2}};
  // Each label and field pair adds one fixed-format column of edge_bnd_nb values.
  for (const auto& c : bnd) out::addFixedColumn(c.first, edge_bnd_nb, *c.second, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_edge_bnd_factors_file), names, columns);

  // The same names and columns buffers are passed again to start the internal edge table.
  out::elementColumns("idx_edge", edge_int_nb, edge_int_xm, edge_int_ym, names, columns);
  const std::pair<const char*, const std::vector<double>*> in[] = {
      {"fact_1_F1_L", &fact_1_F1_L}, {"fact_1_F1_R", &fact_1_F1_R}, {"fact_2_F2_L", &fact_2_F2_L},
      {"fact_2_F2_R", &fact_2_F2_R}, {"fact_2_F3_L", &fact_2_F3_L}, {"fact_2_F3_R", &fact_2_F3_R},
      {"fact_2_S2_L", &fact_2_S2_L}, {"fact_2_S2_R", &fact_2_S2_R}, {"fact_1_F1_L", &fact_3_F2_L},
      {"fact_1_F1_R", &fact_3_F2_R}, {"fact_3_F3_L", &fact_3_F3_L}, {"fact_3_F3_R", &fact_3_F3_R},
      {"fact_3_S2_L", &fact_3_S2_L}, {"fact_3_S2_R", &fact_3_S2_R}};
  // Internal edges carry a left and a right value per factor, so this table gets fourteen factor
  // columns.
  for (const auto& c : in) out::addFixedColumn(c.first, edge_int_nb, *c.second, names, columns);
  mvIO::createFileMapString(io->absolutePath(mvFile::log_edge_int_factors_file), names, columns);
  logInfo() << "mvSwes - writeLogEdgeFactors done";
}
