// The attractor of a set of maps as cells of a shape's grid, drawn by the renderer's chaos game, and the
// maps refined on it.
#include <nlopt.h>

#include <algorithm>
#include <cmath>

#include "fit/fit.h"
#include "render/chaos.h"

namespace {

constexpr long long PointsPerPixel = 50;
constexpr double MostJudgedSide = 1024;

}  // namespace

int JudgedSide(int width, int height) {
  const double longer = std::max(width, height);
  return static_cast<int>(std::lround(longer * std::min(1.0, MostJudgedSide / longer)));
}

ShapeGrid AttractorGrid(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                        const AttractorFrame& frame, int side) {
  const double longer = std::max(frame.Width, frame.Height);
  const double scale = std::min(1.0, MostJudgedSide / longer);
  const int width = std::max(1, static_cast<int>(std::lround(frame.Width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(frame.Height * scale)));
  // The picture's frame in the world: the longer side spans the unit square, the other centred.
  const double x1 = -(longer - frame.Width) / 2 / longer, y2 = 1 + (longer - frame.Height) / 2 / longer;
  Window view{x1, y2 - frame.Height / longer, x1 + frame.Width / longer, y2};
  ChaosJob job{maps, probabilities, view, width, height, PointsPerPixel * width * height, frame.Seed,
               frame.Threads, false, false};
  std::vector<std::uint32_t> counts;
  RunChaosGame(job, counts);
  std::vector<std::uint8_t> touched(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) touched[i] = counts[i] != 0;
  return PlaceOnUnitSquare(touched, width, height, side);
}

double AttractorOverlap(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                        const AttractorFrame& frame, const ShapeGrid& shape) {
  return IntersectionOverUnion(AttractorGrid(maps, probabilities, frame, shape.Side), shape);
}

namespace {

// Points a pixel when the attractor is drawn for the refinement, on the target picture's pixels or else on
// pixels Fineness to a cell's side: enough
// that a thin branch is drawn whole, few enough for a hundred draws a second.
constexpr long long RefinementPointsPerPixel = 12;
constexpr int Fineness = 2;
constexpr std::uint64_t RefinementSeed = 1;
// First steps of a linear coefficient and of a move, in units of the unit square.
constexpr double LinearStep = 0.03, MoveStep = 0.02;
constexpr double DistanceWeight = 0.05;
// The score of maps that are not contractive: worse than any attractor.
constexpr double Refused = 1e9;

struct AttractorObjective {
  const FitTarget* Target;
  const ShapeGrid* Shape;
  const std::atomic<bool>* Stop;
  std::chrono::steady_clock::time_point Deadline;
  nlopt_opt Optimiser;
  long long Evaluations = 0;
};

std::vector<AffineMap> CoefficientMaps(const double* x, std::size_t count) {
  std::vector<AffineMap> maps(count);
  double total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double* p = x + 6 * i;
    maps[i] = {p[0], p[1], p[2], p[3], p[4], p[5], 0};
    total += maps[i].P = std::max(std::fabs(p[0] * p[3] - p[1] * p[2]), 1e-4);
  }
  for (AffineMap& m : maps) m.P /= total;
  return maps;
}

double AttractorScore(unsigned n, const double* x, double*, void* data) {
  auto& objective = *static_cast<AttractorObjective*>(data);
  if ((objective.Stop && objective.Stop->load(std::memory_order_relaxed)) ||
      std::chrono::steady_clock::now() >= objective.Deadline) {
    nlopt_force_stop(objective.Optimiser);
  }
  ++objective.Evaluations;
  const std::vector<AffineMap> maps = CoefficientMaps(x, n / 6);
  for (const AffineMap& m : maps) {
    if (LargestStretch(m) > MostStretch) return Refused;
  }
  return AttractorError(*objective.Target, *objective.Shape, maps);
}

}  // namespace

ShapeGrid AttractorOnGrid(const std::vector<AffineMap>& maps, int side, int pixels) {
  std::vector<double> probabilities;
  for (const AffineMap& m : maps) probabilities.push_back(m.P);
  // Drawn finer than the grid and placed on it as a target picture is, so that a cell counts as the
  // judge's full picture would count it.
  // As many pixels as the judge's picture has, so that thin lines fall on cells as they do there.
  const int fine = pixels > 0 ? pixels : Fineness * side;
  ChaosJob job{maps, probabilities, Window{0, 0, 1, 1}, fine, fine, RefinementPointsPerPixel * fine * fine, RefinementSeed, 1,
               false, false};
  std::vector<std::uint32_t> counts;
  RunChaosGame(job, counts);
  std::vector<std::uint8_t> touched(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) touched[i] = counts[i] != 0;
  return PlaceOnUnitSquare(touched, fine, fine, side);
}

