// The picture's chaos game: an alias table for the map choice, per-thread PCG streams and count buffers.
#include "render/chaos.h"
#include "render/chaos_parts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <pcg_random.hpp>

std::atomic<bool> StopRequested{false};

namespace {

constexpr long long BoundsPoints = 1 << 18;
// Beyond this the orbit is taken to run off to infinity.
constexpr double Divergent = 1e12;

// Walker's alias table over the probabilities, built in a fixed order so every run gets the same one.
void FillAliasTable(const std::vector<double>& probabilities, std::vector<Entry>& table) {
  const std::size_t n = probabilities.size();
  std::vector<double> scaled(n);
  std::vector<std::size_t> small, large;
  for (std::size_t i = 0; i < n; ++i) {
    scaled[i] = probabilities[i] * static_cast<double>(n);
    (scaled[i] < 1 ? small : large).push_back(i);
  }
  while (!small.empty() && !large.empty()) {
    std::size_t less = small.back(), more = large.back();
    small.pop_back();
    table[less].Threshold = static_cast<std::uint32_t>(std::ldexp(scaled[less], 32));
    table[less].Alias = static_cast<std::uint32_t>(more);
    scaled[more] -= 1 - scaled[less];
    if (scaled[more] < 1) {
      large.pop_back();
      small.push_back(more);
    }
  }
  // What remains is 1 up to rounding: the column always keeps its map.
  for (std::size_t i : small) table[i].Alias = static_cast<std::uint32_t>(i);
  for (std::size_t i : large) table[i].Alias = static_cast<std::uint32_t>(i);
}

}  // namespace

// The maps conjugated by the world-to-pixel mapping, so the loop iterates pixel coordinates directly:
// column = (x - X1) sx, row = (Y2 - y) sy.
std::vector<Entry> PrepareTable(const ChaosJob& job) {
  const Window& w = job.View;
  const double sx = job.Width / (w.X2 - w.X1);
  const double sy = job.Height / (w.Y2 - w.Y1);
  std::vector<Entry> table(job.Maps.size());
  for (std::size_t i = 0; i < job.Maps.size(); ++i) {
    const AffineMap& m = job.Maps[i];
    // In pixels p = L q + t with L = diag(sx, -sy), t = (-sx X1, sy Y2): p' = L M L^-1 p + (L b + t - L M L^-1 t).
    double a = m.A, b = -m.B * sx / sy, c = -m.C * sy / sx, d = m.D;
    double tx = -sx * w.X1, ty = sy * w.Y2;
    double e = sx * m.E + tx - (a * tx + b * ty);
    double f = -sy * m.F + ty - (c * tx + d * ty);
    Entry& entry = table[i];
    entry.A = static_cast<float>(a), entry.B = static_cast<float>(b), entry.C = static_cast<float>(c);
    entry.D = static_cast<float>(d), entry.E = static_cast<float>(e), entry.F = static_cast<float>(f);
    entry.Threshold = 0;
  }
  FillAliasTable(job.Probabilities, table);
  return table;
}

