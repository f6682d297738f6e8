// The prompt line (row 1) and the message line (row 2): prompts, messages, the status line, key waits.
#include <algorithm>
#include <cmath>
#include <string>

#include "boxes/box_table.h"
#include "platform/platform.h"
#include "maps/number_format.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr int PromptLine = 1;
constexpr int MessageLine = 2;
const char StatusPicture[] = "Box ##   \x7fPos. #.###   \x7fRot. ###   Home (##.###, ##.###)";
constexpr int StatusPictureLength = sizeof StatusPicture - 1;
const std::string YesAnswers = "yYyesYesYESYEs";

// A row holds 80 columns: what would run past them is left off rather than wrapped onto the next row.
void WriteRow(int row, const std::string& text, bool cursorShown) {
  const std::string shown = text.substr(0, ScreenWidth);
  SetCursor(row, 1, cursorShown);
  PrintText(shown);
  PrintText(Spaces(ScreenWidth - static_cast<int>(shown.size())));
}

}  // namespace

void ShowPrompt(const std::string& text) {
  WriteRow(PromptLine, text, true);
  SetCursor(PromptLine, static_cast<int>(text.size()) + 1, true);
}

void ShowMessage(const std::string& text) {
  WriteRow(MessageLine, text, false);
  EditorState.MessageShown = true;
}

std::string MessageWithName(const std::string& before, const std::string& name, const std::string& after) {
  const std::size_t room = ScreenWidth - std::min<std::size_t>(ScreenWidth - 4, before.size() + after.size());
  if (name.size() <= room) return before + name + after;
  return before + "..." + name.substr(name.size() - (room - 3)) + after;
}

void ClearMessage() {
  SetCursor(MessageLine, 1, false);
  EditorState.MessageShown = false;
}

void ShowStatus() {
  SetCursor(MessageLine, 1, false);
  int box = BoxTable.CurrentBox;
  PrintText(FormatPicture(StatusPicture, {static_cast<float>(box), EditorState.DragStep,
                                          std::floor(EditorState.RotateStep), BoxTable.CornerX[box][UL],
                                          BoxTable.CornerY[box][UL]}));
  // The padding counts from the picture, so a value too wide for its field pushes the row on.
  PrintText(Spaces(ScreenWidth - StatusPictureLength));
}

bool AskYesNo() {
  ShowPrompt("Are you sure? ");
  std::string reply = ReadLine(false);
  return !reply.empty() && YesAnswers.find(reply) != std::string::npos;
}

bool ConfirmDiscard() { return !EditorState.Modified || AskYesNo(); }

namespace {

// The next event, a key lower-cased; NoEvent for a close request when closeEnds. Ctrl-Break is dropped.
// Pointer events are taken only when commandWanted, and then only those that start a command: presses
// and the wheel.
InputEvent WaitFor(bool closeEnds, bool commandWanted) {
  for (;;) {
    if (closeEnds && TakeCloseRequest()) return NoEvent;
    InputEvent event = PollEvent();
    switch (event.Type) {
      case InputEvent::Kind::None:
        PlatformIdle();
        break;
      case InputEvent::Kind::Key:
        if (event.Pressed != BreakKey) return KeyEvent(LowerCaseKey(event.Pressed));
        break;
      case InputEvent::Kind::Pointer:
        if (commandWanted && event.Pointer.Action != PointerAction::Move &&
            event.Pointer.Action != PointerAction::Release)
          return event;
        break;
      case InputEvent::Kind::SavePicture:
        return event;
    }
  }
}

// The key of a dialog's wait: the page's button comes as NoKey, a key that no dialog takes.
Key KeyOf(const InputEvent& event) { return event.Type == InputEvent::Kind::Key ? event.Pressed : NoKey; }

}  // namespace

Key WaitKey() { return KeyOf(WaitFor(false, false)); }

Key WaitKeyOrClose() { return KeyOf(WaitFor(true, false)); }

InputEvent WaitCommand() {
  InputEvent event = WaitFor(true, true);
  return event.Type == InputEvent::Kind::None ? KeyEvent('q') : event;
}
