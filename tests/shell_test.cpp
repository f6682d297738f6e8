// The command loop and the text rows as the user sees them.
#include <gtest/gtest.h>

#include "tests/replay_session.h"

namespace {

const std::string Prompt = "Enter command: " + std::string(65, ' ');
const std::string StartStatus = StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000");

TEST(Shell, StartUpShowsThePromptAndTheStatusLineByteForByte) {
  ReplayResult run = RunReplay("");
  EXPECT_EQ(run.ExitStatus, 2);  // the script ran out at the first key wait
  EXPECT_EQ(run.Row1, Prompt);
  EXPECT_EQ(run.Row2, "Box  1   \x7fPos. 0.250   \x7fRot.  90   Home ( 0.000,  1.000)" + std::string(24, ' '));
}

struct QuitCase {
  const char* script;
  int exitStatus;
  std::string row1, row2;
};

TEST(Shell, QuitAsksOnlyWhenTheDrawingChanged) {
  const QuitCase cases[] = {
      {"q", 0, Prompt, StartStatus},
      {"Q", 0, Prompt, StartStatus},
      {"<Ins>q", 2, Row("Are you sure? "), StatusRow(" 2", "0.250", " 90", " 0.000", " 1.000")},
      {"<Ins>qno<Enter>", 2, Prompt, StatusRow(" 2", "0.250", " 90", " 0.000", " 1.000")},
      {"<Ins>q<Enter>", 2, Prompt, StatusRow(" 2", "0.250", " 90", " 0.000", " 1.000")},
      {"<Ins>q  yes  <Enter>", 0, Row("Are you sure?   yes"), Row("")},
      {"<Ins>qsYe<Enter>", 0, Row("Are you sure? sYe"), Row("")},
  };
  for (const QuitCase& c : cases) {
    ReplayResult run = RunReplay(c.script);
    EXPECT_EQ(run.ExitStatus, c.exitStatus) << c.script;
    EXPECT_EQ(run.Row1, c.row1) << c.script;
    if (c.exitStatus == 2) {
      EXPECT_EQ(run.Row2, c.row2) << c.script;
    }
  }
}

TEST(Shell, AnUnknownKeyShowsAMessageUntilTheNextCommand) {
  const std::string unrecognized = Row("Unrecognized command.");
  const std::pair<const char*, std::string> cases[] = {
      {"k", unrecognized},
      {"<F1>", unrecognized},
      // Extended keys whose scan codes are letters are not commands.
      {"<C-Left>", unrecognized},
      {"<scan 72>", unrecognized},
      {"<scan 68>", unrecognized},
      {"<scan 67>", unrecognized},
      {"k<Enter>", StartStatus},
      {"k<Esc>", StartStatus},
      {"ku", StartStatus},
      {"<C-Break>", StartStatus},
  };
  for (const auto& [script, row2] : cases) {
    ReplayResult run = RunReplay(script);
    EXPECT_EQ(run.Row1, Prompt) << script;
    EXPECT_EQ(run.Row2, row2) << script;
  }
  // The extended key that looks like Del leaves the box alone: quitting asks nothing.
  EXPECT_EQ(RunReplay("<Ins><C-Left>q").ExitStatus, 2);
}

TEST(Shell, ScriptErrorsAreReportedBeforeAnythingRuns) {
  for (const char* script : {"<Nope>", "<wait x>", "<chr 256>", "abc<Enter"}) {
    ReplayResult run = RunReplay(script);
    EXPECT_EQ(run.ExitStatus, 64) << script;
    EXPECT_TRUE(run.Pixels.empty()) << script;
  }
}

TEST(Shell, BreakWhileTypingEndsWithTheFatalReport) {
  ReplayResult run = RunReplay("<Ins>qye<C-c>");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Row1, Row("Are you sure? ye*Break*"));
  EXPECT_EQ(RunReplay("<Ins>qye<C-Break>").ExitStatus, 1);
}

TEST(Shell, AtAConsoleTheFatalReportWaitsForAFreshKey) {
  const std::string hitAnyKey = Row("Hit any key to return to system");
  struct ReportCase {
    const char* script;
    int exitStatus;
    std::string row1, row2;
  };
  const ReportCase cases[] = {
      // The message line, an empty line, then the key wait: the message has scrolled above row 1.
      {"<Ins>qye<C-c>", 2, Row(""), hitAnyKey},
      // Keys typed before the report are discarded, so the script runs out at the wait.
      {"<Ins>qye<C-c>abc", 2, Row(""), hitAnyKey},
      {"<Ins>qye<C-c>abc<wait 1>k", 1, hitAnyKey, Row("")},
  };
  for (const ReportCase& c : cases) {
    ReplayResult run = RunReplay(c.script, {}, "", "--console");
    EXPECT_EQ(run.ExitStatus, c.exitStatus) << c.script;
    EXPECT_EQ(run.Row1, c.row1) << c.script;
    EXPECT_EQ(run.Row2, c.row2) << c.script;
  }
}

// The README's first five minutes, key for key: two boxes, saved, and loaded again in a new session.
TEST(Shell, TheFirstFiveMinutesOfTheReadmeWork) {
  const std::string build = "z<Home><PgUp>ep-0.5,0.5<Enter><PgUp><PgDn>ep0,1<Enter>c<End><Esc>lep1,0<Enter>";
  ReplayResult saved = RunReplay(build + "pdragon.box<Enter>q");
  EXPECT_EQ(saved.ExitStatus, 0);  // saved, so quitting asks nothing
  const std::string file = saved.File("dragon.box");
  EXPECT_EQ(file,
            " 2 \r\n 0 \r\n"
            "   0.50000  -0.50000   0.50000   0.50000   0.00000   0.00000   0.50000\r\n"
            "  -0.50000  -0.50000   0.50000  -0.50000   1.00000   0.00000   1.00000\r\n");
  ReplayResult loaded = RunReplay("gdragon.box<Enter>pagain.box<Enter>q", {{"dragon.box", file}});
  EXPECT_EQ(loaded.ExitStatus, 0);
  EXPECT_EQ(loaded.File("again.box"), file);
}

}  // namespace
