// The editor's own plot of a set of maps, bit for bit, for a program beside the editor (boxshape-render's
// --like-editor), on the platform that program links.
#pragma once
#include <cstdint>
#include <vector>

#include "maps/maps.h"

// The emulated screen's size in pixels.
extern const int EditorScreenWidth, EditorScreenHeight;

// The maps loaded as the editor loads a drawing (each box rebuilt from its coefficients), in its wide view
// when `wide`, and `points` points of its plot: the screen's bits, a byte for eight pixels, leftmost in the
// top bit, row after row. Empty when a box would reach beyond the floats.
std::vector<std::uint8_t> PlotLikeEditor(const MapTable& maps, bool wide, long long points);
