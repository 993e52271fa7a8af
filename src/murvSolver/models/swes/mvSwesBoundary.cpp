// Boundary conditions of the shallow-water model: their types become kernel enumerations once,
// and every step brings the conditions to the current time and computes the boundary fluxes.

#include "common/mvMessage.h"
#include "common/mvBoundaryCondition.h"
#include "murvSolver/models/common/mvBoundaryConditionTimeSeries.h"
#include "murvSolver/models/swes/mvSwes.h"

namespace {

// Raised inside the boundary-flux computation of the hyperbolic step.
const char* const unit_path = "src/murvSolver/models/swes/mvSwesHyp";
constexpr mvSourceLoc loc_fr_value{unit_path, "hypBoundaryFlux", 62};
constexpr mvSourceLoc loc_bc_type{unit_path, "hypBoundaryFlux", 126};

mvSwesKernels::BcKind kindOf(const std::string& type) {
  if (type == "h") return mvSwesKernels::bcH;
  if (type == "z") return mvSwesKernels::bcZ;
  if (type == "q") return mvSwesKernels::bcQ;
  if (type == "fr") return mvSwesKernels::bcFr;
  if (type == "interp") return mvSwesKernels::bcInterp;
  if (type == "powerlaw") return mvSwesKernels::bcPowerLaw;
  return mvSwesKernels::bcUnknown;
}

}  // namespace

void mvSwes::setBoundaryKinds() {
  edge_bnd_bc_kind.assign(edge_bnd_nb, mvSwesKernels::bcUnknown);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) edge_bnd_bc_kind[i] = kindOf(edge_bnd_bc[i]->getBCType());
}

void mvSwes::hypBoundaryFluxes() {
  for (mvBoundaryConditionTimeSeries* bc : bc_time_series) bc->computeValBC(t);
  for (std::uint64_t i = 0; i < edge_bnd_nb; ++i) {
    const mvSwesKernels::BcKind kind = edge_bnd_bc_kind[i];
    mvBoundaryCondition* bc = edge_bnd_bc[i];
    // a rating curve is read at each edge's own level, just before the edge's flux
    if (kind == mvSwesKernels::bcInterp || kind == mvSwesKernels::bcPowerLaw) bc->computeValBC(edge_bnd_eta[i]);
    const double value = bc->getBCVal();
    double F1 = 0.0, F2 = 0.0, F3 = 0.0;
    const mvSwesKernels::BoundaryFault fault =
        mvSwesKernels::boundaryFlux(cell_zb[edge_bnd_cell[i]], edge_bnd_eta[i], edge_bnd_q_rotated[i],
                                    edge_bnd_r_rotated[i], edge_bnd_lambda_plus[i], kind, value, h_min, F1, F2, F3);
    if (fault == mvSwesKernels::BoundaryFault::froudeOutOfRange) {
      logWarn() << "incorrect value for 'fr'-type boundary condition:" << value;
      logWarn() << "  value has to be between 0 and 1";
      logFatal(loc_fr_value);
    }
    if (fault == mvSwesKernels::BoundaryFault::unknownType) {
      const std::string type = bc->getBCType();
      logInfo() << "BC Type " << type << " not handled ";
      if (type == "c") logWarn() << "Warning 'c-type' boundary condition has been renamed as 'fr'";
      if (type == "f") logWarn() << "Warning 'f-type' boundary condition has been deactivated";
      logInfo() << "  Stopping...";
      logFatal(loc_bc_type);
    }
    edge_bnd_F1[i] = F1;
    edge_bnd_F2[i] = F2;
    edge_bnd_F3[i] = F3;
    edge_bnd_S2[i] = 0.0;
  }
}
