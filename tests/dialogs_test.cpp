// Behaviour of the edit dialog, flip and align, driven through the scripted editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/replay_session.h"

namespace {

const std::string CommandPrompt = "Enter command: ";
const std::string EditPrompt = "Enter (R)otation, (P)osition, or (S)tep size: ";
const std::string FixedPrompt = "Pick the fixed corner then hit return.";
const std::string MovedPrompt = "Pick the corner to be moved. ";
const std::string SelectTwo = "Select two corners before flipping.";
const std::string OnePoint = "Can't flip: the two corners lie on one point.";

std::vector<std::uint8_t> DrawingAfter(const std::string& script) { return DrawingArea(RunReplay(script)); }

struct Point {
  float X = 1e9f, Y = 1e9f;  // far off when row 2 holds no status line
};

// Corner 1 of the current box as the status line shows it.
Point HomeShown(const ReplayResult& result) {
  Point home;
  std::size_t at = result.Row2.find("Home (");
  if (at != std::string::npos) std::sscanf(result.Row2.c_str() + at + 6, "%f ,%f", &home.X, &home.Y);
  return home;
}

const char* const CornerKeys[5] = {"", "<Home>", "<PgUp>", "<PgDn>", "<End>"};

// Keys that move the current box so that the given corner lands on the origin: corner 1 then shows
// corner 1 minus that corner, which reveals where the corner was.
std::string ProbeCorner(int corner) { return std::string("m") + CornerKeys[corner] + "<Esc>ep0,0<Enter>"; }

// "q" ends an unchanged drawing at once and asks first about a changed one.
bool ModifiedAfter(const std::string& script) {
  ReplayResult result = RunReplay(script + "q");
  return result.ExitStatus != 0 && result.Row1 == Row("Are you sure? ");
}

struct HomeCase {
  std::string Script;
  float X, Y;  // corner 1 of the current box afterwards
};

void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.Script; }

void ExpectHome(const HomeCase& c) {
  ReplayResult result = RunReplay(c.Script);
  ASSERT_EQ(result.Row1, Row(CommandPrompt)) << c.Script;
  Point home = HomeShown(result);
  EXPECT_NEAR(home.X, c.X, 0.0006) << c.Script << "\n" << result.Row2;
  EXPECT_NEAR(home.Y, c.Y, 0.0006) << c.Script << "\n" << result.Row2;
}

// ---- Edit dialog: position ----

class EditPosition : public testing::TestWithParam<HomeCase> {};

TEST_P(EditPosition, MovesTheBoxOrTheSelectedEdge) { ExpectHome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Selections, EditPosition,
    testing::Values(
        // Nothing selected: the middle of corners 1 and 3 lands on the point.
        HomeCase{"ep0.5,0.5<Enter>", 0, 1}, HomeCase{"ep1,0<Enter>", 0.5f, 0.5f},
        HomeCase{"ep1,0<Enter>" + ProbeCorner(3), -1, 1},
        // One corner, or one corner twice: that corner lands on the point, the shape stays.
        HomeCase{"<End><Esc>ep2,3<Enter>", 2, 4},
        HomeCase{"<End><Esc>ep2,3<Enter>" + ProbeCorner(2), -1, 0},
        HomeCase{"<PgUp><PgUp>ep0.5,0.25<Enter>", -0.5f, 0.25f},
        // A diagonal in either order: the first selected corner lands on the point, the shape stays.
        HomeCase{"<PgUp><End>ep0.5,0.25<Enter>", -0.5f, 0.25f},
        HomeCase{"<PgUp><End>ep0.5,0.25<Enter>" + ProbeCorner(4), 0, 1},
        HomeCase{"<PgDn><Home>ep1,1<Enter>", 0, 2},
        // An adjacent pair: only that edge travels, by the first corner's offset.
        HomeCase{"<Home><PgUp>ep0,2<Enter>", 0, 2},
        HomeCase{"<Home><PgUp>ep0,2<Enter>" + ProbeCorner(4), 0, 2},
        HomeCase{"<Home><PgUp>ep0,2<Enter>" + ProbeCorner(3), -1, 2},
        HomeCase{"<End><PgDn>ep0.5,0<Enter>", 0, 1},
        HomeCase{"<End><PgDn>ep0.5,0<Enter>" + ProbeCorner(4), -0.5f, 1},
        HomeCase{"<Home><End>ep0.25,1<Enter>", 0.25f, 1},
        HomeCase{"<Home><End>ep0.25,1<Enter>" + ProbeCorner(2), -0.75f, 0},
        // Upper-case choice keys work as well.
        HomeCase{"eP0.5,0.5<Enter>" + ProbeCorner(4), 0, 1}));