double AttractorError(const FitTarget& target, const ShapeGrid& shape, const std::vector<AffineMap>& maps) {
  const ShapeGrid drawn = AttractorOnGrid(maps, shape.Side, target.Pixels);
  const int drawnCells = InsideCount(drawn);
  if (drawnCells == 0) return 2;
  const std::vector<float> toDrawn = DistanceToShape(drawn);
  double spill = 0, gap = 0;
  long shapeCells = 0, both = 0, either = 0;
  for (std::size_t i = 0; i < drawn.Inside.size(); ++i) {
    if (drawn.Inside[i]) spill += target.Distance[i];
    if (shape.Inside[i]) gap += toDrawn[i], ++shapeCells;
    both += drawn.Inside[i] && shape.Inside[i], either += drawn.Inside[i] || shape.Inside[i];
  }
  // The cells that differ are what the user sees; the distances, in cells, tell a step which way the
  // differing cells lie when it changes none of them.
  const double distances = (spill / drawnCells + gap / std::max(1L, shapeCells)) * shape.Side;
  return 1 - static_cast<double>(both) / either + DistanceWeight * distances;
}

std::vector<AffineMap> RefineByAttractor(const FitTarget& target, const ShapeGrid& shape, const std::vector<AffineMap>& maps,
                                         int evaluations, const std::atomic<bool>* stop,
                                         std::chrono::steady_clock::time_point deadline) {
  const unsigned n = static_cast<unsigned>(6 * maps.size());
  std::vector<double> x, steps;
  for (const AffineMap& m : maps) {
    x.insert(x.end(), {m.A, m.B, m.C, m.D, m.E, m.F});
    steps.insert(steps.end(), {LinearStep, LinearStep, LinearStep, LinearStep, MoveStep, MoveStep});
  }
  AttractorObjective objective{&target, &shape, stop, deadline, nlopt_create(NLOPT_LN_SBPLX, n)};
  nlopt_set_min_objective(objective.Optimiser, AttractorScore, &objective);
  nlopt_set_initial_step(objective.Optimiser, steps.data());
  nlopt_set_maxeval(objective.Optimiser, evaluations);
  double score = 0;
  const std::vector<double> start = x;
  const double before = AttractorScore(n, x.data(), nullptr, &objective);
  nlopt_result result = nlopt_optimize(objective.Optimiser, x.data(), &score);
  nlopt_destroy(objective.Optimiser);
  // A run cut short still leaves its best point in x; a failure leaves nothing to trust.
  const bool usable = result > 0 || result == NLOPT_FORCED_STOP || result == NLOPT_ROUNDOFF_LIMITED;
  return CoefficientMaps(usable && score < before ? x.data() : start.data(), maps.size());
}

namespace {

// A map whose removal lowers the attractor's IoU on the grid by less than JunkLoss covers nothing of its
// own (the quick draw's own noise is about a few thousandths); one that lowers it by less than WeakLoss,
// such as a near copy of another map that only thickens the attractor, is worth trying elsewhere.
constexpr double JunkLoss = 0.005, WeakLoss = 0.03;
// A map is tried on this many copies of the whole, those that fill the most of what the others leave bare.
constexpr std::size_t GapCopies = 12;
// A junk map's new place is refined for this share of the evaluations before it is judged.
constexpr int MoveShare = 4;
// The fewest bare cells worth a map of their own.
constexpr int SmallestBare = 6;

std::vector<AffineMap> WeighedByArea(std::vector<AffineMap> maps) {
  double total = 0;
  for (AffineMap& m : maps) total += m.P = std::max(std::fabs(m.A * m.D - m.B * m.C), 1e-4);
  for (AffineMap& m : maps) m.P /= total;
  return maps;
}

std::vector<AffineMap> Without(std::vector<AffineMap> maps, int which) {
  maps.erase(maps.begin() + which);
  return WeighedByArea(std::move(maps));
}

double DrawnIoU(const ShapeGrid& shape, const std::vector<AffineMap>& maps) {
  return IntersectionOverUnion(AttractorOnGrid(WeighedByArea(maps), shape.Side), shape);
}

// Whether map i is tiny, or the attractor without it has an IoU within `loss` of `all`, the IoU with it.
bool IsJunk(const ShapeGrid& shape, const std::vector<AffineMap>& maps, int i, double all, double loss) {
  return LargestStretch(maps[i]) < 1.0 / shape.Side || DrawnIoU(shape, Without(maps, i)) > all - loss;
}

// The largest 8-connected piece of the shape's cells that the maps' attractor leaves bare.
std::vector<std::uint8_t> LargestBarePart(const ShapeGrid& shape, const std::vector<AffineMap>& maps) {
  const int n = shape.Side;
  const ShapeGrid drawn = AttractorOnGrid(WeighedByArea(maps), n);
  std::vector<std::uint8_t> bare(shape.Inside.size()), best(shape.Inside.size(), 0);
  for (std::size_t i = 0; i < bare.size(); ++i) bare[i] = shape.Inside[i] && !drawn.Inside[i];
  std::size_t bestSize = 0;
  std::vector<int> piece, todo;
  for (int first = 0; first < n * n; ++first) {
    if (!bare[first]) continue;
    piece.assign(1, first), todo.assign(1, first);
    bare[first] = 0;
    while (!todo.empty()) {
      const int cell = todo.back(), row = cell / n, column = cell % n;
      todo.pop_back();
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int r = row + dr, c = column + dc;
          if (r < 0 || c < 0 || r >= n || c >= n || !bare[r * n + c]) continue;
          bare[r * n + c] = 0;
          piece.push_back(r * n + c), todo.push_back(r * n + c);
        }
      }
    }
    if (piece.size() > bestSize) {
      bestSize = piece.size();
      std::fill(best.begin(), best.end(), 0);
      for (int cell : piece) best[cell] = 1;
    }
  }
  if (static_cast<int>(bestSize) < SmallestBare) std::fill(best.begin(), best.end(), 0);
  return best;
}

}  // namespace

