// The editor's picture (F8) drawn by boxshape-render itself, the program installed beside the editor.
#include "platform/render_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/param_file.h"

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

// Reads what the pipe holds now into text; false once the writer has closed it.
bool ReadAvailable(int pipe, std::string& text) {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(pipe, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// The share done that the renderer's progress bar ("[###   ]  42%  ...") shows last, -1 before the first.
int LastPercent(const std::string& said) {
  std::size_t sign = said.rfind('%');
  if (sign == std::string::npos) return -1;
  std::size_t digits = said.find_last_not_of("0123456789 ", sign - 1);
  digits = digits == std::string::npos ? 0 : digits + 1;
  return std::atoi(said.c_str() + digits);
}

// A picture drawn faster than this needs no way out, and its row-2 message would only flicker.
constexpr auto FirstLook = std::chrono::milliseconds(300);
constexpr int LookMilliseconds = 100;

// Follows the renderer's standard error until it closes, asking watch between looks; a "no" from watch
// interrupts the renderer as Ctrl-C would, and it then removes what it had begun to write.
bool FollowDrawing(pid_t child, int errors, DrawingWatch watch, std::string& said) {
  fcntl(errors, F_SETFL, fcntl(errors, F_GETFL) | O_NONBLOCK);
  auto nextLook = std::chrono::steady_clock::now() + FirstLook;
  bool stopped = false;
  for (;;) {
    pollfd look = {errors, POLLIN, 0};
    if (poll(&look, 1, LookMilliseconds) > 0 && !ReadAvailable(errors, said)) break;
    auto now = std::chrono::steady_clock::now();
    if (stopped || now < nextLook) continue;
    nextLook = now + std::chrono::milliseconds(LookMilliseconds);
    if (!watch(LastPercent(said))) {
      kill(child, SIGINT);
      stopped = true;
    }
  }
  close(errors);
  return stopped;
}

// The renderer's one-line error, its last, without its program name and line end.
std::string ErrorLine(const std::string& text) {
  const std::string prefix = "boxshape-render: ";
  std::size_t at = text.rfind(prefix);
  if (at == std::string::npos) return "";
  at += prefix.size();
  return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

bool PlatformWritesPictures() { return true; }

// Only the page has the button; here F8 writes the picture.
std::string PlatformOfferPicture(const std::string&, int, int, const std::string&) {
  return "Save picture is the web page's button: F8 saves a picture here.";
}

std::string DrawWithRenderer(const std::string& drawing, int width, int height, const std::string& fileName,
                             DrawingWatch watch) {
  const std::string program = ProgramFolder() + "boxshape-render";
  std::string size = "--size=" + std::to_string(width) + "x" + std::to_string(height);
  std::string output = "--output=" + fileName;
  char* arguments[] = {const_cast<char*>("boxshape-render"), const_cast<char*>("-"), size.data(), output.data(),
                       const_cast<char*>("--progress"), nullptr};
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
  std::string said;
  bool stopped = FollowDrawing(child, errors[0], watch, said);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (stopped) return "Drawing stopped: no picture written.";
  std::string why = ErrorLine(said);
  return "Can't draw: " + (why.empty() ? std::string("boxshape-render ended without a picture.") : why);
}
