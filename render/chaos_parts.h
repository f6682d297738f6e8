// What the chaos game's loops share: the maps prepared for them and the progress bar.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "render/chaos.h"

// Steps taken from (0, 0) before the first plotted point, so that the orbit has reached the attractor.
constexpr int WarmupSteps = 100;
// Points a worker plays between looks at StopRequested.
constexpr long long BlockPoints = 1 << 20;

// One map in pixel coordinates, with its column of the alias table: the hot loop reads nothing else.
struct Entry {
  float A, B, C, D, E, F;
  std::uint32_t Threshold;  // the column keeps its own map when the low word of the draw is below this
  std::uint32_t Alias;
};

// The job's maps conjugated into pixel coordinates, with Walker's alias table over the probabilities.
std::vector<Entry> PrepareTable(const ChaosJob& job);
// The progress bar on standard error until the workers' points done reach the total or a stop is asked.
void FollowProgress(const std::vector<const std::atomic<long long>*>& done, long long total);
