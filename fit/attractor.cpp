// The attractor of a set of maps as cells of a shape's grid, drawn by the renderer's chaos game.
#include <algorithm>
#include <cmath>

#include "fit/fit.h"
#include "render/chaos.h"

namespace {

constexpr long long PointsPerPixel = 50;
constexpr double MostJudgedSide = 1024;

}  // namespace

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
