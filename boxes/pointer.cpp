// The pointer's commands: a press picks a box, a drag moves, reshapes or turns it, the wheel turns it.
#include <algorithm>
#include <cmath>

#include "boxes/box_table.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace {

constexpr float GripPixels = 5;     // a corner or an edge's middle third is held from this near
constexpr float OutlinePixels = 1;  // a press this near an outline counts as on it

// What a drag moves: the corners listed (all four for the whole box), or the box turning.
struct Grip {
  int Corners[4];
  int Count;  // 0: nothing under the pointer
  bool Turn;
};

struct PixelPoint {
  float X, Y;
};

PixelPoint CornerPixel(int box, int corner) {
  return {WorldToColumnUnrounded(BoxTable.CornerX[box][corner]), WorldToRowUnrounded(BoxTable.CornerY[box][corner])};
}

float Distance(PixelPoint a, PixelPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Distance from p to the segment a-b, in pixels.
float SegmentDistance(PixelPoint p, PixelPoint a, PixelPoint b) {
  float dx = b.X - a.X, dy = b.Y - a.Y;
  float length2 = dx * dx + dy * dy;
  float t = length2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2 : 0;
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  return Distance(p, {a.X + t * dx, a.Y + t * dy});
}

int NextCorner(int corner) { return corner == LL ? UL : corner + 1; }

// Inside by the crossing count, or on the outline.
bool OnBox(int box, PixelPoint p) {
  bool inside = false;
  for (int corner = UL; corner <= LL; ++corner) {
    PixelPoint a = CornerPixel(box, corner), b = CornerPixel(box, NextCorner(corner));
    if (SegmentDistance(p, a, b) <= OutlinePixels) return true;
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y)) inside = !inside;
  }
  return inside;
}

// What a press at p holds of the current box: a corner, an edge's two corners, the whole box, or nothing.
Grip GripAt(PixelPoint p) {
  int box = BoxTable.CurrentBox;
  for (int corner = UL; corner <= LL; ++corner)
    if (Distance(p, CornerPixel(box, corner)) <= GripPixels) return {{corner}, 1, false};
  for (int corner = UL; corner <= LL; ++corner) {
    int next = NextCorner(corner);
    PixelPoint a = CornerPixel(box, corner), b = CornerPixel(box, next);
    PixelPoint third = {a.X + (b.X - a.X) / 3, a.Y + (b.Y - a.Y) / 3};
    PixelPoint twoThirds = {a.X + 2 * (b.X - a.X) / 3, a.Y + 2 * (b.Y - a.Y) / 3};
    if (SegmentDistance(p, third, twoThirds) <= GripPixels) return {{corner, next}, 2, false};
  }
  if (OnBox(box, p)) return {{UL, UR, LR, LL}, 4, false};
  return {{}, 0, false};
}

// The box a press at p acts on: the current one first, then the highest-numbered one under it; 0 for none.
int BoxAt(PixelPoint p) {
  if (GripAt(p).Count > 0) return BoxTable.CurrentBox;
  for (int box = BoxTable.BoxCount; box >= 1; --box)
    if (OnBox(box, p)) return box;
  return 0;
}

// The corners of a box whose corner was dragged by (dx, dy) from where the press found them, so that the box
// stays the parallelogram of its map: corner 2 is always corner 1 + corner 3 - corner 4. A drag of corner 1,
// 3 or 4 keeps the other two of them. A drag of corner 2 keeps corner 4 and the directions of the sides from
// it, so that corners 1 and 3 slide along those sides as a rectangle's do when it is stretched by a corner;
// when those sides lie on one line there is no such stretch, and corners 1 and 3 each take half the move.
void ReshapeByCorner(int corner, const float* startX, const float* startY, float dx, float dy, float* x, float* y) {
  std::copy(startX, startX + 5, x);
  std::copy(startY, startY + 5, y);
  if (corner != UR) {
    x[corner] += dx;
    y[corner] += dy;
  } else {
    double e1x = startX[UL] - startX[LL], e1y = startY[UL] - startY[LL];
    double e3x = startX[LR] - startX[LL], e3y = startY[LR] - startY[LL];
    double wx = startX[UR] + dx - startX[LL], wy = startY[UR] + dy - startY[LL];
    double determinant = e1x * e3y - e1y * e3x;
    if (determinant != 0) {
      // wanted = a * side 4-1 + b * side 4-3
      double a = (wx * e3y - wy * e3x) / determinant, b = (e1x * wy - e1y * wx) / determinant;
      x[UL] = static_cast<float>(startX[LL] + a * e1x);
      y[UL] = static_cast<float>(startY[LL] + a * e1y);
      x[LR] = static_cast<float>(startX[LL] + b * e3x);
      y[LR] = static_cast<float>(startY[LL] + b * e3y);
    } else {
      x[UL] += dx / 2, y[UL] += dy / 2;
      x[LR] += dx / 2, y[LR] += dy / 2;
    }
  }
  // One rounding from the exact sum, as a loaded drawing's corner 2 has it.
  x[UR] = static_cast<float>(static_cast<double>(x[UL]) + x[LR] - x[LL]);
  y[UR] = static_cast<float>(static_cast<double>(y[UL]) + y[LR] - y[LL]);
}

