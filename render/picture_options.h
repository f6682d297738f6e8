// The picture options boxshape-render and boxshape-animate share: their definitions on the command line
// and their checks, so that both programs read them alike.
#pragma once
#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "render/picture_job.h"

// The options that shape a picture, as the command line gives them.
struct PictureOptions : RenderSettings {
  long long Points = 0;
  std::string PaletteFile;
  std::string SeedText = "1";
};

constexpr int UsageStatus = 2;
constexpr int FailureStatus = 1;
// Ends the program with one line; each program passes its own, which also discards what it has begun.
using FailFunction = void (*)(int status, const std::string& message);

// Defines --size, --window, --points, --density, --mode (from `modes`), the construction's --depth,
// --fill and --steps, the shading, colour, --seed and --threads options.
void DefinePictureOptions(CLI::App& app, PictureOptions& o, const std::vector<std::string>& modes);
// A whole number of decimal digits alone, no sign, at most `most`.
bool ParseWhole(const std::string& text, unsigned long long most, unsigned long long& value);
// --window's text as a window; fails with the usage status.
Window ParseWindow(const std::string& text, FailFunction fail);
// Before any work: buffers of `threads` x `bytes` x width x height that would not fit in memory.
void RefuseBeyondMemory(double needed, int threads, int bytes, int width, int height, FailFunction fail);
// The picture's width and height from --size; fails with the usage status.
void PictureSize(const PictureOptions& o, int& width, int& height, FailFunction fail);
// Checks the seed, the shading's ranges and the points or density; o.Seed set. The points to play.
long long PicturePoints(PictureOptions& o, const CLI::App& app, int width, int height, FailFunction fail);
// The picture's mode, shading and colours from the options, each combination checked before any work.
PictureStyle LookOf(PictureOptions& o, const CLI::App& app, std::size_t maps, int width, FailFunction fail);
