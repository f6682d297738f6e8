// The box table and the drawing of boxes, corner marks and home marks; redraw and zoom.
#include "boxes/box_table.h"

#include <cmath>

#include "screen/screen.h"

BoxTableRecord BoxTable;

namespace {

// The four sides and the home mark, in drawing order.
void DrawOutline(int box, Colour colour, std::uint16_t style) {
  const float* x = BoxTable.CornerX[box];
  const float* y = BoxTable.CornerY[box];
  DrawLine(x[1], y[1], x[2], y[2], colour, style);
  DrawLine(x[2], y[2], x[3], y[3], colour, style);
  DrawLine(x[3], y[3], x[4], y[4], colour, style);
  DrawLine(x[4], y[4], x[1], y[1], colour, style);
  float homeX = x[1] + BoxTable.HomeMarkDX[box];
  float homeY = y[1] + BoxTable.HomeMarkDY[box];
  DrawLine(x[1], y[1], homeX, homeY, colour, style);
}

void DrawMarkSquare(int box, int corner, Colour colour, std::uint16_t style, float halfSize) {
  if (corner == 0) return;
  float x = BoxTable.CornerX[box][corner], y = BoxTable.CornerY[box][corner];
  float left = x - halfSize, right = x + halfSize, bottom = y - halfSize, top = y + halfSize;
  DrawLine(right, top, right, bottom, colour, style);
  DrawLine(right, bottom, left, bottom, colour, style);
  DrawLine(left, bottom, left, top, colour, style);
  DrawLine(left, top, right, top, colour, style);
}

}  // namespace

void DrawBox(int box, std::uint16_t style) {
  DrawOutline(box, Foreground, style);
  if (style != SolidStyle) return;
  DrawCornerMark(box, EditorState.SelectedCorner1, style, MarkHalfSize1);
  DrawCornerMark(box, EditorState.SelectedCorner2, style, MarkHalfSize2);
}

void EraseBox(int box) {
  DrawOutline(box, Background, SolidStyle);
  if (EditorState.SelectedCorner1 == 0) return;
  EraseCornerMark(box, EditorState.SelectedCorner1, MarkHalfSize1);
  EraseCornerMark(box, EditorState.SelectedCorner2, MarkHalfSize2);
}

void DrawCornerMark(int box, int corner, std::uint16_t style, float halfSize) {
  DrawMarkSquare(box, corner, Foreground, style, halfSize);
}

void EraseCornerMark(int box, int corner, float halfSize) {
  DrawMarkSquare(box, corner, Background, SolidStyle, halfSize);
}

void ComputeHomeMark(int box) {
  float dx = BoxTable.CornerX[box][LR] - BoxTable.CornerX[box][UL];
  float dy = BoxTable.CornerY[box][LR] - BoxTable.CornerY[box][UL];
  float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) {
    // Corners 1 and 3 on one point: no direction, so no visible mark.
    BoxTable.HomeMarkDX[box] = 0;
    BoxTable.HomeMarkDY[box] = 0;
    return;
  }
  BoxTable.HomeMarkDX[box] = dx * HomeMarkLength / length;
  BoxTable.HomeMarkDY[box] = dy * HomeMarkLength / length;
}

void RedrawAll() {
  for (int box = 1; box <= BoxTable.BoxCount; ++box)
    if (box != BoxTable.CurrentBox) DrawBox(box, DottedStyle);
  DrawBox(BoxTable.CurrentBox, SolidStyle);
}

void ToggleZoom() {
  EditorState.ZoomedOut = !EditorState.ZoomedOut;
  const float* window = EditorState.ZoomedOut ? WideWindow : NormalWindow;
  std::copy(window, window + 4, EditorState.WorldWindow);
  SetWorldWindow(window[0], window[1], window[2], window[3]);
  ClearGraphicsViewport();
  RedrawAll();
}
