// Drawing the editor's framebuffer and the line editor's cursor mark as 32-bit pixels.
#include "platform/picture.h"

#include <cstring>

namespace {

// Inverts the lower rows of the text cell under the line editor's cursor: one row for overwrite, half
// the cell for insert.
void DrawLineCursor(std::uint32_t* pixels, int pitchPixels) {
  int row = Screen.LineCursorRow, column = Screen.LineCursorColumn;
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return;
  int firstLine = Screen.LineCursorInsert ? 4 : 7;
  for (int line = firstLine; line < 8; ++line) {
    std::uint32_t* cell = pixels + ((row - 1) * 8 + line) * pitchPixels + (column - 1) * 8;
    for (int x = 0; x < 8; ++x) cell[x] = cell[x] == LitColour ? DarkColour : LitColour;
  }
}

}  // namespace

bool PictureChanged(const ShownPicture& shown) {
  return shown.Stale || shown.Cursor != Screen.LineCursorShown ||
         (Screen.LineCursorShown && (shown.Insert != Screen.LineCursorInsert || shown.Row != Screen.LineCursorRow ||
                                     shown.Column != Screen.LineCursorColumn)) ||
         std::memcmp(shown.Pixels, Screen.Pixels, sizeof Screen.Pixels) != 0;
}

void DrawScreenPicture(std::uint32_t* pixels, int pitchPixels, ShownPicture& shown) {
  for (int row = 0; row < ScreenPixelHeight; ++row) {
    const std::uint8_t* bits = Screen.Pixels + row * FramebufferStride;
    std::uint32_t* out = pixels + row * pitchPixels;
    for (int byte = 0; byte < FramebufferStride; ++byte) {
      unsigned value = bits[byte];
      for (int bit = 0; bit < 8; ++bit) *out++ = (value & (0x80u >> bit)) ? LitColour : DarkColour;
    }
  }
  if (Screen.LineCursorShown) DrawLineCursor(pixels, pitchPixels);
  std::memcpy(shown.Pixels, Screen.Pixels, sizeof Screen.Pixels);
  shown.Cursor = Screen.LineCursorShown;
  shown.Insert = Screen.LineCursorInsert;
  shown.Row = Screen.LineCursorRow;
  shown.Column = Screen.LineCursorColumn;
  shown.Stale = false;
}
