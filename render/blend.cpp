// The blend mode's accumulation: the chaos game with a colour coordinate riding on every orbit.
#include "render/blend.h"

#include <algorithm>
#include <memory>
#include <thread>

#include <pcg_random.hpp>

#include "render/chaos_parts.h"

namespace {

constexpr int Lanes = 4;
// A coordinate is held in 16 bits; a pixel sums its top 8, so that VisitBits visits fit 32 bits.
constexpr std::uint32_t CoordinateOne = 0xFFFF;

struct BlendOrbits {
  float X[Lanes], Y[Lanes];
  std::uint32_t Coordinate[Lanes];
};

// One point of one orbit: the map drawn from the alias table as in the other modes, the orbit moved,
// its coordinate c taken halfway to the map's position p (c' = (c + p) / 2), the pixel's count and sum
// added unless the count is full.
inline void Step(const Entry* table, const std::uint32_t* positions, std::uint32_t mapCount, float width, float height,
                 int stride, std::uint32_t* counts, std::uint32_t* sums, pcg32& random, BlendOrbits& o, int lane) {
  std::uint64_t scaled = static_cast<std::uint64_t>(random()) * mapCount;
  std::uint32_t column = static_cast<std::uint32_t>(scaled >> 32);
  const Entry& drawn = table[column];
  std::uint32_t k = static_cast<std::uint32_t>(scaled) < drawn.Threshold ? column : drawn.Alias;
  const Entry& m = table[k];
  float x = o.X[lane], y = o.Y[lane];
  float nx = m.A * x + m.B * y + m.E;
  float ny = m.C * x + m.D * y + m.F;
  o.X[lane] = nx;
  o.Y[lane] = ny;
  o.Coordinate[lane] = (o.Coordinate[lane] + positions[k]) >> 1;
  if (nx >= 0.0f && ny >= 0.0f && nx < width && ny < height) {
    std::size_t at = static_cast<std::size_t>(static_cast<int>(ny)) * stride + static_cast<int>(nx);
    if (counts[at] < VisitBits) {
      ++counts[at];
      sums[at] += o.Coordinate[lane] >> 8;
    }
  }
}

void PlayBlock(const Entry* table, const std::uint32_t* positions, std::uint32_t mapCount, float width, float height,
               int stride, std::uint32_t* counts, std::uint32_t* sums, pcg32& generator, BlendOrbits& orbits, long long points) {
  pcg32 random = generator;
  BlendOrbits o = orbits;
  long long i = 0;
  for (; i + Lanes <= points; i += Lanes) {
    for (int lane = 0; lane < Lanes; ++lane) Step(table, positions, mapCount, width, height, stride, counts, sums, random, o, lane);
  }
  for (int lane = 0; i < points; ++i, ++lane) Step(table, positions, mapCount, width, height, stride, counts, sums, random, o, lane);
  generator = random;
  orbits = o;
}

struct Worker {
  std::vector<std::uint32_t> Counts, Sums;
  long long Points;
  std::atomic<long long> Done{0};
  bool Stopped = false;
};

void RunWorker(const ChaosJob& job, const std::vector<Entry>& table, const std::vector<std::uint32_t>& positions, int index,
               Worker& worker) {
  pcg32 random(job.Seed, static_cast<std::uint64_t>(index));
  const Window& w = job.View;
  BlendOrbits orbits;
  for (int lane = 0; lane < Lanes; ++lane) {
    orbits.X[lane] = static_cast<float>(-w.X1 * job.Width / (w.X2 - w.X1));
    orbits.Y[lane] = static_cast<float>(w.Y2 * job.Height / (w.Y2 - w.Y1));
    orbits.Coordinate[lane] = CoordinateOne / 2;
  }
  const auto mapCount = static_cast<std::uint32_t>(table.size());
  // The warm-up counts nothing: no point lies inside a picture of no pixels.
  PlayBlock(table.data(), positions.data(), mapCount, 0.0f, 0.0f, 0, nullptr, nullptr, random, orbits, WarmupSteps * Lanes);
  const float width = static_cast<float>(job.Width), height = static_cast<float>(job.Height);
  long long left = worker.Points;
  while (left > 0) {
    if (StopRequested.load(std::memory_order_relaxed)) {
      worker.Stopped = true;
      return;
    }
    long long block = std::min(left, BlockPoints);
    PlayBlock(table.data(), positions.data(), mapCount, width, height, job.Width, worker.Counts.data(), worker.Sums.data(),
              random, orbits, block);
    left -= block;
    worker.Done.store(worker.Points - left, std::memory_order_relaxed);
  }
}

// Adds the second buffers into the first; a pixel beyond VisitBits visits keeps its average coordinate.
void Merge(Worker& into, const Worker& from) {
  for (std::size_t i = 0; i < into.Counts.size(); ++i) {
    std::uint64_t visits = static_cast<std::uint64_t>(into.Counts[i]) + from.Counts[i];
    std::uint64_t sum = static_cast<std::uint64_t>(into.Sums[i]) + from.Sums[i];
    if (visits > VisitBits) sum = sum * VisitBits / visits, visits = VisitBits;
    into.Counts[i] = static_cast<std::uint32_t>(visits);
    into.Sums[i] = static_cast<std::uint32_t>(sum);
  }
}

}  // namespace

double BlendBufferBytes(const ChaosJob& job) {
  return 8.0 * job.Width * job.Height * job.Threads;
}

bool RunBlendGame(const ChaosJob& job, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& sums) {
  const std::vector<Entry> table = PrepareTable(job);
  const std::size_t n = table.size();
  std::vector<std::uint32_t> positions(n, CoordinateOne / 2);
  for (std::size_t k = 0; n > 1 && k < n; ++k) positions[k] = static_cast<std::uint32_t>((CoordinateOne * k + (n - 1) / 2) / (n - 1));
  const std::size_t pixels = static_cast<std::size_t>(job.Width) * job.Height;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < job.Threads; ++t) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->Counts.assign(pixels, 0);
    workers.back()->Sums.assign(pixels, 0);
    workers.back()->Points = job.Points / job.Threads + (t < job.Points % job.Threads ? 1 : 0);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < job.Threads; ++t) {
    threads.emplace_back(RunWorker, std::cref(job), std::cref(table), std::cref(positions), t, std::ref(*workers[t]));
  }
  if (job.ShowProgress) {
    std::vector<const std::atomic<long long>*> done;
    for (const auto& worker : workers) done.push_back(&worker->Done);
    FollowProgress(done, job.Points);
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& worker : workers) {
    if (worker->Stopped) return false;
  }
  for (int t = 1; t < job.Threads; ++t) {
    Merge(*workers[0], *workers[t]);
    workers[t].reset();
  }
  counts = std::move(workers[0]->Counts);
  sums = std::move(workers[0]->Sums);
  return true;
}
