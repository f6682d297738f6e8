// Mirroring the current box across the line through its two selected corners ("v").
#include <cmath>

#include "boxes/box_table.h"
#include "screen/screen.h"

namespace {

// The axis corners and the corners reflected across it; an axis corner of 0 means no axis.
struct FlipRow {
  int AxisFirst, AxisSecond, ReflectedFirst, ReflectedSecond;
};

// The code is 5 × first + second, so each pair has two codes: 1,2 gives 7 and 2,1 gives 11, while
// 8 and 16 are the diagonal 1-3. A pair of equal corners, or one with a corner 0, falls to the
// zero row.
FlipRow FlipRowOf(int pairCode) {
  switch (pairCode) {
    case 7: case 11: return {UL, UR, LL, LR};
    case 8: case 16: return {UL, LR, UR, LL};
    case 9: case 21: return {UL, LL, UR, LR};
    case 13: case 17: return {UR, LR, UL, LL};
    case 14: case 22: return {UR, LL, LR, UL};
    case 19: case 23: return {LR, LL, UR, UL};
    default: return {0, 0, 0, 0};
  }
}

// The length is zero when the two corners coincide. FlipBox refuses that case, because
// ReflectCorners divides by this length.
float AxisLength(int box, int a, int b) {
  float ex = BoxTable.CornerX[box][b] - BoxTable.CornerX[box][a];
  float ey = BoxTable.CornerY[box][b] - BoxTable.CornerY[box][a];
  float squared = ex * ex + ey * ey;
  return std::sqrt(squared);
}

// The offset from base is split into a part along the unit axis (ex, ey) and a part along its
// normal, and the normal part changes sign. Example: with axis (1,0) and offset (0.3,0.4), along
// is 0.3 and across is -0.4, so the mirrored offset is (0.3,-0.4).
void ReflectCorner(int box, int base, int corner, float ex, float ey) {
  float nx = ey;
  float ny = -ex;
  float* x = BoxTable.CornerX[box];
  float* y = BoxTable.CornerY[box];
  float wx = x[corner] - x[base];
  float wy = y[corner] - y[base];
  float along = wx * ex + wy * ey;
  float across = wx * nx + wy * ny;
  float offsetX = along * ex - across * nx;
  float offsetY = along * ey - across * ny;
  x[corner] = offsetX + x[base];
  y[corner] = offsetY + y[base];
}

}  // namespace

void ReflectCorners(int a, int b, int c, int d) {
  int box = BoxTable.CurrentBox;
  float length = AxisLength(box, a, b);
  float ex = BoxTable.CornerX[box][b] - BoxTable.CornerX[box][a];
  float ey = BoxTable.CornerY[box][b] - BoxTable.CornerY[box][a];
  ex = ex / length;
  ey = ey / length;
  // Both bases lie on the axis, so either one serves as the line's origin.
  ReflectCorner(box, a, c, ex, ey);
  ReflectCorner(box, b, d, ex, ey);
}

void FlipBox() {
  int first = EditorState.SelectedCorner1;
  int second = EditorState.SelectedCorner2;
  if (first == second) {
    ShowMessage("Select two corners before flipping.");
    return;
  }
  int box = BoxTable.CurrentBox;
  FlipRow row = FlipRowOf(5 * first + second);
  // Refused before anything is erased: an axis without direction has no mirror image.
  if (row.AxisFirst != 0 && AxisLength(box, row.AxisFirst, row.AxisSecond) == 0) {
    ShowMessage("Can't flip: the two corners lie on one point.");
    return;
  }
  EraseBox(box);
  // A pair with a corner 0 arrives here with the zero row: the box is redrawn unchanged and the
  // message is shown.
  if (row.AxisFirst != 0) {
    EditorState.Modified = true;
    ReflectCorners(row.AxisFirst, row.AxisSecond, row.ReflectedFirst, row.ReflectedSecond);
  } else {
    ShowMessage("Select two corners before flipping.");
  }
  ComputeHomeMark(box);
  DrawBox(box, SolidStyle);
}
