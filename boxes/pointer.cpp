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

// How near a press catches a corner or an edge: within Columns pixels across, rows counted Columns / Rows
// times as far. A touch's reach is a finger's, the usual one a few pixels both ways.
struct Reach {
  float Columns, Rows;
  bool Nearest;  // a touch takes the nearest corner in reach; the pointer, as ever, the first
};

Reach ReachOf(const PointerEvent& press) {
  if (press.ReachColumns > 0 && press.ReachRows > 0) return {press.ReachColumns, press.ReachRows, true};
  return {GripPixels, GripPixels, false};
}

// A point with its rows stretched to the reach's measure; the usual reach leaves it as it is.
PixelPoint Stretched(PixelPoint p, Reach reach) { return {p.X, p.Y * (reach.Columns / reach.Rows)}; }

// What a press at p holds of the current box: a corner, an edge's two corners, the whole box, or nothing.
Grip GripAt(PixelPoint p, Reach reach) {
  int box = BoxTable.CurrentBox;
  PixelPoint at = Stretched(p, reach);
  int nearest = 0;
  float nearestDistance = 0;
  for (int corner = UL; corner <= LL; ++corner) {
    float distance = Distance(at, Stretched(CornerPixel(box, corner), reach));
    if (distance <= reach.Columns && (nearest == 0 || (reach.Nearest && distance < nearestDistance))) {
      nearest = corner;
      nearestDistance = distance;
    }
  }
  if (nearest != 0) return {{nearest}, 1, false};
  for (int corner = UL; corner <= LL; ++corner) {
    int next = NextCorner(corner);
    PixelPoint a = Stretched(CornerPixel(box, corner), reach), b = Stretched(CornerPixel(box, next), reach);
    PixelPoint third = {a.X + (b.X - a.X) / 3, a.Y + (b.Y - a.Y) / 3};
    PixelPoint twoThirds = {a.X + 2 * (b.X - a.X) / 3, a.Y + 2 * (b.Y - a.Y) / 3};
    if (SegmentDistance(at, third, twoThirds) <= reach.Columns) return {{corner, next}, 2, false};
  }
  if (OnBox(box, p)) return {{UL, UR, LR, LL}, 4, false};
  return {{}, 0, false};
}

// The box a press at p acts on: the current one first, then the highest-numbered one under it; 0 for none.
int BoxAt(PixelPoint p, Reach reach) {
  if (GripAt(p, reach).Count > 0) return BoxTable.CurrentBox;
  for (int box = BoxTable.BoxCount; box >= 1; --box)
    if (OnBox(box, p)) return box;
  return 0;
}

// Corner 2 as corner 1 + corner 3 - corner 4 with one rounding from the exact sum, as a loaded drawing's
// corner 2 has it.
void CloseParallelogram(float* x, float* y) {
  x[UR] = static_cast<float>(static_cast<double>(x[UL]) + x[LR] - x[LL]);
  y[UR] = static_cast<float>(static_cast<double>(y[UL]) + y[LR] - y[LL]);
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
  CloseParallelogram(x, y);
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
    if (Keyboard.CloseRequested) return {PointerAction::Release, 0, 0, false, false, 0, 0, 0, 0, 0};
    InputEvent event = PollEvent();
    if (event.Type == InputEvent::Kind::None) PlatformIdle();
    else if (event.Type == InputEvent::Kind::Pointer) return event.Pointer;
  }
}

// Two fingers on the current box: it turns, scales and moves with them, as the line between them does,
// from its corners at the gesture's start (startX, startY, corners 1..4), until a finger lifts.
void TurnAndScale(const PointerEvent& press, const float* startX, const float* startY) {
  const double ax = ColumnToWorld(press.X), ay = RowToWorld(press.Y);
  const double ux = ColumnToWorld(press.X2) - ax, uy = RowToWorld(press.Y2) - ay;
  const double length2 = ux * ux + uy * uy;
  for (;;) {
    PointerEvent event = WaitPointer();
    if (event.Action == PointerAction::Release) return;
    if (event.Action != PointerAction::Move || length2 == 0) continue;
    const double bx = ColumnToWorld(event.X), by = RowToWorld(event.Y);
    const double vx = ColumnToWorld(event.X2) - bx, vy = RowToWorld(event.Y2) - by;
    // k = v / u as complex numbers: the turn and scale that take the start line to the one now.
    const double kx = (vx * ux + vy * uy) / length2, ky = (vy * ux - vx * uy) / length2;
    // Each corner keeps its place relative to the line between the fingers.
    float x[5], y[5];
    for (int corner = UL; corner <= LL; ++corner) {
      const double cx = startX[corner] - ax, cy = startY[corner] - ay;
      x[corner] = static_cast<float>(bx + kx * cx - ky * cy);
      y[corner] = static_cast<float>(by + kx * cy + ky * cx);
    }
    CloseParallelogram(x, y);
    PlaceCorners(x, y);
    ShowDrawingChange();
  }
}

