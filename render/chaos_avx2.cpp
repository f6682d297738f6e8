// The accumulation kernels for AVX2: the sixteen lanes of a thread in two halves of eight.
#include <immintrin.h>

#include "render/chaos_kernel.h"

namespace {

// In the held form the permute reads only the low three bits of k from the table's first eight
// entries, so it serves tables of at most eight columns (the 8 of Avx2Kernels); the gather form
// reads table[k] from memory, 4 bytes an entry.
template <bool Gather>
inline __m256 Lookup(__m256i k, __m256 held, const float* table) {
  return Gather ? _mm256_i32gather_ps(table, k, 4) : _mm256_permutevar8x32_ps(held, k);
}
// The same lookup for the 32-bit tables; the gather takes an int pointer, hence the cast.
template <bool Gather>
inline __m256i Lookup(__m256i k, __m256i held, const std::uint32_t* table) {
  return Gather ? _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), k, 4) : _mm256_permutevar8x32_epi32(held, k);
}

// The low 64 bits of a x m, from 32-bit products: m is split into its halves once.
inline __m256i MultiplyLow(__m256i a, __m256i mLow, __m256i mHigh) {
  // AVX2 has no 64-bit low multiply: with a = aH·2^32 + aL, a·m mod 2^64 = aL·mL + ((aH·mL +
  // aL·mH) << 32), and aH·mH drops out entirely.
  __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), mLow), _mm256_mul_epu32(a, mHigh));
  return _mm256_add_epi64(_mm256_mul_epu32(a, mLow), _mm256_slli_epi64(cross, 32));
}

// The low halves of two registers of four 64-bit lanes, as one of eight 32-bit lanes in order.
inline __m256i Narrow(__m256i low, __m256i high) {
  __m256 pairs = _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _MM_SHUFFLE(2, 0, 2, 0));
  // After the shuffle the 64-bit chunks run low 0–1, high 0–1, low 2–3, high 2–3; the permute
  // swaps the middle two, so lanes 0–3 come from low and 4–7 from high.
  return _mm256_permute4x64_epi64(_mm256_castps_si256(pairs), _MM_SHUFFLE(3, 1, 2, 0));
}

// What one half of the lanes keeps in registers between rounds.
struct Half {
  // StateLow holds the half's first four lanes, StateHigh its last four, since a register has room
  // for only four 64-bit states.
  __m256i StateLow, StateHigh, IncrementLow, IncrementHigh;
  __m256 X, Y;
  __m256i Coordinate;
};

// Built once a call. Threshold, Alias, Position and A to F hold each table's first eight entries
// for the held lookups; ColumnShift is 32 − ColumnBits and LowShift is ColumnBits, as shift
// counts.
struct Constants {
  __m256i MultiplierLow, MultiplierHigh, Threshold, Alias, Position, Stride, Spare, Sign, One, LastTag;
  __m256 A, B, C, D, E, F, Zero, Width, Height;
  __m128i ColumnShift, LowShift;
};

// One round of eight lanes: the portable kernel's arithmetic, operation for operation (no fused
// multiply-add), so that the counts come out the same.
template <CellKind Kind, bool Gather>
__attribute__((always_inline)) inline void Step(const KernelTable& t, const Constants& q, Half& half, std::uint32_t* cells, std::uint32_t* tags) {
  // pcg32 permutes the old state, so it is kept before the advance.
  __m256i oldLow = half.StateLow, oldHigh = half.StateHigh;
  half.StateLow = _mm256_add_epi64(MultiplyLow(oldLow, q.MultiplierLow, q.MultiplierHigh), half.IncrementLow);
  half.StateHigh = _mm256_add_epi64(MultiplyLow(oldHigh, q.MultiplierLow, q.MultiplierHigh), half.IncrementHigh);
  __m256i shifted = Narrow(_mm256_srli_epi64(_mm256_xor_si256(_mm256_srli_epi64(oldLow, 18), oldLow), 27),
                           _mm256_srli_epi64(_mm256_xor_si256(_mm256_srli_epi64(oldHigh, 18), oldHigh), 27));
  __m256i rotation = Narrow(_mm256_srli_epi64(oldLow, 59), _mm256_srli_epi64(oldHigh, 59));
  // A right rotation; when rotation is 0 the left shift by 32 gives 0 in sllv, so the draw is just
  // `shifted`, as the portable `& 31` gives.
  __m256i draw = _mm256_or_si256(_mm256_srlv_epi32(shifted, rotation),
                                 _mm256_sllv_epi32(shifted, _mm256_sub_epi32(_mm256_set1_epi32(32), rotation)));
  // The top bits pick the column, the rest decide between its map and its alias (unsigned, by the sign flip).
  __m256i column = _mm256_srl_epi32(draw, q.ColumnShift);
  // AVX2 compares only signed; flipping the top bit on both sides turns unsigned order into
  // signed. Example: low 0xF0000000 and threshold 0x10000000 become 0x70000000 and 0x90000000
  // (negative), so the column's map is not kept.
  __m256i low = _mm256_xor_si256(_mm256_sll_epi32(draw, q.LowShift), q.Sign);
  __m256i keep = _mm256_cmpgt_epi32(_mm256_xor_si256(Lookup<Gather>(column, q.Threshold, t.Threshold), q.Sign), low);
  // keep is all ones or all zeros in each 32-bit lane, so the byte-wise blend picks whole indices.
  __m256i k = _mm256_blendv_epi8(Lookup<Gather>(column, q.Alias, t.Alias), column, keep);
  __m256 x = half.X, y = half.Y;
  __m256 nx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(Lookup<Gather>(k, q.A, t.A), x), _mm256_mul_ps(Lookup<Gather>(k, q.B, t.B), y)),
                            Lookup<Gather>(k, q.E, t.E));
  __m256 ny = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(Lookup<Gather>(k, q.C, t.C), x), _mm256_mul_ps(Lookup<Gather>(k, q.D, t.D), y)),
                            Lookup<Gather>(k, q.F, t.F));
  half.X = nx;
  half.Y = ny;
  // Ordered compares are false for NaN, so a point that has become NaN counts as outside.
  __m256 inside = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(nx, q.Zero, _CMP_GE_OQ), _mm256_cmp_ps(ny, q.Zero, _CMP_GE_OQ)),
                                _mm256_and_ps(_mm256_cmp_ps(nx, q.Width, _CMP_LT_OQ), _mm256_cmp_ps(ny, q.Height, _CMP_LT_OQ)));
  // Computed for every lane; for points outside, the truncated value is discarded by the blend
  // below.
  __m256i cell = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(ny), q.Stride), _mm256_cvttps_epi32(nx));
  // Aligned store: each Tally row is 64 bytes at a 64-byte boundary, so the row and its second
  // half at +8 are both 32-byte aligned.
  _mm256_store_si256(reinterpret_cast<__m256i*>(cells), _mm256_blendv_epi8(q.Spare, cell, _mm256_castps_si256(inside)));
  if (Kind == MapCells) _mm256_store_si256(reinterpret_cast<__m256i*>(tags), _mm256_min_epu32(_mm256_add_epi32(k, q.One), q.LastTag));
  if (Kind == ColourCells) {
    // Both terms are at most CoordinateOne, so the sum cannot overflow 32 bits; 0 and 0xFFFF give
    // 0x7FFF.
    half.Coordinate = _mm256_srli_epi32(_mm256_add_epi32(half.Coordinate, Lookup<Gather>(k, q.Position, t.Position)), 1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(tags), half.Coordinate);
  }
}

