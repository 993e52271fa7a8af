#ifndef MV_DDP_FLUXES_H
#define MV_DDP_FLUXES_H

// Edge kernels of the depth-dependent porosity model: first-order side states with their wave
// speeds, the internal-edge Riemann solver and the boundary fluxes. Plain functions over the
// level-table rows of the cells and edges involved: nothing allocates, nothing compares text.

#include <cstdint>

#include "murvSolver/models/ddp/mvDdpLevels.h"

namespace mvDdpFluxes {

using mvDdpLevels::Row;

// Level above which the element first holds water (the bottom of its first open layer); the
// top level when every layer is closed.
inline double openBottom(const Row& t) {
  for (std::uint64_t k = 0; k < t.n; ++k)
    if (t.phi[k] > 0.0) return t.z[k];
  return t.z[t.n - 1];
}

// Reference storage of an internal edge: its storage at h_min_ddp above the level where it
// opens, so that an edge closed at its foot (a wall) passes water like an open edge of that
// foot once the water tops it.
inline double referenceStorage(const Row& G, double h_min_ddp) {
  return mvDdpLevels::thetaOfZ(G, openBottom(G) + h_min_ddp);
}

// ---------------------------------------------------------------------------------------------
// Side states

struct SideState {
  double eta;  // level of the cell
  double h;    // storage of the cell
  double qn;   // discharge normal to the edge
  double rt;   // discharge along the edge
  double lm, lp;
};

// Inner side of a boundary edge of normal (nx, ny) for a cell of storage th at level z (its
// zOfTheta) and discharges q, r.
SideState boundarySide(const Row& W, double th, double z, double q, double r, double nx, double ny, double beta,
                       double h_min);

// Bounds of the cell-to-edge porosity and storage ratios: beside a nearly closed edge the
// ratios, and the wave speeds they scale, would grow without limit.
struct RatioBounds {
  double chi_phi_max, chi_theta_max;
};

// One side of an internal edge (edge table G) for its cell (table W).
// `w_at` is the cell's table read at z where the caller has it already (else null).
SideState internalSide(const Row& W, const Row& G, double th, double z, double q, double r, double nx, double ny,
                       double beta, double h_min, const RatioBounds& bounds,
                       const mvDdpLevels::AtLevel* w_at = nullptr);

// ---------------------------------------------------------------------------------------------
// Riemann solver of the internal edges

// The tables of an internal edge: its two cells, the edge itself and its reference storage.
struct EdgeTables {
  Row L, R, G;
  double theta_min;
};

// One side as the solver takes it: Boussinesq coefficient, level of the cell, level on the
// edge side, normal and tangential velocity; optionally the cell's table read at the edge-side
// level, where the caller has it already.
struct Side {
  double beta, z, z_e, u, v;
  const mvDdpLevels::AtLevel* cell_at_e = nullptr;
};

struct EdgeFlux {
  double F1, F2, F3, S2L, S2R;
};

// The quantities reported when a state falls outside every case of the solver.
struct Impossible {
  double thL, tgL, thRL, thR, tgR, thLR, min_theta;
};

// Returns true (and fills `why`) for a state that no case covers (a storage that is not a number).
bool hypHllc(const EdgeTables& t, const Side& l, const Side& r, const RatioBounds& bounds, EdgeFlux& f,
             Impossible& why);

// ---------------------------------------------------------------------------------------------
// Boundary fluxes

enum BcKind : std::uint8_t { bcH, bcZ, bcQ, bcFr, bcUnhandled };

// Flux through a boundary edge (normal into the domain) of the inner cell W at level z with
// normal and tangential velocity u, v. Returns true for a kind the model does not handle.
bool hypBoundaryFlux(const Row& W, double beta, double z, double u, double v, BcKind kind, double value,
                     double h_min, double& F1, double& F2, double& F3);

}  // namespace mvDdpFluxes

#endif
