#ifndef LISWES_TEST_STUDY_H
#define LISWES_TEST_STUDY_H

// Small simulation folders made on the fly for physics runs of the solver: a rectangular grid
// of quadrilaterals or triangles with its bottom given at the nodes, walls or time-series
// conditions on its four sides, an initial state per cell, and the run parameters. The study
// is converted and solved by the programs, as a user would, and its result maps read back.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "studyFolder.h"

namespace liswestest {

namespace fs = std::filesystem;

struct CellState {
  double h, q, r;
};

struct Study {
  int nx = 10, ny = 1;
  double lx = 10.0, ly = 1.0;
  bool triangles = false;
  std::function<double(double, double)> zb = [](double, double) { return 0.0; };
  // initial state from the cell centre and bottom
  std::function<CellState(double, double, double)> initial = [](double, double, double) {
    return CellState{0.0, 0.0, 0.0};
  };
  // boundary code of each side (west, east, south, north) and the condition of each code
  int side_code[4] = {-1, -1, -1, -1};
  struct Condition {
    int code;
    std::string type;
    std::vector<std::pair<double, double>> series;  // (time, value)
  };
  std::vector<Condition> conditions = {{-1, "q", {{0.0, 0.0}, {1e9, 0.0}}}};
  double manning = 0.0;  // a uniform Manning map when above zero
  std::map<std::string, std::string> param = {{"model_hyperb", "liswes"},
                                              {"num_scheme", "godunov"},
                                              {"t_0", "0"},
                                              {"t_max", "10"},
                                              {"dt_max", "1"},
                                              {"dt_map", "10"},
                                              {"dt_time_series", "1"},
                                              {"cfl_max", "0.9"},
                                              {"h_min", "1e-6"},
                                              {"div_corr", "none"},
                                              {"n_decimal", "15"},
                                              {"output_format", "txt"},
                                              {"store_flag", "default"},
                                              {"log_write", "false"}};

  // geometry of the cells as the converter computes it: centre and bottom are vertex means
  struct Cell {
    std::vector<int> nodes;  // 0-based node numbers, counter-clockwise
    double xg, yg, zb, area;
  };
  // square (i, j) split along its other diagonal, from (i + 1, j) to (i, j + 1) (triangles)
  std::function<bool(int, int)> other_diagonal;
  // moves node (i, j) from its place on the grid (none by default), as a mesher places nodes
  std::function<void(int, int, double&, double&)> move_node;
  double nodeX(int n) const { return node(n).first; }
  double nodeY(int n) const { return node(n).second; }
  std::pair<double, double> node(int n) const {
    const int i = n % (nx + 1), j = n / (nx + 1);
    double x = i * lx / nx, y = j * ly / ny;
    if (move_node) move_node(i, j, x, y);
    return {x, y};
  }
  std::vector<Cell> cells() const {
    std::vector<Cell> out;
    auto node = [&](int i, int j) { return j * (nx + 1) + i; };
    auto add = [&](std::vector<int> n) {
      Cell c{n, 0, 0, 0, 0};
      for (std::size_t k = 0; k < n.size(); ++k) {
        const int a = n[k], b = n[(k + 1) % n.size()];
        c.xg += nodeX(a);
        c.yg += nodeY(a);
        c.zb += zb(nodeX(a), nodeY(a));
        c.area += 0.5 * (nodeX(a) * nodeY(b) - nodeX(b) * nodeY(a));
      }
      c.xg /= n.size();
      c.yg /= n.size();
      c.zb /= n.size();
      out.push_back(c);
    };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
        if (triangles && other_diagonal && other_diagonal(i, j)) {
          add({a, b, d});
          add({b, c, d});
        } else if (triangles) {
          add({a, b, c});
          add({a, c, d});
        } else {
          add({a, b, c, d});
        }
      }
    return out;
  }

