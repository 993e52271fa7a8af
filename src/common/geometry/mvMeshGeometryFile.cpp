// Writing and reading the processed geometry file.

#include <algorithm>
#include <array>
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

namespace layout = mvGeometryFileLayout;

namespace {

// A boundary needs at least its count and its code.
constexpr std::uint64_t boundary_min_bytes = 8 + layout::boundary_code_bytes;
// No version text of a real file comes near this; a longer one is a damaged length field.
constexpr std::uint64_t version_max_bytes = 1024;

// Every damage found while reading the geometry file ends here, so the message always names the
// file and what is wrong. Being [[noreturn]], it lets callers such as FileReader::index go on to
// return a value after a failed check.
[[noreturn]] void corrupted(const std::string& path, const std::string& what, const mvSourceLoc& loc) {
  logError() << "  The geometry file" << path << "is truncated or corrupted:" << what;
  logFatal(loc);
  std::exit(1);  // not reached: the fatal message ends the program
}

// Writes one source file as a block of lines: the lines as the line reader gives them, read
// until the stream reports its end, so a final line break yields a last empty line. The file
// is read twice in pieces (count, then copy) rather than held whole.
bool writeSourceBlock(mvBinaryWriter& w, const std::string& path, std::uint64_t& trailer_size) {
  // A source that cannot be opened returns false before anything is written for it, so the caller
  // can still discard the temporary file.
  std::ifstream in;
  mvPlatform::openIn(in, path, true);
  if (!in.is_open()) return false;
  // Pieces of 1 << 20 bytes (1 MiB) bound the memory used, whatever the size of the source.
  std::vector<char> chunk(std::size_t(1) << 20);
  auto forEachPiece = [&](auto&& use) {
    // Each pass starts from the beginning. The last read of the previous pass came up short and
    // left the stream failed, so without clear the seekg and the second pass would do nothing.
    in.clear();
    in.seekg(0);
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const std::size_t got = static_cast<std::size_t>(in.gcount());
      // A short last read sets the stream's failure state, so the loop hands on that partial piece
      // and then stops. A read of zero bytes stops it at once.
      if (got == 0) break;
      use(chunk.data(), got);
    }
  };
  // The lines as the line reader gives them: ended by LF, CR LF or a lone CR, a byte-order mark
  // opening the file dropped; the text after the last line end is a last line, empty or not.
  auto forEachLine = [&](bool keep_text, auto&& take) {
    std::string line;
    // after_cr carries a CR from one piece to the next, so a CR LF pair split across two pieces
    // still ends only one line.
    bool after_cr = false, first = true;
    auto emit = [&] {
      // Only the first emitted line can lose the three byte-order-mark bytes. In the counting pass
      // no text is kept and the line is empty, so the count is the same in both passes.
      if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      first = false;
      take(line);
      line.clear();
    };
    forEachPiece([&](const char* p, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) {
        const char c = p[k];
        // This is the LF of a CR LF pair. The CR already ended the line, so this byte is skipped
        // and yields no empty line.
        if (c == '\n' && after_cr) {
          after_cr = false;
          continue;
        }
        // after_cr is set again at every byte. With "a\rb\n", the CR ends "a" and the LF ends "b":
        // two line ends, not one pair.
        after_cr = c == '\r';
        // In the counting pass only the line ends matter, so no text is collected.
        if (c == '\n' || c == '\r') emit();
        else if (keep_text)
          line += c;
      }
    });
    // The text after the last line end always becomes one more line. "ab\n" gives the lines "ab"
    // and "", two in all; an empty file gives one empty line.
    emit();
  };
  std::int32_t count = 0;
  forEachLine(false, [&](const std::string&) { ++count; });
  // The line count is written before the lines, which is why the file is read twice.
  w.putI32(count);
  trailer_size += 4;
  forEachLine(true, [&](const std::string& line) {
    w.putText(line);
    // Each line adds 8 bytes for the length field that putText writes before the bytes, as the
    // version text is read back, plus the line's own bytes. The 4 bytes above count the line
    // count.
    trailer_size += 8 + line.size();
  });
  return true;
}

}  // namespace

// The geometry section, written section by section as the layout places the fields.
class mvMesh::FileWriter {
 public:
  // The writer holds references to the mesh and to the binary writer, so it must not outlive
  // either of them.
  FileWriter(const mvMesh& mesh, mvBinaryWriter& w) : m(mesh), w(w) {}

