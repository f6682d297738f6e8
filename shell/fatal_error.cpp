// The fatal error report: the one way the program ends on a failure it cannot recover from.
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

[[noreturn]] void EndReport() {
  NewLine();
  if (!PlatformKeyboardRedirected()) {
    PrintText(Spaces(ScreenWidth));  // the empty line, blank also where the row held text before
    NewLine();
    PrintText("Hit any key to return to system");
    PlatformPause();
    // Keys and close requests from before the report or its pause do not count.
    while (PollAnyKey()) {
    }
    TakeCloseRequest();
    WaitKeyOrClose();
    NewLine();
  }
  PlatformFinish(1);
}

}  // namespace

void FatalError(const char* message) {
  // The location is where the failing call came from.
  auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  char line[96];
  std::snprintf(line, sizeof line, "%s in module BOXSHAPE at address %04X:%04X", message,
                static_cast<unsigned>((address >> 16) & 0xFFFF), static_cast<unsigned>(address & 0xFFFF));
  std::fprintf(stderr, "boxshape: %s\n", line);
  if (Screen.Mode == 0 && Screen.TextBottom == 0) EndReport();  // the display never opened
  NewLine();
  PrintText(line);
  EndReport();
}

void FatalBreak() {
  std::fputs("boxshape: *Break*\n", stderr);
  PrintText("*Break*");
  EndReport();
}