TEST(EditPosition, MarksTheDrawingModifiedEvenWhenNothingMoves) {
  EXPECT_FALSE(ModifiedAfter(""));
  EXPECT_TRUE(ModifiedAfter("ep0.5,0.5<Enter>"));
}

TEST(EditPosition, LeavesTheSelectionMarksOnTheMovedCorners) {
  // Corner 4 alone moved to (0.5, 0.5): its mark is drawn there, the old place (0, 0) keeps nothing.
  ReplayResult moved = RunReplay("<End><Esc>ep0.5,0.5<Enter>");
  ReplayResult reference = RunReplay("ep1,1<Enter><End><Esc>");
  EXPECT_EQ(DrawingArea(moved), DrawingArea(reference));
}

// ---- Edit dialog: rotation ----

class EditRotation : public testing::TestWithParam<HomeCase> {};

TEST_P(EditRotation, TurnsTheTopEdgeToTheTypedAngle) { ExpectHome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Angles, EditRotation,
    testing::Values(
        // A quarter turn about (0.5, 0.5); the top edge then runs in +y.
        HomeCase{"er90<Enter>", 0, 0}, HomeCase{"er90<Enter>" + ProbeCorner(2), 0, -1},
        // The same angle again turns no further.
        HomeCase{"er90<Enter>er90<Enter>", 0, 0}, HomeCase{"er90<Enter>er90<Enter>" + ProbeCorner(2), 0, -1},
        HomeCase{"er180<Enter>", 1, 0}, HomeCase{"er 0<Enter>", 0, 1},
        // About the first selected corner.
        HomeCase{"<End><Esc>er90<Enter>", -1, 0},
        // The reply's leading number: sign, exponent E or D, blanks; no number reads as 0.
        HomeCase{"er-0.9e2<Enter>", 1, 1}, HomeCase{"er  9D1<Enter>", 0, 0},
        HomeCase{"er90 degrees<Enter>", 0, 0},
        HomeCase{"erabc<Enter>", 0, 1}, HomeCase{"er<Enter>", 0, 1}, HomeCase{"er0x10<Enter>", 0, 1},
        // Corners 1 and 2 on one point: the present angle is 0, so the box turns by the whole angle.
        HomeCase{"<PgUp><PgDn>ep0,1<Enter>mer90<Enter>", -0.5f, 0.5f}));

TEST(EditRotation, MarksTheDrawingModified) { EXPECT_TRUE(ModifiedAfter("er0<Enter>")); }

// ---- Edit dialog: step sizes ----

struct StepCase {
  std::string Script;
  std::string Pos, Rot;  // the two step fields of the status line
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.Script; }

class EditStepSize : public testing::TestWithParam<StepCase> {};

TEST_P(EditStepSize, StoresTheTypedValueUnchanged) {
  const StepCase& c = GetParam();
  ReplayResult result = RunReplay(c.Script);
  EXPECT_EQ(result.Row1, Row(CommandPrompt));
  EXPECT_EQ(result.Row2, StatusRow(" 1", c.Pos, c.Rot, " 0.000", " 1.000"));
}

