// Maps and probabilities derived from the boxes, the generator, and the pixels the plotting commands light.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "boxes/box_table.h"
#include "ifs/param_table.h"
#include "screen/screen.h"
#include "shell/editor_state.h"
#include "tests/replay_session.h"

namespace {

// ---- Derivation, in this process ----

struct Corners {
  float ulx, uly, urx, ury, lrx, lry, llx, lly;
};

using Row = std::array<float, 7>;  // P1..P7

struct DeriveCase {
  const char* Name;
  std::vector<Corners> Boxes;
  std::vector<Row> Expected;
};

void SetBoxes(const std::vector<Corners>& boxes) {
  BoxTable = BoxTableRecord{};
  BoxTable.BoxCount = static_cast<int>(boxes.size());
  BoxTable.CurrentBox = 1;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Corners& c = boxes[i];
    float* x = BoxTable.CornerX[i + 1];
    float* y = BoxTable.CornerY[i + 1];
    x[UL] = c.ulx, y[UL] = c.uly, x[UR] = c.urx, y[UR] = c.ury;
    x[LR] = c.lrx, y[LR] = c.lry, x[LL] = c.llx, y[LL] = c.lly;
  }
}

const Corners UnitSquare = {0, 1, 1, 1, 1, 0, 0, 0};
// Boxes of zero area: all four corners on one line.
const Corners Flat = {0.5f, 0, 1.5f, 0, 1, 0, 0, 0};
const Corners Flat2 = {0.25f, 0.25f, 0.75f, 0.75f, 0.5f, 0.5f, 0, 0};

TEST(DeriveParams, CoefficientsAndCumulativeProbabilities) {
  const float third = 1.0f / 3.0f;
  const DeriveCase cases[] = {
      {"one box gets 1 whatever its area",
       {{0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.25f, 0.25f, 0.25f}},
       {{0.5f, 0, 0, 0.5f, 0.25f, 0.25f, 1}}},
      {"the unit square is the identity", {UnitSquare}, {{1, 0, 0, 1, 0, 0, 1}}},
      {"each corner feeds its own coefficients; corner 2 plays no part",
       {{0.25f, 0.75f, 9, -7, 0.625f, 0.375f, 0.125f, 0.25f}, UnitSquare},
       {{0.5f, 0.125f, 0.125f, 0.5f, 0.125f, 0.25f, 0.234375f / 1.234375f}, {1, 0, 0, 1, 0, 0, 1}}},
      {"areas 0.25 and 0.75, the second mirrored",
       {{0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0}, {1, 0.75f, 0, 0.75f, 0, 0, 1, 0}},
       {{0.5f, 0, 0, 0.5f, 0, 0, 0.25f}, {-1, 0, 0, 0.75f, 1, 0, 1}}},
      {"areas 0.5, 0 and 0.5: the empty box gets half the smallest share",
       {{0, 0.5f, 1, 0.5f, 1, 0, 0, 0}, Flat, {0, 0.5f, 1, 0.5f, 1, 0, 0, 0}},
       {{1, 0, 0, 0.5f, 0, 0, 0.5f}, {1, 0.5f, 0, 0, 0, 0, 0.75f}, {1, 0, 0, 0.5f, 0, 0, 1}}},
      {"areas 0, 0 and 0.2: the only box with an area is never reached",
       {Flat, Flat2, {0, 0.4f, 0.5f, 0.4f, 0.5f, 0, 0, 0}},
       {{1, 0.5f, 0, 0, 0, 0, 0.5f}, {0.5f, 0.25f, 0.5f, 0.25f, 0, 0, 1}, {0.5f, 0, 0, 0.4f, 0, 0, 1}}},
      {"areas 0 and 1200: an area of 1000 or more never becomes the smallest",
       {Flat, {0, 30, 40, 30, 40, 0, 0, 0}},
       {{1, 0.5f, 0, 0, 0, 0, 0.41666666f}, {40, 0, 0, 30, 0, 0, 1}}},
      {"no area at all: equal shares",
       {Flat, Flat2, Flat},
       {{1, 0.5f, 0, 0, 0, 0, third}, {0.5f, 0.25f, 0.5f, 0.25f, 0, 0, 2.0f / 3.0f}, {1, 0.5f, 0, 0, 0, 0, 1}}},
  };
  for (const DeriveCase& c : cases) {
    SetBoxes(c.Boxes);
    DeriveParams();
    for (std::size_t i = 0; i < c.Expected.size(); ++i)
      for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(ParamTable[i + 1][k], c.Expected[i][k - 1]) << c.Name << ": box " << i + 1 << ", P" << k;
  }
}

TEST(DeriveParams, RowsAboveTheCountKeepTheirValues) {
  for (int k = 1; k <= 7; ++k) ParamTable[2][k] = 7.5f;
  SetBoxes({UnitSquare});
  DeriveParams();
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(ParamTable[2][k], 7.5f) << "P" << k;
}

