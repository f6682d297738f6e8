// A shape from a picture's pixels (Otsu's threshold), placed on the unit square's grid; grids compared; the distance transform.
#include "fit/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Samples a cell takes in each direction when it is placed.
constexpr int CellSamples = 4;

// The squared distance to the nearest zero along one line, by the lower envelope of parabolas
// (Felzenszwalb and Huttenlocher): f holds 0 at the shape and "far" elsewhere, and receives the result.
void DistanceAlongLine(std::vector<double>& f, std::vector<int>& apex, std::vector<double>& boundary) {
  const int n = static_cast<int>(f.size());
  const double infinity = std::numeric_limits<double>::infinity();
  std::vector<double> result(n);
  int k = 0;
  apex[0] = 0;
  boundary[0] = -infinity, boundary[1] = infinity;
  for (int q = 1; q < n; ++q) {
    // Where the parabola from q overtakes the rightmost one of the envelope; those it hides are dropped.
    auto crossing = [&](int p) { return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p); };
    double s = crossing(apex[k]);
    while (s <= boundary[k]) s = crossing(apex[--k]);
    ++k;
    apex[k] = q;
    boundary[k] = s, boundary[k + 1] = infinity;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (boundary[k + 1] < q) ++k;
    double d = q - apex[k];
    result[q] = d * d + f[apex[k]];
  }
  f.swap(result);
}

// The level that best splits the histogram in two by the variance between the classes: the shape is
// the levels below it.
int OtsuThreshold(const std::vector<long>& histogram) {
  double total = 0, sum = 0;
  for (int level = 0; level < 256; ++level) total += histogram[level], sum += double(level) * histogram[level];
  double below = 0, belowSum = 0, best = -1;
  int threshold = 0;
  for (int level = 0; level < 256; ++level) {
    below += histogram[level], belowSum += double(level) * histogram[level];
    double above = total - below;
    if (below == 0 || above == 0) continue;
    double difference = belowSum / below - (sum - belowSum) / above;
    double between = below * above * difference * difference;
    if (between > best) best = between, threshold = level + 1;
  }
  // One grey level alone: a dark picture is all ink, a light one all paper.
  if (best < 0) {
    int level = 0;
    while (level < 255 && histogram[level] == 0) ++level;
    threshold = level < 128 ? level + 1 : level;
  }
  return threshold;
}

}  // namespace

std::vector<std::uint8_t> ShapeMask(const std::uint8_t* greyAlpha, int width, int height, bool transparency,
                                    const TargetSettings& settings, int& threshold) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> inside(count, 0);
  threshold = -1;
  if (transparency) {
    // A threshold given as well takes, of the opaque pixels, those darker than it.
    const int darker = settings.Threshold >= 0 ? settings.Threshold : 256;
    for (std::size_t i = 0; i < count; ++i) {
      inside[i] = (greyAlpha[2 * i + 1] >= 128 && greyAlpha[2 * i] < darker) != settings.Invert;
    }
    threshold = settings.Threshold;
    return inside;
  }
  std::vector<long> histogram(256, 0);
  for (std::size_t i = 0; i < count; ++i) ++histogram[greyAlpha[2 * i]];
  threshold = settings.Threshold >= 0 ? settings.Threshold : OtsuThreshold(histogram);
  for (std::size_t i = 0; i < count; ++i) inside[i] = (greyAlpha[2 * i] < threshold) != settings.Invert;
  return inside;
}

ShapeGrid PlaceOnUnitSquare(const std::vector<std::uint8_t>& mask, int width, int height, int side) {
  ShapeGrid grid{side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side, 0)};
  const double longer = std::max(width, height);
  // Picture pixels from the unit square's left and top edges to the picture's.
  const double left = (longer - width) / 2, top = (longer - height) / 2;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      int inside = 0;
      for (int j = 0; j < CellSamples; ++j) {
        for (int i = 0; i < CellSamples; ++i) {
          double x = (column + (i + 0.5) / CellSamples) / side * longer - left;
          double y = (row + (j + 0.5) / CellSamples) / side * longer - top;
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          inside += mask[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] != 0;
        }
      }
      grid.Inside[static_cast<std::size_t>(row) * side + column] = 2 * inside >= CellSamples * CellSamples;
    }
  }
  return grid;
}

double IntersectionOverUnion(const ShapeGrid& a, const ShapeGrid& b) {
  long both = 0, either = 0;
  for (std::size_t i = 0; i < a.Inside.size(); ++i) {
    both += a.Inside[i] && b.Inside[i];
    either += a.Inside[i] || b.Inside[i];
  }
  return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

int InsideCount(const ShapeGrid& grid) {
  return static_cast<int>(std::count(grid.Inside.begin(), grid.Inside.end(), 1));
}

std::vector<float> DistanceToShape(const ShapeGrid& grid) {
  const int n = grid.Side;
  // Farther than any two cells can be, yet finite so that the parabolas can be compared.
  const double far = 4.0 * n * n;
  std::vector<double> squared(static_cast<std::size_t>(n) * n), line(n), boundary(n + 1);
  std::vector<int> apex(n);
  for (std::size_t i = 0; i < squared.size(); ++i) squared[i] = grid.Inside[i] ? 0 : far;
  for (int row = 0; row < n; ++row) {
    std::copy_n(&squared[static_cast<std::size_t>(row) * n], n, line.begin());
    DistanceAlongLine(line, apex, boundary);
    std::copy_n(line.begin(), n, &squared[static_cast<std::size_t>(row) * n]);
  }
  for (int column = 0; column < n; ++column) {
    for (int row = 0; row < n; ++row) line[row] = squared[static_cast<std::size_t>(row) * n + column];
    DistanceAlongLine(line, apex, boundary);
    for (int row = 0; row < n; ++row) squared[static_cast<std::size_t>(row) * n + column] = line[row];
  }
  std::vector<float> distance(squared.size());
  for (std::size_t i = 0; i < squared.size(); ++i) distance[i] = static_cast<float>(std::sqrt(squared[i]) / n);
  return distance;
}