INSTANTIATE_TEST_SUITE_P(
    Values, EditStepSize,
    testing::Values(StepCase{"esd0.125<Enter>", "0.125", " 90"}, StepCase{"esD0.75<Enter>", "0.750", " 90"},
                    StepCase{"esd0<Enter>", "0.000", " 90"}, StepCase{"esr7.5<Enter>", "0.250", "  7"},
                    StepCase{"esr-22.5<Enter>", "0.250", "-23"}, StepCase{"esr0<Enter>", "0.250", "  0"},
                    StepCase{"esr720<Enter>", "0.250", "720"},
                    // Kept as typed, not as shown: doubling 7.5 gives 15.
                    StepCase{"esr7.5<Enter>i", "0.500", " 15"},
                    // Any other key at the step prompt ends the dialog without a message.
                    StepCase{"es<Esc>", "0.250", " 90"}, StepCase{"esx", "0.250", " 90"}));

TEST(EditStepSize, ATypedRotateStepDrivesTheRotationKeys) {
  // 7.5 turns by its whole degrees, 7, exactly as a typed rotation of 7 does.
  EXPECT_EQ(DrawingAfter("esr7.5<Enter>l"), DrawingAfter("er7<Enter>"));
}

TEST(EditStepSize, NeitherMarksModifiedNorRedraws) {
  EXPECT_FALSE(ModifiedAfter("esd0.125<Enter>esr45<Enter>"));
  EXPECT_EQ(DrawingAfter("esd0.125<Enter>"), DrawingAfter(""));
}

// ---- Edit dialog: leaving it ----

TEST(EditDialog, EscapeAndStrayKeysChangeNothing) {
  ReplayResult start = RunReplay("");
  for (const std::string script : {"e<Esc>", "es<Esc>", "esq", "esp"}) {
    ReplayResult result = RunReplay(script);
    EXPECT_EQ(result.ExitStatus, 2) << script;  // "q" at the step prompt does not quit
    EXPECT_EQ(result.Row1, Row(CommandPrompt)) << script;
    EXPECT_EQ(result.Row2, start.Row2) << script;
    EXPECT_EQ(DrawingArea(result), DrawingArea(start)) << script;
    EXPECT_FALSE(ModifiedAfter(script)) << script;
  }
}

TEST(EditDialog, AnUnknownChoiceAsksAgainUnderTheMessage) {
  for (const std::string script : {"ex", "e<Enter>", "ex<Up>"}) {
    ReplayResult result = RunReplay(script);
    EXPECT_EQ(result.Row1, Row(EditPrompt)) << script;
    EXPECT_EQ(result.Row2, Row("Unrecognized command.")) << script;
  }
  // The dialog stays open: the next key still chooses ("u" then brings the status line back).
  ExpectHome({"exr90<Enter>u", 0, 0});
}

// ---- Flip ----

class Flip : public testing::TestWithParam<HomeCase> {};

TEST_P(Flip, MirrorsAcrossTheSelectedCorners) { ExpectHome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Axes, Flip,
    testing::Values(
        // Top edge in both orders: corners 4 and 3 go to (0, 2) and (1, 2).
        HomeCase{"<Home><PgUp>v", 0, 1}, HomeCase{"<Home><PgUp>v" + ProbeCorner(4), 0, -1},
        HomeCase{"<PgUp><Home>v" + ProbeCorner(4), 0, -1}, HomeCase{"<Home><PgUp>v" + ProbeCorner(3), -1, -1},
        // Bottom edge: corners 2 and 1 go to (1, -1) and (0, -1).
        HomeCase{"<PgDn><End>v", 0, -1}, HomeCase{"<End><PgDn>v" + ProbeCorner(2), -1, 0},
        // Left and right edges.
        HomeCase{"<End><Home>v" + ProbeCorner(2), 1, 0}, HomeCase{"<Home><End>v" + ProbeCorner(3), 1, 1},
        HomeCase{"<PgDn><PgUp>v", 2, 1}, HomeCase{"<PgUp><PgDn>v" + ProbeCorner(4), 0, 1},
        // Diagonal 1-3 in both orders: corner 2 goes to (0, 0), corner 4 to (1, 1).
        HomeCase{"<Home><PgDn>v" + ProbeCorner(2), 0, 1}, HomeCase{"<PgDn><Home>v" + ProbeCorner(4), -1, 0},
        // Diagonal 2-4 in both orders: corner 3 goes to (0, 1), corner 1 to (1, 0).
        HomeCase{"<PgUp><End>v", 1, 0}, HomeCase{"<End><PgUp>v" + ProbeCorner(3), 1, -1},
        // Twice across one axis restores the box.
        HomeCase{"<Home><PgUp>vv" + ProbeCorner(4), 0, 1},
        HomeCase{"<PgUp><End>vv" + ProbeCorner(3), -1, 1}));

