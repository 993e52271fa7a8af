#ifndef MV_PARENT_H
#define MV_PARENT_H

#include <cstdint>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/mvModels.h"
#include "murvSolver/models/mvMeshIndex.h"

class mvIO;
class mvMesh;
struct mvGeometryTables;
class mvSolverParam;
class mvBoundaryCondition;
class mvBoundaryConditionTimeSeries;
class mvBoundaryConditionRating;
class mvParent;

// The maker of the model of a registry row (common/mvModels.h), defined in the model's own unit:
//   template <> mvParent* mvMake<mvModelId::swes>() { return new mvSwes(); }
// The factory takes the maker of every id, so a model without one does not link.
template <mvModelId id>
mvParent* mvMake();

// The abstract flow model. The solver's main sees a model only through this class; the five
// flow models share its members: the flat copy of the mesh, the boundary condition of every
// boundary edge, the series streams, the rain and wind station tables and the storage
// clock. The mesh is copied once into flat tables so that the time loop never walks mesh
// objects; per-cell lists are offset-plus-index arrays.
class mvParent {
 public:
  mvParent();
  ~mvParent();  // not virtual: the solver never destroys its model
  mvParent(const mvParent&) = delete;
  mvParent& operator=(const mvParent&) = delete;

  virtual bool execute() = 0;
  virtual void importAttributesFromSolverParam(mvSolverParam* param) = 0;
  virtual bool init(mvMesh* mesh) = 0;

  // The model named by the run parameter model_hyperb, holding `io`; a name that is no model's
  // stops with the list of models.
  static mvParent* create(mvSolverParam* param, mvIO* io);

  void setIOPointer(mvIO* folder) { io = folder; }
  // The storage clock after the step of dt that ended at t: sets store_maps and
  // store_time_series where the step reached a map or series time (it never clears them).
  void checkStore(const double& t, const double& dt);
  // The same for the step from t_before, the time the model held before it, to t. The models
  // call this one: t - dt can round below t_before, and a step from a map time would then be
  // seen passing it again.
  void checkStoreStep(double t_before, double t);
  void displayBiblio();

  // The flat tables from the mesh (with the per-cell lists where cell_edge_lists_with_tables);
  // with `release`, the mesh frees each kind of its elements as soon as it is copied (it is then
  // only good for deletion).
  void setMeshTables(mvMesh* mesh, bool release = false);
  // Whether a mesh has more cells, nodes or edges than the index tables hold (each such count
  // logged as an error with the limit); setMeshTables stops on it before building a table.
  static bool meshCountsRefused(std::uint64_t cells, std::uint64_t nodes, std::uint64_t edges_bnd,
                                std::uint64_t edges_int);
  // The per-cell edge lists and neighbours from the edge tables (part of setMeshTables).
  void setCellEdgeLists();
  // Frees the internal edges' midpoints (xm, ym, zm), for a model whose steps never read them
  // once it is set up.
  void releaseEdgeMidpoints();
  // The cell holding each point, in order, up to the first point outside the mesh (logged by
  // the mesh); returns the count located, so that a model never reads the mesh itself.
  std::uint64_t locateProbeCells(mvMesh* mesh, const std::vector<double>& x, const std::vector<double>& y,
                                 std::vector<std::uint64_t>& cells);
  bool initBoundaryConditions();

  double interpolateTimeSeries(const std::vector<double>& times, const std::vector<double>& values, const double& t);
  void setPrecipitationStationCodes();
  void setPrecipitationTimeSeriesTable();
  void setWindStationCodes();
  void setWindVelocityTimeSeriesTables();

 protected:
  // The boundary type words the model handles, separated by blanks (set by the model); null:
  // every type is taken.
  const char* boundary_types = nullptr;
  std::vector<std::string> biblio_reference_list;
  mvIO* io;
  std::vector<mvBoundaryConditionRating*> bc_rating_curves;
  std::vector<mvBoundaryConditionTimeSeries*> bc_time_series;
  std::ofstream boundary_flux_file;
  std::string probe_file_path;
  std::ofstream probe_file;
  std::ofstream qsection_file;
  std::vector<double> edge_int_parab_factor;