  // The version text comes first, then the five counts in this order: cells, boundary edges,
  // internal edges, nodes, boundaries. FileReader::counts reads them back in the same order.
  void counts() {
    w.putText(m.version);
    for (std::uint64_t n :
         {m.cells.size(), m.edges_boundary.size(), m.edges_intern.size(), m.nodes.size(), m.boundaries.size()})
      w.putU64(n);
  }
  // Each cell is one fixed-size record. Its four list counts tell the reader how many indices
  // cellLinks holds for that cell.
  void cells() {
    for (const mvCell* c : m.cells) {
      layout::RecordOut<layout::cell::bytes> rec;
      rec.u64(layout::cell::idx, c->getIdx());
      rec.u64(layout::cell::sms, c->getSMSIdx());
      rec.u64(layout::cell::node_count, c->getNodes().size());
      rec.u64(layout::cell::edge_bnd_count, c->getEdgesBoundary().size());
      rec.u64(layout::cell::edge_int_count, c->getEdgesIntern().size());
      rec.u64(layout::cell::neigh_count, c->getNeigh().size());
      rec.f64(layout::cell::area, c->getArea());
      rec.f64(layout::cell::perimeter, c->getPerimeter());
      rec.f64(layout::cell::x, c->getXG());
      rec.f64(layout::cell::y, c->getYG());
      rec.f64(layout::cell::zb, c->getZBottom());
      rec.writeTo(w);
    }
  }
  void nodes() {
    for (const mvNode* n : m.nodes) {
      layout::RecordOut<layout::node::bytes> rec;
      rec.u64(layout::node::idx, n->getIdx());
      rec.u64(layout::node::sms, n->getSMSIdx());
      rec.f64(layout::node::x, n->getX());
      rec.f64(layout::node::y, n->getY());
      rec.f64(layout::node::z, n->getZ());
      rec.u64(layout::node::cell_count, n->getCells().size());
      rec.u64(layout::node::edge_count, n->getEdgesBoundary().size() + n->getEdgesIntern().size());
      rec.writeTo(w);
    }
  }
  // Boundary edges are written in list order. The reader refuses any record whose index differs
  // from its position.
  void edgesBoundary() {
    for (const mvEdgeBoundary* e : m.edges_boundary) {
      layout::RecordOut<layout::edge_bnd::bytes> rec;
      edgeHead(rec, e);
      rec.i32(layout::edge_bnd::code, e->getBCCode());
      rec.u64(layout::edge_bnd::cell, e->getCell()->getIdx());
      rec.writeTo(w);
    }
  }
  void edgesIntern() {
    for (const mvEdgeIntern* e : m.edges_intern) {
      layout::RecordOut<layout::edge_int::bytes> rec;
      edgeHead(rec, e);
      rec.u64(layout::edge_int::cell_left, e->getCelL()->getIdx());
      rec.u64(layout::edge_int::cell_right, e->getCelR()->getIdx());
      rec.writeTo(w);
    }
  }
  // For each boundary, its edge count and edge indices come first; all the codes follow after the
  // last boundary. bc_codes must hold an entry for every boundary.
  void boundaries() {
    for (const std::vector<mvEdgeBoundary*>& boundary : m.boundaries) {
      w.putU64(boundary.size());
      for (const mvEdgeBoundary* e : boundary) w.putU64(e->getIdx());
    }
    for (std::size_t g = 0; g < m.boundaries.size(); ++g) w.putI32(m.bc_codes[g]);
  }
  // The lists are written in the record's order (nodes, boundary edges, internal edges,
  // neighbours) and lengths. The reader relies on both, because nothing separates one cell's lists
  // from the next.
  void cellLinks() {
    for (const mvCell* c : m.cells) {
      for (const mvNode* n : c->getNodes()) w.putU64(n->getIdx());
      for (const mvEdgeBoundary* e : c->getEdgesBoundary()) w.putU64(e->getIdx());
      for (const mvEdgeIntern* e : c->getEdgesIntern()) w.putU64(e->getIdx());
      for (const mvCell* n : c->getNeigh()) w.putU64(n->getIdx());
    }
  }
  // Only each node's cells are written. Their number is the cell_count of the node's record.
  void nodeLinks() {
    for (const mvNode* n : m.nodes)
      for (const mvCell* c : n->getCells()) w.putU64(c->getIdx());
  }

 private:
  // Both edge kinds share this head. The template accepts the two record types, which differ in
  // size.
  template <class Record, class Edge>
  static void edgeHead(Record& rec, const Edge* e) {
    rec.u64(layout::edge::idx, e->getIdx());
    rec.u64(layout::edge::node_0, e->getNodes()[0]->getIdx());
    rec.u64(layout::edge::node_1, e->getNodes()[1]->getIdx());
    rec.f64(layout::edge::xm, e->getXM());
    rec.f64(layout::edge::ym, e->getYM());
    rec.f64(layout::edge::zm, e->getZM());
    rec.f64(layout::edge::dnorm, e->getDnorm());
    rec.f64(layout::edge::length, e->getLength());
    rec.f64(layout::edge::norm_x, e->getNormX());
    rec.f64(layout::edge::norm_y, e->getNormY());
  }
  const mvMesh& m;
  mvBinaryWriter& w;
};

