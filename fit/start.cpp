// First covers: the shape's cells split by k-means, each part the image of the whole shape by an ellipse map or
// an even shrink; or the branches of its skeleton, each the image of the whole.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

namespace {

// A skeleton piece shorter than this many cells is a spur of the thinning, not a branch.
constexpr int ShortestBranch = 4;

std::size_t CellOf(int n, int row, int column) { return static_cast<std::size_t>(row) * n + column; }

// Zhang and Suen's thinning: the shape peeled a layer at a time, from two sides in turn, down to lines one
// cell wide that keep its connections.
std::vector<std::uint8_t> Thinned(const ShapeGrid& shape) {
  const int n = shape.Side;
  std::vector<std::uint8_t> cells = shape.Inside;
  auto at = [&](int row, int column) { return row >= 0 && column >= 0 && row < n && column < n && cells[CellOf(n, row, column)]; };
  for (bool changed = true; changed;) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::size_t> peeled;
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
          if (!cells[CellOf(n, r, c)]) continue;
          // The neighbours clockwise from the one above.
          const bool p[8] = {at(r - 1, c), at(r - 1, c + 1), at(r, c + 1), at(r + 1, c + 1),
                             at(r + 1, c), at(r + 1, c - 1), at(r, c - 1), at(r - 1, c - 1)};
          int count = 0, rises = 0;
          for (int i = 0; i < 8; ++i) count += p[i], rises += !p[i] && p[(i + 1) % 8];
          const bool side = pass == 0 ? !(p[0] && p[2] && p[4]) && !(p[2] && p[4] && p[6])
                                      : !(p[0] && p[2] && p[6]) && !(p[0] && p[4] && p[6]);
          if (count >= 2 && count <= 6 && rises == 1 && side) peeled.push_back(CellOf(n, r, c));
        }
      }
      for (std::size_t i : peeled) cells[i] = 0;
      changed = changed || !peeled.empty();
    }
  }
  return cells;
}

// A branch of the skeleton as an ellipse: along it the spread of its cells, across it the shape's width
// there.
struct Branch {
  Ellipse Shape;
  double Weight;  // its length times its width: how much of the shape it carries
};

// The skeleton cut at its forks into branches.
std::vector<Branch> Branches(const ShapeGrid& shape) {
  const int n = shape.Side;
  std::vector<std::uint8_t> skeleton = Thinned(shape);
  auto on = [&](int row, int column) { return row >= 0 && column >= 0 && row < n && column < n && skeleton[CellOf(n, row, column)]; };
  // Inside a cell, its distance to the nearest cell outside: half the shape's width there.
  ShapeGrid outside{n, shape.Inside};
  for (std::uint8_t& cell : outside.Inside) cell = !cell;
  const std::vector<float> toOutside = DistanceToShape(outside);
  std::vector<std::uint8_t> fork(skeleton.size(), 0);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      int neighbours = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) neighbours += (dr || dc) && on(r + dr, c + dc);
      fork[CellOf(n, r, c)] = on(r, c) && neighbours >= 3;
    }
  }
  std::vector<Branch> branches;
  std::vector<std::uint8_t> seen(skeleton.size(), 0);
  const double cell = 1.0 / (12.0 * n * n);
  for (int r0 = 0; r0 < n; ++r0) {
    for (int c0 = 0; c0 < n; ++c0) {
      const std::size_t first = CellOf(n, r0, c0);
      if (!skeleton[first] || fork[first] || seen[first]) continue;
      // The piece between forks, by a flood over the skeleton's cells.
      std::vector<std::pair<int, int>> piece{{r0, c0}}, todo{{r0, c0}};
      seen[first] = 1;
      while (!todo.empty()) {
        auto [r, c] = todo.back();
        todo.pop_back();
        for (int dr = -1; dr <= 1; ++dr) {
          for (int dc = -1; dc <= 1; ++dc) {
            if (!on(r + dr, c + dc)) continue;
            const std::size_t next = CellOf(n, r + dr, c + dc);
            if (fork[next] || seen[next]) continue;
            seen[next] = 1;
            piece.push_back({r + dr, c + dc}), todo.push_back({r + dr, c + dc});
          }
        }
      }
      if (static_cast<int>(piece.size()) < ShortestBranch) continue;
      double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, half = 0;
      for (auto [r, c] : piece) {
        const double x = (c + 0.5) / n, y = 1 - (r + 0.5) / n;
        sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
        half += toOutside[CellOf(n, r, c)];
      }
      const double m = static_cast<double>(piece.size());
      const double cx = sx / m, cy = sy / m;
      Ellipse e = EllipseOf(sxx / m - cx * cx + cell, sxy / m - cx * cy, syy / m - cy * cy + cell, cx, cy, cell);
      // Across, the spread of an even band as wide as the shape there.
      const double width = 2 * half / m + 1.0 / n;
      e.Radii(0) = std::max(e.Radii(0), width / std::sqrt(12.0));
      const double length = std::sqrt(12.0) * e.Radii(1);
      branches.push_back({e, length * width});
    }
  }
  return branches;
}

