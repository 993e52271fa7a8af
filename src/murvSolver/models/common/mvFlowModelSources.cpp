// The source steps and the momentum diffusion of the time loop, shared by the flow models: the
// station series are sampled at the middle of the step, and the per-cell work is done by the
// kernels of mvSourceSteps and mvMomentumDiffusion.

#include "common/mvMessage.h"
#include "murvSolver/models/common/mvFlowModel.h"
#include "murvSolver/models/common/mvMomentumDiffusion.h"

void mvFlowModel::parabComputeExplicit() {
  // a porosity model weights the coefficients, the bound and the updates by its cell porosity
  mvMomentumDiffusion::edgeCoefficients(edge_int_nb, edge_int_cell_l, edge_int_cell_r, h,
                                        momentum_diffusion_coefficient, cellPorosity(), work_parab_coefficient);
  parabComputeScalarExplicit(work_parab_coefficient, h, q);
  parabComputeScalarExplicit(work_parab_coefficient, h, r);
}

void mvFlowModel::parabComputeScalarExplicit(const std::vector<double>& coefficient, const std::vector<double>& depth,
                                             std::vector<double>& field) {
  mvMomentumDiffusion::diffuseScalar(edge_int_nb, edge_int_cell_l, edge_int_cell_r, cell_area, cellPorosity(),
                                     edge_int_parab_factor, coefficient, depth, dt, run.t_max - run.t_0, field,
                                     work_parab_flux);
}

void mvFlowModel::sourceFriction(mvSourceSteps::FrictionLaw law, const double& step) {
  if (law == mvSourceSteps::FrictionLaw::unknown) {
    logError() << "Friction model unknown : " << run.model_friction;
    logFatal(texts.friction);
  }
  mvSourceSteps::friction(law, cell_nb, run.h_min, step, friction_coeff_1, friction_coeff_2, friction_cos_alpha,
                          friction_sin_alpha, *conserved, q, r);
}

void mvFlowModel::sourceSingularHeadLoss(const double& step) {
  mvSourceSteps::singularHeadLoss(cell_nb, run.h_min, step, singular_head_loss_h_threshold, singular_head_loss_coeff_1,
                                  singular_head_loss_coeff_2, singular_head_loss_alpha, *conserved, q, r);
}

void mvFlowModel::sampleStationRain() {
  const std::uint64_t stations = precipitation_rate.size();
  work_rain.resize(stations);
  const double t_mid = t + 0.5 * dt;
  for (std::uint64_t k = 0; k < stations; ++k)
    work_rain[k] = interpolateTimeSeries(precipitation_time, precipitation_rate[k], t_mid);
}

void mvFlowModel::sourceRunoff() {
  sampleStationRain();
  if (runoff_kind == mvSourceSteps::RunoffKind::scs) {
    mvSourceSteps::scsRunoff(cell_nb, work_rain, precipitation_station_code, dt, scs_I_a, scs_S, scs_abstraction,
                             scs_retention, h, q, r);
  } else {
    mvSourceSteps::rain(runoff_kind, cell_nb, work_rain, precipitation_station_code, dt, runoff_param, h, q, r);
  }
}

void mvFlowModel::sourceInfiltration() {
  mvSourceSteps::infiltration(infiltration_kind, cell_nb, infiltration_param, dt, h, q, r);
}

void mvFlowModel::sourceWind() {
  sampleStationWind();
  sourceWindSmithBanke(work_wind_x, work_wind_y);
}

void mvFlowModel::sampleStationWind() {
  const std::uint64_t stations = wind_velocity_x.size();
  work_wind_x.resize(stations);
  work_wind_y.resize(stations);
  const double t_mid = t + 0.5 * dt;
  for (std::uint64_t k = 0; k < stations; ++k) {
    work_wind_x[k] = interpolateTimeSeries(wind_time, wind_velocity_x[k], t_mid);
    work_wind_y[k] = interpolateTimeSeries(wind_time, wind_velocity_y[k], t_mid);
  }
  if (wind_kind == mvSourceSteps::WindKind::smithBanke) return;
  logError() << "Wind model unknown : " << run.model_wind;
  logFatal(texts.wind);
}

void mvFlowModel::sourceWindSmithBanke(const std::vector<double>& wind_x, const std::vector<double>& wind_y) {
  mvSourceSteps::windSmithBanke(cell_nb, run.h_min, dt, wind_station_code, wind_x, wind_y, h, q, r);
}
