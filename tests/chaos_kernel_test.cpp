// The chaos game's counts: every kernel the processor runs against the portable one, exact totals through
// the byte counters' wraps, the map choice's frequencies, blend mode's colour sums, and the same counts on
// every run with threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <pcg_random.hpp>

#include "render/chaos.h"
#include "render/chaos_kernel.h"

namespace {

// Three halvings toward the corners of a triangle in the unit square, weighted unevenly.
const std::vector<AffineMap> Triangle{{0.5, 0, 0, 0.5, 0, 0, 0.2}, {0.5, 0, 0, 0.5, 0.5, 0, 0.3}, {0.5, 0, 0, 0.5, 0.25, 0.5, 0.5}};

// Maps that each shrink toward their own point of a circle: 17 take 32 columns, as many as a kernel holds
// in registers at most, 40 take 64, which every kernel gathers.
std::vector<AffineMap> ManyMaps(int count = 17) {
  std::vector<AffineMap> maps;
  for (int i = 0; i < count; ++i) {
    double s = 0.3, angle = i * 6.283185307179586 / count;
    maps.push_back({s, 0.1, -0.1, s, (1 - s) * std::cos(angle), (1 - s) * std::sin(angle), 1.0 + i % 3});
  }
  return maps;
}

std::vector<double> Probabilities(const std::vector<AffineMap>& maps) {
  std::vector<double> p;
  double total = 0;
  for (const AffineMap& m : maps) total += m.P;
  for (const AffineMap& m : maps) p.push_back(m.P / total);
  return p;
}

ChaosJob JobFor(const std::vector<AffineMap>& maps, Window view, int width, int height, long long points, int threads, bool byMap) {
  return {maps, Probabilities(maps), view, width, height, points, 5, threads, byMap, false};
}

std::vector<std::uint32_t> Counts(const ChaosJob& job, const ChaosKernels& kernels) {
  std::vector<std::uint32_t> counts;
  EXPECT_TRUE(RunChaosGameWith(job, kernels, counts));
  return counts;
}

// Blend mode's counts with the colour sums after them.
std::vector<std::uint32_t> Blended(const ChaosJob& job, const ChaosKernels& kernels) {
  std::vector<std::uint32_t> counts, sums;
  EXPECT_TRUE(RunBlendGameWith(job, kernels, counts, sums));
  EXPECT_EQ(counts.size(), sums.size());
  counts.insert(counts.end(), sums.begin(), sums.end());
  return counts;
}

std::uint64_t Visits(const std::vector<std::uint32_t>& counts, bool byMap) {
  std::uint64_t sum = 0;
  for (std::uint32_t count : counts) sum += byMap ? count & VisitBits : count;
  return sum;
}

TEST(ChaosKernels, LanesDrawPcg32Streams) {
  for (std::uint64_t seed : {0ull, 1ull, 0x123456789abcdefull}) {
    for (std::uint64_t stream : {0ull, 15ull, 16ull, 1000ull}) {
      pcg32 expected(seed, stream);
      std::uint64_t state, increment;
      SeedLane(seed, stream, state, increment);
      for (int i = 0; i < 100; ++i) ASSERT_EQ(NextDraw(state, increment), expected()) << seed << " " << stream << " " << i;
    }
  }
}

// The kernels do the same arithmetic in the same order, so their counts agree to the last visit: in every
// mode (blend's colour sums too), with threads, a point count that leaves a partial round, points outside a window that cuts the
// attractor, tables that fill the registers or need gathering, and pictures whose cells are fetched ahead.
TEST(ChaosKernels, EveryKernelCountsAsThePortableOne) {
  struct Case {
    std::string Name;
    ChaosJob Job;
    bool Blend = false;
  };
  const Window unit{-0.05, -0.05, 1.05, 1.05};
  const Case cases[] = {
      {"density", JobFor(Triangle, unit, 96, 64, 300007, 1, false)},
      {"maps", JobFor(Triangle, unit, 96, 64, 300007, 1, true)},
      {"threads", JobFor(Triangle, unit, 96, 64, 300011, 3, true)},
      {"cut window", JobFor(Triangle, {0.2, 0.1, 0.6, 0.4}, 80, 60, 200003, 2, false)},
      {"many maps", JobFor(ManyMaps(), {-1.2, -1.2, 1.2, 1.2}, 90, 90, 200001, 2, true)},
      {"many maps density", JobFor(ManyMaps(), {-1.2, -1.2, 1.2, 1.2}, 90, 90, 200001, 1, false)},
      {"gathered maps", JobFor(ManyMaps(40), {-1.2, -1.2, 1.2, 1.2}, 90, 90, 200001, 2, true)},
      {"cells fetched ahead", JobFor(Triangle, unit, 4200, 4200, 200003, 1, false)},
      {"maps fetched ahead", JobFor(ManyMaps(), {-1.2, -1.2, 1.2, 1.2}, 3000, 3000, 200003, 2, true)},
      {"blend", JobFor(Triangle, unit, 96, 64, 300007, 3, false), true},
      {"blend many maps", JobFor(ManyMaps(), {-1.2, -1.2, 1.2, 1.2}, 90, 90, 200001, 2, false), true},
      {"blend gathered", JobFor(ManyMaps(40), {-1.2, -1.2, 1.2, 1.2}, 90, 90, 200001, 1, false), true},
      {"blend fetched ahead", JobFor(Triangle, unit, 1500, 1500, 200003, 1, false), true},
  };
  const std::vector<ChaosKernels> kernels = AvailableChaosKernels();
  ASSERT_STREQ(kernels.front().Name, "portable");
  for (const Case& c : cases) {
    auto play = [&c](const ChaosKernels& kernels) { return c.Blend ? Blended(c.Job, kernels) : Counts(c.Job, kernels); };
    const std::vector<std::uint32_t> reference = play(kernels.front());
    EXPECT_GT(Visits(reference, c.Job.ByMap), 0u) << c.Name;
    for (std::size_t k = 1; k < kernels.size(); ++k) EXPECT_EQ(play(kernels[k]), reference) << c.Name << " " << kernels[k].Name;
  }
}

// A byte a cell, with the wraps added back: a picture of a few pixels takes every point hundreds of
// times over and still counts each one; maps mode stops at the largest count it holds.
TEST(ChaosKernels, CountsStayExactThroughTheWraps) {
  const Window whole{-0.05, -0.05, 1.05, 1.05};
  for (const ChaosKernels& kernels : AvailableChaosKernels()) {
    for (bool byMap : {false, true}) {
      ChaosJob job = JobFor(Triangle, whole, 4, 3, 1000003, 2, byMap);
      EXPECT_EQ(Visits(Counts(job, kernels), byMap), 1000003u) << kernels.Name << (byMap ? " maps" : "");
    }
    ChaosJob full = JobFor(Triangle, whole, 1, 1, VisitBits + 1000, 2, true);
    EXPECT_EQ(Counts(full, kernels), std::vector<std::uint32_t>{(2u << MapShift) | VisitBits} ) << kernels.Name;
  }
}

// Each quarter of the triangle is one map's image, so it holds that map's share of the points: the alias
// table, padded to four columns, draws the maps with their probabilities.
TEST(ChaosKernels, MapsAreDrawnWithTheirProbabilities) {
  const long long points = 4000000;
  for (const ChaosKernels& kernels : AvailableChaosKernels()) {
    ChaosJob job = JobFor(Triangle, {0, 0, 1, 1}, 64, 64, points, 1, false);
    std::vector<std::uint32_t> counts = Counts(job, kernels);
    double share[3] = {0, 0, 0};
    for (int row = 0; row < 64; ++row) {
      for (int column = 0; column < 64; ++column) {
        // Row 0 is the top: the upper half is the third map's image, the lower quarters the first two.
        int map = row < 32 ? 2 : column < 32 ? 0 : 1;
        share[map] += counts[row * 64 + column] / static_cast<double>(points);
      }
    }
    for (int map = 0; map < 3; ++map) EXPECT_NEAR(share[map], Triangle[map].P, 0.003) << kernels.Name << " map " << map;
  }
}

// An orbit's coordinate moves halfway to its map's at every step, so a pixel in the first map's corner of
// the triangle, reached by many steps of that map in a row, leans toward coordinate 0, the third map's
// top toward 255, and every pixel's average lies between. A one-pixel picture stops at VisitBits visits
// and keeps the average over all points: the maps' coordinates 0, 127.5 and 255 weighted by their
// probabilities.
TEST(ChaosKernels, BlendSumsTheOrbitsColourCoordinates) {
  const long long points = 1000000;
  ChaosJob job = JobFor(Triangle, {0, 0, 1, 1}, 64, 64, points, 2, false);
  std::vector<std::uint32_t> counts, sums;
  ASSERT_TRUE(RunBlendGame(job, counts, sums));
  EXPECT_EQ(Visits(counts, false), static_cast<std::uint64_t>(points));
  auto average = [&](int column, int row) {
    std::size_t i = static_cast<std::size_t>(row) * 64 + column;
    return counts[i] ? static_cast<double>(sums[i]) / counts[i] : -1;
  };
  EXPECT_LT(average(1, 62), 40);    // near (0, 0): the first map's fixed point
  EXPECT_GT(average(32, 1), 215);   // near the top: the third map's
  for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_LE(sums[i], 255u * counts[i]);

  ChaosJob full = JobFor(Triangle, {-0.05, -0.05, 1.05, 1.05}, 1, 1, VisitBits + 1000, 2, false);
  ASSERT_TRUE(RunBlendGame(full, counts, sums));
  EXPECT_EQ(counts, std::vector<std::uint32_t>{VisitBits});
  EXPECT_NEAR(static_cast<double>(sums[0]) / counts[0], 0.3 * 127.5 + 0.5 * 255, 2);
}

TEST(ChaosKernels, ThreadsGiveTheSameCountsOnEveryRun) {
  ChaosJob job = JobFor(ManyMaps(), {-1.2, -1.2, 1.2, 1.2}, 120, 90, 500000, 2, true);
  std::vector<std::uint32_t> first, second;
  ASSERT_TRUE(RunChaosGame(job, first));
  ASSERT_TRUE(RunChaosGame(job, second));
  EXPECT_EQ(first, second);
  job.Seed = 6;
  ASSERT_TRUE(RunChaosGame(job, second));
  EXPECT_NE(first, second);
}

}  // namespace
