// Saving a file under a name a user typed: the editor's "p" and boxshape-render's output share these rules.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

// Refusals of the save rules themselves, beside the system's error numbers.
constexpr int NotAPlainFile = -1;      // a folder, FIFO, device or socket is never replaced nor opened
constexpr int CannotReserveRoom = -2;  // in place, on a file system that cannot promise the room first

// One save from StartSave to FinishSave or AbandonSave.
struct PendingSave {
  std::string Target;      // the end of the chain of symbolic links the typed name starts
  bool Exists = false;     // Target is a file, described by Existing
  struct stat Existing {};
  std::string Temporary;   // the new file beside Target, renamed over it at the end; "" when Target is
                           // written where it lies (it has other hard links, or its folder takes no new file)
  int File = -1;           // open for writing on Temporary
};

// Checks the name and creates the temporary file, so that a place that cannot be written is known before
// any work. Returns 0 or the error; on an error nothing is left to undo.
int StartSave(const std::string& typedName, PendingSave& save);
// Puts the bytes under the name, keeping the owner, group, mode and extended attributes of a file replaced.
// Nothing is written that cannot be finished: a failure leaves an existing file whole. Returns 0 or the error.
int FinishSave(PendingSave& save, std::string_view bytes);
// Gives the save up and removes its temporary file.
void AbandonSave(PendingSave& save);
// Both steps at once, for the editor's "p".
int SaveFile(const std::string& typedName, std::string_view bytes);

// A failed save in one phrase for a command-line tool's error line: the refusals, else the system's text.
std::string SaveErrorText(int error);

// Whether both names reach one existing file, through symbolic or hard links: a tool refuses to write its
// output over its input, which any failure would lose.
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a path: "." for a bare name.
std::string FolderOf(const std::string& path);
