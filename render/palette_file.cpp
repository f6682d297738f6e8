// Palette files: PNG strips through libpng, or lists of hex colours.
#include "render/palette.h"

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// A text palette longer than this is not a list of colours.
constexpr std::size_t MostTextBytes = 1 << 20;
// A PNG larger than this is not a strip.
constexpr double MostStripPixels = 1 << 24;

std::string ReadStrip(const std::string& path, std::vector<Rgb>& colours) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::string("is a damaged PNG file: ") + image.message;
  if (static_cast<double>(image.width) * image.height > MostStripPixels) {
    png_image_free(&image);
    return "is too large for a palette strip";
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::string("is a damaged PNG file: ") + image.message;
  const std::size_t width = std::min<std::size_t>(image.width, MostPaletteColours);
  for (std::size_t x = 0; x < width; ++x) colours.push_back({pixels[3 * x] / 255.0, pixels[3 * x + 1] / 255.0, pixels[3 * x + 2] / 255.0});
  return "";
}

}  // namespace

std::string ReadPaletteFile(const std::string& path, std::vector<Rgb>& colours) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "is a directory";
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot be opened";
  std::string bytes(MostTextBytes + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return "cannot be read";
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  std::vector<Rgb> read;
  std::string problem;
  if (bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0) {
    problem = ReadStrip(path, read);
  } else if (bytes.size() > MostTextBytes) {
    problem = "is too large for a list of colours";
  } else {
    problem = ParseColourList(bytes, read);
  }
  if (!problem.empty()) return problem;
  colours = read;
  return "";
}
