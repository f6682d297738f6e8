// The chaos game: the attractor plotted point by point until a key is pressed.
#include <cmath>
#include <cstdint>
#include <limits>

#include "boxes/box_table.h"
#include "ifs/param_table.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

std::uint32_t RandomState = 327680;

namespace {

constexpr std::uint32_t RandomMultiplier = 0xFD43FD;
constexpr std::uint32_t RandomIncrement = 0xC39EC3;
constexpr std::uint32_t RandomMask = 0xFFFFFF;

inline std::uint32_t AdvanceRandom(std::uint32_t state) {
  return (state * RandomMultiplier + RandomIncrement) & RandomMask;
}

inline float RandomFraction(std::uint32_t state) { return static_cast<float>(state) * (1.0f / 16777216.0f); }

// x' = A x + B y + E, y' = C x + D y + F.
struct Map {
  float A, B, C, D, E, F;
};

inline void ApplyMap(const Map& map, float& x, float& y) {
  float newX = map.A * x + map.B * y + map.E;
  float newY = map.C * x + map.D * y + map.F;
  x = newX;
  y = newY;
}

Map MapOfBox(int box) {
  const float* p = ParamTable[box];
  return {p[1], p[2], p[3], p[4], p[5], p[6]};
}

// Twenty entries: the compare-and-count runs over whole vectors with no tail.
constexpr int SearchWidth = MaxBoxes;

struct MapSet {
  // Entry j holds the highest P7 of boxes 1..j+1, a NaN (which stops the search) as infinity, so the search
  // passes box j+1 exactly when the entry is below r; entries from BoxCount - 1 on are infinite.
  alignas(16) float Reached[SearchWidth];
  Map Maps[MaxBoxes];  // map of box k at k - 1
};

MapSet LoadMapSet(int count) {
  MapSet set;
  const float infinity = std::numeric_limits<float>::infinity();
  float highest = -infinity;
  for (int j = 0; j < SearchWidth; ++j) {
    if (j < count - 1) {
      float p7 = ParamTable[j + 1][7];
      if (std::isnan(p7) || p7 > highest) highest = std::isnan(p7) ? infinity : p7;
      set.Reached[j] = highest;
    } else {
      set.Reached[j] = infinity;
    }
  }
  for (int k = 0; k < MaxBoxes; ++k) set.Maps[k] = k < count ? MapOfBox(k + 1) : Map{};
  return set;
}

// Index of the first box whose P7 is not below r, found without a branch: only Width entries are looked
// at, a whole number of vectors that covers boxes 1..BoxCount - 1.
template <int Width>
inline int SelectMap(const MapSet& set, float r) {
  int passed = 0;
  for (int j = 0; j < Width; ++j) passed += set.Reached[j] < r;
  return passed;
}

void Warmup(float count, float& x, float& y) {
  int boxes = BoxTable.BoxCount;
  for (float i = 1; i <= count; i += 1) {
    int k = static_cast<int>(i) % boxes + 1;
    ApplyMap(MapOfBox(k), x, y);
  }
}

// The plotting loop from the point (x, y): one random number, one map and one pixel a point, until a key
// is found (one keyboard poll a point) or the window asks to close, or, without UntilKey, until `points`
// points are plotted.
template <int Width, bool UntilKey>
void PlotLoop(const MapSet& set, float& x, float& y, long long points) {
  std::uint32_t state = RandomState;
  float px = x;
  float py = y;
  for (long long plotted = 1;; ++plotted) {
    state = AdvanceRandom(state);
    ApplyMap(set.Maps[SelectMap<Width>(set, RandomFraction(state))], px, py);
    PlotPoint(px, py);
    if (UntilKey ? PollAnyKey() || Keyboard.CloseRequested : plotted >= points) break;
  }
  // Nothing reads the generator while a plot runs: it is stored once, when the plot ends.
  RandomState = state;
  x = px;
  y = py;
}

template <bool UntilKey>
void Render(float count, float& x, float& y, long long points) {
  int boxes = BoxTable.BoxCount;
  if (boxes < 1 || (!UntilKey && points < 1)) return;
  Warmup(count, x, y);
  const MapSet set = LoadMapSet(boxes);
  // Boxes 1..BoxCount - 1 take part in the search, in whole vectors of four.
  switch ((boxes - 1 + 3) / 4) {
    case 0: case 1: PlotLoop<4, UntilKey>(set, x, y, points); break;
    case 2: PlotLoop<8, UntilKey>(set, x, y, points); break;
    case 3: PlotLoop<12, UntilKey>(set, x, y, points); break;
    case 4: PlotLoop<16, UntilKey>(set, x, y, points); break;
    default: PlotLoop<20, UntilKey>(set, x, y, points); break;
  }
}

// "f": the whole screen cleared, the maps derived, the chaos game from (0, 0) after 15 unplotted steps.
template <bool UntilKey>
void PlotOnClearedScreen(long long points) {
  ClearWholeScreen();
  DeriveParams();
  float x = 0, y = 0;
  Render<UntilKey>(15, x, y, points);
}

}  // namespace

float NextRandom() {
  RandomState = AdvanceRandom(RandomState);
  return RandomFraction(RandomState);
}

void RenderAttractor(float count, float& x, float& y) { Render<true>(count, x, y, 0); }

void PlotAttractorPoints(long long points) { PlotOnClearedScreen<false>(points); }

void PlotAttractor() { PlotOnClearedScreen<true>(0); }

void PlotOverBoxes() {
  ClearTextViewport();
  EraseBox(BoxTable.CurrentBox);
  DrawBox(BoxTable.CurrentBox, DottedStyle);
  DeriveParams();
  float x = 0, y = 0;
  RenderAttractor(15, x, y);
}

void PlotFromPoint() {
  ShowPrompt("Enter initial x, y coordinates: ");
  float start[2];
  ReadNumbers(2, false, start);
  DeriveParams();
  RenderAttractor(0, start[0], start[1]);
}
