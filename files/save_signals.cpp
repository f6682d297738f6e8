// SIGTERM and SIGHUP remove the temporary file of the save under way before they end the program.
#include "files/save_signals.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>

namespace {

// The temporary file's name where the handler can read it without allocating.
char Temporary[PATH_MAX];

void OnEndingSignal(int signal) {
  if (Temporary[0] != '\0') unlink(Temporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int StartSaveRemovedOnEnd(const std::string& typedName, PendingSave& save) {
  // The signals wait until the handler knows the name of the file it is to remove.
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, &before);
  std::signal(SIGTERM, OnEndingSignal);
  std::signal(SIGHUP, OnEndingSignal);
  int error = StartSave(typedName, save);
  std::snprintf(Temporary, sizeof Temporary, "%s", save.Temporary.c_str());
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

void SaveEnded() { Temporary[0] = '\0'; }
