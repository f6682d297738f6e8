// The pointer, live mode and the backdrop as the user sees them: presses, drags and the wheel through the
// scripted driver, compared with the keys that do the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/replay_session.h"

namespace {

// The start-up drawing area: the world window 0..1.333333 x 0..1 over columns 0..639 and rows 16..199.
constexpr double PixelsPerX = 639 / 1.333333;
constexpr double PixelsPerY = 183;

std::string At(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f,%.2f", x * PixelsPerX, 16 + (1 - y) * PixelsPerY);
  return text;
}

std::string Press(double x, double y, const std::string& prefix = "") { return "<" + prefix + "Press " + At(x, y) + ">"; }
std::string Move(double x, double y, const std::string& prefix = "") { return "<" + prefix + "Move " + At(x, y) + ">"; }
std::string Release(double x, double y, const std::string& prefix = "") {
  return "<" + prefix + "Release " + At(x, y) + ">";
}
// A drag from one world point to another in three moves.
std::string Drag(double x1, double y1, double x2, double y2, const std::string& prefix = "") {
  std::string script = Press(x1, y1, prefix);
  for (int i = 1; i <= 3; ++i) script += Move(x1 + (x2 - x1) * i / 3, y1 + (y2 - y1) * i / 3, prefix);
  return script + Release(x2, y2, prefix);
}

struct Session {
  std::string Row2, Saved;
  std::vector<std::uint8_t> Drawing;
};

Session SessionOf(const std::string& script, const std::string& options = "") {
  ReplayResult run = RunReplay(script + "pstate<Enter>", {}, "", options);
  return {run.Row2, run.File("state"), DrawingArea(run)};
}

TEST(Pointer, APressPicksTheCurrentBoxFirstThenTheHighestNumbered) {
  // Boxes 1 and 2 at x 0..1 and 0.25..1.25, box 3 at 0.5..1.5; box 1 current after "--".
  const std::string threeBoxes = "<Ins><Right><Ins><Right><Right>--";
  struct PressCase {
    const char* label;
    std::string script;
    const char* box;  // current afterwards
  };
  const PressCase cases[] = {
      {"inside the current box, where all three overlap", threeBoxes + Press(0.7, 0.5) + Release(0.7, 0.5), " 1"},
      {"outside the current box, where 2 and 3 overlap", threeBoxes + Press(1.1, 0.5) + Release(1.1, 0.5), " 3"},
      {"inside box 2 alone of the others", "<Ins><Right>-<Ins><Right><Right><Right><Right>-" + Press(1.1, 0.5) +
                                               Release(1.1, 0.5), " 2"},
      {"on the outline of box 2", "<Ins><Right>-" + Press(1.25, 0.3) + Release(1.25, 0.3), " 2"},
      {"empty ground", "<Ins><Right>-" + Press(1.31, 0.5) + Release(1.31, 0.5), " 1"},
  };
  for (const PressCase& c : cases) {
    Session after = SessionOf(c.script);
    EXPECT_EQ(after.Row2.substr(0, 6), std::string("Box ") + c.box) << c.label;
  }
  // A press that only picks a box changes no corner.
  EXPECT_EQ(SessionOf(threeBoxes + Press(1.1, 0.5) + Release(1.1, 0.5)).Saved, SessionOf(threeBoxes).Saved);
}

TEST(Pointer, AMalformedPointerTokenIsAnUnreadableScript) {
  for (const char* token : {"<Press 1>", "<Press 1,>", "<Press ,2>", "<Press a,2>", "<Move 1,2,3>", "<Press 1, 2>",
                            "<Wheel 0>", "<Wheel 101>", "<Wheel>", "<Wheel 1.5>", "<X-Press 1,2>", "<Press inf,2>",
                            "<Press nan,2>", "<Drag 1,2>"})
    EXPECT_EQ(RunReplay(token).ExitStatus, 64) << token;
  for (const char* token : {"<Press -3.5,200.25>", "<S-C-RPress 0,0>", "<C-S-Release 639,199>", "<Wheel -100>"})
    EXPECT_EQ(RunReplay(token).ExitStatus, 2) << token;
}

TEST(Pointer, ADragMovesTheBoxByTheWorldDistanceDragged) {
  std::vector<double> moved = SavedMaps(SessionOf(Drag(0.5, 0.5, 0.63, 0.41)).Saved);
  ASSERT_EQ(moved.size(), 7u);
  EXPECT_EQ(moved[0], 1);
  EXPECT_EQ(moved[3], 1);
  EXPECT_NEAR(moved[4], 0.13, 1 / PixelsPerX);
  EXPECT_NEAR(moved[5], -0.09, 1 / PixelsPerY);
}

TEST(Pointer, DragsDoWhatTheKeysDo) {
  struct SameCase {
    const char* label;
    std::string pointer, keys;
  };
  const SameCase cases[] = {
      {"Shift: whole drag steps", Drag(0.5, 0.5, 0.8, 0.05, "S-"), "<Right><Down><Down>"},
      {"Shift on a halved step", "d" + Drag(0.5, 0.5, 0.14, 0.5, "S-"), "d<Left><Left><Left>"},
      {"corner 4 alone, corner 2 following", Drag(0, 0, 0.24, 0.01, "S-"), "d<End><End><Right><PgUp><PgUp><Left>mi"},
      {"an edge: its two corners", Drag(1, 0.5, 1.26, 0.48, "S-"), "<PgUp><PgDn><Right>m"},
      {"an edge of a moved box", "<Up>" + Drag(0.5, 0.25, 0.45, 0.49, "S-"), "<Up><PgDn><End><Up>m"},
      {"a right-button turn by a whole step", Drag(0.75, 0.5, 0.52, 0.8, "S-").replace(1, 7, "S-RPress"), "l"},
      {"a Ctrl turn by a whole step", Drag(0.75, 0.5, 0.5, 0.2, "S-C-"), "r"},
      {"a turn about the first selected corner", "<Home>x" + Drag(0.5, 0.5, 0.2, 1.5, "S-C-"), "<Home>xl"},
      {"the wheel, two notches", "<Wheel 2>", "ll"},
      {"the wheel back", "<Wheel -1>", "r"},
  };
  for (const SameCase& c : cases) {
    Session pointer = SessionOf(c.pointer), keys = SessionOf(c.keys);
    EXPECT_EQ(pointer.Saved, keys.Saved) << c.label;
    EXPECT_TRUE(pointer.Drawing == keys.Drawing) << c.label << ": the drawing differs";
    EXPECT_EQ(pointer.Row2, keys.Row2) << c.label;
  }
}

TEST(Pointer, ACornerDragLeavesDrawnWhatASaveAndLoadDraw) {
  struct CornerCase {
    const char* label;
    std::string drag;
  };
  const CornerCase cases[] = {
      {"corner 3, then corner 1", Drag(1, 0, 1.2, 0.1) + Drag(0, 1, 0.1, 0.9)},
      {"corner 4", Drag(0, 0, 0.2, 0.15)},
      {"corner 2", Drag(1, 1, 1.25, 0.8)},
      {"corner 2 of a turned box", "l<Home><Home><Right>m" + Drag(0, 1, 0.2, 0.8)},
      {"corner 2 of a box whose sides lie on one line", "<Home><PgUp><Down><Down><Down><Down>m" + Drag(1, 0, 1.1, 0.3)},
      {"corner 2 of a box the keys bent", "<Home><Home><Right>m" + Drag(1, 1, 1.2, 0.8)},
  };
  for (const CornerCase& c : cases) {
    ReplayResult drawn = RunReplay(c.drag + "pa.box<Enter>");
    ReplayResult loaded = RunReplay(c.drag + "pa.box<Enter>ga.box<Enter>");
    EXPECT_TRUE(DrawingArea(drawn) == DrawingArea(loaded)) << c.label;
  }
}

TEST(Pointer, ACornerDragGivesTheMapOfTheCornersItKeeps) {
  struct MapCase {
    const char* label;
    std::string drag;
    double map[6];  // a, b, c, d, e, f as saved
  };
  const MapCase cases[] = {
      // Corners 1 and 4 stay; corner 3 goes to (1.2, 0.1).
      {"corner 3", Drag(1, 0, 1.2, 0.1), {1.2, 0, 0.1, 1, 0, 0}},
      // Corner 4 to (0.2, 0.1): both sides now start there.
      {"corner 4", Drag(0, 0, 0.2, 0.1), {0.8, -0.2, -0.1, 0.9, 0.2, 0.1}},
      // The square stretched by corner 2 to (1.25, 0.8): a rectangle on corner 4.
      {"corner 2", Drag(1, 1, 1.25, 0.8), {1.25, 0, 0, 0.8, 0, 0}},
  };
  for (const MapCase& c : cases) {
    std::vector<double> saved = SavedMaps(SessionOf(c.drag).Saved);
    ASSERT_EQ(saved.size(), 7u) << c.label;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(saved[i], c.map[i], 0.006) << c.label << " coefficient " << i;
  }
}

TEST(Pointer, KeysAmongPointerActionsKeepTheirPlace) {
  struct MixedCase {
    const char* label;
    std::string mixed, alone;  // with keys among the pointer's actions, and without the keys that do nothing
  };
  const MixedCase cases[] = {
      {"keys during a drag are dropped",
       "<Ins><Right>" + Press(0.5, 0.5) + "+" + Move(0.6, 0.4) + "<Ins>x<C-z>" + Move(0.7, 0.3) + "l" +
           Release(0.7, 0.3),
       "<Ins><Right>" + Press(0.5, 0.5) + Move(0.6, 0.4) + Move(0.7, 0.3) + Release(0.7, 0.3)},
      {"moves and releases at the prompt do nothing", "<Ins>" + Move(0.2, 0.2) + "<Right>" + Release(0.3, 0.3) + "i",
       "<Ins><Right>i"},
  };
  for (const MixedCase& c : cases) {
    Session mixed = SessionOf(c.mixed), alone = SessionOf(c.alone);
    EXPECT_EQ(mixed.Saved, alone.Saved) << c.label;
    EXPECT_TRUE(mixed.Drawing == alone.Drawing) << c.label << ": the drawing differs";
    EXPECT_EQ(mixed.Row2, alone.Row2) << c.label;
  }
  // A key after the release is a command again: Ins adds a box.
  EXPECT_EQ(SavedMaps(SessionOf(Drag(0.5, 0.5, 0.7, 0.3) + "<Ins>").Saved).size(), 14u);
  EXPECT_EQ(SavedMaps(SessionOf(Press(0.5, 0.5) + "<Ins>" + Release(0.5, 0.5)).Saved).size(), 7u);
}

TEST(Pointer, ATurnFollowsThePointersAngle) {
  // From straight right of the centre to 30 degrees above: the box turns 30 degrees to the left.
  double angle = 30 * 3.14159265358979 / 180;
  std::vector<double> turned =
      SavedMaps(SessionOf("<RPress " + At(0.9, 0.5) + "><Move " + At(0.5 + 0.4 * std::cos(angle), 0.5 + 0.4 * std::sin(angle)) +
                       "><Release " + At(0.5 + 0.4 * std::cos(angle), 0.5 + 0.4 * std::sin(angle)) + ">")
                       .Saved);
  ASSERT_EQ(turned.size(), 7u);
  EXPECT_NEAR(turned[0], std::cos(angle), 0.01);
  EXPECT_NEAR(turned[2], std::sin(angle), 0.01);
}

TEST(Pointer, OneDragIsOneUndoStep) {
  std::string drag = Drag(0.5, 0.5, 0.7, 0.3) + Drag(0.7, 0.3, 0.6, 0.4);
  EXPECT_EQ(SessionOf(drag + "<C-z><C-z>").Saved, SessionOf("").Saved);
  EXPECT_EQ(SessionOf(drag + "<C-z>").Saved, SessionOf(Drag(0.5, 0.5, 0.7, 0.3)).Saved);
  EXPECT_EQ(SessionOf(drag + "<C-z><C-y>").Saved, SessionOf(drag).Saved);
  // The drag counts as a change: quitting asks first.
  ReplayResult quit = RunReplay(Drag(0.5, 0.5, 0.7, 0.3) + "q");
  EXPECT_EQ(Trimmed(quit.Row1), "Are you sure?");
}

TEST(Pointer, IsIgnoredWhileALineIsTypedOrADialogWaits) {
  std::string pointer = Drag(0.5, 0.5, 0.7, 0.3) + "<Wheel 1><RPress " + At(0.9, 0.5) + "><Release " + At(0.5, 0.9) + ">";
  struct IgnoredCase {
    const char* label;
    std::string before, after;  // the keys around the pointer's events
  };
  const IgnoredCase cases[] = {
      {"the edit dialog", "e", "r30<Enter>"},
      {"a second corner", "<Home>", "<End><Right>"},
      {"Are you sure?", "<Right>x", "y<Enter>"},
      {"the alignment dialog", "<Ins><Right>a", "-<PgDn><Enter>"},
  };
  for (const IgnoredCase& c : cases) {
    Session with = SessionOf(c.before + pointer + c.after), without = SessionOf(c.before + c.after);
    EXPECT_EQ(with.Saved, without.Saved) << c.label;
    EXPECT_TRUE(with.Drawing == without.Drawing) << c.label;
  }
  // While a file name is typed: the name is the one typed.
  ReplayResult saved = RunReplay("pnam" + pointer + "e<Enter>");
  EXPECT_NE(saved.File("name"), "");
}

TEST(Pointer, APressStopsAPlotAndDoesNothingElse) {
  // Box 2 is current; the press lands in box 1 alone.
  std::string setup = "<Ins><Right><Right><Right>";
  ReplayResult pressed = RunReplay(setup + "f<wait 2000>" + Press(0.1, 0.5) + Release(0.1, 0.5));
  ReplayResult keyed = RunReplay(setup + "f<wait 2000><Esc>");
  EXPECT_TRUE(pressed.Pixels == keyed.Pixels);
  EXPECT_EQ(pressed.Row2, keyed.Row2);
  // Moves and the wheel do not stop it: each takes a poll as an empty one does.
  ReplayResult moved = RunReplay(setup + "f<wait 1000>" + Move(0.1, 0.5) + "<Wheel 1><wait 998><Esc>");
  EXPECT_TRUE(moved.Pixels == keyed.Pixels);
}

// Changes worth seeing live: boxes over one another, a plot, undo, a drag, a load.
std::vector<std::string> LiveScripts() {
  return {"<Ins><Right><Right><Ins><Up>+<Left>",
          "<Ins><Right>f<wait 3000><Esc>",
          "<Ins><Right><Right><C-z>",
          "<Ins><Right>" + Drag(0.5, 0.5, 0.3, 0.6) + Drag(0.8, 0.5, 0.9, 0.2),
          "<Ins>l<Wheel 1>o0.5,0.5<Enter><wait 500><Esc>",
          "<Home><End><Right>pa.box<Enter>xy<Enter>ga.box<Enter>"};
}

// Row 2 in live mode: the status line, or why the live layer shows nothing.
std::string LiveRow2(const ReplayResult& keys, int box) {
  return box == 0 ? keys.Row2 : Row("Live: box " + std::to_string(box) + " is not a contraction");
}

TEST(LiveMode, TheScreenIsWhatTheSameKeysAndBLeave) {
  // The boxes that are unit squares or larger are not contractions: row 2 names the first.
  const int notContracting[] = {1, 1, 1, 1, 1, 1};
  int index = 0;
  for (const std::string& script : LiveScripts()) {
    ReplayResult live = RunReplay("<F2>" + script), keys = RunReplay(script + "b");
    EXPECT_TRUE(DrawingArea(live) == DrawingArea(keys)) << script;
    EXPECT_EQ(live.Row1, keys.Row1) << script;
    EXPECT_EQ(live.Row2, LiveRow2(keys, notContracting[index++])) << script;
  }
}

TEST(LiveMode, RowTwoNamesTheFirstBoxThatIsNotAContraction) {
  struct ContractionCase {
    std::string script;  // after F2
    int box;             // the box named, 0 for the status line
  };
  const ContractionCase cases[] = {
      {"", 1},
      {"[", 0},
      {"[<Ins>", 2},
      {"[<Ins>[", 0},
      {"[]]", 1},                                       // grown past the unit square
      {"[<Ins>[-]]", 1},                                // box 1 grown, box 2 current
      {"[" + Drag(0.95, 0.95, 1.3, 0.9), 1},            // stretched by corner 2 beyond 1 along x
      {"[" + Drag(0.95, 0.95, 1.3, 0.9) + Drag(1.3, 0.9, 0.9, 0.9), 0},
  };
  for (const ContractionCase& c : cases) {
    ReplayResult live = RunReplay("<F2>" + c.script), keys = RunReplay(c.script);
    EXPECT_EQ(live.Row2, LiveRow2(keys, c.box)) << c.script;
  }
  // Live mode off again: the status line.
  EXPECT_EQ(RunReplay("<F2><F2>").Row2, RunReplay("").Row2);
  // A message of a command keeps its row.
  EXPECT_EQ(Trimmed(RunReplay("<F2><Del>").Row2), "Can't delete the last box.");
}

TEST(LiveMode, SwitchedOffLeavesEveryScreenAsItWas) {
  for (const std::string& script : LiveScripts()) {
    ReplayResult toggled = RunReplay("<F2><F2>" + script), plain = RunReplay(script);
    EXPECT_TRUE(toggled.Pixels == plain.Pixels) << script;
    EXPECT_EQ(toggled.Row1, plain.Row1) << script;
    EXPECT_EQ(toggled.Row2, plain.Row2) << script;
  }
}

// The pixel of a world point as "At" writes it, as numbers.
std::string Pixel(double column, double row) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f,%.2f", column, row);
  return text;
}

