// The chaos game: the attractor plotted point by point until a key is pressed.
#include "ifs/param_table.h"

std::uint32_t RandomState = 327680;

float NextRandom() { return 0; }
void RenderAttractor(float, float&, float&) {}
void PlotAttractor() {}
void PlotOverBoxes() {}
void PlotFromPoint() {}
