/*
 * Fills the model's per-edge and per-cell arrays from a mesh, either by taking over the mesh's
 * flat tables or, when it has none, by walking its element objects. setMeshTables checks that
 * every count fits the model's index type, then fills boundary edges, internal edges, cells, and
 * sections and codes in that order, freeing mesh parts as each is consumed when `release` is set.
 * setCellEdgeLists then builds per-cell edge lists in offset form from the edge-to-cell indices
 * already filled. locateProbeCells maps points to cells.
 */
#include <string>
#include <type_traits>
#include <utility>

#include "common/geometry/mvMesh.h"
#include "common/mvMessage.h"
#include "murvSolver/models/mvParent.h"

namespace {

// Per-cell lists as offsets plus indices: `count[c]` entries per cell become the offsets
// 0, count[0], count[0] + count[1], ... (cell_nb + 1 entries).
void countsToOffsets(std::vector<mvIndex>& offsets) {
  // Trace for counts {2, 0, 3, 0}, where the last slot is the extra (cell_nb + 1)th entry: the
  // offsets become {0, 2, 2, 5}, so the final entry is the total.
  mvIndex sum = 0;
  for (mvIndex& o : offsets) {
    const mvIndex count = o;
    o = sum;
    sum += count;
  }
}

// The flat tables' column into the model's: handed over when the mesh is being released (copied,
// converted to the model's index type, where the types differ), copied otherwise.
template <class To, class From>
void take(To& to, From& from, bool release) {
  // Moving is only possible when the element types match. `from = From()` then leaves the source
  // empty, since a moved-from vector's state is not guaranteed.
  if constexpr (std::is_same<To, From>::value) {
    if (release) {
      to = std::move(from);
      from = From();
      return;
    }
  }
  // Reached when the types differ or nothing is released: each element is converted on copy. When
  // releasing, the source is emptied afterwards so its memory goes as well.
  to.assign(from.begin(), from.end());
  if (release) from = From();
}

}  // namespace

bool mvParent::meshCountsRefused(std::uint64_t cells, std::uint64_t nodes, std::uint64_t edges_bnd,
                                 std::uint64_t edges_int) {
  // Every count over the limit is logged before returning, so one run names all of them. A count
  // equal to mv_index_count_max is still accepted.
  const std::pair<const char*, std::uint64_t> counts[] = {{"cells", cells},
                                                          {"nodes", nodes},
                                                          {"boundary edges", edges_bnd},
                                                          {"internal edges", edges_int}};
  bool refused = false;
  for (const auto& c : counts) {
    if (c.second <= mv_index_count_max) continue;
    logError() << std::string("The mesh has ") + std::to_string(c.second) + " " + c.first +
                      ", more than the flow models take (" + std::to_string(mv_index_count_max) + ")";
    refused = true;
  }
  return refused;
}

void mvParent::setMeshTables(mvMesh* mesh, bool release) {
  logInfo() << "  mvParent::setMeshTables - top ";
  // A mesh read as flat tables hands over its arrays; one read as objects is copied element by element.
  mvGeometryTables* t = mesh->getTables();
  // With tables the counts come from them; otherwise they are the sizes of the mesh's object
  // lists.
  cell_nb = t ? t->cellCount() : mesh->getCellsList().size();
  edge_bnd_nb = t ? t->bnd.size() : mesh->getEdgeBoundaryList().size();
  edge_int_nb = t ? t->in.size() : mesh->getEdgeInternList().size();
  node_nb = t ? t->nodeCount() : mesh->getNodesList().size();
  logInfo() << "  mvParent::setMeshTables - number of cells, nodes, edges_bnd, edges_int = " << cell_nb << node_nb
            << edge_bnd_nb << edge_int_nb;
  // The run stops here, before any table is built, since cell and edge indices are stored as
  // mvIndex.
  if (meshCountsRefused(cell_nb, node_nb, edge_bnd_nb, edge_int_nb))
    logFatal("src\\murvSolver\\models\\mvParentMeshTables", "setMeshTables", __LINE__);

  // No step reads a node: the cells and edges carry the geometry the run needs.
  if (release) mesh->releaseElements(mvMesh::Elements::nodes);
  logInfo() << "  nodes ...done";

  // Boundary-edge objects are not released here: without tables, takeSectionAndCodeTables still
  // reads their indices, and they go only with the final releaseElements.
  takeBoundaryEdgeTables(mesh, t, release);
  logInfo() << "  boundary edges ...done";

  takeInternalEdgeTables(mesh, t, release);
  if (release) mesh->releaseElements(mvMesh::Elements::edgesIntern);
  logInfo() << "  internal edges ...done";

  takeCellTables(mesh, t, release);
  // Needs edge_bnd_cell, edge_int_cell_l/r and cell_nb, all of which are filled by the steps
  // above.
  if (cell_edge_lists_with_tables) setCellEdgeLists();
  logInfo() << "  cells ...done";

  takeSectionAndCodeTables(mesh, t);
  if (release) mesh->releaseElements();
}

