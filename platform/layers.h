// The layers beneath the emulated screen (a backdrop picture, the live attractor) and the frame that
// shows the screen over them: shared by the window and the scripted driver.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

constexpr double BackdropShare = 0.35;  // a backdrop shows this faintly, so the attractor stands out

struct LayerSet {
  LiveLayerRequest Live;            // MapCount 0: no live layer
  int BackdropWidth = 0, BackdropHeight = 0;
  std::vector<std::uint8_t> Backdrop;  // RGBA rows; empty: no backdrop
  long long Points = 200000;        // live points a frame, sized to the frame time by the platform
};

// For F3 and --backdrop: reads the PNG into the set, or removes the backdrop for "". Why it cannot be had
// ("cannot be opened"), and the set as it was; else "".
std::string LoadBackdrop(LayerSet& layers, const std::string& fileName);
bool LayersShown(const LayerSet& layers);
// The set's backdrop as PlatformBackdropPixels hands it over.
BackdropPixels BackdropPixelsOf(const LayerSet& layers);
// Called after DrawLayers took spentMicroseconds: sizes the next frame's live points so that it takes about
// targetMicroseconds, within bounds that keep a frame fast and its attractor readable.
void FitLivePoints(LayerSet& layers, double spentMicroseconds, double targetMicroseconds);

// The layers drawn for a frame of a given size: the drawing area's part of it.
struct LayerPicture {
  int FrameWidth = 0, FrameHeight = 0;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // the drawing area in the frame, X2 and Y2 excluded
  std::vector<std::uint8_t> Rgba;      // (X2 - X1) x (Y2 - Y1) red, green, blue and an alpha of 255
};

// Called when the layers or the frame's size change: plays the live points, fits the backdrop.
void DrawLayers(const LayerSet& layers, int frameWidth, int frameHeight, LayerPicture& picture);
// The whole frame, as 0xAARRGGBB words, rows pitch words apart: the screen's picture (640 x 200 words from
// DrawScreenPicture) stretched to the frame's size, its dark pixels in the drawing area showing the layers.
void ComposeFrame(const LayerPicture& picture, const std::uint32_t* screenPicture, std::uint32_t* frame, int pitch);