TEST(Zoom, CtrlWheelZoomsAboutThePointerAndZGoesBack) {
  const std::string start = "<Ins>[<Right>";  // two boxes, the current one shrunk and moved
  // "z" draws the boxes on a cleared area, as "b" does.
  ReplayResult plain = RunReplay(start + "b");
  struct ZoomCase {
    std::string zoom;
  };
  const ZoomCase cases[] = {
      {"<Move " + At(0.5, 0.5) + "><C-Wheel 4>"},
      {"<Press " + At(1.2, 0.3) + "><Release " + At(1.2, 0.3) + "><C-Wheel 3><C-Wheel -1>"},
      {"<Move " + At(0.1, 0.9) + "><C-Wheel -6>"},
      {"<MPress " + At(0.5, 0.5) + "><Move " + At(0.7, 0.4) + "><Release " + At(0.9, 0.3) + ">"},
      {"<Move " + At(0.5, 0.5) + "><C-Wheel 4><MPress " + At(0.5, 0.5) + "><Release " + At(0.2, 0.6) + ">"},
  };
  for (const ZoomCase& c : cases) {
    ReplayResult zoomed = RunReplay(start + c.zoom), back = RunReplay(start + c.zoom + "z");
    EXPECT_FALSE(DrawingArea(zoomed) == DrawingArea(plain)) << c.zoom << ": nothing zoomed";
    EXPECT_TRUE(DrawingArea(back) == DrawingArea(plain)) << c.zoom;
    EXPECT_EQ(back.Row2, plain.Row2) << c.zoom;
    // The view changes no map and is no undo step.
    EXPECT_EQ(RunReplay(start + c.zoom + "pa<Enter>").File("a"), RunReplay(start + "pa<Enter>").File("a")) << c.zoom;
    EXPECT_EQ(Trimmed(RunReplay("<Right>" + c.zoom + "<C-z>z").Row2), Trimmed(RunReplay("").Row2)) << c.zoom;
  }
  // From the wide view "z" goes back to the wide view, and then to the normal one as ever.
  const std::string wide = "z<Move " + Pixel(320, 100) + "><C-Wheel 2>";
  EXPECT_TRUE(DrawingArea(RunReplay(start + wide + "z")) == DrawingArea(RunReplay(start + "z")));
  EXPECT_TRUE(DrawingArea(RunReplay(start + wide + "zz")) == DrawingArea(RunReplay(start + "zz")));
}

