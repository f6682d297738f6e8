// The command loop: one key, one command, then the status line.
#include <cmath>

#include "boxes/box_table.h"
#include "boxes/history.h"
#include "files/param_file.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr Key KeyUndo = CtrlKey('z');
constexpr Key KeyRedo = CtrlKey('y');

// Runs the command of one event; returns true when the user has quit.
bool Dispatch(const InputEvent& command) {
  if (command.Type == InputEvent::Kind::Pointer) {
    PointerCommand(command.Pointer);
    return false;
  }
  if (command.Type == InputEvent::Kind::SavePicture) {
    OfferPicture();
    return false;
  }
  Key key = command.Pressed;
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
    case 'q': return ConfirmDiscard();
    case 'x': NewDrawing(); break;
    case 'z': ToggleZoom(); break;
    case KeyUndo: UndoChange(); break;
    case KeyRedo: RedoChange(); break;
    case '[': ShrinkBox(); break;
    case ']': GrowBox(); break;
    case KeyF6: MapDialog(); break;
    case KeyF7: SetScaleFactor(); break;
    case KeyF8: SavePicture(); break;
    case KeyEnter: case KeyEsc: case 'u': break;
    // Keys this editor adds: live mode, the backdrop and the fit to it, mirror copies, the morph.
    case KeyF2: ToggleLiveMode(); break;
    case KeyF3: ChooseBackdrop(); break;
    case KeyF4: FitToBackdrop(); break;
    case KeyF5: CopyBoxMirrored(true, false); break;
    case KeyShiftF5: CopyBoxMirrored(false, true); break;
    case KeyF9: MorphToFile(); break;
    default: ShowMessage("Unrecognized command."); break;
  }
  return false;
}

bool CornersFinite() {
  for (int box = 1; box <= BoxTable.BoxCount; ++box)
    for (int corner = UL; corner <= LL; ++corner)
      if (!std::isfinite(BoxTable.CornerX[box][corner]) || !std::isfinite(BoxTable.CornerY[box][corner]))
        return false;
  return true;
}

// Steps and typed numbers may be as large as a float holds, so any command that moves corners can
// overflow, in the corners or in the maps and areas derived from them. Such a command is undone whole:
// the boxes, the state and the screen stay as they were. before holds the boxes as they were.
bool DispatchInRange(const InputEvent& command, const DrawingSnapshot& before) {
  const EditorStateRecord state = EditorState;
  const DisplayState screen = Screen;
  bool quit = Dispatch(command);
  if (CornersFinite() && DerivationInRange()) return quit;
  BoxTable = before.Boxes;
  EditorState = state;
  Screen = screen;
  ShowMessage("Can't move: the box would leave the number range.");
  return false;
}

}  // namespace

void CommandLoop() {
  for (;;) {
    ShowPrompt("Enter command: ");
    InputEvent command = WaitCommand();
    if (EditorState.MessageShown) ClearMessage();
    DrawingSnapshot before = TakeSnapshot();
    bool quit = DispatchInRange(command, before);
    // Undo and redo step through the history themselves; every other command may add a step to it.
    bool historyStep = command.Type == InputEvent::Kind::Key && (command.Pressed == KeyUndo || command.Pressed == KeyRedo);
    if (!historyStep) RecordChange(before);
    ShowDrawingChange();
    if (quit) return;
  }
}
