// Writing and reading the processed geometry file.

#include <string>
#include <vector>

#include "common/geometry/mvMesh.h"
#include "common/geometry/mvMeshLocations.h"
#include "common/mvBinaryFile.h"
#include "common/mvFile.h"
#include "common/mvGeometryFileLayout.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"

namespace {

constexpr std::uint64_t cell_record_bytes = mvGeometryFileLayout::cell::bytes;
constexpr std::uint64_t node_record_bytes = mvGeometryFileLayout::node::bytes;
constexpr std::uint64_t edge_bnd_record_bytes = mvGeometryFileLayout::edge_bnd::bytes;
constexpr std::uint64_t edge_int_record_bytes = mvGeometryFileLayout::edge_int::bytes;
// A boundary needs at least its count and its code.
constexpr std::uint64_t boundary_min_bytes = 8 + mvGeometryFileLayout::boundary_code_bytes;
// No version text of a real file comes near this; a longer one is a damaged length field.
constexpr std::uint64_t version_max_bytes = 1024;

[[noreturn]] void corrupted(const std::string& path, const std::string& what, const mvSourceLoc& loc) {
  logError() << "  The geometry file" << path << "is truncated or corrupted:" << what;
  logFatal(loc);
  std::exit(1);  // not reached: the fatal message ends the program
}

// Writes one source file as a block of lines: the lines as the line reader gives them, read
// until the stream reports its end, so a final line break yields a last empty line. The file
// is read twice in pieces (count, then copy) rather than held whole.
bool writeSourceBlock(mvBinaryWriter& w, const std::string& path, std::uint64_t& trailer_size) {
  std::ifstream in;
  mvPlatform::openIn(in, path, true);
  if (!in.is_open()) return false;
  std::vector<char> chunk(std::size_t(1) << 20);
  auto forEachPiece = [&](auto&& use) {
    in.clear();
    in.seekg(0);
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const std::size_t got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      use(chunk.data(), got);
    }
  };
  // The lines as the line reader gives them: ended by LF, CR LF or a lone CR, a byte-order mark
  // opening the file dropped; the text after the last line end is a last line, empty or not.
  auto forEachLine = [&](bool keep_text, auto&& take) {
    std::string line;
    bool after_cr = false, first = true;
    auto emit = [&] {
      if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      first = false;
      take(line);
      line.clear();
    };
    forEachPiece([&](const char* p, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) {
        const char c = p[k];
        if (c == '\n' && after_cr) {
          after_cr = false;
          continue;
        }
        after_cr = c == '\r';
        if (c == '\n' || c == '\r')
          emit();
        else if (keep_text)
          line += c;
      }
    });
    emit();
  };
  std::int32_t count = 0;
  forEachLine(false, [&](const std::string&) { ++count; });
  w.putI32(count);
  trailer_size += 4;
  forEachLine(true, [&](const std::string& line) {
    w.putText(line);
    trailer_size += 8 + line.size();
  });
  return true;
}

}  // namespace

