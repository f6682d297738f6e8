// Line pixels, clipping and text output of the emulated display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/services.h"

namespace {

// A graphics screen whose viewport is the whole screen and whose text viewport is rows 1 and 2.
void FreshScreen() {
  // Resetting to a default DisplayState before setting the mode keeps one test's pixels, text and
  // viewports from reaching the next.
  Screen = DisplayState{};
  ScreenMode(GraphicsMode);
  SetTextViewport(1, 2);
}

// Rows are scanned top to bottom and columns left to right, so expected lists must be sorted the
// same way before they are compared.
std::vector<std::pair<int, int>> LitPixels() {
  std::vector<std::pair<int, int>> lit;
  for (int row = 0; row < ScreenPixelHeight; ++row)
    for (int column = 0; column < ScreenPixelWidth; ++column)
      if (PixelIsLit(column, row)) lit.emplace_back(column, row);
  return lit;
}

TEST(LineDrawing, ErrorTermPicksTheRowsOfTheShallowLine) {
  FreshScreen();
  DrawPixelLine(0, 0, 10, 3, Foreground, SolidStyle);
  std::vector<std::pair<int, int>> expected;
  // These are not the rows of rounding 0.3 times the column: column 1 gives row 1, where rounding
  // 0.3 would give row 0.
  const int rows[] = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  for (int column = 0; column <= 10; ++column) expected.emplace_back(column, rows[column]);
  // The expected pixels are built column by column, then sorted by row and then column to match
  // the order of LitPixels.
  std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  EXPECT_EQ(LitPixels(), expected);
}

struct DottedCase {
  const char* name;
  int c1, r1, c2, r2;
  std::vector<std::pair<int, int>> lit;
};

TEST(LineDrawing, DottedPhaseStartsAtTheLeftEndOrTheFirstEndOfAVerticalLine) {
  // Every fourth pixel is lit. The horizontal line counts from column 0 in both directions. The
  // 14-pixel vertical line counts from its first end, so going down it lights 16, 20, 24 and 28,
  // and going up it lights 29, 25, 21 and 17.
  const DottedCase cases[] = {
      {"left to right", 0, 50, 15, 50, {{0, 50}, {4, 50}, {8, 50}, {12, 50}}},
      {"right to left", 15, 50, 0, 50, {{0, 50}, {4, 50}, {8, 50}, {12, 50}}},
      {"down", 3, 16, 3, 29, {{3, 16}, {3, 20}, {3, 24}, {3, 28}}},
      {"up", 3, 29, 3, 16, {{3, 17}, {3, 21}, {3, 25}, {3, 29}}},
  };
  for (const DottedCase& c : cases) {
    FreshScreen();
    DrawPixelLine(c.c1, c.r1, c.c2, c.r2, Foreground, DottedStyle);
    EXPECT_EQ(LitPixels(), c.lit) << c.name;
  }
}

TEST(LineDrawing, SolidEraseRemovesWhatEitherStyleDrew) {
  FreshScreen();
  for (std::uint16_t style : {SolidStyle, DottedStyle}) {
    DrawPixelLine(5, 7, 300, 150, Foreground, style);
    // Each pass draws the line in one style, then erases it with a solid background line, and
    // checks before the next style draws.
    DrawPixelLine(5, 7, 300, 150, Background, SolidStyle);
    EXPECT_TRUE(LitPixels().empty());
  }
}

TEST(LineDrawing, NothingIsDrawnOutsideTheViewport) {
  FreshScreen();
  // Rows 0 to 15 hold the two text rows, so this viewport covers only the 184 pixel rows below
  // them.
  SetGraphicsViewport(0, 16, 639, 199);
  DrawPixelLine(-100, 3, 700, 10, Foreground, SolidStyle);  // above the viewport, across the text rows
  EXPECT_TRUE(LitPixels().empty());
  DrawPixelLine(-50, 100, 700, 100, Foreground, SolidStyle);
  std::vector<std::pair<int, int>> lit = LitPixels();
  // The line reaches past both edges, so it is clipped to columns 0 to 639, one pixel each.
  ASSERT_EQ(lit.size(), 640u);
  EXPECT_EQ(lit.front(), std::make_pair(0, 100));
  EXPECT_EQ(lit.back(), std::make_pair(639, 100));
  FreshScreen();
  SetGraphicsViewport(0, 16, 639, 199);
  DrawPixelLine(320, -1e30, 320, 1e30, Foreground, SolidStyle);  // far outside: clipping stays exact
  // 184 is the full height of the viewport, rows 16 to 199, even with endpoints near the limits of
  // float.
  EXPECT_EQ(LitPixels().size(), 184u);
  FreshScreen();
  // A NaN or infinite endpoint draws nothing at all.
  DrawPixelLine(NAN, 5, 10, 20, Foreground, SolidStyle);
  DrawPixelLine(INFINITY, 5, 10, 20, Foreground, SolidStyle);
  EXPECT_TRUE(LitPixels().empty());
}

TEST(WorldWindow, MapsWithRoundingHalfToEven) {
  FreshScreen();
  SetGraphicsViewport(0, 16, 639, 199);
  SetWorldWindow(0, 0, 1.333333f, 1);
  // 639 columns span the width 1.333333, so x = 1 gives 479.25, which becomes 479; x = 0.5 gives
  // 239.6, which becomes 240.
  EXPECT_EQ(WorldToColumn(1), 479);
  EXPECT_EQ(WorldToRow(1), 16);
  EXPECT_EQ(WorldToColumn(0.5f), 240);
  EXPECT_EQ(WorldToRow(0.5f), 108);  // 91.5 rounds to 92
  EXPECT_EQ(WorldToColumn(1.333333f), 639);
  EXPECT_EQ(WorldToRow(0), 199);
  SetWorldWindow(-1, -1, 1.5f, 1);
  EXPECT_EQ(WorldToColumn(0), 256);
  // The window runs from x -1 to 1.5, so x = 0 gives 639 × 0.4 = 255.6, which becomes 256; y = 0
  // is halfway, 16 + 91.5, which becomes 108.
  EXPECT_EQ(WorldToRow(0), 108);
  // y = 1.05 is above the window's top, so the point maps above row 16, outside the viewport, and
  // nothing is lit.
  PlotPoint(0, 1.05f);  // row 15 is a text row
  EXPECT_TRUE(LitPixels().empty());
}

// Text rows are numbered from 1, and each holds exactly 80 bytes with no terminator.
std::string TextRow(int row) { return std::string(reinterpret_cast<const char*>(Screen.Text[row - 1]), 80); }

TEST(TextOutput, TheEightyFirstCharacterScrollsTheTextRows) {
  FreshScreen();
  SetCursor(1, 1, false);
  PrintText("first");
  SetCursor(2, 1, false);
  std::string full(80, 'x');
  // Eighty characters fill row 2 without scrolling; only the next character printed does.
  PrintText(full);
  EXPECT_EQ(TextRow(1).substr(0, 5), "first");
  EXPECT_EQ(TextRow(2), full);
  PrintText("y");
  // The scroll moves the full row 2 up to row 1, dropping "first", and starts "y" at column 1 of a
  // blank row 2.
  EXPECT_EQ(TextRow(1), full);
  EXPECT_EQ(TextRow(2), "y" + std::string(79, ' '));
  EXPECT_EQ(Screen.CursorRow, 2);
  EXPECT_EQ(Screen.CursorColumn, 2);
  EXPECT_EQ(Screen.Pixels[8 * FramebufferStride], 0);  // row 3 of the text grid is untouched graphics
}

TEST(TextOutput, GraphicsModeAgainLeavesTheScreenAlone) {
  FreshScreen();
  PrintText("keep");
  DrawPixelLine(0, 100, 10, 100, Foreground, SolidStyle);
  // Selecting graphics mode again keeps both the text and the drawn pixels.
  ScreenMode(GraphicsMode);
  EXPECT_EQ(TextRow(1).substr(0, 4), "keep");
  EXPECT_TRUE(PixelIsLit(5, 100));
}

// Puts back the table the program installed when a test that swaps it ends.
struct KeptScreenCalls {
  // The copy is taken at construction and put back by the destructor, so a test that fails partway
  // still restores the table.
  ScreenServices Kept = ScreenCalls;
  ~KeptScreenCalls() { ScreenCalls = Kept; }
};

TEST(ScreenServices, AnEmptyTableFallsBackWithoutCrashing) {
  KeptScreenCalls kept;
  ScreenCalls = ScreenServices{};
  FreshScreen();
  ScreenBeep();
  ScreenIdle();
  // With no entries, beep and idle do nothing and a command reports false, while illegal calls and
  // Break end the process with code 1.
  EXPECT_FALSE(RunCommand("LIST BOXSHAPE.DOC"));
  // A top row below the bottom row is an illegal call.
  EXPECT_EXIT(SetTextViewport(3, 1), testing::ExitedWithCode(1), "boxshape: Illegal function call");
  EXPECT_EXIT(ScreenBreak(), testing::ExitedWithCode(1), "boxshape: \\*Break\\*");
}

// The lambdas installed below capture nothing, so they record what they receive in this
// namespace-scope string.
std::string Heard;

TEST(ScreenServices, AnIllegalCallAndACommandReachTheInstalledEntries) {
  KeptScreenCalls kept;
  ScreenCalls = ScreenServices{};
  // The report never returns; here it leaves by an exception so that the test goes on.
  ScreenCalls.Fatal = [](const char* message) {
    Heard = message;
    throw 1;
  };
  ScreenCalls.RunCommand = [](const std::string& line) {
    Heard = line;
    return true;
  };
  FreshScreen();
  // A window with equal left and right edges has zero width and is refused as an illegal call.
  EXPECT_THROW(SetWorldWindow(0, 0, 0, 1), int);
  EXPECT_EQ(Heard, "Illegal function call");
  EXPECT_TRUE(RunCommand("LIST help.txt"));
  EXPECT_EQ(Heard, "LIST help.txt");
}

}  // namespace
