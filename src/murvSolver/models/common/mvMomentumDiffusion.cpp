/*
 * Explicit diffusion of the unit discharges across internal edges in three stages. edgeFactors
 * appends one geometric factor per internal edge, edgeCoefficients rewrites one depth-dependent
 * coefficient per edge, and diffuseScalar combines the two to update one field with sub-steps.
 * diffuseScalar reads factor[e] and coefficient[e] as belonging to edge e, so `factor` must be
 * empty before edgeFactors appends to it.
 */
#include "murvSolver/models/common/mvMomentumDiffusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "murvSolver/models/common/mvConstants.h"

namespace mvMomentumDiffusion {

void edgeFactors(std::uint64_t edge_int_nb, const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                 const std::vector<double>& cell_xg, const std::vector<double>& cell_yg,
                 const std::vector<double>& norm_x, const std::vector<double>& norm_y,
                 const std::vector<double>& length, std::vector<double>& factor) {
  factor.reserve(factor.size() + edge_int_nb);
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    const std::uint64_t L = cell_l[e];
    const std::uint64_t R = cell_r[e];
    // The gap between the two centres is projected on the edge normal, and fabs makes the normal's
    // orientation irrelevant. For example, centres 2 apart along the normal on an edge of length 1
    // give a factor of 0.5.
    const double d = std::fabs((cell_xg[R] - cell_xg[L]) * norm_x[e] + (cell_yg[R] - cell_yg[L]) * norm_y[e]);
    // The floor keeps centres that coincide along the normal from dividing by zero.
    factor.push_back(length[e] / std::max(mvConstants::eps, d));
  }
}

void edgeCoefficients(std::uint64_t edge_int_nb, const std::vector<mvIndex>& cell_l, const std::vector<mvIndex>& cell_r,
                      const std::vector<double>& h, double nu, const double* porosity,
                      std::vector<double>& coefficient) {
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    const std::uint64_t L = cell_l[e];
    const std::uint64_t R = cell_r[e];
    double a = h[L] * nu;
    double b = nu * h[R];
    if (porosity) {
      a *= porosity[L];
      b *= porosity[R];
    }
    // This is the harmonic mean 2ab/(a+b). For example, a = 0.2 and b = 0.05 give 0.02/0.25 =
    // 0.08. A zero side gives 0, and two near-zero sides are set to 0 so that 0/0 never happens.
    coefficient[e] = std::max(a, b) > mvConstants::eps ? (a + a) * b / (a + b) : 0.0;
  }
}

std::int32_t diffuseScalar(std::uint64_t edge_int_nb, const std::vector<mvIndex>& cell_l,
                           const std::vector<mvIndex>& cell_r, const std::vector<double>& cell_area,
                           const double* porosity, const std::vector<double>& factor,
                           const std::vector<double>& coefficient, const std::vector<double>& depth, double dt,
                           double duration, std::vector<double>& field, std::vector<double>& flux) {
  // With no edge, or a dt that is not positive or is NaN, the field is left untouched and no
  // sub-step is counted.
  if (edge_int_nb == 0 || !(dt > 0.0)) return 0;
  double T = duration;
  for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
    const double K = coefficient[e];
    const double pl = porosity ? porosity[cell_l[e]] : 1.0;
    const double pr = porosity ? porosity[cell_r[e]] : 1.0;
    const double bl = 0.5 * cell_area[cell_l[e]] * pl / K;  // infinite, or NaN, when K is 0
    const double br = 0.5 * cell_area[cell_r[e]] * pr / K;
    // T becomes the smallest half area-times-porosity over K across all edges, capped by duration.
    // An infinite or NaN bound from K = 0 fails both tests and is never taken.
    if (bl < T) T = bl;
    if (br < T) T = br;
  }
  // Sub-step count, kept within the 32-bit range the step count is held in.
  const double n_real = std::floor(dt / std::min(dt, T));
  if (!(n_real >= 1.0)) return 0;
  // A T of 0 makes the quotient infinite, and this clamp keeps the count within the 32-bit range.
  const std::int32_t n = n_real >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(n_real);
  const double tau = dt / n;
  // Each sub-step first computes every edge's flux from the field as it stood, and only then
  // updates the cells. The result therefore does not depend on edge order.
  for (std::int32_t s = 0; s < n; ++s) {
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      const std::uint64_t L = cell_l[e];
      const std::uint64_t R = cell_r[e];
      const double K = coefficient[e];
      // A dry side has no velocity to diffuse: the edge exchanges nothing.
      if (K == 0.0 || !(depth[L] > 0.0) || !(depth[R] > 0.0)) {
        flux[e] = 0.0;
        continue;
      }
      // The velocity difference q/h (left minus right) times K times the factor, so a positive
      // flux moves the field from L to R.
      flux[e] = (field[L] / depth[L] - field[R] / depth[R]) * (K * factor[e]);
    }
    for (std::uint64_t e = 0; e < edge_int_nb; ++e) {
      const std::uint64_t L = cell_l[e];
      const std::uint64_t R = cell_r[e];
      // What leaves L enters R. With porosity, each increment is divided by that cell's porosity,
      // floored at eps, so area times porosity times change stays balanced.
      if (porosity) {
        field[L] = field[L] - (tau * flux[e] / cell_area[L]) / std::max(porosity[L], mvConstants::eps);
        field[R] = (tau * flux[e] / cell_area[R]) / std::max(porosity[R], mvConstants::eps) + field[R];
      } else {
        field[L] = field[L] - tau * flux[e] / cell_area[L];
        field[R] = tau * flux[e] / cell_area[R] + field[R];
      }
    }
  }
  return n;
}

}  // namespace mvMomentumDiffusion