bool mvMesh::writeGeometryFile(std::string file, std::string param_file, std::string mesh_file, std::string bc_file) {
  const std::string input_dir = io->absolutePath(mvFile::input_folder);
  if (!mvPlatform::isDirectory(input_dir)) mvPlatform::createDirectory(input_dir);

  // The file appears under its name only once complete: a failed run leaves no half file.
  const std::string final_path = io->absolutePath(file);
  std::ofstream out;
  mvPlatform::openTemp(out, final_path, true);
  if (!out.is_open()) {
    logError() << "    Unable to open file" << file;
    logFatal(mvMeshLoc::write_geometry_file);
  }
  {
    mvBinaryWriter w(out);
    w.putText(version);
    w.putU64(cells.size());
    w.putU64(edges_boundary.size());
    w.putU64(edges_intern.size());
    w.putU64(nodes.size());
    w.putU64(boundaries.size());

    for (const mvCell* c : cells) {
      w.putU64(c->getIdx());
      w.putU64(c->getSMSIdx());
      w.putU64(c->getNodes().size());
      w.putU64(c->getEdgesBoundary().size());
      w.putU64(c->getEdgesIntern().size());
      w.putU64(c->getNeigh().size());
      w.putF64(c->getArea());
      w.putF64(c->getPerimeter());
      w.putF64(c->getXG());
      w.putF64(c->getYG());
      w.putF64(c->getZBottom());
    }
    logInfo() << "  cells ...done";

    for (const mvNode* n : nodes) {
      w.putU64(n->getIdx());
      w.putU64(n->getSMSIdx());
      w.putF64(n->getX());
      w.putF64(n->getY());
      w.putF64(n->getZ());
      w.putU64(n->getCells().size());
      w.putU64(n->getEdgesBoundary().size() + n->getEdgesIntern().size());
    }
    logInfo() << "  nodes ...done";

    // Both edge records open with the same ten fields.
    auto putEdgeHead = [&w](const auto* e) {
      w.putU64(e->getIdx());
      w.putU64(e->getNodes()[0]->getIdx());
      w.putU64(e->getNodes()[1]->getIdx());
      w.putF64(e->getXM());
      w.putF64(e->getYM());
      w.putF64(e->getZM());
      w.putF64(e->getDnorm());
      w.putF64(e->getLength());
      w.putF64(e->getNormX());
      w.putF64(e->getNormY());
    };
    for (const mvEdgeBoundary* e : edges_boundary) {
      putEdgeHead(e);
      w.putI32(e->getBCCode());
      w.putU64(e->getCell()->getIdx());
    }
    for (const mvEdgeIntern* e : edges_intern) {
      putEdgeHead(e);
      w.putU64(e->getCells()[0]->getIdx());
      w.putU64(e->getCells()[1]->getIdx());
    }
    logInfo() << "  edges ...done";

    for (const std::vector<mvEdgeBoundary*>& boundary : boundaries) {
      w.putU64(boundary.size());
      for (const mvEdgeBoundary* e : boundary) w.putU64(e->getIdx());
    }
    for (std::size_t i = 0; i < boundaries.size(); ++i) w.putI32(bc_codes[i]);

    for (const mvCell* c : cells) {
      for (const mvNode* n : c->getNodes()) w.putU64(n->getIdx());
      for (const mvEdgeBoundary* e : c->getEdgesBoundary()) w.putU64(e->getIdx());
      for (const mvEdgeIntern* e : c->getEdgesIntern()) w.putU64(e->getIdx());
      for (const mvCell* n : c->getNeigh()) w.putU64(n->getIdx());
    }
    logInfo() << "  cells connectivities ...done";
    for (const mvNode* n : nodes)
      for (const mvCell* c : n->getCells()) w.putU64(c->getIdx());
    logInfo() << "  nodes connectivities ...done";

    std::uint64_t trailer_size = 0;
    const std::string sources[3] = {param_file, mesh_file, bc_file};
    for (int s = 0; s < 3; ++s) {
      if (s == 2 && bc_file.empty()) {
        w.putI32(0);
        trailer_size += 4;
        continue;
      }
      const std::string source_path = io->absolutePath(sources[s]);
      if (!writeSourceBlock(w, source_path, trailer_size)) {
        mvPlatform::discardTemp(out, final_path);
        logError() << "  Unable to open:" << source_path;
        logFatal(mvMeshLoc::write_geometry_file);
      }
    }
    w.putU64(trailer_size);
    w.flush();
  }
  if (!mvPlatform::commitTemp(out, final_path)) {
    logError() << "    Unable to write file" << file;
    logFatal(mvMeshLoc::write_geometry_file);
  }
  return false;
}

bool mvMesh::build() {
  logInfo() << "Reading mesh from:" << mvFile::input_geo_file;
  if (readGeometryFile()) {
    logError() << "Unable to read mesh from:" << mvFile::input_geo_file;
    return true;
  }
  logInfo() << "   " << cells.size() << "cells";
  logInfo() << "   " << nodes.size() << "nodes";
  logInfo() << "   " << edges_intern.size() << "internal edges";
  logInfo() << "   " << edges_boundary.size() << "boundary edges";
  logInfo() << "...done";
  return false;
}

