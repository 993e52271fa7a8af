// What a run says at its end about flows its stored maps hold where the computation does not
// stand for them: a model's flow beyond the Froude number its equations hold for, and rain on
// slopes carried by cells too long for the sheet it makes.

#include <algorithm>
#include <string>

#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvFlowModel.h"

namespace {

using ULL = unsigned long long;

// The cells whose stored Froude number exceeds `limit`: how many, the five of the largest
// Froude number with their centre and speed.
void reportBeyondFroude(const mvModelOutput::StoredMaxima& maxima, double limit, const char* tag,
                        const std::vector<double>& xg, const std::vector<double>& yg) {
  std::vector<std::uint64_t> fast;
  for (std::uint64_t i = 0; i < maxima.froude.size(); ++i)
    if (maxima.froude[i] > limit) fast.push_back(i);
  if (fast.empty()) return;
  std::sort(fast.begin(), fast.end(), [&](std::uint64_t a, std::uint64_t b) {
    return maxima.froude[a] > maxima.froude[b] || (maxima.froude[a] == maxima.froude[b] && a < b);
  });
  logWarn() << std::to_string(fast.size()) + " cell(s) hold flow above Froude number" << limit
            << std::string("in the stored maps, where the ") + tag +
                   " model does not hold: local inertia drops the convective momentum flux, so a supercritical "
                   "flow breaks into dry and wet pulses and its depths and discharges there are wrong (on a 2 % "
                   "channel at Froude number 2.24, depths from 0 to 5.9 times the normal depth and an outflow of "
                   "0.04 % of the inflow); the shallow-water model (model_hyperb swes) holds there";
  constexpr std::size_t named = 5;
  for (std::size_t k = 0; k < fast.size() && k < named; ++k) {
    const std::uint64_t i = fast[k];
    logEmpt() << "  cell" << static_cast<ULL>(i) << "at (" << mvString::numberToStr(xg[i], 'f', 2)
              << mvString::numberToStr(yg[i], 'f', 2) << "): Froude number" << maxima.froude[i] << ", speed"
              << maxima.speed[i] << "m/s";
  }
}

}  // namespace

void mvFlowModel::setUpStoredMapChecks() {
  if (output.store_flag_kind == mvModelOutput::StoreFlag::none) return;
  // a model without porosity keeps them for the warning of the velocity bounds (the porosity
  // models keep them anyway)
  const bool maxima = texts.froude_validity > 0.0 || cellPorosity() == nullptr;
  if (maxima && !output.stored_maxima.kept()) output.stored_maxima.size(cell_nb, false);
  if (runoff_active) mvRainSlope::setUp(meshView(), output.rain_slope);
}

void mvFlowModel::keepStoredMapChecks() {
  if (!output.rain_slope.active()) return;
  mvRainSlope::keep(meshView(), h, q, r, run.h_min, output.rain_slope);
}

void mvFlowModel::reportStoredMapChecks() const {
  if (texts.froude_validity > 0.0 && output.stored_maxima.kept())
    reportBeyondFroude(output.stored_maxima, texts.froude_validity, texts.tag, cell_xg, cell_yg);
  mvRainSlope::report(meshView(), output.rain_slope, precipitation_station_code, precipitation_time, precipitation_rate,
                      run.t_0, t);
}
