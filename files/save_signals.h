// Saves of a command-line tool that SIGTERM and SIGHUP never leave half made.
#pragma once
#include <string>

#include "files/save_file.h"

// StartSave for a program that ends on SIGTERM and SIGHUP: from here on either signal removes the save's
// temporary file first, then ends the program as it would.
int StartSaveRemovedOnEnd(const std::string& typedName, PendingSave& save);
// Called once the save is finished or given up: the signals then have nothing to remove.
void SaveEnded();
