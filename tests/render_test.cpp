// Maps and probabilities derived from the boxes, the generator, and the pixels the plotting commands light.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "boxes/box_table.h"
#include "files/param_file.h"
#include "maps/param_text.h"
#include "ifs/param_table.h"
#include "platform/replay_script.h"
#include "screen/screen.h"
#include "shell/editor_state.h"
#include "tests/replay_session.h"

namespace {

// ---- Derivation, in this process ----

struct Corners {
  // Four x,y pairs, copied by SetBoxes into the UL, UR, LR and LL slots in that order; the cases
  // call the second pair (urx, ury) corner 2.
  float ulx, uly, urx, ury, lrx, lry, llx, lly;
};

using ParamRow = std::array<float, 7>;  // P1..P7

// One derivation case: the boxes to set and, row by row, the seven values expected in ParamTable
// for each box.
struct DeriveCase {
  const char* Name;
  std::vector<Corners> Boxes;
  std::vector<ParamRow> Expected;
};

// Rebuilds the whole box table from scratch, so nothing from an earlier case survives; boxes are
// stored from index 1, and box 1 is made current. ParamTable is left as it was.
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

// Corners (0,1), (1,1), (1,0), (0,0), which derive to the identity map 1, 0, 0, 1, 0, 0.
const Corners UnitSquare = {0, 1, 1, 1, 1, 0, 0, 0};
// Boxes of zero area: all four corners on one line.
const Corners Flat = {0.5f, 0, 1.5f, 0, 1, 0, 0, 0};
// Like Flat, its corners lie on one line (y = x), so its derived map has a·d − b·c = 0.5·0.25 −
// 0.25·0.5 = 0.
const Corners Flat2 = {0.25f, 0.25f, 0.75f, 0.75f, 0.5f, 0.5f, 0, 0};

// Values are compared with exact float equality. In the third case, box 1 gives e = llx = 0.125, f
// = lly = 0.25, a = lrx − llx = 0.5, c = lry − lly = 0.125, b = ulx − llx = 0.125, d = uly − lly =
// 0.5; the pair (9, −7) never enters. Its area 0.5·0.5 − 0.125·0.125 = 0.234375 against the unit
// square's 1 gives the share 0.234375 / 1.234375.
TEST(DeriveParams, CoefficientsAndCumulativeProbabilities) {
  const float third = 1.0f / 3.0f;
  // A third of 1, used as the first cumulative share when three boxes have no area.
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
  // ParamTable rows and columns are 1-based here: box i + 1, values P1..P7 at indices 1..7.
  for (const DeriveCase& c : cases) {
    SetBoxes(c.Boxes);
    DeriveParams();
    for (std::size_t i = 0; i < c.Expected.size(); ++i)
      for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(ParamTable[i + 1][k], c.Expected[i][k - 1]) << c.Name << ": box " << i + 1 << ", P" << k;
  }
}

// Row 2 is filled before SetBoxes, which does not touch ParamTable; with one box, only row 1 may
// change.
TEST(DeriveParams, RowsAboveTheCountKeepTheirValues) {
  for (int k = 1; k <= 7; ++k) ParamTable[2][k] = 7.5f;
  SetBoxes({UnitSquare});
  DeriveParams();
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(ParamTable[2][k], 7.5f) << "P" << k;
}

// ---- The generator ----

TEST(NextRandom, FollowsTheGeneratorFromItsStartState) {
  // The generator is global; it is saved here and restored at the end so later tests in this
  // process start from the same state.
  std::uint32_t saved = RandomState;
  // Each step is state = (state · 16598013 + 12820163) mod 2^24, and the value returned is state /
  // 2^24.
  RandomState = 327680;
  const std::uint32_t states[] = {11837123, 8949370, 9722709};
  for (std::uint32_t state : states) {
    EXPECT_EQ(NextRandom(), static_cast<float>(state) / 16777216.0f);
    EXPECT_EQ(RandomState, state);
  }
  // The largest state: the result stays below 1 and the arithmetic wraps in 24 bits.
  RandomState = 16777215;
  // 16777215 is −1 mod 2^24, so the next state is 12820163 − 16598013 + 16777216 = 12999366.
  float r = NextRandom();
  EXPECT_EQ(RandomState, (16777215ull * 16598013ull + 12820163ull) % 16777216ull);
  // Any state is below 2^24 and fits a float's 24-bit mantissa exactly, so the quotient stays
  // under 1.
  EXPECT_LT(r, 1.0f);
  RandomState = saved;
}

// ---- The plotting commands, through the scripted driver ----

using Map = std::array<float, 7>;  // P1..P6 and the cumulative probability

// The identity with cumulative probability 1: every point stays where it starts.
const std::vector<Map> UnitMaps = {{1, 0, 0, 1, 0, 0, 1}};
const float SierpinskiShare = 0.25f / 0.75f;
const std::vector<Map> SierpinskiMaps = {{0.5f, 0, 0, 0.5f, 0, 0, SierpinskiShare},
                                         {0.5f, 0, 0, 0.5f, 0.5f, 0, SierpinskiShare + SierpinskiShare},
                                         {0.5f, 0, 0, 0.5f, 0.25f, 0.5f, 1}};
// Line one holds the count and line two a 0, then one row of seven five-decimal columns per map,
// with CRLF line ends.
const std::string SierpinskiFile =
    " 3 \r\n 0 \r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n";
// "g", the file name, then Enter loads the parameter file from the replay's files.
const std::string LoadSierpinski = "gsier.prm<Enter>";

// Rows 0..15 hold the two text rows; the bitmap's 200 rows are 80 bytes each.
constexpr int GraphicsTop = 16;
using Bitmap = std::vector<std::uint8_t>;  // 640 x 200, one bit a pixel

// The leftmost pixel of each byte is its top bit. For column 10, row 20, this sets mask 0x20 in
// byte 20·80 + 1.
void Light(Bitmap& pixels, long long column, long long row) {
  pixels[row * 80 + column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
}

// x' = P1·x + P2·y + P5 and y' = P3·x + P4·y + P6. Both are computed before either is stored,
// since newY needs the old x.
void Apply(const Map& m, float& x, float& y) {
  float newX = m[0] * x + m[1] * y + m[4];
  float newY = m[2] * x + m[3] * y + m[5];
  x = newX;
  y = newY;
}

// A copy of the generator, the current point and the picture. The state is 64-bit so that state ·
// 16598013, below 2^48, cannot overflow.
struct ChaosGame {
  std::uint64_t State = 327680;
  float X = 0, Y = 0;
  Bitmap Pixels = Bitmap(16000, 0);
};

// The same step and scaling as NextRandom.
float Draw(ChaosGame& game) {
  game.State = (game.State * 16598013u + 12820163u) % 16777216u;
  return static_cast<float>(game.State) / 16777216.0f;
}

// The chaos game worked out here: the warm-up, then `points` plotted points.
void Play(const std::vector<Map>& maps, float warmup, int points, ChaosGame& game) {
  // The warm-up draws no random values: it applies maps in turn, starting at index 1. For 3 maps
  // and 15 steps that is 1, 2, 0, … ending on map 0. A warm-up of 2.5 runs i = 1 and 2.
  const int count = static_cast<int>(maps.size());
  for (int i = 1; i <= warmup; ++i) Apply(maps[i % count], game.X, game.Y);
  // The window width is taken as the float 1.333333f widened to double, about 479.25 pixels per
  // world unit.
  const double scaleX = 639.0 / static_cast<double>(1.333333f);
  for (int n = 0; n < points; ++n) {
    float r = Draw(game);
    // This picks the first map whose cumulative value is not below r, or the last map when none
    // is. With shares 1/3, 2/3, 1 and r = 0.5, it picks k = 1. An r equal to a share picks that
    // map. A NaN share stops the search, because NaN < r is false.
    std::size_t k = 0;
    while (k + 1 < maps.size() && maps[k][6] < r) ++k;
    Apply(maps[k], game.X, game.Y);
    // nearbyint rounds in the current mode, which by default sends halves to even. The point
    // (0.25, 0.5) lands on column round(119.81) = 120 and row 16 + round(91.5) = 108.
    double column = std::nearbyint(static_cast<double>(game.X) * scaleX);
    double row = GraphicsTop + std::nearbyint((1.0 - static_cast<double>(game.Y)) * 183.0);
    // The bounds are checked in double before any conversion, so far points such as 3e30 are
    // dropped and never cast.
    if (column >= 0 && column <= 639 && row >= GraphicsTop && row <= 199)
      Light(game.Pixels, static_cast<long long>(column), static_cast<long long>(row));
  }
}

// Every expected plot starts from state 327680. skippedDraws advances past the values that earlier
// plots in the same run used, and base is the picture the points are drawn onto.
Bitmap ExpectedPlot(const std::vector<Map>& maps, float x, float y, int warmup, int skippedDraws, int points,
                    Bitmap base) {
  ChaosGame game{327680, x, y, base};
  for (int i = 0; i < skippedDraws; ++i) Draw(game);
  Play(maps, static_cast<float>(warmup), points, game);
  return game.Pixels;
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

// The picture under the plot: blank, the screen the setup left, or that screen with the current
// box redrawn dotted.
enum class Before { Cleared, Kept, KeptCurrentDotted };

// In these cases, Points is the wait count plus one; the Ctrl-Break case adds one more.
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

// The maps as a parameter file, each number as close as the file's text allows.
std::string ParamFileOf(const std::vector<Map>& maps) {
  // The header is the map count and a 0 line, as in SierpinskiFile. %.9g gives a float enough
  // significant digits to read back to the same value.
  std::string text = " " + std::to_string(maps.size()) + " \r\n 0 \r\n";
  char field[32];
  for (const Map& m : maps) {
    for (float value : m) {
      std::snprintf(field, sizeof field, " %.9g", value);
      text += field;
    }
    text += "\r\n";
  }
  return text;
}

// The editor in this process, freshly started and then loaded with the maps as "g" loads a file.
void LoadMaps(const std::vector<Map>& maps) {
  // The display and editor state are reset and started up before each load, so no box or picture
  // from an earlier call remains. The ASSERT returns only from this helper.
  Screen = DisplayState{};
  EditorState = EditorStateRecord{};
  StartUp();
  ParamFileContents contents{};
  ASSERT_EQ(ReadParamText(ParamFileOf(maps), contents), "");
  SetBoxesFromMaps(contents);
}

// The setup's picture with the current box drawn again dotted, as Ctrl-F leaves it before plotting.
Bitmap WithCurrentBoxDotted(const Bitmap& picture, const std::vector<Map>& maps) {
  // The picture is copied into the live screen, so it must be a full 640 × 200 bitmap.
  LoadMaps(maps);
  std::copy(picture.begin(), picture.end(), Screen.Pixels);
  EraseBox(BoxTable.CurrentBox);
  DrawBox(BoxTable.CurrentBox, DottedStyle);
  return Bitmap(Screen.Pixels, Screen.Pixels + sizeof Screen.Pixels);
}

// Each case's expected screen is rebuilt from its base and the chaos game, then compared pixel by
// pixel.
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
  // The virtual files the replay can load by name.
  const std::map<std::string, std::string> files = {{"sier.prm", SierpinskiFile}};
  for (const PlotCase& c : cases) {
    // A run of the setup alone captures the screen as it was before the plot command.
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

// The cumulative probabilities DeriveParams gives the loaded maps, whose corner sums are exact.
std::vector<Map> WithShares(std::vector<Map> maps) {
  LoadMaps(maps);
  DeriveParams();
  for (std::size_t i = 0; i < maps.size(); ++i) maps[i][6] = ParamTable[i + 1][7];
  return maps;
}

// Maps in steps of 1/32, so that the rebuilt corners and their differences are exact.
std::vector<Map> Tiles(int count) {
  std::vector<Map> maps;
  for (int i = 0; i < count; ++i) {
    float scale = (8 + i % 5) / 32.0f;
    maps.push_back({scale, (i % 3 - 1) / 32.0f, ((i + 1) % 3 - 1) / 32.0f, scale, (i % 5) * 7 / 32.0f,
                    (i / 5 % 4) * 7 / 32.0f, 0});
  }
  return WithShares(maps);
}

TEST(PlotCommands, EveryDrawingSizeMatchesTheSequentialSearch) {
  // r of the first plotted point, as a box's cumulative probability: that box must be chosen.
  const float tie = 11837123 / 16777216.0f;
  const struct {
    const char* Name;
    std::vector<Map> Maps;
    int Points;
  } cases[] = {
      {"a probability equal to r", WithShares({{tie, 0, 0, 0.5f, 0, 0, 0}, {1 - tie, 0, 0, 0.5f, 0, 0.5f, 0}}), 5},
      {"a fern with a stem of no area",
       WithShares({{0, 0, 0, 0.15625f, 0.59375f, 0, 0},
                   {0.84375f, 0.03125f, -0.03125f, 0.84375f, 0.09375f, 0.1875f, 0},
                   {0.1875f, -0.25f, 0.21875f, 0.21875f, 0.46875f, 0.03125f, 0},
                   {-0.15625f, 0.28125f, 0.25f, 0.25f, 0.6875f, -0.125f, 0}}),
       300000},
      {"seven boxes", Tiles(7), 100000},
      {"twenty boxes", Tiles(20), 100000},
  };
  // With the tie kept exactly, the `<` in the search must choose box 1 for the first point.
  ASSERT_EQ(cases[0].Maps[0][6], tie);  // the first case's box 1 ends its share exactly at r
  for (const auto& c : cases) {
    // A wait of Points − 1 followed by "x" yields Points plotted points after the 15-step warm-up
    // from (0, 0).
    ReplayResult run = RunReplay("gmaps.prm<Enter>f<wait " + std::to_string(c.Points - 1) + ">x",
                                 {{"maps.prm", ParamFileOf(c.Maps)}});
    ASSERT_EQ(run.ExitStatus, 2) << c.Name;
    Bitmap expected = ExpectedPlot(c.Maps, 0, 0, 15, 0, c.Points, Bitmap(16000, 0));
    EXPECT_EQ(GraphicsDifference(run.Pixels, expected), "") << c.Name;
  }
}

// In this process, with the maps put straight into the table as a loaded file leaves them: the last point
// and the generator state must come out exactly, whatever order the probabilities are in.
TEST(RenderAttractor, EndsOnTheExactPointAndState) {
  // The shares below are neither increasing nor all numbers, so the search's stopping rule decides
  // which map is used.
  const float nan = std::nanf("");
  std::vector<Map> unordered = Tiles(6);
  const float shuffled[6] = {0.9f, 0.3f, nan, 0.5f, 0.95f, 1};
  for (int i = 0; i < 6; ++i) unordered[i][6] = shuffled[i];
  const struct {
    const char* Name;
    std::vector<Map> Maps;
    float Warmup, X, Y;
    std::uint32_t Seed;
    int Points;
  } cases[] = {
      {"a fern", WithShares({{0, 0, 0, 0.15625f, 0.59375f, 0, 0},
                             {0.84375f, 0.03125f, -0.03125f, 0.84375f, 0.09375f, 0.1875f, 0},
                             {0.1875f, -0.25f, 0.21875f, 0.21875f, 0.46875f, 0.03125f, 0},
                             {-0.15625f, 0.28125f, 0.25f, 0.25f, 0.6875f, -0.125f, 0}}),
       15, 0, 0, 327680, 200000},
      {"twenty boxes from another state", Tiles(20), 15, 0.3f, 0.7f, 16777215, 50000},
      {"probabilities out of order, one not a number", unordered, 0, 0.1f, 0.2f, 12345, 50000},
      {"a warm-up count that is not whole", Tiles(3), 2.5f, 0.1f, 0.9f, 327680, 1},
      {"a start far outside the window", Tiles(5), 0, 3e30f, -2e30f, 99, 2000},
  };
  // Each case fills ParamTable directly from index 1 and queues the stop key through LoadScript,
  // so the render stops after Points points. x, y and the state are then checked against the
  // game's.
  for (const auto& c : cases) {
    Screen = DisplayState{};
    EditorState = EditorStateRecord{};
    StartUp();
    // The expected picture begins as the start-up screen, because the plot is drawn over it here.
    Bitmap picture(Screen.Pixels, Screen.Pixels + sizeof Screen.Pixels);
    BoxTable.BoxCount = static_cast<int>(c.Maps.size());
    for (std::size_t i = 0; i < c.Maps.size(); ++i) std::copy(c.Maps[i].begin(), c.Maps[i].end(), ParamTable[i + 1] + 1);
    std::string error;
    ASSERT_TRUE(LoadScript("<wait " + std::to_string(c.Points - 1) + ">x", error)) << error;
    RandomState = c.Seed;
    float x = c.X, y = c.Y;
    RenderAttractor(c.Warmup, x, y);

    ChaosGame game{c.Seed, c.X, c.Y, picture};
    Play(c.Maps, c.Warmup, c.Points, game);
    EXPECT_EQ(x, game.X) << c.Name;
    EXPECT_EQ(y, game.Y) << c.Name;
    EXPECT_EQ(RandomState, game.State) << c.Name;
    EXPECT_EQ(GraphicsDifference(Bitmap(Screen.Pixels, Screen.Pixels + sizeof Screen.Pixels), game.Pixels), "")
        << c.Name;
  }
  // Puts the global generator back at its start state.
  RandomState = 327680;
}

// "q" stops the plot and is consumed; the identity keeps every point at (0, 0), which lights only
// column 0 on row 16 + 183 = 199.
TEST(PlotCommands, TheKeyThatStopsThePlotIsSwallowed) {
  ReplayResult run = RunReplay("fq");
  EXPECT_EQ(run.ExitStatus, 2);  // "q" would have ended the unchanged drawing with 0
  int lit = 0;
  for (int row = GraphicsTop; row < 200; ++row)
    for (int column = 0; column < 640; ++column) lit += run.Lit(column, row);
  EXPECT_EQ(lit, 1);
  EXPECT_TRUE(run.Lit(0, 199));
}

// While plotting, "f" and Ctrl-F blank both text rows. "o" leaves its prompt with the typed point
// on row 1 and the status line on row 2.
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
      {"o0.5,0.25<Enter><wait 3>", Row(prompt), status},
  };
  for (const auto& c : cases) {
    ReplayResult run = RunReplay(c.Script);
    EXPECT_EQ(run.Row1, c.Row1) << c.Script;
    EXPECT_EQ(run.Row2, c.Row2) << c.Script;
  }
}

}  // namespace
