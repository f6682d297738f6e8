// The chaos game's accumulation kernels: the record they read, the portable one and the processor's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/chaos.h"

// Every thread follows this many orbits side by side, each with its own pcg32 stream. The picture is
// defined by these orbits, so every kernel gives the same counts.
constexpr int OrbitLanes = 16;
// Entries a kernel may load into registers from each array of the table, used or not.
constexpr int HeldEntries = 32;
// Rounds between computing a point's cell and counting it; one less than a power of two.
constexpr int PendingRounds = 3;

// The maps and the picture as the hot loop reads them. The alias table has 2^ColumnBits columns: a
// draw's top bits pick the column, the bits below it decide between the column's map and its alias.
struct KernelTable {
  const float *A, *B, *C, *D, *E, *F;  // map k in pixel coordinates: x' = A x + B y + E, y' = C x + D y + F
  const std::uint32_t* Threshold;      // the column keeps its own map when the draw's low bits are below this
  const std::uint32_t* Alias;
  const std::uint32_t* Position;       // map k's colour coordinate, 0 to CoordinateOne (blend mode)
  int ColumnBits;                      // every array holds at least max(HeldEntries, 2^ColumnBits) entries
  float Width, Height;                 // a point counts when 0 <= x < Width and 0 <= y < Height
  std::uint32_t Stride;                // cells a row
  std::uint32_t Spare;                 // the cell after the picture, for points outside it
};

// The orbits of one thread, between calls of a kernel.
struct OrbitState {
  std::uint64_t State[OrbitLanes], Increment[OrbitLanes];  // each lane's pcg32
  float X[OrbitLanes], Y[OrbitLanes];                      // each lane's point, in pixel coordinates
  std::uint32_t Coordinate[OrbitLanes];                    // each lane's colour coordinate (blend mode)
  // The cells each lane counts next, oldest first, and the tags of those points' maps (in blend mode their
  // colour coordinates): a count is added some rounds late, so that the kernels can fetch the cell's line
  // while the next rounds are computed.
  std::uint32_t Pending[PendingRounds][OrbitLanes], PendingTag[PendingRounds][OrbitLanes];
};

// What a thread's cell holds. VisitCells: the visits modulo 256 (density: one byte). MapCells: also the
// tag of the last map that landed there (two bytes: the tag in the high byte, 0 before the first visit).
// A cell of these whose count wraps to 0 is written to Wraps, so that the caller can add 256 for it.
// ColourCells (blend mode): eight bytes, the visits in the low word, up to VisitBits, and the sum of the
// top 8 bits of the landed points' colour coordinates in the high word; they never wrap.
enum CellKind { VisitCells, MapCells, ColourCells };
constexpr std::size_t CellBytes[] = {1, 2, 8};
// A colour coordinate is held in 16 bits.
constexpr std::uint32_t CoordinateOne = 0xFFFF;

// One thread's counts while it plays.
struct Histogram {
  void* Cells;
  std::uint32_t* Wraps;  // room for one more entry than the counts of the call (emptied between calls)
  std::size_t WrapCount;
};

// Plays `rounds` rounds of every lane into the histogram: a round counts the oldest pending cell of each
// lane, and the cells of the last PendingRounds rounds stay pending.
using ChaosKernel = void (*)(const KernelTable& table, OrbitState& orbits, Histogram& histogram, long long rounds);

struct ChaosKernels {
  const char* Name;
  int MostColumns;  // tables of more columns than this take the kernels that gather
  // [CellKind][columns gathered][cells fetched ahead]: fetching pays only when the cells are far
  // beyond the caches, and costs a tenth when they are not.
  ChaosKernel Play[3][2][2];
};
// Cells of one thread beyond which the kernels fetch each cell's line ahead of its count.
constexpr std::size_t FetchAheadBytes = std::size_t{16} << 20;

// The portable kernels and the variants for x86-64 vector units, each in its own file built for them,
// and for WebAssembly's vectors in the page.
extern const ChaosKernels PortableKernels;
#if BOXSHAPE_X86_KERNELS
extern const ChaosKernels Avx2Kernels;
extern const ChaosKernels Avx512Kernels;
#endif
#ifdef __wasm_simd128__
extern const ChaosKernels Simd128Kernels;
#endif

// Every variant this processor runs, the portable one first (for tests and benchmarks).
std::vector<ChaosKernels> AvailableChaosKernels();
// The fastest of them, chosen once at the first call.
const ChaosKernels& ChosenChaosKernels();

// RunChaosGame and RunBlendGame with the given kernels.
bool RunChaosGameWith(const ChaosJob& job, const ChaosKernels& kernels, std::vector<std::uint32_t>& counts);
bool RunBlendGameWith(const ChaosJob& job, const ChaosKernels& kernels, std::vector<std::uint32_t>& counts,
                      std::vector<std::uint32_t>& sums);

