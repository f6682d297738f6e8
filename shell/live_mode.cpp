// Live mode and the backdrop: what the editor hands the platform to draw beneath its screen.
#include <algorithm>

#include "boxes/box_table.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

LiveLayerRequest LayerGeometry() {
  LiveLayerRequest layer = {};
  std::copy(EditorState.WorldWindow, EditorState.WorldWindow + 4, layer.World);
  layer.View[0] = Screen.ViewX1;
  layer.View[1] = Screen.ViewY1;
  layer.View[2] = Screen.ViewX2;
  layer.View[3] = Screen.ViewY2;
  return layer;
}

namespace {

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

// The first box whose map is not a contraction, 0 when all are: with such a map live mode shows nothing.
int FirstBoxNotContracting(const MapTable& maps) {
  for (int box = 1; box <= maps.Count; ++box)
    if (!IsContraction(maps.P[box])) return box;
  return 0;
}

}  // namespace

void ShowDrawingChange() {
  if (!EditorState.MessageShown) ShowStatus();
  LiveLayerRequest layer = LayerGeometry();
  layer.Live = EditorState.LiveMode;
  layer.Zoom = ZoomFactor();
  if (EditorState.LiveMode) {
    // Every box whole over the live attractor: no stale plot, no outline another box's move erased.
    ClearGraphicsViewport();
    RedrawAll();
    AddMaps(layer);
    // Said in place of the status line, which takes the row back once the box contracts.
    int box = FirstBoxNotContracting(DeriveMaps(EditorBoxes()));
    if (box != 0 && !EditorState.MessageShown) {
      ShowMessage("Live: box " + std::to_string(box) + " is not a contraction");
      ClearMessage();
    }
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
