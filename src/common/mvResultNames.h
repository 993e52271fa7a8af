#ifndef MV_RESULT_NAMES_H
#define MV_RESULT_NAMES_H

// The column names of the result files, for every writer and reader of them: the text result
// maps and the binary result file of the flow models, and the tables of post-processing.

#include <string>
#include <vector>

namespace mvResultNames {

// Cell columns in front of every text result map and post-processing table.
inline const std::string x = "x";
inline const std::string y = "y";
inline const std::string zb = "zb";
// The first name of the binary result file's variable header, and the third column of the
// maxima tables.
inline const std::string bottom_elevation = "bottom_elevation";

// Hydraulic variables.
inline const std::string water_depth = "water_depth";
inline const std::string unit_discharge_x = "unit_discharge_x";
inline const std::string unit_discharge_y = "unit_discharge_y";
inline const std::string unit_discharge_norm = "unit_discharge_norm";
inline const std::string surface_elevation = "surface_elevation";
inline const std::string velocity_x = "velocity_x";
inline const std::string velocity_y = "velocity_y";
inline const std::string velocity_norm = "velocity_norm";
inline const std::string froude = "froude";
inline const std::string specific_head = "specific_head";
inline const std::string total_head = "total_head";

// The hydraulic result list of the store flag "default", and what "all" adds to it.
inline const std::vector<std::string> hydro_default = {water_depth, unit_discharge_x, unit_discharge_y,
                                                       unit_discharge_norm};
inline const std::vector<std::string> hydro_all_extra = {surface_elevation, velocity_x, velocity_y,
                                                         velocity_norm,     froude,     specific_head,
                                                         total_head};

// The porosity-weighted columns that the single and dual integral porosity models add with the
// store flag "all".
inline const std::vector<std::string> porosity_weighted = {"phi_by_water_depth", "phi_by_unit_discharge_x",
                                                           "phi_by_unit_discharge_y", "phi_by_unit_discharge_norm"};

// KEEP: the depth-dependent porosity model's own spellings: its text maps (the two padded
// names of the store flag "default" included) and its binary records.
inline const std::string ddp_map_discharge_y = "unit_discharge_y ";
inline const std::string ddp_map_discharge_norm = "unit_disch_norm  ";
inline const std::string ddp_discharge_norm = "unit_disch_norm";
inline const std::string ddp_binary_discharge_norm = "unit_disc_norm";
inline const std::vector<std::string> ddp_storage = {"theta", "theta_velocity_x", "theta_velocity_y",
                                                     "theta_veloc_norm"};
inline const std::vector<std::string> ddp_binary_porosity_weighted = {"phi_by_wat_depth", "phi_by_disc_x",
                                                                      "phi_by_disc_y", "phi_by_disc_norm"};

// Submersion table of post-processing.
inline const std::string first_submersion_date = "first_submersion_date";
inline const std::string max_submersion_duration = "max_submersion_duration";
inline const std::string total_submersion_duration = "total_submersion_duration";

}  // namespace mvResultNames

#endif