bool mvMesh::writeGeometryFile(std::string file, std::string param_file, std::string mesh_file, std::string bc_file) {
  const std::string input_dir = io->absolutePath(mvFile::input_folder);
  // The input folder is created when missing, so the temporary file has a place to go.
  if (!mvPlatform::isDirectory(input_dir)) mvPlatform::createDirectory(input_dir);

  // The file appears under its name only once complete: a failed run leaves no half file.
  const std::string final_path = io->absolutePath(file);
  std::ofstream out;
  // A temporary file that cannot be opened stops the program before anything is written.
  mvPlatform::openTemp(out, final_path, true);
  if (!out.is_open()) {
    logError() << "    Unable to open file" << file;
    logFatal(mvMeshLoc::write_geometry_file);
  }
  {
    mvBinaryWriter w(out);
    FileWriter section(*this, w);
    section.counts();
    section.cells();
    logInfo() << "  cells ...done";
    section.nodes();
    logInfo() << "  nodes ...done";
    section.edgesBoundary();
    section.edgesIntern();
    logInfo() << "  edges ...done";
    section.boundaries();
    section.cellLinks();
    logInfo() << "  cells connectivities ...done";
    section.nodeLinks();
    logInfo() << "  nodes connectivities ...done";

    std::uint64_t trailer_size = 0;
    // The three sources are the parameter file, the mesh file and the boundary-code file. When
    // there is no boundary-code file, its block is a line count of 0 with no lines.
    const std::string sources[3] = {param_file, mesh_file, bc_file};
    for (int s = 0; s < 3; ++s) {
      if (s == 2 && bc_file.empty()) {
        w.putI32(0);
        trailer_size += 4;
        continue;
      }
      const std::string source_path = io->absolutePath(sources[s]);
      if (!writeSourceBlock(w, source_path, trailer_size)) {
        // The temporary file is discarded before the fatal message, so a failed run leaves nothing
        // under the final name.
        mvPlatform::discardTemp(out, final_path);
        logError() << "  Unable to open:" << source_path;
        mvIO::reportNotAFile(source_path);
        logFatal(mvMeshLoc::write_geometry_file);
      }
    }
    // The size field does not count itself. If "ab\n" is the parameter file, the mesh file is
    // empty and there is no boundary-code file, the total is (4 + 10 + 8) + (4 + 8) + 4 = 38. The
    // reader sees 46 trailing bytes and checks 46 − 8 = 38.
    w.putU64(trailer_size);
    w.flush();
  }
  if (!mvPlatform::commitTemp(out, final_path)) {
    logError() << "    Unable to write file" << file;
    logFatal(mvMeshLoc::write_geometry_file);
  }
  // false means the file was written; every failure above has already ended the program.
  return false;
}

bool mvMesh::build(Form form) {
  // The form is stored before reading, because readGeometryFileV2 chooses its sink from it.
  this->form = form;
  logInfo() << "Reading mesh from:" << mvFile::input_geo_file;
  if (readGeometryFile()) {
    logError() << "Unable to read mesh from:" << mvFile::input_geo_file;
    return true;
  }
  const mvGeometryTables* t = tables.get();
  // The counts come from the tables when the mesh was read as tables, and from the element lists
  // otherwise.
  logInfo() << "   " << (t ? t->cellCount() : cells.size()) << "cells";
  logInfo() << "   " << (t ? t->nodeCount() : nodes.size()) << "nodes";
  logInfo() << "   " << (t ? t->in.size() : edges_intern.size()) << "internal edges";
  logInfo() << "   " << (t ? t->bnd.size() : edges_boundary.size()) << "boundary edges";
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
    // the tools and the solver are run after the converter, which writes it
    if (!mvPlatform::exists(path))
      logError() << "  It is written by murvConverter: run murvConverter on this simulation folder first";
    mvIO::reportNotAFile(path);
    logFatal(mvMeshLoc::read_geometry_file);
  }
  mvPlatform::prepareLargeHeap();
  // The reader is given the file size, so r.left() can bound every count before any memory is
  // sized from it.
  mvBinaryReader r(in, mvPlatform::fileSize(path));
  std::uint64_t length = 0;
  if (!r.getU64(length)) corrupted(path, "no version text", mvMeshLoc::read_geometry_file);
  // The length is checked against the bytes still in the file before the version_max_bytes limit.
  // A file cut short is therefore reported as such.
  if (length > r.left()) corrupted(path, "version text longer than the file", mvMeshLoc::read_geometry_file);
  if (length > version_max_bytes)
    corrupted(path, "version text of " + std::to_string(length) + " bytes", mvMeshLoc::read_geometry_file);
  // The string is sized first and then filled in place from the file.
  std::string text(static_cast<std::size_t>(length), '\0');
  if (!r.getBytes(&text[0], text.size())) corrupted(path, "version text cut short", mvMeshLoc::read_geometry_file);
  version = text;
  // Only version "2" is read. Damage inside it stops the program, so reaching the close means
  // success.
  if (version == "2") {
    readGeometryFileV2(r, path);
    in.close();
    return false;
  }
  in.close();
  logError() << "Unknown version number" << version;
  // true tells build that the version is unknown. The caller decides what follows.
  return true;
}

namespace {

// The fields of a cell record and the head both edge records share, as the reader hands them on.
struct CellFields {
  std::uint64_t idx, sms, n_nodes, n_bnd, n_int, n_neigh;
  double area, perimeter, x, y, zb;
};
struct EdgeHead {
  std::uint64_t idx, n0, n1;
  double xm, ym, zm, dnorm, length, nx, ny;
};

}  // namespace

