/*
 * Turns option texts into the step enumerations and applies two source steps in place over the
 * per-cell discharges q and r: singular head loss and Smith–Banke wind stress. Each parser returns
 * whether the text matched. Both loops read h but never write it.
 */
#include "murvSolver/models/common/mvSourceSteps.h"

#include <algorithm>
#include <cmath>

#include "murvSolver/models/common/mvConstants.h"

namespace mvSourceSteps {

bool frictionLawFromText(const std::string& text, FrictionLaw& law) {
  if (text == "chezy") law = FrictionLaw::chezy;
  else if (text == "manning")
    law = FrictionLaw::manning;
  else if (text == "strickler")
    law = FrictionLaw::strickler;
  else {
    // A miss sets the law to unknown, while the runoff and infiltration parsers leave `kind` as it
    // was.
    law = FrictionLaw::unknown;
    return false;
  }
  return true;
}

WindKind windKindFromText(const std::string& text) {
  return text == "smithbanke" ? WindKind::smithBanke : WindKind::unknown;
}

bool runoffKindFromText(const std::string& text, RunoffKind& kind) {
  if (text == "full_rainfall") kind = RunoffKind::fullRainfall;
  else if (text == "infiltration_coefficient")
    kind = RunoffKind::infiltrationCoefficient;
  else if (text == "runoff_coefficient")
    kind = RunoffKind::runoffCoefficient;
  else if (text == "scs")
    kind = RunoffKind::scs;
  else
    return false;
  return true;
}

bool infiltrationKindFromText(const std::string& text, InfiltrationKind& kind) {
  if (text == "h_proportional") kind = InfiltrationKind::hProportional;
  else if (text == "horton")
    kind = InfiltrationKind::horton;
  else
    return false;
  return true;
}

void singularHeadLoss(std::uint64_t cell_nb, double h_min, double dt, const std::vector<double>& h_threshold,
                      const std::vector<double>& coeff_1, const std::vector<double>& coeff_2,
                      const std::vector<double>& alpha, const std::vector<double>& h, std::vector<double>& q,
                      std::vector<double>& r) {
  // The negated test also empties a cell whose depth is not a number.
  const double dry = std::max(mvConstants::eps, h_min);
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double c = std::cos(alpha[i]);
    const double n = std::sin(alpha[i]);
    const double hi = h[i];
    if (!(hi > dry)) {
      q[i] = 0.0;
      r[i] = 0.0;
      continue;
    }
    // Rotates (q, r) into the cell's frame: a lies along alpha, b across it.
    double a = q[i] * c + r[i] * n;
    double b = r[i] * c - q[i] * n;
    double k1 = 0.0, k2 = 0.0;
    // At or below the threshold k1 = k2 = 0, so both factors are exp(0) = 1 and the discharge only
    // goes through the rotation and back.
    if (hi > h_threshold[i]) {
      // Both rates use the speed m / hi from before the step. Example: coeff_1 = 1, m = 1, hi = 1,
      // dt = 0.1 gives a × exp(-0.1) ≈ 0.905 a.
      const double m = std::sqrt(a * a + b * b);
      k1 = -coeff_1[i] * m / hi;
      k2 = -coeff_2[i] * m / hi;
    }
    a = a * std::exp(k1 * dt);
    b = b * std::exp(k2 * dt);
    // Rotates back by alpha to x and y.
    q[i] = a * c - b * n;
    r[i] = a * n + b * c;
  }
}

void windSmithBanke(std::uint64_t cell_nb, double h_min, double dt, const std::vector<std::uint64_t>& station_code,
                    const std::vector<double>& wind_x, const std::vector<double>& wind_y, const std::vector<double>& h,
                    std::vector<double>& q, std::vector<double>& r, const std::vector<double>* stress_share) {
  // A code above the shorter of wind_x and wind_y selects no station, so neither vector is read
  // past its end.
  const std::uint64_t stations = std::min(wind_x.size(), wind_y.size());
  for (std::uint64_t i = 0; i < cell_nb; ++i) {
    const double hi = h[i];
    if (!(hi > mvConstants::eps)) continue;
    const std::uint64_t code = station_code[i];
    if (code < 1 || code > stations) continue;  // no station, no wind
    const double wx = wind_x[code - 1];
    const double wy = wind_y[code - 1];
    // The wind relative to the water: wind velocity minus the cell velocity q / h.
    const double dx = wx - q[i] / hi;
    const double dy = wy - r[i] / hi;
    // The drag coefficient grows with the wind speed.
    const double e = (0.066 * std::sqrt(wx * wx + wy * wy) + 0.63) * 0.001 * 1.2 * std::sqrt(dx * dx + dy * dy);
    // Full stress from h_min on (and everywhere wet when h_min is 0), scaled down below it.
    double w = hi >= h_min ? 1.0 : hi / h_min;
    if (stress_share) w *= (*stress_share)[i];
    // Dividing by 1000, the water density, turns stress into a change of unit discharge over dt.
    q[i] = dx * e / 1000 * dt * w + q[i];
    r[i] = e * dy / 1000 * dt * w + r[i];
  }
}

}  // namespace mvSourceSteps
