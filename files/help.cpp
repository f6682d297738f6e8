// The help viewer ("?"): the outside viewer runs on the help file, then the graphics screen is rebuilt.
#include <string>

#include "boxes/box_table.h"
#include "files/param_file.h"
#include "screen/screen.h"

void ShowHelp() {
  ScreenMode(TextMode);
  std::string directory = HelpDirectory;
  std::string command = "LIST " + (directory.empty() ? "" : directory + "/") + HelpFileName;
  bool started = RunCommand(command);
  ScreenMode(GraphicsMode);
  SetTextViewport(1, 2);
  SetGraphicsViewport(0, 16, 639, 199);
  const float* window = EditorState.WorldWindow;
  SetWorldWindow(window[0], window[1], window[2], window[3]);
  RedrawAll();
  if (!started) ShowMessage("Can't start the help viewer.");
}
