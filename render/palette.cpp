// Built-in palettes, colour lists and gradient lookup.
#include "render/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Palette {
  const char* Name;
  std::vector<Rgb> Colours;
};

// Channels from 0 to 255 become 0 to 1, so 255 gives 1.0 and 0 gives 0.
Rgb Bytes(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Built once, on the first call. Its order is the order of PaletteNames, and its first entry is
// the default.
const std::vector<Palette>& Palettes() {
  static const std::vector<Palette> palettes = {
      {"spectrum", {Bytes(230, 60, 50), Bytes(245, 170, 40), Bytes(235, 225, 70), Bytes(90, 200, 80), Bytes(50, 190, 200),
                    Bytes(70, 110, 230), Bytes(160, 90, 220), Bytes(230, 90, 170)}},
      {"fire", {Bytes(255, 80, 20), Bytes(255, 200, 60), Bytes(200, 30, 30), Bytes(255, 140, 0), Bytes(255, 240, 160), Bytes(150, 40, 10)}},
      {"ocean", {Bytes(40, 120, 220), Bytes(60, 210, 190), Bytes(140, 200, 255), Bytes(20, 70, 160), Bytes(110, 230, 140), Bytes(200, 240, 255)}},
      {"forest", {Bytes(60, 160, 60), Bytes(170, 210, 80), Bytes(120, 80, 40), Bytes(30, 110, 70), Bytes(220, 190, 90), Bytes(100, 190, 140)}},
      // Gradients whose neighbours blend well, for the blend mode.
      {"sunset", {Bytes(40, 20, 120), Bytes(170, 40, 140), Bytes(240, 90, 70), Bytes(255, 190, 60), Bytes(255, 245, 180)}},
      {"ice", {Bytes(20, 40, 110), Bytes(40, 120, 200), Bytes(120, 210, 230), Bytes(235, 250, 255)}},
  };
  return palettes;
}

// Gives -1 for any character that is not a hex digit, which fails the test in ParseColourList.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::vector<std::string>& PaletteNames() {
  // Filled on the first call and reused after that.
  static std::vector<std::string> names;
  if (names.empty()) {
    for (const Palette& palette : Palettes()) names.push_back(palette.Name);
  }
  return names;
}

std::vector<Rgb> BuiltInPalette(const std::string& name) {
  for (const Palette& palette : Palettes()) {
    if (name == palette.Name) return palette.Colours;
  }
  // An unknown name falls back to the first palette and does not fail.
  return Palettes().front().Colours;
}

std::string ParseColourList(const std::string& text, std::vector<Rgb>& colours) {
  std::vector<Rgb> read;
  const char* const separators = " \t\r\n,";
  std::size_t start = text.find_first_not_of(separators);
  while (start != std::string::npos) {
    // When no separator follows, npos is cut to the text's end, so the last word runs to the end.
    std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    const std::string word = text.substr(start, end - start);
    for (char c : word) {
      // The printable-ASCII test comes before the hex test, so the message that quotes the word
      // never holds control bytes.
      if (c < ' ' || c > '~') return "holds characters that are not hex colours";
    }
    // The word is never empty, because it starts at a character that is not a separator.
    const std::string digits = word[0] == '#' ? word.substr(1) : word;
    bool hex = digits.size() == 6;
    for (char c : digits) hex = hex && HexDigit(c) >= 0;
    if (!hex) return "\"" + word.substr(0, 20) + "\" is not a colour RRGGBB of six hex digits";
    // Checked before each push, so exactly MostPaletteColours colours pass, and one more is
    // refused.
    if (read.size() == MostPaletteColours) return "more than " + std::to_string(MostPaletteColours) + " colours";
    // The pairs of digits are the channels, so "ff8000" gives 255, 128 and 0.
    auto channel = [&](int i) { return HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1]); };
    read.push_back(Bytes(channel(0), channel(2), channel(4)));
    start = text.find_first_not_of(separators, end);
  }
  if (read.empty()) return "no colours";
  // The caller's colours change only when the whole list is read.
  colours = read;
  return "";
}

std::string ColourListText(const std::vector<Rgb>& colours) {
  std::string text;
  for (const Rgb& c : colours) {
    char hex[8];
    // lround(c*255) undoes Bytes, so 128/255 is written as "80".
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<int>(std::lround(c.R * 255)),
                  static_cast<int>(std::lround(c.G * 255)), static_cast<int>(std::lround(c.B * 255)));
    // Commas go only between colours.
    text += (text.empty() ? "" : ",") + std::string(hex);
  }
  return text;
}

Rgb GradientAt(const std::vector<Rgb>& colours, double position) {
  // A single colour is returned as it is, since colours.size() - 2 would wrap below.
  if (colours.size() == 1) return colours.front();
  // Five colours at position 0.6 give at = 2.4, so left is 2 and t is 0.4. Position 1 gives at =
  // 4, and left is capped at 3 with t = 1, which is the last colour.
  double at = std::clamp(position, 0.0, 1.0) * static_cast<double>(colours.size() - 1);
  std::size_t left = std::min(static_cast<std::size_t>(at), colours.size() - 2);
  double t = at - static_cast<double>(left);
  const Rgb& a = colours[left];
  const Rgb& b = colours[left + 1];
  return {a.R + t * (b.R - a.R), a.G + t * (b.G - a.G), a.B + t * (b.B - a.B)};
}
