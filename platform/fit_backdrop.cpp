// F4: the editor's boxes refined toward a cover of the backdrop's shape, by the fitting library.
#include "platform/fit_backdrop.h"

#include <cstdint>
#include <vector>

#include "fit/fit.h"
#include "fit/shape.h"
#include "platform/platform.h"

namespace {

constexpr int WorkingSide = 160;       // the shape's grid, as boxshape-fit works on it
constexpr int SliceEvaluations = 200;  // scores between looks at the keyboard: a tenth of a second or so

FitTarget Target;
Refinement Fit;

}  // namespace

std::string StartBackdropFit(const LayerSet& layers, const float maps[][6], int count) {
  if (layers.Backdrop.empty()) return "No backdrop to fit.";
  const int width = layers.BackdropWidth, height = layers.BackdropHeight;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> greyAlpha(2 * pixels);
  bool transparency = false;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &layers.Backdrop[4 * i];
    greyAlpha[2 * i] = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
    greyAlpha[2 * i + 1] = p[3];
    transparency = transparency || p[3] < 255;
  }
  int threshold = -1;
  const std::vector<std::uint8_t> mask = ShapeMask(greyAlpha.data(), width, height, transparency, TargetSettings{}, threshold);
  const ShapeGrid shape = PlaceOnUnitSquare(mask, width, height, WorkingSide);
  if (InsideCount(shape) == 0) return "The backdrop shows no shape to fit.";
  Target = PrepareTarget(shape);
  std::vector<AffineMap> start;
  for (int i = 0; i < count; ++i) start.push_back({maps[i][0], maps[i][1], maps[i][2], maps[i][3], maps[i][4], maps[i][5], 1});
  Fit = StartRefinement(Target, start);
  return "";
}

bool PlatformFitSlice(float maps[][6], int count, double& score) {
  const bool more = RefineSlice(Fit, SliceEvaluations);
  const std::vector<AffineMap> best = RefinedMaps(Fit);
  for (int i = 0; i < count; ++i) {
    const AffineMap& m = best[i];
    const double coefficients[6] = {m.A, m.B, m.C, m.D, m.E, m.F};
    for (int k = 0; k < 6; ++k) maps[i][k] = static_cast<float>(coefficients[k]);
  }
  score = Fit.BestScore;
  return more;
}