// The whole's ellipse onto a branch's, in eight ways: each axis's sign, and the whole's long axis along the
// branch or across it. A trunk's map: the whole squeezed into it.
AffineMap BranchMap(const Ellipse& whole, const Ellipse& branch, int orientation) {
  if (orientation < 4) return EllipseMap(whole, branch, orientation);
  Ellipse crossed = branch;
  crossed.Axes.col(0).swap(crossed.Axes.col(1));
  std::swap(crossed.Radii(0), crossed.Radii(1));
  return EllipseMap(whole, crossed, orientation - 4);
}

// Picks one of the branches by weight with the generator and takes it out of the list.
Ellipse TakeBranch(std::vector<Branch>& branches, pcg32& random) {
  double total = 0;
  for (const Branch& b : branches) total += b.Weight;
  double pick = Uniform(random) * total;
  std::size_t k = 0;
  while (k + 1 < branches.size() && (pick -= branches[k].Weight) > 0) ++k;
  Ellipse chosen = branches[k].Shape;
  branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(k));
  return chosen;
}

constexpr int TrunkOrientations = 8;
// The trunk of a branch start, and a junk map's new place, is one of this many heaviest branches.
constexpr std::size_t HeaviestBranches = 3;

// The search for copies of the whole inside it: these scales, turns of this many steps, mirrored or not,
// the centroid's image on every CopyStride'th row and column; a copy lies inside when its samples' mean
// distance to the shape is below InsideShare cells, and covers a sample within a cell of its preimage.
constexpr double CopyScales[] = {0.3, 0.38, 0.46, 0.54, 0.62, 0.7, 0.8};
constexpr int CopyTurns = 24, CopyStride = 2, CopySamples = 250;
constexpr double InsideShare = 1.2;
constexpr std::size_t MostCopies = 3000;

// The shape's distance field at a point, by its cell; far off beyond the grid.
double DistanceNear(const FitTarget& target, double x, double y) {
  const int n = target.Side;
  const int column = static_cast<int>(std::floor(x * n)), row = static_cast<int>(std::floor((1 - y) * n));
  if (column < 0 || row < 0 || column >= n || row >= n) return 1;
  return target.Distance[CellOf(n, row, column)];
}

struct Copy {
  AffineMap Map;
  double Scale;
  double Spill;  // its samples' mean distance to the shape
};