TEST(Zoom, ThePointsUnderThePointerStayThereAndADragMovesHalfAsFarAtZoomTwo) {
  // Corner 3 of the unit square lies under the pointer: zoomed about it, it keeps its pixel, and the box's
  // bottom edge runs from it twice as far to the left.
  ReplayResult zoomed = RunReplay("<Move " + At(1, 0) + "><C-Wheel 4>");
  int corner3 = static_cast<int>(std::lround(PixelsPerX));
  EXPECT_TRUE(zoomed.Lit(corner3, 199));
  EXPECT_TRUE(zoomed.Lit(corner3, 199 - 50));
  EXPECT_FALSE(zoomed.Lit(corner3 + 2, 199));
  // The same pixels dragged at zoom 1 and zoom 2 (about the box's middle, so the press is inside it).
  const std::string drag = "<Press 240,108><Move 260,118><Move 300,130><Release 300,130>";
  std::vector<double> one = SavedMaps(SessionOf(drag).Saved);
  std::vector<double> two = SavedMaps(SessionOf("<Move 240,108><C-Wheel 4>" + drag).Saved);
  ASSERT_EQ(one.size(), 7u);
  ASSERT_EQ(two.size(), 7u);
  EXPECT_NEAR(one[4], 60 / PixelsPerX, 1e-4);
  EXPECT_NEAR(one[5], -22 / PixelsPerY, 1e-4);
  EXPECT_NEAR(two[4], one[4] / 2, 1e-4);
  EXPECT_NEAR(two[5], one[5] / 2, 1e-4);
}

