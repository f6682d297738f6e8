// The help viewer ("?"): the outside viewer runs on the help file, then the graphics screen is rebuilt.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "boxes/box_table.h"
#include "files/param_file.h"
#include "screen/screen.h"

std::string ProgramFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, static_cast<size_t>(length));
  return folder.substr(0, folder.rfind('/') + 1);
}

void ShowHelp() {
  ScreenMode(TextMode);
  // A relative directory is taken from the program's folder, so that an installed tree still finds its
  // help text after it was moved or unpacked somewhere else.
  std::filesystem::path directory = HelpDirectory;
  if (directory.is_relative()) directory = (std::filesystem::path(ProgramFolder()) / directory).lexically_normal();
  bool started = RunCommand("LIST " + (directory / HelpFileName).string());
  SetEditorScreen();
  RedrawAll();
  if (!started) ShowMessage("Can't start the help viewer.");
}