TEST(Flip, TwiceAcrossOneAxisRestoresThePicture) {
  for (const std::string selection : {"<Home><PgUp>", "<PgDn><End>", "<PgUp><End>", "<Home><PgDn>"})
    EXPECT_EQ(DrawingAfter(selection + "vv"), DrawingAfter(selection)) << selection;
}

TEST(Flip, ReversesTheSignOfTheMapsDeterminant) {
  // The saved coefficients of the unit square are 1 0 0 1; a flip turns the determinant to -1.
  const std::pair<std::string, std::string> cases[] = {
      {"<Home><PgDn>", "   0.00000  -1.00000  -1.00000   0.00000   1.00000   1.00000   1.00000"},
      {"<PgUp><End>", "   0.00000   1.00000   1.00000   0.00000   0.00000   0.00000   1.00000"},
      {"<Home><PgUp>", "   1.00000   0.00000   0.00000  -1.00000   0.00000   2.00000   1.00000"},
  };
  for (const auto& [selection, line] : cases) {
    ReplayResult result = RunReplay(selection + "vpflip.ifs<Enter>");
    EXPECT_EQ(result.File("flip.ifs"), " 1 \r\n 0 \r\n" + line + "\r\n") << selection;
  }
}

TEST(Flip, MarksTheDrawingModified) { EXPECT_TRUE(ModifiedAfter("<Home><PgDn>v")); }

TEST(Flip, WithoutTwoCornersShowsTheMessageAndChangesNothing) {
  for (const std::string selection : {"", "<PgDn><PgDn>", "<PgDn><Esc>", "<Home><Esc>"}) {
    ReplayResult flipped = RunReplay(selection + "v");
    EXPECT_EQ(flipped.Row1, Row(CommandPrompt)) << selection;
    EXPECT_EQ(flipped.Row2, Row(SelectTwo)) << selection;
    EXPECT_EQ(DrawingArea(flipped), DrawingAfter(selection)) << selection;
    EXPECT_FALSE(ModifiedAfter(selection + "v")) << selection;
  }
}

TEST(Flip, ASingleCornerRedrawsWithAFreshHomeMark) {
  // The edge move leaves the home mark pointing at where corner 3 was; only a redraw renews it.
  const std::string stale = "<Home><PgUp><Down><Down><PgDn><Esc>";
  ReplayResult flipped = RunReplay(stale + "v");
  EXPECT_EQ(flipped.Row2, Row(SelectTwo));
  EXPECT_NE(DrawingArea(flipped), DrawingAfter(stale));
  EXPECT_EQ(DrawingArea(flipped), DrawingAfter(stale + "er0<Enter>"));
}

TEST(Flip, RefusesAnAxisOfZeroLength) {
  // Corner 2 moved onto corner 1; nothing at all is redrawn, so the stale home mark stays.
  const std::string together = "<PgUp><PgDn>ep0,1<Enter><Home><PgUp>";
  ReplayResult flipped = RunReplay(together + "v");
  EXPECT_EQ(flipped.Row2, Row(OnePoint));
  EXPECT_EQ(DrawingArea(flipped), DrawingAfter(together));
  ExpectHome({together + "v" + ProbeCorner(4), 0, 1});
}

// ---- Align ----

// Box 2 a unit square with corner 4 at (0.5, -0.5); box 2 current.
const std::string SecondBox = "<Ins>ep1,0<Enter>";

class Align : public testing::TestWithParam<HomeCase> {};