// Unaligned loads, since OrbitState asks for no alignment; `first` is 0 or 8.
Half LoadHalf(const OrbitState& o, int first) {
  auto at = [](const std::uint64_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  return {at(o.State + first), at(o.State + first + 4), at(o.Increment + first), at(o.Increment + first + 4),
          _mm256_loadu_ps(o.X + first), _mm256_loadu_ps(o.Y + first),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.Coordinate + first))};
}

// Increment never changes, so it is not written back.
void StoreHalf(const Half& half, OrbitState& o, int first) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.State + first), half.StateLow);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.State + first + 4), half.StateHigh);
  _mm256_storeu_ps(o.X + first, half.X);
  _mm256_storeu_ps(o.Y + first, half.Y);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.Coordinate + first), half.Coordinate);
}

template <CellKind Kind, bool Gather, bool Fetch>
void PlayAvx2(const KernelTable& t, OrbitState& o, Histogram& h, long long rounds) {
  auto words = [](const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  // The multiplier is split once for MultiplyLow; the eight-entry loads stay within the tables,
  // which hold at least HeldEntries entries.
  const Constants q{_mm256_set1_epi64x(static_cast<long long>(PcgMultiplier & 0xFFFFFFFFu)),
                    _mm256_set1_epi64x(static_cast<long long>(PcgMultiplier >> 32)),
                    words(t.Threshold), words(t.Alias), words(t.Position),
                    _mm256_set1_epi32(static_cast<int>(t.Stride)), _mm256_set1_epi32(static_cast<int>(t.Spare)),
                    _mm256_set1_epi32(static_cast<int>(0x80000000u)), _mm256_set1_epi32(1), _mm256_set1_epi32(LastTag),
                    _mm256_loadu_ps(t.A), _mm256_loadu_ps(t.B), _mm256_loadu_ps(t.C),
                    _mm256_loadu_ps(t.D), _mm256_loadu_ps(t.E), _mm256_loadu_ps(t.F),
                    _mm256_setzero_ps(), _mm256_set1_ps(t.Width), _mm256_set1_ps(t.Height),
                    _mm_cvtsi32_si128(32 - t.ColumnBits), _mm_cvtsi32_si128(t.ColumnBits)};
  Half first = LoadHalf(o, 0), second = LoadHalf(o, 8);
  Tally tally;
  // The pending cells fill slots 0 to 2; round 0 computes into Slot(0) = 3 and counts slot (3 + 1)
  // & 3 = 0, the oldest.
  StartTally(tally, h, o);
  for (long long round = 0; round < rounds; ++round) {
    const int slot = Slot(round);
    Step<Kind, Gather>(t, q, first, tally.Cell[slot], tally.Tag[slot]);
    // The second half fills the same row from lane 8.
    Step<Kind, Gather>(t, q, second, tally.Cell[slot] + 8, tally.Tag[slot] + 8);
    FetchAndCount<Kind, Fetch>(tally, slot);
  }
  EndTally(tally, h, o, rounds);
  StoreHalf(first, o, 0);
  StoreHalf(second, o, 8);
}

}  // namespace

// Play is indexed [CellKind][gather][fetch], and every variant is instantiated.
const ChaosKernels Avx2Kernels{"avx2", 8,
                               {{{PlayAvx2<VisitCells, false, false>, PlayAvx2<VisitCells, false, true>}, {PlayAvx2<VisitCells, true, false>, PlayAvx2<VisitCells, true, true>}},
                                {{PlayAvx2<MapCells, false, false>, PlayAvx2<MapCells, false, true>}, {PlayAvx2<MapCells, true, false>, PlayAvx2<MapCells, true, true>}},
                                {{PlayAvx2<ColourCells, false, false>, PlayAvx2<ColourCells, false, true>}, {PlayAvx2<ColourCells, true, false>, PlayAvx2<ColourCells, true, true>}}}};
