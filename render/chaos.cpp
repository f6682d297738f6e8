// The picture's chaos game: the job prepared for the kernels, their threads, and the counts merged.
#include "render/chaos.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

#include <pcg_random.hpp>

#include "render/chaos_kernel.h"

std::atomic<bool> StopRequested{false};

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool ThreadsAvailable = false;
#else
constexpr bool ThreadsAvailable = true;
#endif
// Steps taken from (0, 0) before the first plotted point, so that the orbit has reached the attractor.
constexpr int WarmupSteps = 100;
constexpr long long BoundsPoints = 1 << 18;
// Rounds of every lane between checks for Ctrl-C, progress reports and the adding of wraps.
constexpr long long BlockRounds = 1 << 16;
// Beyond this the orbit is taken to run off to infinity.
constexpr double Divergent = 1e12;
// An orbit that reaches this many times farther in the second half of the fitting run than in the first
// keeps growing: it runs off to infinity, if slowly.
constexpr double Growing = 2;
constexpr long long StopPollPoints = 1 << 14;
// Pixels merged from every thread's cells before the next ones.
constexpr std::size_t MergePiece = 1 << 14;

// Walker's alias table over the probabilities, with a power of two of columns (those past the maps have
// none of the probability), built in a fixed order so every run gets the same one.
void FillAliasTable(const std::vector<double>& probabilities, std::size_t columns, std::vector<std::uint32_t>& threshold,
                    std::vector<std::uint32_t>& alias) {
  std::vector<double> scaled(columns, 0.0);
  std::vector<std::size_t> small, large;
  for (std::size_t i = 0; i < columns; ++i) {
    if (i < probabilities.size()) scaled[i] = probabilities[i] * static_cast<double>(columns);
    (scaled[i] < 1 ? small : large).push_back(i);
  }
  while (!small.empty() && !large.empty()) {
    std::size_t less = small.back(), more = large.back();
    small.pop_back();
    threshold[less] = static_cast<std::uint32_t>(std::ldexp(scaled[less], 32));
    alias[less] = static_cast<std::uint32_t>(more);
    scaled[more] -= 1 - scaled[less];
    if (scaled[more] < 1) {
      large.pop_back();
      small.push_back(more);
    }
  }
  // What remains is 1 up to rounding: the column always keeps its map.
  for (std::size_t i : small) alias[i] = static_cast<std::uint32_t>(i);
  for (std::size_t i : large) alias[i] = static_cast<std::uint32_t>(i);
}

// The job's maps as the kernels read them, each array padded to the columns and to at least a register.
struct PreparedTable {
  std::vector<float> A, B, C, D, E, F;
  std::vector<std::uint32_t> Threshold, Alias, Position;
  int ColumnBits;
};

// The maps conjugated by the world-to-pixel mapping, so the loop iterates pixel coordinates directly:
// column = (x - X1) sx, row = (Y2 - y) sy.
PreparedTable PrepareKernelTable(const ChaosJob& job) {
  int bits = 0;
  while ((std::size_t{1} << bits) < job.Maps.size()) ++bits;
  const std::size_t columns = std::size_t{1} << bits, entries = std::max<std::size_t>(columns, HeldEntries);
  PreparedTable t{std::vector<float>(entries), std::vector<float>(entries), std::vector<float>(entries),
                  std::vector<float>(entries), std::vector<float>(entries), std::vector<float>(entries),
                  std::vector<std::uint32_t>(entries), std::vector<std::uint32_t>(entries),
                  std::vector<std::uint32_t>(entries, CoordinateOne / 2), bits};
  const Window& w = job.View;
  const double sx = job.Width / (w.X2 - w.X1);
  const double sy = job.Height / (w.Y2 - w.Y1);
  for (std::size_t i = 0; i < job.Maps.size(); ++i) {
    const AffineMap& m = job.Maps[i];
    // In pixels p = L q + t with L = diag(sx, -sy), t = (-sx X1, sy Y2): p' = L M L^-1 p + (L b + t - L M L^-1 t).
    double a = m.A, b = -m.B * sx / sy, c = -m.C * sy / sx, d = m.D;
    double tx = -sx * w.X1, ty = sy * w.Y2;
    double e = sx * m.E + tx - (a * tx + b * ty);
    double f = -sy * m.F + ty - (c * tx + d * ty);
    t.A[i] = static_cast<float>(a), t.B[i] = static_cast<float>(b), t.C[i] = static_cast<float>(c);
    t.D[i] = static_cast<float>(d), t.E[i] = static_cast<float>(e), t.F[i] = static_cast<float>(f);
  }
  FillAliasTable(job.Probabilities, columns, t.Threshold, t.Alias);
  // Map k of n sits at coordinate k / (n - 1) of the palette.
  const std::size_t n = job.Maps.size();
  for (std::size_t k = 0; n > 1 && k < n; ++k) {
    t.Position[k] = static_cast<std::uint32_t>((CoordinateOne * k + (n - 1) / 2) / (n - 1));
  }
  return t;
}