TEST_P(Align, CarriesTheMovedCornerOntoTheFixedOne) { ExpectHome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Picks, Align,
    testing::Values(
        // Corner 1 of box 2 onto corner 3 of box 1: box 2 travels by (0.5, -0.5).
        HomeCase{SecondBox + "a-<PgDn><Enter>+<Home><Enter>", 1, 0},
        HomeCase{SecondBox + "a-<PgDn><Enter>+<Home><Enter>" + ProbeCorner(3), -1, 1},
        HomeCase{SecondBox + "a-<PgDn><Enter>+<Home><Enter>-", 0, 1},
        // A change in y alone moves the box, as does a change in x alone.
        HomeCase{"<Ins>ep1.5,0<Enter>a-<PgDn><Enter>+<Home><Enter>", 1, 0},
        HomeCase{"a<PgUp><Enter><PgDn><Enter>", 0, 2}, HomeCase{"a<PgDn><Enter><End><Enter>", 1, 1},
        // Corners already on one point: nothing moves.
        HomeCase{SecondBox + "a<Home><Enter><Home><Enter>", 0.5f, 0.5f},
        // No fixed corner picked: the origin is the fixed point.
        HomeCase{"a<Enter><Home><Enter>", 0, 0}, HomeCase{SecondBox + "a<Enter><Home><Enter>", 0, 0},
        // No moved corner picked: the origin travels to the fixed corner.
        HomeCase{"a<PgUp><Enter><Enter>", 1, 2},
        // The fixed corner is the last one picked; the mark of an earlier pick goes.
        HomeCase{"a<Home><PgUp><Enter><End><Enter>", 1, 2},
        // Stray keys are refused and each stage goes on.
        HomeCase{"ax<PgUp><Enter>x<End><Enter>", 1, 2}));

struct ModeCase {
  std::string Selection;  // corners selected on the current box before "a"
  int Fixed, Moved;       // corners of the single box
  float HomeX, HomeY;     // corner 1 afterwards
  int Probe;              // a corner, and corner 1 minus it afterwards
  float ProbeX, ProbeY;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.Selection << " fixed " << c.Fixed << " moved " << c.Moved;
}

class AlignMode : public testing::TestWithParam<ModeCase> {};

TEST_P(AlignMode, TheSelectionChoosesWhatTravels) {
  const ModeCase& c = GetParam();
  std::string align = c.Selection + "a" + CornerKeys[c.Fixed] + "<Enter>" + CornerKeys[c.Moved] + "<Enter>";
  ExpectHome({align, c.HomeX, c.HomeY});
  ExpectHome({align + ProbeCorner(c.Probe), c.ProbeX, c.ProbeY});
}

INSTANTIATE_TEST_SUITE_P(
    Selections, AlignMode,
    testing::Values(
        // Whole box: nothing, one corner, a diagonal other than 1 then 3.
        ModeCase{"", 2, 4, 1, 2, 4, 0, 1}, ModeCase{"<PgUp><Esc>", 2, 4, 1, 2, 4, 0, 1},
        ModeCase{"<PgDn><Home>", 4, 2, -1, 0, 2, -1, 0}, ModeCase{"<PgUp><End>", 2, 4, 1, 2, 4, 0, 1},
        // Horizontal edge, 1-2 or 3-4 in either order: corner 4 takes corner 3 along.
        ModeCase{"<Home><PgUp>", 2, 4, 0, 1, 4, -1, 0}, ModeCase{"<PgUp><Home>", 2, 4, 0, 1, 3, -2, 0},
        ModeCase{"<End><PgDn>", 3, 1, 1, 0, 2, -1, 0}, ModeCase{"<PgDn><End>", 3, 1, 1, 0, 4, 1, 0},
        // Vertical edge, 1-4 or 2-3 in either order, and 1 then 3: corner 2 takes corner 3 along.
        ModeCase{"<PgUp><PgDn>", 4, 2, 0, 1, 2, 0, 1}, ModeCase{"<PgDn><PgUp>", 4, 2, 0, 1, 3, 0, 2},
        ModeCase{"<Home><End>", 3, 1, 1, 0, 4, 0, 1}, ModeCase{"<End><Home>", 3, 1, 1, 0, 2, 0, -1},
        ModeCase{"<Home><PgDn>", 4, 2, 0, 1, 2, 0, 1}, ModeCase{"<Home><PgDn>", 4, 2, 0, 1, 3, 0, 2}));

