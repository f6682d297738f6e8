// Reading back the settings a picture carries, keeping only rendering options.
#include "render/settings.h"

#include <sstream>

// Searches the 22 listed options in order. takesValue tells whether a stored line for that option
// must carry a value.
bool IsRenderingSetting(const std::string& option, bool& takesValue) {
  static const std::pair<const char*, bool> settings[] = {
      {"--name", true},        {"--size", true},        {"--window", true},      {"--mode", true},
      {"--gamma", true},       {"--brightness", true},  {"--vibrancy", true},    {"--background", true},
      {"--transparent", false}, {"--supersample", true}, {"--depth", true},      {"--fill", false},
      {"--steps", false},      {"--palette", true},     {"--colours", true},     {"--seed", true},
      {"--threads", true},     {"--points", true},      {"--density", true},     {"--invert", false},
      {"--like-editor", false}, {"--wide", false},
  };
  for (const auto& setting : settings) {
    if (option == setting.first) {
      takesValue = setting.second;
      return true;
    }
  }
  return false;
}

std::string ReadStoredSettings(std::FILE* png, StoredSettings& stored) {
  TextChunks chunks;
  std::string error = ReadPngText(png, chunks, stored.Warning);
  if (!error.empty()) return error;
  std::string settings;
  for (const auto& chunk : chunks) {
    // When a key appears more than once, the last chunk wins. A picture without a settings chunk
    // gives no lines.
    if (chunk.first == SettingsKey) settings = chunk.second, stored.HasSettings = true;
    if (chunk.first == InputKey) stored.Input = chunk.second, stored.HasInput = true;
  }
  std::istringstream lines(settings);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t space = line.find(' ');
    std::string option = line.substr(0, space);
    bool takesValue = false;
    // Unknown options and lines whose value does not match the option, such as "--fill yes" or a
    // bare "--size", are kept verbatim in Ignored.
    if (!IsRenderingSetting(option, takesValue) || takesValue != (space != std::string::npos)) {
      stored.Ignored.push_back(line);
      continue;
    }
    // Everything after the first space is the value, so "--window -1,-1,1,1" keeps its value
    // whole.
    stored.Settings.emplace_back(option, takesValue ? line.substr(space + 1) : "");
  }
  return "";
}
