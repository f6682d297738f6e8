// A drawing's maps as a value: derived from its boxes, turned back into boxes, written and read as text.
// Nothing here knows the editor: callers hand in their boxes and take the maps away.
#pragma once

constexpr int MaxBoxes = 20;
// A box's corners, numbered as the images of the unit square's corners (0, 1), (1, 1), (1, 0), (0, 0).
constexpr int UL = 1, UR = 2, LR = 3, LL = 4;

// Corners 1..4 of boxes 1..Count; index 0 of each is unused.
struct BoxCorners {
  const float (*X)[5];
  const float (*Y)[5];
  int Count;
};

// Per map 1..Count: P[1..6] of x' = P1 x + P2 y + P5, y' = P3 x + P4 y + P6, and P[7] the cumulative
// probability, exactly 1 for the last map. Row and column 0 are unused.
struct MapTable {
  int Count = 0;
  float P[MaxBoxes + 1][8] = {};
};

// Boxes 1..Count as values of their own, corners 1..4 each.
struct BoxSet {
  int Count = 0;
  float X[MaxBoxes + 1][5] = {};
  float Y[MaxBoxes + 1][5] = {};
  BoxCorners Corners() const { return {X, Y, Count}; }
};

// P[1..6] of the map that carries the unit square onto the box of corners x[1..4], y[1..4]: corner 4 is
// (P5, P6), corners 3 and 1 give the columns.
void MapOfBox(const float* x, const float* y, float* p);
// Whether the map of p[1..6] brings every two points closer (its linear part's largest stretch is below 1):
// the chaos game of maps that all do draws their attractor. Live mode asks it to say why it shows nothing.
bool IsContraction(const float* p);
// The maps that carry the unit square onto the boxes, each chosen with its box's share of the total area:
// a box of no area gets half the smallest share, and with no area at all the shares are equal.
MapTable DeriveMaps(BoxCorners boxes);
// False when the maps of the boxes, their areas or the areas' total lie beyond the floats, though every
// corner is finite.
bool MapsInRange(BoxCorners boxes);
// The corners of a box, x[1..4] and y[1..4], as the images of the unit square's corners under the map of
// p[1..6], each coordinate rounded once from the exact sum; false when one lies beyond the floats.
bool BuildCorners(const float* p, float* x, float* y);
// The boxes of maps 1..Count, each built as BuildCorners builds it; false when a corner lies beyond the floats.
bool BuildBoxes(const MapTable& maps, BoxSet& boxes);
