// Plotting speed: the editor's RenderAttractor beside a plain loop doing the same work, in points a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boxes/box_table.h"
#include "files/param_file.h"
#include "maps/param_text.h"
#include "ifs/param_table.h"
#include "platform/replay_script.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr long long QuietPolls = 1000000;
constexpr long long PointsPerRun = QuietPolls + 1;  // the last poll finds the key
const char* const Script = "<wait 1000000>x";

const char* const Sierpinski =
    " 3 \r\n 0 \r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n";

// The classic fern shrunk by ten and moved so that it stands in the world window.
const char* const Fern =
    " 4 \r\n 0 \r\n"
    "   0.00000   0.00000   0.00000   0.16000   0.60000   0.00000   0.01000\r\n"
    "   0.85000   0.04000  -0.04000   0.85000   0.09000   0.18400   0.86000\r\n"
    "   0.20000  -0.26000   0.23000   0.22000   0.48000   0.02200   0.93000\r\n"
    "  -0.15000   0.28000   0.26000   0.24000   0.69000  -0.11200   1.00000\r\n";

// The editor's screen, with the boxes of the parameter text and their derived maps.
void LoadDrawing(const char* text) {
  static bool started = false;
  if (!started) {
    StartUp();
    started = true;
  }
  ParamFileContents contents;
  if (!ReadParamText(text, contents).empty()) std::abort();
  SetBoxesFromMaps(contents);
  DeriveParams();
  ClearWholeScreen();
}

void RenderBench(benchmark::State& state, const char* text) {
  LoadDrawing(text);
  float x = 0, y = 0;
  std::string error;
  for (auto _ : state) {
    if (!LoadScript(Script, error)) std::abort();
    RenderAttractor(0, x, y);
    benchmark::DoNotOptimize(Screen.Pixels);
  }
  state.SetItemsProcessed(state.iterations() * PointsPerRun);
}

// The same work written the obvious way: sequential search, PlotPoint's arithmetic, a counter for the keys.
void PlainBench(benchmark::State& state, const char* text) {
  LoadDrawing(text);
  float x = 0, y = 0;
  std::uint32_t seed = RandomState;
  for (auto _ : state) {
    for (long long quiet = QuietPolls;; --quiet) {
      seed = (seed * 16598013u + 12820163u) & 0xFFFFFFu;
      float r = static_cast<float>(seed) / 16777216.0f;
      int k = 1;
      while (ParamTable[k][7] < r) ++k;
      const float* p = ParamTable[k];
      float newX = p[1] * x + p[2] * y + p[5];
      float newY = p[3] * x + p[4] * y + p[6];
      x = newX;
      y = newY;
      PlotPoint(x, y);
      if (quiet == 0) break;
    }
    benchmark::DoNotOptimize(Screen.Pixels);
  }
  state.SetItemsProcessed(state.iterations() * PointsPerRun);
}

// The per-point cost of the display and keyboard services alone: one PlotPoint and one PollAnyKey.
void PlotAndPollBench(benchmark::State& state) {
  LoadDrawing(Sierpinski);
  std::string error;
  for (auto _ : state) {
    if (!LoadScript(Script, error)) std::abort();
    float x = 0.001f;
    while (true) {
      PlotPoint(x, 0.5f);
      if (PollAnyKey()) break;
      x += 0.001f;
      if (x > 1.3f) x = 0.001f;
    }
    benchmark::DoNotOptimize(Screen.Pixels);
  }
  state.SetItemsProcessed(state.iterations() * PointsPerRun);
}

}  // namespace

BENCHMARK(PlotAndPollBench)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderBench, Sierpinski, Sierpinski)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainBench, Sierpinski, Sierpinski)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderBench, Fern, Fern)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainBench, Fern, Fern)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