// ---- The generator ----

TEST(NextRandom, FollowsTheGeneratorFromItsStartState) {
  std::uint32_t saved = RandomState;
  RandomState = 327680;
  const std::uint32_t states[] = {11837123, 8949370, 9722709};
  for (std::uint32_t state : states) {
    EXPECT_EQ(NextRandom(), static_cast<float>(state) / 16777216.0f);
    EXPECT_EQ(RandomState, state);
  }
  // The largest state: the result stays below 1 and the arithmetic wraps in 24 bits.
  RandomState = 16777215;
  float r = NextRandom();
  EXPECT_EQ(RandomState, (16777215ull * 16598013ull + 12820163ull) % 16777216ull);
  EXPECT_LT(r, 1.0f);
  RandomState = saved;
}

// ---- The plotting commands, through the scripted driver ----

using Map = std::array<float, 7>;  // P1..P6 and the cumulative probability

const std::vector<Map> UnitMaps = {{1, 0, 0, 1, 0, 0, 1}};
const float SierpinskiShare = 0.25f / 0.75f;
const std::vector<Map> SierpinskiMaps = {{0.5f, 0, 0, 0.5f, 0, 0, SierpinskiShare},
                                         {0.5f, 0, 0, 0.5f, 0.5f, 0, SierpinskiShare + SierpinskiShare},
                                         {0.5f, 0, 0, 0.5f, 0.25f, 0.5f, 1}};
const std::string SierpinskiFile =
    " 3 \r\n 0 \r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n";
const std::string LoadSierpinski = "gsier.prm<Enter>";

constexpr int GraphicsTop = 16;
using Bitmap = std::vector<std::uint8_t>;  // 640 x 200, one bit a pixel