// Pixels just right of and below corner 2 of the unit square, (1, 1): outside the box, inside its mark.
bool MarkRightOfCorner2(const std::string& script) {
  ReplayResult result = RunReplay(script);
  for (int row = 17; row <= 20; ++row)
    for (int column = 480; column <= 490; ++column)
      if (result.Lit(column, row)) return true;
  return false;
}

TEST(Align, MarksThePickedCornersAndTakesBackEarlierPicks) {
  const std::pair<std::string, bool> cases[] = {
      {"a<PgUp><Esc>", true},                // a cancelled align leaves its marks
      {"a<PgUp><Home><Esc>", false},         // picking another fixed corner erases the first mark
      {"a<Enter><PgUp><Esc>", true},
      {"a<Enter><PgUp><End><Esc>", false},   // likewise for the moved corner
      {"a<PgUp><Enter><End><Enter>", false}, // after a move neither mark stays
  };
  for (const auto& [script, lit] : cases) EXPECT_EQ(MarkRightOfCorner2(script), lit) << script;
}

TEST(Align, MarksTheDrawingModifiedOnlyWhenSomethingMoves) {
  EXPECT_TRUE(ModifiedAfter("a<PgUp><Enter><PgDn><Enter>"));
  EXPECT_FALSE(ModifiedAfter("a<PgDn><Enter><PgDn><Enter>"));
  EXPECT_FALSE(ModifiedAfter("a<Enter><End><Enter>"));
}