// The geometry section read section by section as the layout places the fields. Every count
// is checked against what the file still holds before it sizes anything, every index against
// the list it points into; a damaged file stops the program naming what is wrong. What is read
// goes to `Sink`: the mesh's element objects or its flat tables.
template <class Sink>
class mvMesh::FileReader {
 public:
  FileReader(Sink& sink, mvBinaryReader& r, const std::string& path) : sink(sink), r(r), path(path) {}

  // The counts are read in the order the writer puts them: cells, boundary edges, internal edges,
  // nodes, boundaries.
  void counts() {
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
    const std::uint64_t counts[5] = {nc, nn, nb, ni, ng};
    // A boundary is counted at its smallest size, a count and a code, because its edge list has no
    // fixed length.
    const std::uint64_t sizes[5] = {layout::cell::bytes, layout::node::bytes, layout::edge_bnd::bytes,
                                    layout::edge_int::bytes, boundary_min_bytes};
    std::uint64_t need = 0;
    for (int k = 0; k < 5; ++k) {
      // Comparing with a quotient avoids an overflowing product, and need never passes r.left().
      // With 1000 bytes left and a record of 88 bytes, a count of 11 passes (1000 / 88 = 11) and a
      // count of 12 fails.
      if (counts[k] > (r.left() - need) / sizes[k]) fail("the counts exceed the file size");
      need += counts[k] * sizes[k];
    }
  }

  void cells() {
    // These are the least bytes the later fixed-size sections still need. They are reserved from
    // what the link lists may claim.
    const std::uint64_t after_cells = nn * layout::node::bytes + nb * layout::edge_bnd::bytes +
                                      ni * layout::edge_int::bytes + ng * boundary_min_bytes;
    sink.reserveCells(nc);
    link_counts.resize(nc);
    for (std::uint64_t i = 0; i < nc; ++i) {
      const layout::RecordIn rec = record(layout::cell::bytes, "a cell record");
      const CellFields f{rec.u64(layout::cell::idx),
                         rec.u64(layout::cell::sms),
                         rec.u64(layout::cell::node_count),
                         rec.u64(layout::cell::edge_bnd_count),
                         rec.u64(layout::cell::edge_int_count),
                         rec.u64(layout::cell::neigh_count),
                         rec.f64(layout::cell::area),
                         rec.f64(layout::cell::perimeter),
                         rec.f64(layout::cell::x),
                         rec.f64(layout::cell::y),
                         rec.f64(layout::cell::zb)};
      if (f.idx != i) fail("cell record " + std::to_string(i) + " carries index " + std::to_string(f.idx));
      // room is the number of 8-byte entries left for link lists. From the bytes left, it takes
      // away the remaining cell records and the later sections, then the entries earlier cells
      // have already promised.
      const std::uint64_t room = (r.left() - (nc - i - 1) * layout::cell::bytes - after_cells) / 8 - cell_links;
      // Each count is compared with what remains after the counts before it, so no sum of counts
      // is formed that could overflow.
      if (f.n_nodes > room || f.n_bnd > room - f.n_nodes || f.n_int > room - f.n_nodes - f.n_bnd ||
          f.n_neigh > room - f.n_nodes - f.n_bnd - f.n_int)
        fail("the lists of cell " + std::to_string(i) + " exceed the file size");
      // A cell has at most four nodes, sides and neighbours: its lists hold no more.
      constexpr std::uint64_t most = mvCell::max_nodes;
      // A cell has at most max_nodes nodes, sides and neighbours. A larger count is damage,
      // whatever room the file holds.
      if (f.n_nodes > most || f.n_bnd > most || f.n_int > most || f.n_neigh > most)
        fail("cell " + std::to_string(i) + " lists more than four nodes, edges or neighbours");
      cell_links += f.n_nodes + f.n_bnd + f.n_int + f.n_neigh;
      // The check above keeps every count within max_nodes, so the uint8 casts lose nothing.
      link_counts[i] = {static_cast<std::uint8_t>(f.n_nodes), static_cast<std::uint8_t>(f.n_bnd),
                        static_cast<std::uint8_t>(f.n_int), static_cast<std::uint8_t>(f.n_neigh)};
      // Because the record index equals i, the sink stores cell i at position i. Edges and links
      // later address cells by that position.
      sink.cell(f);
    }
  }

  void nodes() {
    const std::uint64_t after_nodes =
        nb * layout::edge_bnd::bytes + ni * layout::edge_int::bytes + ng * boundary_min_bytes;
    sink.reserveNodes(nn);
    node_cell_counts.resize(nn);
    for (std::uint64_t i = 0; i < nn; ++i) {
      const layout::RecordIn rec = record(layout::node::bytes, "a node record");
      const std::uint64_t idx = rec.u64(layout::node::idx);
      const std::uint64_t n_cells = rec.u64(layout::node::cell_count);
      if (idx != i) fail("node record " + std::to_string(i) + " carries index " + std::to_string(idx));
      // Node cell lists share room with the cell links already promised, so both totals are taken
      // away.
      const std::uint64_t room =
          (r.left() - (nn - i - 1) * layout::node::bytes - after_nodes) / 8 - cell_links - node_links;
      if (n_cells > room) fail("the cell list of node " + std::to_string(i) + " exceeds the file size");
      node_links += n_cells;
      node_cell_counts[i] = n_cells;
      sink.node(rec.u64(layout::node::sms), idx, rec.f64(layout::node::x), rec.f64(layout::node::y),
                rec.f64(layout::node::z));
    }
  }

