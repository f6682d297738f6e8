// The platform of a program that uses the editor's core without a display or a keyboard (boxshape-render).
#include <cstdlib>

#include "platform/platform.h"

bool PlatformStart(int, char**) { return true; }

InputEvent PlatformNextEvent() { return NoEvent; }

void PlatformIdle() {}

void PlatformBeep() {}

bool PlatformKeyboardRedirected() { return true; }

void PlatformPause() {}


void PlatformFileWritten() {}

bool PlatformRunCommand(const std::string&) { return false; }

void PlatformShowLiveLayer(const LiveLayerRequest&) {}

std::string PlatformSetBackdrop(const std::string&) { return "No backdrop without a display."; }

void PlatformFinish(int status) { std::exit(status); }
