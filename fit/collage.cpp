// The collage's score: the shape's distance field read at the maps' images and preimages of its samples.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fit/fit.h"

namespace {

// Enough samples for a smooth score, few enough for thousands of scores a second.
constexpr int MostSamples = 1500;
// A gap in the cover grows into a hole in the attractor: it weighs more than a copy that reaches out.
constexpr double GapWeight = 8;
// Below this a map squeezes the plane flat and has no preimage worth reading.
constexpr double FlatDeterminant = 1e-10;

// The distance from (x, y) to the shape: bilinear inside the grid, plus the way back to it from beyond.
inline double DistanceAt(const FitTarget& target, double x, double y) {
  const int n = target.Side;
  double u = x * n - 0.5, v = (1 - y) * n - 0.5;
  double beyond = 0;
  if (!(u >= 0 && v >= 0 && u <= n - 1 && v <= n - 1)) {
    double cu = std::clamp(u, 0.0, n - 1.0), cv = std::clamp(v, 0.0, n - 1.0);
    beyond = std::sqrt((u - cu) * (u - cu) + (v - cv) * (v - cv)) / n;
    u = cu, v = cv;
  }
  int i = std::min(static_cast<int>(u), n - 2), j = std::min(static_cast<int>(v), n - 2);
  double fu = u - i, fv = v - j;
  const float* row = &target.Distance[static_cast<std::size_t>(j) * n + i];
  double top = row[0] + fu * (row[1] - row[0]);
  double bottom = row[n] + fu * (row[n + 1] - row[n]);
  return top + fv * (bottom - top) + beyond;
}

// The distance from the sample to the nearest copy of the shape, over all maps but `skip` (-1: none).
double GapAt(const FitTarget& target, const std::vector<AffineMap>& maps, const SamplePoint& s, int skip) {
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const AffineMap& m = maps[i];
    double det = m.A * m.D - m.B * m.C;
    if (static_cast<int>(i) == skip || std::fabs(det) < FlatDeterminant) continue;
    // The sample's preimage: its distance to the shape, shrunk by the map, is about its distance to the copy.
    double x = s.X - m.E, y = s.Y - m.F;
    double px = (m.D * x - m.B * y) / det, py = (m.A * y - m.C * x) / det;
    nearest = std::min(nearest, DistanceAt(target, px, py) * std::sqrt(std::fabs(det)));
  }
  return std::isfinite(nearest) ? nearest : 1.0;
}

}  // namespace

FitTarget PrepareTarget(const ShapeGrid& shape) {
  FitTarget target;
  const int n = shape.Side;
  target.Side = n;
  target.Distance = DistanceToShape(shape);
  const int count = InsideCount(shape);
  const int stride = (count + MostSamples - 1) / MostSamples;
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  int seen = 0;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      if (!shape.Inside[static_cast<std::size_t>(row) * n + column]) continue;
      double x = (column + 0.5) / n, y = 1 - (row + 0.5) / n;
      if (seen++ % stride == 0) target.Samples.push_back({static_cast<float>(x), static_cast<float>(y)});
      sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
    }
  }
  target.CentreX = sx / count, target.CentreY = sy / count;
  // A cell is a small square, not a point: its own spread added.
  const double cell = 1.0 / (12.0 * n * n);
  target.Covariance[0] = sxx / count - target.CentreX * target.CentreX + cell;
  target.Covariance[1] = sxy / count - target.CentreX * target.CentreY;
  target.Covariance[2] = syy / count - target.CentreY * target.CentreY + cell;
  return target;
}

double CollageScore(const FitTarget& target, const std::vector<AffineMap>& maps) {
  double spill = 0, gap = 0;
  for (const SamplePoint& s : target.Samples) {
    for (const AffineMap& m : maps) {
      double d = DistanceAt(target, m.A * s.X + m.B * s.Y + m.E, m.C * s.X + m.D * s.Y + m.F);
      spill += d * d;
    }
    double nearest = GapAt(target, maps, s, -1);
    gap += nearest * nearest;
  }
  return (spill + GapWeight * gap) / static_cast<double>(target.Samples.size());
}

std::vector<AffineMap> MovedToLargestGap(const FitTarget& target, std::vector<AffineMap> maps, int which) {
  const SamplePoint* farthest = &target.Samples.front();
  double largest = -1;
  for (const SamplePoint& s : target.Samples) {
    double gap = GapAt(target, maps, s, which);
    if (gap > largest) largest = gap, farthest = &s;
  }
  AffineMap& m = maps[which];
  m.E = farthest->X - m.A * target.CentreX - m.B * target.CentreY;
  m.F = farthest->Y - m.C * target.CentreX - m.D * target.CentreY;
  return maps;
}

Coverage CollageCoverage(const ShapeGrid& shape, const std::vector<AffineMap>& maps) {
  const int n = shape.Side;
  long inside = 0, covered = 0, copies = 0, spilled = 0;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      double x = (column + 0.5) / n, y = 1 - (row + 0.5) / n;
      bool copy = false;
      for (const AffineMap& m : maps) {
        double det = m.A * m.D - m.B * m.C;
        if (std::fabs(det) < FlatDeterminant) continue;
        double dx = x - m.E, dy = y - m.F;
        double px = (m.D * dx - m.B * dy) / det, py = (m.A * dy - m.C * dx) / det;
        int pc = static_cast<int>(std::floor(px * n)), pr = static_cast<int>(std::floor((1 - py) * n));
        if (pc >= 0 && pr >= 0 && pc < n && pr < n && shape.Inside[static_cast<std::size_t>(pr) * n + pc]) {
          copy = true;
          break;
        }
      }
      bool in = shape.Inside[static_cast<std::size_t>(row) * n + column];
      inside += in, covered += in && copy, copies += copy, spilled += copy && !in;
    }
  }
  return {inside ? static_cast<double>(covered) / inside : 0, copies ? static_cast<double>(spilled) / copies : 0};
}