  void edgesBoundary() {
    sink.reserveEdgesBoundary(nb);
    for (std::uint64_t i = 0; i < nb; ++i) {
      const layout::RecordIn rec = record(layout::edge_bnd::bytes, "a boundary-edge record");
      const EdgeHead head = edgeHead(rec, "a boundary edge");
      // The cell index is checked against nc; edgeHead checks the two node indices against nn.
      const std::uint64_t c = index(rec.u64(layout::edge_bnd::cell), nc, "a boundary edge");
      if (head.idx != i)
        fail("boundary-edge record " + std::to_string(i) + " carries index " + std::to_string(head.idx));
      // The sinks receive indices that are already in range. ElementSink uses them directly as
      // list positions.
      sink.edgeBoundary(head, rec.i32(layout::edge_bnd::code), c);
    }
  }

  void edgesIntern() {
    sink.reserveEdgesIntern(ni);
    for (std::uint64_t i = 0; i < ni; ++i) {
      const layout::RecordIn rec = record(layout::edge_int::bytes, "an internal-edge record");
      const EdgeHead head = edgeHead(rec, "an internal edge");
      const std::uint64_t cl = index(rec.u64(layout::edge_int::cell_left), nc, "an internal edge");
      const std::uint64_t cr = index(rec.u64(layout::edge_int::cell_right), nc, "an internal edge");
      if (head.idx != i)
        fail("internal-edge record " + std::to_string(i) + " carries index " + std::to_string(head.idx));
      sink.edgeIntern(head, cl, cr);
    }
  }

  // Per boundary its edge count and edges, then one code per boundary.
  void boundaries() {
    std::vector<std::uint64_t> list;
    for (std::uint64_t g = 0; g < ng; ++g) {
      std::uint64_t k;
      u64(k, "a boundary record");
      // Each edge index takes 8 bytes, so a count above r.left() / 8 cannot fit in the file.
      if (k > r.left() / 8) fail("a boundary record exceeds the file size");
      list.resize(k);
      // Each index must name a boundary edge, all of which have been read by now.
      for (std::uint64_t& e : list) e = readIndex(nb, "a boundary");
      sink.boundary(list);
    }
    // One code per boundary follows the lists, in boundary order.
    for (std::uint64_t g = 0; g < ng; ++g) {
      std::int32_t code;
      if (!r.getI32(code)) fail("file ends inside the boundary codes");
      sink.boundaryCode(code);
    }
  }

  // Per cell its nodes, boundary edges, internal edges and neighbours, as many as its record says.
  void cellLinks() {
    // Each list's entries are checked against the size of the kind they point into: nodes,
    // boundary edges, internal edges or cells.
    const std::uint64_t sizes[4] = {nn, nb, ni, nc};
    const char* what[4] = {"a cell's node list", "a cell's boundary-edge list", "a cell's internal-edge list",
                           "a cell's neighbour list"};
    std::uint64_t lists[4][mvCell::max_nodes];
    for (std::uint64_t i = 0; i < nc; ++i) {
      for (int k = 0; k < 4; ++k)
        for (std::uint8_t j = 0; j < link_counts[i][k]; ++j) lists[k][j] = readIndex(sizes[k], what[k]);
      sink.cellLinks(i, lists, link_counts[i].data());
    }
    // link_counts is needed only up to here, so its memory is dropped.
    link_counts = {};
  }

  // Per node its cells, as many as its record says.
  void nodeLinks() {
    // The sink can size one shared array for all node cell lists here, because node_links holds
    // their total.
    sink.reserveNodeLinks(node_links);
    std::vector<std::uint64_t> list;
    for (std::uint64_t i = 0; i < nn; ++i) {
      list.resize(node_cell_counts[i]);
      for (std::uint64_t& c : list) c = readIndex(nc, "a node's cell list");
      sink.nodeCells(i, list);
    }
  }

  // The source trailer ends with its own size: a file cut inside it, or with bytes added, is damaged.
  void trailer() {
    const std::uint64_t trailer = r.left();
    std::uint64_t trailer_size = 0;
    // The smallest trailer is three line counts of 4 bytes each plus the 8-byte size field. The
    // reader skips to the last 8 bytes and requires that they equal the bytes before them. A cut
    // file or added bytes both fail this check.
    if (trailer < 8 + 12 || !r.skip(trailer - 8) || !r.getU64(trailer_size) || trailer_size != trailer - 8)
      fail("the source trailer does not match its size field");
  }

