/*
 * Fixed places that the mesh checks report when they stop the program, each built from one unit
 * path, a function name and a number; checkCellOverlaps passes build_cells to logFatal and
 * refuseSeams passes build_edges.
 */
#ifndef MV_MESH_LOCATIONS_H
#define MV_MESH_LOCATIONS_H

#include "common/mvMessage.h"

// Where the mesh operations stop the program, as their fatal lines report it.
namespace mvMeshLoc {
// Every entry below shares this unit path, written with backslash separators, so all of them
// report the same unit.
constexpr const char* unit = "src\\common\\geometry\\mvMesh";
constexpr mvSourceLoc import_geometry_2dm{unit, "importGeometry", 142};
constexpr mvSourceLoc import_geometry_bc{unit, "importGeometry", 160};
constexpr mvSourceLoc read_2dm{unit, "read2dm", 196};
constexpr mvSourceLoc read_2dm_line{unit, "read2dm", 262};
// The cell-overlap refusal also reports this place, although the check runs in checkCellOverlaps.
constexpr mvSourceLoc build_cells{unit, "buildCells", 301};
constexpr mvSourceLoc build_edges{unit, "buildEdges", 384};
constexpr mvSourceLoc assign_bc{unit, "assignBC", 455};
constexpr mvSourceLoc topography_correction{unit, "topographyCorrection", 562};
constexpr mvSourceLoc check_quality{unit, "checkQuality", 641};
constexpr mvSourceLoc write_geometry_file{unit, "writeGeometryFile", 903};
constexpr mvSourceLoc read_geometry_file{unit, "readGeometryFile", 1018};
constexpr mvSourceLoc read_geometry_file_v2{unit, "readGeometryFileV2", 1077};
constexpr mvSourceLoc read_qsections{unit, "readQSections", 1206};
}  // namespace mvMeshLoc

#endif
