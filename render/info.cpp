// --info: contraction, probabilities, dimension and bounds of a map set.
#include "render/info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/chaos.h"
#include "maps/maps.h"

namespace {

// The box-counting render is this many cells a side; a power of two, so every box size from 1 to
// 64 divides it evenly.
constexpr int GridSize = 1024;
// Points played for the box-counting render: 16 × 1024 × 1024 = 16,777,216.
constexpr long long GridPointsPerCell = 16;
// Coefficients read from the editor's file carry five decimals.
constexpr double SimilarityTolerance = 2e-5;

std::string Format(const char* format, double value) {
  // Text longer than 63 characters is cut short by snprintf.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A rotation or a reflection with one scale: the linear part is [a -c; c a] or [a c; c -a].
bool IsSimilarity(const AffineMap& m) {
  // [a -c; c a] gives A = D and B = -C; [a c; c -a] gives A = -D and B = C. For a quarter turn, A
  // = D = 0, B = -1, C = 1.
  bool turning = std::fabs(m.A - m.D) <= SimilarityTolerance && std::fabs(m.B + m.C) <= SimilarityTolerance;
  bool mirrored = std::fabs(m.A + m.D) <= SimilarityTolerance && std::fabs(m.B - m.C) <= SimilarityTolerance;
  return turning || mirrored;
}

// s with sum of ratio^s = 1, by bisection: the sum falls as s grows when every ratio is below 1.
double SimilarityDimension(const std::vector<double>& ratios) {
  auto sum = [&](double s) {
    double total = 0;
    // A ratio of 0 adds nothing; pow(0, 0) would otherwise add 1 at s = 0.
    for (double r : ratios) total += r > 0 ? std::pow(r, s) : 0;
    return total;
  };
  double low = 0, high = 64;
  // sum(0) is the number of positive ratios, so a set with at most one such map gets dimension 0.
  if (sum(low) <= 1) return 0;
  // Two hundred halvings of [0, 64] narrow past double precision. With three ratios of 0.5 it
  // settles where 3 × 0.5^s = 1, s ≈ 1.585.
  for (int i = 0; i < 200; ++i) {
    double middle = (low + high) / 2;
    (sum(middle) > 1 ? low : high) = middle;
  }
  return (low + high) / 2;
}

// Slope of log(occupied boxes) against log(1 / box size) over boxes of 1 to 64 grid cells.
double BoxCountingDimension(const MapSystem& system, const std::vector<double>& probabilities, const Bounds& bounds,
                            std::uint64_t seed) {
  ChaosJob job{system.Maps, probabilities, FitWindow(bounds, GridSize, GridSize), GridSize, GridSize,
               GridPointsPerCell * GridSize * GridSize, seed, 1, false, false};
  std::vector<std::uint32_t> counts;
  // A render that did not finish gives dimension 0.
  if (!RunChaosGame(job, counts)) return 0;
  std::vector<double> xs, ys;
  // Box sides of 1, 2, 4 … 64 cells: seven points for the fit.
  for (int size = 1; size <= 64; size *= 2) {
    int cells = GridSize / size;
    // With size 4, the grid is 256 × 256 boxes.
    std::vector<char> occupied(static_cast<std::size_t>(cells) * cells, 0);
    for (int row = 0; row < GridSize; ++row) {
      for (int column = 0; column < GridSize; ++column) {
        if (counts[static_cast<std::size_t>(row) * GridSize + column]) occupied[(row / size) * cells + column / size] = 1;
      }
    }
    double boxes = static_cast<double>(std::count(occupied.begin(), occupied.end(), 1));
    xs.push_back(std::log(1.0 / size));
    // A floor of one box keeps the log finite when nothing was plotted.
    ys.push_back(std::log(std::max(boxes, 1.0)));
  }
  // Least-squares slope: covariance over variance about the means. A fully covered grid has (1024
  // / size)² boxes, which gives slope 2.
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) mx += xs[i] / xs.size(), my += ys[i] / ys.size();
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx);
  return sxy / sxx;
}

