// The mesh log tables.

#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshText.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"

using mvMeshText::appendE10;
using mvMeshText::appendInt;

// Writes the cell, boundary-edge, internal-edge and node tables in that order and stops at the
// first that fails. Like its helpers it returns true on failure and false on success, so the
// tables written before a failure stay on disk.
bool mvMesh::writeLog() {
  // The cell writer takes the list and path as arguments because its overloads also serve callers
  // that pass a vector of cells or another range.
  if (writeLogCell(cells.range(), io->absolutePath(mvFile::log_cell_file))) {
    logError() << "Error in writeLogCell()";
    return true;
  }
  if (writeLogEdgeBoundary()) {
    logError() << "Error in writeLogEdgeBoundary()";
    return true;
  }
  if (writeLogEdgeIntern()) {
    logError() << "Error in writeLogEdgeIntern()";
    return true;
  }
  if (writeLogNode()) {
    logError() << "Error in writeLogNode()";
    return true;
  }
  return false;
}

namespace {

// Every table: open it (or report), write its header and one row per element through a large
// buffer, close it and report.
template <class List, class Row>
bool writeTable(const std::string& path, const char* error_text, const char* info_text, const char* header,
                const List& list, Row row) {
  std::ofstream out;
  mvPlatform::openOut(out, path);
  if (!out.is_open()) {
    logError() << error_text << path;
    return true;
  }
  logInfo() << info_text << path;
  // The header seeds the buffer, so it reaches the file with the first write. Rows are appended
  // and passed to the stream only once the buffer holds 1 MiB, and flush writes whatever is left
  // at the end.
  std::string b = header;
  for (const auto* element : list) {
    row(b, element);
    mvMeshText::flushIfLarge(out, b);
  }
  mvMeshText::flush(out, b);
  // Errors are checked only after close, which also pushes out what the stream still holds; a
  // failure in any earlier write leaves fail set as well.
  out.close();
  // A table cut by a full disk would pass for a complete one.
  if (out.fail()) {
    mvPlatform::noteFailure(path);
    logError() << "  Unable to write the log file:" << path;
    return true;
  }
  logInfo() << "  ...done";
  return false;
}

// Writes the nine columns shared by both edge tables, EdgeNum through NormY, each followed by a
// tab so that the caller's own columns follow directly; NodeBeg and NodeEnd take the nodes'
// getSMSIdx values, not their indices.
template <class Edge>
void appendEdgeColumns(std::string& b, const Edge* e) {
  appendInt(b, e->getIdx());
  b += '\t';
  appendE10(b, e->getXM());
  b += '\t';
  appendE10(b, e->getYM());
  b += '\t';
  appendE10(b, e->getZM());
  b += '\t';
  appendE10(b, e->getLength());
  b += '\t';
  appendInt(b, e->getNodes()[0]->getSMSIdx());
  b += '\t';
  appendInt(b, e->getNodes()[1]->getSMSIdx());
  b += '\t';
  appendE10(b, e->getNormX());
  b += '\t';
  appendE10(b, e->getNormY());
  b += '\t';
}

// Pads each of the three groups to four columns with -999 so that rows line up with the header;
// the pad comes from the node count alone. For example a triangle, n = 3, gets pad 1 in each
// group, while a cell with four or more nodes gets none.
void cellRow(std::string& b, const mvCell* c) {
  const std::size_t n = c->getNodes().size();
  const std::size_t pad = n < 4 ? 4 - n : 0;
  appendInt(b, c->getIdx());
  b += '\t';
  appendInt(b, c->getSMSIdx());
  b += '\t';
  appendE10(b, c->getXG());
  b += '\t';
  appendE10(b, c->getYG());
  b += '\t';
  appendE10(b, c->getZBottom());
  b += '\t';
  appendE10(b, c->getArea());
  b += '\t';
  appendInt(b, n);
  b += '\t';
  for (const mvNode* node : c->getNodes()) {
    appendInt(b, node->getSMSIdx());
    b += '\t';
  }
  for (std::size_t k = 0; k < pad; ++k) b += "-999\t";
  for (const mvEdgeBoundary* e : c->getEdgesBoundary()) {
    appendInt(b, e->getIdx());
    b += '\t';
  }
  for (const mvEdgeIntern* e : c->getEdgesIntern()) {
    appendInt(b, e->getIdx());
    b += '\t';
  }
  for (std::size_t k = 0; k < pad; ++k) b += "-999\t";
  // Neighbours are written by getSMSIdx, whereas the CellNum column uses getIdx.
  for (const mvCell* neigh : c->getNeigh()) {
    appendInt(b, neigh->getSMSIdx());
    b += '\t';
  }
  for (std::size_t k = 0; k < pad; ++k) b += "-999\t";
  b += '\n';
}

// Ends with the owning cell's index and its boundary code, matching the header's Cell and BC
// columns.
void boundaryEdgeRow(std::string& b, const mvEdgeBoundary* e) {
  appendEdgeColumns(b, e);
  appendInt(b, e->getCell()->getIdx());
  b += '\t';
  appendInt(b, e->getBCCode());
  b += '\n';
}

// The two cells fill CelL and CelR in the order that getCells stores them.
void internEdgeRow(std::string& b, const mvEdgeIntern* e) {
  appendEdgeColumns(b, e);
  appendInt(b, e->getCells()[0]->getIdx());
  b += '\t';
  appendInt(b, e->getCells()[1]->getIdx());
  b += '\n';
}

// Rows vary in length and are not padded: after NbCell and NbEdge come one column per cell, by
// getSMSIdx, then one per boundary edge and one per internal edge. NbEdge counts both kinds, for
// example 2 boundary plus 3 internal gives 5. A tab goes before each value, so unlike cell rows
// there is no trailing tab.
void nodeRow(std::string& b, const mvNode* n) {
  appendInt(b, n->getIdx());
  b += '\t';
  appendInt(b, n->getSMSIdx());
  b += '\t';
  appendE10(b, n->getX());
  b += '\t';
  appendE10(b, n->getY());
  b += '\t';
  appendE10(b, n->getZ());
  b += '\t';
  appendInt(b, n->getCells().size());
  b += '\t';
  appendInt(b, n->getEdgesBoundary().size() + n->getEdgesIntern().size());
  for (const mvCell* c : n->getCells()) {
    b += '\t';
    appendInt(b, c->getSMSIdx());
  }
  for (const mvEdgeBoundary* e : n->getEdgesBoundary()) {
    b += '\t';
    appendInt(b, e->getIdx());
  }
  for (const mvEdgeIntern* e : n->getEdgesIntern()) {
    b += '\t';
    appendInt(b, e->getIdx());
  }
  b += '\n';
}

}  // namespace

