// Live mode and the backdrop: what the editor hands the platform to draw beneath its screen.
#include <algorithm>
#include <cstdio>

#include "boxes/box_table.h"
#include "maps/param_text.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

// The drawing area and the world window in force, for a backdrop and the live attractor.
LiveLayerRequest LayerGeometry() {
  LiveLayerRequest layer = {};
  std::copy(EditorState.WorldWindow, EditorState.WorldWindow + 4, layer.World);
  layer.View[0] = Screen.ViewX1;
  layer.View[1] = Screen.ViewY1;
  layer.View[2] = Screen.ViewX2;
  layer.View[3] = Screen.ViewY2;
  return layer;
}

// The maps as the plotting commands derive them.
void AddMaps(LiveLayerRequest& layer) {
  const MapTable maps = DeriveMaps(EditorBoxes());
  layer.MapCount = maps.Count;
  for (int box = 1; box <= maps.Count; ++box) {
    const float* p = maps.P[box];
    float* m = layer.Maps[box - 1];
    for (int i = 0; i < 6; ++i) m[i] = p[i + 1];
    m[6] = p[7] - (box > 1 ? maps.P[box - 1][7] : 0.0f);
  }
}

}  // namespace

void ShowDrawingChange() {
  if (!EditorState.MessageShown) ShowStatus();
  LiveLayerRequest layer = LayerGeometry();
  if (EditorState.LiveMode) {
    // Every box whole over the live attractor: no stale plot, no outline another box's move erased.
    ClearGraphicsViewport();
    RedrawAll();
    AddMaps(layer);
  }
  PlatformShowLiveLayer(layer);
}

void ToggleLiveMode() { EditorState.LiveMode = !EditorState.LiveMode; }

void ChooseBackdrop() {
  ShowPrompt("Backdrop picture: ");
  const std::string name = ReadLine(false);
  std::string error = PlatformSetBackdrop(name);
  if (!error.empty()) ShowMessage(MessageWithName("Backdrop ", name, " " + error + "."));
}

void FitToBackdrop() {
  DeriveParams();
  const int count = BoxTable.BoxCount;
  float maps[MaxBoxes][6];
  for (int box = 1; box <= count; ++box) std::copy(ParamTable[box] + 1, ParamTable[box] + 7, maps[box - 1]);
  std::string refusal = PlatformStartFit(maps, count);
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  EditorState.Modified = true;
  for (int slice = 1;; ++slice) {
    double score = 0;
    bool more = PlatformFitSlice(maps, count, score);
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
