// The editor state and start-up.
#include "shell/editor_state.h"

#include <csignal>

#include "boxes/box_table.h"
#include "boxes/history.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/services.h"

EditorStateRecord EditorState;
const char* const HelpDirectory = BOXSHAPE_HELP_DIRECTORY;

void SetEditorScreen() {
  ScreenMode(GraphicsMode);
  SetTextViewport(1, 2);
  SetGraphicsViewport(DrawingViewport[0], DrawingViewport[1], DrawingViewport[2], DrawingViewport[3]);
  const float* window = EditorState.WorldWindow;
  SetWorldWindow(window[0], window[1], window[2], window[3]);
}

void StartUp() {
  // Every program that runs the editor's core starts it here, so the screen's calls upward are set here.
  ScreenCalls = {FatalError, FatalBreak, PlatformBeep, PlatformIdle, PlatformRunCommand};
  // A write beyond the file-size limit then fails with EFBIG, and the save says "Disk full", instead of
  // the signal ending the editor with the drawing unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  std::copy(NormalWindow, NormalWindow + 4, EditorState.WorldWindow);
  EditorState.ZoomedOut = false;
  SetEditorScreen();
  EditorState.DragStep = 0.25f;
  EditorState.RotateStep = 90;
  EditorState.ScaleFactor = 0.9f;
  BoxTable = BoxTableRecord{};
  EditorState.MessageShown = false;
  InsertBox();
  EditorState.Modified = false;  // the untouched first box is no change
  StartHistory();
  ShowStatus();
}
