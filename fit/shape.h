// A shape on a square grid over the editor's unit square, and its distance field.
#pragma once
#include <cstdint>
#include <vector>

// Cells of a Side x Side grid over x 0..1, y 0..1; row 0 on top (y near 1), 1 inside the shape.
struct ShapeGrid {
  int Side = 0;
  std::vector<std::uint8_t> Inside;
};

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
