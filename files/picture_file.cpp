// The attractor as a picture file (F8), drawn by the renderer the program links and saved as "p" saves.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/param_file.h"
#include "files/save_file.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "render/picture.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

constexpr int DefaultWidth = 1920;
constexpr int DefaultHeight = 1080;

// The size a name ending in "@WxH.png" asks for, else the default.
void SizeFromName(const std::string& name, int& width, int& height) {
  width = DefaultWidth;
  height = DefaultHeight;
  std::size_t at = name.rfind('@');
  if (at == std::string::npos) return;
  int w = 0, h = 0, length = 0;
  const char* size = name.c_str() + at + 1;
  if (std::sscanf(size, "%9dx%9d%n", &w, &h, &length) == 2 && strcasecmp(size + length, ".png") == 0) {
    width = w;
    height = h;
  }
}

// Where the file went, as the user can find it again: a name without a folder is given with the folder.
std::string WhereWritten(const std::string& name) {
  char folder[PATH_MAX];
  if (name[0] == '/' || !getcwd(folder, sizeof folder)) return name;
  return std::string(folder) + "/" + name;
}

// Row 2 holds one line: a longer message ends at its last clause that fits.
std::string OneRow(const std::string& message) {
  if (message.size() <= static_cast<std::size_t>(ScreenWidth)) return message;
  std::size_t cut = message.find_last_of(",;", ScreenWidth - 1);
  return cut == std::string::npos ? message.substr(0, ScreenWidth) : message.substr(0, cut) + ".";
}

// A picture may replace a picture, never a file of another kind: least of all the drawing's own file.
bool HoldsSomethingElse(const std::string& name) {
  int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  static const unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char start[sizeof PngSignature];
  struct stat status;
  bool plain = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  bool other = plain && status.st_size > 0 &&
               (read(file, start, sizeof start) != sizeof start || std::memcmp(start, PngSignature, sizeof start) != 0);
  close(file);
  return other;
}

// Row 2 while the renderer draws; a key, a press or the window's close button stops it.
bool WatchDrawing(int percent) {
  ShowMessage(percent < 0 ? std::string("Drawing the picture; any key stops.")
                          : "Drawing the picture: " + std::to_string(percent) + " % done; any key stops.");
  Keyboard.QuietPolls = 0;
  return !Keyboard.CloseRequested && !PollAnyKey();
}

}  // namespace

void SavePicture() {
  if (!PlatformWritesPictures()) {
    ShowMessage("Use the Save picture button.");
    return;
  }
  ShowPrompt("Picture file name: ");
  std::string name = ReadLine(false);
  if (name.empty()) {
    ShowMessage("Bad file name or number");
    return;
  }
  // A large picture takes long to draw: a missing folder is told first. Writing is checked by the save,
  // which may write an existing file in a folder that takes no new one.
  struct stat folder;
  int missing = stat(FolderOf(name).c_str(), &folder) != 0 ? errno : S_ISDIR(folder.st_mode) ? 0 : ENOTDIR;
  if (missing != 0) {
    ShowMessage(FileErrorMessage(missing));
    return;
  }
  if (HoldsSomethingElse(name)) {
    ShowMessage(MessageWithName("Can't draw over ", name, ": it is not a PNG picture."));
    return;
  }
  int width = 0, height = 0;
  SizeFromName(name, width, height);
  if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide) {
    ShowMessage("Can't draw: each side of the picture must be 1 to " + std::to_string(MaxPictureSide) + ".");
    return;
  }
  DeriveParams();
  std::string refusal = PlatformDrawPicture(ParamFileText(), width, height, name, WatchDrawing);
  if (!refusal.empty()) {
    ShowMessage(OneRow(refusal));
    return;
  }
  PlatformFileWritten();
  std::string said = "Picture " + std::to_string(width) + " x " + std::to_string(height) + " written to ";
  std::string where = WhereWritten(name);
  // Row 2 holds one line: the start of a long folder gives way to the file's own name.
  std::size_t room = ScreenWidth - said.size();
  if (where.size() > room) where = "..." + where.substr(where.size() - (room - 3));
  ShowMessage(said + where);
}

void OfferPicture() {
  const std::string size = std::to_string(DefaultWidth) + " x " + std::to_string(DefaultHeight);
  const std::string name = "boxshape.png";
  // Drawing takes seconds: the user sees why the editor waits.
  ShowMessage("Drawing the picture, " + size + "...");
  DeriveParams();
  std::string refusal = PlatformOfferPicture(ParamFileText(), DefaultWidth, DefaultHeight, name);
  ShowMessage(refusal.empty() ? "Picture " + size + " saved as " + name + "." : OneRow(refusal));
}
