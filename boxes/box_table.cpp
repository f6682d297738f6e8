// The box table and the drawing of boxes, corner marks and home marks; redraw and zoom.
#include "boxes/box_table.h"

#include <algorithm>
#include <cmath>

#include "screen/screen.h"

// The one table that every command reads and edits. Its rows and corners are counted from 1.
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
  // The home mark is a stroke from corner 1 by the stored offset. It is drawn along with the
  // outline, so erasing the outline erases the mark too.
  float homeX = x[1] + BoxTable.HomeMarkDX[box];
  float homeY = y[1] + BoxTable.HomeMarkDY[box];
  DrawLine(x[1], y[1], homeX, homeY, colour, style);
}

void DrawMarkSquare(int box, int corner, Colour colour, std::uint16_t style, float halfSize) {
  // Corner 0 means no selection, so callers may pass an unset slot. Example: a corner at (1,1)
  // with halfSize 0.02 gets a square from 0.98 to 1.02 on each axis.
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
  // Only the current, solid box shows the selection marks; dotted boxes get the outline alone.
  if (style != SolidStyle) return;
  DrawCornerMark(box, EditorState.SelectedCorner1, style, MarkHalfSize1);
  DrawCornerMark(box, EditorState.SelectedCorner2, style, MarkHalfSize2);
}

void EraseBox(int box) {
  // The outline is always erased in the solid style, so every pixel of a dotted outline is covered
  // as well.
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
  // Example: the unit square has corner 1 at (0,1) and corner 3 at (1,0), giving dx 1, dy -1 and
  // length √2, so the mark points down and to the right and is HomeMarkLength long.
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

namespace {

const float* BaseWindow() { return EditorState.ZoomedOut ? WideWindow : NormalWindow; }

// Puts the window in force and draws the boxes on the cleared drawing area, as "z" always has.
void ShowWindow(const float* window) {
  // Entries 0 and 2 are the x bounds and 1 and 3 the y bounds. They are kept in EditorState so
  // that ZoomFactor and the equality checks see them. The whole area is cleared and redrawn, which
  // is why callers skip a window equal to the one in force.
  std::copy(window, window + 4, EditorState.WorldWindow);
  SetWorldWindow(window[0], window[1], window[2], window[3]);
  ClearGraphicsViewport();
  RedrawAll();
}

}  // namespace

void ToggleZoom() {
  // A zoomed or panned window goes back to the base view without switching between normal and
  // wide.
  if (!std::equal(EditorState.WorldWindow, EditorState.WorldWindow + 4, BaseWindow())) {
    ShowWindow(BaseWindow());
    return;
  }
  EditorState.ZoomedOut = !EditorState.ZoomedOut;
  ShowWindow(BaseWindow());
}

void PinchWindow(const float* start, double factor, double x, double y, double shiftX, double shiftY) {
  const float* base = BaseWindow();
  // startZoom is how far the start window is zoomed in from the base view, and the clamp keeps
  // startZoom × factor within the bounds. Example: startZoom 2 and LargestZoom 8 allow a factor of
  // at most 4.
  const double startZoom = static_cast<double>(base[2] - base[0]) / (start[2] - start[0]);
  factor = std::clamp(factor, SmallestZoom / startZoom, LargestZoom / startZoom);
  const float window[4] = {static_cast<float>(x + (start[0] - x + shiftX) / factor),
                           static_cast<float>(y + (start[1] - y + shiftY) / factor),
                           static_cast<float>(x + (start[2] - x + shiftX) / factor),
                           static_cast<float>(y + (start[3] - y + shiftY) / factor)};
  if (std::equal(window, window + 4, EditorState.WorldWindow)) return;
  ShowWindow(window);
}

float ZoomFactor() {
  const float* base = BaseWindow();
  return (base[2] - base[0]) / (EditorState.WorldWindow[2] - EditorState.WorldWindow[0]);
}

void ZoomAbout(float column, float row, int notches) {
  // Four notches double the zoom, and negative notches zoom out. The 0.999 and 1.001 slack lets a
  // zoom that rounds near a bound still reach it. Past a bound the wheel does nothing rather than
  // clamping.
  double factor = std::exp2(notches / 4.0);
  double zoom = ZoomFactor() * factor;
  if (zoom < SmallestZoom * 0.999 || zoom > LargestZoom * 1.001) return;
  // The world point under the pointer stays under it.
  double x = ColumnToWorld(column), y = RowToWorld(row);
  const float* w = EditorState.WorldWindow;
  // Each edge's distance from the pointer shrinks by factor. Example: x 0.5, left edge 0 and
  // factor 2 give a left edge of 0.25.
  const float window[4] = {static_cast<float>(x - (x - w[0]) / factor), static_cast<float>(y - (y - w[1]) / factor),
                           static_cast<float>(x + (w[2] - x) / factor), static_cast<float>(y + (w[3] - y) / factor)};
  ShowWindow(window);
}

void PanWindow(const float* start, float dx, float dy) {
  // The offset is applied to the pan's start window, not the current one, so the moves of one pan
  // do not add up.
  const float window[4] = {start[0] + dx, start[1] + dy, start[2] + dx, start[3] + dy};
  if (std::equal(window, window + 4, EditorState.WorldWindow)) return;
  ShowWindow(window);
}
