// F9: the morph from the drawing to a drawing file and back, played in the live layer until a key.
#include <algorithm>
#include <string>
#include <vector>

#include "animate/morph.h"
#include "files/param_file.h"
#include "ifs/param_table.h"
#include "maps/param_text.h"
#include "platform/platform.h"
#include "render/map_system.h"
#include "screen/keyboard.h"
#include "shell/editor_state.h"

namespace {

constexpr double SegmentSeconds = 2;
constexpr double FramesASecond = 30;

// The maps as boxshape-render reads them from the parameter file's text, probabilities by the area rule.
MapSystem SystemOf(const MapTable& maps) {
  MapSystem system;
  ReadEditorSystem(ParamText(maps), system);
  return system;
}

MapTable TableOfFile(const ParamFileContents& contents) {
  MapTable maps;
  maps.Count = contents.BoxCount;
  std::copy(&contents.Params[0][0], &contents.Params[0][0] + sizeof contents.Params / sizeof(float), &maps.P[0][0]);
  return maps;
}

void ShowFrame(const MapSystem& frame) {
  LiveLayerRequest layer = LayerGeometry();
  layer.Live = EditorState.LiveMode;
  layer.MapCount = std::min(static_cast<int>(frame.Maps.size()), MaxBoxes);
  for (int i = 0; i < layer.MapCount; ++i) {
    const AffineMap& m = frame.Maps[i];
    const double values[7] = {m.A, m.B, m.C, m.D, m.E, m.F, m.P};
    std::copy(values, values + 7, layer.Maps[i]);
  }
  PlatformShowLiveLayer(layer);
}

}  // namespace

void MorphToFile() {
  ShowPrompt("Morph to: ");
  const std::string name = ReadLine(false);
  static ParamFileContents contents;
  if (!ReadNamedDrawing(name, contents)) return;
  Timing timing;
  TimingOf(SegmentSeconds, FramesASecond, 0, true, Ease::Smooth, timing);
  const Morph morph = PrepareMorph({SystemOf(DeriveMaps(EditorBoxes())), SystemOf(TableOfFile(contents))}, timing);
  const long long frames = FrameCount(2, timing);
  ShowMessage(MessageWithName("Morphing to ", name, " and back; any key stops."));
  // One frame a look at the keys: the window's idle wait paces it, a script's <wait N> counts it.
  for (long long frame = 0;; frame = (frame + 1) % frames) {
    ShowFrame(FrameSystem(morph, frame));
    if (Keyboard.CloseRequested || PollAnyKey()) break;
    PlatformIdle();
  }
  ClearMessage();
}
