// Writing the display pass's pictures as PNG files, and reading back the settings a PNG of ours carries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "render/tone.h"

// The largest side of a picture, and the most text a picture's chunk carries that is read back.
constexpr int MaxPictureSide = 16384;
constexpr std::size_t MaxStoredText = 1 << 20;

using TextChunks = std::vector<std::pair<std::string, std::string>>;

// Writes a width x height picture of the counts to the open file, with the text chunks: 1-bit grey for
// dots; 8-bit grey for density on a grey ground; else 8-bit RGB; an alpha channel with Transparent.
// `sums` holds the blend mode's colour coordinate sums beside the counts, empty in other modes. Row by
// row, so only one row is held. "" or the error.
std::string WriteCountsPng(std::FILE* file, const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums,
                           int width, int height, const PictureStyle& style, const TextChunks& text);
// A 1-bit picture of packed rows of bits, leftmost pixel in the top bit, lit pixels 1 (the editor's screen).
std::string WriteBitsPng(std::FILE* file, const std::uint8_t* bits, int width, int height, bool invert,
                         const TextChunks& text);
// A PNG of any form as 8-bit red, green, blue, alpha; "" or the error, one that follows the file's name
// ("is not a PNG file"). A side longer than largest is refused before any pixel is read.
std::string ReadPngRgba(const std::string& path, int largest, int& width, int& height, std::vector<std::uint8_t>& rgba);
// width x height 8-bit red, green, blue to the open file; "" or the error.
std::string WriteRgbPng(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height);
// The zTXt chunks before the pixels of the open PNG file, each text at most MaxStoredText bytes; "" or the
// error. A chunk libpng passed over is named in `warning` (" (libpng: ...)"), else it is left "".
std::string ReadPngText(std::FILE* file, TextChunks& text, std::string& warning);
