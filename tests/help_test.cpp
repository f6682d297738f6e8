// The help command through the scripted driver: the viewer's command line, and the drawing rebuilt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/replay_session.h"

namespace {

#ifdef BOXSHAPE_HELP_IN_SOURCE_TREE
constexpr bool HelpFileInPlace = true;
#else
constexpr bool HelpFileInPlace = false;  // installed later, beside the installed editor
#endif

// The last command line the session ran, without its line end.
std::string LastCommand(const ReplayResult& run) {
  if (run.Log.empty() || run.Log.back() != '\n') return run.Log;
  std::string log = run.Log.substr(0, run.Log.size() - 1);
  return log.substr(log.rfind('\n') + 1);
}

TEST(Help, RunsTheViewerOnTheHelpFileAndRedrawsTheSameDrawing) {
  // Each pair: keys before "?", and the keys whose picture "?" must give back.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"<Ins><Right><Home><End>", "<Ins><Right><Home><End>"},
      {"z<Ins><Left>", "z<Ins><Left>"},           // still zoomed out, still full width
      {"f<wait 50>x", ""},                        // the plotted points are gone, the boxes back
      {"?", ""},                                  // twice is as once
  };
  for (const auto& [before, expected] : cases) {
    ReplayResult help = RunReplay(before + "?");
    ReplayResult reference = RunReplay(expected + "b");
    EXPECT_TRUE(DrawingArea(help) == DrawingArea(reference)) << before;
    EXPECT_EQ(help.Row2, reference.Row2) << before;
    // The viewer ran last, on the help file.
    const std::string command = LastCommand(help);
    ASSERT_EQ(command.substr(0, 5), "LIST ") << before;
    const std::string helpFile = command.substr(5);
    if (HelpFileInPlace) {
      EXPECT_TRUE(std::filesystem::is_regular_file(helpFile)) << helpFile;
    }
    const std::string name = "/BOXSHAPE.DOC";
    EXPECT_TRUE(helpFile.size() > name.size() && helpFile.compare(helpFile.size() - name.size(), name.size(), name) == 0)
        << helpFile;
  }
  // Nothing of the drawing changed: an untouched drawing still quits without a question.
  EXPECT_EQ(RunReplay("?q").ExitStatus, 0);
}

}  // namespace
