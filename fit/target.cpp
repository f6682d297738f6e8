// Reading a target picture with libpng's simplified interface as grey and alpha.
#include "fit/target.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fit/shape.h"

namespace {

// Opens a plain file for reading, or says why not: a FIFO is opened without waiting for a writer, so that
// it is refused rather than waited on.
std::FILE* OpenPlainFile(const std::string& path, std::string& error) {
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    error = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    error = "is a folder";
  } else if (!S_ISREG(status.st_mode)) {
    error = "is not a plain file";
  }
  if (!error.empty()) {
    close(descriptor);
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (!file) {
    error = std::strerror(errno);
    close(descriptor);
  }
  return file;
}

}  // namespace

std::string ReadTargetMask(const std::string& path, const TargetSettings& settings, TargetMask& mask) {
  std::string error;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenPlainFile(path, error), std::fclose);
  if (!file) return error;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) return std::string("not a readable PNG: ") + image.message;
  if (image.width > LargestShapePicture || image.height > LargestShapePicture) {
    png_image_free(&image);
    return "the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
           "; at most " + std::to_string(LargestShapePicture) + " x " + std::to_string(LargestShapePicture) + " is taken";
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_GA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return std::string("not a readable PNG: ") + image.message;
  }
  mask.Width = static_cast<int>(image.width), mask.Height = static_cast<int>(image.height);
  // An alpha channel opaque everywhere, as many exports carry, shapes nothing: the grey levels do, as in the
  // editor's backdrop.
  mask.Transparency = false;
  for (std::size_t i = 1; alpha && i < pixels.size() && !mask.Transparency; i += 2) mask.Transparency = pixels[i] < 255;
  mask.Inside = ShapeMask(pixels.data(), mask.Width, mask.Height, mask.Transparency, settings, mask.Threshold);
  return "";
}