// The similarities that carry the whole shape inside itself. Anywhere: the centroid's image anywhere in the
// shape's bounds (it may lie in a hole of the copy, as it lies in one of the whole), those that lie deepest
// inside first; else on the shape's cells, the largest first, for the pieces beside a trunk.
std::vector<Copy> CopiesInside(const ShapeGrid& shape, const FitTarget& target, bool anywhere) {
  const int n = shape.Side;
  const std::size_t stride = std::max<std::size_t>(1, target.Samples.size() / CopySamples);
  std::vector<SamplePoint> samples;
  for (std::size_t i = 0; i < target.Samples.size(); i += stride) samples.push_back(target.Samples[i]);
  const double limit = InsideShare / n * samples.size();
  int top = n, bottom = -1, left = n, right = -1;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      if (!shape.Inside[CellOf(n, row, column)]) continue;
      top = std::min(top, row), bottom = std::max(bottom, row), left = std::min(left, column), right = std::max(right, column);
    }
  }
  std::vector<Copy> copies;
  for (double scale : CopyScales) {
    for (int turn = 0; turn < CopyTurns; ++turn) {
      const double angle = 2 * 3.14159265358979323846 * turn / CopyTurns;
      for (int mirror = 0; mirror < 2; ++mirror) {
        const double m = mirror ? -1 : 1, c = scale * std::cos(angle), s = scale * std::sin(angle);
        const double a = c, b = -s * m, cc = s, d = c * m;
        // Beside a trunk the centroid's image is tried on the shape's cells of the grid's even rows and
        // columns; alone, from the corner of the shape's bounds.
        for (int row = anywhere ? top : 0; row <= bottom; row += CopyStride) {
          for (int column = anywhere ? left : 0; column <= right; column += CopyStride) {
            if (!anywhere && !shape.Inside[CellOf(n, row, column)]) continue;
            const double x = (column + 0.5) / n, y = 1 - (row + 0.5) / n;
            const double e = x - a * target.CentreX - b * target.CentreY, f = y - cc * target.CentreX - d * target.CentreY;
            double spill = 0;
            for (const SamplePoint& p : samples) {
              spill += DistanceNear(target, a * p.X + b * p.Y + e, cc * p.X + d * p.Y + f);
              if (spill > limit) break;
            }
            if (spill <= limit) copies.push_back({{a, b, cc, d, e, f, 0}, scale, spill / samples.size()});
          }
        }
      }
    }
  }
  std::stable_sort(copies.begin(), copies.end(), [&](const Copy& x, const Copy& y) {
    return anywhere ? x.Spill < y.Spill : x.Scale > y.Scale;
  });
  if (copies.size() > MostCopies) copies.resize(MostCopies);
  return copies;
}

// The samples a map's copy of the shape covers.
std::vector<std::uint8_t> Covered(const FitTarget& target, const AffineMap& m) {
  const double det = m.A * m.D - m.B * m.C, near = 1.0 / target.Side;
  std::vector<std::uint8_t> covered(target.Samples.size(), 0);
  if (std::fabs(det) < 1e-12) return covered;
  for (std::size_t i = 0; i < target.Samples.size(); ++i) {
    const double x = target.Samples[i].X - m.E, y = target.Samples[i].Y - m.F;
    covered[i] = DistanceNear(target, (m.D * x - m.B * y) / det, (m.A * y - m.C * x) / det) <= near;
  }
  return covered;
}

// The samples some map's copy covers.
std::vector<std::uint8_t> CoveredByAny(const FitTarget& target, const std::vector<AffineMap>& maps) {
  std::vector<std::uint8_t> covered(target.Samples.size(), 0);
  for (const AffineMap& m : maps) {
    const std::vector<std::uint8_t> more = Covered(target, m);
    for (std::size_t i = 0; i < covered.size(); ++i) covered[i] = covered[i] || more[i];
  }
  return covered;
}

// The `most` copies that cover the most samples not yet covered, by number, the best (then the first) first.
std::vector<std::size_t> MostGaining(const WholeCopies& copies, const std::vector<std::uint8_t>& covered, std::size_t most) {
  std::vector<std::pair<long, std::size_t>> gains;
  for (std::size_t k = 0; k < copies.Maps.size(); ++k) {
    long gain = 0;
    for (std::size_t i = 0; i < covered.size(); ++i) gain += copies.Covered[k][i] && !covered[i];
    gains.push_back({-gain, k});
  }
  const std::size_t few = std::min(most, gains.size());
  std::partial_sort(gains.begin(), gains.begin() + few, gains.end());
  std::vector<std::size_t> best;
  for (std::size_t i = 0; i < few; ++i) best.push_back(gains[i].second);
  return best;
}

