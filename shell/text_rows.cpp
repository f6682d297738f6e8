// The prompt line (row 1) and the message line (row 2): prompts, messages, the status line, key waits.
#include <cmath>
#include <string>

#include "boxes/box_table.h"
#include "platform/platform.h"
#include "screen/number_format.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr int PromptLine = 1;
constexpr int MessageLine = 2;
const char StatusPicture[] = "Box ##   \x7fPos. #.###   \x7fRot. ###   Home (##.###, ##.###)";
constexpr int StatusPictureLength = sizeof StatusPicture - 1;
const std::string YesAnswers = "yYyesYesYESYEs";

void WriteRow(int row, const std::string& text, bool cursorShown) {
  SetCursor(row, 1, cursorShown);
  PrintText(text);
  PrintText(Spaces(ScreenWidth - static_cast<int>(text.size())));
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

Key WaitKey() {
  for (;;) {
    Key key = PollKey();
    if (key != NoKey) return LowerCaseKey(key);
    PlatformIdle();
  }
}

Key WaitKeyOrClose() {
  for (;;) {
    if (TakeCloseRequest()) return NoKey;
    Key key = PollKey();
    if (key != NoKey) return LowerCaseKey(key);
    PlatformIdle();
  }
}