 private:
  EdgeHead edgeHead(const layout::RecordIn& rec, const char* what) {
    // Both node indices are checked against nn here, so neither sink can index past the nodes.
    return {rec.u64(layout::edge::idx),
            index(rec.u64(layout::edge::node_0), nn, what),
            index(rec.u64(layout::edge::node_1), nn, what),
            rec.f64(layout::edge::xm),
            rec.f64(layout::edge::ym),
            rec.f64(layout::edge::zm),
            rec.f64(layout::edge::dnorm),
            rec.f64(layout::edge::length),
            rec.f64(layout::edge::norm_x),
            rec.f64(layout::edge::norm_y)};
  }
  [[noreturn]] void fail(const std::string& what) const { corrupted(path, what, loc); }
  void u64(std::uint64_t& v, const char* what) {
    if (!r.getU64(v)) fail(std::string("file ends inside ") + what);
  }
  // The next record, copied out: a boundary-edge record is no multiple of 8 bytes, so records
  // are not aligned in the file.
  layout::RecordIn record(std::uint64_t bytes, const char* what) {
    // The record is read into scratch, which is as large as the largest record kind.
    if (!r.getBytes(scratch, bytes)) fail(std::string("file ends inside ") + what);
    return {scratch};
  }
  std::uint64_t index(std::uint64_t v, std::uint64_t size, const char* what) const {
    // Any index at or past the size of its list stops the program. The message gives both numbers.
    if (v >= size)
      fail(std::string(what) + " refers to index " + std::to_string(v) + " of a list of " + std::to_string(size));
    return v;
  }
  std::uint64_t readIndex(std::uint64_t size, const char* what) {
    std::uint64_t v;
    u64(v, what);
    return index(v, size, what);
  }

  const mvSourceLoc& loc = mvMeshLoc::read_geometry_file_v2;
  Sink& sink;
  mvBinaryReader& r;
  const std::string& path;
  std::uint64_t nc = 0, nb = 0, ni = 0, nn = 0, ng = 0;
  std::uint64_t cell_links = 0;  // connectivity entries promised by the cell records
  std::uint64_t node_links = 0;
  std::vector<std::array<std::uint8_t, 4>> link_counts;  // per cell: nodes, boundary edges, internal edges, neighbours
  std::vector<std::uint64_t> node_cell_counts;
  // Every record kind fits here, so one buffer serves all four sections.
  char scratch[std::max({layout::cell::bytes, layout::node::bytes, layout::edge_bnd::bytes, layout::edge_int::bytes})];
};

// The geometry file into the mesh's element objects, linked to each other.
class mvMesh::ElementSink {
 public:
  explicit ElementSink(mvMesh& mesh) : m(mesh) {}
  void reserveCells(std::uint64_t n) { m.cells.reserve(n); }
  void cell(const CellFields& f) {
    // Each emplace adds the next cell, in file order. The counts are passed so the cell can size
    // its lists.
    m.cells.emplace()->setProperties(f.idx, f.sms, f.x, f.y, f.zb, f.area, f.perimeter, f.n_nodes, f.n_bnd, f.n_int,
                                     f.n_neigh);
  }
  void reserveNodes(std::uint64_t n) { m.nodes.reserve(n); }
  void node(std::uint64_t sms, std::uint64_t idx, double x, double y, double z) {
    m.nodes.emplace()->setCoord(sms, idx, x, y, z);
  }
  void reserveEdgesBoundary(std::uint64_t n) { m.edges_boundary.reserve(n); }
  void edgeBoundary(const EdgeHead& h, std::int32_t code, std::uint64_t cell) {
    mvEdgeBoundary* e = m.edges_boundary.emplace();
    // The nodes are read before the edges, so both node positions already hold objects.
    e->setProperties(h.idx, m.nodes[h.n0], m.nodes[h.n1], h.xm, h.ym, h.zm, h.dnorm, h.length, h.nx, h.ny, code);
    // The cells are read before the edges, so the position addresses an existing cell.
    e->setCell(m.cells[cell]);
  }
  void reserveEdgesIntern(std::uint64_t n) { m.edges_intern.reserve(n); }
  void edgeIntern(const EdgeHead& h, std::uint64_t cl, std::uint64_t cr) {
    mvEdgeIntern* e = m.edges_intern.emplace();
    e->setProperties(h.idx, m.nodes[h.n0], m.nodes[h.n1], h.xm, h.ym, h.zm, h.dnorm, h.length, h.nx, h.ny);
    e->setCells({m.cells[cl], m.cells[cr]});
  }
  void boundary(const std::vector<std::uint64_t>& edges) {
    std::vector<mvEdgeBoundary*> list;
    list.reserve(edges.size());
    // The boundary edges are read before the boundaries, so every index is already an existing
    // element.
    for (std::uint64_t e : edges) list.push_back(m.edges_boundary[e]);
    m.boundaries.push_back(std::move(list));
  }
  void boundaryCode(std::int32_t code) { m.bc_codes.push_back(code); }
  void cellLinks(std::uint64_t i, const std::uint64_t (&lists)[4][mvCell::max_nodes], const std::uint8_t* counts) {
    mvCell* c = m.cells[i];
    auto fill = [&](auto& list, const auto& elements, int k) {
      // Each list is given its length first and then filled position by position from the indices
      // read.
      list.assign(counts[k], nullptr);
      for (std::uint8_t j = 0; j < counts[k]; ++j) list[j] = elements[lists[k][j]];
    };
    fill(c->getNodes(), m.nodes, 0);
    fill(c->getEdgesBoundary(), m.edges_boundary, 1);
    fill(c->getEdgesIntern(), m.edges_intern, 2);
    // Neighbours are cells, so their indices address the cell list itself.
    fill(c->getNeigh(), m.cells, 3);
  }
  // The nodes' cell lists share one flat array.
  void reserveNodeLinks(std::uint64_t total) {
    // One array holds every node's cell list. A total of zero still allocates one slot.
    m.node_cell_room.allocate(total == 0 ? 1 : total);
    room = m.node_cell_room.get();
  }
  void nodeCells(std::uint64_t i, const std::vector<std::uint64_t>& cells) {
    mvNode* n = m.nodes[i];
    // Each node takes the next slice of the shared array. Slices follow node order, and together
    // they add up to the total allocated.
    n->setCellRoom(room, cells.size());
    room += cells.size();
    for (std::uint64_t c : cells) n->addCell(m.cells[c]);
  }

