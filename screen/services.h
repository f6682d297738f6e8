// What the screen asks of the program above it: a table of calls installed once at start-up.
#pragma once
#include <string>

// The screen's few upward needs. The shell fills the table at start-up (StartUp), so that screen/ includes
// nothing above itself; until then, and for an entry left empty, the default named beside it holds.
struct ScreenServices {
  // Reports an illegal call and ends the program; never returns. Default: the message on standard error,
  // then exit status 1.
  void (*Fatal)(const char* message);
  // Ctrl-C or Ctrl-Break while a line is typed: ends the program; never returns. Default as Fatal.
  void (*Break)();
  void (*Beep)();  // a refused key; default silence
  void (*Idle)();  // between empty polls while a key is awaited; default returns at once
  // Runs "PROGRAM ARGUMENT" without a shell and waits; false when it could not be started, the default.
  bool (*RunCommand)(const std::string& line);
};

extern ScreenServices ScreenCalls;

// Called by screen/ alone: the installed entry, or its default.
[[noreturn]] void ScreenFatalDefault(const char* message);
[[noreturn]] void ScreenBreak();
void ScreenBeep();
void ScreenIdle();
