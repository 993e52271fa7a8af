#ifndef MV_POROSITY_MAPPER_PIPELINE_H
#define MV_POROSITY_MAPPER_PIPELINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvGeometry.h"
#include "common/mvMessage.h"

class mvCell;
class mvEdgeBoundary;
class mvEdgeIntern;
class mvIO;
class mvMesh;
class mvNode;
class mvPorosityMapperParam;
class mvRasterBuildings;

// The porosity mapper's working object: the buildings (footprints or a raster), the level
// list, and the porosities of cells and edges it computes and writes as the maps of the SP, DIP
// and DDP models.
class mvPorosityMapperPipeline {
 public:
  mvPorosityMapperPipeline(mvIO* io, mvPorosityMapperParam* param, mvMesh* mesh);
  // The program keeps the pipeline to its end; a test that frees it frees the raster with it.
  ~mvPorosityMapperPipeline();
  mvPorosityMapperPipeline(const mvPorosityMapperPipeline&) = delete;
  mvPorosityMapperPipeline& operator=(const mvPorosityMapperPipeline&) = delete;

  // Reads primary_files\buildings.txt in the form the parameters name; stops the program on a
  // file it cannot use.
  void init();

  // Porosity of one element at one level (a height above the ground).
  double cellPorosity(mvCell* cell, double level);
  double edgePorosity(mvEdgeBoundary* edge, double level);
  double edgePorosity(mvEdgeIntern* edge, double level);

  int computeSP();
  int computeDIP();
  int computeDDP();
  // Computes and writes the maps of the model; every failure stops the program.
  bool mapPorosity(std::string model);

  bool writeSp();
  bool writeDip();
  bool writeDdp(int lawType, int levelCount);

  // ---- Results and inputs, read by the writers and by tests ----
  // SP and DIP: one porosity per element at level 0.
  std::vector<double> phi_omega;
  std::vector<double> phi_gamma_bnd;
  std::vector<double> phi_gamma_int;
  // DDP: one porosity per element and level, element after element (element e, level k at
  // e * levels + k), levels in the order of topo_list.
  std::vector<double> phi_omega_ddp;
  std::vector<double> phi_gamma_bnd_ddp;
  std::vector<double> phi_gamma_int_ddp;
  // The levels of the DDP maps, ascending.
  std::vector<double> topo_list;
  mvRasterBuildings* raster = nullptr;
  // Footprints in file order, each ring as the file gives it: the vertices of footprint i are
  // entries buildings_offsets[i] to buildings_offsets[i+1] - 1 of buildings_x and buildings_y.
  std::vector<std::uint64_t> buildings_offsets;
  std::vector<double> buildings_x;
  std::vector<double> buildings_y;
  // The height of each footprint, kept with it; has_height is 0 where the line gives none.
  std::vector<double> buildings_height;
  std::vector<unsigned char> buildings_has_height;
  // The line of the building file that gives each footprint.
  std::vector<int> buildings_line;
  std::uint64_t footprintCount() const { return buildings_height.size(); }

  // Footprints (pixels taller than the lowest level) that cover no part of any cell the
  // computations measured so far; one counted warning names them, and when no building at all
  // reaches the mesh the program stops. Called by mapPorosity after the computation.
  void reportBuildingsOffTheMesh();
  std::uint64_t buildings_off_mesh = 0;

  // Counts of the last computation's corrections (see computeDIP).
  std::uint64_t clamped_cells = 0;
  std::uint64_t clamped_edges = 0;
  std::uint64_t capped_edges = 0;
  // Elements left with a porosity strictly between 0 and 0.01 (at some level).
  std::uint64_t sliver_cells = 0;
  std::uint64_t sliver_edges = 0;

 private:
  mvIO* io;
  mvMesh* mesh;
  mvPorosityMapperParam* param;

  // Uniform grid over the footprints' bounding boxes: bin b lists, in file order, the footprints
  // whose box touches it, so that an element looks only at the footprints near it.
  struct FootprintGrid {
    bool built = false;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, inv_dx = 0.0, inv_dy = 0.0;
    std::int64_t nx = 0, ny = 0;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> ids;
    std::vector<double> box;  // per footprint: x min, y min, x max, y max
  };
  FootprintGrid grid;
  // Per-element working space, reused so that the loops over elements allocate nothing.
  struct Work {
    std::vector<double> px, py;
    // A footprint or pixel moved to the element's origin.
    std::vector<double> fx, fy;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> stamp;
    std::uint32_t current = 0;
    std::vector<double> measure;
    std::vector<std::uint32_t> pixel_i, pixel_j;
    // Stretches of an edge inside the footprints near it, with each footprint's height.
    std::vector<double> stretch_lo, stretch_hi, stretch_height;
    std::vector<std::uint32_t> order;
    mvGeometry::RingScratch ring;
  };
  Work work;
  bool every_footprint = true;
  // Per footprint, or per pixel (row after row), 1 once it covers part of a cell.
  std::vector<unsigned char> touched;

  void readFootprints(const std::string& path);
  void checkRasterCoversMesh(const std::string& path);
  void buildGrid();
  void findCandidates(double x_min, double y_min, double x_max, double y_max);
  // Covered area of a cell, or covered length of a segment, at each of `count` levels; returns
  // the cell's area (the segment's length) measured the same way.
  double coverCell(const mvCell::NodeList& nodes, const double* levels, std::size_t count, double* covered);
  double coverSegment(const mvNode* a, const mvNode* b, const double* levels, std::size_t count, double* covered);
  // Porosities of every cell, boundary edge or internal edge at the given levels, appended
  // element after element.
  void computeCells(const double* levels, std::size_t count, std::vector<double>& out);
  void computeEdgesBoundary(const double* levels, std::size_t count, std::vector<double>& out);
  void computeEdgesIntern(const double* levels, std::size_t count, std::vector<double>& out);
  void correct(std::size_t count, std::vector<double>& cells, std::vector<double>* bnd, std::vector<double>* in);
  // The maps of a model, written into one set that takes their names together.
  class MapSet;
  void writeParameterMap(MapSet& set, const std::string& name, const char* column, const std::vector<double>& values,
                         bool cell_map);
  void writeDdpMap(MapSet& set, const std::string& name, const std::vector<double>& values, std::size_t elements,
                   int lawType, std::size_t levels, bool cell_map);
};

#endif