std::vector<int> JunkMaps(const ShapeGrid& shape, const std::vector<AffineMap>& maps) {
  std::vector<int> junk;
  if (maps.size() < 2) return junk;
  const double all = DrawnIoU(shape, maps);
  for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
    if (IsJunk(shape, maps, i, all, JunkLoss)) junk.push_back(i);
  }
  return junk;
}

std::vector<AffineMap> ReworkByAttractor(const FitTarget& target, const ShapeGrid& shape, std::vector<AffineMap> maps,
                                         bool keepCount, const WholeCopies* copies, int evaluations,
                                         const std::atomic<bool>* stop, std::chrono::steady_clock::time_point deadline) {
  auto timeLeft = [&] { return !(stop && stop->load()) && std::chrono::steady_clock::now() < deadline; };
  maps = WeighedByArea(std::move(maps));
  double error = AttractorError(target, shape, maps);
  // Each weak map in turn, last first, is moved onto the largest part the others leave bare or onto a branch,
  // in the way the attractor likes best; a junk map, moved or not, goes when the number of maps is free. A map is judged when its turn comes, since a move before it may have made it the only one of a pair.
  std::vector<AffineMap> branchPlaces;
  bool branchesFound = false;
  for (int i = static_cast<int>(maps.size()) - 1; i >= 0 && maps.size() > 1 && timeLeft(); --i) {
    const double all = DrawnIoU(shape, maps);
    if (!IsJunk(shape, maps, i, all, WeakLoss)) continue;
    const std::vector<AffineMap> others = Without(maps, i);
    if (!branchesFound) branchPlaces = MapsOntoBranches(shape, target), branchesFound = true;
    std::vector<AffineMap> places = MapsOntoPart(target, LargestBarePart(shape, others));
    places.insert(places.end(), branchPlaces.begin(), branchPlaces.end());
    // The best place is refined a little before it is judged: a map just moved seldom fits its place at once.
    std::vector<AffineMap> trial = maps, placed;
    double placedError = 0;
    for (const AffineMap& m : places) {
      trial[i] = m;
      const std::vector<AffineMap> weighed = WeighedByArea(trial);
      const double score = AttractorError(target, shape, weighed);
      if (placed.empty() || score < placedError) placedError = score, placed = weighed;
    }
    bool moved = false;
    if (!placed.empty()) {
      placed = RefineByAttractor(target, shape, placed, evaluations / MoveShare, stop, deadline);
      const double score = AttractorError(target, shape, placed);
      if (score < error) error = score, maps = placed, moved = true;
    }
    if (!keepCount && IsJunk(shape, maps, i, moved ? DrawnIoU(shape, maps) : all, JunkLoss)) {
      maps = Without(maps, i);
      error = AttractorError(target, shape, maps);
    }
  }
  // Each map in turn put in the place of the copies of the whole that fill the most of what the others leave
  // bare, kept when the attractor gets better: a map stuck beside its place, such as a leaflet too large and
  // off its stem, reaches it at once.
  for (std::size_t i = 0; copies && i < maps.size() && timeLeft(); ++i) {
    std::vector<AffineMap> trial = maps;
    for (const AffineMap& m : CopiesFillingGaps(target, *copies, Without(maps, static_cast<int>(i)), GapCopies)) {
      if (!timeLeft()) break;
      trial[i] = m;
      const std::vector<AffineMap> weighed = WeighedByArea(trial);
      const double score = AttractorError(target, shape, weighed);
      if (score < error) error = score, maps = weighed;
    }
  }
  // Each map turned inside its own place, kept when the attractor gets better.
  for (std::size_t i = 0; i < maps.size() && timeLeft(); ++i) {
    std::vector<AffineMap> trial = maps;
    for (const AffineMap& m : TurnedMaps(target, maps[i])) {
      trial[i] = m;
      const std::vector<AffineMap> weighed = WeighedByArea(trial);
      const double score = AttractorError(target, shape, weighed);
      if (score < error) error = score, maps = weighed;
    }
  }
  return RefineByAttractor(target, shape, maps, evaluations, stop, deadline);
}
