// boxshape-render's chaos game in points a second, in density and maps modes at 1920 x 1080 and 7680 x 4320,
// beside a plain loop that does the same work with a sequential map search, in the same process; each
// accumulation kernel the processor runs; and the window-fitting pass. The file builds against older trees
// too, for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <pcg_random.hpp>

#include "render/chaos.h"
#include "render/map_system.h"
#if __has_include("render/chaos_kernel.h")
#include "render/chaos_kernel.h"
#define BOXSHAPE_BENCH_KERNELS 1
#endif

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr long long PointsPerRun = 100'000'000;

// Enough points at 8K that filling and merging the buffers does not hide the accumulation.
constexpr int WideWidth = 7680;
constexpr int WideHeight = 4320;
constexpr long long WidePointsPerRun = 400'000'000;

ChaosJob JobFor(const char* example, int threads, int width = Width, int height = Height, bool byMap = false) {
  std::ifstream in(std::string(BOXSHAPE_EXAMPLES) + "/" + example, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  MapSystem system = ReadMapSystem(text.str(), example, "");
  std::vector<double> probabilities = RenderProbabilities(system);
  Window view = FitWindow(OrbitBounds(system.Maps, probabilities, 1), width, height);
  long long points = width > Width ? WidePointsPerRun : PointsPerRun;
  return {system.Maps, probabilities, view, width, height, points, 1, threads, byMap, false};
}

void Renderer(benchmark::State& state, const char* example, int threads, int width, int height, bool byMap) {
  const ChaosJob job = JobFor(example, threads, width, height, byMap);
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

// Blend mode's accumulation: the same points with a colour coordinate summed beside each count.
void Blend(benchmark::State& state, const char* example) {
  const ChaosJob job = JobFor(example, 1);
  std::vector<std::uint32_t> counts, sums;
  for (auto _ : state) {
    RunBlendGame(job, counts, sums);
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(state.iterations() * job.Points);
}

#if BOXSHAPE_BENCH_KERNELS
// One kernel, whichever the processor would choose or not.
void Kernel(benchmark::State& state, const char* example, ChaosKernels kernels, int width, int height) {
  const ChaosJob job = JobFor(example, 1, width, height, false);
  std::vector<std::uint32_t> counts;
  for (auto _ : state) {
    RunChaosGameWith(job, kernels, counts);
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() * job.Points);
}

// Registered at start, for the kernels this processor runs.
const int KernelBenchmarks = [] {
  for (const ChaosKernels& kernels : AvailableChaosKernels()) {
    for (const char* example : {"fern.box", "sierpinski.box"}) {
      for (int wide = 0; wide < 2; ++wide) {
        std::string name = std::string("Kernel/") + kernels.Name + "/" + example + (wide ? "/7680x4320" : "/1920x1080");
        benchmark::RegisterBenchmark(name.c_str(), Kernel, example, kernels, wide ? WideWidth : Width, wide ? WideHeight : Height)
            ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
      }
    }
  }
  return 0;
}();
#endif

#define RENDERER(name, example, threads, width, height, byMap) \
  BENCHMARK_CAPTURE(Renderer, name, example, threads, width, height, byMap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()

BENCHMARK_CAPTURE(PlainLoop, sierpinski, "sierpinski.box")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(PlainLoop, fern, "fern.box")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
RENDERER(sierpinski_1920x1080_1_thread, "sierpinski.box", 1, Width, Height, false);
RENDERER(fern_1920x1080_1_thread, "fern.box", 1, Width, Height, false);
RENDERER(sierpinski_7680x4320_1_thread, "sierpinski.box", 1, WideWidth, WideHeight, false);
RENDERER(fern_7680x4320_1_thread, "fern.box", 1, WideWidth, WideHeight, false);
RENDERER(sierpinski_1920x1080_2_threads, "sierpinski.box", 2, Width, Height, false);
RENDERER(fern_1920x1080_2_threads, "fern.box", 2, Width, Height, false);
RENDERER(fern_7680x4320_2_threads, "fern.box", 2, WideWidth, WideHeight, false);
RENDERER(fern_maps_1920x1080_1_thread, "fern.box", 1, Width, Height, true);
RENDERER(fern_maps_7680x4320_1_thread, "fern.box", 1, WideWidth, WideHeight, true);
RENDERER(fern_maps_1920x1080_2_threads, "fern.box", 2, Width, Height, true);
BENCHMARK_CAPTURE(Blend, fern_1920x1080_1_thread, "fern.box")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(FitManyMaps)->Arg(20)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
