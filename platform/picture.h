// The editor's screen as 32-bit pixels, for the platforms that show it: the SDL window and the web page.
#pragma once
#include <cstdint>

#include "screen/screen.h"

// Both read the same as ARGB words and as RGBA bytes in memory, so every display takes them as they are.
constexpr std::uint32_t LitColour = 0xFFE0E0E0u;
constexpr std::uint32_t DarkColour = 0xFF000000u;

// What a display shows now, so that an unchanged picture is not sent again.
struct ShownPicture {
  std::uint8_t Pixels[sizeof Screen.Pixels];
  bool Cursor = false, Insert = false;
  int Row = 0, Column = 0;
  bool Stale = true;  // exposed, resized or shown again: must be drawn whatever the pixels say
};

// Called by a platform before presenting: true when the screen differs from what it shows.
bool PictureChanged(const ShownPicture& shown);
// Draws the screen with the line editor's cursor mark into 640 x 200 pixels, rows pitchPixels apart, and
// records it as shown.
void DrawScreenPicture(std::uint32_t* pixels, int pitchPixels, ShownPicture& shown);
