// The emulated display: viewports, the world window, line and point drawing, clears and text output.
#include "screen/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "screen/font.h"
#include "screen/services.h"

// The one display state that every drawing, text and viewport call in this file reads and changes.
DisplayState Screen;

namespace {

// When the condition fails, a hook set in ScreenCalls.Fatal is called first, and
// ScreenFatalDefault runs if that call comes back.
void Require(bool condition) {
  if (condition) return;
  // Called from here, not through a helper, so that the report's address is the failing call's.
  if (ScreenCalls.Fatal) ScreenCalls.Fatal("Illegal function call");
  ScreenFatalDefault("Illegal function call");
}

void SetPixelTo(int column, int row, Colour colour) {
  // One bit a pixel, leftmost in the top bit: column 13 lands in byte 1 under the mask 0x80 >> 5 =
  // 0x04. Foreground sets the bit and Background clears it.
  std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (column & 7));
  std::uint8_t& byte = Screen.Pixels[row * FramebufferStride + (column >> 3)];
  byte = colour == Foreground ? byte | bit : byte & ~bit;
}

void ClearPixelRows(int firstRow, int lastRow) {
  // Both row bounds are included, and a zero bit is Background.
  std::memset(Screen.Pixels + firstRow * FramebufferStride, 0, (lastRow - firstRow + 1) * FramebufferStride);
}

void ClearTextRows(int firstRow, int lastRow) {
  // Text row n covers pixel rows 8(n-1) to 8n-1, so rows 1 to 25 clear pixel rows 0 to 199.
  ClearPixelRows(8 * (firstRow - 1), 8 * lastRow - 1);
  for (int row = firstRow; row <= lastRow; ++row) std::memset(Screen.Text[row - 1], ' ', ScreenColumns);
}

void ApplyWorldWindow() {
  // Pixels per world unit. With ScreenMode's window, the view 0..639 over the world 0..639 gives
  // 1.
  Screen.ScaleX = (Screen.ViewX2 - Screen.ViewX1) / (Screen.WorldXMax - Screen.WorldXMin);
  Screen.ScaleY = (Screen.ViewY2 - Screen.ViewY1) / (Screen.WorldYMax - Screen.WorldYMin);
}

// One end of a segment being clipped: the parameter along it and the viewport edge that set it.
struct ClipEnd {
  long double T;
  int Axis;  // 0 none (the end point itself), 1 a column edge, 2 a row edge
  long double Edge;
};

// Narrows the ends to the side where p + t d >= low; false when nothing of the segment is left.
bool ClipSide(long double p, long double d, long double low, int axis, long double edge, ClipEnd& start,
              ClipEnd& end) {
  // A segment parallel to this side is kept whole or dropped whole, depending on whether its start
  // lies on the kept side.
  if (d == 0) return p >= low;
  long double t = (low - p) / d;
  if (d > 0 && t > start.T) start = {t, axis, edge};
  if (d < 0 && t < end.T) end = {t, axis, edge};
  return start.T <= end.T;
}

// The other coordinate where the segment meets axis = edge, measured from the nearer end so that a far
// end point costs no precision.
long double Crossing(long double a1, long double o1, long double a2, long double o2, long double edge) {
  if (std::fabs(edge - a1) <= std::fabs(edge - a2)) return o1 + (o2 - o1) * ((edge - a1) / (a2 - a1));
  return o2 + (o1 - o2) * ((edge - a2) / (a1 - a2));
}

}  // namespace

bool PixelIsLit(int column, int row) {
  return (Screen.Pixels[row * FramebufferStride + (column >> 3)] >> (7 - (column & 7))) & 1;
}

void ScreenMode(int mode) {
  // Asking for the current mode again keeps the screen, the cursor and the world window as they
  // are.
  if (Screen.Mode == mode) return;
  Screen.Mode = mode;
  Screen.TextTop = 1;
  Screen.TextBottom = ScreenRows;
  ClearTextRows(1, ScreenRows);
  Screen.CursorRow = 1;
  Screen.CursorColumn = 1;
  Screen.LineCursorShown = false;
  // No world window: world units are pixels, y down.
  Screen.ViewX1 = 0;
  Screen.ViewY1 = 0;
  Screen.ViewX2 = ScreenPixelWidth - 1;
  Screen.ViewY2 = ScreenPixelHeight - 1;
  Screen.WorldXMin = 0;
  Screen.WorldXMax = ScreenPixelWidth - 1;
  Screen.WorldYMin = -(ScreenPixelHeight - 1);
  Screen.WorldYMax = 0;
  ApplyWorldWindow();
  // WorldToRow computes ViewY1 + (WorldYMax - y) * ScaleY. With WorldYMax 0 and ScaleY negated to
  // -1, y = 10 gives row 10, so y runs down as pixels do.
  Screen.ScaleY = -Screen.ScaleY;
}

