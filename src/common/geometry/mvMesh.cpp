// The mesh container, the 2dm import with its topology, and the boundary codes.

#include "common/geometry/mvMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>

#include "common/geometry/mvMeshLocations.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

struct PairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
    std::uint64_t h = p.first * 0x9E3779B97F4A7C15ULL ^ (p.second + 0x632BE59BD9B4E019ULL + (p.first << 6));
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

std::pair<std::uint64_t, std::uint64_t> unorderedPair(std::uint64_t a, std::uint64_t b) {
  return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// How many cases a refusal or a warning lists before it gives only their count.
constexpr std::size_t listed = 5;

// Node identifier to a value, the first value given for an identifier kept: a flat array when
// the identifiers are dense, a hash table when they are sparse.
template <class T>
class IdTable {
 public:
  IdTable(std::uint64_t max_id, std::size_t count, T none) : none(none) {
    dense = max_id <= 4 * static_cast<std::uint64_t>(count) + 1024;
    if (dense) by_id.assign(static_cast<std::size_t>(max_id) + 1, none);
    else
      by_id_map.reserve(count);
  }
  // Gives `id` the value `v` unless it has one; returns the value it has then.
  T insert(std::uint64_t id, T v) {
    if (dense) {
      T& slot = by_id[static_cast<std::size_t>(id)];
      if (slot == none) slot = v;
      return slot;
    }
    return by_id_map.emplace(id, v).first->second;
  }
  T find(std::uint64_t id) const {
    if (dense) return id < by_id.size() ? by_id[static_cast<std::size_t>(id)] : none;
    auto it = by_id_map.find(id);
    return it == by_id_map.end() ? none : it->second;
  }

 private:
  T none;
  bool dense;
  std::vector<T> by_id;
  std::unordered_map<std::uint64_t, T> by_id_map;
};

}  // namespace

mvMesh::mvMesh(mvIO* io) : io(io), version("2") {}

std::int64_t mvMesh::importGeometry(std::string mesh_file, std::string bc_file, std::uint64_t default_code) {
  mvPlatform::prepareLargeHeap();
  ElementCards elements;
  if (read2dm(mesh_file, elements)) {
    logError() << "  Error while reading 2dm file";
    logFatal(mvMeshLoc::import_geometry_2dm);
  }
  // A file that is no 2dm mesh (a mesh of another format) gives only unknown cards.
  if (elements.ids.empty()) {
    logError() << "  No element (E3T or E4Q card) in the 2dm file" << io->absolutePath(mesh_file);
    logFatal(mvMeshLoc::import_geometry_2dm);
  }
  logInfo() << "  Building cells";
  buildCells(elements);
  elements = ElementCards();
  logInfo() << "  ...done";
  logInfo() << "  Building edges";
  buildEdges(default_code);
  checkCoincidentNodes(mesh_file);
  checkBoundarySidesApart();
  logInfo() << "  ...done";
  if (!bc_file.empty() && assignBC(bc_file, default_code)) {
    logError() << "  Error while reading bc file";
    logFatal(mvMeshLoc::import_geometry_bc);
  }
  // after the codes: a wall drawn on purpose is told by them
  refuseSeams(mesh_file);
  checkCellOverlaps(mesh_file);
  return 0;
}

namespace {

// A node card of a 2dm file, with its line.
struct NodeCard {
  std::uint64_t id;
  double x, y, z;
  int line;
};

// The header and trailer cards that mesh generators write around the mesh (its name, the
// material count, the blocks of model parameters and boundary-condition definitions): they
// carry nothing the mesh is built from, and one warning each would bury a real one. Counted
// and said once; any other card (node strings, elements of other shapes) is still warned of.
struct NoMeshCards {
  std::uint64_t skipped = 0;
  const char* block_end = nullptr;  // the card that closes the block being read, if any