void Light(Bitmap& pixels, long long column, long long row) {
  pixels[row * 80 + column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
}

void Apply(const Map& m, float& x, float& y) {
  float newX = m[0] * x + m[1] * y + m[4];
  float newY = m[2] * x + m[3] * y + m[5];
  x = newX;
  y = newY;
}

// The chaos game worked out here: warm-up, then `points` plotted points, over the picture `base`.
Bitmap ExpectedPlot(const std::vector<Map>& maps, float x, float y, int warmup, int skippedDraws, int points,
                    Bitmap base) {
  std::uint64_t state = 327680;
  auto draw = [&state] {
    state = (state * 16598013u + 12820163u) % 16777216u;
    return static_cast<float>(state) / 16777216.0f;
  };
  for (int i = 0; i < skippedDraws; ++i) draw();
  const int count = static_cast<int>(maps.size());
  for (int i = 1; i <= warmup; ++i) Apply(maps[i % count], x, y);
  const double scaleX = 639.0 / static_cast<double>(1.333333f);
  for (int n = 0; n < points; ++n) {
    float r = draw();
    std::size_t k = 0;
    while (maps[k][6] < r) ++k;
    Apply(maps[k], x, y);
    long long column = std::llrint(static_cast<double>(x) * scaleX);
    long long row = GraphicsTop + std::llrint((1.0 - static_cast<double>(y)) * 183.0);
    if (column >= 0 && column <= 639 && row >= GraphicsTop && row <= 199) Light(base, column, row);
  }
  return base;
}

// "" when the graphics areas agree, else where they differ.
std::string GraphicsDifference(const Bitmap& actual, const Bitmap& expected) {
  if (actual.size() != expected.size()) return "no picture";
  std::ostringstream out;
  int shown = 0, differing = 0;
  for (int row = GraphicsTop; row < 200; ++row)
    for (int column = 0; column < 640; ++column) {
      int bit = 0x80 >> (column % 8);
      bool a = actual[row * 80 + column / 8] & bit, e = expected[row * 80 + column / 8] & bit;
      if (a == e) continue;
      ++differing;
      if (shown++ < 8) out << " (" << column << ", " << row << ") " << (a ? "lit" : "dark");
    }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ:" + out.str();
}

enum class Before { Cleared, Kept, KeptCurrentDotted };

struct PlotCase {
  const char* Name;
  std::string Setup;    // keys that build the drawing before the plot
  std::string Command;  // the plot and the key that stops it
  const std::vector<Map>* Maps;
  float StartX, StartY;
  int Warmup;
  int SkippedDraws;  // generator values used by earlier plots of the same run
  int Points;
  Before Picture;
};

// The setup's picture with the current box drawn again dotted, as Ctrl-F leaves it before plotting.
Bitmap WithCurrentBoxDotted(const Bitmap& picture, const std::vector<Map>& maps) {
  Screen = DisplayState{};
  EditorState = EditorStateRecord{};
  StartUp();
  std::copy(picture.begin(), picture.end(), Screen.Pixels);
  BoxTable.BoxCount = static_cast<int>(maps.size());
  BoxTable.CurrentBox = BoxTable.BoxCount;
  for (int box = 1; box <= BoxTable.BoxCount; ++box) {
    const Map& p = maps[box - 1];
    float* x = BoxTable.CornerX[box];
    float* y = BoxTable.CornerY[box];
    x[LL] = p[4], y[LL] = p[5];
    x[LR] = p[4] + p[0], y[LR] = p[5] + p[2];
    x[UL] = p[4] + p[1], y[UL] = p[5] + p[3];
    x[UR] = p[0] + p[1] + p[4], y[UR] = p[2] + p[3] + p[5];
    ComputeHomeMark(box);
  }
  EraseBox(BoxTable.CurrentBox);
  DrawBox(BoxTable.CurrentBox, DottedStyle);
  return Bitmap(Screen.Pixels, Screen.Pixels + sizeof Screen.Pixels);
}

TEST(PlotCommands, LightExactlyThePointsOfTheChaosGame) {
  const PlotCase cases[] = {
      {"f on the start-up square", "", "f<wait 20>x", &UnitMaps, 0, 0, 15, 0, 21, Before::Cleared},
      {"f on a loaded Sierpinski set", LoadSierpinski, "f<wait 300>x", &SierpinskiMaps, 0, 0, 15, 0, 301,
       Before::Cleared},
      {"a second f goes on with the generator", LoadSierpinski, "f<wait 5>xf<wait 40>x", &SierpinskiMaps, 0, 0,
       15, 6, 41, Before::Cleared},
      {"Ctrl-F plots over the boxes", LoadSierpinski, "<C-f><wait 300>x", &SierpinskiMaps, 0, 0, 15, 0, 301,
       Before::KeptCurrentDotted},
      {"o starts from the typed point with no warm-up", LoadSierpinski, "o0.5,0.25<Enter><wait 3>x",
       &SierpinskiMaps, 0.5f, 0.25f, 0, 0, 4, Before::Kept},
      {"o with a far point plots nothing until the point comes in", LoadSierpinski,
       "o-3000,2500<Enter><wait 40>x", &SierpinskiMaps, -3000, 2500, 0, 0, 41, Before::Kept},
      {"Ctrl-Break does not stop the plot", LoadSierpinski, "f<C-Break><wait 3>x", &SierpinskiMaps, 0, 0, 15,
       0, 5, Before::Cleared},
  };
  const std::map<std::string, std::string> files = {{"sier.prm", SierpinskiFile}};
  for (const PlotCase& c : cases) {
    ReplayResult before = RunReplay(c.Setup, files);
    ReplayResult run = RunReplay(c.Setup + c.Command, files);
    ASSERT_EQ(run.ExitStatus, 2) << c.Name;  // the script ran out, the editor did not quit
    Bitmap base(16000, 0);
    if (c.Picture == Before::Kept) base = before.Pixels;
    if (c.Picture == Before::KeptCurrentDotted) base = WithCurrentBoxDotted(before.Pixels, *c.Maps);
    Bitmap expected = ExpectedPlot(*c.Maps, c.StartX, c.StartY, c.Warmup, c.SkippedDraws, c.Points, base);
    EXPECT_EQ(GraphicsDifference(run.Pixels, expected), "") << c.Name;
  }
}

TEST(PlotCommands, TheKeyThatStopsThePlotIsSwallowed) {
  ReplayResult run = RunReplay("fq");
  EXPECT_EQ(run.ExitStatus, 2);  // "q" would have ended the unchanged drawing with 0
  int lit = 0;
  for (int row = GraphicsTop; row < 200; ++row)
    for (int column = 0; column < 640; ++column) lit += run.Lit(column, row);
  EXPECT_EQ(lit, 1);
  EXPECT_TRUE(run.Lit(0, 199));
}

TEST(PlotCommands, TextRowsWhilePlotting) {
  const std::string blank(80, ' ');
  const std::string status = RunReplay("").Row2;
  const std::string prompt = "Enter initial x, y coordinates: 0.5,0.25";
  const struct {
    const char* Script;  // ends while the plot runs
    std::string Row1, Row2;
  } cases[] = {
      {"f<wait 3>", blank, blank},
      {"<C-f><wait 3>", blank, blank},
      {"o0.5,0.25<Enter><wait 3>", prompt + std::string(80 - prompt.size(), ' '), status},
  };
  for (const auto& c : cases) {
    ReplayResult run = RunReplay(c.Script);
    EXPECT_EQ(run.Row1, c.Row1) << c.Script;
    EXPECT_EQ(run.Row2, c.Row2) << c.Script;
  }
}

}  // namespace
