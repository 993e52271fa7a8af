/*
 * Converts wind given per record as a norm and an angle in degrees into x and y components. The
 * run stops when the two inputs differ in length.
 */
#include <cmath>

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvSource.h"

namespace {

constexpr mvSourceLoc loc_wind_convert{"src\\murvSolver\\models\\common\\mvSourceWind",
                                       "windConvertFromPolarToCartesian", 17};

}  // namespace

void mvSource::windConvertFromPolarToCartesian(const std::vector<double>& norm, const std::vector<double>& angle,
                                               std::vector<double>& x, std::vector<double>& y) {
  if (norm.size() != angle.size()) {
    logError() << "Wind norm and angle vectors do not have the same size - cannot proceed with conversion";
    logFatal(loc_wind_convert);
  }
  x.resize(norm.size());
  y.resize(norm.size());
  for (std::size_t i = 0; i < norm.size(); ++i) {
    // Turns the angle measured from the y axis into one measured from the x axis, in radians.
    const double a = (90.0 - angle[i]) * 0.017453292519943295;
    // The minus signs point the vector opposite to the angle: norm 10 at angle 0 gives x ≈ 0 and y
    // = -10, and at angle 90 it gives x = -10 and y = 0.
    x[i] = -norm[i] * std::cos(a);
    y[i] = -norm[i] * std::sin(a);
  }
}