TEST(Align, EscapeInEitherStageCancelsTheMove) {
  for (const std::string cancel : {"a<PgUp><Esc>", "a<PgUp><Enter><End><Esc>", "a<PgUp><Enter><End>+<Esc>"}) {
    ReplayResult result = RunReplay(cancel);
    EXPECT_EQ(result.Row1, Row(CommandPrompt)) << cancel;
    EXPECT_EQ(result.Row2, StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000")) << cancel;
    EXPECT_FALSE(ModifiedAfter(cancel)) << cancel;
  }
  ExpectHome({SecondBox + "a-<PgDn><Enter>+<Home><Esc>", 0.5f, 0.5f});
}

TEST(Align, StrayKeysShowTheMessageUnderTheStagePrompt) {
  ReplayResult first = RunReplay("ax");
  EXPECT_EQ(first.Row1, Row(FixedPrompt));
  EXPECT_EQ(first.Row2, Row("Unrecognized command."));
  ReplayResult second = RunReplay("a<Enter>x");
  EXPECT_EQ(second.Row1, Row(MovedPrompt));
  EXPECT_EQ(second.Row2, Row("Unrecognized command."));
}

TEST(Align, TheMovedBoxIsTheOneCurrentAtTheEnd) {
  // Corner 1 picked on box 1, then "+" makes box 2 current: box 2's corner 1 is the one that moves.
  const std::string align = SecondBox + "a-<PgDn><Enter><Home>+<Enter>";
  ReplayResult result = RunReplay(align);
  EXPECT_EQ(result.Row2, StatusRow(" 2", "0.250", " 90", " 1.000", " 0.000"));
  ExpectHome({align + "-", 0, 1});
}

// ---- Scale and stretch ----

class Scale : public testing::TestWithParam<HomeCase> {};

TEST_P(Scale, ScalesAboutTheTurningPointOrAlongTwoCorners) { ExpectHome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Pivots, Scale,
    testing::Values(
        // Nothing selected: about the middle (0.5, 0.5), by 0.9 and by 1 / 0.9.
        HomeCase{"[", 0.05f, 0.95f}, HomeCase{"[" + ProbeCorner(3), -0.9f, 0.9f},
        HomeCase{"]", -0.055556f, 1.055556f}, HomeCase{"[]", 0, 1},
        // One corner, or one twice: that corner stays.
        HomeCase{"<End><Esc>[", 0, 0.9f}, HomeCase{"<End><Esc>[" + ProbeCorner(2), -0.9f, 0},
        HomeCase{"<PgUp><PgUp>]", -0.111111f, 1},
        // Two corners: only the extent along the line through them changes, about the first.
        HomeCase{"<End><PgDn>[", 0, 1}, HomeCase{"<End><PgDn>[" + ProbeCorner(3), -0.9f, 1},
        HomeCase{"<PgDn><End>[", 0.1f, 1},
        HomeCase{"<End><PgUp>]", 0.055556f, 1.055556f}, HomeCase{"<End><PgUp>]" + ProbeCorner(2), -1.055556f, -0.055556f},
        // F7 sets the factor of both keys; a refused one leaves 0.9.
        HomeCase{"<F7>0.5<Enter>[", 0.25f, 0.75f}, HomeCase{"<F7>0.5<Enter>]", -0.5f, 1.5f},
        HomeCase{"<F7>1<Enter>[", 0.05f, 0.95f}));

TEST(Scale, TakesOnlyFactorsAboveZeroAndBelowOne) {
  const std::string refused = "The scale factor must lie above 0 and below 1.";
  struct Case {
    std::string Typed, Row1, Row2;
  };
  const Case cases[] = {{"0.5", CommandPrompt, ""},       {"1e-30", CommandPrompt, ""},
                        {"0.9999999", CommandPrompt, ""}, {"1", CommandPrompt, refused},
                        {"0", CommandPrompt, refused},    {"-0.5", CommandPrompt, refused},
                        {"2", CommandPrompt, refused},    {"abc", "Redo from start", ""}};
  for (const Case& c : cases) {
    ReplayResult result = RunReplay("<F7>" + c.Typed + "<Enter>");
    EXPECT_EQ(result.Row1, Row(c.Row1)) << c.Typed;
    if (!c.Row2.empty()) {
      EXPECT_EQ(result.Row2, Row(c.Row2)) << c.Typed;
    } else if (c.Row1 == CommandPrompt) {
      EXPECT_EQ(HomeShown(result).X, 0) << c.Typed;
    }
  }
  EXPECT_EQ(RunReplay("<F7>").Row1, Row("Scale factor: ? "));
  EXPECT_FALSE(ModifiedAfter("<F7>0.5<Enter>"));
}

TEST(Scale, IsOneUndoStepAndMarksTheDrawingModified) {
  EXPECT_TRUE(ModifiedAfter("["));
  EXPECT_TRUE(ModifiedAfter("<Home><PgUp>]"));
  ExpectHome({"[[<C-z>", 0.05f, 0.95f});
  EXPECT_EQ(DrawingAfter("]<C-z>"), DrawingAfter(""));
}

TEST(Scale, RefusesWhatTheNumbersCannotHoldAndAnAxisOfZeroLength) {
  ReplayResult start = RunReplay("<F7>1e-30<Enter>]");
  ReplayResult overflow = RunReplay("<F7>1e-30<Enter>]]");
  EXPECT_EQ(overflow.Row2, Row("Can't move: the box would leave the number range."));
  EXPECT_EQ(DrawingArea(overflow), DrawingArea(start));
  // Corners 1 and 2 moved onto one point, then selected as the axis.
  const std::string together = "<PgUp><PgDn>ep0,1<Enter><Home><PgUp>";
  ReplayResult zero = RunReplay(together + "[");
  EXPECT_EQ(zero.Row2, Row("Can't stretch: the two corners lie on one point."));
  EXPECT_EQ(DrawingArea(zero), DrawingAfter(together));
}

// ---- The map typed in its usual form (F6) ----

const char* const MapPrompts[6] = {"Scale r", "Scale s", "Rotation theta, degrees", "Rotation phi, degrees",
                                   "Shift e", "Shift f"};

TEST(TypedMap, ShowsEachValueOfTheCurrentMapInTurn) {
  struct Case {
    std::string Before;
    const char* Shown[6];
  };
  const Case cases[] = {
      {"", {"1", "1", "0", "0", "0", "0"}},
      {"er30<Enter>", {"1", "1", "30", "30", ".316987", "-.183013"}},
      // Six significant digits: the float noise of a quarter turn and of a typed map is not shown.
      {"l", {"1", "1", "90", "90", "1", "0"}},
      {"<F6>0.85<Enter>0.85<Enter>-2.7<Enter>-2.7<Enter>0<Enter>0.16<Enter>", {".85", ".85", "-2.7", "-2.7", "0", ".16"}},
      {"<F7>0.5<Enter>[", {".5", ".5", "0", "0", ".25", ".25"}},
      {"<End><PgDn>[", {".9", "1", "0", "0", "0", "0"}},
  };
  for (const Case& c : cases) {
    std::string keys = c.Before + "<F6>";
    for (int value = 0; value < 6; ++value) {
      ReplayResult result = RunReplay(keys);
      EXPECT_EQ(result.Row1, Row(std::string(MapPrompts[value]) + " (now " + c.Shown[value] + "): ")) << keys;
      keys += "<Enter>";
    }
  }
}

TEST(TypedMap, SavesTheMapItWasTyped) {
  ReplayResult result = RunReplay("<F6>0.85<Enter>0.85<Enter>-2.7<Enter>-2.7<Enter>0<Enter>0.16<Enter>pfern.box<Enter>");
  EXPECT_EQ(result.File("fern.box"),
            " 1 \r\n 0 \r\n   0.84906   0.04004  -0.04004   0.84906   0.00000   0.16000   1.00000\r\n");
  // The four values not typed keep the map's own: a shear and a shift.
  ReplayResult kept = RunReplay("<F6><Enter>2<Enter><Enter>45<Enter>0.5<Enter><Enter>pshear.box<Enter>");
  EXPECT_EQ(kept.File("shear.box"),
            " 1 \r\n 0 \r\n   1.00000  -1.41421   0.00000   1.41421   0.50000   0.00000   1.00000\r\n");
}

TEST(TypedMap, EnterThroughoutMovesNothingAndIsOneUndoStep) {
  EXPECT_EQ(DrawingAfter("er30<Enter><F6><Enter><Enter><Enter><Enter><Enter><Enter>"), DrawingAfter("er30<Enter>"));
  EXPECT_TRUE(ModifiedAfter("<F6>0.5<Enter><Enter><Enter><Enter><Enter><Enter>"));
  EXPECT_EQ(DrawingAfter("<F6>0.5<Enter>0.5<Enter><Enter><Enter><Enter><Enter><C-z>"), DrawingAfter(""));
}

TEST(TypedMap, EscapeAtAnyValueLeavesTheBoxAsItWas) {
  ReplayResult start = RunReplay("");
  for (const std::string script : {"<F6><Esc>", "<F6>0.5<Esc>", "<F6>0.5<Enter>0.5<Enter>10<Enter><Esc>",
                                   "<F6>2<Enter>2<Enter>0<Enter>0<Enter>1<Enter>1<Esc>"}) {
    ReplayResult result = RunReplay(script);
    EXPECT_EQ(result.Row1, Row(CommandPrompt)) << script;
    EXPECT_EQ(result.Row2, start.Row2) << script;
    EXPECT_EQ(DrawingArea(result), DrawingArea(start)) << script;
    EXPECT_FALSE(ModifiedAfter(script)) << script;
  }
}

TEST(TypedMap, RefusesAMapWhoseCornersTheNumbersCannotHold) {
  // Corner 3 would lie at e + r = 6e38, beyond the floats.
  ReplayResult result = RunReplay("<F6>3e38<Enter><Enter><Enter><Enter>3e38<Enter><Enter>");
  EXPECT_EQ(result.Row2, Row("Can't move: the box would leave the number range."));
  EXPECT_EQ(DrawingArea(result), DrawingAfter(""));
}

TEST(TypedMap, AValueThatIsNoNumberIsTypedAgain) {
  EXPECT_EQ(Trimmed(RunReplay("<F6>abc<Enter>").Row1), "Redo from start");
  EXPECT_EQ(Trimmed(RunReplay("<F6>0.5,1<Enter>").Row1), "Redo from start");
  EXPECT_EQ(RunReplay("<F6>abc<Enter>0.5<Enter>").Row1, Row("Scale s (now 1): "));
  ExpectHome({"<F6>abc<Enter>0.5<Enter>0.5<Enter><Enter><Enter>x<Enter>0.25<Enter>0.25<Enter>", 0.25f, 0.75f});
}

}  // namespace