float Snapped(float value, float step, bool snap) { return snap && step > 0 ? std::round(value / step) * step : value; }

// The drag in progress: the pointer's start, and how far the box has been moved or turned so far.
struct DragRecord {
  Grip Held;
  float StartX, StartY;      // world point of the press
  float CentreX, CentreY;    // turns: the fixed point
  float StartAngle;          // turns: the pointer's angle about the centre at the press
  float MovedX, MovedY;      // offset applied so far
  float CornerX[5], CornerY[5];  // corners 1..4 of the box at the press, for a corner's drag
  float Turned;              // radians applied so far
};

// Follows one move of the pointer: the box goes to where the pointer now says, less what it has had.
void FollowPointer(DragRecord& drag, const PointerEvent& event) {
  float x = ColumnToWorld(event.X), y = RowToWorld(event.Y);
  if (drag.Held.Turn) {
    float dx = x - drag.CentreX, dy = y - drag.CentreY;
    if (dx == 0 && dy == 0) return;  // on the centre the angle says nothing
    float step = DegreesToRadians(std::floor(EditorState.RotateStep));
    float wanted = Snapped(AngleOf(dx, dy) - drag.StartAngle, step, event.Shift);
    if (wanted == drag.Turned) return;
    RotateBox(wanted - drag.Turned);
    drag.Turned = wanted;
    return;
  }
  float step = EditorState.DragStep;
  float wantedX = Snapped(x - drag.StartX, step, event.Shift);
  float wantedY = Snapped(y - drag.StartY, step, event.Shift);
  if (wantedX == drag.MovedX && wantedY == drag.MovedY) return;
  if (drag.Held.Count == 1) {
    float x[5], y[5];
    ReshapeByCorner(drag.Held.Corners[0], drag.CornerX, drag.CornerY, wantedX, wantedY, x, y);
    PlaceCorners(x, y);
  } else {
    MoveCorners(drag.Held.Corners, drag.Held.Count, wantedX - drag.MovedX, wantedY - drag.MovedY);
  }
  drag.MovedX = wantedX;
  drag.MovedY = wantedY;
}

// The next pointer event of a drag: keys and the page's button meanwhile are dropped, a close request ends the drag as a release.
PointerEvent WaitPointer() {
  for (;;) {
    if (Keyboard.CloseRequested) return {PointerAction::Release, 0, 0, false, false, 0};
    InputEvent event = PollEvent();
    if (event.Type == InputEvent::Kind::None) PlatformIdle();
    else if (event.Type == InputEvent::Kind::Pointer) return event.Pointer;
  }
}

void Drag(const PointerEvent& press) {
  PixelPoint at = {press.X, press.Y};
  int box = BoxAt(at);
  if (box == 0) return;
  if (box != BoxTable.CurrentBox) SelectBox(box);
  DragRecord drag = {};
  drag.Held = GripAt(at);
  drag.Held.Turn = press.Action == PointerAction::RightPress || press.Ctrl;
  drag.StartX = ColumnToWorld(press.X);
  drag.StartY = RowToWorld(press.Y);
  std::copy(BoxTable.CornerX[box], BoxTable.CornerX[box] + 5, drag.CornerX);
  std::copy(BoxTable.CornerY[box], BoxTable.CornerY[box] + 5, drag.CornerY);
  TurningPoint(BoxTable.CurrentBox, drag.CentreX, drag.CentreY);
  drag.StartAngle = AngleOf(drag.StartX - drag.CentreX, drag.StartY - drag.CentreY);
  for (;;) {
    PointerEvent event = WaitPointer();
    if (event.Action == PointerAction::Move || event.Action == PointerAction::Release) {
      FollowPointer(drag, event);
      ShowDrawingChange();
    }
    if (event.Action == PointerAction::Release) return;
  }
}

// A pan: the world point under the press stays under the pointer; the boxes and live mode follow each move.
void Pan(const PointerEvent& press) {
  float start[4];
  std::copy(EditorState.WorldWindow, EditorState.WorldWindow + 4, start);
  const double scaleX = Screen.ScaleX, scaleY = Screen.ScaleY;
  for (;;) {
    PointerEvent event = WaitPointer();
    if (event.Action == PointerAction::Move || event.Action == PointerAction::Release) {
      PanWindow(start, static_cast<float>((press.X - event.X) / scaleX), static_cast<float>((event.Y - press.Y) / scaleY));
      ShowDrawingChange();
    }
    if (event.Action == PointerAction::Release) return;
  }
}

}  // namespace

void PointerCommand(const PointerEvent& event) {
  switch (event.Action) {
    case PointerAction::Press:
    case PointerAction::RightPress:
      Drag(event);
      break;
    case PointerAction::MiddlePress:
      Pan(event);
      break;
    case PointerAction::Wheel:
      if (event.Ctrl) {
        ZoomAbout(event.X, event.Y, event.Notches);
        break;
      }
      for (int notch = 0; notch < std::abs(event.Notches); ++notch) event.Notches > 0 ? RotateLeft() : RotateRight();
      break;
    default:
      break;
  }
}
