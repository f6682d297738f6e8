// The search: starts from k-means covers with different seeds, refined on a pool of threads.
#include "fit/search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>


std::atomic<bool> FitStopRequested{false};

namespace {

// Starts from k-means covers, then from the skeleton's branches (none when the shape does not fork), then
// from copies of the whole inside itself.
constexpr int MeansStarts = 12, BranchStarts = 4, SimilarStarts = 4, Starts = MeansStarts + BranchStarts + SimilarStarts;
constexpr int SliceEvaluations = 1500;
// Every start is refined briefly; the best few by collage go on to the longer refinement, and the attractor
// judges them. A refinement ends at its cap even if its steps could still shrink.
constexpr long long FirstEvaluationsPerMap = 800;
constexpr long long MostEvaluationsPerMap = 6000;
// A jump of one map to the largest gap is refined this long before it is judged.
constexpr long long HopEvaluationsPerMap = 1000;
constexpr int Confirmed = 5;
// While the best attractor's IoU is below GoodOverlap and time is left, the search starts again from new
// starts, at most MostRounds times in all.
constexpr int MostRounds = 3;
constexpr double GoodOverlap = 0.9;
// The confirmed covers are then reworked and refined on their attractor this long.
constexpr long long AttractorEvaluationsPerMap = 250;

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

// One search's shared state; the workers write only their own starts.
struct Search {
  const ShapeGrid& Shape;
  const FitTarget& Target;
  int Count;
  int Round;  // of the search: each round's starts have seeds of their own
  const SearchSettings& Settings;
  std::vector<Refinement> Starts;
  std::vector<std::vector<AffineMap>> Tuned;     // a confirmed start's maps refined on the attractor
  std::vector<std::vector<AffineMap>> Reworked;  // and reworked on it first, which the judge may like less
  std::atomic<long long> Evaluations{0};
  long long Total;  // of all phases, for the bar
};

enum class Phase { FirstCovers, Polish, Attractor };

bool TimeLeft(const Search& search) {
  return !FitStopRequested.load() && std::chrono::steady_clock::now() < search.Settings.Deadline;
}

// Refines r up to `most` scores in all, as long as time is left.
void Refine(Search& search, Refinement& r, long long most) {
  while (r.Evaluations < most && TimeLeft(search)) {
    long long before = r.Evaluations;
    bool more = RefineSlice(r, static_cast<int>(std::min<long long>(SliceEvaluations, most - r.Evaluations)));
    search.Evaluations += r.Evaluations - before;
    if (!more) break;
  }
}

void Step(Search& search, Phase phase, int k) {
  const int count = search.Count;
  Refinement& start = search.Starts[k];
  // A later round out of time may have made no start at all.
  if (phase != Phase::FirstCovers && !start.Target) return;
  if (phase == Phase::FirstCovers) {
    // One start is always made, so that even a search out of time has a cover to give.
    if ((k > 0 || search.Round > 0) && !TimeLeft(search)) return;
    std::uint64_t seed = Mixed(search.Settings.Seed ^ Mixed(static_cast<std::uint64_t>(search.Round) << 40 |
                                                            static_cast<std::uint64_t>(count) << 32 | static_cast<unsigned>(k)));
    std::vector<AffineMap> maps = k < MeansStarts                  ? StartingMaps(search.Shape, search.Target, count, seed)
                                  : k < MeansStarts + BranchStarts ? BranchStartingMaps(search.Shape, search.Target, count, seed)
                                                                   : SelfSimilarStartingMaps(search.Shape, search.Target, count, seed);
    if (maps.empty()) return;
    start = StartRefinement(search.Target, maps);
    start.Stop = &FitStopRequested;
    Refine(search, start, FirstEvaluationsPerMap * count);
    return;
  }
  if (phase == Phase::Attractor) {
    const int evaluations = static_cast<int>(AttractorEvaluationsPerMap * count);
    search.Tuned[k] = RefineByAttractor(search.Target, search.Shape, RefinedMaps(start), evaluations, &FitStopRequested,
                                        search.Settings.Deadline);
    const std::optional<WholeCopies>& copies = *search.Settings.Copies;
    search.Reworked[k] = ReworkByAttractor(search.Target, search.Shape, RefinedMaps(start), search.Settings.KeepCount,
                                           copies ? &*copies : nullptr, evaluations, &FitStopRequested, search.Settings.Deadline);
    return;
  }
  Refine(search, start, MostEvaluationsPerMap * count);
  // Then each map in turn jumps to the largest gap of the others' cover; the jump stays when it scores better.
  for (int which = 0; which < count && count > 1 && TimeLeft(search); ++which) {
    Refinement trial = StartRefinement(search.Target, MovedToLargestGap(search.Target, RefinedMaps(start), which));
    trial.Stop = &FitStopRequested;
    Refine(search, trial, HopEvaluationsPerMap * count);
    if (trial.BestScore < start.BestScore) start = trial;
  }
}

// Runs the phase on every chosen start, spread over the threads, with the progress bar drawn meanwhile.
// A thread that cannot start, or a worker's failure (out of memory), stops the others and is thrown once
// they have all ended.
void RunPhase(Search& search, Phase phase, const std::vector<int>& chosen) {
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  auto fail = [&] {
    next.store(chosen.size());
    std::lock_guard<std::mutex> lock(failing);
    if (!failure) failure = std::current_exception();
  };
  auto work = [&] {
    try {
      for (std::size_t i; (i = next.fetch_add(1)) < chosen.size();) Step(search, phase, chosen[i]);
    } catch (...) {
      fail();
    }
  };
  std::vector<std::thread> pool;
  std::atomic<bool> working{true};
  std::thread bar;
  try {
    for (int t = 1; t < search.Settings.Threads; ++t) pool.emplace_back(work);
    if (search.Settings.ShowProgress) {
      bar = std::thread([&] {
        while (working.load()) {
          ShowBar(search.Count, static_cast<double>(search.Evaluations.load()) / search.Total);
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
    }
  } catch (...) {
    fail();
  }
  work();
  for (std::thread& t : pool) t.join();
  working = false;
  if (bar.joinable()) bar.join();
  if (failure) std::rethrow_exception(failure);
}

// One round of the search: every start made and refined briefly, the best few by their attractor polished and
// reworked on it, the best of them by the judge's IoU.
FitResult SearchRound(const ShapeGrid& shape, const FitTarget& target, int count, const SearchSettings& settings, int round) {
  Search search{shape, target, count, round, settings, std::vector<Refinement>(Starts), std::vector<std::vector<AffineMap>>(Starts),
                std::vector<std::vector<AffineMap>>(Starts), {0},
                (Starts * FirstEvaluationsPerMap + Confirmed * (MostEvaluationsPerMap + count * HopEvaluationsPerMap)) * count};
  std::vector<int> order(Starts);
  std::iota(order.begin(), order.end(), 0);
  RunPhase(search, Phase::FirstCovers, order);
  // The starts go on by their attractor's overlap, what the user sees, not by the collage: a cover that
  // scores well can still draw a poor attractor.
  std::vector<double> drawn(Starts, -1);
  for (int k : order) {
    if (search.Starts[k].Target) drawn[k] = IntersectionOverUnion(AttractorOnGrid(RefinedMaps(search.Starts[k]), shape.Side, target.Pixels), shape);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return drawn[a] > drawn[b]; });
  // The best of the structure starts go on whatever their rank: a trunk or a copy out of place draws a poor
  // attractor until its rework, yet holds the shape's structure, which the k-means starts seldom find.
  std::vector<int> chosen;
  auto choose = [&](int k) {
    if (static_cast<int>(chosen.size()) < Confirmed && std::find(chosen.begin(), chosen.end(), k) == chosen.end()) chosen.push_back(k);
  };
  for (int kind : {MeansStarts, MeansStarts + BranchStarts}) {
    for (int k : order) {
      if (k >= kind && k < kind + (kind == MeansStarts ? BranchStarts : SimilarStarts) && search.Starts[k].Target) {
        choose(k);
        break;
      }
    }
  }
  for (int k : order) choose(k);
  std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) { return drawn[a] > drawn[b]; });
  order = chosen;
  while (order.size() > 1 && !search.Starts[order.back()].Target) order.pop_back();
  RunPhase(search, Phase::Polish, order);
  if (!*settings.Copies && TimeLeft(search)) *settings.Copies = CopiesOfTheWhole(shape, target);
  RunPhase(search, Phase::Attractor, order);
  FitResult best{{}, 0, -1};
  for (int k : order) {
    if (!search.Starts[k].Target) continue;
    for (const std::vector<AffineMap>& maps : {RefinedMaps(search.Starts[k]), search.Tuned[k], search.Reworked[k]}) {
      if (maps.empty()) continue;
      std::vector<double> probabilities;
      for (const AffineMap& m : maps) probabilities.push_back(m.P);
      double overlap = AttractorOverlap(maps, probabilities, settings.Frame, shape);
      if (overlap > best.Overlap) best = {maps, CollageScore(target, maps), overlap};
    }
  }
  return best;
}

}  // namespace

FitResult SearchMaps(const ShapeGrid& shape, const FitTarget& target, int count, const SearchSettings& settings) {
  FitResult best{{}, 0, -1};
  // A fit that already draws the shape well ends after one round, so that it never depends on the time left.
  for (int round = 0; round < MostRounds; ++round) {
    if (round > 0 && (best.Overlap >= GoodOverlap || FitStopRequested.load() || std::chrono::steady_clock::now() >= settings.Deadline)) break;
    FitResult found = SearchRound(shape, target, count, settings, round);
    if (found.Overlap > best.Overlap) best = found;
  }
  if (settings.ShowProgress) {
    ShowBar(count, 1);
    std::fputc('\n', stderr);
  }
  return best;
}
