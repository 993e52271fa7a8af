#ifndef POST_TEST_UTIL_H
#define POST_TEST_UTIL_H

// Study folders for the post-processing tests: parameter file, text result maps and binary
// result files written by the suite's own writers, on which the program is run.

#include <cstdint>
#include <string>
#include <vector>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "studyFolder.h"

namespace posttest {

namespace fs = std::filesystem;

// One stored time: per variable, one value per cell.
struct Record {
  double time;
  std::vector<std::vector<double>> values;
};

struct Study : murvtest::StudyFolder {
  std::vector<double> x, y, zb;
  std::vector<std::string> names;  // result variables, without x, y and zb

  Study(std::size_t cells, std::vector<std::string> variables) : names(std::move(variables)) {
    for (std::size_t i = 0; i < cells; ++i) {
      x.push_back(10.0 + static_cast<double>(i));
      y.push_back(20.0 + 0.5 * static_cast<double>(i));
      zb.push_back(1.25 * static_cast<double>(i));
    }
    fs::create_directories(path("input"));
    fs::create_directories(path("output"));
    geometry();
  }

  void params(const std::string& text) const { write(mvFile::input_postprocess_file, text); }

  std::vector<std::vector<double>> columns(const Record& r) const {
    std::vector<std::vector<double>> c = {x, y, zb};
    c.insert(c.end(), r.values.begin(), r.values.end());
    return c;
  }
  std::vector<std::string> header() const {
    std::vector<std::string> h = {"x", "y", "zb"};
    h.insert(h.end(), names.begin(), names.end());
    return h;
  }

  // A text result map named after the time (root "output\ResultHydro_p" or "output\ResultTime_p").
  void txtMap(const Record& r, const std::string& root = mvFile::output_hydro_map_file_root,
              const std::string& label = "") const {
    mvIO io(str());
    std::string name = root;
    io.computeFileNameFromTime(r.time, label, name);
    mvIO::createTxtFileMapDecimal(name, header(), columns(r), 10);
  }

  // A geometry file of the study's cells with a little connectivity, so that a reader has to
  // step over every part of the section.
  void geometry() const {
    Bytes b;
    b.text("2");
    const std::uint64_t nc = x.size();
    for (std::uint64_t c : {nc, std::uint64_t{2}, std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{1}}) b.u64(c);
    for (std::uint64_t i = 0; i < nc; ++i) {
      for (std::uint64_t v : {i, i + 1, std::uint64_t{3}, std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{2}})
        b.u64(v);
      for (double v : {0.5, 3.0, x[i], y[i], zb[i]}) b.f64(v);
    }
    for (std::uint64_t n = 0; n < 3; ++n) {
      b.u64(n);
      b.u64(n + 1);
      for (double v : {1.0, 2.0, 3.0}) b.f64(v);
      b.u64(n + 1);  // cells of the node
      b.u64(2);
    }
    b.data.append(2 * 92, 'b');
    b.data.append(96, 'i');
    b.u64(2);
    b.u64(0);
    b.u64(1);
    b.i32(-3);
    for (std::uint64_t i = 0; i < nc * 7; ++i) b.u64(i);  // 3 + 1 + 1 + 2 entries per cell
    for (std::uint64_t i = 0; i < 6; ++i) b.u64(i);       // 1 + 2 + 3 entries of the nodes
    write(mvFile::input_geo_file, b.data);
  }

  // The binary result file of the records, after the geometry section.
  void binFile(const std::vector<Record>& records, double t0, double tmax) const {
    mvIO io(str());
    const std::string bin = io.absolutePath(mvFile::output_map_binary_file);
    mvIO::initBinFileMapDecimal(bin, io.absolutePath(mvFile::input_geo_file), names, t0, tmax, 10.0);
    for (const Record& r : records) mvIO::fillBinFileMapDecimal(bin, r.time, columns(r));
  }

  struct Bytes {
    std::string data;
    void u64(std::uint64_t v) { data.append(reinterpret_cast<const char*>(&v), 8); }
    void i32(std::int32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); }
    void f64(double v) { data.append(reinterpret_cast<const char*>(&v), 8); }
    void text(const std::string& s) {
      u64(s.size());
      data += s;
    }
  };
};

}  // namespace posttest

#endif
