// Reading a target picture with libpng's simplified interface as grey and alpha.
#include "fit/target.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fit/shape.h"

std::string ReadTargetMask(const std::string& path, const TargetSettings& settings, TargetMask& mask) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::strerror(errno);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) return std::string("not a readable PNG: ") + image.message;
  if (image.width > MostTargetSide || image.height > MostTargetSide) {
    png_image_free(&image);
    return "the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
           "; at most " + std::to_string(MostTargetSide) + " x " + std::to_string(MostTargetSide) + " is taken";
  }
  const bool transparency = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_GA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return std::string("not a readable PNG: ") + image.message;
  }
  mask.Width = static_cast<int>(image.width), mask.Height = static_cast<int>(image.height);
  mask.Inside = ShapeMask(pixels.data(), mask.Width, mask.Height, transparency, settings, mask.Threshold);
  return "";
}
