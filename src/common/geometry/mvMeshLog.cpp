// The mesh log tables.

#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshText.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"

using mvMeshText::appendE10;
using mvMeshText::appendInt;

bool mvMesh::writeLog() {
  if (writeLogCell(cells, io->absolutePath(mvFile::log_cell_file))) {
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

bool mvMesh::writeLogCell(std::vector<mvCell*> list, std::string path) {
  std::ofstream out;
  mvPlatform::openOut(out, path);
  if (!out.is_open()) {
    logError() << "  Unable to open the cell log file:" << path;
    return true;
  }
  logInfo() << "  Writing cell log file:" << path;
  std::string b =
      "CellNum\tSMSNum\tXg\tYg\tZb\tA\tNbNodes\tNodeNum\tNodeNum\tNodeNum\tNodeNum\tEdgeNum\tEdgeNum\tEdgeNum\tEdgeNum\t"
      "NeighborCellNum\tNeighborCellNum\tNeighborCellNum\tNeighborCellNum\n";
  for (const mvCell* c : list) {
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
    for (const mvCell* neigh : c->getNeigh()) {
      appendInt(b, neigh->getSMSIdx());
      b += '\t';
    }
    for (std::size_t k = 0; k < pad; ++k) b += "-999\t";
    b += '\n';
    mvMeshText::flushIfLarge(out, b);
  }
  mvMeshText::flush(out, b);
  out.close();
  logInfo() << "  ...done";
  return false;
}

namespace {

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

}  // namespace

bool mvMesh::writeLogEdgeBoundary() {
  const std::string path = io->absolutePath(mvFile::log_edge_bnd_file);
  std::ofstream out;
  mvPlatform::openOut(out, path);
  if (!out.is_open()) {
    logError() << "    Unable to open the boundary edge log file:" << path;
    return true;
  }
  logInfo() << "  Writing boundary edge log file:" << path;
  std::string b = "EdgeNum\tXint\tYint\tZint\tLength\tNodeBeg\tNodeEnd\tNormX\tNormY\tCell\tBC\n";
  for (const mvEdgeBoundary* e : edges_boundary) {
    appendEdgeColumns(b, e);
    appendInt(b, e->getCell()->getIdx());
    b += '\t';
    appendInt(b, e->getBCCode());
    b += '\n';
    mvMeshText::flushIfLarge(out, b);
  }
  mvMeshText::flush(out, b);
  out.close();
  logInfo() << "  ...done";
  return false;
}

bool mvMesh::writeLogEdgeIntern() {
  const std::string path = io->absolutePath(mvFile::log_edge_int_file);
  std::ofstream out;
  mvPlatform::openOut(out, path);
  if (!out.is_open()) {
    logError() << "    Unable to open the internal edge log file:" << path;
    return true;
  }
  logInfo() << "  Writing internal edge log file:" << path;
  std::string b = "EdgeNum\tXint\tYint\tZint\tLength\tNodeBeg\tNodeEnd\tNormX\tNormY\tCelL\tCelR\n";
  for (const mvEdgeIntern* e : edges_intern) {
    appendEdgeColumns(b, e);
    appendInt(b, e->getCells()[0]->getIdx());
    b += '\t';
    appendInt(b, e->getCells()[1]->getIdx());
    b += '\n';
    mvMeshText::flushIfLarge(out, b);
  }
  mvMeshText::flush(out, b);
  out.close();
  logInfo() << "  ...done";
  return false;
}

bool mvMesh::writeLogNode() {
  const std::string path = io->absolutePath(mvFile::log_node_file);
  std::ofstream out;
  mvPlatform::openOut(out, path);
  if (!out.is_open()) {
    logError() << "    Unable to open the edge log file:" << path;
    return true;
  }
  logInfo() << "  Writing node log file:" << path;
  std::string b = "NodeNum\tSMSNum\tX\tY\tZ\tNbCell\tNbEdge\tCellsSMSId\tListOfEdges\n";
  for (const mvNode* n : nodes) {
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
    mvMeshText::flushIfLarge(out, b);
  }
  mvMeshText::flush(out, b);
  out.close();
  logInfo() << "  ...done";
  return false;
}