void mvParent::takeBoundaryEdgeTables(mvMesh* mesh, mvGeometryTables* t, bool release) {
  if (t) {
    take(edge_bnd_cell, t->bnd_cell, release);
    take(edge_bnd_length, t->bnd.length, release);
    take(edge_bnd_xm, t->bnd.xm, release);
    take(edge_bnd_ym, t->bnd.ym, release);
    take(edge_bnd_zm, t->bnd.zm, release);
    take(edge_bnd_norm_x, t->bnd.norm_x, release);
    take(edge_bnd_norm_y, t->bnd.norm_y, release);
    take(edge_bnd_bc_code, t->bnd_code, release);
  } else {
    for (std::vector<double>* v :
         {&edge_bnd_length, &edge_bnd_xm, &edge_bnd_ym, &edge_bnd_zm, &edge_bnd_norm_x, &edge_bnd_norm_y})
      v->reserve(edge_bnd_nb);
    edge_bnd_cell.reserve(edge_bnd_nb);
    edge_bnd_bc_code.reserve(edge_bnd_nb);
    for (const mvEdgeBoundary* e : mesh->getEdgeBoundaryList()) {
      // The index fits mvIndex because meshCountsRefused has already checked the cell count.
      edge_bnd_cell.push_back(static_cast<mvIndex>(e->getCell()->getIdx()));
      edge_bnd_length.push_back(e->getLength());
      edge_bnd_xm.push_back(e->getXM());
      edge_bnd_ym.push_back(e->getYM());
      edge_bnd_zm.push_back(e->getZM());
      edge_bnd_norm_x.push_back(e->getNormX());
      edge_bnd_norm_y.push_back(e->getNormY());
      edge_bnd_bc_code.push_back(e->getBCCode());
    }
  }
}

void mvParent::takeInternalEdgeTables(mvMesh* mesh, mvGeometryTables* t, bool release) {
  if (t) {
    take(edge_int_cell_l, t->in_cell_l, release);
    take(edge_int_cell_r, t->in_cell_r, release);
    take(edge_int_length, t->in.length, release);
    take(edge_int_xm, t->in.xm, release);
    take(edge_int_ym, t->in.ym, release);
    take(edge_int_zm, t->in.zm, release);
    take(edge_int_norm_x, t->in.norm_x, release);
    take(edge_int_norm_y, t->in.norm_y, release);
  } else {
    for (std::vector<double>* v :
         {&edge_int_length, &edge_int_xm, &edge_int_ym, &edge_int_zm, &edge_int_norm_x, &edge_int_norm_y})
      v->reserve(edge_int_nb);
    edge_int_cell_l.reserve(edge_int_nb);
    edge_int_cell_r.reserve(edge_int_nb);
    for (const mvEdgeIntern* e : mesh->getEdgeInternList()) {
      edge_int_cell_l.push_back(static_cast<mvIndex>(e->getCelL()->getIdx()));
      edge_int_cell_r.push_back(static_cast<mvIndex>(e->getCelR()->getIdx()));
      edge_int_length.push_back(e->getLength());
      edge_int_xm.push_back(e->getXM());
      edge_int_ym.push_back(e->getYM());
      edge_int_zm.push_back(e->getZM());
      edge_int_norm_x.push_back(e->getNormX());
      edge_int_norm_y.push_back(e->getNormY());
    }
  }
}

void mvParent::takeCellTables(mvMesh* mesh, mvGeometryTables* t, bool release) {
  if (t) {
    take(cell_area, t->cell_area, release);
    take(cell_xg, t->cell_xg, release);
    take(cell_yg, t->cell_yg, release);
    take(cell_zb, t->cell_zb, release);
  } else {
    for (std::vector<double>* v : {&cell_area, &cell_xg, &cell_yg, &cell_zb}) v->reserve(cell_nb);
    for (const mvCell* c : mesh->getCellsList()) {
      cell_area.push_back(c->getArea());
      cell_xg.push_back(c->getXG());
      cell_yg.push_back(c->getYG());
      cell_zb.push_back(c->getZBottom());
    }
  }
}