// The map of one draw from an alias table of n columns: the draw splits into a column (high word of
// draw x n) and a threshold test (low word), and the map is picked by masking, with no branch.
inline std::uint32_t PickMap(const std::uint32_t* threshold, const std::uint32_t* alias, std::uint32_t n,
                             std::uint32_t draw) {
  std::uint64_t scaled = static_cast<std::uint64_t>(draw) * n;
  std::uint32_t column = static_cast<std::uint32_t>(scaled >> 32);
  std::uint32_t keep = 0u - static_cast<std::uint32_t>(static_cast<std::uint32_t>(scaled) < threshold[column]);
  return alias[column] ^ ((column ^ alias[column]) & keep);
}

KernelTable ViewOf(const PreparedTable& t, const ChaosJob& job) {
  return {t.A.data(), t.B.data(), t.C.data(), t.D.data(), t.E.data(), t.F.data(), t.Threshold.data(), t.Alias.data(),
          t.Position.data(), t.ColumnBits, static_cast<float>(job.Width), static_cast<float>(job.Height), static_cast<std::uint32_t>(job.Width),
          static_cast<std::uint32_t>(job.Width) * static_cast<std::uint32_t>(job.Height)};
}

// One thread's cells, as zeroed pages from the system. Huge pages where it grants them: the counts are
// spread over the whole picture, and with small pages nearly every point would miss the address cache.
class CellBuffer {
 public:
  explicit CellBuffer(std::size_t bytes) : Bytes(bytes + HugePage) {
    Mapped = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Mapped == MAP_FAILED) throw std::bad_alloc();
    auto start = (reinterpret_cast<std::uintptr_t>(Mapped) + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    Cells = reinterpret_cast<void*>(start);
    madvise(Cells, bytes, MADV_HUGEPAGE);
    Size = bytes;
  }
  ~CellBuffer() { munmap(Mapped, Bytes); }
  CellBuffer(const CellBuffer&) = delete;
  CellBuffer& operator=(const CellBuffer&) = delete;
  // Called by the thread that plays into the cells. A cell read before it is written maps the shared zero
  // page, and the write that follows then stops every processor to flush its address cache: a tenth of
  // a two-thread picture's time. Writing every page first makes each a page of its own at once.
  void WriteEveryPage() {
    for (std::size_t at = 0; at < Size; at += SmallPage) static_cast<volatile char*>(Cells)[at] = 0;
  }
  void* Cells;

 private:
#ifdef __EMSCRIPTEN__
  // The page's memory has no huge pages, and its mapping zeroes every byte asked for.
  static constexpr std::size_t HugePage = 4096, SmallPage = 4096;
#else
  static constexpr std::size_t HugePage = std::size_t{2} << 20, SmallPage = 4096;
#endif
  void* Mapped;
  std::size_t Bytes, Size;
};

struct Worker {
  std::unique_ptr<CellBuffer> Cells;
  long long Points;
  std::atomic<long long> Done{0};
  bool Stopped = false;
  bool OutOfMemory = false;
  std::atomic<bool>* Abandoned = nullptr;  // set when the run ends early for a failure: every worker stops
};

