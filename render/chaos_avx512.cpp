// The accumulation kernels for AVX-512: each of the sixteen lanes of a thread in one element of a register.
#include <immintrin.h>

#include "render/chaos_kernel.h"

namespace {

// A table of up to 32 entries held in two registers; a longer one is gathered from memory.
struct Held {
  // Two registers of sixteen hold HeldEntries (32) entries, enough for the held lookups of up to
  // 32 columns.
  __m512 Low, High;
};
struct HeldWords {
  __m512i Low, High;
};
// Reads 32 entries, within every KernelTable array, which holds at least HeldEntries.
inline Held Hold(const float* table) { return {_mm512_loadu_ps(table), _mm512_loadu_ps(table + 16)}; }
inline HeldWords Hold(const std::uint32_t* table) { return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 16)}; }

template <bool Gather>
inline __m512 Lookup(__m512i k, const Held& held, const float* table) {
  // permutex2var uses the low five bits of k to choose among the 32 held entries; the gather reads
  // memory, 4 bytes an entry.
  return Gather ? _mm512_i32gather_ps(k, table, 4) : _mm512_permutex2var_ps(held.Low, k, held.High);
}
template <bool Gather>
inline __m512i Lookup(__m512i k, const HeldWords& held, const std::uint32_t* table) {
  return Gather ? _mm512_i32gather_epi32(k, table, 4) : _mm512_permutex2var_epi32(held.Low, k, held.High);
}

// The 32 bits pcg32 makes of each old state, eight lanes of 64 bits in, eight of 32 out.
inline __m256i Shifted(__m512i old) {
  // The conversion keeps each 64-bit lane's low 32 bits, as the portable static_cast does.
  return _mm512_cvtepi64_epi32(_mm512_srli_epi64(_mm512_xor_si512(_mm512_srli_epi64(old, 18), old), 27));
}
inline __m256i Rotation(__m512i old) { return _mm512_cvtepi64_epi32(_mm512_srli_epi64(old, 59)); }
// The low register gives lanes 0–7 and the high one lanes 8–15, matching OrbitState's order.
inline __m512i Join(__m256i low, __m256i high) { return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1); }

