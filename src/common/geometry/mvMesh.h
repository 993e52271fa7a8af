#ifndef MV_MESH_H
#define MV_MESH_H

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/geometry/mvCell.h"
#include "common/geometry/mvEdgeBoundary.h"
#include "common/geometry/mvEdgeIntern.h"
#include "common/geometry/mvGeometryTables.h"
#include "common/geometry/mvNode.h"

class mvIO;
class mvBinaryReader;

// The unstructured mesh of one simulation folder. It owns its elements, each kind side by side
// in one block, and the flat arrays of the nodes' links; they are freed with it (or by
// releaseElements).
class mvMesh {
 public:
  explicit mvMesh(mvIO* io);
  ~mvMesh() = default;
  mvMesh(const mvMesh&) = delete;
  mvMesh& operator=(const mvMesh&) = delete;

  mvIO* getIO() const { return io; }
  mvElementRange<mvCell> getCellsList() const { return cells.range(); }
  mvElementRange<mvEdgeBoundary> getEdgeBoundaryList() const { return edges_boundary.range(); }
  mvElementRange<mvEdgeIntern> getEdgeInternList() const { return edges_intern.range(); }
  mvElementRange<mvNode> getNodesList() const { return nodes.range(); }
  std::vector<std::int32_t> getBcCodes() const { return bc_codes; }
  std::vector<std::vector<mvEdgeBoundary*>> getBoundaries() const { return boundaries; }
  std::vector<std::string> getQSectionNames() const { return q_section_names; }
  std::vector<std::vector<std::int32_t>> getQSectionSigns() const { return q_section_signs; }
  std::vector<std::vector<std::string>> getQSections() const { return q_sections; }

  // The element cards of a 2dm file, flat: identifiers, node counts (3 or 4) and four node
  // identifier slots per element (unused slots 0).
  struct ElementCards {
    static constexpr std::size_t slots = 4;
    std::vector<std::uint64_t> ids;
    std::vector<std::uint8_t> sizes;
    std::vector<std::uint64_t> nodes;
  };

  // Import from a 2dm mesh file and an optional boundary-code file (converter).
  std::int64_t importGeometry(std::string mesh_file, std::string bc_file, std::uint64_t default_code);
  bool read2dm(std::string file, ElementCards& elements);
  std::int64_t buildCells(const ElementCards& elements);
  std::int64_t buildEdges(std::uint64_t default_code);
  bool assignBC(std::string bc_file, std::uint64_t default_code);

  // Bottom-level correction from measured points, and the small-cell check.
  std::int64_t topographyCorrection(const std::string& file, const std::string& method);
  std::int64_t checkQuality(double a_min);

  // Mesh log tables; true when a file cannot be created.
  bool writeLog();
  bool writeLogCell(std::vector<mvCell*> list, std::string path);
  bool writeLogCell(mvElementRange<mvCell> list, std::string path);
  bool writeLogEdgeBoundary();
  bool writeLogEdgeIntern();
  bool writeLogNode();

  // The processed geometry file. `build` reads it into element objects, or, with Form::tables,
  // into flat tables only (getTables): a flow model copies its tables from those, and point
  // location and the discharge sections work on them, without an object per element.
  enum class Form { elements, tables };
  bool writeGeometryFile(std::string file, std::string param_file, std::string mesh_file, std::string bc_file);
  bool build(Form form = Form::elements);
  bool readGeometryFile();
  bool readGeometryFileV2(mvBinaryReader& in, const std::string& path);

  // Discharge sections of input\qsection.txt.
  bool readQSections();

  // The first cell, by index, that contains the point; null (after a warning) when none does, or
  // when the mesh holds no cell objects (read as tables: locateCell answers there).
  mvCell* getCellFromCoordinates(double x, double y);
  // The same as an index, -1 when no cell does; works on either form.
  std::int64_t locateCell(double x, double y);
  // As locateCell, without the warning: for callers that report points off the mesh themselves.
  std::int64_t findCell(double x, double y);

  // The flat tables of a mesh built with Form::tables (null otherwise); a flow model may move
  // their arrays out.
  mvGeometryTables* getTables() const { return tables.get(); }