namespace {

// Orbits a thread follows side by side: one orbit's next point waits on its last through a multiply
// and two adds, so independent orbits fill the time between.
constexpr int Lanes = 4;

struct Orbits {
  float X[Lanes], Y[Lanes];
  std::size_t Pending[Lanes];  // count each orbit will add to next, its address already fetched
  std::uint32_t PendingMap[Lanes];
};

inline void Count(std::uint32_t& count, std::uint32_t map, bool byMap) {
  if (byMap) {
    std::uint32_t visits = count & VisitBits;
    count = (map << MapShift) | (visits + (visits != VisitBits));
  } else {
    count += count != std::numeric_limits<std::uint32_t>::max();
  }
}

// One point of one orbit. One draw splits into a column (high word of draw x n) and a threshold test (low
// word), and the map is picked by masking, with no branch. The point's count is added one round later,
// once its address has been fetched; a point outside the picture counts in the spare slot at the end.
template <bool ByMap>
inline void Step(const Entry* table, std::uint32_t mapCount, float width, float height, int stride,
                 std::size_t spare, std::uint32_t* counts, pcg32& random, Orbits& o, int lane) {
  std::uint64_t scaled = static_cast<std::uint64_t>(random()) * mapCount;
  std::uint32_t column = static_cast<std::uint32_t>(scaled >> 32);
  const Entry& drawn = table[column];
  std::uint32_t keep = 0u - static_cast<std::uint32_t>(static_cast<std::uint32_t>(scaled) < drawn.Threshold);
  std::uint32_t k = drawn.Alias ^ ((column ^ drawn.Alias) & keep);
  const Entry& m = table[k];
  float x = o.X[lane], y = o.Y[lane];
  float nx = m.A * x + m.B * y + m.E;
  float ny = m.C * x + m.D * y + m.F;
  o.X[lane] = nx;
  o.Y[lane] = ny;
  bool inside = nx >= 0.0f && ny >= 0.0f && nx < width && ny < height;
  std::size_t at = static_cast<std::size_t>(static_cast<int>(inside ? ny : 0.0f)) * stride + static_cast<int>(inside ? nx : 0.0f);
  at = inside ? at : spare;
  __builtin_prefetch(&counts[at], 1);
  Count(counts[o.Pending[lane]], o.PendingMap[lane], ByMap);
  o.Pending[lane] = at;
  o.PendingMap[lane] = k;
}

// The hot loop: `points` points taken in turn from the orbits. The generator is a local copy so that its
// state stays in registers.
template <bool ByMap>
void PlayBlock(const Entry* table, std::uint32_t mapCount, float width, float height, int stride,
               std::size_t spare, std::uint32_t* counts, pcg32& generator, Orbits& orbits, long long points) {
  pcg32 random = generator;
  Orbits o = orbits;
  long long i = 0;
  for (; i + Lanes <= points; i += Lanes) {
    for (int lane = 0; lane < Lanes; ++lane) {
      Step<ByMap>(table, mapCount, width, height, stride, spare, counts, random, o, lane);
    }
  }
  for (int lane = 0; lane < Lanes && i < points; ++i, ++lane) {
    Step<ByMap>(table, mapCount, width, height, stride, spare, counts, random, o, lane);
  }
  generator = random;
  orbits = o;
}

struct Worker {
  std::vector<std::uint32_t> Counts;
  long long Points;
  std::atomic<long long> Done{0};
  bool Stopped = false;
};

void RunWorker(const ChaosJob& job, const std::vector<Entry>& table, int index, Worker& worker) {
  pcg32 random(job.Seed, static_cast<std::uint64_t>(index));
  // Every orbit starts at the world's (0, 0), in pixels.
  const Window& w = job.View;
  Orbits orbits;
  for (int lane = 0; lane < Lanes; ++lane) {
    orbits.Pending[lane] = 0;
    orbits.PendingMap[lane] = 0;
    orbits.X[lane] = static_cast<float>(-w.X1 * job.Width / (w.X2 - w.X1));
    orbits.Y[lane] = static_cast<float>(w.Y2 * job.Height / (w.Y2 - w.Y1));
  }
  std::vector<std::uint32_t> scratch(1);
  const auto mapCount = static_cast<std::uint32_t>(table.size());
  const float width = static_cast<float>(job.Width), height = static_cast<float>(job.Height);
  // Warm-up points land in a one-pixel scratch buffer: nothing of them reaches the picture.
  PlayBlock<false>(table.data(), mapCount, 0.0f, 0.0f, 0, 0, scratch.data(), random, orbits, WarmupSteps * Lanes);
  // From here on, counts go to the picture, and to the spare slot after it for points outside.
  const std::size_t spare = static_cast<std::size_t>(job.Width) * job.Height;
  for (int lane = 0; lane < Lanes; ++lane) orbits.Pending[lane] = spare;
  long long left = worker.Points;
  while (left > 0) {
    if (StopRequested.load(std::memory_order_relaxed)) {
      worker.Stopped = true;
      return;
    }
    long long block = std::min(left, BlockPoints);
    if (job.ByMap) {
      PlayBlock<true>(table.data(), mapCount, width, height, job.Width, spare, worker.Counts.data(), random, orbits, block);
    } else {
      PlayBlock<false>(table.data(), mapCount, width, height, job.Width, spare, worker.Counts.data(), random, orbits, block);
    }
    left -= block;
    worker.Done.store(worker.Points - left, std::memory_order_relaxed);
  }
  for (int lane = 0; lane < Lanes; ++lane) Count(worker.Counts[orbits.Pending[lane]], orbits.PendingMap[lane], job.ByMap);
  worker.Counts.pop_back();  // the spare slot
}

// Adds the second buffer into the first, saturating; in maps mode the pixel keeps the map of the
// buffer that visited it more often.
void MergeCounts(std::vector<std::uint32_t>& into, const std::vector<std::uint32_t>& from, bool byMap) {
  for (std::size_t i = 0; i < into.size(); ++i) {
    std::uint32_t a = into[i], b = from[i];
    if (byMap) {
      std::uint64_t visits = static_cast<std::uint64_t>(a & VisitBits) + (b & VisitBits);
      std::uint32_t map = (b & VisitBits) > (a & VisitBits) ? b >> MapShift : a >> MapShift;
      into[i] = (map << MapShift) | static_cast<std::uint32_t>(std::min<std::uint64_t>(visits, VisitBits));
    } else {
      into[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(a) + b, 0xFFFFFFFFu));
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
  std::vector<double> reached;
  double sum = 0;
  for (double p : probabilities) reached.push_back(sum += p);
  pcg32 random(seed, 0x626f756e6473ULL);
  double x = 0, y = 0;
  Bounds bounds{0, 0, 0, 0, true};
  for (long long i = 0; i < WarmupSteps + BoundsPoints; ++i) {
    double r = std::ldexp(static_cast<double>(random()), -32) * sum;
    std::size_t k = 0;
    while (k + 1 < maps.size() && reached[k] <= r) ++k;
    const AffineMap& m = maps[k];
    double nx = m.A * x + m.B * y + m.E;
    double ny = m.C * x + m.D * y + m.F;
    x = nx;
    y = ny;
    if (!(std::fabs(x) < Divergent && std::fabs(y) < Divergent)) return {0, 0, 0, 0, false};
    if (i == WarmupSteps) bounds = {x, y, x, y, true};
    if (i >= WarmupSteps) {
      bounds.XMin = std::min(bounds.XMin, x), bounds.XMax = std::max(bounds.XMax, x);
      bounds.YMin = std::min(bounds.YMin, y), bounds.YMax = std::max(bounds.YMax, y);
    }
  }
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

void FollowProgress(const std::vector<const std::atomic<long long>*>& done, long long total) {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    long long sum = 0;
    for (const std::atomic<long long>* d : done) sum += d->load(std::memory_order_relaxed);
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    DrawProgressBar(sum, total, seconds.count());
    if (sum >= total || StopRequested.load()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::fputc('\n', stderr);
}

double ChaosBufferBytes(const ChaosJob& job) {
  return 4.0 * job.Width * job.Height * job.Threads;
}

bool RunChaosGame(const ChaosJob& job, std::vector<std::uint32_t>& counts) {
  const std::vector<Entry> table = PrepareTable(job);
  const std::size_t pixels = static_cast<std::size_t>(job.Width) * job.Height;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < job.Threads; ++t) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->Counts.assign(pixels + 1, 0);
    workers.back()->Points = job.Points / job.Threads + (t < job.Points % job.Threads ? 1 : 0);
  }
  std::vector<std::thread> threads;
  // A one-thread job without a progress bar plays on the caller's thread: the web page has no threads.
  if (job.Threads == 1 && !job.ShowProgress) RunWorker(job, table, 0, *workers[0]);
  else for (int t = 0; t < job.Threads; ++t) threads.emplace_back(RunWorker, std::cref(job), std::cref(table), t, std::ref(*workers[t]));

  if (job.ShowProgress) {
    std::vector<const std::atomic<long long>*> done;
    for (const auto& worker : workers) done.push_back(&worker->Done);
    FollowProgress(done, job.Points);
  }
  for (std::thread& thread : threads) thread.join();

  bool stopped = false;
  for (const auto& worker : workers) stopped = stopped || worker->Stopped;
  if (stopped) return false;
  for (int t = 1; t < job.Threads; ++t) {
    MergeCounts(workers[0]->Counts, workers[t]->Counts, job.ByMap);
    workers[t]->Counts = {};
  }
  counts = std::move(workers[0]->Counts);
  return true;
}
