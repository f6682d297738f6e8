// Live mode's redraws a second while a 4-box fern is dragged: each redraw moves one map a little, plays
// the live points into a window-sized layer and composes the frame over the screen, on one core. The CPU
// column is the process's: on an idle core, redraws a second are 1000 / that many milliseconds; the real
// time also holds what other programs took.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/layers.h"
#include "platform/picture.h"
#include "render/map_system.h"
#include "screen/screen.h"

namespace {

LiveLayerRequest FernLayer() {
  std::ifstream in(std::string(BOXSHAPE_EXAMPLES) + "/fern.box", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  MapSystem system = ReadMapSystem(text.str(), "fern.box", "");
  std::vector<double> probabilities = EditorProbabilities(system);
  LiveLayerRequest layer = {};
  layer.MapCount = static_cast<int>(system.Maps.size());
  for (int i = 0; i < layer.MapCount; ++i) {
    const AffineMap& m = system.Maps[i];
    const double values[7] = {m.A, m.B, m.C, m.D, m.E, m.F, probabilities[i]};
    for (int k = 0; k < 7; ++k) layer.Maps[i][k] = static_cast<float>(values[k]);
  }
  const float world[4] = {0, 0, 1.333333f, 1};
  const int view[4] = {0, 16, 639, 199};
  std::copy(world, world + 4, layer.World);
  std::copy(view, view + 4, layer.View);
  return layer;
}

// Arguments: the window's picture width (height 3/4 of it) and the live points a frame.
void LiveRedraw(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
  LayerSet layers;
  layers.Live = FernLayer();
  layers.Points = state.range(1);
  std::vector<std::uint32_t> screen(ScreenPixelWidth * ScreenPixelHeight, DarkColour), frame(static_cast<std::size_t>(width) * height);
  LayerPicture picture;
  int step = 0;
  for (auto _ : state) {
    // The pointer moves the last box's translation by a pixel each redraw.
    layers.Live.Maps[layers.Live.MapCount - 1][4] += (step++ % 2 ? -1.0f : 1.0f) / 480;
    DrawLayers(layers, width, height, picture);
    ComposeFrame(picture, screen.data(), frame.data(), width);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["redraws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(LiveRedraw)->Args({960, 50000})->Args({960, 200000})->Args({1280, 200000})->Args({1280, 1000000})
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
