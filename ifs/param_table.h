// The maps derived from the boxes, and the attractor plotted by the chaos game.
#pragma once
#include <cstdint>

#include "maps/maps.h"
#include "shell/editor_state.h"

// Per box 1..20: P1..P6 of x' = P1 x + P2 y + P5, y' = P3 x + P4 y + P6, and P7 the cumulative
// probability, exactly 1 for the last box. Row and column 0 are unused.
extern float ParamTable[MaxBoxes + 1][8];
extern std::uint32_t RandomState;  // 24-bit generator state, 327680 at start, never reseeded

void DeriveParams();
// The box table as the map library takes it.
BoxCorners EditorBoxes();
// False when the maps of the boxes, their areas or the areas' total lie beyond the floats, though every
// corner is finite; the command loop then takes back the command that made them.
bool DerivationInRange();
float NextRandom();
// Warm-up of count maps in fixed order, then plots until a key, which it swallows.
void RenderAttractor(float count, float& x, float& y);

// The three plotting commands: "f", Ctrl-F and "o".
void PlotAttractor();
// What "f" plots, stopped after exactly `points` points instead of at a key; boxshape-render --like-editor
// calls it on the editor's screen.
void PlotAttractorPoints(long long points);
void PlotOverBoxes();
void PlotFromPoint();
