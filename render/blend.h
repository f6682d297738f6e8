// The blend mode's chaos game: each orbit carries a colour coordinate, summed into every pixel it visits.
#pragma once
#include <cstdint>
#include <vector>

#include "render/chaos.h"

// Bytes the job's count and colour buffers take in blend mode.
double BlendBufferBytes(const ChaosJob& job);
// Plays the job as RunChaosGame does (the same threads, seeds and stopping), into plain visit counts, at
// most VisitBits each, and beside each count the sum of the colour coordinates (0 to 255) that landed
// there. Map k of n sits at coordinate k / (n - 1), and an orbit's coordinate moves halfway to its map's
// at every step. False when StopRequested ended it early; throws std::bad_alloc when the buffers do not fit.
bool RunBlendGame(const ChaosJob& job, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& sums);
