// Program entry: start-up, the command loop, and the end.
#include "platform/platform.h"
#include "shell/editor_state.h"

int main(int argc, char** argv) {
  if (!PlatformStart(argc, argv)) FatalError("Illegal function call");
  StartUp();
  CommandLoop();
  PlatformFinish(0);
}
