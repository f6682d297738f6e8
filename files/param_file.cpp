// Saving ("p") and loading ("g") the parameter file; a failure is a message and changes nothing.
#include "files/param_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>

#include "boxes/box_table.h"
#include "boxes/history.h"
#include "files/param_reader.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/number_format.h"
#include "screen/screen.h"

namespace {

const char ParamPicture[] = " ###.#####";
const char AccessErrorMessage[] = "Path/File access error";
// A file that has not given its drawing by then is no parameter file, however much more it holds.
constexpr std::size_t MaxDrawingStart = 1 << 20;
constexpr int MaxLinkHops = 40;


bool WriteAll(int file, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Where saving under a name puts the file: the end of the chain of symbolic links the name starts, which
// may be a missing file, as opening the name would create it. Returns 0 or the error number.
int FollowLinks(std::string& name) {
  for (int hops = 0; hops < MaxLinkHops; ++hops) {
    char target[PATH_MAX];
    ssize_t length = readlink(name.c_str(), target, sizeof target);
    if (length < 0) return 0;  // no link: what the name is, or why it cannot be reached, shows from here on
    if (static_cast<std::size_t>(length) == sizeof target) return ENAMETOOLONG;
    std::string next(target, static_cast<std::size_t>(length));
    name = next[0] == '/' ? next : FolderOf(name) + "/" + next;
  }
  return ELOOP;
}

// Writes the new file and renames it over the target only when every byte is on disk, so a failure leaves
// an existing file whole. existing: the target's status, null when there is none.
int WriteAndRename(int file, const std::string& temporary, const std::string& target, const std::string& bytes,
                   const struct stat* existing) {
  int error = 0;
  if (!WriteAll(file, bytes) || fsync(file) != 0) error = errno;
  if (error == 0 && existing && fchmod(file, existing->st_mode & 07777) != 0) error = errno;
  if (close(file) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

// Takes room for size bytes where the file system can; the browser's (the web page) has no fallocate.
bool ReserveRoom(int file, off_t size) {
#if defined(__EMSCRIPTEN__)
  (void)file;
  (void)size;
  return true;
#else
  return fallocate(file, 0, 0, size) == 0 || errno == EOPNOTSUPP;
#endif
}

// Writes the target where it lies, so every link to it sees the new contents. Room for the bytes is taken
// first, so that a full disk or a file-size limit leaves the old contents whole.
int WriteInPlace(const std::string& target, const struct stat& existing, const std::string& bytes) {
  int file = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return errno;
  struct stat opened;
  int error = 0;
  if (fstat(file, &opened) != 0) {
    error = errno;
  } else if (opened.st_dev != existing.st_dev || opened.st_ino != existing.st_ino) {
    error = EACCES;  // the name was given to another file after it was checked
  } else if (!ReserveRoom(file, static_cast<off_t>(bytes.size()))) {
    error = errno;
  } else if (!WriteAll(file, bytes) || ftruncate(file, static_cast<off_t>(bytes.size())) != 0 || fsync(file) != 0) {
    error = errno;
  }
  if (close(file) != 0 && error == 0) error = errno;
  return error;
}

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

std::string AskFileName() {
  ShowPrompt("Enter the file name: ");
  return ReadLine(false);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* FileErrorMessage(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: return "Path not found";
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return "Bad file name";
    case EMFILE: case ENFILE: return "Too many files";
    case ENOSPC: case EDQUOT: case EFBIG: return "Disk full";
    case EBUSY: case ETXTBSY: case EAGAIN: return "Permission denied";
    default: return AccessErrorMessage;
  }
}

int SaveFile(const std::string& typedName, const std::string& bytes) {
  std::string target = typedName;
  int error = FollowLinks(target);
  if (error != 0) return error;
  struct stat existing;
  bool exists = lstat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists) {
    // A device, a FIFO, a socket or a folder is never replaced, nor opened.
    if (!S_ISREG(existing.st_mode)) return EACCES;
    if (access(target.c_str(), W_OK) != 0) return errno;
    // Replacing the file would part this name from its other links.
    if (existing.st_nlink > 1) return WriteInPlace(target, existing, bytes);
  }
  std::string temporary;
  int file = -1;
  // Readable by its owner alone until it has the permissions of the file it replaces.
  error = CreateTemporaryFile(target, exists ? 0600 : 0666, temporary, file);
  // A writable file in a folder that takes no new file.
  if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, existing, bytes);
  if (error != 0) return error;
  return WriteAndRename(file, temporary, target, bytes, exists ? &existing : nullptr);
}

int CreateTemporaryFile(const std::string& target, unsigned mode, std::string& temporary, int& file) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = FolderOf(target) + "/.boxshape-save-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (file >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

std::string ParamFileText() {
  std::string text = FormatFree(static_cast<float>(BoxTable.BoxCount)) + "\r\n" + FormatFree(0) + "\r\n";
  for (int box = 1; box <= BoxTable.BoxCount; ++box) {
    for (int k = 1; k <= 7; ++k) text += FormatPicture(ParamPicture, {ParamTable[box][k]});
    text += "\r\n";
  }
  return text;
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
  if (name.empty()) {
    ShowMessage("Bad file name or number");
    return;
  }
  static ParamFileContents contents;
  std::string refusal = ReadParamFile(name, contents);
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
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
