// Boxes on the screen and the commands that create, select, move and turn them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "boxes/box_table.h"
#include "screen/screen.h"
#include "shell/editor_state.h"
#include "tests/replay_session.h"

namespace {

// The editor as it stands after start-up, in this process.
void FreshEditor() {
  Screen = DisplayState{};
  EditorState = EditorStateRecord{};
  StartUp();
}

// The picture a list of world-coordinate lines makes on a cleared start-up screen.
struct WorldLine {
  float x1, y1, x2, y2;
  std::uint16_t style;
};

std::vector<std::uint8_t> Picture(const std::vector<WorldLine>& lines) {
  Screen = DisplayState{};
  ScreenMode(GraphicsMode);
  SetGraphicsViewport(0, 16, 639, 199);
  SetWorldWindow(0, 0, 1.333333f, 1);
  for (const WorldLine& line : lines) DrawLine(line.x1, line.y1, line.x2, line.y2, Foreground, line.style);
  std::vector<std::uint8_t> pixels(Screen.Pixels + 2 * 8 * FramebufferStride, std::end(Screen.Pixels));
  return pixels;
}

// Sides 1-2, 2-3, 3-4, 4-1 and the home mark of a box given by its corners 1 to 4.
void AddBox(std::vector<WorldLine>& lines, const float (&x)[5], const float (&y)[5], float homeDX, float homeDY,
            std::uint16_t style) {
  for (int corner = 1; corner <= 4; ++corner) {
    int next = corner % 4 + 1;
    lines.push_back({x[corner], y[corner], x[next], y[next], style});
  }
  lines.push_back({x[1], y[1], x[1] + homeDX, y[1] + homeDY, style});
}

void AddMark(std::vector<WorldLine>& lines, float x, float y, float h) {
  lines.push_back({x + h, y + h, x + h, y - h, SolidStyle});
  lines.push_back({x + h, y - h, x - h, y - h, SolidStyle});
  lines.push_back({x - h, y - h, x - h, y + h, SolidStyle});
  lines.push_back({x - h, y + h, x + h, y + h, SolidStyle});
}

constexpr float HomeStep = 0.0141421f;
const float UnitX[5] = {0, 0, 1, 1, 0};
const float UnitY[5] = {0, 1, 1, 0, 0};

// The pixel of a world point in the start-up window.
int Column(float x) { return static_cast<int>(std::nearbyint(x * (639.0 / static_cast<double>(1.333333f)))); }
int PixelRow(float y) { return 16 + static_cast<int>(std::nearbyint((1.0 - y) * 183.0)); }

TEST(BoxDrawing, StartUpShowsTheUnitSquareWithItsHomeMark) {
  ReplayResult run = RunReplay("");
  for (int column : {0, 100, 479}) {
    EXPECT_TRUE(run.Lit(column, 16));
    EXPECT_TRUE(run.Lit(column, 199));
  }
  for (int row : {16, 100, 199}) {
    EXPECT_TRUE(run.Lit(0, row));
    EXPECT_TRUE(run.Lit(479, row));
  }
  EXPECT_FALSE(run.Lit(480, 100));
  // The home mark runs from (0, 16) to (7, 19).
  for (auto [column, row] : {std::pair{1, 17}, {2, 17}, {3, 18}, {4, 18}, {5, 18}, {6, 19}, {7, 19}})
    EXPECT_TRUE(run.Lit(column, row)) << column << "," << row;
  int textPixels = 0;
  for (int i = 0; i < 16 * FramebufferStride; ++i) textPixels += __builtin_popcount(run.Pixels[i]);
  EXPECT_EQ(run.LitCount() - textPixels, 480 + 480 + 184 + 184 - 4 + 7);
}

TEST(BoxDrawing, ATypicalEditShowsDottedAndSolidBoxesWithCornerMarks) {
  ReplayResult run = RunReplay("<Ins><Home><End><Right><Right><Right>b");
  std::vector<WorldLine> lines;
  AddBox(lines, UnitX, UnitY, HomeStep, -HomeStep, DottedStyle);
  const float movedX[5] = {0, 0.75f, 1, 1, 0.75f};
  AddBox(lines, movedX, UnitY, HomeStep, -HomeStep, SolidStyle);
  AddMark(lines, 0.75f, 1, MarkHalfSize1);
  AddMark(lines, 0.75f, 0, MarkHalfSize2);
  EXPECT_TRUE(DrawingArea(run) == Picture(lines));
  EXPECT_EQ(run.Row2, StatusRow(" 2", "0.250", " 90", " 0.750", " 1.000"));
}

TEST(BoxDrawing, ErasingLeavesGapsUntilARedraw) {
  // Moving the copy off the dotted source cuts the source's dots; Ctrl-B and "b" bring them back.
  ReplayResult cut = RunReplay("c<Right>");
  ReplayResult ctrlB = RunReplay("c<Right><C-b>");
  ReplayResult b = RunReplay("c<Right>b");
  std::vector<WorldLine> lines;
  AddBox(lines, UnitX, UnitY, HomeStep, -HomeStep, DottedStyle);
  const float movedX[5] = {0, 0.25f, 1.25f, 1.25f, 0.25f};
  AddBox(lines, movedX, UnitY, HomeStep, -HomeStep, SolidStyle);
  std::vector<std::uint8_t> whole = Picture(lines);
  EXPECT_FALSE(DrawingArea(cut) == whole);
  EXPECT_TRUE(DrawingArea(ctrlB) == whole);
  EXPECT_TRUE(DrawingArea(b) == whole);
}

TEST(BoxDrawing, ZoomTwiceRestoresTheWindow) {
  ReplayResult start = RunReplay("");
  ReplayResult wide = RunReplay("z");
  ReplayResult back = RunReplay("zz");
  EXPECT_TRUE(wide.Lit(256, 108));  // world (0, 0) in the wide window
  EXPECT_FALSE(wide.Lit(0, 199));
  EXPECT_EQ(back.Pixels, start.Pixels);
}

struct CommandCase {
  const char* script;
  std::string row2;
};

TEST(BoxCommands, CreatingAndDeletingShowTheirLimits) {
  std::string twenty;
  for (int i = 0; i < 19; ++i) twenty += "<Ins>";
  EXPECT_EQ(Trimmed(RunReplay("<Del>").Row2), "Can't delete the last box.");
  EXPECT_EQ(Trimmed(RunReplay(twenty).Row2), Trimmed(StatusRow("20", "0.250", " 90", " 0.000", " 1.000")));
  EXPECT_EQ(Trimmed(RunReplay(twenty + "<Ins>").Row2), "Can't define any more boxes.");
  EXPECT_EQ(Trimmed(RunReplay(twenty + "c").Row2), "Can't define any more boxes.");
  // A refusal changes nothing: quitting a fresh drawing after Del still asks nothing.
  EXPECT_EQ(RunReplay("<Del>q").ExitStatus, 0);
}

TEST(BoxCommands, MirrorCopiesCarryTheMirroredMapAndBecomeCurrent) {
  struct MirrorCase {
    const char* setup;  // a box with a map of all six numbers
    const char* key;
    int source;         // the box copied
    double sign[6];     // a, b, c, d, e, f of the copy: this times the source's ...
    double offset[6];   // ... plus this
  };
  const MirrorCase cases[] = {
      // Across x = 0.5: x' = 1 - x after the map.
      {"<Right><Up>[er30<Enter>", "<F5>", 1, {-1, -1, 1, 1, -1, 1}, {0, 0, 0, 0, 1, 0}},
      // Across y = 0.5: y' = 1 - y after the map.
      {"<Right><Up>[er30<Enter>", "<S-F5>", 1, {1, 1, -1, -1, 1, -1}, {0, 0, 0, 0, 0, 1}},
      {"<Ins><Left>[[<PgUp><PgDn><Right>m+", "<F5>", 1, {-1, -1, 1, 1, -1, 1}, {0, 0, 0, 0, 1, 0}},
  };
  for (const MirrorCase& c : cases) {
    const std::string script = std::string(c.setup) + c.key;
    ReplayResult run = RunReplay(script + "pstate<Enter>");
    std::vector<double> maps = SavedMaps(run.File("state"));
    ASSERT_EQ(maps.size() % 7, 0u) << script;
    ASSERT_GE(maps.size(), 14u) << script << ": no copy";
    std::size_t copy = maps.size() - 7, source = 7 * (c.source - 1);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(maps[copy + i], c.sign[i] * maps[source + i] + c.offset[i], 2e-5) << script << " coefficient " << i;
    EXPECT_EQ(run.Row2.substr(0, 6), "Box  " + std::to_string(maps.size() / 7)) << script;
  }
  // One step: undone, the drawing is as before.
  for (const char* key : {"<F5>", "<S-F5>"}) {
    ReplayResult before = RunReplay("<Right>[pstate<Enter>");
    ReplayResult undone = RunReplay(std::string("<Right>[") + key + "<C-z>pstate<Enter>");
    EXPECT_EQ(undone.File("state"), before.File("state")) << key;
    EXPECT_TRUE(DrawingArea(undone) == DrawingArea(before)) << key;
  }
}

TEST(BoxCommands, DeleteRenumbersAndPicksTheBoxBefore) {
  // Three boxes told apart by corner 1's x: 0, 0.25 and 0.5.
  const std::string three = "<Ins><Right><Ins><Right><Right>";
  const CommandCase cases[] = {
      {"+", StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000")},
      {"-<Del>", StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000")},   // box 2 deleted: box 1 current
      {"<Del>", StatusRow(" 2", "0.250", " 90", " 0.250", " 1.000")},    // box 3 deleted: box 2 current
      {"+<Del>", StatusRow(" 1", "0.250", " 90", " 0.250", " 1.000")},   // box 1 deleted: old box 2 is 1
      {"+<Del>+", StatusRow(" 2", "0.250", " 90", " 0.500", " 1.000")},  // and old box 3 is 2
  };
  for (const CommandCase& c : cases) EXPECT_EQ(RunReplay(three + c.script).Row2, c.row2) << c.script;
}

TEST(BoxCommands, TheSelectionFollowsCopyAndDeleteAndIsClearedByInsertAndNewDrawing) {
  // With the bottom edge (corners 3 and 4) selected, Up leaves corner 1 where it is; with no selection
  // it moves the whole box, corner 1 included, as the status line shows.
  const CommandCase cases[] = {
      {"<PgDn><End>c<Up>", StatusRow(" 2", "0.250", " 90", " 0.000", " 1.000")},
      {"<Ins><PgDn><End><Del><Up>", StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000")},
      {"<PgDn><End><Ins><Up>", StatusRow(" 2", "0.250", " 90", " 0.000", " 1.250")},
      {"<PgDn><End>x<Up>", StatusRow(" 1", "0.250", " 90", " 0.000", " 1.250")},
      {"<Ins><PgDn><End>xy<Enter><Up>", StatusRow(" 1", "0.250", " 90", " 0.000", " 1.250")},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(RunReplay(c.script).Row2, c.row2) << c.script;
}

TEST(BoxCommands, DraggingMovesTheSelectedCornersOrTheWholeBox) {
  struct DragCase {
    const char* script;
    float x[5], y[5];
  };
  const DragCase cases[] = {
      {"<Home><End><Right>", {0, 0.25f, 1, 1, 0.25f}, {0, 1, 1, 0, 0}},
      {"<PgDn><PgDn><Up>", {0, 0, 1, 1, 0}, {0, 1, 1, 0.5f, 0}},
      {"<Home>x<Down>", {0, 0, 1, 1, 0}, {0, 0.75f, 0.75f, -0.25f, -0.25f}},
      {"<Right>", {0, 0.25f, 1.25f, 1.25f, 0.25f}, {0, 1, 1, 0, 0}},
  };
  for (const DragCase& c : cases) {
    ReplayResult run = RunReplay(std::string(c.script) + "b");
    for (int corner = 1; corner <= 4; ++corner) {
      if (PixelRow(c.y[corner]) > 199) continue;  // below the viewport
      EXPECT_TRUE(run.Lit(Column(c.x[corner]), PixelRow(c.y[corner]))) << c.script << " corner " << corner;
    }
  }
}

TEST(BoxCommands, StepsDoubleToTheirLimitsAndHalveWithout) {
  const CommandCase cases[] = {
      {"i", StatusRow(" 1", "0.500", "180", " 0.000", " 1.000")},
      {"ii", "Can't increase step size." + std::string(55, ' ')},
      {"ddddddd", StatusRow(" 1", "0.002", "  0", " 0.000", " 1.000")},
      {"dddi", StatusRow(" 1", "0.063", " 22", " 0.000", " 1.000")},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(RunReplay(c.script).Row2, c.row2) << c.script;
}

TEST(Rotation, TurnsAboutTheCentreOrTheFirstSelectedCorner) {
  struct RotationCase {
    int pivot;
    float x[5], y[5];
  };
  const RotationCase cases[] = {
      {0, {0, 0, 0, 1, 1}, {0, 0, 1, 1, 0}},
      {LL, {0, -1, -1, 0, 0}, {0, 0, 1, 1, 0}},
  };
  for (const RotationCase& c : cases) {
    FreshEditor();
    EditorState.SelectedCorner1 = c.pivot;
    RotateLeft();
    for (int corner = 1; corner <= 4; ++corner) {
      EXPECT_NEAR(BoxTable.CornerX[1][corner], c.x[corner], 1e-6) << c.pivot << " " << corner;
      EXPECT_NEAR(BoxTable.CornerY[1][corner], c.y[corner], 1e-6) << c.pivot << " " << corner;
    }
    if (c.pivot == LL) {
      EXPECT_EQ(BoxTable.CornerX[1][LL], 0.0f);
      EXPECT_EQ(BoxTable.CornerY[1][LL], 0.0f);
    } else {
      EXPECT_NEAR(BoxTable.HomeMarkDX[1], 0.0141421, 1e-7);
      EXPECT_NEAR(BoxTable.HomeMarkDY[1], 0.0141421, 1e-7);
    }
    EXPECT_TRUE(EditorState.Modified);
  }
}

TEST(Rotation, StepsAreRoundedDownAndNegatedForTheRightTurn) {
  FreshEditor();
  EditorState.RotateStep = 22.5f;
  RotateLeft();
  EXPECT_NEAR(AngleOf(BoxTable.CornerX[1][UR] - BoxTable.CornerX[1][UL], BoxTable.CornerY[1][UR] - BoxTable.CornerY[1][UL]),
              DegreesToRadians(22), 1e-6);
  RotateRight();
  EXPECT_NEAR(BoxTable.CornerX[1][UL], 0, 1e-6);
  EXPECT_NEAR(BoxTable.CornerY[1][UL], 1, 1e-6);
  EditorState.RotateStep = -22.5f;
  RotateLeft();
  EXPECT_NEAR(AngleOf(BoxTable.CornerX[1][UR] - BoxTable.CornerX[1][UL], BoxTable.CornerY[1][UR] - BoxTable.CornerY[1][UL]),
              DegreesToRadians(-23), 1e-6);
}

TEST(Rotation, AngleOfCoversAllNineSignCases) {
  const struct {
    float dx, dy, angle;
  } cases[] = {
      {0, 0, 0},          {1, 0, 0},           {-1, 0, PI},
      {0, 1, PI / 2},     {0, -1, -PI / 2},    {1, 1, PI / 4},
      {1, -1, -PI / 4},   {-1, 1, 3 * PI / 4}, {-1, -1, 5 * PI / 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(AngleOf(c.dx, c.dy), c.angle, 1e-6) << c.dx << "," << c.dy;
  EXPECT_EQ(DegreesToRadians(180), PI);
}

// Steps and typed numbers as large as a float holds: every command that moves corners would overflow
// here, and is refused with nothing changed: the picture, the saved maps, the modified flag.
TEST(BoxCommands, AMoveBeyondTheNumberRangeIsRefusedAndChangesNothing) {
  const std::string refused = "Can't move: the box would leave the number range.";
  const std::pair<std::string, std::string> cases[] = {
      {"esd-3e38<Enter>i", "<Right>"},  // doubling a negative step reaches minus infinity
      {"esr3e38<Enter>", "l"},
      {"esr3e38<Enter>", "r"},
      {"", "er3e38<Enter>"},
      {"ep3e38,0<Enter>", "ep-3e38,0<Enter>"},
      // Corner 1 at -3e38 and corner 2 at 3e38: the top edge is longer than a float holds.
      {"esd1.5e38<Enter><Home><Home><Left><PgUp><PgUp><Right><Home><PgUp>", "v"},
      {"ep3e38,0<Enter><Ins>ep-3e38,0<Enter>", "a-<Home><Enter>+<Home><Enter>"},
      // Every corner finite, but the top edge at 3e38 and the bottom at -3e38: the map's coefficient is not.
      {"<Home><PgUp>ep3e38,0<Enter><PgDn><End>", "ep-3e38,0<Enter>"},
      // Finite coefficients of 1e20 whose area, 1e40, is not.
      {"<Home><PgUp>ep0,1e20<Enter><PgUp><PgDn>", "ep1e20,0<Enter>"},
  };
  for (const auto& [before, command] : cases) {
    EXPECT_EQ(RunReplay(before + command).Row2, Row(refused)) << command;
    ReplayResult with = RunReplay(before + command + "pf<Enter>");
    ReplayResult without = RunReplay(before + "pf<Enter>");
    EXPECT_TRUE(with.Pixels == without.Pixels) << command;
    EXPECT_EQ(with.File("f"), without.File("f")) << command;
    EXPECT_EQ(RunReplay(before + command + "q").ExitStatus, RunReplay(before + "q").ExitStatus) << command;
  }
}

}  // namespace
