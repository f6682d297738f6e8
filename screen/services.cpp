// The screen's table of upward calls and the defaults that stand in for empty entries.
#include "screen/services.h"

#include <cstdio>
#include <cstdlib>

ScreenServices ScreenCalls;

void ScreenFatalDefault(const char* message) {
  std::fprintf(stderr, "boxshape: %s\n", message);
  std::exit(1);
}

void ScreenBreak() {
  if (ScreenCalls.Break) ScreenCalls.Break();
  ScreenFatalDefault("*Break*");  // also if an installed entry returned
}

void ScreenBeep() {
  if (ScreenCalls.Beep) ScreenCalls.Beep();
}

void ScreenIdle() {
  if (ScreenCalls.Idle) ScreenCalls.Idle();
}