 private:
  mvMesh& m;
  mvCell** room = nullptr;
};

// The geometry file into flat tables; the cells' edge and neighbour lists and the nodes' cell
// lists are checked and left: the solver derives its own from the edges.
class mvMesh::TableSink {
 public:
  // The sink binds to the mesh's tables, so they must exist before it is made; readGeometryFileV2
  // creates them first.
  explicit TableSink(mvMesh& mesh) : t(*mesh.tables), m(mesh) {}
  void reserveCells(std::uint64_t n) {
    // The count is refused before any column is reserved, so every later cell index fits the
    // tables' Index type.
    refuseBeyondIndex(n, "cells");
    for (std::vector<double>* v : {&t.cell_area, &t.cell_perimeter, &t.cell_xg, &t.cell_yg, &t.cell_zb}) v->reserve(n);
    t.cell_node_count.reserve(n);
    // Each cell takes ring_slots entries of cell_nodes, whatever its node count.
    t.cell_nodes.reserve(n * mvGeometryTables::ring_slots);
  }
  void cell(const CellFields& f) {
    t.cell_area.push_back(f.area);
    t.cell_perimeter.push_back(f.perimeter);
    t.cell_xg.push_back(f.x);
    t.cell_yg.push_back(f.y);
    t.cell_zb.push_back(f.zb);
  }
  void reserveNodes(std::uint64_t n) {
    refuseBeyondIndex(n, "nodes");
    for (std::vector<double>* v : {&t.node_x, &t.node_y, &t.node_z}) v->reserve(n);
  }
  // The record index is dropped, because the reader has already checked that it equals the node's
  // position.
  void node(std::uint64_t, std::uint64_t, double x, double y, double z) {
    t.node_x.push_back(x);
    t.node_y.push_back(y);
    t.node_z.push_back(z);
  }
  void reserveEdgesBoundary(std::uint64_t n) {
    reserve(t.bnd, n, {&t.bnd_cell});
    t.bnd_code.reserve(n);
  }
  void edgeBoundary(const EdgeHead& h, std::int32_t code, std::uint64_t cell) {
    // The cell index goes into bnd_cell at the same position as the edge's other columns.
    push(t.bnd, h, {{&t.bnd_cell, cell}});
    t.bnd_code.push_back(code);
  }
  void reserveEdgesIntern(std::uint64_t n) { reserve(t.in, n, {&t.in_cell_l, &t.in_cell_r}); }
  void edgeIntern(const EdgeHead& h, std::uint64_t cl, std::uint64_t cr) {
    push(t.in, h, {{&t.in_cell_l, cl}, {&t.in_cell_r, cr}});
  }
  void boundary(const std::vector<std::uint64_t>& edges) { t.boundaries.push_back(edges); }
  // The codes go to the mesh, not to the tables. They stay when releaseElements resets the tables.
  void boundaryCode(std::int32_t code) { m.bc_codes.push_back(code); }
  void cellLinks(std::uint64_t, const std::uint64_t (&lists)[4][mvCell::max_nodes], const std::uint8_t* counts) {
    t.cell_node_count.push_back(counts[0]);
    // A cell with three nodes gets a 0 in its fourth slot. cell_node_count tells real slots from
    // padding. The edge and neighbour lists are not kept.
    for (std::size_t k = 0; k < mvGeometryTables::ring_slots; ++k)
      t.cell_nodes.push_back(k < counts[0] ? static_cast<Index>(lists[0][k]) : 0);
  }
  // The tables keep no node cell lists, so nothing is reserved or stored.
  void reserveNodeLinks(std::uint64_t) {}
  void nodeCells(std::uint64_t, const std::vector<std::uint64_t>&) {}

