#ifndef STUDIES_STUDY_RUN_H
#define STUDIES_STUDY_RUN_H

// Whole studies run as a user runs them: a fixture folder of tests/data/studies is copied, its
// run parameters and boundary series written by the test, the converter and the solver run on
// it, and the result maps, series and cell areas read back for checks of the physics.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "studyFolder.h"

namespace studytest {

namespace fs = std::filesystem;

// One text table (result map or series): its columns by header name.
struct Table {
  std::map<std::string, std::vector<double>> col;
  const std::vector<double>& operator[](const std::string& name) const { return col.at(name); }
  bool has(const std::string& name) const { return col.count(name) != 0; }
  std::size_t rows() const { return col.empty() ? 0 : col.begin()->second.size(); }
};

// Reads a tab-separated table whose header is the first line beginning with `first_name`.
inline Table readTable(const fs::path& file, const std::string& first_name) {
  Table t;
  std::ifstream in(file);
  std::string line, word;
  std::vector<std::string> names;
  while (names.empty() && std::getline(in, line)) {
    std::istringstream head(line);
    if (head >> word && word == first_name) {
      names.push_back(word);
      while (head >> word) names.push_back(word);
    }
  }
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string v;
    for (std::size_t k = 0; k < names.size() && row >> v; ++k)
      t.col[names[k]].push_back(std::strtod(v.c_str(), nullptr));
  }
  return t;
}

// A cell of a 2dm mesh: its plan area and the mean of its vertices.
struct Cell {
  double area, x, y;
};

// The cells of a 2dm mesh, in the order of its element cards.
inline std::vector<Cell> meshCells(const fs::path& mesh) {
  std::ifstream in(mesh);
  std::string line, card;
  std::map<long, std::pair<double, double>> node;
  std::vector<std::vector<long>> cells;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> card;
    if (card == "ND") {
      long id;
      double x, y;
      s >> id >> x >> y;
      node[id] = {x, y};
    } else if (card == "E3T" || card == "E4Q") {
      long id, n;
      std::vector<long> c;
      s >> id;
      for (int k = card == "E3T" ? 3 : 4; k > 0 && s >> n; --k) c.push_back(n);
      cells.push_back(c);
    }
  }
  std::vector<Cell> out;
  for (const std::vector<long>& c : cells) {
    Cell cell{0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < c.size(); ++k) {
      const auto& p = node[c[k]];
      const auto& q = node[c[(k + 1) % c.size()]];
      cell.area += p.first * q.second - q.first * p.second;
      cell.x += p.first / static_cast<double>(c.size());
      cell.y += p.second / static_cast<double>(c.size());
    }
    cell.area = std::fabs(cell.area) / 2.0;
    out.push_back(cell);
  }
  return out;
}

// Plan areas of the cells of a 2dm mesh, in the order of its element cards.
inline std::vector<double> cellAreas(const fs::path& mesh) {
  std::vector<double> area;
  for (const Cell& c : meshCells(mesh)) area.push_back(c.area);
  return area;
}

// A fixture study copied into a temporary folder.
struct Study : murvtest::StudyFolder {
  murvtest::RunResult conv, solve;

  explicit Study(const std::string& fixture) : StudyFolder({murvtest::testData("studies/" + fixture)}) {}

  // Converts the mesh, then solves; a solver run that does not end within a minute is a fault.
  void run() {
    conv = StudyFolder::run("murvConverter");
    if (conv.exit_code != 0) return;
    solve = StudyFolder::run("murvSolver", "timeout 60 ");
  }

  // The text result maps in time order (their stamps sort as their times).
  std::vector<Table> maps() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(path("output"))) {
      const std::string name = e.path().filename().string();
      if (name.rfind("ResultHydro_p", 0) == 0) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Table> out;
    for (const fs::path& f : files) out.push_back(readTable(f, "x"));
    return out;
  }
};

// Water stored in a map: sum of area x porosity x depth.
inline double storedVolume(const std::vector<double>& area, const Table& map, double porosity) {
  double v = 0.0;
  for (std::size_t c = 0; c < area.size(); ++c) v += area[c] * porosity * map["water_depth"][c];
  return v;
}

}  // namespace studytest

#endif
