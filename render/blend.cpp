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

// A pixel's visits and coordinate sum side by side, so that a point touches one cache line.
struct Cell {
  std::uint32_t Visits, Sum;
};

struct BlendOrbits {
  float X[Lanes], Y[Lanes];
  std::uint32_t Coordinate[Lanes];
  std::size_t Pending[Lanes];  // the cell each orbit adds to next, its address already fetched
  std::uint32_t PendingCoordinate[Lanes];
};

inline void Add(Cell& cell, std::uint32_t coordinate) {
  if (cell.Visits < VisitBits) {
    ++cell.Visits;
    cell.Sum += coordinate >> 8;
  }
}

// One point of one orbit: the map drawn from the alias table as in the other modes, the orbit moved,
// its coordinate c taken halfway to the map's position p (c' = (c + p) / 2). The cell is added to one
// round later, once its address has been fetched; a point outside the picture adds to the spare cell.
inline void Step(const Entry* table, const std::uint32_t* positions, std::uint32_t mapCount, float width, float height,
                 int stride, std::size_t spare, Cell* cells, pcg32& random, BlendOrbits& o, int lane) {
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
  std::uint32_t coordinate = (o.Coordinate[lane] + positions[k]) >> 1;
  o.Coordinate[lane] = coordinate;
  bool inside = nx >= 0.0f && ny >= 0.0f && nx < width && ny < height;
  std::size_t at = inside ? static_cast<std::size_t>(static_cast<int>(ny)) * stride + static_cast<int>(nx) : spare;
  __builtin_prefetch(&cells[at], 1);
  Add(cells[o.Pending[lane]], o.PendingCoordinate[lane]);
  o.Pending[lane] = at;
  o.PendingCoordinate[lane] = coordinate;
}

void PlayBlock(const Entry* table, const std::uint32_t* positions, std::uint32_t mapCount, float width, float height,
               int stride, std::size_t spare, Cell* cells, pcg32& generator, BlendOrbits& orbits, long long points) {
  pcg32 random = generator;
  BlendOrbits o = orbits;
  long long i = 0;
  for (; i + Lanes <= points; i += Lanes) {
    for (int lane = 0; lane < Lanes; ++lane) Step(table, positions, mapCount, width, height, stride, spare, cells, random, o, lane);
  }
  for (int lane = 0; lane < Lanes && i < points; ++i, ++lane) Step(table, positions, mapCount, width, height, stride, spare, cells, random, o, lane);
  generator = random;
  orbits = o;
}

struct Worker {
  std::vector<Cell> Cells;  // the picture's, then a spare one for points outside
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
  // The warm-up lands in a one-cell scratch buffer: no point lies inside a picture of no pixels.
  Cell scratch{0, 0};
  for (int lane = 0; lane < Lanes; ++lane) orbits.Pending[lane] = 0, orbits.PendingCoordinate[lane] = 0;
  PlayBlock(table.data(), positions.data(), mapCount, 0.0f, 0.0f, 0, 0, &scratch, random, orbits, WarmupSteps * Lanes);
  const std::size_t spare = worker.Cells.size() - 1;
  for (int lane = 0; lane < Lanes; ++lane) orbits.Pending[lane] = spare;
  const float width = static_cast<float>(job.Width), height = static_cast<float>(job.Height);
  long long left = worker.Points;
  while (left > 0) {
    if (StopRequested.load(std::memory_order_relaxed)) {
      worker.Stopped = true;
      return;
    }
    long long block = std::min(left, BlockPoints);
    PlayBlock(table.data(), positions.data(), mapCount, width, height, job.Width, spare, worker.Cells.data(), random, orbits, block);
    left -= block;
    worker.Done.store(worker.Points - left, std::memory_order_relaxed);
  }
  for (int lane = 0; lane < Lanes; ++lane) Add(worker.Cells[orbits.Pending[lane]], orbits.PendingCoordinate[lane]);
}

// Adds the second buffer into the first; a pixel beyond VisitBits visits keeps its average coordinate.
void Merge(std::vector<Cell>& into, const std::vector<Cell>& from) {
  for (std::size_t i = 0; i < into.size(); ++i) {
    std::uint64_t visits = static_cast<std::uint64_t>(into[i].Visits) + from[i].Visits;
    std::uint64_t sum = static_cast<std::uint64_t>(into[i].Sum) + from[i].Sum;
    if (visits > VisitBits) sum = sum * VisitBits / visits, visits = VisitBits;
    into[i] = {static_cast<std::uint32_t>(visits), static_cast<std::uint32_t>(sum)};
  }
}

}  // namespace

double BlendBufferBytes(const ChaosJob& job) {
  return 8.0 * job.Width * job.Height * (job.Threads + 1);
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
    workers.back()->Cells.assign(pixels + 1, Cell{0, 0});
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
    Merge(workers[0]->Cells, workers[t]->Cells);
    workers[t].reset();
  }
  const std::vector<Cell>& cells = workers[0]->Cells;
  counts.resize(pixels);
  sums.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) counts[i] = cells[i].Visits, sums[i] = cells[i].Sum;
  return true;
}