 private:
  using Index = mvGeometryTables::Index;
  // More cells or nodes than the tables' indices number: no flow model takes such a mesh.
  static void refuseBeyondIndex(std::uint64_t n, const char* what) {
    // A count up to index_count_max fits the Index type. A larger one stops the program.
    if (n <= mvGeometryTables::index_count_max) return;
    logError() << "  The geometry file holds" << n << what << ", more than the solver's mesh tables index ("
               << mvGeometryTables::index_count_max << ")";
    logFatal(mvMeshLoc::read_geometry_file_v2);
  }
  // An edge kind's columns, with its cell columns.
  using CellColumn = std::vector<Index>*;
  static void reserve(mvGeometryTables::Edges& e, std::uint64_t n, std::initializer_list<CellColumn> cells) {
    for (CellColumn c : cells) c->reserve(n);
    e.node_0.reserve(n);
    e.node_1.reserve(n);
    for (std::vector<double>* v : {&e.xm, &e.ym, &e.zm, &e.dnorm, &e.length, &e.norm_x, &e.norm_y}) v->reserve(n);
  }
  static void push(mvGeometryTables::Edges& e, const EdgeHead& h,
                   std::initializer_list<std::pair<CellColumn, std::uint64_t>> cells) {
    // The casts lose nothing: cell and node indices are below their counts, which
    // refuseBeyondIndex has already bounded.
    for (const auto& c : cells) c.first->push_back(static_cast<Index>(c.second));
    e.node_0.push_back(static_cast<Index>(h.n0));
    e.node_1.push_back(static_cast<Index>(h.n1));
    e.xm.push_back(h.xm);
    e.ym.push_back(h.ym);
    e.zm.push_back(h.zm);
    e.dnorm.push_back(h.dnorm);
    e.length.push_back(h.length);
    e.norm_x.push_back(h.nx);
    e.norm_y.push_back(h.ny);
  }
  mvGeometryTables& t;
  mvMesh& m;
};

template <class Sink>
void mvMesh::readSections(Sink& sink, mvBinaryReader& r, const std::string& path) {
  // The sections are read in the writer's order. That order also places nodes before edges and
  // edges before boundaries and cell links, so the element sink always links to elements it
  // already holds.
  FileReader<Sink> section(sink, r, path);
  section.counts();
  section.cells();
  logInfo() << "  cells ...done";
  section.nodes();
  logInfo() << "  nodes ...done";
  section.edgesBoundary();
  logInfo() << "  boundary edges ...done";
  section.edgesIntern();
  logInfo() << "  internal edges ...done";
  section.boundaries();
  section.cellLinks();
  logInfo() << "  cells connectivities ...done";
  section.nodeLinks();
  logInfo() << "  nodes connectivities ...done";
  section.trailer();
}

bool mvMesh::readGeometryFileV2(mvBinaryReader& r, const std::string& path) {
  if (form == Form::tables) {
    // The tables are created before the sink is made, because the sink binds to them.
    tables.reset(new mvGeometryTables);
    TableSink sink(*this);
    readSections(sink, r, path);
  } else {
    ElementSink sink(*this);
    readSections(sink, r, path);
  }
  // The stored values are checked against the node coordinates while the nodes are still present,
  // for either form.
  checkStoredGeometry(path);
  // Every damage found stops the program, so reaching here means the file was read.
  return false;
}

void mvMesh::releaseElements(Elements which) {
  // The locator grid lists cell indices taken from the elements being freed, so it is cleared and
  // will be rebuilt at the next point location.
  grid = LocatorGrid();
  // `list = {}` would only empty a list and keep its room: each is swapped with an empty one.
  if (which == Elements::nodes || which == Elements::all) {
    nodes.release();
    // The nodes' link arrays go with the nodes, because each node's lists are slices of them.
    node_cell_room.reset();
    node_neigh_room.reset();
    node_bnd_room.reset();
    node_int_room.reset();
    // With the nodes go the tables that only lead to them or only served the checks.
    if (tables) {
      // These columns are read only while the node coordinates exist, or only by
      // checkStoredGeometry, which has already run.
      for (std::vector<double>* v : {&tables->node_x, &tables->node_y, &tables->node_z, &tables->cell_perimeter,
                                     &tables->bnd.dnorm, &tables->in.dnorm})
        std::vector<double>().swap(*v);
      for (std::vector<mvGeometryTables::Index>* v :
           {&tables->cell_nodes, &tables->bnd.node_0, &tables->bnd.node_1, &tables->in.node_0, &tables->in.node_1})
        std::vector<mvGeometryTables::Index>().swap(*v);
      decltype(tables->cell_node_count)().swap(tables->cell_node_count);
    }
  }
  if (which == Elements::edgesIntern || which == Elements::all) {
    edges_intern.release();
    if (tables) {
      // Assigning a fresh Edges moves empty vectors into every column, which gives up their
      // memory, unlike clearing them.
      tables->in = {};
      std::vector<mvGeometryTables::Index>().swap(tables->in_cell_l);
      std::vector<mvGeometryTables::Index>().swap(tables->in_cell_r);
    }
  }
  // Only a full release goes on to free the cells and boundary edges.
  if (which != Elements::all) return;
  cells.release();
  edges_boundary.release();
  // The boundaries hold pointers to boundary edges, so they are emptied together with them.
  // bc_codes stays.
  decltype(boundaries)().swap(boundaries);
  // Resetting the tables makes getTables return null and cellCount fall back to the now empty cell
  // list.
  tables.reset();
}
