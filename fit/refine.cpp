// Refinement of all maps together by NLopt's BOBYQA, in slices, over contractive parameters.
#include <nlopt.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "fit/fit.h"

namespace {

constexpr int PerMap = 6;
constexpr double Pi = 3.14159265358979323846;
// First step sizes of a turn, a stretch and a move (units of the unit square).
constexpr double TurnStep = 0.3, StretchStep = 0.08, MoveStep = 0.06;
// Below this share of the first steps a slice moves the maps by less than a fraction of a cell.
constexpr double SmallestStep = 1.0 / 64;
// A slice that lowers the score by less than this share gained nothing.
constexpr double Gain = 1e-4;
// A score below this (a hundredth of a cell, squared) is a perfect cover: nothing is left to gain.
double PerfectScore(const FitTarget& target) { return 1e-4 / (double(target.Side) * target.Side); }
// Where a map may carry the shape's centroid.
constexpr double Reach = 0.25;

// A map's parameters: the linear part R(turn) diag(stretch1, stretch2) R(turn2), and the image of the
// shape's centroid. The stretches' bounds keep the map contractive whatever the optimiser tries.
AffineMap MapOf(const double* p, const FitTarget& target) {
  double c1 = std::cos(p[0]), s1 = std::sin(p[0]), c2 = std::cos(p[3]), s2 = std::sin(p[3]);
  // [c1 -s1; s1 c1] diag(p1, p2) [c2 -s2; s2 c2]
  double a = c1 * p[1] * c2 - s1 * p[2] * s2, b = -c1 * p[1] * s2 - s1 * p[2] * c2;
  double c = s1 * p[1] * c2 + c1 * p[2] * s2, d = -s1 * p[1] * s2 + c1 * p[2] * c2;
  return {a, b, c, d, p[4] - a * target.CentreX - b * target.CentreY, p[5] - c * target.CentreX - d * target.CentreY, 0};
}

void ParametersOf(const AffineMap& m, const FitTarget& target, double* p) {
  Eigen::Matrix2d linear;
  linear << m.A, m.B, m.C, m.D;
  Eigen::JacobiSVD<Eigen::Matrix2d> svd(linear, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix2d u = svd.matrixU(), v = svd.matrixV();
  double first = svd.singularValues()(0), second = svd.singularValues()(1);
  // Reflections go into the second stretch's sign, so both factors are turns.
  if (u.determinant() < 0) u.col(1) *= -1, second = -second;
  if (v.determinant() < 0) v.col(1) *= -1, second = -second;
  p[0] = std::atan2(u(1, 0), u(0, 0));
  p[1] = std::min(first, MostStretch);
  p[2] = std::clamp(second, -MostStretch, MostStretch);
  p[3] = -std::atan2(v(1, 0), v(0, 0));
  p[4] = std::clamp(m.A * target.CentreX + m.B * target.CentreY + m.E, -Reach, 1 + Reach);
  p[5] = std::clamp(m.C * target.CentreX + m.D * target.CentreY + m.F, -Reach, 1 + Reach);
}

std::vector<AffineMap> MapsOf(const std::vector<double>& parameters, const FitTarget& target) {
  std::vector<AffineMap> maps(parameters.size() / PerMap);
  double total = 0;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    maps[i] = MapOf(&parameters[i * PerMap], target);
    total += maps[i].P = std::max(std::fabs(maps[i].A * maps[i].D - maps[i].B * maps[i].C), 1e-4);
  }
  for (AffineMap& m : maps) m.P /= total;
  return maps;
}

struct Objective {
  Refinement* Owner;
  nlopt_opt Optimiser;
  std::vector<AffineMap> Maps;
};

double Score(unsigned, const double* x, double*, void* data) {
  auto& objective = *static_cast<Objective*>(data);
  Refinement& r = *objective.Owner;
  if (r.Stop && r.Stop->load(std::memory_order_relaxed)) nlopt_force_stop(objective.Optimiser);
  ++r.Evaluations;
  for (std::size_t i = 0; i < objective.Maps.size(); ++i) objective.Maps[i] = MapOf(x + i * PerMap, *r.Target);
  return CollageScore(*r.Target, objective.Maps);
}

}  // namespace

Refinement StartRefinement(const FitTarget& target, const std::vector<AffineMap>& maps) {
  Refinement r;
  r.Target = &target;
  const std::size_t n = maps.size() * PerMap;
  r.Best.resize(n), r.Lower.resize(n), r.Upper.resize(n);
  for (std::size_t i = 0; i < maps.size(); ++i) {
    double* p = &r.Best[i * PerMap];
    ParametersOf(maps[i], target, p);
    const double lower[PerMap] = {p[0] - 2 * Pi, -MostStretch, -MostStretch, p[3] - 2 * Pi, -Reach, -Reach};
    const double upper[PerMap] = {p[0] + 2 * Pi, MostStretch, MostStretch, p[3] + 2 * Pi, 1 + Reach, 1 + Reach};
    std::copy_n(lower, PerMap, &r.Lower[i * PerMap]);
    std::copy_n(upper, PerMap, &r.Upper[i * PerMap]);
  }
  r.BestScore = CollageScore(target, MapsOf(r.Best, target));
  return r;
}

bool RefineSlice(Refinement& r, int evaluations) {
  r.Finished = r.Finished || r.BestScore < PerfectScore(*r.Target);
  if (r.Finished) return false;
  const unsigned n = static_cast<unsigned>(r.Best.size());
  Objective objective{&r, nlopt_create(NLOPT_LN_BOBYQA, n), std::vector<AffineMap>(n / PerMap)};
  nlopt_opt optimiser = objective.Optimiser;
  std::vector<double> steps(n);
  for (unsigned i = 0; i < n; ++i) {
    int k = i % PerMap;
    steps[i] = r.Step * (k == 0 || k == 3 ? TurnStep : k < 3 ? StretchStep : MoveStep);
  }
  nlopt_set_lower_bounds(optimiser, r.Lower.data());
  nlopt_set_upper_bounds(optimiser, r.Upper.data());
  nlopt_set_min_objective(optimiser, Score, &objective);
  nlopt_set_initial_step(optimiser, steps.data());
  nlopt_set_maxeval(optimiser, evaluations);
  nlopt_set_ftol_rel(optimiser, 1e-7);
  std::vector<double> x = r.Best;
  double score = r.BestScore;
  nlopt_result result = nlopt_optimize(optimiser, x.data(), &score);
  nlopt_destroy(optimiser);
  if (result > 0 || result == NLOPT_FORCED_STOP) {
    if (score < r.BestScore * (1 - Gain)) {
      r.Best = x, r.BestScore = score;
      return true;
    }
    if (score < r.BestScore) r.Best = x, r.BestScore = score;
  }
  r.Step /= 2;
  r.Finished = r.Step < SmallestStep;
  return !r.Finished;
}

std::vector<AffineMap> RefinedMaps(const Refinement& r) { return MapsOf(r.Best, *r.Target); }
