// The editor's picture (F8) drawn by boxshape-render itself, the program installed beside the editor.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/param_file.h"
#include "platform/platform.h"

extern char** environ;

namespace {

// Writes all of the text, then closes the pipe so that the renderer sees its input end.
void WriteAndClose(int pipe, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t written = write(pipe, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  close(pipe);
}

std::string ReadAll(int pipe) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(pipe, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe);
  return text;
}

// The renderer's one-line error without its program name and line end.
std::string ErrorLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  const std::string prefix = "boxshape-render: ";
  if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  return line;
}

}  // namespace

// Only the page has the button; here F8 writes the picture.
std::string PlatformOfferPicture(const std::string&, int, int, const std::string&) {
  return "Save picture is the web page's button: F8 saves a picture here.";
}

std::string PlatformDrawPicture(const std::string& drawing, int width, int height, const std::string& fileName) {
  const std::string program = ProgramFolder() + "boxshape-render";
  std::string size = "--size=" + std::to_string(width) + "x" + std::to_string(height);
  std::string output = "--output=" + fileName;
  char* arguments[] = {const_cast<char*>("boxshape-render"), const_cast<char*>("-"), size.data(), output.data(),
                       nullptr};
  int input[2], errors[2];
  if (pipe2(input, O_CLOEXEC) != 0) return "Can't draw: " + std::string(std::strerror(errno)) + ".";
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close(input[0]), close(input[1]);
    return "Can't draw: " + std::string(std::strerror(errno)) + ".";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  pid_t child;
  int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(errors[1]);
  if (failed != 0) {
    close(input[1]), close(errors[0]);
    return "Can't draw: boxshape-render is not installed beside the editor.";
  }
  WriteAndClose(input[1], drawing);
  std::string said = ReadAll(errors[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  std::string why = ErrorLine(said);
  return "Can't draw: " + (why.empty() ? std::string("boxshape-render ended without a picture.") : why);
}
