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
#include "common/geometry/mvNode.h"

class mvIO;
class mvBinaryReader;

// The unstructured mesh of one simulation folder. Its elements are stored contiguously, with the
// flat arrays of the nodes' links. Those read from the geometry file are owned by the mesh and
// freed with it (or by releaseElements); those of an import live until the program ends.
class mvMesh {
 public:
  explicit mvMesh(mvIO* io);
  ~mvMesh() = default;
  mvMesh(const mvMesh&) = delete;
  mvMesh& operator=(const mvMesh&) = delete;

  mvIO* getIO() const { return io; }
  const std::vector<mvCell*>& getCellsList() const { return cells; }
  const std::vector<mvEdgeBoundary*>& getEdgeBoundaryList() const { return edges_boundary; }
  const std::vector<mvEdgeIntern*>& getEdgeInternList() const { return edges_intern; }
  const std::vector<mvNode*>& getNodesList() const { return nodes; }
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
  bool writeLogEdgeBoundary();
  bool writeLogEdgeIntern();
  bool writeLogNode();

  // The processed geometry file.
  bool writeGeometryFile(std::string file, std::string param_file, std::string mesh_file, std::string bc_file);
  bool build();
  bool readGeometryFile();
  bool readGeometryFileV2(mvBinaryReader& in, const std::string& path);

  // Discharge sections of input\qsection.txt.
  bool readQSections();

  // The first cell, by index, that contains the point; null (after a warning) when none does.
  mvCell* getCellFromCoordinates(double x, double y);

  // Frees the elements read from the geometry file and empties their lists (the boundary codes
  // and discharge sections stay): a flow model that has copied what it reads into its flat
  // tables calls it, kind by kind as it goes, so that the mesh objects and the tables are never
  // held whole at once. Other elements' links to a freed kind dangle: once a kind is freed the
  // mesh is only good for the release of the rest and for deletion.
  enum class Elements { nodes, edgesIntern, all };
  void releaseElements(Elements which = Elements::all);

 private:
  mvIO* io;
  std::vector<mvCell*> cells;
  std::vector<mvEdgeBoundary*> edges_boundary;
  std::vector<mvEdgeIntern*> edges_intern;
  std::vector<mvNode*> nodes;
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
  // The element blocks of the geometry-file reader.
  std::unique_ptr<mvCell[]> cell_block;
  std::unique_ptr<mvNode[]> node_block;
  std::unique_ptr<mvEdgeBoundary[]> edge_bnd_block;
  std::unique_ptr<mvEdgeIntern[]> edge_int_block;
  std::unique_ptr<mvCell*[]> node_cell_room;
  // The geometry file's sections, read and written as its layout places them.
  class FileReader;
  class FileWriter;
  void buildLocatorGrid();
  // Stops the program when a stored cell or edge value disagrees with the node coordinates.
  void checkStoredGeometry(const std::string& path) const;
};

#endif
