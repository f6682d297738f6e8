// The portable accumulation kernel, the reference for the others, and the choice of kernel by processor.
#include "render/chaos_kernel.h"

#include <algorithm>

namespace {

// One step of one lane: its draw picks a map, the map moves its point and takes its colour coordinate
// halfway to the map's, and the point's cell is returned (the spare cell when the point lies outside the
// picture) with its tag: the map's in maps mode, the coordinate in blend mode.
inline void StepLane(const KernelTable& t, OrbitState& o, int lane, CellKind kind, std::uint32_t& cell, std::uint32_t& tag) {
  const int bits = t.ColumnBits;
  std::uint32_t draw = NextDraw(o.State[lane], o.Increment[lane]);
  auto column = static_cast<std::uint32_t>(std::uint64_t{draw} >> (32 - bits));
  std::uint32_t k = (draw << bits) < t.Threshold[column] ? column : t.Alias[column];
  float x = o.X[lane], y = o.Y[lane];
  float nx = t.A[k] * x + t.B[k] * y + t.E[k];
  float ny = t.C[k] * x + t.D[k] * y + t.F[k];
  o.X[lane] = nx;
  o.Y[lane] = ny;
  bool inside = nx >= 0.0f && ny >= 0.0f && nx < t.Width && ny < t.Height;
  cell = inside ? static_cast<std::uint32_t>(static_cast<int>(ny)) * t.Stride + static_cast<std::uint32_t>(static_cast<int>(nx))
                : t.Spare;
  o.Coordinate[lane] = (o.Coordinate[lane] + t.Position[k]) >> 1;
  tag = kind == ColourCells ? o.Coordinate[lane] : std::min(k + 1, LastTag);
}

template <CellKind Kind, bool Fetch>
void PlayPortable(const KernelTable& table, OrbitState& orbits, Histogram& histogram, long long rounds) {
  Tally tally;
  StartTally(tally, histogram, orbits);
  for (long long round = 0; round < rounds; ++round) {
    const int slot = Slot(round);
    for (int lane = 0; lane < OrbitLanes; ++lane) StepLane(table, orbits, lane, Kind, tally.Cell[slot][lane], tally.Tag[slot][lane]);
    FetchAndCount<Kind, Fetch>(tally, slot);
  }
  EndTally(tally, histogram, orbits, rounds);
}

void Count(Histogram& h, CellKind kind, std::uint32_t cell, std::uint32_t tag) {
  switch (kind) {
    case VisitCells: return CountVisit<VisitCells>(h.Cells, h.Wraps, h.WrapCount, cell, tag);
    case MapCells: return CountVisit<MapCells>(h.Cells, h.Wraps, h.WrapCount, cell, tag);
    case ColourCells: return CountVisit<ColourCells>(h.Cells, h.Wraps, h.WrapCount, cell, tag);
  }
}

}  // namespace

// The portable kernel has no gathering variant: its lookups are loads either way.
const ChaosKernels PortableKernels{"portable", 1 << 30,
                                   {{{PlayPortable<VisitCells, false>, PlayPortable<VisitCells, true>}, {PlayPortable<VisitCells, false>, PlayPortable<VisitCells, true>}},
                                    {{PlayPortable<MapCells, false>, PlayPortable<MapCells, true>}, {PlayPortable<MapCells, false>, PlayPortable<MapCells, true>}},
                                    {{PlayPortable<ColourCells, false>, PlayPortable<ColourCells, true>}, {PlayPortable<ColourCells, false>, PlayPortable<ColourCells, true>}}}};

void FinishOrbits(const KernelTable& table, OrbitState& orbits, Histogram& histogram, CellKind kind, int lanes) {
  for (int r = 0; r < PendingRounds; ++r) {
    for (int lane = 0; lane < OrbitLanes; ++lane) Count(histogram, kind, orbits.Pending[r][lane], orbits.PendingTag[r][lane]);
  }
  for (int lane = 0; lane < lanes; ++lane) {
    std::uint32_t cell, tag;
    StepLane(table, orbits, lane, kind, cell, tag);
    Count(histogram, kind, cell, tag);
  }
}

void SeedLane(std::uint64_t seed, std::uint64_t stream, std::uint64_t& state, std::uint64_t& increment) {
  increment = (stream << 1) | 1;
  state = (seed + increment) * PcgMultiplier + increment;
}

std::vector<ChaosKernels> AvailableChaosKernels() {
  std::vector<ChaosKernels> kernels{PortableKernels};
#if BOXSHAPE_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back(Avx2Kernels);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) kernels.push_back(Avx512Kernels);
#endif
#ifdef __wasm_simd128__
  kernels.push_back(Simd128Kernels);
#endif
  return kernels;
}

const ChaosKernels& ChosenChaosKernels() {
  static const ChaosKernels chosen = AvailableChaosKernels().back();
  return chosen;
}