// Largest singular value of the map's linear part: how much it can stretch a distance.
double ContractionFactor(const AffineMap& m) {
  double squares = m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D;
  // The largest singular value σ satisfies σ² = (S + √(S² − 4 det²)) / 2, where S is the sum of
  // squares. For a half-size rotation, S = 0.5 and det = 0.25, so σ = 0.5.
  double determinant = m.A * m.D - m.B * m.C;
  // Rounding can push the term just below 0.
  double root = std::sqrt(std::max(0.0, squares * squares - 4 * determinant * determinant));
  return std::sqrt((squares + root) / 2);
}

}  // namespace

std::string InfoReport(const MapSystem& system, std::uint64_t seed) {
  const bool editorForm = system.Form == InputForm::Editor;
  // The area-rule column is filled only up to MaxBoxes maps; beyond that it shows "-".
  const bool derivable = system.Maps.size() <= static_cast<std::size_t>(MaxBoxes);
  std::vector<double> fileShares;
  double total = 0;
  for (const AffineMap& m : system.Maps) total += m.P;
  // The file's probabilities are scaled to sum to 1; a total of 0 gives shares of 0.
  for (const AffineMap& m : system.Maps) fileShares.push_back(total > 0 ? m.P / total : 0);
  const std::vector<double> areaShares = derivable ? EditorProbabilities(system) : std::vector<double>{};

  std::string text = (system.Name.empty() ? std::string("set") : "set \"" + system.Name + "\"") + ", " +
                     (editorForm ? "boxshape parameter file" : "IFS interchange form") + ", " +
                     std::to_string(system.Maps.size()) + (system.Maps.size() == 1 ? " map\n" : " maps\n");
  text += "map          a          b          c          d          e          f  determinant  contraction  p (file)  p (area rule)\n";
  double largest = 0;
  std::size_t largestMap = 0;
  bool similarities = true;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < system.Maps.size(); ++i) {
    const AffineMap& m = system.Maps[i];
    double factor = ContractionFactor(m);
    ratios.push_back(factor);
    similarities = similarities && IsSimilarity(m);
    // A strict comparison keeps the first of equal factors; if every factor is 0, map 1 is named.
    if (factor > largest) largest = factor, largestMap = i;
    text += Format("%3.0f", static_cast<double>(i + 1));
    for (double v : {m.A, m.B, m.C, m.D, m.E, m.F}) text += Format(" %10.5f", v);
    text += Format(" %12.5f", m.A * m.D - m.B * m.C) + Format(" %12.5f", factor);
    text += system.ProbabilitiesDerived ? "         -" : Format(" %9.5f", fileShares[i]);
    text += areaShares.empty() ? "              -" : Format(" %14.5f", areaShares[i]);
    text += "\n";
  }
  if (system.ProbabilitiesDerived) {
    text += "probabilities: none in the file; derived from the areas by the editor's rule and drawn with those\n";
  }
  // The largest factor is below 1 exactly when every factor is.
  const bool contractive = largest < 1;
  if (contractive) {
    text += "contractive: yes, every contraction factor is below 1 (largest " + Format("%.5f", largest) + ")\n";
  } else {
    text += "contractive: no, map " + std::to_string(largestMap + 1) + " has contraction factor " + Format("%.5f", largest) + "\n";
  }
  const std::vector<double> probabilities = RenderProbabilities(system);
  // The bounds come from the same probabilities the render uses.
  const Bounds bounds = OrbitBounds(system.Maps, probabilities, seed);
  if (!contractive) {
    text += "dimension: none, the set is not contractive\n";
  } else if (similarities) {
    text += "dimension: " + Format("%.5f", SimilarityDimension(ratios)) +
            " (similarity dimension: every map is a similarity; solves sum of r^s = 1)\n";
  } else {
    text += "dimension: about " + Format("%.2f", BoxCountingDimension(system, probabilities, bounds, seed)) +
            " (an estimate from box counting on a 1024 x 1024 render)\n";
  }
  if (bounds.Finite) {
    text += "bounds: x from " + Format("%.5g", bounds.XMin) + " to " + Format("%.5g", bounds.XMax) + ", y from " +
            Format("%.5g", bounds.YMin) + " to " + Format("%.5g", bounds.YMax) + "\n";
  } else {
    text += "bounds: none, the orbit runs off to infinity\n";
  }
  return text;
}
