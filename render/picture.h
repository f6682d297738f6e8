// Turning visit counts into a PNG, and reading back the settings a PNG of ours carries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

enum class PictureMode { Dots, Density, Maps };

struct PictureStyle {
  PictureMode Mode;
  double Gamma;
  int Supersample;  // the counts are Supersample times wider and higher than the picture
  bool Invert;      // dark on light
  std::string Palette;
};

// The largest side of a picture, and the most text a picture's chunk carries that is read back.
constexpr int MaxPictureSide = 16384;
constexpr std::size_t MaxStoredText = 1 << 20;

using TextChunks = std::vector<std::pair<std::string, std::string>>;

// The names --palette takes, the first the default.
const std::vector<std::string>& PaletteNames();

// Writes a width x height picture of the counts to the open file: 1-bit grey for dots, 8-bit grey for
// density, 8-bit RGB for maps, with the text chunks. Row by row, so only one row is held. "" or the error.
std::string WriteCountsPng(std::FILE* file, const std::vector<std::uint32_t>& counts, int width, int height,
                           const PictureStyle& style, const TextChunks& text);
// A 1-bit picture of packed rows of bits, leftmost pixel in the top bit, lit pixels 1 (the editor's screen).
std::string WriteBitsPng(std::FILE* file, const std::uint8_t* bits, int width, int height, bool invert,
                         const TextChunks& text);
// The zTXt chunks before the pixels of the open PNG file, each text at most MaxStoredText bytes; "" or the
// error. A chunk libpng passed over is named in `warning` (" (libpng: ...)"), else it is left "".
std::string ReadPngText(std::FILE* file, TextChunks& text, std::string& warning);
