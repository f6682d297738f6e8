// Undo and redo (Ctrl-Z, Ctrl-Y) as the user sees them: the drawing, the saved file, the quit question.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/replay_session.h"

namespace {

const char* const Sierpinski =
    " 3 \r\n 0 \r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n";

// What a session leaves: the drawing area, the status line and the file "p" writes of the drawing.
struct Outcome {
  std::vector<std::uint8_t> Drawing;
  std::string Row2;
  std::string SavedFile;
};

Outcome OutcomeOf(const std::string& script) {
  ReplayResult run = RunReplay(script + "pstate<Enter>", {{"sier.ifs", Sierpinski}});
  return {DrawingArea(run), run.Row2, run.File("state")};
}

void ExpectSame(const Outcome& got, const Outcome& wanted, const std::string& label) {
  EXPECT_TRUE(got.Drawing == wanted.Drawing) << label << ": the drawing differs";
  EXPECT_EQ(got.Row2, wanted.Row2) << label;
  EXPECT_EQ(got.SavedFile, wanted.SavedFile) << label;
}

TEST(Undo, EachKindOfChangeIsUndoneAndRedone) {
  struct ChangeCase {
    const char* setup;   // brings the drawing to a state worth changing
    const char* change;  // one change
  };
  const ChangeCase cases[] = {
      {"<Right>", "<Ins>"},
      {"<Home><End><Right>", "c"},
      {"<Right><Up>[", "<F5>"},
      {"<Home><End><Right>", "<S-F5>"},
      {"<Ins><Up>-", "<Del>"},
      {"<Ins><Right><Home><End>", "xy<Enter>"},
      {"<Home><End>", "<Right>"},
      {"<Ins><Down><Down>", "<Left>"},
      {"<End>x", "l"},
      {"<PgUp><PgDn>", "r"},
      {"<Home>x", "er30<Enter>"},
      {"<PgUp><PgDn>", "ep0.5,0.25<Enter>"},
      {"<Home><PgUp>", "v"},
      {"<Ins><Right><Up>", "a-<PgDn><Enter>+<Home><Enter>"},
      {"<Ins><Right><Home>x", "gy<Enter>sier.ifs<Enter>"},
  };
  for (const ChangeCase& c : cases) {
    std::string setup = c.setup, changed = setup + c.change;
    Outcome before = OutcomeOf(setup + "b");
    Outcome after = OutcomeOf(changed + "b");
    EXPECT_FALSE(after.SavedFile == before.SavedFile && after.Drawing == before.Drawing) << c.change;
    ExpectSame(OutcomeOf(changed + "<C-z>"), before, changed + " undone");
    ExpectSame(OutcomeOf(changed + "<C-z><C-y>"), after, changed + " redone");
  }
}

TEST(Undo, EveryKeyPressIsAStepAndRedoIsClearedByANewChange) {
  const std::string fiveRight = Repeat("<Right>", 5);
  ExpectSame(OutcomeOf(fiveRight + "<C-z><C-z>"), OutcomeOf(Repeat("<Right>", 3) + "b"), "two of five undone");
  ExpectSame(OutcomeOf(fiveRight + Repeat("<C-z>", 5) + "<C-y>"), OutcomeOf("<Right>b"), "one of five redone");
  // Navigation and selection are no steps: the undo takes back the drag before them.
  ExpectSame(OutcomeOf("<Ins><Right>+<Home><End><C-z>"), OutcomeOf("<Ins>b"), "undo past navigation");

  ReplayResult cleared = RunReplay("<Ins><C-z><Up><C-y>");
  EXPECT_EQ(cleared.Row2, Row("Nothing to redo."));
  ExpectSame(OutcomeOf("<Ins><C-z><Up><C-y>"), OutcomeOf("<Up>b"), "redo after a new change");
}

TEST(Undo, RefusedAndNonChangingCommandsLeaveNothingToUndo) {
  const char* const unchanged[] = {
      "<Del>",                // the last box
      "v",                    // no corners selected
      "<PgDn>xv",             // one corner selected
      "<Home><Home>v",
      "a<PgDn><Esc>",         // align cancelled
      "a<Enter><Enter>",      // align with nothing to move
      "ep0.5,0.5<Enter>",     // the middle of the box typed where it already is
      "esd0.1<Enter>",        // a step size is not part of the drawing
      "ii",
      "gmissing.ifs<Enter>",  // a failed load
      "k",
      "+-m<Home><End>z",
  };
  for (const char* script : unchanged) {
    ReplayResult run = RunReplay(std::string(script) + "<C-z>");
    EXPECT_EQ(run.Row2, Row("Nothing to undo.")) << script;
    EXPECT_TRUE(DrawingArea(run) == DrawingArea(RunReplay(script))) << script;
  }
  // A full table refuses another box: Ctrl-Z then takes back the twentieth.
  const std::string twentyBoxes = Repeat("<Ins>", 19);
  Outcome nineteen = OutcomeOf(twentyBoxes + "<C-z>");
  EXPECT_EQ(nineteen.Row2, StatusRow("19", "0.250", " 90", " 0.000", " 1.000"));
  for (const char* refused : {"<Ins>", "c"})
    ExpectSame(OutcomeOf(twentyBoxes + refused + "<C-z>"), nineteen, refused);
}

TEST(Undo, AMoveRefusedForLeavingTheNumberRangeIsNoStep) {
  // Each pair: what comes before, and a command refused because a corner would not be finite; Ctrl-Z
  // after the refusal does what it does without it.
  const std::pair<const char*, const char*> cases[] = {
      {"<Up>esd-3e38<Enter>i", "<Right>"},
      {"<Up>esr3e38<Enter>", "l"},
      {"<Up>", "er3e38<Enter>"},
      {"ep3e38,0<Enter>", "ep-3e38,0<Enter>"},
      {"ep3e38,0<Enter><Ins>ep-3e38,0<Enter>", "a-<Home><Enter>+<Home><Enter>"},
      {"esd-3e38<Enter>i", "<Right>"},
  };
  for (const auto& [before, refused] : cases) {
    std::string script = std::string(before) + refused;
    EXPECT_EQ(RunReplay(script).Row2, Row("Can't move: the box would leave the number range.")) << script;
    ExpectSame(OutcomeOf(script + "<C-z>"), OutcomeOf(std::string(before) + "<C-z>"), script);
    ExpectSame(OutcomeOf(script + "<C-z><C-y>"), OutcomeOf(std::string(before) + "<C-z><C-y>"), script);
  }
}

TEST(Undo, TheMessagesAtEitherEndChangeNothing) {
  ReplayResult start = RunReplay("");
  const std::pair<const char*, const char*> cases[] = {
      {"<C-z>", "Nothing to undo."},
      {"<C-y>", "Nothing to redo."},
  };
  for (const auto& [script, message] : cases) {
    ReplayResult run = RunReplay(script);
    EXPECT_EQ(run.Row2, Row(message)) << script;
    EXPECT_EQ(run.Row1, start.Row1) << script;
    EXPECT_TRUE(DrawingArea(run) == DrawingArea(start)) << script;
    // The next command brings the status line back, and quitting asks nothing.
    EXPECT_EQ(RunReplay(std::string(script) + "<Enter>").Row2, start.Row2) << script;
    EXPECT_EQ(RunReplay(std::string(script) + "q").ExitStatus, 0) << script;
  }
}

TEST(Undo, ModifiedIsFalseExactlyAtTheSavedDrawing) {
  // Quitting ends at once (status 0) when the drawing is the saved one, and asks (the script runs out,
  // status 2) when it is not.
  const std::pair<const char*, int> cases[] = {
      {"<Right><C-z>q", 0},
      {"<Right><C-z><C-y>q", 2},
      {"<Right><Up><C-z>q", 2},
      {"<Right><Up><C-z><C-z>q", 0},
      {"<Right>ps<Enter><Up><C-z>q", 0},
      {"<Right>ps<Enter><C-z>q", 2},
      {"<Right>ps<Enter><C-z><C-y>q", 0},
      {"<Ins>ps<Enter><Del><C-z>q", 0},
      {"gsier.ifs<Enter><C-z>q", 2},
      {"gsier.ifs<Enter><Right><C-z>q", 0},
      {"gsier.ifs<Enter><C-z><C-y>q", 0},
      {"<Ins><Del>xy<Enter><C-z>q", 2},  // "x" made an equal drawing, no step: Ctrl-Z takes back the Del
  };
  for (const auto& [script, exitStatus] : cases) {
    ReplayResult run = RunReplay(script, {{"sier.ifs", Sierpinski}});
    EXPECT_EQ(run.ExitStatus, exitStatus) << script;
  }
}

TEST(Undo, TheDepthIsCappedAtAThousandSteps) {
  // 1001 changes, each a drag by 1/128: undo reaches back to the first change and no further.
  const std::string changes = "ddddd" + Repeat("<Right>", 1001);
  const std::string deepest = changes + Repeat("<C-z>", 1000);
  EXPECT_EQ(RunReplay(deepest).Row2, StatusRow(" 1", "0.008", "  2", " 0.008", " 1.000"));
  EXPECT_EQ(RunReplay(deepest + "<C-z>").Row2, Row("Nothing to undo."));
  EXPECT_EQ(RunReplay(deepest + "<C-z><Enter>").Row2, StatusRow(" 1", "0.008", "  2", " 0.008", " 1.000"));
  const std::string redone = deepest + Repeat("<C-y>", 1000);
  EXPECT_EQ(RunReplay(redone).Row2, StatusRow(" 1", "0.008", "  2", " 7.820", " 1.000"));
  EXPECT_EQ(RunReplay(redone + "<C-y>").Row2, Row("Nothing to redo."));
}

// A long run of commands picked with a fixed seed, then as many undo presses as there were commands.
TEST(Undo, ALongRandomSessionUndoesToTheStartUpDrawingExactly) {
  const char* const commands[] = {
      "<Ins>", "c", "<Ins>", "<Del>", "<Right>", "<Left>", "<Up>", "<Down>", "<Right>", "<Up>", "l", "r", "+", "-",
      "m", "i", "d", "<Home><End>", "<PgUp><PgDn>", "<Home><PgUp>", "<PgDn><End>", "<End>x", "v",
      "er45<Enter>", "ep0.3,0.6<Enter>", "esr15<Enter>", "a<PgDn><Enter>-<Home><Enter>", "a+<End><Enter><Enter>",
      "xy<Enter>",
  };
  constexpr int CommandCount = 400;
  std::mt19937 random(20261212);
  std::string session;
  for (int i = 0; i < CommandCount; ++i) session += commands[random() % std::size(commands)];

  EXPECT_EQ(RunReplay(session + "q").ExitStatus, 2);  // the session changed the drawing
  const std::string undoAll = Repeat("<C-z>", CommandCount);
  // "m": the selection comes back as it was before the first change, which may have selected corners.
  ReplayResult start = RunReplay("mbq");
  ReplayResult undone = RunReplay(session + undoAll + "mbq");
  EXPECT_EQ(undone.ExitStatus, 0);  // bit for bit the start-up boxes: quitting asks nothing
  EXPECT_TRUE(DrawingArea(undone) == DrawingArea(start));
  EXPECT_EQ(RunReplay(session + undoAll).Row2, Row("Nothing to undo."));

  // And redone all the way, the session's last drawing comes back with its current box and selection.
  ReplayResult last = RunReplay(session + "b<Enter>");
  ReplayResult redone = RunReplay(session + undoAll + Repeat("<C-y>", CommandCount) + "<Enter>");
  EXPECT_TRUE(redone.Pixels == last.Pixels);
  EXPECT_EQ(redone.Row2, last.Row2);
}

}  // namespace
