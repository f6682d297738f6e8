// The figures --info prints about a map set.
#pragma once
#include <cstdint>
#include <string>

#include "render/map_system.h"

// The text --info prints: per map its figures, contractivity, dimension and the attractor's bounds.
std::string InfoReport(const MapSystem& system, std::uint64_t seed);