namespace {
// Templated over the list type so that the vector and range overloads of writeLogCell share one
// body.
template <class List>
bool writeCellTable(const List& list, const std::string& path) {
  const char* header =
      "CellNum\tSMSNum\tXg\tYg\tZb\tA\tNbNodes\tNodeNum\tNodeNum\tNodeNum\tNodeNum\tEdgeNum\tEdgeNum\tEdgeNum\t"
      "EdgeNum\tNeighborCellNum\tNeighborCellNum\tNeighborCellNum\tNeighborCellNum\n";
  return writeTable(path, "  Unable to open the cell log file:", "  Writing cell log file:", header, list, cellRow);
}
}  // namespace

bool mvMesh::writeLogCell(std::vector<mvCell*> list, std::string path) { return writeCellTable(list, path); }
bool mvMesh::writeLogCell(mvElementRange<mvCell> list, std::string path) { return writeCellTable(list, path); }

// The two edge tables differ only in their last two columns: Cell and BC here, CelL and CelR for
// internal edges.
bool mvMesh::writeLogEdgeBoundary() {
  return writeTable(io->absolutePath(mvFile::log_edge_bnd_file),
                    "    Unable to open the boundary edge log file:", "  Writing boundary edge log file:",
                    "EdgeNum\tXint\tYint\tZint\tLength\tNodeBeg\tNodeEnd\tNormX\tNormY\tCell\tBC\n", edges_boundary,
                    boundaryEdgeRow);
}

bool mvMesh::writeLogEdgeIntern() {
  return writeTable(io->absolutePath(mvFile::log_edge_int_file),
                    "    Unable to open the internal edge log file:", "  Writing internal edge log file:",
                    "EdgeNum\tXint\tYint\tZint\tLength\tNodeBeg\tNodeEnd\tNormX\tNormY\tCelL\tCelR\n", edges_intern,
                    internEdgeRow);
}

bool mvMesh::writeLogNode() {
  return writeTable(io->absolutePath(mvFile::log_node_file), "    Unable to open the edge log file:",
                    "  Writing node log file:", "NodeNum\tSMSNum\tX\tY\tZ\tNbCell\tNbEdge\tCellsSMSId\tListOfEdges\n",
                    nodes, nodeRow);
}
