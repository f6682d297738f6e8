// The search: starts from k-means covers with different seeds, refined on a pool of threads.
#include "fit/search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>

#include "render/chaos.h"

std::atomic<bool> FitStopRequested{false};

namespace {

constexpr int Starts = 12;
constexpr int SliceEvaluations = 1500;
// Every start is refined briefly; the best few by collage go on to the longer refinement, and the attractor
// judges them. A refinement ends at its cap even if its steps could still shrink.
constexpr long long FirstEvaluationsPerMap = 800;
constexpr long long MostEvaluationsPerMap = 6000;
constexpr int Confirmed = 3;
constexpr long long PointsPerPixel = 50;
constexpr double MostJudgedSide = 1024;

std::uint64_t Mixed(std::uint64_t value) {
  // splitmix64's finaliser: distinct seeds for the starts from one seed.
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

void ShowBar(int count, double share) {
  constexpr int Width = 40;
  int filled = static_cast<int>(std::clamp(share, 0.0, 1.0) * Width);
  std::fprintf(stderr, "\r%2d maps [%s%s] %3d %%", count, std::string(filled, '#').c_str(),
               std::string(Width - filled, ' ').c_str(), static_cast<int>(share * 100));
  std::fflush(stderr);
}

}  // namespace

ShapeGrid AttractorGrid(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                        const SearchSettings& settings, int side) {
  const double longer = std::max(settings.FrameWidth, settings.FrameHeight);
  const double scale = std::min(1.0, MostJudgedSide / longer);
  const int width = std::max(1, static_cast<int>(std::lround(settings.FrameWidth * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(settings.FrameHeight * scale)));
  // The picture's frame in the world: the longer side spans the unit square, the other centred.
  const double x1 = -(longer - settings.FrameWidth) / 2 / longer, y2 = 1 + (longer - settings.FrameHeight) / 2 / longer;
  Window frame{x1, y2 - settings.FrameHeight / longer, x1 + settings.FrameWidth / longer, y2};
  ChaosJob job{maps, probabilities, frame, width, height, PointsPerPixel * width * height, settings.Seed,
               settings.Threads, false, false};
  std::vector<std::uint32_t> counts;
  RunChaosGame(job, counts);
  std::vector<std::uint8_t> touched(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) touched[i] = counts[i] != 0;
  return PlaceOnUnitSquare(touched, width, height, side);
}

FitResult SearchMaps(const ShapeGrid& shape, const FitTarget& target, int count, const SearchSettings& settings) {
  std::vector<Refinement> starts(Starts);
  std::atomic<long long> evaluations{0};
  const long long total = (Starts * FirstEvaluationsPerMap + Confirmed * MostEvaluationsPerMap) * count;
  // Refines the chosen starts on the pool, each up to `most` scores, as long as time is left.
  auto refineAll = [&](const std::vector<int>& chosen, long long most) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < chosen.size();) {
        Refinement& r = starts[chosen[i]];
        if (!r.Target) {
          std::uint64_t seed = Mixed(settings.Seed ^ Mixed(static_cast<std::uint64_t>(count) << 32 | static_cast<unsigned>(chosen[i])));
          r = StartRefinement(target, StartingMaps(shape, target, count, seed));
          r.Stop = &FitStopRequested;
        }
        while (r.Evaluations < most && !FitStopRequested.load() && std::chrono::steady_clock::now() < settings.Deadline) {
          long long before = r.Evaluations;
          bool more = RefineSlice(r, static_cast<int>(std::min<long long>(SliceEvaluations, most - r.Evaluations)));
          evaluations += r.Evaluations - before;
          if (!more) break;
        }
      }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < settings.Threads; ++t) pool.emplace_back(work);
    std::atomic<bool> working{true};
    std::thread bar;
    if (settings.ShowProgress) {
      bar = std::thread([&] {
        while (working.load()) {
          ShowBar(count, static_cast<double>(evaluations.load()) / total);
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
    }
    work();
    for (std::thread& t : pool) t.join();
    working = false;
    if (bar.joinable()) bar.join();
  };

  std::vector<int> order(Starts);
  std::iota(order.begin(), order.end(), 0);
  refineAll(order, FirstEvaluationsPerMap * count);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return starts[a].BestScore < starts[b].BestScore; });
  order.resize(Confirmed);
  refineAll(order, MostEvaluationsPerMap * count);
  if (settings.ShowProgress) {
    ShowBar(count, 1);
    std::fputc('\n', stderr);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return starts[a].BestScore < starts[b].BestScore; });
  FitResult best{{}, 0, -1};
  for (int k : order) {
    std::vector<AffineMap> maps = RefinedMaps(starts[k]);
    std::vector<double> probabilities;
    for (const AffineMap& m : maps) probabilities.push_back(m.P);
    double overlap = IntersectionOverUnion(AttractorGrid(maps, probabilities, settings, shape.Side), shape);
    if (overlap > best.Overlap) best = {maps, starts[k].BestScore, overlap};
  }
  return best;
}
