// The figures --info prints about a map set.
#pragma once
#include <cstdint>
#include <string>

#include "render/map_system.h"

// Largest singular value of the map's linear part: how much it can stretch a distance.
double ContractionFactor(const AffineMap& map);
// The text --info prints: per map its figures, contractivity, dimension and the attractor's bounds.
std::string InfoReport(const MapSystem& system, std::uint64_t seed);
