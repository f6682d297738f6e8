// Reading a target picture with libpng's simplified interface, and Otsu's threshold on its grey levels.
#include "fit/target.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The level that best splits the histogram in two by the variance between the classes: the shape is
// the levels below it.
int OtsuThreshold(const std::vector<long>& histogram) {
  double total = 0, sum = 0;
  for (int level = 0; level < 256; ++level) total += histogram[level], sum += double(level) * histogram[level];
  double below = 0, belowSum = 0, best = -1;
  int threshold = 0;
  for (int level = 0; level < 256; ++level) {
    below += histogram[level], belowSum += double(level) * histogram[level];
    double above = total - below;
    if (below == 0 || above == 0) continue;
    double difference = belowSum / below - (sum - belowSum) / above;
    double between = below * above * difference * difference;
    if (between > best) best = between, threshold = level + 1;
  }
  return threshold;
}

}  // namespace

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
  const std::size_t count = static_cast<std::size_t>(mask.Width) * mask.Height;
  mask.Inside.assign(count, 0);
  mask.Threshold = -1;
  if (transparency) {
    for (std::size_t i = 0; i < count; ++i) mask.Inside[i] = (pixels[2 * i + 1] >= 128) != settings.Invert;
    return "";
  }
  std::vector<long> histogram(256, 0);
  for (std::size_t i = 0; i < count; ++i) ++histogram[pixels[2 * i]];
  mask.Threshold = settings.Threshold >= 0 ? settings.Threshold : OtsuThreshold(histogram);
  for (std::size_t i = 0; i < count; ++i) mask.Inside[i] = (pixels[2 * i] < mask.Threshold) != settings.Invert;
  return "";
}
