// A picture's shape as a mask, on a square grid over the editor's unit square, and its distance field.
#pragma once
#include <cstdint>
#include <vector>

// The side of the grid a shape is fitted on, by boxshape-fit and by the editor's F4.
constexpr int WorkingSide = 160;
// The longest side, in pixels, of a picture whose shape is taken: boxshape-fit's target, and the editor's
// backdrop, whose shape F4 takes the same way.
constexpr int LargestShapePicture = 8192;

// Cells of a Side x Side grid over x 0..1, y 0..1; row 0 on top (y near 1), 1 inside the shape.
struct ShapeGrid {
  int Side = 0;
  std::vector<std::uint8_t> Inside;
};

struct TargetSettings {
  int Threshold = -1;  // the shape is the pixels darker than this (0..256); -1 chooses it by Otsu's method
  bool Invert = false; // the shape is the lighter (or transparent) pixels instead
};

// The shape in a picture of grey and alpha byte pairs (width x height, row 0 on top): with transparency
// its opaque pixels (and of them only those darker than a threshold given), else those darker than the
// threshold. The threshold used is returned, -1 when transparency alone chose.
// Used by boxshape-fit on its target and meant for the editor's backdrop.
std::vector<std::uint8_t> ShapeMask(const std::uint8_t* greyAlpha, int width, int height, bool transparency,
                                    const TargetSettings& settings, int& threshold);

// A picture's mask (width x height, row 0 on top, nonzero inside) placed as the editor's backdrop is: the
// longer side spans 1, the other centred. A cell is inside when most of it is. Used by boxshape-fit on
// its target and meant for the editor's backdrop.
ShapeGrid PlaceOnUnitSquare(const std::vector<std::uint8_t>& mask, int width, int height, int side);

// Cells inside both over cells inside either; 1 when both are empty. The grids have the same side.
double IntersectionOverUnion(const ShapeGrid& a, const ShapeGrid& b);

int InsideCount(const ShapeGrid& grid);

// For every cell the Euclidean distance from its centre to the nearest inside cell's centre, in units of
// the unit square (0 inside).
std::vector<float> DistanceToShape(const ShapeGrid& grid);