bool mvMesh::readGeometryFile() {
  const std::string path = io->absolutePath(mvFile::input_geo_file);
  mvIO::noteGeometryRead(path);
  std::ifstream in;
  mvPlatform::openIn(in, path, true);
  if (!in.is_open()) {
    logError() << "The file does not exist" << path;
    logFatal(mvMeshLoc::read_geometry_file);
  }
  mvPlatform::prepareLargeHeap();
  mvBinaryReader r(in, mvPlatform::fileSize(path));
  std::uint64_t length = 0;
  if (!r.getU64(length)) corrupted(path, "no version text", mvMeshLoc::read_geometry_file);
  if (length > r.left()) corrupted(path, "version text longer than the file", mvMeshLoc::read_geometry_file);
  if (length > version_max_bytes) corrupted(path, "version text of " + std::to_string(length) + " bytes", mvMeshLoc::read_geometry_file);
  std::string text(static_cast<std::size_t>(length), '\0');
  if (!r.getBytes(&text[0], text.size())) corrupted(path, "version text cut short", mvMeshLoc::read_geometry_file);
  version = text;
  if (version == "2") {
    readGeometryFileV2(r, path);
    in.close();
    return false;
  }
  in.close();
  logError() << "Unknown version number" << version;
  return true;
}

bool mvMesh::readGeometryFileV2(mvBinaryReader& r, const std::string& path) {
  const mvSourceLoc& loc = mvMeshLoc::read_geometry_file_v2;
  auto u64 = [&](std::uint64_t& v, const char* what) {
    if (!r.getU64(v)) corrupted(path, std::string("file ends inside ") + what, loc);
  };
  auto f64 = [&](double& v, const char* what) {
    if (!r.getF64(v)) corrupted(path, std::string("file ends inside ") + what, loc);
  };
  auto index = [&](std::uint64_t& v, std::uint64_t size, const char* what) {
    u64(v, what);
    if (v >= size)
      corrupted(path, std::string(what) + " refers to index " + std::to_string(v) + " of a list of " + std::to_string(size),
                loc);
  };

  std::uint64_t nc, nb, ni, nn, ng;
  u64(nc, "the counts");
  u64(nb, "the counts");
  u64(ni, "the counts");
  u64(nn, "the counts");
  u64(ng, "the counts");
  // Nothing can be computed on a mesh without cells.
  if (nc == 0) {
    logError() << "  The geometry file" << path << "holds no cell";
    logFatal(loc);
  }
  // The records of all kinds must fit in what the file holds before anything is allocated.
  {
    const std::uint64_t counts[5] = {nc, nn, nb, ni, ng};
    const std::uint64_t sizes[5] = {cell_record_bytes, node_record_bytes, edge_bnd_record_bytes,
                                    edge_int_record_bytes, boundary_min_bytes};
    std::uint64_t need = 0;
    for (int k = 0; k < 5; ++k) {
      if (counts[k] > (r.left() - need) / sizes[k]) corrupted(path, "the counts exceed the file size", loc);
      need += counts[k] * sizes[k];
    }
  }
  const std::uint64_t after_cells = nn * node_record_bytes + nb * edge_bnd_record_bytes +
                                    ni * edge_int_record_bytes + ng * boundary_min_bytes;

  cells.reserve(nc);
  cell_block.reset(new mvCell[nc]);
  std::uint64_t cell_links = 0;  // connectivity entries promised by the cell records
  for (std::uint64_t i = 0; i < nc; ++i) {
    std::uint64_t idx, sms, n_nodes, n_bnd, n_int, n_neigh;
    double area, perimeter, xg, yg, zb;
    u64(idx, "a cell record");
    u64(sms, "a cell record");
    u64(n_nodes, "a cell record");
    u64(n_bnd, "a cell record");
    u64(n_int, "a cell record");
    u64(n_neigh, "a cell record");
    f64(area, "a cell record");
    f64(perimeter, "a cell record");
    f64(xg, "a cell record");
    f64(yg, "a cell record");
    f64(zb, "a cell record");
    if (idx != i) corrupted(path, "cell record " + std::to_string(i) + " carries index " + std::to_string(idx), loc);
    const std::uint64_t room = (r.left() - (nc - i - 1) * cell_record_bytes - after_cells) / 8 - cell_links;
    if (n_nodes > room || n_bnd > room - n_nodes || n_int > room - n_nodes - n_bnd ||
        n_neigh > room - n_nodes - n_bnd - n_int)
      corrupted(path, "the lists of cell " + std::to_string(i) + " exceed the file size", loc);
    // A cell has at most four nodes, sides and neighbours: its lists hold no more.
    constexpr std::uint64_t most = mvCell::max_nodes;
    if (n_nodes > most || n_bnd > most || n_int > most || n_neigh > most)
      corrupted(path, "cell " + std::to_string(i) + " lists more than four nodes, edges or neighbours", loc);
    cell_links += n_nodes + n_bnd + n_int + n_neigh;
    mvCell* c = &cell_block[i];
    c->setProperties(idx, sms, xg, yg, zb, area, perimeter, n_nodes, n_bnd, n_int, n_neigh);
    cells.push_back(c);
  }
  logInfo() << "  cells ...done";

  nodes.reserve(nn);
  node_block.reset(new mvNode[nn]);
  std::vector<std::uint64_t> node_cell_counts(nn);
  std::uint64_t node_links = 0;
  const std::uint64_t after_nodes = nb * edge_bnd_record_bytes + ni * edge_int_record_bytes + ng * boundary_min_bytes;
  for (std::uint64_t i = 0; i < nn; ++i) {
    std::uint64_t idx, sms, n_cells, n_edges;
    double x, y, z;
    u64(idx, "a node record");
    u64(sms, "a node record");
    f64(x, "a node record");
    f64(y, "a node record");
    f64(z, "a node record");
    u64(n_cells, "a node record");
    u64(n_edges, "a node record");
    if (idx != i) corrupted(path, "node record " + std::to_string(i) + " carries index " + std::to_string(idx), loc);
    const std::uint64_t room = (r.left() - (nn - i - 1) * node_record_bytes - after_nodes) / 8 - cell_links - node_links;
    if (n_cells > room) corrupted(path, "the cell list of node " + std::to_string(i) + " exceeds the file size", loc);
    node_links += n_cells;
    node_cell_counts[i] = n_cells;
    mvNode* n = &node_block[i];
    n->setCoord(sms, idx, x, y, z);
    nodes.push_back(n);
  }
  logInfo() << "  nodes ...done";

  edges_boundary.reserve(nb);
  edge_bnd_block.reset(new mvEdgeBoundary[nb]);
  for (std::uint64_t i = 0; i < nb; ++i) {
    std::uint64_t idx, n0, n1, c;
    double xm, ym, zm, dnorm, length, nx, ny;
    std::int32_t code;
    u64(idx, "a boundary-edge record");
    index(n0, nn, "a boundary edge");
    index(n1, nn, "a boundary edge");
    f64(xm, "a boundary-edge record");
    f64(ym, "a boundary-edge record");
    f64(zm, "a boundary-edge record");
    f64(dnorm, "a boundary-edge record");
    f64(length, "a boundary-edge record");
    f64(nx, "a boundary-edge record");
    f64(ny, "a boundary-edge record");
    if (!r.getI32(code)) corrupted(path, "file ends inside a boundary-edge record", loc);
    index(c, nc, "a boundary edge");
    if (idx != i)
      corrupted(path, "boundary-edge record " + std::to_string(i) + " carries index " + std::to_string(idx), loc);
    mvEdgeBoundary* e = &edge_bnd_block[i];
    e->setProperties(idx, nodes[n0], nodes[n1], xm, ym, zm, dnorm, length, nx, ny, code);
    e->setCell(cells[c]);
    edges_boundary.push_back(e);
  }
  logInfo() << "  boundary edges ...done";

  edges_intern.reserve(ni);
  edge_int_block.reset(new mvEdgeIntern[ni]);
  for (std::uint64_t i = 0; i < ni; ++i) {
    std::uint64_t idx, n0, n1, cl, cr;
    double xm, ym, zm, dnorm, length, nx, ny;
    u64(idx, "an internal-edge record");
    index(n0, nn, "an internal edge");
    index(n1, nn, "an internal edge");
    f64(xm, "an internal-edge record");
    f64(ym, "an internal-edge record");
    f64(zm, "an internal-edge record");
    f64(dnorm, "an internal-edge record");
    f64(length, "an internal-edge record");
    f64(nx, "an internal-edge record");
    f64(ny, "an internal-edge record");
    index(cl, nc, "an internal edge");
    index(cr, nc, "an internal edge");
    if (idx != i)
      corrupted(path, "internal-edge record " + std::to_string(i) + " carries index " + std::to_string(idx), loc);
    mvEdgeIntern* e = &edge_int_block[i];
    e->setProperties(idx, nodes[n0], nodes[n1], xm, ym, zm, dnorm, length, nx, ny);
    e->setCells({cells[cl], cells[cr]});
    edges_intern.push_back(e);
  }
  logInfo() << "  internal edges ...done";

  boundaries.reserve(ng);
  for (std::uint64_t g = 0; g < ng; ++g) {
    std::uint64_t k;
    u64(k, "a boundary record");
    if (k > r.left() / 8) corrupted(path, "a boundary record exceeds the file size", loc);
    std::vector<mvEdgeBoundary*> list;
    list.reserve(k);
    for (std::uint64_t j = 0; j < k; ++j) {
      std::uint64_t e;
      index(e, nb, "a boundary");
      list.push_back(edges_boundary[e]);
    }
    boundaries.push_back(std::move(list));
  }
  bc_codes.reserve(ng);
  for (std::uint64_t g = 0; g < ng; ++g) {
    std::int32_t code;
    if (!r.getI32(code)) corrupted(path, "file ends inside the boundary codes", loc);
    bc_codes.push_back(code);
  }

  std::vector<mvNode*> ring;
  std::vector<mvEdgeBoundary*> bnd_list;
  std::vector<mvEdgeIntern*> int_list;
  std::vector<mvCell*> cell_list;
  for (mvCell* c : cells) {
    const std::size_t n_nodes = c->getNodes().size();
    const std::size_t n_bnd = c->getEdgesBoundary().size();
    const std::size_t n_int = c->getEdgesIntern().size();
    const std::size_t n_neigh = c->getNeigh().size();
    ring.resize(n_nodes);
    bnd_list.resize(n_bnd);
    int_list.resize(n_int);
    cell_list.resize(n_neigh);
    std::uint64_t v;
    for (std::size_t k = 0; k < n_nodes; ++k) {
      index(v, nn, "a cell's node list");
      ring[k] = nodes[v];
    }
    for (std::size_t k = 0; k < n_bnd; ++k) {
      index(v, nb, "a cell's boundary-edge list");
      bnd_list[k] = edges_boundary[v];
    }
    for (std::size_t k = 0; k < n_int; ++k) {
      index(v, ni, "a cell's internal-edge list");
      int_list[k] = edges_intern[v];
    }
    for (std::size_t k = 0; k < n_neigh; ++k) {
      index(v, nc, "a cell's neighbour list");
      cell_list[k] = cells[v];
    }
    c->setNodes(ring);
    c->setEdgesBnd(bnd_list);
    c->setEdgesInt(int_list);
    c->setNeigh(cell_list);
  }
  logInfo() << "  cells connectivities ...done";

  // The nodes' cell lists share one flat array.
  node_cell_room.reset(new mvCell*[node_links == 0 ? 1 : node_links]);
  mvCell** cell_room = node_cell_room.get();
  for (std::uint64_t i = 0; i < nn; ++i) {
    const std::uint64_t n_cells = node_cell_counts[i];
    nodes[i]->setCellRoom(cell_room, n_cells);
    cell_room += n_cells;
    for (std::uint64_t k = 0; k < n_cells; ++k) {
      std::uint64_t v;
      index(v, nc, "a node's cell list");
      nodes[i]->addCell(cells[v]);
    }
  }
  logInfo() << "  nodes connectivities ...done";
  // The source trailer ends with its own size: a file cut inside it, or with bytes added, is damaged.
  const std::uint64_t trailer = r.left();
  std::uint64_t trailer_size = 0;
  if (trailer < 8 + 12 || !r.skip(trailer - 8) || !r.getU64(trailer_size) || trailer_size != trailer - 8)
    corrupted(path, "the source trailer does not match its size field", loc);
  checkStoredGeometry(path);
  return false;
}

void mvMesh::releaseElements(Elements which) {
  grid = LocatorGrid();
  // `list = {}` would only empty a list and keep its room: each is swapped with an empty one.
  if (which == Elements::nodes || which == Elements::all) {
    std::vector<mvNode*>().swap(nodes);
    node_block.reset();
    node_cell_room.reset();
  }
  if (which == Elements::edgesIntern || which == Elements::all) {
    std::vector<mvEdgeIntern*>().swap(edges_intern);
    edge_int_block.reset();
  }
  if (which != Elements::all) return;
  std::vector<mvCell*>().swap(cells);
  std::vector<mvEdgeBoundary*>().swap(edges_boundary);
  std::vector<std::vector<mvEdgeBoundary*>>().swap(boundaries);
  cell_block.reset();
  edge_bnd_block.reset();
}
