// The backdrop and the live attractor drawn beneath the emulated screen, with the renderer's density code.
#include "platform/layers.h"

#include <algorithm>
#include <cmath>

#include "platform/picture.h"
#include "render/chaos.h"
#include "render/tone.h"
#include "screen/screen.h"

namespace {

constexpr std::uint64_t LiveSeed = 0x6c697665;

// Pixel bounds of the drawing area in the frame: the emulated pixels it covers, stretched.
struct Area {
  int X1, Y1, X2, Y2;  // X2 and Y2 excluded
};

Area FrameArea(const LiveLayerRequest& live, int width, int height) {
  return {live.View[0] * width / ScreenPixelWidth, live.View[1] * height / ScreenPixelHeight,
          (live.View[2] + 1) * width / ScreenPixelWidth, (live.View[3] + 1) * height / ScreenPixelHeight};
}

// The world rectangle the frame's area shows: the emulated screen maps the window's ends to the middles of
// its first and last pixels, so the area's outer edges lie half an emulated pixel beyond.
Window AreaWindow(const LiveLayerRequest& live) {
  const float* w = live.World;
  double halfX = 0.5 * (w[2] - w[0]) / (live.View[2] - live.View[0]);
  double halfY = 0.5 * (w[3] - w[1]) / (live.View[3] - live.View[1]);
  return {w[0] - halfX, w[1] - halfY, w[2] + halfX, w[3] + halfY};
}

// The drawing area's own picture: the backdrop fitted into the unit square, the attractor over it.
void DrawArea(const LayerSet& layers, const Window& view, int width, int height, std::vector<std::uint8_t>& rgba) {
  // Opaque black beneath, unless the attractor's pixels are the whole picture.
  if (!layers.Backdrop.empty() || layers.Live.MapCount == 0) {
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4) rgba[alpha] = 255;
  }
  if (!layers.Backdrop.empty()) {
    // Fitted into x 0..1, y 0..1 with its aspect kept, centred.
    double scale = 1.0 / std::max(layers.BackdropWidth, layers.BackdropHeight);
    double left = (1 - layers.BackdropWidth * scale) / 2, top = 1 - (1 - layers.BackdropHeight * scale) / 2;
    for (int y = 0; y < height; ++y) {
      double worldY = view.Y2 - (y + 0.5) * (view.Y2 - view.Y1) / height;
      double row = (top - worldY) / scale;
      if (row < 0 || row >= layers.BackdropHeight) continue;
      for (int x = 0; x < width; ++x) {
        double column = (view.X1 + (x + 0.5) * (view.X2 - view.X1) / width - left) / scale;
        if (column < 0 || column >= layers.BackdropWidth) continue;
        const std::uint8_t* p = &layers.Backdrop[(static_cast<std::size_t>(row) * layers.BackdropWidth +
                                                  static_cast<std::size_t>(column)) * 4];
        double share = BackdropShare * p[3] / 255;
        std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(p[c] * share);
      }
    }
  }
  const LiveLayerRequest& live = layers.Live;
  if (live.MapCount == 0) return;
  ChaosJob job;
  for (int i = 0; i < live.MapCount; ++i) {
    const float* m = live.Maps[i];
    job.Maps.push_back({m[0], m[1], m[2], m[3], m[4], m[5], m[6]});
    job.Probabilities.push_back(m[6]);
  }
  job.View = view;
  job.Width = width;
  job.Height = height;
  job.Points = layers.Points;
  job.Seed = LiveSeed;
  job.Threads = 1;
  job.ByMap = true;
  job.ShowProgress = false;
  std::vector<std::uint32_t> counts;
  if (!RunChaosGame(job, counts)) return;
  PictureStyle style = {PictureMode::Maps, 2.2, 1, 1, 0, 1, false, false, {0, 0, 0}, BuiltInPalette(PaletteNames().front())};
  style.PointsPerCount = static_cast<double>(job.Points) / (static_cast<double>(width) * height);
  if (layers.Backdrop.empty()) {
    CountsToRgba(counts, width, height, style, rgba);
    return;
  }
  std::vector<std::uint8_t> attractor;
  CountsToRgba(counts, width, height, style, attractor);
  // The attractor lies over the backdrop: the brighter of the two, channel by channel.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::max(rgba[i], attractor[i]);
}

}  // namespace

void FitLivePoints(LayerSet& layers, double spentMicroseconds, double targetMicroseconds) {
  constexpr double FewestPoints = 20000, MostPoints = 4000000;
  if (layers.Live.MapCount == 0) return;
  double points = static_cast<double>(layers.Points) * targetMicroseconds / std::max(1.0, spentMicroseconds);
  layers.Points = static_cast<long long>(std::clamp(points, FewestPoints, MostPoints));
}

bool LayersShown(const LayerSet& layers) { return layers.Live.MapCount > 0 || !layers.Backdrop.empty(); }

BackdropPixels BackdropPixelsOf(const LayerSet& layers) {
  if (layers.Backdrop.empty()) return {nullptr, 0, 0};
  return {layers.Backdrop.data(), layers.BackdropWidth, layers.BackdropHeight};
}

void DrawLayers(const LayerSet& layers, int frameWidth, int frameHeight, LayerPicture& picture) {
  LiveLayerRequest geometry = layers.Live;
  if (geometry.View[2] <= geometry.View[0] || geometry.View[3] <= geometry.View[1]) {
    // Before the editor has said: its drawing area and world window as they stand at start-up.
    std::copy(DrawingViewport, DrawingViewport + 4, geometry.View);
    std::copy(NormalWindow, NormalWindow + 4, geometry.World);
  }
  Area area = FrameArea(geometry, frameWidth, frameHeight);
  picture.FrameWidth = frameWidth;
  picture.FrameHeight = frameHeight;
  picture.X1 = area.X1, picture.Y1 = area.Y1, picture.X2 = area.X2, picture.Y2 = area.Y2;
  DrawArea(layers, AreaWindow(geometry), area.X2 - area.X1, area.Y2 - area.Y1, picture.Rgba);
}

void ComposeFrame(const LayerPicture& picture, const std::uint32_t* screenPicture, std::uint32_t* frame, int pitch) {
  const int width = picture.FrameWidth, height = picture.FrameHeight;
  const int areaWidth = picture.X2 - picture.X1;
  std::vector<int> screenColumn(width);
  for (int x = 0; x < width; ++x) screenColumn[x] = x * ScreenPixelWidth / width;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* screenRow = screenPicture + (y * ScreenPixelHeight / height) * ScreenPixelWidth;
    bool inArea = y >= picture.Y1 && y < picture.Y2;
    for (int x = 0; x < width; ++x) {
      std::uint32_t& out = frame[static_cast<std::size_t>(y) * pitch + x];
      if (screenRow[screenColumn[x]] == LitColour) {
        out = LitColour;
      } else if (inArea && x >= picture.X1 && x < picture.X2) {
        const std::uint8_t* p = &picture.Rgba[(static_cast<std::size_t>(y - picture.Y1) * areaWidth + (x - picture.X1)) * 4];
        out = 0xFF000000u | (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
      } else {
        out = DarkColour;
      }
    }
  }
}