void Drag(const PointerEvent& press) {
  PixelPoint at = {press.X, press.Y};
  Reach reach = ReachOf(press);
  int box = BoxAt(at, reach);
  if (box == 0) return;
  if (box != BoxTable.CurrentBox) SelectBox(box);
  DragRecord drag = {};
  drag.Held = GripAt(at, reach);
  drag.Held.Turn = press.Action == PointerAction::RightPress || press.Ctrl;
  drag.StartX = ColumnToWorld(press.X);
  drag.StartY = RowToWorld(press.Y);
  std::copy(BoxTable.CornerX[box], BoxTable.CornerX[box] + 5, drag.CornerX);
  std::copy(BoxTable.CornerY[box], BoxTable.CornerY[box] + 5, drag.CornerY);
  TurningPoint(BoxTable.CurrentBox, drag.CentreX, drag.CentreY);
  drag.StartAngle = AngleOf(drag.StartX - drag.CentreX, drag.StartY - drag.CentreY);
  for (;;) {
    PointerEvent event = WaitPointer();
    // A second finger: what the first did so far is undone, and the two take the box from where it was.
    if (event.Action == PointerAction::TwoPress) {
      PlaceCorners(drag.CornerX, drag.CornerY);
      ShowDrawingChange();
      TurnAndScale(event, drag.CornerX, drag.CornerY);
      return;
    }
    if (event.Action == PointerAction::Move || event.Action == PointerAction::Release) {
      FollowPointer(drag, event);
      ShowDrawingChange();
    }
    if (event.Action == PointerAction::Release) return;
  }
}

// Two fingers on the empty drawing area: the view zooms by how far they spread and pans as their middle
// moves, the world point first under the middle staying under it.
void Pinch(const PointerEvent& press) {
  float start[4];
  std::copy(EditorState.WorldWindow, EditorState.WorldWindow + 4, start);
  // World units a pixel at the start, across and down.
  const double perColumn = 1 / Screen.ScaleX, perRow = 1 / Screen.ScaleY;
  const double middleX = (press.X + press.X2) / 2, middleY = (press.Y + press.Y2) / 2;
  const float fixedX = ColumnToWorld(static_cast<float>(middleX)), fixedY = RowToWorld(static_cast<float>(middleY));
  const double spread = std::hypot((press.X2 - press.X) * perColumn, (press.Y2 - press.Y) * perRow);
  for (;;) {
    PointerEvent event = WaitPointer();
    if (event.Action == PointerAction::Release) return;
    if (event.Action != PointerAction::Move) continue;
    const double now = std::hypot((event.X2 - event.X) * perColumn, (event.Y2 - event.Y) * perRow);
    const double factor = spread > 0 && now > 0 ? now / spread : 1;
    const double shiftX = (middleX - (event.X + event.X2) / 2) * perColumn;
    const double shiftY = ((event.Y + event.Y2) / 2 - middleY) * perRow;
    PinchWindow(start, factor, fixedX, fixedY, shiftX, shiftY);
    ShowDrawingChange();
  }
}

// Two fingers down at once: on a box (the middle between them, or either finger) they take it, else the view.
void TwoFingers(const PointerEvent& press) {
  Reach reach = ReachOf(press);
  for (PixelPoint p : {PixelPoint{(press.X + press.X2) / 2, (press.Y + press.Y2) / 2}, PixelPoint{press.X, press.Y},
                       PixelPoint{press.X2, press.Y2}}) {
    int box = BoxAt(p, reach);
    if (box == 0) continue;
    if (box != BoxTable.CurrentBox) SelectBox(box);
    float x[5], y[5];
    std::copy(BoxTable.CornerX[box], BoxTable.CornerX[box] + 5, x);
    std::copy(BoxTable.CornerY[box], BoxTable.CornerY[box] + 5, y);
    TurnAndScale(press, x, y);
    return;
  }
  Pinch(press);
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
    case PointerAction::TwoPress:
      TwoFingers(event);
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
