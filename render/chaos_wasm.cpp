// The accumulation kernels for WebAssembly's 128-bit vectors: the sixteen lanes of a thread in four
// quarters of four.
#include <wasm_simd128.h>

#include "render/chaos_kernel.h"

namespace {

// The entries of a table at four indices. Held: a byte shuffle of the first four entries, loaded once into
// a register; else one load an index.
template <bool Gather, typename Entry>
inline v128_t Lookup(v128_t k, v128_t held, const Entry* table) {
  if (Gather) {
    const Entry entries[4] = {table[wasm_u32x4_extract_lane(k, 0)], table[wasm_u32x4_extract_lane(k, 1)],
                              table[wasm_u32x4_extract_lane(k, 2)], table[wasm_u32x4_extract_lane(k, 3)]};
    return wasm_v128_load(entries);
  }
  // Byte j of a lane's entry is byte 4k + j of the held ones.
  return wasm_i8x16_swizzle(held, wasm_i32x4_add(wasm_i32x4_mul(k, wasm_i32x4_splat(0x04040404)), wasm_i32x4_splat(0x03020100)));
}

// The low words of four 64-bit lanes held two a register.
inline v128_t Narrow(v128_t low, v128_t high) { return wasm_i32x4_shuffle(low, high, 0, 2, 4, 6); }

// What a quarter of the lanes keeps in registers between rounds: its pcg32 states two a register.
struct Quarter {
  v128_t StateLow, StateHigh, IncrementLow, IncrementHigh;
  v128_t X, Y;
  v128_t Coordinate;
};

struct Constants {
  v128_t Multiplier, Threshold, Alias, Position, Stride, Spare, One, LastTag;
  v128_t A, B, C, D, E, F, Zero, Width, Height;
  int ColumnShift, LowShift;
};

// One round of four lanes: the portable kernel's arithmetic, operation for operation (WebAssembly's
// vectors have no fused multiply-add), so that the counts come out the same.
template <CellKind Kind, bool Gather>
__attribute__((always_inline)) inline void Step(const KernelTable& t, const Constants& q, Quarter& quarter, std::uint32_t* cells,
                                                std::uint32_t* tags) {
  v128_t oldLow = quarter.StateLow, oldHigh = quarter.StateHigh;
  quarter.StateLow = wasm_i64x2_add(wasm_i64x2_mul(oldLow, q.Multiplier), quarter.IncrementLow);
  quarter.StateHigh = wasm_i64x2_add(wasm_i64x2_mul(oldHigh, q.Multiplier), quarter.IncrementHigh);
  v128_t shifted = Narrow(wasm_u64x2_shr(wasm_v128_xor(wasm_u64x2_shr(oldLow, 18), oldLow), 27),
                          wasm_u64x2_shr(wasm_v128_xor(wasm_u64x2_shr(oldHigh, 18), oldHigh), 27));
  v128_t rotation = Narrow(wasm_u64x2_shr(oldLow, 59), wasm_u64x2_shr(oldHigh, 59));
  // There is no shift by lane, so the rotation is a multiplication: shifted times 2^(31 - rotation) (the
  // float of that power, truncated), doubled in 64 bits, is shifted << (32 - rotation); its high word is
  // shifted >> rotation, its low word the bits that rotate round. 158 is 31 plus the float's bias.
  v128_t power = wasm_u32x4_trunc_sat_f32x4(wasm_i32x4_shl(wasm_i32x4_sub(wasm_i32x4_splat(158), rotation), 23));
  v128_t productLow = wasm_i64x2_shl(wasm_u64x2_extmul_low_u32x4(shifted, power), 1);
  v128_t productHigh = wasm_i64x2_shl(wasm_u64x2_extmul_high_u32x4(shifted, power), 1);
  v128_t draw = wasm_v128_or(Narrow(productLow, productHigh), wasm_i32x4_shuffle(productLow, productHigh, 1, 3, 5, 7));
  // The top bits pick the column (in two shifts, so that a table of one column takes none), the rest
  // decide between its map and its alias.
  v128_t column = wasm_u32x4_shr(wasm_u32x4_shr(draw, 1), q.ColumnShift);
  v128_t keep = wasm_u32x4_lt(wasm_i32x4_shl(draw, q.LowShift), Lookup<Gather>(column, q.Threshold, t.Threshold));
  v128_t k = wasm_v128_bitselect(column, Lookup<Gather>(column, q.Alias, t.Alias), keep);
  v128_t x = quarter.X, y = quarter.Y;
  v128_t nx = wasm_f32x4_add(wasm_f32x4_add(wasm_f32x4_mul(Lookup<Gather>(k, q.A, t.A), x), wasm_f32x4_mul(Lookup<Gather>(k, q.B, t.B), y)),
                             Lookup<Gather>(k, q.E, t.E));
  v128_t ny = wasm_f32x4_add(wasm_f32x4_add(wasm_f32x4_mul(Lookup<Gather>(k, q.C, t.C), x), wasm_f32x4_mul(Lookup<Gather>(k, q.D, t.D), y)),
                             Lookup<Gather>(k, q.F, t.F));
  quarter.X = nx;
  quarter.Y = ny;
  v128_t inside = wasm_v128_and(wasm_v128_and(wasm_f32x4_ge(nx, q.Zero), wasm_f32x4_ge(ny, q.Zero)),
                                wasm_v128_and(wasm_f32x4_lt(nx, q.Width), wasm_f32x4_lt(ny, q.Height)));
  v128_t cell = wasm_i32x4_add(wasm_i32x4_mul(wasm_i32x4_trunc_sat_f32x4(ny), q.Stride), wasm_i32x4_trunc_sat_f32x4(nx));
  wasm_v128_store(cells, wasm_v128_bitselect(cell, q.Spare, inside));
  if (Kind == MapCells) wasm_v128_store(tags, wasm_u32x4_min(wasm_i32x4_add(k, q.One), q.LastTag));
  if (Kind == ColourCells) {
    quarter.Coordinate = wasm_u32x4_shr(wasm_i32x4_add(quarter.Coordinate, Lookup<Gather>(k, q.Position, t.Position)), 1);
    wasm_v128_store(tags, quarter.Coordinate);
  }
}

Quarter LoadQuarter(const OrbitState& o, int first) {
  return {wasm_v128_load(o.State + first), wasm_v128_load(o.State + first + 2), wasm_v128_load(o.Increment + first),
          wasm_v128_load(o.Increment + first + 2), wasm_v128_load(o.X + first), wasm_v128_load(o.Y + first),
          wasm_v128_load(o.Coordinate + first)};
}

void StoreQuarter(const Quarter& quarter, OrbitState& o, int first) {
  wasm_v128_store(o.State + first, quarter.StateLow);
  wasm_v128_store(o.State + first + 2, quarter.StateHigh);
  wasm_v128_store(o.X + first, quarter.X);
  wasm_v128_store(o.Y + first, quarter.Y);
  wasm_v128_store(o.Coordinate + first, quarter.Coordinate);
}

// WebAssembly has no fetch ahead, so the kernels count as they go.
template <CellKind Kind, bool Gather>
void PlaySimd128(const KernelTable& t, OrbitState& o, Histogram& h, long long rounds) {
  const Constants q{wasm_i64x2_splat(static_cast<long long>(PcgMultiplier)),
                    wasm_v128_load(t.Threshold), wasm_v128_load(t.Alias), wasm_v128_load(t.Position),
                    wasm_i32x4_splat(static_cast<int>(t.Stride)), wasm_i32x4_splat(static_cast<int>(t.Spare)),
                    wasm_i32x4_splat(1), wasm_i32x4_splat(LastTag),
                    wasm_v128_load(t.A), wasm_v128_load(t.B), wasm_v128_load(t.C),
                    wasm_v128_load(t.D), wasm_v128_load(t.E), wasm_v128_load(t.F),
                    wasm_f32x4_splat(0.0f), wasm_f32x4_splat(t.Width), wasm_f32x4_splat(t.Height),
                    31 - t.ColumnBits, t.ColumnBits};
  Quarter quarters[4] = {LoadQuarter(o, 0), LoadQuarter(o, 4), LoadQuarter(o, 8), LoadQuarter(o, 12)};
  Tally tally;
  StartTally(tally, h, o);
  for (long long round = 0; round < rounds; ++round) {
    const int slot = Slot(round);
    for (int i = 0; i < 4; ++i) Step<Kind, Gather>(t, q, quarters[i], tally.Cell[slot] + 4 * i, tally.Tag[slot] + 4 * i);
    FetchAndCount<Kind, false>(tally, slot);
  }
  EndTally(tally, h, o, rounds);
  for (int i = 0; i < 4; ++i) StoreQuarter(quarters[i], o, 4 * i);
}

}  // namespace

const ChaosKernels Simd128Kernels{"simd128", 4,
                                  {{{PlaySimd128<VisitCells, false>, PlaySimd128<VisitCells, false>}, {PlaySimd128<VisitCells, true>, PlaySimd128<VisitCells, true>}},
                                   {{PlaySimd128<MapCells, false>, PlaySimd128<MapCells, false>}, {PlaySimd128<MapCells, true>, PlaySimd128<MapCells, true>}},
                                   {{PlaySimd128<ColourCells, false>, PlaySimd128<ColourCells, false>}, {PlaySimd128<ColourCells, true>, PlaySimd128<ColourCells, true>}}}};
