// Saving ("p") and loading ("g") the parameter file; a failure is a message and changes nothing.
#include "files/param_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boxes/box_table.h"
#include "files/param_reader.h"
#include "ifs/param_table.h"
#include "platform/platform.h"
#include "screen/number_format.h"
#include "screen/screen.h"

namespace {

const char ParamPicture[] = " ###.#####";

// The message a user sees for a failed file operation.
const char* FileErrorMessage(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: return "Path not found";
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return "Bad file name";
    case EMFILE: case ENFILE: return "Too many files";
    case ENOSPC: case EDQUOT: case EFBIG: return "Disk full";
    case EBUSY: case ETXTBSY: case EAGAIN: return "Permission denied";
    default: return "Path/File access error";
  }
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ParamFileText() {
  std::string text = FormatFree(static_cast<float>(BoxTable.BoxCount)) + "\r\n" + FormatFree(0) + "\r\n";
  for (int box = 1; box <= BoxTable.BoxCount; ++box) {
    for (int k = 1; k <= 7; ++k) text += FormatPicture(ParamPicture, {ParamTable[box][k]});
    text += "\r\n";
  }
  return text;
}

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

// Writes a new file beside the target and renames it over the target only when every byte is on disk,
// so a failure leaves an existing file whole. Returns 0 or the error number.
int ReplaceFile(const std::string& typedName, const std::string& bytes) {
  struct stat existing;
  bool exists = stat(typedName.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
  if (exists && access(typedName.c_str(), W_OK) != 0) return errno;
  // A link stays a link: the file it leads to is the one replaced.
  char* resolved = exists ? realpath(typedName.c_str(), nullptr) : nullptr;
  std::string name = resolved ? resolved : typedName;
  std::free(resolved);
  std::string temporary = FolderOf(name) + "/.boxshape-save-XXXXXX";
  int file = mkstemp(temporary.data());
  if (file < 0) return errno;
  mode_t mode = exists ? existing.st_mode & 07777 : 0666 & ~umask(umask(0));
  int error = 0;
  if (fchmod(file, mode) != 0 || !WriteAll(file, bytes) || fsync(file) != 0) error = errno;
  if (close(file) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

// The whole file, or the message for why it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& bytes, const char*& message) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) {
    struct stat folder;
    bool folderExists = stat(FolderOf(name).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
    message = errno == ENOENT && folderExists                       ? "File not found"
              : errno == ENOENT || errno == ENOTDIR                 ? "Path not found"
              : errno == EACCES || errno == EPERM                   ? "Path/File access error"
              : errno == ENAMETOOLONG                               ? "Bad file name"
                                                                    : "File not found";
    return false;
  }
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) message = "Path/File access error";  // a directory reads as an error
  return !failed;
}

std::string AskFileName() {
  ShowPrompt("Enter the file name: ");
  return ReadLine(false);
}

}  // namespace

void SetBoxesFromMaps(const ParamFileContents& contents) {
  BoxTable.BoxCount = contents.BoxCount;
  for (int box = 1; box <= contents.BoxCount; ++box) {
    const float* p = contents.Params[box];
    for (int k = 1; k <= 6; ++k) ParamTable[box][k] = p[k];
    float* x = BoxTable.CornerX[box];
    float* y = BoxTable.CornerY[box];
    // Each coordinate is rounded once, from the exact sum.
    x[LL] = p[5];
    y[LL] = p[6];
    x[LR] = static_cast<float>(static_cast<double>(p[5]) + p[1]);
    y[LR] = static_cast<float>(static_cast<double>(p[6]) + p[3]);
    x[UL] = static_cast<float>(static_cast<double>(p[5]) + p[2]);
    y[UL] = static_cast<float>(static_cast<double>(p[6]) + p[4]);
    x[UR] = static_cast<float>(static_cast<double>(p[1]) + p[2] + p[5]);
    y[UR] = static_cast<float>(static_cast<double>(p[3]) + p[4] + p[6]);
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
  int error = ReplaceFile(name, ParamFileText());
  if (error != 0) {
    ShowMessage(FileErrorMessage(error));
    return;
  }
  PlatformFileWritten();
  EditorState.Modified = false;
}

void LoadParams() {
  if (EditorState.Modified && !AskYesNo()) return;
  std::string name = AskFileName();
  if (name.empty()) {
    ShowMessage("Bad file name or number");
    return;
  }
  std::string bytes;
  const char* message = nullptr;
  if (!ReadWholeFile(name, bytes, message)) {
    ShowMessage(message);
    return;
  }
  static ParamFileContents contents;
  std::string refusal = ReadParamText(bytes, contents);
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  SetBoxesFromMaps(contents);
  EditorState.Modified = false;
  ClearGraphicsViewport();
  RedrawAll();
}
