#include "murvSolver/models/common/mvRainSlope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/mvMessage.h"
#include "common/mvString.h"
#include "murvSolver/models/common/mvConstants.h"
#include "murvSolver/models/common/mvSourceSteps.h"

namespace mvRainSlope {

namespace {

using ULL = unsigned long long;

// Below this share of the rain-fed wet area nothing is said: the cells at a divide, where the
// sheet starts from nothing, fail the criterion on any mesh.
constexpr double quiet_share = 0.01;
// A sheet's free surface runs nearly parallel to its bed: at least half as steep.
constexpr double sheet_surface = 0.5;

// The gradient of the cell values `level(c)` through the edges between two wet cells, each at
// the mean of its two cells; an edge to a dry cell or on the boundary adds nothing (it stands at
// the cell's own value).
template <class Level>
void wetGradient(const mvModelViews::Mesh& mesh, const std::vector<char>& wet, Level level, std::vector<double>& gx,
                 std::vector<double>& gy) {
  std::fill(gx.begin(), gx.end(), 0.0);
  std::fill(gy.begin(), gy.end(), 0.0);
  for (std::uint64_t e = 0; e < mesh.edge_int_nb; ++e) {
    const mvIndex l = mesh.edge_int_cell_l[e], r = mesh.edge_int_cell_r[e];
    if (!wet[l] || !wet[r]) continue;
    const double half = 0.5 * (level(r) - level(l)) * mesh.edge_int_length[e];
    // the normal points out of the left cell and into the right one
    gx[l] += half * mesh.edge_int_norm_x[e];
    gy[l] += half * mesh.edge_int_norm_y[e];
    gx[r] += half * mesh.edge_int_norm_x[e];
    gy[r] += half * mesh.edge_int_norm_y[e];
  }
  for (std::uint64_t c = 0; c < mesh.cell_nb; ++c) {
    gx[c] /= mesh.cell_area[c];
    gy[c] /= mesh.cell_area[c];
  }
}

// Whether the series gives rain (a positive rate) somewhere in [from, to].
bool rainsBetween(const std::vector<double>& times, const std::vector<double>& rates, double from, double to) {
  std::vector<double> depths;
  mvSourceSteps::rainDepthsBySign(times, rates, from, to, depths);
  for (double d : depths)
    if (d > 0.0) return true;
  return false;
}

}  // namespace

void setUp(const mvModelViews::Mesh& mesh, Check& check) {
  const std::uint64_t n = mesh.cell_nb;
  check.ratio.assign(n, std::numeric_limits<double>::infinity());
  check.slope.assign(n, 0.0);
  check.length.assign(n, 0.0);
  check.wet.assign(n, 0);
  check.work_wet.assign(n, 0);
  for (std::vector<double>* v :
       {&check.work_bed_x, &check.work_bed_y, &check.work_surface_x, &check.work_surface_y, &check.work_width})
    v->assign(n, 0.0);
}

void keep(const mvModelViews::Mesh& mesh, const std::vector<double>& h, const std::vector<double>& q,
          const std::vector<double>& r, double h_min, Check& check) {
  if (!check.active()) return;
  const std::uint64_t n = mesh.cell_nb;
  const std::vector<double>& zb = mesh.cell_zb;
  std::vector<char>& wet_now = check.work_wet;  // wet in this map
  for (std::uint64_t c = 0; c < n; ++c) wet_now[c] = h[c] > h_min;
  wetGradient(
      mesh, wet_now, [&](mvIndex c) { return zb[c]; }, check.work_bed_x, check.work_bed_y);
  wetGradient(
      mesh, wet_now, [&](mvIndex c) { return zb[c] + h[c]; }, check.work_surface_x, check.work_surface_y);
  // each cell's width across its flow: half its edges' lengths projected across the flow
  std::vector<double>& width = check.work_width;
  std::fill(width.begin(), width.end(), 0.0);
  auto across = [&](mvIndex c, double length, double nx, double ny) {
    const double s = std::hypot(q[c], r[c]);
    if (wet_now[c] && s > 0.0) width[c] += 0.5 * length * std::fabs(nx * q[c] + ny * r[c]) / s;
  };
  for (std::uint64_t e = 0; e < mesh.edge_int_nb; ++e) {
    across(mesh.edge_int_cell_l[e], mesh.edge_int_length[e], mesh.edge_int_norm_x[e], mesh.edge_int_norm_y[e]);
    across(mesh.edge_int_cell_r[e], mesh.edge_int_length[e], mesh.edge_int_norm_x[e], mesh.edge_int_norm_y[e]);
  }
  for (std::uint64_t e = 0; e < mesh.edge_bnd_nb; ++e)
    across(mesh.edge_bnd_cell[e], mesh.edge_bnd_length[e], mesh.edge_bnd_norm_x[e], mesh.edge_bnd_norm_y[e]);
  for (std::uint64_t c = 0; c < n; ++c) {
    if (!wet_now[c]) continue;
    check.wet[c] = 1;
    const double flow = std::hypot(q[c], r[c]);
    // a sheet that friction holds still is carried by the diffusive flux alone: no finite ratio
    if (!(flow > 0.0) || !(width[c] > 0.0)) continue;
    const double dx = q[c] / flow, dy = r[c] / flow;
    const double slope = -(check.work_bed_x[c] * dx + check.work_bed_y[c] * dy);
    const double fall = -(check.work_surface_x[c] * dx + check.work_surface_y[c] * dy);
    // water flowing level or uphill runs down no slope: this map does not judge it (the thin
    // flow near a divide turns so now and then)
    if (!(slope > 0.0)) continue;
    // water whose surface does not follow the bed along its flow (standing or backed up) is no
    // sheet running down it
    if (!(fall >= sheet_surface * slope)) {
      check.ratio[c] = 0.0;
      continue;
    }
    const double length = mesh.cell_area[c] / width[c];
    // S0 L / (2 h Fr)
    const double ratio = slope * length * std::sqrt(mvConstants::g * h[c]) / (2.0 * flow);
    if (ratio < check.ratio[c]) {
      check.ratio[c] = ratio;
      check.slope[c] = slope;
      check.length[c] = length;
    }
  }
}

void report(const mvModelViews::Mesh& mesh, const Check& check, const std::vector<std::uint64_t>& station_code,
            const std::vector<double>& station_times, const std::vector<std::vector<double>>& station_rates,
            double t_from, double t_to) {
  if (!check.active()) return;
  std::vector<char> raining(station_rates.size(), 0);
  for (std::size_t s = 0; s < station_rates.size(); ++s)
    raining[s] = rainsBetween(station_times, station_rates[s], t_from, t_to);
  double rain_area = 0.0, failing_area = 0.0;
  std::vector<std::uint64_t> failing;
  for (std::uint64_t c = 0; c < mesh.cell_nb; ++c) {
    const std::uint64_t code = c < station_code.size() ? station_code[c] : 0;
    if (!check.wet[c] || code < 1 || code > raining.size() || !raining[code - 1]) continue;
    rain_area += mesh.cell_area[c];
    if (!(check.ratio[c] > 1.0 && std::isfinite(check.ratio[c]))) continue;
    failing_area += mesh.cell_area[c];
    failing.push_back(c);
  }
  if (failing.empty() || !(failing_area >= quiet_share * rain_area)) return;
  std::sort(failing.begin(), failing.end(), [&](std::uint64_t a, std::uint64_t b) {
    return check.ratio[a] > check.ratio[b] || (check.ratio[a] == check.ratio[b] && a < b);
  });
  logWarn() << std::to_string(failing.size()) + " cell(s), "
            << mvString::numberToStr(100.0 * failing_area / rain_area, 'g', 3)
            << "% of the rain-fed wet area, are longer along their slope than 2 h Fr / S0 in every stored map "
               "(h and Fr the depth and Froude number of the sheet of rain they carry, S0 the slope): the "
               "first-order flux between cells of a sloping bed then carries more water than the flow, and the rain "
               "drains far too fast (a 100 m plane at 1 % on 2 m cells gives 95 % of its equilibrium outflow after "
               "87 s, not 654 s); cells shorter than the lengths given, or num_scheme muscl_evr (which halves the "
               "error), bring the timing closer";
  constexpr std::size_t named = 5;
  for (std::size_t k = 0; k < failing.size() && k < named; ++k) {
    const std::uint64_t c = failing[k];
    logEmpt() << "  cell" << static_cast<ULL>(c) << "at (" << mvString::numberToStr(mesh.cell_xg[c], 'f', 2)
              << mvString::numberToStr(mesh.cell_yg[c], 'f', 2) << "): length"
              << mvString::numberToStr(check.length[c], 'g', 3) << "m along a slope of"
              << mvString::numberToStr(check.slope[c], 'g', 3) << ", 2 h Fr / S0 at most"
              << mvString::numberToStr(check.length[c] / check.ratio[c], 'g', 3) << "m";
  }
}

}  // namespace mvRainSlope
