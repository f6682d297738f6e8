// The command loop: one key, one command, then the status line.
#include "boxes/box_table.h"
#include "boxes/history.h"
#include "files/param_file.h"
#include "ifs/param_table.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr Key KeyUndo = CtrlKey('z');
constexpr Key KeyRedo = CtrlKey('y');

// Quit asks first when the drawing has changed; returns whether the loop ends.
bool ConfirmQuit() { return !EditorState.Modified || AskYesNo(); }

// Runs the command of one key; returns true when the user has quit.
bool Dispatch(Key key) {
  switch (key) {
    case 'l': RotateLeft(); break;
    case 'r': RotateRight(); break;
    case 'm': ClearSelection(); break;
    case 'e': EditDialog(); break;
    case KeyHome: case KeyPgUp: case KeyPgDn: case KeyEnd: SelectCorners(key); break;
    case KeyRight: case KeyLeft: case KeyUp: case KeyDown: DragBox(key); break;
    case '+': NextBox(); break;
    case '-': PreviousBox(); break;
    case 'i': IncreaseSteps(); break;
    case 'd': DecreaseSteps(); break;
    case KeyIns: InsertBox(); break;
    case 'c': CopyBox(); break;
    case KeyDel: DeleteBox(); break;
    case 'p': SaveParams(); break;
    case 'g': LoadParams(); break;
    case 'b': ClearGraphicsViewport(); RedrawAll(); break;
    case CtrlKey('b'): RedrawAll(); break;
    case 'a': AlignBoxes(); break;
    case 'v': FlipBox(); break;
    case 'f': PlotAttractor(); break;
    case CtrlKey('f'): PlotOverBoxes(); break;
    case 'o': PlotFromPoint(); break;
    case '?': ShowHelp(); break;
    case 'q': return ConfirmQuit();
    case 'x': NewDrawing(); break;
    case 'z': ToggleZoom(); break;
    case KeyUndo: UndoChange(); break;
    case KeyRedo: RedoChange(); break;
    case KeyEnter: case KeyEsc: case 'u': break;
    default: ShowMessage("Unrecognized command."); break;
  }
  return false;
}

}  // namespace

void CommandLoop() {
  for (;;) {
    ShowPrompt("Enter command: ");
    Key key = WaitKey();
    if (EditorState.MessageShown) ClearMessage();
    DrawingSnapshot before = TakeSnapshot();
    bool quit = Dispatch(key);
    // Undo and redo step through the history themselves; every other command may add a step to it.
    if (key != KeyUndo && key != KeyRedo) RecordChange(before);
    if (!EditorState.MessageShown) ShowStatus();
    if (quit) return;
  }
}
