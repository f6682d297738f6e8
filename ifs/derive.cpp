// The maps and selection probabilities derived from the boxes.
#include <cmath>

#include "boxes/box_table.h"
#include "ifs/param_table.h"

float ParamTable[MaxBoxes + 1][8];

namespace {

// |determinant| of the map's linear part; for a parallelogram, its area.
float BoxArea(int box) {
  const float* x = BoxTable.CornerX[box];
  const float* y = BoxTable.CornerY[box];
  float dx3 = x[LR] - x[LL];
  float dy1 = y[UL] - y[LL];
  float dx1 = x[UL] - x[LL];
  float dy3 = y[LR] - y[LL];
  float first = dx3 * dy1;
  float second = dx1 * dy3;
  float determinant = first - second;
  return std::fabs(determinant);
}

// P1..P6 of a box: the map carrying the unit square onto it.
void BoxCoefficients(int box, float* p) {
  const float* x = BoxTable.CornerX[box];
  const float* y = BoxTable.CornerY[box];
  p[1] = x[LR] - x[LL];
  p[2] = x[UL] - x[LL];
  p[3] = y[LR] - y[LL];
  p[4] = y[UL] - y[LL];
  p[5] = x[LL];
  p[6] = y[LL];
}

}  // namespace

bool DerivationInRange() {
  float total = 0;
  for (int box = 1; box <= BoxTable.BoxCount; ++box) {
    float p[7];
    BoxCoefficients(box, p);
    for (int i = 1; i <= 6; ++i) {
      if (!std::isfinite(p[i])) return false;
    }
    total += BoxArea(box);
  }
  // The areas are never negative, so an infinite or undefined one shows in the total.
  return std::isfinite(total);
}

void DeriveParams() {
  int count = BoxTable.BoxCount;
  float total = 0;
  float smallest = 1000;
  for (int box = 1; box <= count; ++box) {
    float area = BoxArea(box);
    total += area;
    if (area < smallest && area > 0) smallest = area;
  }
  // With no area at all the shares are undefined; equal shares keep every plotting command usable.
  bool equalShares = total == 0;
  float smallestShare = equalShares ? 0 : smallest / total;

  for (int box = 1; box <= count; ++box) {
    float* p = ParamTable[box];
    BoxCoefficients(box, p);
    if (equalShares) {
      p[7] = box < count ? static_cast<float>(box) / static_cast<float>(count) : 1.0f;
      continue;
    }
    float probability = BoxArea(box) / total;
    if (probability == 0) probability = smallestShare / 2;
    if (box >= count) p[7] = 1;
    else if (box == 1) p[7] = probability;
    else p[7] = ParamTable[box - 1][7] + probability;
  }
}
