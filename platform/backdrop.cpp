// The backdrop picture read for the window and the scripted driver, with the renderer's PNG reader.
#include "platform/layers.h"

#include "fit/shape.h"
#include "render/picture.h"

std::string LoadBackdrop(LayerSet& layers, const std::string& fileName) {
  if (fileName.empty()) {
    layers.Backdrop.clear();
    return "";
  }
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error = ReadPngRgba(fileName, LargestShapePicture, width, height, rgba);
  if (!error.empty()) return error;
  layers.BackdropWidth = width;
  layers.BackdropHeight = height;
  layers.Backdrop = std::move(rgba);
  return "";
}