  // Frees the elements read from the geometry file, or its flat tables, and empties their lists
  // (the boundary codes and discharge sections stay): a flow model that has copied what it reads
  // into its own tables calls it, kind by kind as it goes, so that the mesh and the model's
  // tables are never held whole at once. Other elements' links to a freed kind dangle: once a kind is freed the
  // mesh is only good for the release of the rest and for deletion.
  enum class Elements { nodes, edgesIntern, all };
  void releaseElements(Elements which = Elements::all);

 private:
  // The parts of topographyCorrection: the measured levels of each cell from the points of the
  // file (points on no cell told once), then the correction of the cells that hold any, the
  // three topography log tables written as it goes.
  std::vector<std::vector<double>> readCorrectionPoints(std::ifstream& in, const std::string& path,
                                                        const std::string& file);
  void correctTopographyLogged(const std::vector<std::vector<double>>& levels, const std::string& method);

  mvIO* io;
  mvElementStore<mvCell> cells;
  mvElementStore<mvEdgeBoundary> edges_boundary;
  mvElementStore<mvEdgeIntern> edges_intern;
  mvElementStore<mvNode> nodes;
  // The nodes' lists: each node's slice of these arrays.
  mvLargeArray<mvCell*> node_cell_room;
  mvLargeArray<mvNode*> node_neigh_room;
  mvLargeArray<mvEdgeBoundary*> node_bnd_room;
  mvLargeArray<mvEdgeIntern*> node_int_room;
  std::string version;
  std::vector<std::int32_t> bc_codes;
  std::vector<std::vector<mvEdgeBoundary*>> boundaries;
  std::vector<std::vector<std::string>> q_sections;
  std::vector<std::string> q_section_names;
  std::vector<std::vector<std::int32_t>> q_section_signs;

  // Uniform grid over the cells' bounding boxes, built at the first point location: each bin
  // lists, by increasing index, the cells whose box touches it.
  struct LocatorGrid {
    bool built = false;
    double x0 = 0.0, y0 = 0.0, inv_dx = 0.0, inv_dy = 0.0;
    std::int64_t nx = 0, ny = 0;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> cell_ids;
  };
  LocatorGrid grid;
  // The geometry file's sections, read and written as its layout places them; what is read goes
  // to the element objects or to the flat tables.
  template <class Sink>
  class FileReader;
  class FileWriter;
  class ElementSink;
  class TableSink;
  template <class Sink>
  void readSections(Sink& sink, mvBinaryReader& r, const std::string& path);
  Form form = Form::elements;
  std::unique_ptr<mvGeometryTables> tables;
  // The nodes of cell c in ring order, as points; returns their count.
  std::size_t cellRing(std::uint64_t c, mvGeometryPoint (&ring)[mvCell::max_nodes]) const;
  std::uint64_t cellCount() const { return tables ? tables->cellCount() : cells.size(); }
  void buildLocatorGrid();
  // Two nodes of the imported mesh closer than this in x and in y are at one place (set by
  // buildEdges from samePlaceDistance).
  double same_place = 0.0;
  double samePlaceDistance() const;
  // Warns of nodes that share a place under different identifiers, and notes where two cells
  // meet along a side through such nodes (refuseSeams refuses it).
  void checkCoincidentNodes(const std::string& mesh_file);
  // Notes where a boundary side lies on or crosses a boundary side of another cell: two parts of
  // the mesh that meet without sharing their nodes (refuseSeams refuses it).
  void checkBoundarySidesApart();
  // Stops the program at the seams the two checks noted, but for a wall drawn on purpose: sides
  // that lie on one another, each carrying a code of the boundary-code file.
  void refuseSeams(const std::string& mesh_file);
  // The seams noted: sides along one side through nodes at one place (each boundary edge with
  // its two nodes in the order of their places), and pairs of boundary edges that lie on or
  // cross one another.
  struct SeamSide {
    std::uint64_t edge, p, q;
  };
  struct SeamPair {
    std::uint64_t e, f;
    bool crossing;
  };
  std::vector<std::vector<SeamSide>> seam_walls;
  std::vector<SeamPair> seam_pairs;
  // Per boundary edge: 1 where the boundary-code file names it.
  std::vector<char> coded_by_file;
  // Stops the program where a cell covers part of another cell (or its own sides cross).
  void checkCellOverlaps(const std::string& mesh_file);
  // Stops the program when a stored cell or edge value disagrees with the node coordinates.
  void checkStoredGeometry(const std::string& path) const;
};

#endif
