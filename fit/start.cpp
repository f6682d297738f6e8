// A first cover: the shape's cells split by k-means, each part the image of the whole shape by an ellipse map or an even shrink.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

#include <pcg_random.hpp>

#include "fit/fit.h"

namespace {

constexpr int LloydRounds = 30;

struct Point {
  double X, Y;
};

double Uniform(pcg32& random) { return random() / 4294967296.0; }

// k-means++ seeding, then Lloyd's rounds; the part of every point.
std::vector<int> SplitIntoParts(const std::vector<Point>& points, int count, pcg32& random) {
  std::vector<Point> centres{points[static_cast<std::size_t>(Uniform(random) * points.size())]};
  std::vector<double> nearest(points.size(), std::numeric_limits<double>::infinity());
  auto squared = [](const Point& a, const Point& b) { return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y); };
  while (static_cast<int>(centres.size()) < count) {
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) total += nearest[i] = std::min(nearest[i], squared(points[i], centres.back()));
    double pick = Uniform(random) * total;
    std::size_t chosen = 0;
    while (chosen + 1 < points.size() && (pick -= nearest[chosen]) > 0) ++chosen;
    centres.push_back(points[chosen]);
  }
  std::vector<int> part(points.size(), 0);
  for (int round = 0; round < LloydRounds; ++round) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      double best = std::numeric_limits<double>::infinity();
      for (int k = 0; k < count; ++k) {
        double d = squared(points[i], centres[k]);
        if (d < best) best = d, part[i] = k;
      }
    }
    std::vector<Point> sums(count, {0, 0});
    std::vector<int> sizes(count, 0);
    for (std::size_t i = 0; i < points.size(); ++i) sums[part[i]].X += points[i].X, sums[part[i]].Y += points[i].Y, ++sizes[part[i]];
    for (int k = 0; k < count; ++k) {
      if (sizes[k] > 0) centres[k] = {sums[k].X / sizes[k], sums[k].Y / sizes[k]};
    }
  }
  return part;
}

// Square root of a second-moment matrix and its inverse, through its axes.
struct Ellipse {
  Eigen::Matrix2d Axes;   // columns: the principal directions
  Eigen::Vector2d Radii;  // square roots of the moments along them
  Eigen::Vector2d Centre;
};

Ellipse EllipseOf(double xx, double xy, double yy, double cx, double cy, double floor) {
  Eigen::Matrix2d moments;
  moments << xx, xy, xy, yy;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(moments);
  Eigen::Vector2d radii = solver.eigenvalues().cwiseMax(floor).cwiseSqrt();
  return {solver.eigenvectors(), radii, {cx, cy}};
}

// The map that carries the whole ellipse onto the part's, each axis turned by the orientation's signs,
// its stretch cut to MostStretch about the part's centre.
AffineMap EllipseMap(const Ellipse& whole, const Ellipse& part, int orientation) {
  Eigen::Vector2d signs(orientation & 1 ? -1 : 1, orientation & 2 ? -1 : 1);
  Eigen::Matrix2d linear = part.Axes * part.Radii.cwiseProduct(signs).asDiagonal() *
                           whole.Radii.cwiseInverse().asDiagonal() * whole.Axes.transpose();
  AffineMap m{linear(0, 0), linear(0, 1), linear(1, 0), linear(1, 1), 0, 0, 0};
  double cut = std::min(1.0, MostStretch / LargestStretch(m));
  m.A *= cut, m.B *= cut, m.C *= cut, m.D *= cut;
  m.E = part.Centre.x() - m.A * whole.Centre.x() - m.B * whole.Centre.y();
  m.F = part.Centre.y() - m.C * whole.Centre.x() - m.D * whole.Centre.y();
  return m;
}

// The map that shrinks the whole shape evenly to the part's area, turned by a quarter turn times
// `orientation` % 4 and mirrored when orientation >= 4, carrying the centroid onto the part's.
AffineMap SimilarMap(const Ellipse& whole, const Ellipse& part, double share, int orientation) {
  const double scale = std::min(std::sqrt(share), MostStretch);
  const double c = std::round(std::cos(orientation * 1.5707963267948966)), s = std::round(std::sin(orientation * 1.5707963267948966));
  const double mirror = orientation >= 4 ? -1 : 1;
  AffineMap m{scale * c, -scale * s * mirror, scale * s, scale * c * mirror, 0, 0, 0};
  m.E = part.Centre.x() - m.A * whole.Centre.x() - m.B * whole.Centre.y();
  m.F = part.Centre.y() - m.C * whole.Centre.x() - m.D * whole.Centre.y();
  return m;
}

// The first covers each part may take: the ellipse map in four orientations, the even shrink in eight.
constexpr int Orientations = 12;

AffineMap CandidateMap(const Ellipse& whole, const Ellipse& part, double share, int orientation) {
  return orientation < 4 ? EllipseMap(whole, part, orientation) : SimilarMap(whole, part, share, orientation - 4);
}

}  // namespace

std::vector<AffineMap> StartingMaps(const ShapeGrid& shape, const FitTarget& target, int count, std::uint64_t seed) {
  const int n = shape.Side;
  std::vector<Point> points;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      if (shape.Inside[static_cast<std::size_t>(row) * n + column]) points.push_back({(column + 0.5) / n, 1 - (row + 0.5) / n});
    }
  }
  pcg32 random(seed);
  std::vector<int> part = SplitIntoParts(points, count, random);
  const double cell = 1.0 / (12.0 * n * n);
  Ellipse whole = EllipseOf(target.Covariance[0], target.Covariance[1], target.Covariance[2], target.CentreX,
                            target.CentreY, cell);
  std::vector<Ellipse> parts;
  std::vector<double> shares;
  for (int k = 0; k < count; ++k) {
    double size = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (part[i] != k) continue;
      const Point& p = points[i];
      size += 1, sx += p.X, sy += p.Y, sxx += p.X * p.X, sxy += p.X * p.Y, syy += p.Y * p.Y;
    }
    shares.push_back(size / points.size());
    if (size == 0) size = 1, sx = target.CentreX, sy = target.CentreY;
    double cx = sx / size, cy = sy / size;
    parts.push_back(EllipseOf(sxx / size - cx * cx + cell, sxy / size - cx * cy, syy / size - cy * cy + cell, cx, cy, cell));
  }
  // Each map's orientation chosen in turn with the others held, twice over.
  std::vector<AffineMap> maps;
  for (const Ellipse& e : parts) maps.push_back(EllipseMap(whole, e, 0));
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < count; ++k) {
      AffineMap best = maps[k];
      double bestScore = CollageScore(target, maps);
      for (int orientation = 0; orientation < Orientations; ++orientation) {
        maps[k] = CandidateMap(whole, parts[k], shares[k], orientation);
        double score = CollageScore(target, maps);
        if (score < bestScore) bestScore = score, best = maps[k];
      }
      maps[k] = best;
    }
  }
  double total = 0;
  for (AffineMap& m : maps) total += m.P = std::max(std::fabs(m.A * m.D - m.B * m.C), 1e-4);
  for (AffineMap& m : maps) m.P /= total;
  return maps;
}
