#ifndef MV_MODEL_VIEWS_H
#define MV_MODEL_VIEWS_H

// Views of a flow model's arrays: small structs of references that the shared kernels take in
// place of long lists of vectors. A model builds each view once from its members (see
// mvFlowModel), so that no call site can pass two vectors in the wrong order.

#include <cstdint>
#include <utility>
#include <vector>

#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/mvMeshIndex.h"

// Boundary types as the boundary-flux kernels know them (mvBcKindOf turns the texts into them);
// bcPhiWq is the porosity-weighted discharge of the dual-integral-porosity model. bcUnknown stays
// last. Every switch over the types lists each of them, with no `default:` (-Werror=switch): a
// new type does not build until each model's boundary flux and the dry-cell step bound
// (mvFiniteVolume::dryInflowSpeed) say what it does (docs/developing.md, "Adding a boundary type").
enum mvBcKind : std::uint8_t { bcH, bcZ, bcQ, bcFr, bcInterp, bcPowerLaw, bcRc1, bcRc2, bcPhiWq, bcUnknown };

// A kind holds one of the values above (mvBcKindOf makes every one): a switch that lists them all
// then needs no path for any other value of its byte, and costs what one with `default:` did.
[[gnu::always_inline]] constexpr void assumeBcKind(mvBcKind kind) {
  if (kind > bcUnknown) __builtin_unreachable();
}

// The word of a type in the boundary-condition files ("" for bcUnknown).
constexpr const char* mvBcKindName(mvBcKind kind) {
  switch (kind) {
    case bcH:
      return "h";
    case bcZ:
      return "z";
    case bcQ:
      return "q";
    case bcFr:
      return "fr";
    case bcInterp:
      return "interp";
    case bcPowerLaw:
      return "powerlaw";
    case bcRc1:
      return "rc1";
    case bcRc2:
      return "rc2";
    case bcPhiWq:
      return "phiWq";
    case bcUnknown:
      return "";
  }
  return "";
}

namespace mvModelViews {

// The frame's flat mesh tables a kernel reads.
struct Mesh {
  const std::uint64_t& cell_nb;
  const std::uint64_t& edge_bnd_nb;
  const std::uint64_t& edge_int_nb;
  const std::vector<double>& cell_area;
  const std::vector<double>& cell_xg;
  const std::vector<double>& cell_yg;
  const std::vector<double>& cell_zb;
  // per-cell edge lists and neighbours: offsets (cell_nb + 1) into one index array; the
  // neighbours only where the scheme reads them (MUSCL-EVR), see neighbour()
  const std::vector<mvIndex>& cell_edges_bnd_offset;
  const std::vector<mvIndex>& cell_edges_bnd;
  const std::vector<mvIndex>& cell_edges_int_offset;
  const std::vector<mvIndex>& cell_edges_int;
  const std::vector<mvIndex>& cell_neighbours;
  const std::vector<mvIndex>& edge_bnd_cell;
  const std::vector<double>& edge_bnd_length;
  const std::vector<double>& edge_bnd_norm_x;  // into the domain
  const std::vector<double>& edge_bnd_norm_y;
  const std::vector<mvIndex>& edge_int_cell_l;
  const std::vector<mvIndex>& edge_int_cell_r;
  const std::vector<double>& edge_int_length;
  const std::vector<double>& edge_int_norm_x;  // from the left to the right cell
  const std::vector<double>& edge_int_norm_y;
  const std::vector<double>& edge_int_xm;
  const std::vector<double>& edge_int_ym;

  // The cell across the internal edge at position k of cell c's list, from the edge's two cells
  // (cell_neighbours is left empty where the scheme does not read it).
  mvIndex neighbour(mvIndex c, std::uint64_t k) const {
    const mvIndex e = cell_edges_int[k];
    return edge_int_cell_l[e] ^ edge_int_cell_r[e] ^ c;
  }
};

// The conserved cell variables (h, q, r; a model with another depth variable passes it as h).
struct CellState {
  std::vector<double>& h;
  std::vector<double>& q;
  std::vector<double>& r;
};

// Reconstructed states: the inner side of every boundary edge (the internal edges keep no side:
// their sides are formed and used in one sweep, see mvFlowModel::sidesAndFluxes).
struct BoundaryStates {
  std::vector<double>& h;
  std::vector<double>& eta;
  std::vector<double>& q_rotated;
  std::vector<double>& r_rotated;
  std::vector<double>& lambda_minus;
  std::vector<double>& lambda_plus;
  std::vector<double>& lambda_max;
};

// Edge fluxes: mass F1, normal momentum F2, tangential momentum F3, edge source terms S2.
struct BoundaryFluxes {
  std::vector<double>& F1;
  std::vector<double>& F2;
  std::vector<double>& F3;
  std::vector<double>& S2;
};
struct InternalFluxes {
  std::vector<double>& F1;
  std::vector<double>& F2;
  std::vector<double>& F3;
  std::vector<double>& S2_L;
  std::vector<double>& S2_R;
};
struct Fluxes {
  BoundaryFluxes bnd;
  InternalFluxes in;
};

// Balance factors turning edge fluxes into cell increments: the side factor of every edge side
// (length over area, over the porosity where there is one), with the sign of the side for the
// internal edges (negative on the left). The balance multiplies it by the edge normal itself;
// the products are kept only for the log tables (FactorTable).
struct BoundaryFactors {
  std::vector<double>& fact_1_F1;
};
struct InternalFactors {
  std::vector<double>& fact_1_F1_L;
  std::vector<double>& fact_1_F1_R;
};
struct BalanceFactors {
  BoundaryFactors bnd;
  InternalFactors in;
};

// Every factor of the edge-factor log tables: the side factors and their products with the normal
// (mass, x and y momentum rows), as the balance applies them.
struct BoundaryFactorTable {
  std::vector<double>& fact_1_F1;
  std::vector<double>& fact_2_F2;
  std::vector<double>& fact_2_F3;
  std::vector<double>& fact_2_S2;
  std::vector<double>& fact_3_F2;
  std::vector<double>& fact_3_F3;
  std::vector<double>& fact_3_S2;
};
struct InternalFactorTable {
  std::vector<double>& fact_1_F1_L;
  std::vector<double>& fact_1_F1_R;
  std::vector<double>& fact_2_F2_L;
  std::vector<double>& fact_2_F2_R;
  std::vector<double>& fact_2_F3_L;
  std::vector<double>& fact_2_F3_R;
  std::vector<double>& fact_2_S2_L;
  std::vector<double>& fact_2_S2_R;
  std::vector<double>& fact_3_F2_L;
  std::vector<double>& fact_3_F2_R;
  std::vector<double>& fact_3_F3_L;
  std::vector<double>& fact_3_F3_R;
  std::vector<double>& fact_3_S2_L;
  std::vector<double>& fact_3_S2_R;
};
struct FactorTable {
  BoundaryFactorTable bnd;
  InternalFactorTable in;
};

// A per-cell porosity dividing the balance factors: none (null) for the models without one; a
// cell at or below phi_min gets zero factors.
struct Porosity {
  const std::vector<double>* phi = nullptr;
  double phi_min = mvConstants::eps;
};

}  // namespace mvModelViews

#endif