TEST(Zoom, PlotsAndLiveModeFollowTheZoomedWindow) {
  // The attractor of a shrunk box is a point at its fixed point, (0.5, 0.5): zoomed about another point
  // it moves on the screen as the boxes do.
  const std::string zoom = "<Move " + At(0.3, 0.3) + "><C-Wheel 4>";
  for (const std::string& plot : {std::string("[f<wait 2000><Esc>"), std::string("[<C-f><wait 2000><Esc>")}) {
    ReplayResult zoomed = RunReplay(zoom + plot);
    double column = (0.3 + (0.5 - 0.3) * 2) * PixelsPerX, row = 16 + (1 - (0.3 + (0.5 - 0.3) * 2)) * PixelsPerY;
    bool lit = false;
    for (int dc = -1; dc <= 1; ++dc)
      for (int dr = -1; dr <= 1; ++dr) lit = lit || zoomed.Lit(static_cast<int>(std::lround(column)) + dc, static_cast<int>(std::lround(row)) + dr);
    EXPECT_TRUE(lit) << plot;
  }
  // Live mode: the same screen as the keys and "b".
  ReplayResult live = RunReplay("<F2>" + zoom + "<Right>"), keys = RunReplay(zoom + "<Right>b");
  EXPECT_TRUE(DrawingArea(live) == DrawingArea(keys));
}

}  // namespace
