// The help command through the scripted driver: the viewer's command line, and the drawing rebuilt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/editor_state.h"
#include "tests/replay_session.h"

namespace {

// The help file the editor names: a relative help directory is taken from the driver's own folder.
std::string HelpFile() {
  std::filesystem::path directory = HelpDirectory;
  if (directory.is_relative())
    directory = (std::filesystem::canonical(BOXSHAPE_REPLAY).parent_path() / directory).lexically_normal();
  return (directory / "BOXSHAPE.DOC").string();
}

TEST(Help, RunsTheViewerOnTheHelpFileAndRedrawsTheSameDrawing) {
  const std::string command = "LIST " + HelpFile() + "\n";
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
    EXPECT_EQ(help.Log.substr(help.Log.size() - command.size()), command) << before;
  }
  // Nothing of the drawing changed: an untouched drawing still quits without a question.
  EXPECT_EQ(RunReplay("?q").ExitStatus, 0);
}

}  // namespace