  void write(const fs::path& dir) const {
    std::ostringstream mesh;
    mesh.precision(17);
    mesh << "MESH2D\n";
    for (int n = 0; n < (nx + 1) * (ny + 1); ++n)
      mesh << "ND " << n + 1 << " " << nodeX(n) << " " << nodeY(n) << " " << zb(nodeX(n), nodeY(n)) << "\n";
    const std::vector<Cell> cs = cells();
    for (std::size_t k = 0; k < cs.size(); ++k) {
      mesh << (cs[k].nodes.size() == 3 ? "E3T " : "E4Q ") << k + 1;
      for (int n : cs[k].nodes) mesh << " " << n + 1;
      mesh << " 1\n";
    }
    murvtest::writeFile(dir / "primary_files" / "mesh.2dm", mesh.str());

    std::ostringstream bc;
    int count = 0;
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j < ny; ++j) {
      bc << node(0, j) << " " << node(0, j + 1) << " " << side_code[0] << "\n";
      bc << node(nx, j) << " " << node(nx, j + 1) << " " << side_code[1] << "\n";
      count += 2;
    }
    for (int i = 0; i < nx; ++i) {
      bc << node(i, 0) << " " << node(i + 1, 0) << " " << side_code[2] << "\n";
      bc << node(i, ny) << " " << node(i + 1, ny) << " " << side_code[3] << "\n";
      count += 2;
    }
    murvtest::writeFile(dir / "primary_files" / "bc.txt", std::to_string(count) + "\n" + bc.str());
    murvtest::writeFile(dir / "primary_files" / "input.conv",
                        "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 0\nwrite_logs 0\na_min 1e-6\n");

    std::ostringstream ts;
    ts.precision(17);
    ts << "Boundary conditions\n\n" << conditions.size() << "\ncodes\n";
    for (const Condition& c : conditions) ts << c.code << " ";
    ts << "\ntypes\n";
    for (const Condition& c : conditions) ts << c.type << " ";
    ts << "\n\ntime";
    for (std::size_t k = 0; k < conditions.size(); ++k) ts << " c" << k;
    ts << "\n";
    for (std::size_t row = 0; row < conditions[0].series.size(); ++row) {
      ts << conditions[0].series[row].first;
      for (const Condition& c : conditions) ts << " " << c.series[row].second;
      ts << "\n";
    }
    murvtest::writeFile(dir / "input" / "hydro_boundary_time_series.txt", ts.str());

    std::ostringstream ic;
    ic.precision(17);
    ic << "Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n";
    for (const Cell& c : cs) {
      const CellState s = initial(c.xg, c.yg, c.zb);
      ic << s.h << " " << s.q << " " << s.r << "\n";
    }
    murvtest::writeFile(dir / "input" / "initial_conditions_map.txt", ic.str());

    std::ostringstream solv;
    for (const auto& kv : param) solv << kv.first << " " << kv.second << "\n";
    if (manning > 0.0) {
      solv << "model_friction manning\n";
      std::ostringstream map;
      map.precision(17);
      map << "Unif 1\n\nn_1 n_2 alpha\n" << manning << " " << manning << " 0\n";
      murvtest::writeFile(dir / "input" / "friction_manning_map.txt", map.str());
    }
    murvtest::writeFile(dir / "input" / "input.solv", solv.str());
  }
};

// One text result map: its columns by name.
struct ResultMap {
  std::map<std::string, std::vector<double>> col;
  const std::vector<double>& operator[](const std::string& name) const { return col.at(name); }
  std::size_t size() const { return col.empty() ? 0 : col.begin()->second.size(); }
};

inline ResultMap readMap(const fs::path& file) {
  ResultMap m;
  std::ifstream in(file);
  std::string line, word;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream head(line);
  while (head >> word) names.push_back(word);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double v = 0;
    for (std::size_t k = 0; k < names.size() && row >> v; ++k) m.col[names[k]].push_back(v);
  }
  return m;
}

// The folder a study is written into and run in, and the two runs.
struct StudyRun : murvtest::StudyFolder {
  murvtest::RunResult conv, solve;
  ResultMap map(int seconds) const { return readMap(resultMap(seconds)); }
};

// Writes the study, converts it and solves it.
inline void run(const Study& study, StudyRun& r) {
  study.write(r.path());
  r.conv = r.run("murvConverter");
  if (r.conv.exit_code != 0) return;
  // a run that does not end within two minutes is a fault of its own
  r.solve = r.run("murvSolver", "timeout 120 ");
}

// Water volume of a map over the study's cells.
inline double volume(const Study& study, const ResultMap& m) {
  const std::vector<Study::Cell> cs = study.cells();
  double v = 0.0;
  for (std::size_t k = 0; k < cs.size(); ++k) v += cs[k].area * m["water_depth"][k];
  return v;
}

}  // namespace liswestest

#endif
