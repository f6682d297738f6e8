// The fitting library's costs: one collage score (what the optimiser pays per step), a first cover, and
// one refinement slice, on a disc at the working resolution of 160 cells.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fit/fit.h"

namespace {

constexpr int Side = 160;

// Cell centres lie in [-0.5, 0.5] on both axes, and a cell is inside when its squared distance
// from the middle is under 0.16, a radius of 0.4 of the side. The middle cell (80, 80) is inside
// and a corner cell is not.
ShapeGrid Disc() {
  ShapeGrid disc{Side, std::vector<std::uint8_t>(Side * Side, 0)};
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side; ++column) {
      double x = (column + 0.5) / Side - 0.5, y = (row + 0.5) / Side - 0.5;
      disc.Inside[row * Side + column] = x * x + y * y < 0.16;
    }
  }
  return disc;
}

void Score(benchmark::State& state) {
  const ShapeGrid shape = Disc();
  const FitTarget target = PrepareTarget(shape);
  // The maps are built before the loop, so only CollageScore is timed. The argument is the number
  // of maps, 3 or 8.
  const std::vector<AffineMap> maps = StartingMaps(shape, target, static_cast<int>(state.range(0)), 1);
  for (auto _ : state) benchmark::DoNotOptimize(CollageScore(target, maps));
  state.counters["scores/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void FirstCover(benchmark::State& state) {
  const ShapeGrid shape = Disc();
  const FitTarget target = PrepareTarget(shape);
  for (auto _ : state) benchmark::DoNotOptimize(StartingMaps(shape, target, static_cast<int>(state.range(0)), 1));
}

void Slice(benchmark::State& state) {
  const ShapeGrid shape = Disc();
  const FitTarget target = PrepareTarget(shape);
  const std::vector<AffineMap> maps = StartingMaps(shape, target, static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    // Each iteration starts afresh from the same maps, so every timed slice does the same work.
    Refinement r = StartRefinement(target, maps);
    RefineSlice(r, 500);
    benchmark::DoNotOptimize(r.BestScore);
  }
}

}  // namespace

BENCHMARK(Score)->Arg(3)->Arg(8);
BENCHMARK(FirstCover)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Slice)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