WholeCopies WithCover(const FitTarget& target, const std::vector<Copy>& copies) {
  WholeCopies whole;
  for (const Copy& c : copies) {
    whole.Maps.push_back(c.Map);
    whole.Covered.push_back(Covered(target, c.Map));
  }
  return whole;
}

// Adds maps up to `count`, each the copy that covers the most samples the maps so far leave bare, the
// generator choosing among the best few. False when there is no copy to add.
bool AddCopies(const FitTarget& target, const std::vector<Copy>& copies, int count, pcg32& random,
               std::vector<AffineMap>& maps) {
  if (copies.empty()) return false;
  constexpr std::size_t Among = 3;
  const WholeCopies whole = WithCover(target, copies);
  std::vector<std::uint8_t> covered = CoveredByAny(target, maps);
  while (static_cast<int>(maps.size()) < count) {
    const std::vector<std::size_t> best = MostGaining(whole, covered, Among);
    const std::size_t k = best[random() % best.size()];
    maps.push_back(whole.Maps[k]);
    for (std::size_t i = 0; i < covered.size(); ++i) covered[i] = covered[i] || whole.Covered[k][i];
  }
  return true;
}

std::vector<AffineMap> WeighedByArea(std::vector<AffineMap> maps) {
  double total = 0;
  for (AffineMap& m : maps) total += m.P = std::max(std::fabs(m.A * m.D - m.B * m.C), 1e-4);
  for (AffineMap& m : maps) m.P /= total;
  return maps;
}

}  // namespace

std::vector<AffineMap> SelfSimilarStartingMaps(const ShapeGrid& shape, const FitTarget& target, int count,
                                               std::uint64_t seed) {
  pcg32 random(seed);
  std::vector<AffineMap> maps;
  if (!AddCopies(target, CopiesInside(shape, target, true), count, random, maps)) return {};
  return WeighedByArea(std::move(maps));
}

std::vector<AffineMap> BranchStartingMaps(const ShapeGrid& shape, const FitTarget& target, int count, std::uint64_t seed) {
  std::vector<Branch> branches = Branches(shape);
  if (branches.empty()) return {};
  std::stable_sort(branches.begin(), branches.end(), [](const Branch& a, const Branch& b) { return a.Weight > b.Weight; });
  // The seed picks the trunk among the heaviest branches, by weight.
  branches.resize(std::min<std::size_t>(branches.size(), HeaviestBranches));
  pcg32 random(seed);
  const Ellipse trunk = TakeBranch(branches, random);
  const double cell = 1.0 / (12.0 * shape.Side * shape.Side);
  const Ellipse whole = EllipseOf(target.Covariance[0], target.Covariance[1], target.Covariance[2], target.CentreX,
                                  target.CentreY, cell);
  std::vector<AffineMap> maps{BranchMap(whole, trunk, 0)};
  double bestScore = CollageScore(target, maps);
  for (int orientation = 1; orientation < TrunkOrientations; ++orientation) {
    const AffineMap m = BranchMap(whole, trunk, orientation);
    const double score = CollageScore(target, {m});
    if (score < bestScore) bestScore = score, maps[0] = m;
  }
  // The rest are copies of the whole inside it, or when there are none the k-means start's maps.
  if (!AddCopies(target, CopiesInside(shape, target, false), count, random, maps)) {
    const std::vector<AffineMap> parts = StartingMaps(shape, target, count, seed);
    maps.insert(maps.end(), parts.begin() + 1, parts.end());
  }
  return WeighedByArea(std::move(maps));
}

