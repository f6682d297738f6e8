// boxshape-fit's whole search for one number of maps: many starts refined on threads, the best confirmed
// by the attractor.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "fit/fit.h"

// Set by boxshape-fit's Ctrl-C handler: the search ends at once and keeps its best.
extern std::atomic<bool> FitStopRequested;

struct SearchSettings {
  std::uint64_t Seed;
  int Threads;
  std::chrono::steady_clock::time_point Deadline;
  bool ShowProgress;  // a bar on standard error
  AttractorFrame Frame;  // where the attractor is judged
  bool KeepCount;        // the number of maps was asked for: a junk map is moved, never dropped
  // The copies of the whole inside the shape that a confirmed cover's maps are tried on: made once, by the
  // first search that reaches its attractor stage with time left (they take a second or two to find).
  std::optional<WholeCopies>* Copies;
};

struct FitResult {
  std::vector<AffineMap> Maps;
  double Collage;  // CollageScore
  double Overlap;  // the attractor's IoU with the shape
};

// Each start's maps and their refinement depend only on the seed, the count and the start's number, so
// a search that the deadline does not cut gives the same result on any number of threads.
FitResult SearchMaps(const ShapeGrid& shape, const FitTarget& target, int count, const SearchSettings& settings);
