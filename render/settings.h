// The settings a picture of boxshape-render carries, to render it again (--from-png).
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "render/picture.h"
#include "render/picture_job.h"

struct StoredSettings {
  std::vector<std::pair<std::string, std::string>> Settings;  // rendering options and their values, "" for a flag
  std::vector<std::string> Ignored;                            // every other stored line, as it was
  std::string Input;
  bool HasSettings = false;
  bool HasInput = false;
  std::string Warning;  // " (libpng: ...)" when libpng passed over a chunk, else ""
};

// Only these options are ever taken from a picture: what it shows, never where output goes or what the
// program does.
bool IsRenderingSetting(const std::string& option, bool& takesValue);
// Reads the open PNG's settings; "" or the error.
std::string ReadStoredSettings(std::FILE* png, StoredSettings& stored);
