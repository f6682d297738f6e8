// The emulated 640 x 200 two-colour display: framebuffer, viewports, world window, lines, points, text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr int ScreenPixelWidth = 640;
constexpr int ScreenPixelHeight = 200;
constexpr int FramebufferStride = ScreenPixelWidth / 8;
constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;
constexpr int TextMode = 0;
constexpr int GraphicsMode = 2;
constexpr std::uint16_t SolidStyle = 0xFFFF;
constexpr std::uint16_t DottedStyle = 0x8888;

enum Colour { Background = 0, Foreground = 1 };

struct DisplayState {
  std::uint8_t Pixels[ScreenPixelHeight * FramebufferStride];  // one bit a pixel, leftmost in the top bit
  unsigned char Text[ScreenRows][ScreenColumns];  // character last written in each cell, blank when cleared
  int Mode;
  int TextTop, TextBottom;         // text viewport, rows from 1
  int CursorRow, CursorColumn;     // the column may stand at 81 after a write into column 80
  bool CursorVisible;              // as last asked for; the graphics mode shows no mark for it
  int ViewX1, ViewY1, ViewX2, ViewY2;  // graphics viewport, bounds included
  double WorldXMin, WorldYMin, WorldXMax, WorldYMax;
  double ScaleX, ScaleY;           // pixels per world unit
  bool LineCursorShown;            // line editor's cursor mark: drawn by the platform over the picture
  bool LineCursorInsert;
  int LineCursorRow, LineCursorColumn;
};

extern DisplayState Screen;

// Round to the nearest integer, a half to the even neighbour (the default rounding mode).
inline long long RoundHalfEven(double value) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(value));
#else
  return __builtin_llrint(value);
#endif
}

// Pixel of a world point, from the viewport's corner.
inline long long WorldToColumn(float x) { return Screen.ViewX1 + RoundHalfEven((x - Screen.WorldXMin) * Screen.ScaleX); }
inline long long WorldToRow(float y) { return Screen.ViewY1 + RoundHalfEven((Screen.WorldYMax - y) * Screen.ScaleY); }
// The same pixel as a whole number in a double: exact for every pixel, and a point far off or NaN cannot
// overflow an integer.
inline double WorldToColumnExact(float x) { return Screen.ViewX1 + __builtin_rint((x - Screen.WorldXMin) * Screen.ScaleX); }
inline double WorldToRowExact(float y) { return Screen.ViewY1 + __builtin_rint((Screen.WorldYMax - y) * Screen.ScaleY); }

// The world point of a pixel position, fractions allowed: the inverse of the two above without their
// rounding, for the pointer.
inline float ColumnToWorld(float column) {
  return static_cast<float>(Screen.WorldXMin + (column - Screen.ViewX1) / Screen.ScaleX);
}
inline float RowToWorld(float row) { return static_cast<float>(Screen.WorldYMax - (row - Screen.ViewY1) / Screen.ScaleY); }
// The pixel position of a world point without rounding, for measuring pointer distances in pixels.
inline float WorldToColumnUnrounded(float x) {
  return static_cast<float>(Screen.ViewX1 + (x - Screen.WorldXMin) * Screen.ScaleX);
}
inline float WorldToRowUnrounded(float y) { return static_cast<float>(Screen.ViewY1 + (Screen.WorldYMax - y) * Screen.ScaleY); }

inline void SetPixel(long long column, long long row) {
  Screen.Pixels[row * FramebufferStride + (column >> 3)] |= static_cast<std::uint8_t>(0x80u >> (column & 7));
}

// Called once for every plotted point: no allocation, no waiting.
inline void PlotPoint(float x, float y) {
#if defined(__wasm__)
  // WebAssembly engines convert to 64-bit integers slowly: the pixel is found and checked in double
  // precision, where a point far off or NaN fails the check.
  double column = WorldToColumnExact(x);
  double row = WorldToRowExact(y);
  if (!(column >= Screen.ViewX1 && column <= Screen.ViewX2 && row >= Screen.ViewY1 && row <= Screen.ViewY2)) return;
  SetPixel(static_cast<int>(column), static_cast<int>(row));
#else
  long long column = WorldToColumn(x);
  long long row = WorldToRow(y);
  if (column < Screen.ViewX1 || column > Screen.ViewX2 || row < Screen.ViewY1 || row > Screen.ViewY2) return;
  SetPixel(column, row);
#endif
}

bool PixelIsLit(int column, int row);

void ScreenMode(int mode);
void SetTextViewport(int top, int bottom);
void SetGraphicsViewport(int x1, int y1, int x2, int y2);
void SetWorldWindow(float x1, float y1, float x2, float y2);
void ClearWholeScreen();
void ClearTextViewport();
void ClearGraphicsViewport();
void DrawLine(float x1, float y1, float x2, float y2, Colour colour, std::uint16_t style);
// The line between two pixels, clipped to the graphics viewport; DrawLine maps its ends and calls this.
void DrawPixelLine(double column1, double row1, double column2, double row2, Colour colour, std::uint16_t style);
void SetCursor(int row, int column, bool visible);
void PrintText(std::string_view text);
void NewLine();
std::string Spaces(int count);
// Runs an outside command line and waits for it; false when it could not be started.
bool RunCommand(const std::string& line);

// For the line editor, which redraws its line in place.
void PutCharacter(int row, int column, unsigned char character);
void ScrollTextViewport();