  // Rain and wind stations: the 1-based station of each cell and the series of each station.
  std::vector<std::uint64_t> precipitation_station_code;
  std::vector<double> precipitation_time;
  std::vector<std::vector<double>> precipitation_rate;
  std::vector<std::uint64_t> wind_station_code;
  std::vector<double> wind_time;
  std::vector<std::vector<double>> wind_velocity_x;
  std::vector<std::vector<double>> wind_velocity_y;

  double dt_map;
  double dt_time_series;
  bool store_maps;
  bool store_time_series;

  // ---- Flat mesh tables (filled by setMeshTables) ----
  // An element's index is its position in these tables (the geometry file stores them so).
  std::vector<std::int32_t> bc_codes;
  std::vector<std::vector<std::uint64_t>> bc_code_edges;  // per code of bc_codes: its boundary edges
  std::vector<std::string> qsection_names;
  std::vector<std::vector<std::string>> qsections;
  std::vector<std::vector<std::int32_t>> qsection_signs;

  std::uint64_t edge_bnd_nb;
  std::vector<std::int32_t> edge_bnd_bc_code;
  std::vector<mvBoundaryCondition*> edge_bnd_bc;  // filled by initBoundaryConditions
  std::vector<mvIndex> edge_bnd_cell;
  std::vector<double> edge_bnd_length;
  std::vector<double> edge_bnd_xm;
  std::vector<double> edge_bnd_ym;
  std::vector<double> edge_bnd_zm;
  std::vector<double> edge_bnd_norm_x;  // unit normal into the domain
  std::vector<double> edge_bnd_norm_y;

  std::uint64_t edge_int_nb;
  std::vector<mvIndex> edge_int_cell_l;
  std::vector<mvIndex> edge_int_cell_r;
  std::vector<double> edge_int_length;
  std::vector<double> edge_int_xm;
  std::vector<double> edge_int_ym;
  std::vector<double> edge_int_zm;
  std::vector<double> edge_int_norm_x;  // unit normal from the left to the right cell
  std::vector<double> edge_int_norm_y;

  std::uint64_t cell_nb;
  std::vector<double> cell_area;
  std::vector<double> cell_xg;
  std::vector<double> cell_yg;
  // Cell c's boundary edges are cell_edges_bnd[cell_edges_bnd_offset[c] .. cell_edges_bnd_offset[c + 1]),
  // ascending; likewise its internal edges in cell_edges_int, and at the same positions of
  // cell_neighbours the cell across each of them. Both offset arrays hold cell_nb + 1 entries.
  std::vector<mvIndex> cell_edges_bnd_offset;
  std::vector<mvIndex> cell_edges_bnd;
  std::vector<mvIndex> cell_edges_int_offset;
  std::vector<mvIndex> cell_edges_int;
  std::vector<mvIndex> cell_neighbours;
  std::vector<double> cell_zb;
  // Whether setCellEdgeLists fills cell_neighbours: a model whose scheme never reads them leaves
  // them empty (the cell across an edge is also the other of the edge's two cells).
  bool cell_neighbour_lists = true;
  // Whether setMeshTables makes the per-cell lists too; a flow model makes them (setCellEdgeLists)
  // after the larger arrays of its step, in the room that is left (see sizeWorkVectors).
  bool cell_edge_lists_with_tables = true;

  std::uint64_t node_nb;

 private:
  // The parts of setMeshTables, from the mesh's flat tables `t` where it was read as tables,
  // else from its element objects: the boundary edges, the internal edges, the cells, and the
  // discharge sections and boundary codes (each code's edges by index).
  void takeBoundaryEdgeTables(mvMesh* mesh, mvGeometryTables* t, bool release);
  void takeInternalEdgeTables(mvMesh* mesh, mvGeometryTables* t, bool release);
  void takeCellTables(mvMesh* mesh, mvGeometryTables* t, bool release);
  void takeSectionAndCodeTables(mvMesh* mesh, mvGeometryTables* t);
  // The parts of initBoundaryConditions: the time-series columns (each code's column), the
  // rating curves, then each boundary edge's condition, its code's column or else its curve.
  void readTimeSeriesConditions(std::vector<std::int32_t>& ts_codes,
                                std::unordered_map<std::int32_t, std::size_t>& ts_column);
  void readRatingCurveConditions(std::vector<std::int32_t>& rc_codes);
  void assignEdgeConditions(const std::vector<std::int32_t>& ts_codes, const std::vector<std::int32_t>& rc_codes);
};

#endif