void SetTextViewport(int top, int bottom) {
  Require(1 <= top && top <= bottom && bottom <= ScreenRows);
  Screen.TextTop = top;
  Screen.TextBottom = bottom;
  Screen.CursorRow = top;
  Screen.CursorColumn = 1;
}

void SetGraphicsViewport(int x1, int y1, int x2, int y2) {
  Require(Screen.Mode == GraphicsMode && 0 <= x1 && x1 < x2 && x2 < ScreenPixelWidth && 0 <= y1 && y1 < y2 &&
          y2 < ScreenPixelHeight);
  Screen.ViewX1 = x1;
  Screen.ViewY1 = y1;
  Screen.ViewX2 = x2;
  Screen.ViewY2 = y2;
  ApplyWorldWindow();
}

void SetWorldWindow(float x1, float y1, float x2, float y2) {
  Require(Screen.Mode == GraphicsMode && x1 != x2 && y1 != y2);
  Screen.WorldXMin = std::min(x1, x2);
  Screen.WorldXMax = std::max(x1, x2);
  Screen.WorldYMin = std::min(y1, y2);
  Screen.WorldYMax = std::max(y1, y2);
  ApplyWorldWindow();
}

void ClearWholeScreen() {
  ClearTextRows(1, ScreenRows);
  Screen.CursorRow = Screen.TextTop;
  Screen.CursorColumn = 1;
}

void ClearTextViewport() {
  ClearTextRows(Screen.TextTop, Screen.TextBottom);
  Screen.CursorRow = Screen.TextTop;
  Screen.CursorColumn = 1;
}

void ClearGraphicsViewport() {
  for (int row = Screen.ViewY1; row <= Screen.ViewY2; ++row)
    for (int column = Screen.ViewX1; column <= Screen.ViewX2; ++column) SetPixelTo(column, row, Background);
}

void DrawLine(float x1, float y1, float x2, float y2, Colour colour, std::uint16_t style) {
  Require(Screen.Mode == GraphicsMode);
  DrawPixelLine(WorldToColumnExact(x1), WorldToRowExact(y1), WorldToColumnExact(x2), WorldToRowExact(y2), colour, style);
}

