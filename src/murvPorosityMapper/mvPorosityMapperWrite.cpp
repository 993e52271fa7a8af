#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvTempFileSet.h"
#include "murvPorosityMapper/mvPorosityMapperPipeline.h"

namespace {

constexpr const char* unit_path = "src\\murvPorosityMapper\\mvPorosityMapperPipeline";
constexpr mvSourceLoc loc_write_sp{unit_path, "writeSp", 262};
constexpr mvSourceLoc loc_write_dip{unit_path, "writeDip", 303};
constexpr mvSourceLoc loc_write_ddp{unit_path, "writeDdp", 351};
constexpr mvSourceLoc loc_ddp_law{unit_path, "writeDdp", 372};

constexpr std::size_t flush_size = std::size_t{1} << 20;

// General notation with six significant digits, as "%g" writes it.
void appendNumber(std::string& text, double value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  text.append(buf, res.ptr);
}

void appendInt(std::string& text, long long value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  text.append(buf, res.ptr);
}

// A map being written: its text goes out in large blocks. The map set owns its stream.
class MapFile {
 public:
  explicit MapFile(std::ofstream& out) : out(out) {}
  void put(std::string& text) {
    if (text.size() >= flush_size) flush(text);
  }
  void flush(std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }

 private:
  std::ofstream& out;
};

}  // namespace

// The maps of one model (a cell map and, for DIP and DDP, the two edge maps) take their names
// together, once all are complete: a write that fails on the last leaves the earlier run's set
// whole rather than new cell maps beside old edge maps of other buildings.
class mvPorosityMapperPipeline::MapSet {
 public:
  MapSet(const mvSourceLoc& loc, const mvIO& io) : loc(loc) {
    files.keepRecord(io.absolutePath(mvFile::input_porosity_maps_record), io.getFolder(), "murvPorosityMapper");
  }
  // A new map under its temporary name; stops the program when it cannot be opened. Its
  // messages name it as `shown_open` and `shown_write`.
  MapFile open(const std::string& path, const std::string& shown_open, const std::string& shown_write) {
    std::ofstream& out = files.open(path);
    names.push_back(shown_write);
    if (!out.is_open()) {
      logError() << "    Unable to open" << shown_open;
      mvIO::reportNotAFile(path);
      fail();
    }
    return MapFile(out);
  }
  // Every map closed, then every map renamed; a failure removes every temporary and stops.
  void commit() {
    const std::size_t failed = files.commit();
    if (failed == mvTempFileSet::none) return;
    logError() << "    Unable to write"
               << (failed == mvTempFileSet::record_failed ? mvFile::input_porosity_maps_record : names[failed]);
    if (files.pending())
      logError() << "  The porosity maps are renamed in part:" << mvFile::input_porosity_maps_record
                 << "stands, and the solver does not start on them; run murvPorosityMapper again to finish them";
    fail();
  }
  // Removes every temporary and stops the program at the set's location or at `at` (the fatal
  // line exits).
  void fail() { fail(loc); }
  void fail(const mvSourceLoc& at) {
    files.abandon();
    logFatal(at);
  }

 private:
  const mvSourceLoc& loc;
  mvTempFileSet files;
  std::vector<std::string> names;
};

void mvPorosityMapperPipeline::writeParameterMap(MapSet& set, const std::string& name, const char* column,
                                                 const std::vector<double>& values, bool cell_map) {
  const std::string path = io->absolutePath(name);
  MapFile file = set.open(path, path, path);
  logInfo() << (cell_map ? "    writing cell porosity map :" : "    writing edge porosity map :") << path;
  std::string text = "Unif\t0\n==== Default Param\n";
  text += column;
  text += '\n';
  // A map without elements has no element 0 to repeat; its default is the open element.
  appendNumber(text, values.empty() ? 1.0 : values[0]);
  text += "\n==== Distrib\n";
  text.reserve(flush_size + 64);
  for (const double v : values) {
    appendNumber(text, v);
    text += '\n';
    file.put(text);
  }
  file.flush(text);
  logInfo() << "    ...done";
}

bool mvPorosityMapperPipeline::writeSp() {
  MapSet set(loc_write_sp, *io);
  writeParameterMap(set, mvFile::input_sp_porosity_cell_file, "PhiW", phi_omega, true);
  set.commit();
  return false;
}

bool mvPorosityMapperPipeline::writeDip() {
  MapSet set(loc_write_dip, *io);
  writeParameterMap(set, mvFile::input_dip_porosity_cell_file, "PhiW", phi_omega, true);
  writeParameterMap(set, mvFile::input_dip_porosity_edge_bnd_file, "PhiG", phi_gamma_bnd, false);
  writeParameterMap(set, mvFile::input_dip_porosity_edge_int_file, "PhiG", phi_gamma_int, false);
  set.commit();
  return false;
}

void mvPorosityMapperPipeline::writeDdpMap(MapSet& set, const std::string& name, const std::vector<double>& values,
                                           std::size_t elements, int lawType, std::size_t levels, bool cell_map) {
  const std::string path = io->absolutePath(name);
  if (lawType != -2 && lawType != -1) {
    logError() << "Porosity mapper not implemeted for law type" << lawType;
    set.fail(loc_ddp_law);
  }
  MapFile file = set.open(path, cell_map ? path : name, name);
  logInfo() << (cell_map ? "    writing cell porosity map :" : "    writing edge porosity map :") << name;
  std::string text = "Unif\t0\n==== Default Param\nType\tParameters\n";
  text.reserve(flush_size + 64);
  auto appendLaw = [&](const double* p) {
    appendInt(text, lawType);
    text += '\t';
    appendInt(text, static_cast<long long>(levels));
    for (std::size_t k = 0; k < levels; ++k) {
      text += '\t';
      appendNumber(text, topo_list[k]);
      text += '\t';
      appendNumber(text, p ? p[k] : 1.0);
    }
    text += '\n';
  };
  // A map without elements has no element 0 to repeat; its default is the open element.
  appendLaw(elements ? values.data() : nullptr);
  text += "==== Distrib\n";
  for (std::size_t e = 0; e < elements; ++e) {
    appendLaw(values.data() + e * levels);
    file.put(text);
  }
  file.flush(text);
  logInfo() << "    ...done";
}

bool mvPorosityMapperPipeline::writeDdp(int lawType, int levelCount) {
  const std::size_t levels = topo_list.size();
  if (levelCount < 0 || static_cast<std::size_t>(levelCount) != levels) {
    logError() << "Porosity mapper: the law of" << levelCount << "levels does not match the" << levels
               << "levels computed";
    logFatal(loc_write_ddp);
  }
  const std::size_t cells = levels ? phi_omega_ddp.size() / levels : 0;
  const std::size_t bnd = levels ? phi_gamma_bnd_ddp.size() / levels : 0;
  const std::size_t in = levels ? phi_gamma_int_ddp.size() / levels : 0;
  MapSet set(loc_write_ddp, *io);
  writeDdpMap(set, mvFile::input_ddp_porosity_cell_file, phi_omega_ddp, cells, lawType, levels, true);
  writeDdpMap(set, mvFile::input_ddp_porosity_edge_bnd_file, phi_gamma_bnd_ddp, bnd, lawType, levels, false);
  writeDdpMap(set, mvFile::input_ddp_porosity_edge_int_file, phi_gamma_int_ddp, in, lawType, levels, false);
  set.commit();
  return false;
}
