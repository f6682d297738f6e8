// The 8 x 8 glyphs of character codes 0 to 255.
#pragma once
#include <cstdint>

// Row 0 first; in each row the leftmost pixel is the top bit.
extern const std::uint8_t Font8x8[256][8];
