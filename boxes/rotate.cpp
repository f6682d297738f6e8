// Turning the current box about its first selected corner or the middle of its diagonal.
#include <cmath>

#include "boxes/box_table.h"
#include "screen/screen.h"

namespace {

void RotateByDegrees(float degrees) { RotateBox(DegreesToRadians(degrees)); }

}  // namespace

void RotateLeft() { RotateByDegrees(std::floor(EditorState.RotateStep)); }

// The negated floor, so "l" then "r" turn back by the same angle.
void RotateRight() { RotateByDegrees(-std::floor(EditorState.RotateStep)); }

float DegreesToRadians(float degrees) {
  float product = degrees * PI;
  return product / 180;
}

float AngleOf(float dx, float dy) {
  int code = 3 * ((dx > 0) - (dx < 0)) + ((dy > 0) - (dy < 0));
  switch (code) {
    case 0: case 3: return 0;
    case -3: return PI;
    case 1: return PI / 2;
    case -1: return -PI / 2;
    case 4: case 2: return std::atan(dy / dx);
    default: return std::atan(dy / dx) + PI;  // dx < 0 and dy not 0: second and third quadrants
  }
}

void TurningPoint(int box, float& x, float& y) {
  const float* cornerX = BoxTable.CornerX[box];
  const float* cornerY = BoxTable.CornerY[box];
  int pivot = EditorState.SelectedCorner1;
  x = pivot == 0 ? (cornerX[UL] + cornerX[LR]) / 2 : cornerX[pivot];
  y = pivot == 0 ? (cornerY[UL] + cornerY[LR]) / 2 : cornerY[pivot];
}

void RotateBox(float angle) {
  EditorState.Modified = true;
  int box = BoxTable.CurrentBox;
  float* x = BoxTable.CornerX[box];
  float* y = BoxTable.CornerY[box];
  float centreX, centreY;
  TurningPoint(box, centreX, centreY);
  EraseBox(box);
  for (int corner = UL; corner <= LL; ++corner) {
    float dx = x[corner] - centreX;
    float dy = y[corner] - centreY;
    float radius = std::sqrt(dx * dx + dy * dy);
    float theta = AngleOf(dx, dy);
    x[corner] = std::cos(angle + theta) * radius + centreX;
    y[corner] = std::sin(angle + theta) * radius + centreY;
  }
  ComputeHomeMark(box);
  DrawBox(box, SolidStyle);
}
