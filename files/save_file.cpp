// Saving under a typed name: links followed, only plain files replaced, nothing written that cannot finish.
#include "files/save_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int MaxLinkHops = 40;

bool WriteAll(int file, std::string_view bytes) {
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

#if defined(__EMSCRIPTEN__)
// The browser's file system (the web page) has no file-size limit, no fallocate and no extended attributes.
bool WithinSizeLimit(std::size_t) { return true; }
void CopyExtendedAttributes(const std::string&, int) {}
int ReserveRoom(int, off_t) { return 0; }
#else
// A write that crosses the file-size limit (ulimit -f) stops there, so such a save is refused unbegun.
bool WithinSizeLimit(std::size_t size) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

// The replaced file's extended attributes, as far as this process may set them (not a root-only one as a
// user, nor on a file system without them).
void CopyExtendedAttributes(const std::string& from, int to) {
  ssize_t size = llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = llistxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    ssize_t length = lgetxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::string value(static_cast<std::size_t>(length), '\0');
    length = lgetxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0);
  }
}

// Takes room for size bytes, or says why it cannot.
int ReserveRoom(int file, off_t size) {
  if (fallocate(file, 0, 0, size) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? CannotReserveRoom : errno;
}
#endif

// The new file becomes what the replaced one was: owner and group where this process may give them (a user
// keeps a file as theirs, perhaps in its group), extended attributes, and last the mode, which a change of
// owner would have cut. Returns 0 or the error number.
int TakeOverAttributes(int file, const std::string& target, const struct stat& existing) {
  if (fchown(file, existing.st_uid, existing.st_gid) != 0 && fchown(file, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    // not this process's to give: the file stays its own
  }
  CopyExtendedAttributes(target, file);
  return fchmod(file, existing.st_mode & 07777) == 0 ? 0 : errno;
}

// Writes the target where it lies, so every link to it sees the new contents. Room for the bytes is taken
// first, so that a full disk leaves the old contents whole; where room cannot be promised, nothing is written.
int WriteInPlace(const std::string& target, const struct stat& existing, std::string_view bytes) {
  int file = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return errno;
  struct stat opened;
  int error = 0;
  if (fstat(file, &opened) != 0) {
    error = errno;
  } else if (opened.st_dev != existing.st_dev || opened.st_ino != existing.st_ino) {
    error = EACCES;  // the name was given to another file after it was checked
  } else {
    error = ReserveRoom(file, static_cast<off_t>(bytes.size()));
  }
  if (error == 0 &&
      (!WriteAll(file, bytes) || ftruncate(file, static_cast<off_t>(bytes.size())) != 0 || fsync(file) != 0)) {
    error = errno;
  }
  if (close(file) != 0 && error == 0) error = errno;
  return error;
}

// Writes the temporary file whole and renames it over the target. Returns 0 or the error number.
int WriteAndRename(PendingSave& save, std::string_view bytes) {
  int error = 0;
  if (!WriteAll(save.File, bytes) || fsync(save.File) != 0) error = errno;
  if (error == 0 && save.Exists) error = TakeOverAttributes(save.File, save.Target, save.Existing);
  if (close(save.File) != 0 && error == 0) error = errno;
  save.File = -1;
  if (error == 0 && rename(save.Temporary.c_str(), save.Target.c_str()) != 0) error = errno;
  return error;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int StartSave(const std::string& typedName, PendingSave& save) {
  save = PendingSave{};
  save.Target = typedName;
  if (int error = FollowLinks(save.Target)) return error;
  save.Exists = lstat(save.Target.c_str(), &save.Existing) == 0;
  if (!save.Exists && errno != ENOENT) return errno;
  if (save.Exists) {
    if (!S_ISREG(save.Existing.st_mode)) return NotAPlainFile;
    if (access(save.Target.c_str(), W_OK) != 0) return errno;
    // Replacing the file would part this name from its other links.
    if (save.Existing.st_nlink > 1) return 0;
  }
  // Readable by its owner alone until it has the permissions of the file it replaces; the kernel takes the
  // umask from a new file's mode.
  int error = CreateTemporaryFile(save.Target, save.Exists ? 0600 : 0666, save.Temporary, save.File);
  if (error != 0) save.Temporary.clear();
  // A writable file in a folder that takes no new file.
  if (save.Exists && (error == EACCES || error == EPERM)) return 0;
  return error;
}

int FinishSave(PendingSave& save, std::string_view bytes) {
  int error = WithinSizeLimit(bytes.size()) ? 0 : EFBIG;
  if (error == 0) {
    error = save.Temporary.empty() ? WriteInPlace(save.Target, save.Existing, bytes) : WriteAndRename(save, bytes);
  }
  if (error != 0) AbandonSave(save);
  save = PendingSave{};
  return error;
}

void AbandonSave(PendingSave& save) {
  if (save.File >= 0) close(save.File);
  if (!save.Temporary.empty()) unlink(save.Temporary.c_str());
  save = PendingSave{};
}

int SaveFile(const std::string& typedName, std::string_view bytes) {
  PendingSave save;
  int error = StartSave(typedName, save);
  return error != 0 ? error : FinishSave(save, bytes);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string SaveErrorText(int error) {
  if (error == NotAPlainFile) return "not a plain file, which is never replaced";
  if (error == CannotReserveRoom) return "the disk cannot reserve room to write it in place";
  return std::strerror(error);
}
