// The chaos game for pictures: many points on several threads, a visit count for every pixel.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "render/map_system.h"

// Set by the Ctrl-C handler; the workers stop at the end of their current block.
extern std::atomic<bool> StopRequested;

// A world rectangle, X1 < X2 and Y1 < Y2, y pointing up.
struct Window {
  double X1, Y1, X2, Y2;
};

struct Bounds {
  double XMin, YMin, XMax, YMax;
  bool Finite;  // false when the orbit runs off to infinity
};

// Called before a fitted render and by --info: the orbit's extent over a short single-thread run, the
// map of each step drawn from the probabilities (one a map, summing to 1). Not finite when the orbit
// runs off to infinity, or still grows at the run's end; meaningless once StopRequested is set.
Bounds OrbitBounds(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                   std::uint64_t seed);
// The bounds with a 5 % margin, widened on one axis to the picture's aspect.
Window FitWindow(const Bounds& bounds, int width, int height);

// In maps mode a count holds the visits in its low 24 bits and the last map that landed there on top.
constexpr std::uint32_t VisitBits = 0xFFFFFFu;
constexpr int MapShift = 24;

struct ChaosJob {
  std::vector<AffineMap> Maps;
  std::vector<double> Probabilities;  // one a map, summing to 1
  Window View;
  int Width, Height;                  // pixels of the count buffer
  long long Points;
  std::uint64_t Seed;
  int Threads;
  bool ByMap;                          // keep the map of each pixel (maps mode)
  bool ShowProgress;                   // a progress bar on standard error
};

// The kernels address a thread's cells with 32 bits, a spare cell after the picture's included: the most
// count pixels a job may have.
constexpr std::uint64_t MostCells = 0xFFFFFFFEu;

// Bytes the job's count buffers take.
double ChaosBufferBytes(const ChaosJob& job);
// Plays the job into counts (Width x Height, row 0 on top). The same job gives the same counts on every
// run. False when StopRequested ended it early. Throws std::bad_alloc when the buffers do not fit or the
// picture has more than MostCells, std::system_error when a thread cannot start.
bool RunChaosGame(const ChaosJob& job, std::vector<std::uint32_t>& counts);

// Bytes the job's count and colour buffers take in blend mode.
double BlendBufferBytes(const ChaosJob& job);
// Blend mode: plays the job as RunChaosGame does (the same orbits), into plain visit counts, at most
// VisitBits each, and beside each count the sum of the colour coordinates (0 to 255) that landed there.
// Map k of n sits at coordinate k / (n - 1), and an orbit's coordinate moves halfway to its map's at every
// step. ByMap is not looked at.
bool RunBlendGame(const ChaosJob& job, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& sums);
