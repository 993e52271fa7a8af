// Speed and memory of the flow models: a wet dam break on a converted study (see
// swes_bench.sh), run for a fixed number of steps with storage off. Prints cell updates per
// second of the time loop (cells x steps / wall time) and the peak memory of the process.
//
// usage: bench_swes_bench FOLDER STEPS godunov|muscl_evr [none|manning] [model]
// The model is any of the registry (murvSolver -h), swes by default, made by the solver's
// factory. With "manning" the run adds bottom friction from a uniform Manning map (n = 0.03).
// Every model's maps are written: uniform porosities of 0.8 in the cells and 0.7 on the edges
// with a Boussinesq coefficient of 1.1 for the SP and DIP maps, and for the DDP maps porosities
// growing linearly over 3 m, from 0.6 to 0.9 in the cells and from 0.5 to 0.8 on the edges
// (tables of 5 levels), the dam break then giving the depth-dependent model storages of 2 m and
// 0.5 m.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvModels.h"
#include "common/mvPlatform.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvSolver/models/common/mvFlowModel.h"

namespace {

// A dam across the middle of the domain: 2 m of water upstream, 0.5 m downstream (the model's
// conserved depth variable).
void breakDam(mvFlowModel& model) {
  const mvModelViews::Mesh mesh = model.meshView();
  const mvModelViews::CellState state = model.cellState();
  double xmin = mesh.cell_xg[0], xmax = mesh.cell_xg[0];
  for (double x : mesh.cell_xg) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
  }
  const double mid = 0.5 * (xmin + xmax);
  for (std::uint64_t c = 0; c < mesh.cell_nb; ++c) {
    state.h[c] = (mesh.cell_xg[c] < mid ? 2.0 : 0.5);
    state.q[c] = state.r[c] = 0.0;
  }
}

long peakMemoryKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream out;
  mvPlatform::openOut(out, path);
  out << text;
}

struct Run {
  double seconds;
  std::uint64_t cells;
  long peak_mesh, peak_init;
};

bool runModel(mvIO* io, Run& run) {
  mvSolverParam* param = new mvSolverParam(io);
  param->readParameters();
  mvMesh* mesh = new mvMesh(io);
  if (mesh->build(mvMesh::Form::tables)) return false;
  run.peak_mesh = peakMemoryKiB();
  mvFlowModel* model = dynamic_cast<mvFlowModel*>(mvParent::create(param, io));
  if (model == nullptr) return false;
  model->importAttributesFromSolverParam(param);
  if (model->init(mesh)) return false;
  delete param;
  delete mesh;
  breakDam(*model);
  run.peak_init = peakMemoryKiB();

  const auto start = std::chrono::steady_clock::now();
  model->execute();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cells = model->meshView().cell_nb;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: bench_swes_bench FOLDER STEPS godunov|muscl_evr [none|manning] [model]\n";
    return 1;
  }
  const std::string folder = argv[1];
  const long steps = std::atol(argv[2]);
  const std::string scheme = argv[3];
  const std::string friction = argc >= 5 ? argv[4] : "none";
  const std::string model_name = argc == 6 ? argv[5] : mvModels::row(mvModels::default_model).name;
  if (mvModels::find(model_name) == nullptr) {
    std::cerr << "unknown model " << model_name << "\n";
    return 1;
  }
  const double dt_max = 0.002;  // below the CFL step of the generated meshes: every step has this length

  mvIO* io = new mvIO(folder);
  io->createEmptyFolders(mvFile::log_solver_file);
  std::ofstream* log = new std::ofstream();
  mvPlatform::openOut(*log, io->absolutePath(mvFile::log_solver_file));
  mvMessage::outfile = log;

  char t_max[64];
  std::snprintf(t_max, sizeof t_max, "%.17g", steps * dt_max);
  write(io->absolutePath(mvFile::input_solver_file),
        "model_hyperb " + model_name + "\nnum_scheme " + scheme + "\nt_0 0\nt_max " + t_max +
            "\ndt_max 0.002\ncfl_max 0.9\nh_min 0.0001\ndt_map 1e9\ndt_time_series 1e9\nstore_flag none\n"
            "output_format txt\nlog_write false\nmodel_friction " +
            friction + "\n");
  if (friction == "manning")
    write(io->absolutePath(mvFile::input_friction_manning_map), "Unif 1\n\nn_1 n_2 alpha\n0.03 0.03 0\n");
  write(io->absolutePath(mvFile::input_hydro_boundary_timeseries), "walls\n\n3\n\n-1 -2 -3\n\nq q q\n\n\n0 0 0 0\n");
  write(io->absolutePath(mvFile::input_initial_conditions_file), "Unif\t1\n==== Default Param\nh\tq\tr\n0.5\t0\t0\n");
  write(io->absolutePath(mvFile::input_sp_porosity_cell_file), "Unif 1\n\nPhiW\n0.8\n");
  write(io->absolutePath(mvFile::input_boussinesq_file), "Unif 1\n\nbeta\n1.1\n");
  write(io->absolutePath(mvFile::input_dip_porosity_cell_file), "Unif 1\n\nPhiW\n0.8\n");
  write(io->absolutePath(mvFile::input_dip_porosity_edge_bnd_file), "Unif 1\n\nPhiG\n0.7\n");
  write(io->absolutePath(mvFile::input_dip_porosity_edge_int_file), "Unif 1\n\nPhiG\n0.7\n");
  write(io->absolutePath(mvFile::input_ddp_porosity_cell_file), "Unif 1\n\nType Parameters\n2 4 0 0.6 3 0.9\n");
  write(io->absolutePath(mvFile::input_ddp_porosity_edge_bnd_file), "Unif 1\n\nType Parameters\n2 4 0 0.5 3 0.8\n");
  write(io->absolutePath(mvFile::input_ddp_porosity_edge_int_file), "Unif 1\n\nType Parameters\n2 4 0 0.5 3 0.8\n");

  Run run{};
  const bool ok = runModel(io, run);
  if (!ok) return 1;
  const double updates = static_cast<double>(run.cells) * static_cast<double>(steps);
  std::printf(
      "\n%-6s %-9s %-8s cells %8llu  steps %5ld  loop %8.3f s  %6.2f million cell-updates/s  peak memory %7.1f MiB"
      " (mesh built %.1f, model ready %.1f)\n",
      model_name.c_str(), scheme.c_str(), friction.c_str(), static_cast<unsigned long long>(run.cells), steps,
      run.seconds, updates / run.seconds / 1e6, peakMemoryKiB() / 1024.0, run.peak_mesh / 1024.0,
      run.peak_init / 1024.0);
  return 0;
}