// The threads of one run. Whatever leaves the run early (a thread that cannot start, memory running out)
// stops and joins those started: a std::thread destroyed unjoined would end the program.
struct ThreadGroup {
  std::vector<std::thread> Threads;
  std::atomic<bool> Abandoned{false};
  ~ThreadGroup() {
    Abandoned.store(true);
    JoinAll();
  }
  void JoinAll() {
    for (std::thread& thread : Threads) {
      if (thread.joinable()) thread.join();
    }
    Threads.clear();
  }
  // A thread that cannot start is a std::system_error, whether the system refused it or memory did.
  template <typename... Arguments>
  void Start(Arguments&&... arguments) {
    try {
      Threads.emplace_back(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
  }
};

// Adds 256 visits to the shared totals for every wrapped cell, saturating at `most`; the threads do so
// side by side, and the sum does not depend on their order.
void AddWraps(Histogram& histogram, std::uint32_t* totals, std::uint32_t most) {
  for (std::size_t i = 0; i < histogram.WrapCount; ++i) {
    std::uint32_t* total = totals + histogram.Wraps[i];
    std::uint32_t seen = __atomic_load_n(total, __ATOMIC_RELAXED), sum;
    do {
      sum = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{seen} + 256, most));
    } while (!__atomic_compare_exchange_n(total, &seen, sum, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
  }
  histogram.WrapCount = 0;
}

void PlayWorker(const ChaosJob& job, const KernelTable& table, CellKind kind, ChaosKernel play, int index, Worker& worker,
                std::uint32_t* totals) {
  worker.Cells->WriteEveryPage();
  const Window& w = job.View;
  OrbitState orbits;
  for (int lane = 0; lane < OrbitLanes; ++lane) {
    SeedLane(job.Seed, static_cast<std::uint64_t>(index) * OrbitLanes + lane, orbits.State[lane], orbits.Increment[lane]);
    // Every orbit starts at the world's (0, 0), in pixels.
    orbits.X[lane] = static_cast<float>(-w.X1 * job.Width / (w.X2 - w.X1));
    orbits.Y[lane] = static_cast<float>(w.Y2 * job.Height / (w.Y2 - w.Y1));
    orbits.Coordinate[lane] = CoordinateOne / 2;
    for (int r = 0; r < PendingRounds; ++r) orbits.Pending[r][lane] = table.Spare, orbits.PendingTag[r][lane] = 0;
  }
  const std::uint32_t most = kind == MapCells ? VisitBits : std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> wraps(BlockRounds * OrbitLanes + 1);
  Histogram histogram{worker.Cells->Cells, wraps.data(), 0};
  // Warm-up points fall outside an empty picture: nothing of them reaches it.
  KernelTable empty = table;
  empty.Width = empty.Height = 0;
  play(empty, orbits, histogram, WarmupSteps);
  AddWraps(histogram, totals, most);
  long long left = worker.Points / OrbitLanes;
  while (left > 0) {
    if (StopRequested.load(std::memory_order_relaxed) || worker.Abandoned->load(std::memory_order_relaxed)) {
      worker.Stopped = true;
      return;
    }
    long long block = std::min(left, BlockRounds);
    play(table, orbits, histogram, block);
    AddWraps(histogram, totals, most);
    left -= block;
    worker.Done.store(worker.Points - left * OrbitLanes, std::memory_order_relaxed);
  }
  FinishOrbits(table, orbits, histogram, kind, static_cast<int>(worker.Points % OrbitLanes));
  AddWraps(histogram, totals, most);
  worker.Done.store(worker.Points, std::memory_order_relaxed);
}

// A worker's thread: memory that runs out ends the run, not the program.
void RunWorker(const ChaosJob& job, const KernelTable& table, CellKind kind, ChaosKernel play, int index, Worker& worker,
               std::uint32_t* totals) {
  try {
    PlayWorker(job, table, kind, play, index, worker, totals);
  } catch (const std::bad_alloc&) {
    worker.OutOfMemory = worker.Stopped = true;
    worker.Abandoned->store(true);
  }
}

// Adds one thread's cells over [begin, end) to the totals, which hold the wraps: the visits left over and,
// in maps mode, its last map where it reached the pixel. Taken from the last thread to the first, so that
// a pixel keeps the map of the first thread that reached it. In blend mode the colour sums go to `sums`,
// and a pixel beyond VisitBits visits keeps its average coordinate.
void MergeCells(std::uint32_t* totals, std::uint32_t* sums, const void* cells, CellKind kind, std::size_t begin, std::size_t end) {
  if (kind == ColourCells) {
    const auto* from = static_cast<const std::uint64_t*>(cells);
    for (std::size_t i = begin; i < end; ++i) {
      std::uint64_t visits = std::uint64_t{totals[i]} + static_cast<std::uint32_t>(from[i]);
      std::uint64_t sum = std::uint64_t{sums[i]} + (from[i] >> 32);
      if (visits > VisitBits) sum = sum * VisitBits / visits, visits = VisitBits;
      totals[i] = static_cast<std::uint32_t>(visits), sums[i] = static_cast<std::uint32_t>(sum);
    }
  } else if (kind == MapCells) {
    const auto* from = static_cast<const std::uint16_t*>(cells);
    for (std::size_t i = begin; i < end; ++i) {
      std::uint32_t cell = from[i], visits = (totals[i] & VisitBits) + (cell & 0xFFu);
      std::uint32_t map = cell >> 8 ? (cell >> 8) - 1 : totals[i] >> MapShift;
      totals[i] = (map << MapShift) | (visits < VisitBits ? visits : VisitBits);
    }
  } else {
    const auto* from = static_cast<const std::uint8_t*>(cells);
    for (std::size_t i = begin; i < end; ++i) {
      std::uint32_t sum = totals[i] + from[i];
      totals[i] = sum < totals[i] ? std::numeric_limits<std::uint32_t>::max() : sum;
    }
  }
}

void DrawProgressBar(long long done, long long total, double seconds) {
  const int barWidth = 30;
  double fraction = total > 0 ? static_cast<double>(done) / total : 1;
  int filled = static_cast<int>(fraction * barWidth);
  double rate = seconds > 0 ? done / seconds : 0;
  double left = rate > 0 ? (total - done) / rate : 0;
  std::fprintf(stderr, "\r[%-*s] %3d%%  %6.1f M points/s  %4.0f s left ", barWidth,
               std::string(filled, '#').c_str(), static_cast<int>(fraction * 100), rate / 1e6, left);
  std::fflush(stderr);
}

}  // namespace

Bounds OrbitBounds(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                   std::uint64_t seed) {
  const std::size_t n = maps.size();
  std::vector<std::uint32_t> threshold(n), alias(n);
  FillAliasTable(probabilities, n, threshold, alias);
  pcg32 random(seed, 0x626f756e6473ULL);
  double x = 0, y = 0;
  Bounds bounds{0, 0, 0, 0, true};
  double reach[2] = {0, 0};  // farthest from (0, 0) in the first and the second half
  for (long long i = 0; i < WarmupSteps + BoundsPoints; ++i) {
    if (i % StopPollPoints == 0 && StopRequested.load(std::memory_order_relaxed)) return {0, 0, 0, 0, false};
    const AffineMap& m = maps[PickMap(threshold.data(), alias.data(), static_cast<std::uint32_t>(n), random())];
    double nx = m.A * x + m.B * y + m.E;
    double ny = m.C * x + m.D * y + m.F;
    x = nx;
    y = ny;
    if (!(std::fabs(x) < Divergent && std::fabs(y) < Divergent)) return {0, 0, 0, 0, false};
    if (i == WarmupSteps) bounds = {x, y, x, y, true};
    if (i >= WarmupSteps) {
      bounds.XMin = std::min(bounds.XMin, x), bounds.XMax = std::max(bounds.XMax, x);
      bounds.YMin = std::min(bounds.YMin, y), bounds.YMax = std::max(bounds.YMax, y);
      double& farthest = reach[i >= WarmupSteps + BoundsPoints / 2];
      farthest = std::max({farthest, std::fabs(x), std::fabs(y)});
    }
  }
  if (reach[1] > Growing * reach[0]) return {0, 0, 0, 0, false};
  return bounds;
}

Window FitWindow(const Bounds& bounds, int width, int height) {
  double spanX = bounds.XMax - bounds.XMin, spanY = bounds.YMax - bounds.YMin;
  const double aspect = static_cast<double>(width) / height;
  if (spanX <= 0 && spanY <= 0) spanX = spanY = 1;
  if (spanX <= 0) spanX = spanY * aspect;
  if (spanY <= 0) spanY = spanX / aspect;
  spanX *= 1.1, spanY *= 1.1;
  if (spanX / spanY < aspect) spanX = spanY * aspect;
  else spanY = spanX / aspect;
  double cx = (bounds.XMin + bounds.XMax) / 2, cy = (bounds.YMin + bounds.YMax) / 2;
  return {cx - spanX / 2, cy - spanY / 2, cx + spanX / 2, cy + spanY / 2};
}

double ChaosBufferBytes(const ChaosJob& job) {
  return 4.0 * job.Width * job.Height * job.Threads;
}

double BlendBufferBytes(const ChaosJob& job) {
  return 8.0 * job.Width * job.Height * (job.Threads + 1);
}

bool RunChaosGame(const ChaosJob& job, std::vector<std::uint32_t>& counts) {
  return RunChaosGameWith(job, ChosenChaosKernels(), counts);
}

bool RunBlendGame(const ChaosJob& job, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& sums) {
  return RunBlendGameWith(job, ChosenChaosKernels(), counts, sums);
}

namespace {

// The progress bar on standard error until the workers' points done reach the total or a stop is asked.
void FollowProgress(const std::vector<const std::atomic<long long>*>& done, long long total, const std::atomic<bool>& abandoned) {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    long long sum = 0;
    for (const std::atomic<long long>* d : done) sum += d->load(std::memory_order_relaxed);
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    DrawProgressBar(sum, total, seconds.count());
    if (sum >= total || StopRequested.load() || abandoned.load()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::fputc('\n', stderr);
}

// The threads play the job into cells of the kind, then merge them into the counts (and, in blend mode,
// the colour sums).
bool Play(const ChaosJob& job, const ChaosKernels& kernels, CellKind kind, std::vector<std::uint32_t>& counts,
          std::vector<std::uint32_t>& sums) {
  const std::size_t pixels = static_cast<std::size_t>(job.Width) * job.Height;
  if (pixels > MostCells) throw std::bad_alloc();
  const PreparedTable prepared = PrepareKernelTable(job);
  const KernelTable table = ViewOf(prepared, job);
  const std::size_t cellBytes = CellBytes[kind];
  const bool gathered = (std::size_t{1} << prepared.ColumnBits) > static_cast<std::size_t>(kernels.MostColumns);
  const ChaosKernel play = kernels.Play[kind][gathered][(pixels + 1) * cellBytes > FetchAheadBytes];
  // The shared totals, the spare cell after the picture included.
  std::vector<std::uint32_t> totals(pixels + 1, 0);
  sums.assign(kind == ColourCells ? pixels : 0, 0);
  // Declared after the workers, so that on a failure its threads are joined before their workers go.
  std::vector<std::unique_ptr<Worker>> workers;
  ThreadGroup group;
  for (int t = 0; t < job.Threads; ++t) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->Cells = std::make_unique<CellBuffer>((pixels + 1) * cellBytes);
    workers.back()->Points = job.Points / job.Threads + (t < job.Points % job.Threads ? 1 : 0);
    workers.back()->Abandoned = &group.Abandoned;
  }
  // A one-thread job without a progress bar plays and merges on the caller's thread, and so does every job
  // in the web page, which has no threads: there its workers play one after another, the same orbits.
  const bool here = (job.Threads == 1 || !ThreadsAvailable) && !job.ShowProgress;
  for (int t = 0; t < job.Threads; ++t) {
    if (here) RunWorker(job, table, kind, play, t, *workers[t], totals.data());
    else group.Start(RunWorker, std::cref(job), std::cref(table), kind, play, t, std::ref(*workers[t]), totals.data());
  }

  if (job.ShowProgress) {
    std::vector<const std::atomic<long long>*> done;
    for (const auto& worker : workers) done.push_back(&worker->Done);
    FollowProgress(done, job.Points, group.Abandoned);
  }
  group.JoinAll();

  bool stopped = false;
  for (const auto& worker : workers) {
    if (worker->OutOfMemory) throw std::bad_alloc();
    stopped = stopped || worker->Stopped;
  }
  if (stopped) return false;
  totals.pop_back();  // the spare cell
  // The merge is split by pixels over as many threads, and each thread's part into pieces that stay in
  // the cache while every worker's cells are added to them.
  for (int t = 0; t < job.Threads; ++t) {
    auto merge = [&, t] {
      const std::size_t begin = pixels * t / job.Threads, end = pixels * (t + 1) / job.Threads;
      for (std::size_t piece = begin; piece < end; piece += MergePiece) {
        const std::size_t pieceEnd = std::min(end, piece + MergePiece);
        for (std::size_t w = workers.size(); w-- > 0;) {
          MergeCells(totals.data(), sums.data(), workers[w]->Cells->Cells, kind, piece, pieceEnd);
        }
      }
    };
    if (here) merge();
    else group.Start(merge);
  }
  group.JoinAll();
  counts = std::move(totals);
  return true;
}

}  // namespace

bool RunChaosGameWith(const ChaosJob& job, const ChaosKernels& kernels, std::vector<std::uint32_t>& counts) {
  std::vector<std::uint32_t> noSums;
  return Play(job, kernels, job.ByMap ? MapCells : VisitCells, counts, noSums);
}

bool RunBlendGameWith(const ChaosJob& job, const ChaosKernels& kernels, std::vector<std::uint32_t>& counts,
                      std::vector<std::uint32_t>& sums) {
  return Play(job, kernels, ColourCells, counts, sums);
}
