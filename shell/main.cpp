// Program entry: start-up, the command loop, and the end.
#include "platform/platform.h"
#include "shell/editor_state.h"

int main(int argc, char** argv) {
  if (!PlatformStart(argc, argv)) return 1;
  StartUp();
  CommandLoop();
  PlatformFinish(0);
}