  bool take(const std::string& card) {
    static const char* const single[] = {"MESHNAME", "NUM_MATERIALS_PER_ELEM", "NUM_MATERIAL_PER_ELEM"};
    static const char* const blocks[][2] = {{"BEGPARAMDEF", "ENDPARAMDEF"}, {"BEG2DMBC", "END2DMBC"}};
    bool known = block_end != nullptr;
    if (block_end && card == block_end) block_end = nullptr;
    for (const char* s : single) known = known || card == s;
    for (const auto& b : blocks)
      if (card == b[0]) {
        block_end = b[1];
        known = true;
      }
    if (known) ++skipped;
    return known;
  }
};

// One line of a 2dm file into the element or node cards (a card of another type is warned of
// and passed over); false when the line is misformatted.
bool readCard(const std::string& line, int line_number, std::vector<std::string>& fields,
              mvMesh::ElementCards& elements, std::vector<NodeCard>& node_cards, NoMeshCards& no_mesh) {
  bool ok = true;
  mvString::splitWhiteSpace(line, fields);
  const std::string& card = fields[0];
  if (card == "E3T" || card == "E4Q") {
    const std::size_t n = card == "E3T" ? 3 : 4;
    if (fields.size() < n + 2) {
      ok = false;
    } else {
      elements.ids.push_back(mvString::tokenToUInt(fields[1], ok));
      elements.sizes.push_back(static_cast<std::uint8_t>(n));
      for (std::size_t k = 0; k < mvMesh::ElementCards::slots; ++k)
        elements.nodes.push_back(k < n ? mvString::tokenToUInt(fields[2 + k], ok) : 0);
    }
  } else if (card == "ND") {
    if (fields.size() < 5) {
      ok = false;
    } else {
      NodeCard nd;
      nd.id = mvString::tokenToUInt(fields[1], ok);
      nd.x = mvString::tokenToDouble(fields[2], ok);
      nd.y = mvString::tokenToDouble(fields[3], ok);
      nd.z = mvString::tokenToDouble(fields[4], ok);
      nd.line = line_number;
      // "nan" and "inf" convert, but give no place or level to build a cell on.
      if (!std::isfinite(nd.x) || !std::isfinite(nd.y) || !std::isfinite(nd.z)) ok = false;
      node_cards.push_back(nd);
    }
  } else if (card == "MESH2D") {
    // header card
  } else if (!card.empty() && no_mesh.take(card)) {
    // counted, said after the file
  } else {
    logWarn() << "    Type not recognized while parsing 2dm file at line" << line_number << ":" << line;
  }
  return ok;
}

// Elements would take one of the two nodes of an identifier and leave the other aside: the
// cells around it change shape without a word.
void refuseRepeatedNodeIds(const std::vector<NodeCard>& node_cards, const std::string& file) {
  std::uint64_t max_id = 0;
  for (const NodeCard& nd : node_cards) max_id = std::max(max_id, nd.id);
  const std::size_t none = node_cards.size();
  IdTable<std::size_t> first_card(max_id, node_cards.size(), none);
  std::size_t repeated = 0;
  for (std::size_t i = 0; i < node_cards.size(); ++i) {
    const std::size_t first = first_card.insert(node_cards[i].id, i);
    if (first == i) continue;
    if (++repeated <= listed)
      logError() << "  Node" << node_cards[i].id << "is given twice in file" << file << ": at line"
                 << node_cards[first].line << "and at line" << node_cards[i].line;
  }
  if (repeated > 0) {
    if (repeated > listed)
      logError() << "  " << repeated << "node cards in all repeat the identifier of an earlier node card";
    logFatal(mvMeshLoc::read_2dm);
  }
}

}  // namespace

bool mvMesh::read2dm(std::string file, ElementCards& elements) {
  const std::string path = io->absolutePath(file);
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "  Could not open file" << path;
    mvIO::reportNotAFile(path);
    logFatal(mvMeshLoc::read_2dm);
  }
  logInfo() << "  Reading 2dm file";

  std::vector<NodeCard> node_cards;
  NoMeshCards no_mesh;
  std::vector<std::string> fields;
  std::string line;
  int line_number = 0;
  // Every line is processed, a last one without a line end included.
  while (mvIO::nextLine(in, line)) {
    ++line_number;
    if (!readCard(line, line_number, fields, elements, node_cards, no_mesh)) {
      logError() << "    Line" << line_number << "is misformatted: format conversion failed";
      logError() << "    in file" << file << ":" << line;
      logFatal(mvMeshLoc::read_2dm_line);
    }
  }
  in.close();
  if (no_mesh.skipped > 0)
    logInfo() << "   " << no_mesh.skipped
              << "header and trailer card(s) that carry no mesh data passed over (name, materials, parameter and "
                 "boundary-condition definitions)";

  refuseRepeatedNodeIds(node_cards, file);
  nodes.reserve(node_cards.size());
  for (std::size_t i = 0; i < node_cards.size(); ++i) {
    const NodeCard& nd = node_cards[i];
    nodes.emplace(nd.id, i, nd.x, nd.y, nd.z);
  }
  logInfo() << "  ...done";
  return false;
}

