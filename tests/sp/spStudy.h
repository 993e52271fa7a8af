#ifndef SP_TEST_STUDY_H
#define SP_TEST_STUDY_H

// Small studies for the single-porosity model, written as a user writes them: a rectangular
// mesh of quadrilaterals in a 2dm file, the boundary codes of its four sides, the parameter
// maps cell by cell and the run parameters; then murvConverter and murvSolver run on it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "testUtil.h"

namespace sptest {

namespace fs = std::filesystem;
using Field = std::function<double(double, double)>;

// One side of the rectangle: its boundary type and constant value ("q" 0: a wall).
struct Side {
  std::string type = "q";
  double value = 0.0;
};

struct Study {
  int nx = 10, ny = 2;
  double dx = 1.0, dy = 1.0;
  Field z = [](double, double) { return 0.0; };  // bottom at the nodes
  Field h = [](double, double) { return 0.0; };  // initial state at the cell centres
  Field q = [](double, double) { return 0.0; };
  Field r = [](double, double) { return 0.0; };
  Field phi = [](double, double) { return 1.0; };
  Field beta = [](double, double) { return 1.0; };
  Side west, east, south, north;
  std::string model = "sp";
  std::string solv;  // run parameters besides the model and the defaults below
  double t_max = 10.0;

  std::uint64_t cellCount() const { return static_cast<std::uint64_t>(nx) * ny; }
  double cellArea() const { return dx * dy; }
  // Centre of cell k, in the order the cells are written (row by row from the south-west).
  double xc(std::uint64_t k) const { return (static_cast<double>(k % nx) + 0.5) * dx; }
  double yc(std::uint64_t k) const { return (static_cast<double>(k / nx) + 0.5) * dy; }
};

inline std::string num(double v) {
  std::ostringstream s;
  s << std::setprecision(17) << v;
  return s.str();
}

// A parameter map with one row per cell of the given columns.
inline void writeCellMap(const fs::path& file, const Study& s, const std::vector<std::string>& names,
                         const std::vector<Field>& cols) {
  std::ostringstream out;
  out << "Unif\t0\n==== Default Param\n";
  for (std::size_t k = 0; k < names.size(); ++k) out << (k ? "\t" : "") << names[k];
  out << "\n";
  for (std::size_t k = 0; k < names.size(); ++k) out << (k ? "\t" : "") << 0;
  out << "\n==== Distrib\n";
  for (std::uint64_t c = 0; c < s.cellCount(); ++c) {
    for (std::size_t k = 0; k < cols.size(); ++k) out << (k ? "\t" : "") << num(cols[k](s.xc(c), s.yc(c)));
    out << "\n";
  }
  murvtest::writeFile(file, out.str());
}

inline void writeStudy(const Study& s, const fs::path& dir) {
  const int nx = s.nx, ny = s.ny;
  auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  std::ostringstream mesh;
  mesh << "MESH2D\n";
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      mesh << "E4Q " << j * nx + i + 1 << " " << node(i, j) << " " << node(i + 1, j) << " " << node(i + 1, j + 1) << " "
           << node(i, j + 1) << " 1\n";
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      mesh << "ND " << node(i, j) << " " << num(i * s.dx) << " " << num(j * s.dy) << " " << num(s.z(i * s.dx, j * s.dy))
           << "\n";
  murvtest::writeFile(dir / "primary_files" / "mesh.2dm", mesh.str());

  std::ostringstream bc;
  bc << 2 * (nx + ny) << "\n";
  for (int j = 0; j < ny; ++j) bc << node(0, j) << " " << node(0, j + 1) << " -1\n";
  for (int j = 0; j < ny; ++j) bc << node(nx, j) << " " << node(nx, j + 1) << " -2\n";
  for (int i = 0; i < nx; ++i) bc << node(i, 0) << " " << node(i + 1, 0) << " -3\n";
  for (int i = 0; i < nx; ++i) bc << node(i, ny) << " " << node(i + 1, ny) << " -4\n";
  murvtest::writeFile(dir / "primary_files" / "bc.txt", bc.str());
  murvtest::writeFile(dir / "primary_files" / "input.conv",
                      "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 0\nwrite_logs 0\na_min 0.0001\n");

  const Side* sides[4] = {&s.west, &s.east, &s.south, &s.north};
  std::ostringstream ts;
  ts << "Boundary conditions\n\n4\ncodes\n-1 -2 -3 -4\ntypes\n";
  for (const Side* d : sides) ts << d->type << " ";
  ts << "\n\ntime west east south north\n";
  for (double t : {0.0, 1e6}) {
    ts << num(t);
    for (const Side* d : sides) ts << " " << num(d->value);
    ts << "\n";
  }
  murvtest::writeFile(dir / "input" / "hydro_boundary_time_series.txt", ts.str());

  writeCellMap(dir / "input" / "initial_conditions_map.txt", s, {"h", "q", "r"}, {s.h, s.q, s.r});
  writeCellMap(dir / "input" / "SP_cell_porosity_map.txt", s, {"PhiW"}, {s.phi});
  writeCellMap(dir / "input" / "Boussinesq_map.txt", s, {"beta"}, {s.beta});
  murvtest::writeFile(dir / "input" / "input.solv",
                      "model_hyperb " + s.model + "\nt_0 0\nt_max " + num(s.t_max) + "\ndt_max 1\ndt_map " +
                          num(s.t_max) +
                          "\ndt_time_series 1\ncfl_max 0.9\nh_min 0.0001\nn_decimal 15\nstore_flag default\n"
                          "output_format txt\nlog_write false\n" +
                          s.solv);
}

// Writes the study into `dir`, converts its mesh and runs the solver.
inline murvtest::RunResult run(const Study& s, const fs::path& dir) {
  writeStudy(s, dir);
  const murvtest::RunResult conv = murvtest::runProgram("murvConverter", murvtest::quote(dir.string()));
  EXPECT_EQ(conv.exit_code, 0) << conv.err;
  return murvtest::runProgram("murvSolver", murvtest::quote(dir.string()));
}

// Path of the result map stored at a whole number of seconds.
inline fs::path resultMap(const fs::path& dir, int seconds) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "ResultHydro_p%04dd%02dh%02dm%02ds000.txt", seconds / 86400, seconds / 3600 % 24,
                seconds / 60 % 60, seconds % 60);
  return dir / "output" / stamp;
}

using murvtest::mapColumn;

// Stored volume, the sum of area x porosity x depth.
inline double volume(const Study& s, const std::vector<double>& h) {
  double v = 0.0;
  for (std::uint64_t c = 0; c < h.size(); ++c) v += s.cellArea() * s.phi(s.xc(c), s.yc(c)) * h[c];
  return v;
}

}  // namespace sptest

#endif
