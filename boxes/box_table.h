// The boxes of the drawing, their drawing on the screen, and every command that edits them.
#pragma once
#include <cstdint>

#include "screen/keyboard.h"
#include "shell/editor_state.h"

struct BoxTableRecord {
  float CornerX[MaxBoxes + 1][5];  // box 1..20, corner 1..4; row and column 0 stay zero
  float CornerY[MaxBoxes + 1][5];
  float HomeMarkDX[MaxBoxes + 1];  // stroke from corner 1 toward corner 3, HomeMarkLength long
  float HomeMarkDY[MaxBoxes + 1];
  int BoxCount;
  int CurrentBox;
};

extern BoxTableRecord BoxTable;

// Drawing, used by every command that changes a box.
void DrawBox(int box, std::uint16_t style);
void EraseBox(int box);
void DrawCornerMark(int box, int corner, std::uint16_t style, float halfSize);
void EraseCornerMark(int box, int corner, float halfSize);
void ComputeHomeMark(int box);
void RedrawAll();
// "z": back to the normal or wide view when zoomed or panned from it, else from one to the other.
void ToggleZoom();
// Ctrl and the wheel: zooms the world window about the world point under the emulated-screen pixel
// (column, row), by ZoomPerNotch a notch; a zoom beyond the bounds is not made.
void ZoomAbout(float column, float row, int notches);
// A pan's move: the world window as it was at the pan's start, shifted by a world offset.
void PanWindow(const float* start, float dx, float dy);
// A pinch's move: the world window as it was at the pinch's start, narrowed by factor about the world point
// (x, y) and then shifted by a world offset measured at the start's scale; the factor is held within the
// zoom's bounds.
void PinchWindow(const float* start, double factor, double x, double y, double shiftX, double shiftY);
// How far the window in force is zoomed in from the normal or wide view: 1 at that view.
float ZoomFactor();

// Creating and deleting.
void InsertBox();
void CopyBox();
// F5 and Shift-F5: a copy mirrored across x = 0.5 (acrossX) or y = 0.5 (acrossY), made current as "c" makes
// its copy.
void CopyBoxMirrored(bool acrossX, bool acrossY);
void DeleteBox();
void NewDrawing();

// Navigation, selection, dragging, steps.
void NextBox();
void PreviousBox();
// Makes the box current as "+" and "-" do; the pointer's press calls it too.
void SelectBox(int box);
int CornerFromKey(Key key);
void SelectCorners(Key key);
void ClearSelection();
void DragBox(Key key);
// Moves the listed corners of the current box by a world offset, a corner listed twice twice over. The
// arrow keys and the pointer's drags call it.
constexpr int AllCorners[4] = {UL, UR, LR, LL};
void MoveCorners(const int* corners, int count, float dx, float dy);
// Puts corners 1..4 of the current box at x[1..4], y[1..4] and draws it with its home mark anew; the
// pointer's corner drags call it.
void PlaceCorners(const float* x, const float* y);
void IncreaseSteps();
void DecreaseSteps();

// Rotation.
void RotateLeft();
void RotateRight();
float DegreesToRadians(float degrees);
float AngleOf(float dx, float dy);
void RotateBox(float angle);
// The first selected corner of the box, or the middle of its diagonal 1-3: what turns and scales keep still.
void TurningPoint(int box, float& x, float& y);

// Scaling ("[", "]", F7) and the map typed in its usual form (F6).
void ShrinkBox();
void GrowBox();
void SetScaleFactor();
void MapDialog();

// Dialogs and mirror.
void EditDialog();
void FlipBox();
void ReflectCorners(int a, int b, int c, int d);
int AlignMode();
void AlignBoxes();