void DrawPixelLine(double column1, double row1, double column2, double row2, Colour colour, std::uint16_t style) {
  // One sum tests all four ends, since a NaN or infinity in any of them makes the sum non-finite.
  if (!std::isfinite(column1 + row1 + column2 + row2)) return;  // a corner beyond every range shows nothing
  // Clip the segment between the integer end points; crossings are rounded to the nearest pixel.
  long double dc = static_cast<long double>(column2) - column1;
  long double dr = static_cast<long double>(row2) - row1;
  ClipEnd first{0, 0, 0}, last{1, 0, 0};
  // Each upper bound is tested as a lower bound on the negated coordinate: -column >= -ViewX2 is
  // column <= ViewX2.
  if (!ClipSide(column1, dc, Screen.ViewX1, 1, Screen.ViewX1, first, last) ||
      !ClipSide(-column1, -dc, -Screen.ViewX2, 1, Screen.ViewX2, first, last) ||
      !ClipSide(row1, dr, Screen.ViewY1, 2, Screen.ViewY1, first, last) ||
      !ClipSide(-row1, -dr, -Screen.ViewY2, 2, Screen.ViewY2, first, last))
    return;
  // An end cut at a column edge takes that edge and the rounded row where the segment crosses it,
  // and the reverse for a row edge. The clamp keeps a crossing that rounds just past the viewport
  // inside it.
  auto endPoint = [&](const ClipEnd& clip, double column, double row, int& c, int& r) {
    long double clippedColumn = column, clippedRow = row;
    if (clip.Axis == 1) {
      clippedColumn = clip.Edge;
      clippedRow = std::nearbyint(Crossing(column1, row1, column2, row2, clip.Edge));
    } else if (clip.Axis == 2) {
      clippedRow = clip.Edge;
      clippedColumn = std::nearbyint(Crossing(row1, column1, row2, column2, clip.Edge));
    }
    c = static_cast<int>(std::clamp<long double>(clippedColumn, Screen.ViewX1, Screen.ViewX2));
    r = static_cast<int>(std::clamp<long double>(clippedRow, Screen.ViewY1, Screen.ViewY2));
  };
  int c1, r1, c2, r2;
  endPoint(first, column1, row1, c1, r1);
  endPoint(last, column2, row2, c2, r2);
  // After this swap the column never decreases, so the walk below only ever steps the column up.
  if (c2 < c1) {
    std::swap(c1, c2);
    std::swap(r1, r2);
  }
  // Walk from the left end with the error term 4 minor - major; the style restarts at bit 15.
  int columnDistance = c2 - c1;
  int rowDistance = std::abs(r2 - r1);
  int rowStep = r2 < r1 ? -1 : 1;
  bool followColumns = rowDistance < columnDistance;
  int major = followColumns ? columnDistance : rowDistance;
  int minor = followColumns ? rowDistance : columnDistance;
  // Trace from (0,0) to (4,1): major 4, minor 1, error 0. The first step is diagonal and leaves
  // error -12, and the next three steps move along the row. The pixels lit are (0,0), (1,1),
  // (2,1), (3,1) and (4,1).
  int error = 4 * minor - major;
  int column = c1, row = r1;
  for (int position = 0; position <= major; ++position) {
    // Position 0 tests bit 15 of the style. DottedStyle 0x8888 lights positions 0, 4, 8 and 12 of
    // every sixteen.
    if (style & (0x8000u >> (position & 15))) SetPixelTo(column, row, colour);
    if (error < 0) {
      error += 4 * minor;
      if (followColumns) ++column;
      else row += rowStep;
    } else {
      error += 4 * (minor - major);
      ++column;
      row += rowStep;
    }
  }
}

void SetCursor(int row, int column, bool visible) {
  // The row must lie inside the text viewport, not merely on the screen.
  Require(Screen.TextTop <= row && row <= Screen.TextBottom && 1 <= column && column <= ScreenColumns);
  Screen.CursorRow = row;
  Screen.CursorColumn = column;
  Screen.CursorVisible = visible;
}

void PutCharacter(int row, int column, unsigned char character) {
  // A cell is one framebuffer byte wide (80 bytes a row for 80 columns), so the glyph's rows
  // replace whatever graphics were in the cell.
  const std::uint8_t* glyph = Font8x8[character];
  for (int line = 0; line < 8; ++line)
    Screen.Pixels[(8 * (row - 1) + line) * FramebufferStride + column - 1] = glyph[line];
  Screen.Text[row - 1][column - 1] = character;
}

void ScrollTextViewport() {
  int top = Screen.TextTop, bottom = Screen.TextBottom;
  // Moves text rows top+1..bottom up by one (eight pixel rows each) with memmove, because the two
  // ranges overlap. The freed bottom row is then cleared.
  std::memmove(Screen.Pixels + 8 * (top - 1) * FramebufferStride, Screen.Pixels + 8 * top * FramebufferStride,
               8 * (bottom - top) * FramebufferStride);
  std::memmove(Screen.Text[top - 1], Screen.Text[top], (bottom - top) * ScreenColumns);
  ClearTextRows(bottom, bottom);
}

void PrintText(std::string_view text) {
  for (unsigned char character : text) {
    // The wrap comes before the write, so after writing into column 80 the cursor waits at 81
    // until another character arrives.
    if (Screen.CursorColumn > ScreenColumns) NewLine();
    PutCharacter(Screen.CursorRow, Screen.CursorColumn, character);
    ++Screen.CursorColumn;
  }
}

void NewLine() {
  // At the viewport's last row the text scrolls up and the cursor row stays where it is.
  if (Screen.CursorRow < Screen.TextBottom) ++Screen.CursorRow;
  else ScrollTextViewport();
  Screen.CursorColumn = 1;
}

std::string Spaces(int count) {
  Require(count >= 0);
  return std::string(count, ' ');
}

// With no RunCommand hook set, this returns false without running anything.
bool RunCommand(const std::string& line) { return ScreenCalls.RunCommand && ScreenCalls.RunCommand(line); }
