// The construction mode: the unit square's images under every composition of K maps, as drawn on a board.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/chaos.h"
#include "render/map_system.h"

constexpr int MostDepth = 8;
constexpr std::size_t MostQuads = std::size_t{1} << 20;

// "" when `maps` maps can be drawn to that depth, else what to give instead.
std::string ConstructionLimit(std::size_t maps, int depth);

struct ConstructionJob {
  std::vector<AffineMap> Maps;
  int Depth;
  bool Fill;         // quads filled, else outlined
  bool Steps;        // stages 0 to Depth side by side in panels, else stage Depth alone
  int PanelWidth;    // count pixels of one panel; the panels fill the counts from the left
  int Width, Height; // count pixels of the whole picture
  int Line;          // the width of an outline in count pixels
};

// The world rectangle that what is drawn covers: stage Depth, or every stage with Steps.
Bounds ConstructionBounds(const ConstructionJob& job);
// Draws the quads into counts (Width x Height, row 0 on top), each panel showing `view`: a count pixel
// covered by a quad (its centre inside) or by an outline gets one visit, with the map field of the
// maps layout holding 1 + the quad's outermost map, 0 for the unit square itself. False, the counts
// unfinished, when StopRequested ended it early.
bool DrawConstruction(const ConstructionJob& job, const Window& view, std::vector<std::uint32_t>& counts);
