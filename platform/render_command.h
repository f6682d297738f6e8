// F8's picture drawn by the boxshape-render installed beside the editor; each platform decides how its
// keys may stop it.
#pragma once
#include <string>

#include "platform/platform.h"

std::string DrawWithRenderer(const std::string& drawing, int width, int height, const std::string& fileName,
                             DrawingWatch watch);