WholeCopies CopiesOfTheWhole(const ShapeGrid& shape, const FitTarget& target) {
  return WithCover(target, CopiesInside(shape, target, true));
}

std::vector<AffineMap> CopiesFillingGaps(const FitTarget& target, const WholeCopies& copies, const std::vector<AffineMap>& maps,
                                         std::size_t most) {
  std::vector<AffineMap> chosen;
  for (std::size_t k : MostGaining(copies, CoveredByAny(target, maps), most)) chosen.push_back(copies.Maps[k]);
  return chosen;
}

std::vector<AffineMap> MapsOntoPart(const FitTarget& target, const std::vector<std::uint8_t>& part) {
  const int n = target.Side;
  double size = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      if (!part[CellOf(n, row, column)]) continue;
      const double x = (column + 0.5) / n, y = 1 - (row + 0.5) / n;
      size += 1, sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
    }
  }
  if (size == 0) return {};
  const double cell = 1.0 / (12.0 * n * n), cx = sx / size, cy = sy / size;
  const Ellipse whole = EllipseOf(target.Covariance[0], target.Covariance[1], target.Covariance[2], target.CentreX,
                                  target.CentreY, cell);
  const Ellipse piece = EllipseOf(sxx / size - cx * cx + cell, sxy / size - cx * cy, syy / size - cy * cy + cell, cx, cy, cell);
  // Its share of the whole's size, by the two ellipses' areas.
  const double share = std::min(1.0, (piece.Radii(0) * piece.Radii(1)) / (whole.Radii(0) * whole.Radii(1)));
  std::vector<AffineMap> maps;
  for (int orientation = 0; orientation < TrunkOrientations; ++orientation) maps.push_back(BranchMap(whole, piece, orientation));
  for (int orientation = 0; orientation < 8; ++orientation) maps.push_back(SimilarMap(whole, piece, share, orientation));
  return maps;
}

std::vector<AffineMap> TurnedMaps(const FitTarget& target, const AffineMap& m) {
  const double cell = 1.0 / (12.0 * target.Side * target.Side);
  const Ellipse whole = EllipseOf(target.Covariance[0], target.Covariance[1], target.Covariance[2], target.CentreX,
                                  target.CentreY, cell);
  // The ellipse the map carries the whole's onto: its moments A S A^T about the image of the centroid.
  Eigen::Matrix2d linear, moments;
  linear << m.A, m.B, m.C, m.D;
  moments << target.Covariance[0], target.Covariance[1], target.Covariance[1], target.Covariance[2];
  const Eigen::Matrix2d image = linear * moments * linear.transpose();
  const Ellipse onto = EllipseOf(image(0, 0), image(0, 1), image(1, 1), m.A * target.CentreX + m.B * target.CentreY + m.E,
                                 m.C * target.CentreX + m.D * target.CentreY + m.F, 1e-12);
  std::vector<AffineMap> maps;
  for (int orientation = 0; orientation < TrunkOrientations; ++orientation) maps.push_back(BranchMap(whole, onto, orientation));
  return maps;
}

std::vector<AffineMap> MapsOntoBranches(const ShapeGrid& shape, const FitTarget& target) {
  std::vector<Branch> branches = Branches(shape);
  std::stable_sort(branches.begin(), branches.end(), [](const Branch& a, const Branch& b) { return a.Weight > b.Weight; });
  branches.resize(std::min<std::size_t>(branches.size(), HeaviestBranches));
  const double cell = 1.0 / (12.0 * shape.Side * shape.Side);
  const Ellipse whole = EllipseOf(target.Covariance[0], target.Covariance[1], target.Covariance[2], target.CentreX,
                                  target.CentreY, cell);
  std::vector<AffineMap> maps;
  for (const Branch& b : branches) {
    for (int orientation = 0; orientation < TrunkOrientations; ++orientation) maps.push_back(BranchMap(whole, b.Shape, orientation));
  }
  return maps;
}