// After the last full round: steps the first `lanes` lanes once more and counts every pending cell.
void FinishOrbits(const KernelTable& table, OrbitState& orbits, Histogram& histogram, CellKind kind, int lanes);

// The tag a cell keeps for map k: the map plus one, so that 0 means no visit; maps past the 254th share
// the last tag.
constexpr std::uint32_t LastTag = 255;

// The pcg32 of stream `stream` seeded with `seed`, as the lanes hold it.
void SeedLane(std::uint64_t seed, std::uint64_t stream, std::uint64_t& state, std::uint64_t& increment);
constexpr std::uint64_t PcgMultiplier = 6364136223846793005ULL;

// Static so that every kernel's file keeps its own copy, compiled for its own instruction set: an inline
// function shared between files built for different processors may end up as the wider one everywhere.

// pcg32's next output: the old state permuted (xorshift high, random rotation), the state advanced.
static inline std::uint32_t NextDraw(std::uint64_t& state, std::uint64_t increment) {
  std::uint64_t old = state;
  state = old * PcgMultiplier + increment;
  auto shifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  auto rotation = static_cast<unsigned>(old >> 59);
  return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
}

// A kernel's counting while it runs, kept in locals: the histogram's fields, and a ring of the cells of
// the last rounds. Round r of a call computes into slot Slot(r) and then counts the oldest slot, the next.
struct Tally {
  void* Cells;
  std::uint32_t* Wraps;
  std::size_t WrapCount;
  alignas(64) std::uint32_t Cell[PendingRounds + 1][OrbitLanes];
  alignas(64) std::uint32_t Tag[PendingRounds + 1][OrbitLanes];
};

static inline int Slot(long long round) { return static_cast<int>((round + PendingRounds) & PendingRounds); }

static inline void StartTally(Tally& tally, const Histogram& h, const OrbitState& o) {
  tally.Cells = h.Cells, tally.Wraps = h.Wraps, tally.WrapCount = h.WrapCount;
  for (int r = 0; r < PendingRounds; ++r) {
    for (int lane = 0; lane < OrbitLanes; ++lane) tally.Cell[r][lane] = o.Pending[r][lane], tally.Tag[r][lane] = o.PendingTag[r][lane];
  }
}

// After `rounds` rounds the cells of the last few stay pending.
static inline void EndTally(const Tally& tally, Histogram& h, OrbitState& o, long long rounds) {
  h.WrapCount = tally.WrapCount;
  for (int r = 0; r < PendingRounds; ++r) {
    const int slot = static_cast<int>((rounds + r) & PendingRounds);
    for (int lane = 0; lane < OrbitLanes; ++lane) o.Pending[r][lane] = tally.Cell[slot][lane], o.PendingTag[r][lane] = tally.Tag[slot][lane];
  }
}

// Adds one visit to a cell, noting the cell when its count wraps; in maps mode `tag` is the map plus one,
// in blend mode the point's colour coordinate.
template <CellKind Kind>
static inline void CountVisit(void* base, std::uint32_t* wraps, std::size_t& wrapCount, std::uint32_t cell, std::uint32_t tag) {
  if (Kind == ColourCells) {
    std::uint64_t& cells = static_cast<std::uint64_t*>(base)[cell];
    const std::uint64_t visit = (std::uint64_t{tag >> 8} << 32) | 1;
    cells += static_cast<std::uint32_t>(cells) < VisitBits ? visit : 0;
    return;
  }
  wraps[wrapCount] = cell;
  if (Kind == MapCells) {
    auto* cells = static_cast<std::uint16_t*>(base);
    std::uint32_t low = (cells[cell] + 1u) & 0xFFu;
    cells[cell] = static_cast<std::uint16_t>((tag << 8) | low);
    wrapCount += low == 0;
  } else {
    // An add to memory whose carry is the wrap.
    std::uint8_t& count = static_cast<std::uint8_t*>(base)[cell];
    wrapCount += __builtin_add_overflow(count, std::uint8_t{1}, &count);
  }
}

// Once a round's new cells are in `slot`: fetches their lines, and counts the oldest pending ones meanwhile.
template <CellKind Kind, bool Fetch>
static inline void FetchAndCount(Tally& tally, int slot) {
  const std::uint32_t* fresh = tally.Cell[slot];
#pragma GCC unroll 16
  for (int lane = 0; lane < OrbitLanes && Fetch; ++lane) {
    __builtin_prefetch(static_cast<const char*>(tally.Cells) + CellBytes[Kind] * std::size_t{fresh[lane]}, 1);
  }
  const std::uint32_t* pending = tally.Cell[(slot + 1) & PendingRounds];
  const std::uint32_t* tags = tally.Tag[(slot + 1) & PendingRounds];
#pragma GCC unroll 16
  for (int lane = 0; lane < OrbitLanes; ++lane) {
    CountVisit<Kind>(tally.Cells, tally.Wraps, tally.WrapCount, pending[lane], Kind == VisitCells ? 0 : tags[lane]);
  }
}
