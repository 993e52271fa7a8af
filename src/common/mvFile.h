/*
 * Defines the relative path of every folder and file in a simulation folder as text constants,
 * each made by joining one of four folder prefixes with a file name. A full path is the simulation
 * folder that mvIO keeps, which ends in a separator, plus one of these, as mvIO::absolutePath
 * builds it. The constants are C++17 inline variables, so every translation unit shares one object
 * of each. Each file constant is initialized from a folder constant defined above it in this
 * header, and that order of definition matters: moving a folder constant below its users would
 * break their initialization. The names ending in _root are prefixes, not whole file names.
 */
#ifndef MV_FILE_H
#define MV_FILE_H

#include <string>

// Names of every folder and file of a simulation folder, relative to it. The programs meet
// only through these files, so these texts are their contract.
namespace mvFile {

// Each folder text ends in a backslash, so a file constant is just the folder plus its name:
// input_folder + "geometry.murv" gives "input\geometry.murv". The separator is fixed here, while
// mvIO ends the simulation folder with mvString::dirSeparator().
inline const std::string primary_folder = std::string("primary_files") + "\\";
inline const std::string input_folder = std::string("input") + "\\";
inline const std::string log_folder = std::string("log") + "\\";
inline const std::string output_folder = std::string("output") + "\\";

// Held by a solver run for its whole life in the simulation folder itself.
inline const std::string run_lock_file = "murvSolver.lock";
// Stand while a tool writes and renames the maps of one run (mvTempFileSet::keepRecord).
inline const std::string input_zone_maps_record = input_folder + "murvZone_maps.pending";
inline const std::string input_porosity_maps_record = input_folder + "murvPorosityMapper_maps.pending";

inline const std::string input_boussinesq_file = input_folder + "Boussinesq_map.txt";
inline const std::string input_converter_file = primary_folder + "input.conv";
inline const std::string input_ddp_porosity_cell_file = input_folder + "DDP_cell_porosity_map.txt";
inline const std::string input_ddp_porosity_edge_bnd_file = input_folder + "DDP_edge_bnd_porosity_map.txt";
inline const std::string input_ddp_porosity_edge_int_file = input_folder + "DDP_edge_int_porosity_map.txt";
inline const std::string input_dip_porosity_cell_file = input_folder + "DIP_cell_porosity_map.txt";
inline const std::string input_dip_porosity_edge_bnd_file = input_folder + "DIP_edge_bnd_porosity_map.txt";
inline const std::string input_dip_porosity_edge_int_file = input_folder + "DIP_edge_int_porosity_map.txt";
inline const std::string input_extraction_time_file = input_folder + "extraction_times_list.txt";
inline const std::string input_friction_chezy_map = input_folder + "friction_chezy_map.txt";
inline const std::string input_friction_manning_map = input_folder + "friction_manning_map.txt";
inline const std::string input_friction_strickler_map = input_folder + "friction_strickler_map.txt";
inline const std::string input_hydro_boundary_timeseries = input_folder + "hydro_boundary_time_series.txt";
inline const std::string input_hydro_boundary_rating_curve = input_folder + "hydro_boundary_rating_curve.txt";
inline const std::string input_hydro_map_file_root = input_folder + "ResultHydro_p";
inline const std::string input_infiltration_h_proportional_parameter_map =
    input_folder + "infiltration_h_proportional_parameter_map.txt";
inline const std::string input_infiltration_horton_parameter_map =
    input_folder + "infiltration_horton_parameter_map.txt";
// A prefix only: it lacks the "p" of the map roots and has no ".txt", so it names no file by
// itself.
inline const std::string input_hotstart_file = input_folder + "ResultHydro_";
inline const std::string input_geo_file = input_folder + "geometry.murv";
inline const std::string input_initial_conditions_file = input_folder + "initial_conditions_map.txt";
inline const std::string input_momentum_dissipation_parameters_map = input_folder + "cell_momentum_dissipation_map.txt";
inline const std::string input_mp_porosity_cell_file = input_folder + "MP_cell_porosity_map.txt";
inline const std::string input_mp_exchange_cell_file = input_folder + "MP_cell_exchange_coeffs_map.txt";
inline const std::string input_postprocess_file = input_folder + "input.postproc";
inline const std::string input_porosity_mapper_file = primary_folder + "input.pmap";
inline const std::string input_porosity_mapper_buildings_file = primary_folder + "buildings.txt";
inline const std::string input_precipitation_stations = input_folder + "precipitation_station_codes_map.txt";
inline const std::string input_precipitation_time_series = input_folder + "precipitation_time_series.txt";
inline const std::string input_probe_locations_file = input_folder + "probe_locations.txt";
inline const std::string input_qsection_file = input_folder + "qsection.txt";
inline const std::string input_runoff_infiltration_coefficient_map = input_folder + "infiltration_coefficient_map.txt";
inline const std::string input_runoff_runoff_coefficient_map = input_folder + "runoff_coefficient_map.txt";
inline const std::string input_runoff_scs_parameter_map = input_folder + "scs_parameter_map.txt";
inline const std::string input_singular_head_loss_map = input_folder + "singular_head_loss_map.txt";
inline const std::string input_solver_file = input_folder + "input.solv";
inline const std::string input_sp_porosity_cell_file = input_folder + "SP_cell_porosity_map.txt";
inline const std::string input_wind_stations = input_folder + "wind_station_codes_map.txt";
inline const std::string input_wind_time_series = input_folder + "wind_time_series.txt";
inline const std::string input_zone_file = primary_folder + "input.zone";
inline const std::string log_boussinesq_file = log_folder + "boussinesq.txt";
inline const std::string log_cell_file = log_folder + "cells.txt";
inline const std::string log_cell_small_file = log_folder + "cells_small.txt";
inline const std::string log_converter_file = log_folder + "console_Converter.log";
inline const std::string log_ddp_porosity_cell_file = log_folder + "DDP_porosity_cells.txt";
inline const std::string log_ddp_porosity_edge_bnd_file = log_folder + "DDP_porosity_edge_bnd.txt";
inline const std::string log_ddp_porosity_edge_int_file = log_folder + "DDP_porosity_edge_int.txt";
inline const std::string log_dip_porosity_cell_file = log_folder + "DIP_porosity_cells.txt";
inline const std::string log_dip_porosity_edge_bnd_file = log_folder + "DIP_porosity_edge_bnd.txt";
inline const std::string log_dip_porosity_edge_int_file = log_folder + "DIP_porosity_edge_int.txt";
inline const std::string log_edge_int_file = log_folder + "edges_intern.txt";
inline const std::string log_edge_bnd_file = log_folder + "edges_boundary.txt";
inline const std::string log_edge_bnd_factors_file = log_folder + "edge_bnd_factors.txt";
inline const std::string log_edge_int_factors_file = log_folder + "edge_int_factors.txt";
inline const std::string log_friction_file = log_folder + "friction.txt";
inline const std::string log_infiltration_file = log_folder + "infiltration.txt";
// The log copies of the three primary input files keep their file names and differ only by lying
// under log\.
inline const std::string log_input_conv_file = log_folder + "input.conv";
inline const std::string log_input_postproc_file = log_folder + "input.postproc";
inline const std::string log_input_porosity_mapper_file = log_folder + "input.pmap";
inline const std::string log_mp_porosity_cell_file = log_folder + "MP_porosity_cell_parameters.txt";
inline const std::string log_node_file = log_folder + "nodes.txt";
inline const std::string log_postprocess_file = log_folder + "console_PostProcess.log";
inline const std::string log_porositymapper_file = log_folder + "console_PorosityMapper.log";
inline const std::string log_runoff_file = log_folder + "runoff.txt";
inline const std::string log_singular_head_loss_file = log_folder + "singular_head_loss.txt";
// createEmptyLogFolder removes any file already standing at folder plus the log name it is given,
// so a console log such as this one starts empty on each run; the log folder itself is kept.
inline const std::string log_solver_file = log_folder + "console_Solver.log";
inline const std::string log_sp_porosity_cell_file = log_folder + "SP_porosity_cells.txt";
inline const std::string log_topo_after_correction_file = log_folder + "topography_after_correction.txt";
inline const std::string log_topo_before_correction_file = log_folder + "topography_before_correction.txt";
inline const std::string log_topo_corrected_cells_file = log_folder + "topography_corrected_cells.txt";
inline const std::string log_wind_file = log_folder + "wind.txt";
inline const std::string log_zone_file = log_folder + "console_Zone.log";
// Where a hot start sets aside the maps of the earlier run that lie after its start.
inline const std::string output_earlier_run_folder = output_folder + "earlier_run" + "\\";
// Stands while a hot start sets the earlier run's files aside (mvHotStartOutput).
inline const std::string output_set_aside_record = output_folder + "earlier_run.pending";
inline const std::string output_boundary_fluxes_file = output_folder + "ResultBoundaryFluxes.txt";
// Besides the complete time stamp and ".txt", isResultMapName also expects a label in names built
// on this root.
inline const std::string output_extraction_time_file_root = output_folder + "ResultTime_p";
inline const std::string output_hydro_map_file_root = output_folder + "ResultHydro_p";
inline const std::string output_transport_map_file_root = output_folder + "ResultTransport_p";
// Holds the geometry section in the mvGeometryFileLayout layout, then the variable header, then
// one record per stored time; initBinFileMapDecimal writes the head and fillBinFileMapDecimal adds
// records. A hot start may cut it to the records before t_0 and continue it.
inline const std::string output_map_binary_file = output_folder + "ResultHydro.bin";
inline const std::string output_map_max_date_file = output_folder + "ResultHydro_DateOfMax.txt";
inline const std::string output_map_max_file = output_folder + "ResultHydro_Max.txt";
inline const std::string output_map_submersion_durations = output_folder + "SubmersionDurations.txt";
inline const std::string output_probes_file = output_folder + "ProbesTimeSeries.txt";
// Shares the bare name qsection.txt with input_qsection_file; only the folder tells the two apart,
// so neither may lose its folder prefix.
inline const std::string output_qsection_file = output_folder + "qsection.txt";

}  // namespace mvFile

#endif
