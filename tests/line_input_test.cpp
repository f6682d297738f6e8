// Typed lines: the line editor's keys and the reading of values, with the rows the user sees.
#include <gtest/gtest.h>

#include <string>

#include "platform/replay_script.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/services.h"
#include "shell/editor_state.h"
#include "tests/replay_session.h"

namespace {

void Type(const std::string& script) {
  Screen = DisplayState{};
  ScreenMode(GraphicsMode);
  SetTextViewport(1, 2);
  std::string error;
  ASSERT_TRUE(LoadScript(script, error)) << error;
  ShowPrompt("Enter: ");
}

TEST(LineInput, TheEditedLineGivesItsTextValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc<Enter>", "abc"},
      {"abc<Left><Left>X<Enter>", "aXc"},                   // overwrite is the start mode
      {"abc<Left><Left><Ins>X<Enter>", "aXbc"},
      {"abc<Left><Left><C-r>XY<Left>Z<Enter>", "aXZbc"},   // a cursor key ends insert mode
      {"abc<Bksp><Enter>", "ab"},
      {"abc<Home><Bksp><Enter>", "bc"},                     // at the start it deletes under the cursor
      {"abc<Home><Del><Enter>", "bc"},
      {"abc<Home><C-e><Enter>", ""},
      {"abc<Left><C-End><Enter>", "ab"},
      {"abc<Esc><Enter>", ""},
      {"abc<C-u>d<Enter>", "d"},
      {"ab<Right><Right>c<Enter>", "ab  c"},               // Right at the end appends a blank
      {"abc<C-k>X<C-n>Y<Enter>", "XbcY"},
      {"one two three<C-Left><C-Left>X<Enter>", "one Xwo three"},
      {"one two three<Home><C-Right>X<C-f>Y<Enter>", "one Xwo Yhree"},
      {"one two<C-b><C-]>X<C-\\>Y<Enter>", "oneXtYo"},
      {"ab<Tab>c<Enter>", "ab      c"},
      {"\"a<C-j>b<F1><F12><Up><PgDn>\"<Enter>", "ab"},
      // The value: blanks around it dropped, quotes keep commas and blanks.
      {"  my file.txt  <Enter>", "my file.txt"},
      {"\"a,b\"<Enter>", "a,b"},
      {"\" spaced \"  <Enter>", " spaced "},
      {"<Enter>", ""},
  };
  for (const auto& [script, expected] : cases) {
    Type(script);
    EXPECT_EQ(ReadLine(false), expected) << script;
  }
}

TEST(LineEditor, TheLineHoldsAtMost255Characters) {
  const std::string full(255, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {std::string(300, 'x') + "<Home><Ins>y", full},
      // A Tab that only writes over characters is not held back by the limit.
      {full + "<Home>x<Tab>", "x" + std::string(7, ' ') + std::string(247, 'x')},
      {full + "<Home>x<Ins><Tab>", full},
      // Quoted, so that the value keeps its blanks.
      {"\"" + std::string(249, 'x') + "<Tab>", std::string(249, 'x') + std::string(5, ' ')},
      {"\"" + std::string(251, 'x') + "<Home><Right><Ins><Tab>", "   " + std::string(251, 'x')},
  };
  for (const auto& [script, expected] : cases) {
    Type(script + "<Enter>");
    EXPECT_EQ(ReadLine(false), expected) << script.substr(250);
  }
}

TEST(LineInput, NumberValues) {
  struct Case {
    const char* script;
    int count;
    float first, second;
  };
  const Case cases[] = {
      {"0.5, 0.25<Enter>", 2, 0.5f, 0.25f},
      {",<Enter>", 2, 0, 0},
      {"<Enter>", 1, 0, 0},
      {"  7  <Enter>", 1, 7, 0},
      {"-1.5e2,+2D-1<Enter>", 2, -150, 0.2f},
      {".1<Enter>", 1, 0.1f, 0},
  };
  for (const Case& c : cases) {
    Type(c.script);
    float values[2] = {0, 0};
    ReadNumbers(c.count, false, values);
    EXPECT_EQ(values[0], c.first) << c.script;
    EXPECT_EQ(values[1], c.second) << c.script;
  }
}

TEST(LineInput, AMalformedLineIsTypedAgain) {
  const std::pair<const char*, int> cases[] = {
      {"1<Enter>", 2}, {"1,2,3<Enter>", 2}, {"abc,1<Enter>", 2},
      {"1,2<Enter>", 1}, {"12abc<Enter>", 1}, {"1e39<Enter>", 1},
  };
  for (const auto& [script, count] : cases) {
    Type(script + std::string(count == 1 ? "4<Enter>" : "4,5<Enter>"));
    float values[2] = {0, 0};
    ReadNumbers(count, false, values);
    EXPECT_EQ(values[0], 4) << script;
  }
}

TEST(LineInput, TheRowsShowRedoFromStartAndOverflow) {
  struct Case {
    const char* script;
    std::string row1, row2;
  };
  const Case cases[] = {
      {"<Ins>q1,2<Enter>", "Redo from start", ""},
      {"<Ins>qa,b<Enter>", "Redo from start", ""},
      {"o1e39,0<Enter>", "Redo from start", ""},
      {"o1e39,0<Enter>1", "Redo from start", "1"},
      {"esd1,2<Enter>", "Redo from start", "?"},
  };
  for (const Case& c : cases) {
    ReplayResult run = RunReplay(c.script);
    EXPECT_EQ(run.ExitStatus, 2) << c.script;
    auto trimmed = [](const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); };
    EXPECT_EQ(trimmed(run.Row1), c.row1) << c.script;
    EXPECT_EQ(trimmed(run.Row2), c.row2) << c.script;
  }
}

struct Heard {
  int Beeps = 0, Idles = 0;
};
Heard Calls;

TEST(LineEditor, ItsBeepsIdleWaitsAndBreakGoThroughTheScreensTable) {
  const ScreenServices kept = ScreenCalls;
  ScreenCalls = ScreenServices{};
  ScreenCalls.Beep = [] { ++Calls.Beeps; };
  ScreenCalls.Idle = [] { ++Calls.Idles; };
  struct Case {
    std::string script;
    int beeps, idles;
  };
  const Case cases[] = {
      {"ab<Enter>", 0, 0},
      {"a<PgUp>b<Enter>", 1, 0},  // a scan key the line editor has no use for
      {"a<wait 3>b<Enter>", 0, 3},
      {std::string(256, 'x') + "<Enter>", 1, 0},  // one character past the longest line
  };
  for (const Case& c : cases) {
    Calls = Heard{};
    Type(c.script);
    ReadLine(false);
    EXPECT_EQ(Calls.Beeps, c.beeps) << c.script.substr(0, 20);
    EXPECT_EQ(Calls.Idles, c.idles) << c.script.substr(0, 20);
  }
  // The break never returns; here it leaves by an exception so that the test goes on.
  ScreenCalls.Break = [] { throw 2; };
  Type("ab<C-c>");
  EXPECT_THROW(ReadLine(false), int);
  ScreenCalls = kept;
}

}  // namespace
