// The maps and selection probabilities derived from the boxes, and the boxes built back from maps.
#include <cmath>
#include <initializer_list>

#include "maps/maps.h"

namespace {

// |determinant| of the map's linear part; for a parallelogram, its area.
float BoxArea(const float* x, const float* y) {
  float dx3 = x[LR] - x[LL];
  float dy1 = y[UL] - y[LL];
  float dx1 = x[UL] - x[LL];
  float dy3 = y[LR] - y[LL];
  float first = dx3 * dy1;
  float second = dx1 * dy3;
  float determinant = first - second;
  return std::fabs(determinant);
}

}  // namespace

void MapOfBox(const float* x, const float* y, float* p) {
  p[1] = x[LR] - x[LL];
  p[2] = x[UL] - x[LL];
  p[3] = y[LR] - y[LL];
  p[4] = y[UL] - y[LL];
  p[5] = x[LL];
  p[6] = y[LL];
}

bool IsContraction(const float* p) {
  // The squared stretches s1, s2 have the sum t and the product d squared; both lie below 1 exactly when
  // their sum is below 2 and (1 - s1)(1 - s2) = 1 - t + d^2 is above 0.
  double a = p[1], b = p[2], c = p[3], d = p[4];
  double t = a * a + b * b + c * c + d * d, determinant = a * d - b * c;
  return t < 2 && 1 - t + determinant * determinant > 0;
}

bool MapsInRange(BoxCorners boxes) {
  float total = 0;
  for (int box = 1; box <= boxes.Count; ++box) {
    float p[7];
    MapOfBox(boxes.X[box], boxes.Y[box], p);
    for (int i = 1; i <= 6; ++i) {
      if (!std::isfinite(p[i])) return false;
    }
    total += BoxArea(boxes.X[box], boxes.Y[box]);
  }
  // The areas are never negative, so an infinite or undefined one shows in the total.
  return std::isfinite(total);
}

MapTable DeriveMaps(BoxCorners boxes) {
  MapTable maps;
  const int count = maps.Count = boxes.Count;
  float total = 0;
  float smallest = 1000;
  for (int box = 1; box <= count; ++box) {
    float area = BoxArea(boxes.X[box], boxes.Y[box]);
    total += area;
    if (area < smallest && area > 0) smallest = area;
  }
  // With no area at all the shares are undefined; equal shares keep every plotting command usable.
  bool equalShares = total == 0;
  float smallestShare = equalShares ? 0 : smallest / total;

  for (int box = 1; box <= count; ++box) {
    float* p = maps.P[box];
    MapOfBox(boxes.X[box], boxes.Y[box], p);
    if (equalShares) {
      p[7] = box < count ? static_cast<float>(box) / static_cast<float>(count) : 1.0f;
      continue;
    }
    float probability = BoxArea(boxes.X[box], boxes.Y[box]) / total;
    if (probability == 0) probability = smallestShare / 2;
    if (box >= count) p[7] = 1;
    else if (box == 1) p[7] = probability;
    else p[7] = maps.P[box - 1][7] + probability;
  }
  return maps;
}

bool BuildCorners(const float* p, float* x, float* y) {
  x[LL] = p[5];
  y[LL] = p[6];
  x[LR] = static_cast<float>(static_cast<double>(p[5]) + p[1]);
  y[LR] = static_cast<float>(static_cast<double>(p[6]) + p[3]);
  x[UL] = static_cast<float>(static_cast<double>(p[5]) + p[2]);
  y[UL] = static_cast<float>(static_cast<double>(p[6]) + p[4]);
  x[UR] = static_cast<float>(static_cast<double>(p[1]) + p[2] + p[5]);
  y[UR] = static_cast<float>(static_cast<double>(p[3]) + p[4] + p[6]);
  for (int corner : {UL, UR, LR}) {
    if (!std::isfinite(x[corner]) || !std::isfinite(y[corner])) return false;
  }
  return true;
}

bool BuildBoxes(const MapTable& maps, BoxSet& boxes) {
  boxes.Count = maps.Count;
  for (int box = 1; box <= maps.Count; ++box) {
    if (!BuildCorners(maps.P[box], boxes.X[box], boxes.Y[box])) return false;
  }
  return true;
}