std::int64_t mvMesh::buildCells(const ElementCards& elements) {
  const std::vector<std::uint64_t>& element_ids = elements.ids;
  // Identifier to node, the first node of an identifier winning as a search from the start would.
  std::uint64_t max_id = 0;
  for (const mvNode* n : nodes) max_id = std::max(max_id, n->getSMSIdx());
  IdTable<mvNode*> by_id(max_id, nodes.size(), nullptr);
  for (mvNode* n : nodes) by_id.insert(n->getSMSIdx(), n);
  auto find = [&](std::uint64_t id) { return by_id.find(id); };

  // Each node's room in two flat arrays: its cells, and at most two ring neighbours per cell.
  {
    std::vector<std::uint32_t> uses(nodes.size(), 0);
    std::size_t links = 0;
    for (std::size_t i = 0; i < element_ids.size(); ++i)
      for (std::size_t k = 0; k < elements.sizes[i]; ++k)
        if (mvNode* n = find(elements.nodes[i * ElementCards::slots + k])) {
          ++uses[n->getIdx()];
          ++links;
        }
    node_cell_room.allocate(links == 0 ? 1 : links);
    node_neigh_room.allocate(links == 0 ? 1 : 2 * links, false);  // a bound: shared sides give fewer
    mvCell** cell_room = node_cell_room.get();
    mvNode** neigh_room = node_neigh_room.get();
    for (mvNode* n : nodes) {
      const std::size_t k = uses[n->getIdx()];
      n->setCellRoom(cell_room, k);
      n->setNeighRoom(neigh_room, 2 * k);
      cell_room += k;
      neigh_room += 2 * k;
    }
  }
  cells.reserve(element_ids.size());
  std::size_t flat = 0;
  for (std::size_t i = 0; i < element_ids.size(); ++i) {
    const std::uint64_t* ids = &elements.nodes[i * ElementCards::slots];
    mvCell::NodeList ring;
    for (std::size_t k = 0; k < elements.sizes[i]; ++k) {
      const std::uint64_t id = ids[k];
      mvNode* n = find(id);
      if (!n) {
        logError() << "  Node" << id << "for cell" << element_ids[i] << "does not exist";
        logFatal(mvMeshLoc::build_cells);
      }
      // A ring that visits a node twice has a side of no length and breaks the edge count.
      for (const mvNode* seen : ring) {
        if (seen == n) {
          logError() << "  Element" << element_ids[i] << "uses node" << id << "more than once";
          logFatal(mvMeshLoc::build_cells);
        }
      }
      ring.push_back(n);
    }
    // Every cell turns counter-clockwise, whatever the file's order: point tests and later
    // programs then never meet a clockwise ring. The ring keeps its first node.
    // (about the first node, as the cell's area: raw map coordinates would blur a small cell's sign)
    const double x0 = ring[0]->getX(), y0 = ring[0]->getY();
    double twice_area = 0.0, reach = 0.0, perimeter = 0.0;
    bool point_side = false;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const mvNode* p = ring[k];
      const mvNode* q = ring[(k + 1) % ring.size()];
      twice_area += (p->getX() - x0) * (q->getY() - y0) - (q->getX() - x0) * (p->getY() - y0);
      reach = std::max(reach, std::max(std::fabs(p->getX()), std::fabs(p->getY())));
      perimeter += std::hypot(q->getX() - p->getX(), q->getY() - p->getY());
      point_side = point_side || (p->getX() == q->getX() && p->getY() == q->getY());
    }
    // A cell without area (nodes on one line, a quadrilateral whose sides cross into two equal
    // halves) gives the solver nothing to divide by. Zero here is zero within what the node
    // coordinates resolve: moving each node by a few units of their last digit could give it.
    // (A side of zero length is named by the edge building.)
    if (!point_side &&
        std::fabs(twice_area) <= 16.0 * std::numeric_limits<double>::epsilon() * (reach + perimeter) * perimeter) {
      if (++flat <= listed) {
        std::string ids;
        for (const mvNode* n : ring) ids += (ids.empty() ? "" : " ") + std::to_string(n->getSMSIdx());
        logError() << "  Element" << element_ids[i] << "has no area: its nodes" << ids
                   << "lie on one line, or its sides cross";
      }
      continue;
    }
    if (twice_area < 0.0) std::reverse(ring.begin() + 1, ring.end());
    cells.emplace(element_ids[i], i, ring);
  }
  if (flat > 0) {
    if (flat > listed) logError() << "  " << flat << "elements in all have no area";
    logError() << "  The solver cannot compute a cell without area: correct the mesh";
    logFatal(mvMeshLoc::build_cells);
  }
  return 0;
}

