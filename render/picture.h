// Turning visit counts into a PNG (the display pass), and reading back the settings a PNG of ours carries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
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

// The largest side of a picture, and the most text a picture's chunk carries that is read back.
constexpr int MaxPictureSide = 16384;
constexpr std::size_t MaxStoredText = 1 << 20;

using TextChunks = std::vector<std::pair<std::string, std::string>>;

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

// Writes a width x height picture of the counts to the open file, with the text chunks: 1-bit grey for
// dots; 8-bit grey for density on a grey ground; else 8-bit RGB; an alpha channel with Transparent.
// `sums` holds the blend mode's colour coordinate sums beside the counts, empty in other modes. Row by
// row, so only one row is held. "" or the error.
std::string WriteCountsPng(std::FILE* file, const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums,
                           int width, int height, const PictureStyle& style, const TextChunks& text);
// A 1-bit picture of packed rows of bits, leftmost pixel in the top bit, lit pixels 1 (the editor's screen).
std::string WriteBitsPng(std::FILE* file, const std::uint8_t* bits, int width, int height, bool invert,
                         const TextChunks& text);
// The counts as 8-bit red, green, blue, width x height, toned as WriteCountsPng tones them; for the
// editor's live layer.
void CountsToRgb(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style,
                 std::vector<std::uint8_t>& rgb);
// A PNG of any form as 8-bit red, green, blue, alpha; "" or the error, one that follows the file's name
// ("is not a PNG file"). A side longer than largest is refused before any pixel is read.
std::string ReadPngRgba(const std::string& path, int largest, int& width, int& height, std::vector<std::uint8_t>& rgba);
// width x height 8-bit red, green, blue to the open file; "" or the error.
std::string WriteRgbPng(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height);
// The zTXt chunks before the pixels of the open PNG file, each text at most MaxStoredText bytes; "" or the
// error. A chunk libpng passed over is named in `warning` (" (libpng: ...)"), else it is left "".
std::string ReadPngText(std::FILE* file, TextChunks& text, std::string& warning);
