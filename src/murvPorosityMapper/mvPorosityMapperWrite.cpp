#include <charconv>
#include <fstream>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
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

// A map goes to a temporary name and takes its own name only once complete, so that a failed
// run never leaves a partial map for the solver to read.
class MapFile {
 public:
  MapFile(const std::string& path, const mvSourceLoc& loc) : path(path), loc(loc) { mvPlatform::openTemp(out, path); }
  bool isOpen() const { return out.is_open(); }
  // Drops the unfinished file.
  void abandon() { mvPlatform::discardTemp(out, path); }
  void put(std::string& text) {
    if (text.size() >= flush_size) flush(text);
  }
  void flush(std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
  // Ends the file; a write, close or rename that fails stops the program.
  void finish(std::string& text, const std::string& shown) {
    flush(text);
    if (!mvPlatform::commitTemp(out, path)) {
      logError() << "    Unable to write" << shown;
      logFatal(loc);
    }
  }

 private:
  std::string path;
  const mvSourceLoc& loc;
  std::ofstream out;
};

}  // namespace

bool mvPorosityMapperPipeline::writeParameterMap(const std::string& name, const char* column,
                                                 const std::vector<double>& values, bool cell_map,
                                                 const mvSourceLoc& loc) {
  const std::string path = io->absolutePath(name);
  MapFile file(path, loc);
  if (!file.isOpen()) {
    logError() << "    Unable to open" << path;
    logFatal(loc);
  }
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
  file.finish(text, path);
  logInfo() << "    ...done";
  return false;
}

bool mvPorosityMapperPipeline::writeSp() {
  return writeParameterMap(mvFile::input_sp_porosity_cell_file, "PhiW", phi_omega, true, loc_write_sp);
}

bool mvPorosityMapperPipeline::writeDip() {
  if (writeParameterMap(mvFile::input_dip_porosity_cell_file, "PhiW", phi_omega, true, loc_write_dip)) return true;
  if (writeParameterMap(mvFile::input_dip_porosity_edge_bnd_file, "PhiG", phi_gamma_bnd, false, loc_write_dip))
    return true;
  return writeParameterMap(mvFile::input_dip_porosity_edge_int_file, "PhiG", phi_gamma_int, false, loc_write_dip);
}

bool mvPorosityMapperPipeline::writeDdpMap(const std::string& name, const std::vector<double>& values,
                                           std::size_t elements, int lawType, std::size_t levels, bool cell_map) {
  const std::string path = io->absolutePath(name);
  MapFile file(path, loc_write_ddp);
  if (!file.isOpen()) {
    logError() << "    Unable to open" << (cell_map ? path : name);
    logFatal(loc_write_ddp);
  }
  logInfo() << (cell_map ? "    writing cell porosity map :" : "    writing edge porosity map :") << name;
  std::string text = "Unif\t0\n==== Default Param\nType\tParameters\n";
  text.reserve(flush_size + 64);
  if (lawType != -2 && lawType != -1) {
    file.abandon();
    logError() << "Porosity mapper not implemeted for law type" << lawType;
    logFatal(loc_ddp_law);
  }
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
  file.finish(text, name);
  logInfo() << "    ...done";
  return false;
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
  if (writeDdpMap(mvFile::input_ddp_porosity_cell_file, phi_omega_ddp, cells, lawType, levels, true)) return true;
  if (writeDdpMap(mvFile::input_ddp_porosity_edge_bnd_file, phi_gamma_bnd_ddp, bnd, lawType, levels, false))
    return true;
  return writeDdpMap(mvFile::input_ddp_porosity_edge_int_file, phi_gamma_int_ddp, in, lawType, levels, false);
}
