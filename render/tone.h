// The display pass's tone mapping, apart from any picture format: the web page links it without libpng.
#pragma once
#include <cstdint>
#include <vector>

#include "render/palette.h"

enum class PictureMode { Dots, Density, Maps, Blend, Construction };

struct PictureStyle {
  PictureMode Mode;
  double Gamma;           // above 1 lifts the faint parts toward the ink
  double Brightness;      // scales the exposure; above 1 brighter ink
  double Vibrancy;        // 1 keeps the ink's colour at every brightness, 0 takes the gamma channel by channel
  double PointsPerCount;  // the points played over the count pixels: the density that exposure is measured in
  int Supersample;        // the counts are Supersample times wider and higher than the picture
  bool Invert;            // black ink for density and the first stage of a construction, white ground
  bool Transparent;       // an alpha channel instead of the ground
  Rgb Ground;          // the background colour
  std::vector<Rgb> Palette;
};

// The display pass, one pixel at a time; public so that it can be checked on a few numbers.
// How much ink, 0 to 1, a pixel takes from its average count: the logarithm of its density relative to
// the points played per pixel, so that more points smooth the picture without brightening it.
double Exposure(double visits, double pointsPerCount, double brightness);
// The gamma curve from 0..1 to 0..1, a straight line near black so that sparse pixels don't band.
double GammaCurve(double exposure, double gamma);
// A shaded pixel: its colour before the ground, and how much of it covers the ground.
struct Shade {
  Rgb Ink;
  double Cover;
};
Shade ShadePixel(double exposure, const Rgb& ink, double gamma, double vibrancy);

// One row of a width x height picture from the counts, `channels` bytes a pixel (0: packed bits for dots;
// 1 grey, 2 grey and alpha, 3 RGB, 4 RGB and alpha); `sums` the blend mode's
// coordinate sums beside the counts, empty in other modes. Called per row by
// the PNG writer and by CountsToRgb. Four channels without transparency are opaque (alpha 255).
void FillRow(const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums, int width, int row,
             const PictureStyle& style, int channels, std::vector<std::uint8_t>& out);
// The counts as 8-bit red, green, blue, width x height, toned as the PNG writer tones them.
void CountsToRgb(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style,
                 std::vector<std::uint8_t>& rgb);
// The same with a fourth byte a pixel, as a canvas takes them: the alpha, 255 unless the style is
// transparent. For the editor's live layer and the page's pictures.
void CountsToRgba(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style,
                  std::vector<std::uint8_t>& rgba);