std::int64_t mvMesh::buildEdges(std::uint64_t default_code) {
  struct Candidate {
    mvNode* a;
    mvNode* b;
    mvCell* c0;
    mvCell* c1;
    std::uint32_t n_cells;
  };
  same_place = samePlaceDistance();
  std::size_t total = 0;
  for (const mvNode* a : nodes)
    for (const mvNode* b : a->getNeighNodes())
      if (a->getIdx() < b->getIdx()) ++total;
  std::vector<Candidate> candidates;
  candidates.reserve(total);

  for (mvNode* a : nodes) {
    for (mvNode* b : a->getNeighNodes()) {
      if (a->getIdx() >= b->getIdx()) continue;
      Candidate cand{a, b, nullptr, nullptr, 0};
      std::vector<mvCell*>* extra = nullptr;
      std::vector<mvCell*> more;
      for (mvCell* c : a->getCells()) {
        const mvCell::NodeList& ring = c->getNodes();
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
          const mvNode* p = ring[(k + n - 1) % n];
          const mvNode* q = ring[k];
          if ((p == a && q == b) || (p == b && q == a)) {
            if (cand.n_cells == 0) cand.c0 = c;
            else if (cand.n_cells == 1)
              cand.c1 = c;
            else {
              extra = &more;
              more.push_back(c);
            }
            ++cand.n_cells;
          }
        }
      }
      // The solver's edges join one or two cells: a side shared by more is no planar mesh.
      if (extra) {
        std::string ids = std::to_string(cand.c0->getSMSIdx()) + " " + std::to_string(cand.c1->getSMSIdx());
        for (const mvCell* c : more) ids += " " + std::to_string(c->getSMSIdx());
        logError() << "  Element" << more[0]->getSMSIdx() << "shares the side between nodes" << a->getSMSIdx() << "and"
                   << b->getSMSIdx() << "with more than one other element; elements on that side:" << ids;
        logFatal(mvMeshLoc::build_edges);
      }
      const double dx = std::fabs(a->getX() - b->getX()), dy = std::fabs(a->getY() - b->getY());
      if (cand.n_cells > 0 && dx <= same_place && dy <= same_place) {
        logError() << "  Element" << cand.c0->getSMSIdx() << "has a side of zero length between nodes" << a->getSMSIdx()
                   << "and" << b->getSMSIdx();
        if (dx > 0.0 || dy > 0.0)
          logError() << "  (they lie" << std::hypot(dx, dy) << "m apart, less than the" << same_place
                     << "m within which two nodes of this mesh are at one place)";
        logFatal(mvMeshLoc::build_edges);
      }
      candidates.push_back(cand);
    }
  }
  logInfo() << "   " << candidates.size() << "edges identified";

  // Each node's room for its edges, in two flat arrays.
  std::size_t n_bnd = 0;
  {
    std::vector<std::uint32_t> node_bnd(nodes.size(), 0), node_int(nodes.size(), 0);
    for (const Candidate& cand : candidates) {
      std::vector<std::uint32_t>& count = cand.n_cells == 1 ? node_bnd : node_int;
      ++count[cand.a->getIdx()];
      ++count[cand.b->getIdx()];
      if (cand.n_cells == 1) ++n_bnd;
    }
    const std::size_t n_int = candidates.size() - n_bnd;
    node_bnd_room.allocate(n_bnd == 0 ? 1 : 2 * n_bnd);
    node_int_room.allocate(n_int == 0 ? 1 : 2 * n_int);
    mvEdgeBoundary** bnd_room = node_bnd_room.get();
    mvEdgeIntern** int_room = node_int_room.get();
    for (mvNode* n : nodes) {
      const std::size_t b = node_bnd[n->getIdx()], k = node_int[n->getIdx()];
      n->setEdgeRoom(bnd_room, b, int_room, k);
      bnd_room += b;
      int_room += k;
    }
  }
  edges_boundary.reserve(n_bnd);
  edges_intern.reserve(candidates.size() - n_bnd);
  const std::int32_t code = static_cast<std::int32_t>(static_cast<std::uint32_t>(default_code & 0xFFFFFFFFULL));
  for (const Candidate& cand : candidates) {
    if (cand.n_cells == 1) {
      edges_boundary.emplace(edges_boundary.size(), std::initializer_list<mvNode*>{cand.a, cand.b}, cand.c0, code);
    } else {
      edges_intern.emplace(edges_intern.size(), std::initializer_list<mvNode*>{cand.a, cand.b},
                           std::initializer_list<mvCell*>{cand.c0, cand.c1});
    }
  }
  return 0;
}

