// F4: the editor's boxes refined toward a cover of the backdrop's shape, by the fitting library.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "boxes/box_table.h"
#include "maps/param_text.h"
#include "fit/fit.h"
#include "fit/shape.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr int SliceEvaluations = 200;  // scores between looks at the keyboard: a tenth of a second or so

FitTarget Target;
Refinement Fit;

// Prepares the backdrop's shape and starts refining the maps toward it; "" or the message why not.
std::string StartFit(const float maps[][6], int count) {
  const BackdropPixels backdrop = PlatformBackdropPixels();
  if (!backdrop.Rgba) return "No backdrop to fit.";
  const int width = backdrop.Width, height = backdrop.Height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> greyAlpha(2 * pixels);
  bool transparency = false;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &backdrop.Rgba[4 * i];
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

// One slice of the refinement, a tenth of a second or so: the best maps so far into maps and their collage
// score (0 for a perfect cover) into score; false once the refinement can gain no more.
bool FitSlice(float maps[][6], int count, double& score) {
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

}  // namespace

void FitToBackdrop() {
  DeriveParams();
  const int count = BoxTable.BoxCount;
  float maps[MaxBoxes][6];
  for (int box = 1; box <= count; ++box) std::copy(ParamTable[box] + 1, ParamTable[box] + 7, maps[box - 1]);
  std::string refusal = StartFit(maps, count);
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  EditorState.Modified = true;
  for (int slice = 1;; ++slice) {
    double score = 0;
    bool more = FitSlice(maps, count, score);
    for (int box = 1; box <= count; ++box) {
      float p[8] = {};
      std::copy(maps[box - 1], maps[box - 1] + 6, p + 1);
      BuildCorners(p, BoxTable.CornerX[box], BoxTable.CornerY[box]);
      ComputeHomeMark(box);
    }
    ClearGraphicsViewport();
    RedrawAll();
    char line[ScreenWidth + 1];
    std::snprintf(line, sizeof line, more ? "Fitting to the backdrop: step %d, collage error %.5f; any key stops."
                                          : "Fitted to the backdrop in %d steps: collage error %.5f.", slice, score);
    ShowMessage(line);
    // A slice is long next to a plotted point: the platform is asked after every one.
    Keyboard.QuietPolls = 0;
    if (!more || PollAnyKey()) return;
  }
}
