// The editor state and start-up.
#include "shell/editor_state.h"

#include <csignal>

#include "boxes/box_table.h"
#include "boxes/history.h"
#include "screen/screen.h"

EditorStateRecord EditorState;
const char* const HelpDirectory = BOXSHAPE_HELP_DIRECTORY;

void StartUp() {
  // A write beyond the file-size limit then fails with EFBIG, and the save says "Disk full", instead of
  // the signal ending the editor with the drawing unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  ScreenMode(GraphicsMode);
  std::copy(NormalWindow, NormalWindow + 4, EditorState.WorldWindow);
  EditorState.ZoomedOut = false;
  SetTextViewport(1, 2);
  SetGraphicsViewport(0, 16, 639, 199);
  SetWorldWindow(NormalWindow[0], NormalWindow[1], NormalWindow[2], NormalWindow[3]);
  EditorState.DragStep = 0.25f;
  EditorState.RotateStep = 90;
  BoxTable = BoxTableRecord{};
  EditorState.MessageShown = false;
  InsertBox();
  EditorState.Modified = false;  // the untouched first box is no change
  StartHistory();
  ShowStatus();
}
