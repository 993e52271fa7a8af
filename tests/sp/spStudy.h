#ifndef SP_TEST_STUDY_H
#define SP_TEST_STUDY_H

// Small studies for the single-porosity model, written as a user writes them: a rectangular
// mesh of quadrilaterals in a 2dm file, the boundary codes of its four sides, the parameter
// maps cell by cell and the run parameters, written into a study folder; then murvConverter
// and murvSolver run on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "studyFolder.h"

namespace sptest {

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
inline std::string cellMap(const Study& s, const std::vector<std::string>& names, const std::vector<Field>& cols) {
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
  return out.str();
}

inline void writeStudy(const Study& s, const murvtest::StudyFolder& folder) {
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
  folder.write("primary_files/mesh.2dm", mesh.str());

  std::ostringstream bc;
  bc << 2 * (nx + ny) << "\n";
  for (int j = 0; j < ny; ++j) bc << node(0, j) << " " << node(0, j + 1) << " -1\n";
  for (int j = 0; j < ny; ++j) bc << node(nx, j) << " " << node(nx, j + 1) << " -2\n";
  for (int i = 0; i < nx; ++i) bc << node(i, 0) << " " << node(i + 1, 0) << " -3\n";
  for (int i = 0; i < nx; ++i) bc << node(i, ny) << " " << node(i + 1, ny) << " -4\n";
  folder.write("primary_files/bc.txt", bc.str());
  folder.write("primary_files/input.conv",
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
  folder.write("input/hydro_boundary_time_series.txt", ts.str());

  folder.write("input/initial_conditions_map.txt", cellMap(s, {"h", "q", "r"}, {s.h, s.q, s.r}));
  folder.write("input/SP_cell_porosity_map.txt", cellMap(s, {"PhiW"}, {s.phi}));
  folder.write("input/Boussinesq_map.txt", cellMap(s, {"beta"}, {s.beta}));
  folder.write("input/input.solv",
               "model_hyperb " + s.model + "\nt_0 0\nt_max " + num(s.t_max) + "\ndt_max 1\ndt_map " + num(s.t_max) +
                   "\ndt_time_series 1\ncfl_max 0.9\nh_min 0.0001\nn_decimal 15\nstore_flag default\n"
                   "output_format txt\nlog_write false\n" +
                   // no correction unless the study asks for one
                   (s.solv.find("div_corr") == std::string::npos ? "div_corr none\n" : "") + s.solv);
}

// Converts the mesh of the study written into `folder` and runs the solver on it.
inline murvtest::RunResult solve(const murvtest::StudyFolder& folder) {
  const murvtest::RunResult conv = folder.run("murvConverter");
  EXPECT_EQ(conv.exit_code, 0) << conv.err;
  return folder.run();
}

// Writes the study into `folder`, converts its mesh and runs the solver.
inline murvtest::RunResult run(const Study& s, const murvtest::StudyFolder& folder) {
  writeStudy(s, folder);
  return solve(folder);
}

// Stored volume, the sum of area x porosity x depth.
inline double volume(const Study& s, const std::vector<double>& h) {
  double v = 0.0;
  for (std::uint64_t c = 0; c < h.size(); ++c) v += s.cellArea() * s.phi(s.xc(c), s.yc(c)) * h[c];
  return v;
}

}  // namespace sptest

#endif
