#ifndef MV_MOMENTUM_DIFFUSION_H
#define MV_MOMENTUM_DIFFUSION_H

// Explicit diffusion of the unit discharges across internal edges, driven by the velocity
// differences of neighbouring cells, with a coefficient proportional to the depth and as many
// equal sub-steps as stability needs. A porosity per cell (null for the models without one)
// weights the coefficients, the stability bound and the updates. No allocation: the caller
// owns the coefficient and flux buffers.

#include <cstdint>
#include <vector>

#include "murvSolver/models/mvMeshIndex.h"

namespace mvMomentumDiffusion {

// Geometric factor of every internal edge: its length over the distance of the two cell
// centres measured along the edge normal (floored at 1e-16). Appended to `factor`.
void edgeFactors(std::uint64_t edge_int_nb, const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                 const std::vector<double>& cell_xg, const std::vector<double>& cell_yg,
                 const std::vector<double>& norm_x, const std::vector<double>& norm_y,
                 const std::vector<double>& length, std::vector<double>& factor);

// Edge coefficients: the harmonic mean of nu h (times the porosity) of the two cells, 0 when
// both are at most 1e-16. `coefficient` must hold edge_int_nb values.
void edgeCoefficients(std::uint64_t edge_int_nb, const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                      const std::vector<double>& h, double nu, const double* porosity,
                      std::vector<double>& coefficient);

// Diffuses one field (q or r) over the step dt in place. `duration` (t_max - t_0) caps the
// stability bound. An edge whose coefficient is 0 or that has a side of depth 0 or less
// exchanges nothing, so no not-a-number reaches the field. `flux` must hold edge_int_nb
// values. Returns the number of sub-steps made.
std::int32_t diffuseScalar(std::uint64_t edge_int_nb, const std::vector<mvIndex>& cell_l,
                           const std::vector<mvIndex>& cell_r, const std::vector<double>& cell_area,
                           const double* porosity, const std::vector<double>& factor,
                           const std::vector<double>& coefficient, const std::vector<double>& depth, double dt,
                           double duration, std::vector<double>& field, std::vector<double>& flux);

}  // namespace mvMomentumDiffusion

#endif
