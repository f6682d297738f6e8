// boxshape-fit's target: a PNG read into a mask of its shape.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fit/shape.h"

struct TargetMask {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Inside;  // row 0 on top
  int Threshold = -1;                // the grey level used, -1 when transparency alone chose
  bool Transparency = false;         // the alpha channel chose (it is not opaque everywhere)
};

// Any PNG (grey, RGB, palette; 8 or 16 bits; with or without alpha). With transparency the shape is
// the opaque pixels (with a threshold given, those darker than it), else the pixels darker than the
// threshold. Only plain files are read. "" or the reason, naming no file.
std::string ReadTargetMask(const std::string& path, const TargetSettings& settings, TargetMask& mask);