void mvParent::takeSectionAndCodeTables(mvMesh* mesh, mvGeometryTables* t) {
  qsections = mesh->getQSections();
  qsection_names = mesh->getQSectionNames();
  qsection_signs = mesh->getQSectionSigns();
  bc_codes = mesh->getBcCodes();
  // Each code's boundary edges by index: the model keeps no pointer into the mesh, which is freed
  // once the tables are built.
  if (t) {
    // Each code's edge indices are copied list by list from the tables, keeping their order.
    bc_code_edges.assign(t->boundaries.size(), {});
    for (std::size_t k = 0; k < t->boundaries.size(); ++k)
      bc_code_edges[k].assign(t->boundaries[k].begin(), t->boundaries[k].end());
  } else {
    const std::vector<std::vector<mvEdgeBoundary*>> boundaries = mesh->getBoundaries();
    bc_code_edges.assign(boundaries.size(), {});
    for (std::size_t k = 0; k < boundaries.size(); ++k)
      for (const mvEdgeBoundary* e : boundaries[k]) bc_code_edges[k].push_back(e->getIdx());
  }
}

void mvParent::setCellEdgeLists() {
  // Boundary edges per cell: visiting the edges by index keeps each cell's list ascending.
  cell_edges_bnd_offset.assign(cell_nb + 1, 0);
  // Each boundary edge first adds one to its cell's slot; countsToOffsets then turns these counts
  // into start offsets.
  for (std::uint64_t t = 0; t < edge_bnd_nb; ++t) ++cell_edges_bnd_offset[edge_bnd_cell[t]];
  countsToOffsets(cell_edges_bnd_offset);
  cell_edges_bnd.assign(edge_bnd_nb, 0);
  {
    // `fill` holds each cell's next free position. Trace for edges 0, 1, 2 on cells 1, 0, 1: the
    // offsets are {0, 1, 3}, so cell_edges_bnd becomes {1, 0, 2}.
    std::vector<mvIndex> fill(cell_edges_bnd_offset.begin(), cell_edges_bnd_offset.end() - 1);
    for (std::uint64_t t = 0; t < edge_bnd_nb; ++t) cell_edges_bnd[fill[edge_bnd_cell[t]]++] = static_cast<mvIndex>(t);
  }

  // Internal edges per cell, and at the same positions the cell across each of them.
  cell_edges_int_offset.assign(cell_nb + 1, 0);
  for (std::uint64_t i = 0; i < edge_int_nb; ++i) {
    ++cell_edges_int_offset[edge_int_cell_l[i]];
    ++cell_edges_int_offset[edge_int_cell_r[i]];
  }
  countsToOffsets(cell_edges_int_offset);
  // Each internal edge is listed twice, once under each of its two cells, hence 2 * edge_int_nb
  // entries.
  cell_edges_int.assign(2 * edge_int_nb, 0);
  {
    std::vector<mvIndex> fill(cell_edges_int_offset.begin(), cell_edges_int_offset.end() - 1);
    for (std::uint64_t k = 0; k < edge_int_nb; ++k) {
      const mvIndex i = static_cast<mvIndex>(k);
      cell_edges_int[fill[edge_int_cell_l[i]]++] = i;
      cell_edges_int[fill[edge_int_cell_r[i]]++] = i;
    }
  }
  // Swapping with an empty vector frees the old storage even when neighbour lists are off.
  std::vector<mvIndex>().swap(cell_neighbours);
  if (!cell_neighbour_lists) return;
  cell_neighbours.assign(2 * edge_int_nb, 0);
  for (std::uint64_t c = 0; c < cell_nb; ++c)
    for (std::uint64_t k = cell_edges_int_offset[c]; k < cell_edges_int_offset[c + 1]; ++k) {
      const mvIndex e = cell_edges_int[k];
      // XOR with both sides and the cell itself leaves the other side: for l = 4, r = 7 and c = 4
      // the result is 7. The entry sits at position k, alongside its edge in cell_edges_int.
      cell_neighbours[k] = edge_int_cell_l[e] ^ edge_int_cell_r[e] ^ static_cast<mvIndex>(c);
    }
}

void mvParent::releaseEdgeMidpoints() {
  // Only the internal edges' midpoints are dropped; boundary midpoints stay. Swapping frees
  // capacity, which clear() would keep.
  for (std::vector<double>* v : {&edge_int_xm, &edge_int_ym, &edge_int_zm}) std::vector<double>().swap(*v);
}

std::uint64_t mvParent::locateProbeCells(mvMesh* mesh, const std::vector<double>& x, const std::vector<double>& y,
                                         std::vector<std::uint64_t>& cells) {
  cells.clear();
  // Only points present in both x and y are located.
  for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) {
    const std::int64_t cell = mesh->locateCell(x[k], y[k]);
    // A negative result ends the search at the first point outside the mesh. The return value then
    // counts the points located before it, which the caller can compare with x.size().
    if (cell < 0) break;
    cells.push_back(static_cast<std::uint64_t>(cell));
  }
  return cells.size();
}