// The portable kernel's arithmetic, operation for operation (no fused multiply-add), so that the counts
// come out the same.
template <CellKind Kind, bool Gather, bool Fetch>
void PlayAvx512(const KernelTable& t, OrbitState& o, Histogram& h, long long rounds) {
  // mullo_epi64 (AVX-512DQ) gives the low 64 bits directly, one reason the avx512dq check is
  // needed.
  const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(PcgMultiplier));
  __m512i stateLow = _mm512_loadu_si512(o.State), stateHigh = _mm512_loadu_si512(o.State + 8);
  const __m512i incrementLow = _mm512_loadu_si512(o.Increment), incrementHigh = _mm512_loadu_si512(o.Increment + 8);
  __m512 x = _mm512_loadu_ps(o.X), y = _mm512_loadu_ps(o.Y);
  const Held a = Hold(t.A), b = Hold(t.B), c = Hold(t.C), d = Hold(t.D), e = Hold(t.E), f = Hold(t.F);
  const HeldWords threshold = Hold(t.Threshold), alias = Hold(t.Alias), position = Hold(t.Position);
  __m512i coordinate = _mm512_loadu_si512(o.Coordinate);
  const __m128i columnShift = _mm_cvtsi32_si128(32 - t.ColumnBits), lowShift = _mm_cvtsi32_si128(t.ColumnBits);
  const __m512 zero = _mm512_setzero_ps(), width = _mm512_set1_ps(t.Width), height = _mm512_set1_ps(t.Height);
  const __m512i one = _mm512_set1_epi32(1), lastTag = _mm512_set1_epi32(LastTag);
  const __m512i stride = _mm512_set1_epi32(static_cast<int>(t.Stride)), spare = _mm512_set1_epi32(static_cast<int>(t.Spare));
  Tally tally;
  StartTally(tally, h, o);
  for (long long round = 0; round < rounds; ++round) {
    const int slot = Slot(round);
    __m512i oldLow = stateLow, oldHigh = stateHigh;
    stateLow = _mm512_add_epi64(_mm512_mullo_epi64(oldLow, multiplier), incrementLow);
    stateHigh = _mm512_add_epi64(_mm512_mullo_epi64(oldHigh, multiplier), incrementHigh);
    // rorv rotates right by each lane's own count; a count of 0 leaves the value unchanged, with
    // no special case.
    __m512i draw = _mm512_rorv_epi32(Join(Shifted(oldLow), Shifted(oldHigh)), Join(Rotation(oldLow), Rotation(oldHigh)));
    // The top bits pick the column, the rest decide between its map and its alias.
    __m512i column = _mm512_srl_epi32(draw, columnShift);
    // An unsigned compare exists here, so no sign flip is needed; the bit is set where the low
    // bits fall below the threshold.
    __mmask16 keep = _mm512_cmplt_epu32_mask(_mm512_sll_epi32(draw, lowShift), Lookup<Gather>(column, threshold, t.Threshold));
    __m512i k = _mm512_mask_blend_epi32(keep, Lookup<Gather>(column, alias, t.Alias), column);
    __m512 nx = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(Lookup<Gather>(k, a, t.A), x), _mm512_mul_ps(Lookup<Gather>(k, b, t.B), y)),
                              Lookup<Gather>(k, e, t.E));
    __m512 ny = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(Lookup<Gather>(k, c, t.C), x), _mm512_mul_ps(Lookup<Gather>(k, d, t.D), y)),
                              Lookup<Gather>(k, f, t.F));
    x = nx;
    y = ny;
    // Each masked compare clears bits only, so the four tests are ANDed; NaN fails every ordered
    // compare.
    __mmask16 inside = _mm512_cmp_ps_mask(nx, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, ny, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, nx, width, _CMP_LT_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, ny, height, _CMP_LT_OQ);
    __m512i cell = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvttps_epi32(ny), stride), _mm512_cvttps_epi32(nx));
    // Each Tally row is exactly one 64-byte-aligned register, as the aligned store needs.
    _mm512_store_si512(tally.Cell[slot], _mm512_mask_blend_epi32(inside, spare, cell));
    if (Kind == MapCells) _mm512_store_si512(tally.Tag[slot], _mm512_min_epu32(_mm512_add_epi32(k, one), lastTag));
    if (Kind == ColourCells) {
      coordinate = _mm512_srli_epi32(_mm512_add_epi32(coordinate, Lookup<Gather>(k, position, t.Position)), 1);
      _mm512_store_si512(tally.Tag[slot], coordinate);
    }
    FetchAndCount<Kind, Fetch>(tally, slot);
  }
  EndTally(tally, h, o, rounds);
  _mm512_storeu_si512(o.State, stateLow);
  _mm512_storeu_si512(o.State + 8, stateHigh);
  _mm512_storeu_ps(o.X, x);
  _mm512_storeu_ps(o.Y, y);
  // Only blend mode changes the coordinate, so the other modes need not store it.
  if (Kind == ColourCells) _mm512_storeu_si512(o.Coordinate, coordinate);
}

}  // namespace

// MostColumns is 32, the held table's size; larger tables take the gathering kernels.
const ChaosKernels Avx512Kernels{"avx512", 32,
                                 {{{PlayAvx512<VisitCells, false, false>, PlayAvx512<VisitCells, false, true>}, {PlayAvx512<VisitCells, true, false>, PlayAvx512<VisitCells, true, true>}},
                                  {{PlayAvx512<MapCells, false, false>, PlayAvx512<MapCells, false, true>}, {PlayAvx512<MapCells, true, false>, PlayAvx512<MapCells, true, true>}},
                                  {{PlayAvx512<ColourCells, false, false>, PlayAvx512<ColourCells, false, true>}, {PlayAvx512<ColourCells, true, false>, PlayAvx512<ColourCells, true, true>}}}};
