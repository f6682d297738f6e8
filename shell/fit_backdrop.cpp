// F4: the editor's boxes refined toward a cover of the backdrop's shape, kept only when the attractor drawn
// from them matches the backdrop better.
#include <algorithm>
#include <chrono>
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
// After the collage, the boxes are reworked and refined on their attractor, which is what F4 is judged by:
// this many draws between looks at the keyboard (a draw takes a couple of milliseconds, so about half a
// second; each slice starts the search's steps afresh, and shorter ones restart it too often to get far),
// at most this many slices.
constexpr int AttractorSliceEvaluations = 300;
constexpr int MostAttractorSlices = 20;
// The attractor is judged on a fixed number of threads: the chaos game's orbits depend on it, and F4 gives
// the same boxes on every machine.
constexpr int JudgingThreads = 2;
constexpr std::uint64_t JudgingSeed = 1;

struct BackdropFit {
  ShapeGrid Shape;       // the backdrop's shape on the working grid
  AttractorFrame Frame;  // the backdrop's picture, where the attractor is judged
  FitTarget Target;
  Refinement Fit;
};

BackdropFit Fit;

// The maps of the boxes as the editor derives them, with the editor's probabilities.
std::vector<AffineMap> DrawnMaps() {
  DeriveParams();
  std::vector<AffineMap> maps;
  float before = 0;
  for (int box = 1; box <= BoxTable.BoxCount; ++box) {
    const float* p = ParamTable[box];
    maps.push_back({p[1], p[2], p[3], p[4], p[5], p[6], p[7] - before});
    before = p[7];
  }
  return maps;
}

// What is drawn from the maps, judged against the backdrop's shape.
double DrawnOverlap(const std::vector<AffineMap>& maps) {
  std::vector<double> probabilities;
  for (const AffineMap& m : maps) probabilities.push_back(m.P);
  return AttractorOverlap(maps, probabilities, Fit.Frame, Fit.Shape);
}

// Takes the backdrop's shape; "" or the message why there is none to fit.
std::string TakeShape() {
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
  Fit.Shape = PlaceOnUnitSquare(mask, width, height, WorkingSide);
  if (InsideCount(Fit.Shape) == 0) return "The backdrop shows no shape to fit.";
  Fit.Frame = {width, height, JudgingSeed, JudgingThreads};
  Fit.Target = PrepareTarget(Fit.Shape);
  Fit.Target.Pixels = JudgedSide(width, height);
  return "";
}

// Sets the boxes to the maps and draws them.
void ShowMaps(const std::vector<AffineMap>& best) {
  for (int box = 1; box <= BoxTable.BoxCount; ++box) {
    const AffineMap& m = best[box - 1];
    float p[8] = {0, static_cast<float>(m.A), static_cast<float>(m.B), static_cast<float>(m.C),
                  static_cast<float>(m.D), static_cast<float>(m.E), static_cast<float>(m.F), 0};
    BuildCorners(p, BoxTable.CornerX[box], BoxTable.CornerY[box]);
    ComputeHomeMark(box);
  }
  ClearGraphicsViewport();
  RedrawAll();
}

}  // namespace

void FitToBackdrop() {
  std::string refusal = TakeShape();
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  const BoxTableRecord original = BoxTable;
  const bool wasModified = EditorState.Modified;
  const std::vector<AffineMap> start = DrawnMaps();
  const double before = DrawnOverlap(start);
  Fit.Fit = StartRefinement(Fit.Target, start);
  char line[ScreenWidth + 1];
  // A window's quiet polls stand for a while of plotting, so the window is asked after every slice, which
  // is long next to a plotted point; a script's wait counts its polls, and each slice takes one.
  auto stopped = [] {
    if (!Keyboard.CountedPolls) Keyboard.QuietPolls = 0;
    return PollAnyKey();
  };
  bool stop = false;
  for (int slice = 1; !stop; ++slice) {
    const bool more = RefineSlice(Fit.Fit, SliceEvaluations);
    ShowMaps(RefinedMaps(Fit.Fit));
    if (!more) break;
    std::snprintf(line, sizeof line, "Fitting to the backdrop: step %d, collage error %.5f; any key stops.", slice,
                  Fit.Fit.BestScore);
    ShowMessage(line);
    stop = stopped();
  }
  // Then on the attractor: junk boxes moved, boxes turned in place, and small steps, until a slice gains
  // nothing. No deadline, so that the same drawing and backdrop give the same boxes.
  std::vector<AffineMap> maps = RefinedMaps(Fit.Fit);
  double error = AttractorError(Fit.Target, Fit.Shape, maps);
  for (int slice = 1; !stop && slice <= MostAttractorSlices; ++slice) {
    const auto never = std::chrono::steady_clock::time_point::max();
    const std::vector<AffineMap> next = slice == 1 ? ReworkByAttractor(Fit.Target, Fit.Shape, maps, true, nullptr, AttractorSliceEvaluations, nullptr, never)
                                                   : RefineByAttractor(Fit.Target, Fit.Shape, maps, AttractorSliceEvaluations, nullptr, never);
    const double nextError = AttractorError(Fit.Target, Fit.Shape, next);
    if (!(nextError < error)) break;
    maps = next, error = nextError;
    ShowMaps(maps);
    std::snprintf(line, sizeof line, "Fitting to the backdrop: attractor step %d, error %.4f; any key stops.", slice, error);
    ShowMessage(line);
    stop = stopped();
  }
  const double after = DrawnOverlap(DrawnMaps());
  if (after > before) {
    EditorState.Modified = true;
    std::snprintf(line, sizeof line, "Fit: IoU %.3f -> %.3f", before, after);
  } else {
    // Bit for bit as it was, so that the command leaves no undo step.
    BoxTable = original;
    EditorState.Modified = wasModified;
    DeriveParams();
    ClearGraphicsViewport();
    RedrawAll();
    std::snprintf(line, sizeof line, "Fit: no better than %.3f; boxes kept", before);
  }
  ShowMessage(line);
}
