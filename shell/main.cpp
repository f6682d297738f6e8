// Program entry: start-up, the command loop, and the end.
#include <cstdio>
#include <cstring>

#include "files/param_file.h"
#include "platform/platform.h"
#include "shell/editor_state.h"

int main(int argc, char** argv) {
  // Answered before any display is opened, so that it works without one.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const char* slash = std::strrchr(argv[0], '/');
    std::printf("%s %s, %s\n", slash ? slash + 1 : argv[0], BOXSHAPE_VERSION, BOXSHAPE_LICENSE);
    return 0;
  }
  if (!PlatformStart(argc, argv)) return 1;
  StartUp();
  OpenStartFile(PlatformStartFile());
  CommandLoop();
  PlatformFinish(0);
}
