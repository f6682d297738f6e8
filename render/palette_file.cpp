// Palette files: PNG strips through libpng, or lists of hex colours.
#include "render/palette.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A text palette longer than this is not a list of colours.
constexpr std::size_t MostTextBytes = 1 << 20;
// A PNG larger than these is not a strip.
constexpr double MostStripPixels = 1 << 24;
constexpr std::size_t MostStripBytes = std::size_t{128} << 20;

// The strip from the file's bytes: a pipe or a FIFO can be read only once.
std::string ReadStrip(const std::string& bytes, std::vector<Rgb>& colours) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Through a stream on the bytes, libpng says of a cut file what it says of one read from disk.
  std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (!file) return "cannot be read";
  std::string problem;
  if (!png_image_begin_read_from_stdio(&image, file)) {
    problem = std::string("is a damaged PNG file: ") + image.message;
  } else if (static_cast<double>(image.width) * image.height > MostStripPixels) {
    png_image_free(&image);
    problem = "is too large for a palette strip";
  } else {
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
      problem = std::string("is a damaged PNG file: ") + image.message;
    } else {
      const std::size_t width = std::min<std::size_t>(image.width, MostPaletteColours);
      for (std::size_t x = 0; x < width; ++x) colours.push_back({pixels[3 * x] / 255.0, pixels[3 * x + 1] / 255.0, pixels[3 * x + 2] / 255.0});
    }
  }
  std::fclose(file);
  return problem;
}

// Appends up to `most` bytes more; false when the file cannot be read.
bool ReadMore(std::ifstream& file, std::size_t most, std::string& bytes) {
  const std::size_t had = bytes.size();
  bytes.resize(had + most);
  file.read(bytes.data() + had, static_cast<std::streamsize>(most));
  bytes.resize(had + static_cast<std::size_t>(file.gcount()));
  return !file.bad();
}

}  // namespace

std::string ReadPaletteFile(const std::string& path, std::vector<Rgb>& colours) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "is a directory";
  // The file is opened and read once; what it is comes from its bytes.
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot be opened";
  std::string bytes;
  if (!ReadMore(file, MostTextBytes + 1, bytes)) return "cannot be read";
  const bool png = bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
  if (png && bytes.size() > MostTextBytes) {
    if (!ReadMore(file, MostStripBytes - bytes.size() + 1, bytes)) return "cannot be read";
    if (bytes.size() > MostStripBytes) return "is too large for a palette strip";
  }
  std::vector<Rgb> read;
  std::string problem;
  if (png) {
    problem = ReadStrip(bytes, read);
  } else if (bytes.size() > MostTextBytes) {
    problem = "is too large for a list of colours";
  } else {
    problem = ParseColourList(bytes, read);
  }
  if (!problem.empty()) return problem;
  colours = read;
  return "";
}
