// boxshape-render's chaos game in points a second, density mode at 1920 x 1080, beside a plain loop that
// does the same work with a sequential map search, in the same process; and its window-fitting pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pcg_random.hpp>

#include "render/chaos.h"
#include "render/map_system.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr long long PointsPerRun = 40'000'000;

ChaosJob JobFor(const char* example, int threads) {
  std::ifstream in(std::string(BOXSHAPE_EXAMPLES) + "/" + example, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  MapSystem system = ReadMapSystem(text.str(), example, "");
  std::vector<double> probabilities = RenderProbabilities(system);
  Window view = FitWindow(OrbitBounds(system.Maps, probabilities, 1), Width, Height);
  return {system.Maps, probabilities, view, Width, Height, PointsPerRun, 1, threads, false, false};
}

void Renderer(benchmark::State& state, const char* example, int threads) {
  const ChaosJob job = JobFor(example, threads);
  std::vector<std::uint32_t> counts;
  for (auto _ : state) {
    RunChaosGame(job, counts);
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() * job.Points);
}

// The straightforward loop: world coordinates, a search through the cumulative probabilities, the pixel
// computed from the window every point, the same generator and saturating count buffer.
void PlainLoop(benchmark::State& state, const char* example) {
  const ChaosJob job = JobFor(example, 1);
  struct Map {
    float A, B, C, D, E, F;
  };
  std::vector<Map> maps;
  std::vector<float> reached;
  double sum = 0;
  for (std::size_t i = 0; i < job.Maps.size(); ++i) {
    const AffineMap& m = job.Maps[i];
    maps.push_back({float(m.A), float(m.B), float(m.C), float(m.D), float(m.E), float(m.F)});
    reached.push_back(float(sum += job.Probabilities[i]));
  }
  reached.back() = 2;
  const float x1 = float(job.View.X1), y2 = float(job.View.Y2);
  const float sx = float(Width / (job.View.X2 - job.View.X1)), sy = float(Height / (job.View.Y2 - job.View.Y1));
  std::vector<std::uint32_t> counts(std::size_t(Width) * Height);
  for (auto _ : state) {
    std::fill(counts.begin(), counts.end(), 0);
    pcg32 random(1, 0);
    float x = 0, y = 0;
    for (long long i = 0; i < job.Points; ++i) {
      float r = float(random() >> 8) * (1.0f / 16777216.0f);
      std::size_t k = 0;
      while (reached[k] <= r) ++k;
      const Map& m = maps[k];
      float nx = m.A * x + m.B * y + m.E;
      float ny = m.C * x + m.D * y + m.F;
      x = nx;
      y = ny;
      float column = (x - x1) * sx, row = (y2 - y) * sy;
      if (column >= 0 && row >= 0 && column < Width && row < Height) {
        std::uint32_t& count = counts[std::size_t(row) * Width + std::size_t(column)];
        count += count != std::numeric_limits<std::uint32_t>::max();
      }
    }
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() * job.Points);
}

// The window-fitting pass over a set of many small maps, equally likely.
void FitManyMaps(benchmark::State& state) {
  std::vector<AffineMap> maps;
  pcg32 random(1, 1);
  for (int i = 0; i < state.range(0); ++i) maps.push_back({0.001, 0, 0, 0.001, std::ldexp(random(), -32), std::ldexp(random(), -32), 1});
  const std::vector<double> probabilities(maps.size(), 1.0 / maps.size());
  for (auto _ : state) benchmark::DoNotOptimize(OrbitBounds(maps, probabilities, 1));
}

const int AllThreads = std::max(1, int(std::thread::hardware_concurrency()));

BENCHMARK(FitManyMaps)->Arg(20)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(PlainLoop, sierpinski, "sierpinski.box")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Renderer, sierpinski_1_thread, "sierpinski.box", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Renderer, sierpinski_all_threads, "sierpinski.box", AllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainLoop, fern, "fern.box")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Renderer, fern_1_thread, "fern.box", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Renderer, fern_all_threads, "fern.box", AllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
