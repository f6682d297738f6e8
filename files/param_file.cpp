// Saving ("p") and loading ("g") the parameter file; a failure is a message and changes nothing.
#include "files/param_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "boxes/box_table.h"
#include "boxes/history.h"
#include "maps/param_text.h"
#include "files/save_file.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace {

const char AccessErrorMessage[] = "Path/File access error";
// A file that has not given its drawing by then is no parameter file, however much more it holds.
constexpr std::size_t MaxDrawingStart = 1 << 20;


// Why a file cannot be opened for loading, as the user is told.
const char* OpenFailureMessage(const std::string& name, int error) {
  struct stat folder;
  switch (error) {
    case ENOENT:
      return stat(FolderOf(name).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? "File not found"
                                                                                   : "Path not found";
    case ENOTDIR: return "Path not found";
    case EACCES: case EPERM: case ELOOP: case ENXIO: return AccessErrorMessage;
    case ENAMETOOLONG: return "Bad file name";
    default: return "File not found";
  }
}

// Reads the open file's first MiB, and one byte more to tell a file that ends there from one that goes on.
// Returns "" with the drawing in contents, or the message to show.
std::string ReadDrawing(int file, ParamFileContents& contents) {
  std::string bytes(MaxDrawingStart + 1, '\0');
  std::size_t length = 0;
  while (length < bytes.size()) {
    ssize_t count = read(file, &bytes[length], bytes.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return AccessErrorMessage;
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  bool whole = length <= MaxDrawingStart;
  std::string message = ReadParamText(std::string_view(bytes.data(), std::min(length, MaxDrawingStart)), contents, whole);
  if (!whole && message == PastEndOfFileMessage) return "Can't load: the file is too large.";
  return message;
}

std::string AskFileName() {
  ShowPrompt("Enter the file name: ");
  return ReadLine(false);
}

// Reads the drawing of the named file into contents, only when it is a plain file: a FIFO or a device is
// never waited on. Returns "" or the message to show.
std::string ReadParamFile(const std::string& name, ParamFileContents& contents) {
  int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return OpenFailureMessage(name, errno);
  struct stat status;
  bool plain = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  std::string message = plain ? ReadDrawing(file, contents) : AccessErrorMessage;
  close(file);
  return message;
}

}  // namespace

bool ReadNamedDrawing(const std::string& name, ParamFileContents& contents) {
  std::string refusal = name.empty() ? "Bad file name or number" : ReadParamFile(name, contents);
  if (!refusal.empty()) ShowMessage(refusal);
  return refusal.empty();
}

const char* FileErrorMessage(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: return "Path not found";
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return "Bad file name";
    case EMFILE: case ENFILE: return "Too many files";
    case ENOSPC: case EDQUOT: case EFBIG: return "Disk full";
    case CannotReserveRoom: return "Can't save: the disk cannot reserve room to write the file in place.";
    case EBUSY: case ETXTBSY: case EAGAIN: return "Permission denied";
    default: return AccessErrorMessage;
  }
}

std::string ParamFileText() {
  MapTable maps;
  maps.Count = BoxTable.BoxCount;
  std::copy(&ParamTable[0][0], &ParamTable[0][0] + sizeof ParamTable / sizeof(float), &maps.P[0][0]);
  return ParamText(maps);
}

void SetBoxesFromMaps(const ParamFileContents& contents) {
  BoxTable.BoxCount = contents.BoxCount;
  for (int box = 1; box <= contents.BoxCount; ++box) {
    for (int k = 1; k <= 6; ++k) ParamTable[box][k] = contents.Params[box][k];
    std::copy(contents.CornerX[box], contents.CornerX[box] + 5, BoxTable.CornerX[box]);
    std::copy(contents.CornerY[box], contents.CornerY[box] + 5, BoxTable.CornerY[box]);
    ComputeHomeMark(box);
  }
  BoxTable.CurrentBox = contents.BoxCount;
  EditorState.SelectedCorner1 = 0;
  EditorState.SelectedCorner2 = 0;
}

void SaveParams() {
  std::string name = AskFileName();
  if (name.empty()) {
    ShowMessage("Bad file name or number");
    return;
  }
  DeriveParams();
  int error = SaveFile(name, ParamFileText());
  if (error != 0) {
    ShowMessage(FileErrorMessage(error));
    return;
  }
  PlatformFileWritten();
  EditorState.Modified = false;
}

namespace {

// Loads the named file over the drawing, or shows why not and changes nothing.
void LoadNamedFile(const std::string& name) {
  static ParamFileContents contents;
  if (!ReadNamedDrawing(name, contents)) return;
  SetBoxesFromMaps(contents);
  EditorState.Modified = false;
  ClearGraphicsViewport();
  RedrawAll();
}

}  // namespace

void LoadParams() {
  if (!ConfirmDiscard()) return;
  LoadNamedFile(AskFileName());
}

void OpenStartFile(const std::string& name) {
  if (name.empty()) return;
  LoadNamedFile(name);
  StartHistory();
  if (!EditorState.MessageShown) ShowStatus();
}