// Cells are joined through node identifiers: two nodes at one place under two identifiers (a
// mesh stitched from two parts) join nothing. Such nodes are worth a word; where two cells meet
// along a whole side through them, the side is a wall that no one drew, and the mesh is refused.
// "At one place" is within samePlaceDistance: the two copies of a point that a mesh generator
// writes for two parts meshed apart differ in their last digits. Places are binned on a grid of
// that distance, so that one sort finds every close pair, whatever the mesh's size.
void mvMesh::checkCoincidentNodes(const std::string& mesh_file) {
  struct Place {
    std::int64_t ix, iy;
    std::uint64_t node;
  };
  const std::size_t n = nodes.size();
  const double d = same_place;
  std::vector<Place> places(n);
  for (std::size_t i = 0; i < n; ++i)
    places[i] = {static_cast<std::int64_t>(std::floor(nodes[i]->getX() / d)),
                 static_cast<std::int64_t>(std::floor(nodes[i]->getY() / d)), i};
  auto before = [](const Place& a, const Place& b) {
    if (a.ix != b.ix) return a.ix < b.ix;
    if (a.iy != b.iy) return a.iy < b.iy;
    return a.node < b.node;
  };
  std::sort(places.begin(), places.end(), before);
  // Close pairs: each node against the later nodes of its bin, the bin above it, and the three
  // bins of the next column (the other bins see it from their side). Columns of equal ix and,
  // within them, bins of equal iy follow one another in the sorted places.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> close;
  for (std::size_t cb = 0, ce = 0; cb < n; cb = ce) {
    for (ce = cb + 1; ce < n && places[ce].ix == places[cb].ix;) ++ce;
    std::size_t ne = ce;
    if (ce < n && places[ce].ix == places[cb].ix + 1)
      while (ne < n && places[ne].ix == places[ce].ix) ++ne;
    for (std::size_t bb = cb, be = cb; bb < ce; bb = be) {
      for (be = bb + 1; be < ce && places[be].iy == places[bb].iy;) ++be;
      const std::int64_t iy = places[bb].iy;
      std::size_t above = be;
      while (above < ce && places[above].iy == iy + 1) ++above;
      auto next = std::lower_bound(places.begin() + ce, places.begin() + ne, iy - 1,
                                   [](const Place& p, std::int64_t y) { return p.iy < y; });
      const std::size_t nb = static_cast<std::size_t>(next - places.begin());
      std::size_t nend = nb;
      while (nend < ne && places[nend].iy <= iy + 1) ++nend;
      for (std::size_t k = bb; k < be; ++k) {
        const mvNode* a = nodes[places[k].node];
        auto near = [&](std::size_t j) {
          const mvNode* b = nodes[places[j].node];
          if (std::fabs(a->getX() - b->getX()) <= d && std::fabs(a->getY() - b->getY()) <= d)
            close.emplace_back(std::min(places[k].node, places[j].node), std::max(places[k].node, places[j].node));
        };
        for (std::size_t j = k + 1; j < above; ++j) near(j);
        for (std::size_t j = nb; j < nend; ++j) near(j);
      }
    }
  }
  if (close.empty()) return;

  // The first node (by index) of each group of close nodes, and the pairs (first node, later node).
  std::vector<std::uint64_t> first(n);
  for (std::size_t i = 0; i < n; ++i) first[i] = i;
  auto root = [&](std::uint64_t i) {
    while (first[i] != i) i = first[i] = first[first[i]];
    return i;
  };
  for (const auto& c : close) {
    const std::uint64_t a = root(c.first), b = root(c.second);
    if (a < b) first[b] = a;
    else if (b < a)
      first[a] = b;
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  bool all_equal = true;
  for (std::size_t i = 0; i < n; ++i) {
    first[i] = root(i);
    if (first[i] == i) continue;
    pairs.emplace_back(first[i], i);
    const mvNode* a = nodes[first[i]];
    all_equal = all_equal && a->getX() == nodes[i]->getX() && a->getY() == nodes[i]->getY();
  }

  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  {
    const mvMessage& m = logWarn();
    m << pairs.size() << "node(s) of" << mesh_file
      << "lie at the place of another node under another identifier, and cells join only through shared "
         "identifiers; first pairs of identifiers:";
    for (std::size_t k = 0; k < pairs.size() && k < listed; ++k)
      m << "(" + std::to_string(nodes[pairs[k].first]->getSMSIdx()) + ", " +
               std::to_string(nodes[pairs[k].second]->getSMSIdx()) + ")";
  }
  if (!all_equal)
    logInfo() << "  (nodes less than" << d << "m apart are taken as at one place: coordinates that differ by so"
              << "little are two copies of one point)";

  // Boundary edges at a shared place, keyed by the first nodes at their two ends: two edges of
  // one key lie on the same side.
  std::vector<char> shared(n, 0);
  for (const auto& p : pairs) shared[p.first] = shared[p.second] = 1;
  struct Side {
    std::uint64_t a, b, edge;
  };
  std::vector<Side> sides;
  for (const mvEdgeBoundary* e : edges_boundary) {
    const std::uint64_t p = e->getNodes()[0]->getIdx(), q = e->getNodes()[1]->getIdx();
    if ((!shared[p] && !shared[q]) || first[p] == first[q]) continue;
    const auto key = unorderedPair(first[p], first[q]);
    sides.push_back({key.first, key.second, e->getIdx()});
  }
  std::sort(sides.begin(), sides.end(), [](const Side& l, const Side& r) {
    if (l.a != r.a) return l.a < r.a;
    return l.b != r.b ? l.b < r.b : l.edge < r.edge;
  });
  for (std::size_t b = 0, e = 0; b < sides.size(); b = e) {
    for (e = b + 1; e < sides.size() && sides[e].a == sides[b].a && sides[e].b == sides[b].b;) ++e;
    if (e - b == 1) continue;
    std::vector<SeamSide> wall;
    for (std::size_t k = b; k < e; ++k) {
      // each element's two nodes in the order of their places
      const mvEdgeBoundary* edge = edges_boundary[sides[k].edge];
      std::uint64_t p = edge->getNodes()[0]->getIdx(), q = edge->getNodes()[1]->getIdx();
      if (first[p] != sides[k].a) std::swap(p, q);
      wall.push_back({sides[k].edge, p, q});
    }
    seam_walls.push_back(std::move(wall));
  }
}

namespace {

// The node pairs and codes of a boundary-code file.
struct BcLines {
  std::vector<std::uint64_t> first_ids, second_ids;
  std::vector<std::int32_t> codes;
};

// The code lines of a boundary-code file, as many as its line 1 announces (returned); lines
// after them are warned of.
std::uint64_t readBcLines(std::ifstream& in, const std::string& bc_file, BcLines& lines) {
  bool ok = true;
  const std::uint32_t n_lines = mvString::tokenToUInt(mvString::firstToken(mvIO::readLine(in)), ok);
  if (!ok) {
    logError() << "    line is misformatted: expecting a positive integer (nb of lines to read)";
    logError() << "    in line 1 of file" << bc_file;
    logFatal(mvMeshLoc::assign_bc);
  }
  std::vector<std::string> fields;
  std::string line;
  for (std::uint64_t i = 0; i < n_lines; ++i) {
    const std::uint64_t line_number = i + 2;
    if (!mvIO::nextLine(in, line)) {
      logError() << "    line 1 of file" << bc_file << "announces" << n_lines << "code lines, but the file ends after"
                 << i << "of them, at line" << line_number - 1;
      logFatal(mvMeshLoc::assign_bc);
    }
    mvString::splitWhiteSpace(line, fields);
    if (fields.size() != 3) {
      // KEEP: "and and", as users and scripts match the line
      logError() << "    line" << line_number
                 << "is misformatted : expecting 2 positive integers (nodes id) and and a 1 negative (bc code)";
      logError() << "    in file" << bc_file;
      logFatal(mvMeshLoc::assign_bc);
    }
    const std::uint64_t a = mvString::tokenToUInt(fields[0], ok);
    const std::uint64_t b = mvString::tokenToUInt(fields[1], ok);
    const std::int32_t code = mvString::tokenToInt(fields[2], ok);
    if (!ok || code >= 0) {
      logError() << "    line" << line_number
                 << "is misformatted : expecting 2 positive integers (nodes id) and a 1 negative (bc code)";
      logError() << "    in file" << bc_file;
      logFatal(mvMeshLoc::assign_bc);
    }
    lines.first_ids.push_back(a);
    lines.second_ids.push_back(b);
    lines.codes.push_back(code);
  }
  // Lines after the announced count are not read: the edges they name would keep the default
  // code without a word.
  std::uint64_t unread = 0, first_unread = 0;
  for (std::uint64_t line_number = n_lines + 2; mvIO::nextLine(in, line); ++line_number) {
    if (mvString::firstToken(line).empty()) continue;
    if (unread++ == 0) first_unread = line_number;
  }
  if (unread > 0)
    logWarn() << "    line 1 of file" << bc_file << "announces" << n_lines << "code lines, but" << unread
              << "more non-empty line(s) follow them, first at line" << first_unread << ": they are not read";
  return n_lines;
}

}  // namespace

bool mvMesh::assignBC(std::string bc_file, std::uint64_t /*default_code*/) {
  const std::string path = io->absolutePath(bc_file);
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) {
    logError() << "  Unable to open file" << path;
    mvIO::reportNotAFile(path);
    logFatal(mvMeshLoc::assign_bc);
  }
  logInfo() << "  Reading bc file";
  BcLines lines;
  const std::uint64_t n_lines = readBcLines(in, bc_file, lines);
  const std::vector<std::uint64_t>&first_ids = lines.first_ids, &second_ids = lines.second_ids;
  const std::vector<std::int32_t>& codes = lines.codes;
  in.close();

  if (n_lines > 0) {
    // Each node pair names at most one edge; the first line naming a pair is the one that counts.
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, PairHash> line_of_pair;
    line_of_pair.reserve(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) line_of_pair.emplace(unorderedPair(first_ids[i], second_ids[i]), i);
    std::vector<char> found(codes.size(), 0);
    coded_by_file.assign(edges_boundary.size(), 0);
    std::size_t matches = 0;
    for (mvEdgeBoundary* e : edges_boundary) {
      auto it = line_of_pair.find(unorderedPair(e->getNodes()[0]->getSMSIdx(), e->getNodes()[1]->getSMSIdx()));
      if (it == line_of_pair.end()) continue;
      e->setBCCode(codes[it->second]);
      coded_by_file[e->getIdx()] = 1;
      found[it->second] = 1;
      ++matches;
    }
    if (matches < codes.size()) {
      logError() << "User defined boundaries (in" << bc_file << ") does not correspond to existing boundary edges";
      for (std::size_t i = 0; i < codes.size(); ++i)
        if (!found[i])
          logError() << "- No boundary edge found with nodes" << first_ids[i] << "and" << second_ids[i] << "\t(at line"
                     << i + 2 << ")";
      logFatal(mvMeshLoc::assign_bc);
    }
  }

  std::unordered_map<std::int32_t, std::size_t> position;
  for (mvEdgeBoundary* e : edges_boundary) {
    const std::int32_t c = e->getBCCode();
    auto it = position.find(c);
    if (it == position.end()) {
      position.emplace(c, bc_codes.size());
      bc_codes.push_back(c);
      boundaries.push_back({e});
    } else {
      boundaries[it->second].push_back(e);
    }
  }
  logInfo() << "   " << bc_codes.size() << "BC identified";
  logInfo() << "  ...done";
  return false;
}
