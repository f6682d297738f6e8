// What the editor needs of the machine it runs on; each executable links one implementation.
#pragma once
#include <string>

#include "screen/keyboard.h"

// Opens the display and the keyboard; false, after one line on standard error that says how to get a
// display, when none can be had.
bool PlatformStart(int argc, char** argv);
// The drawing named on the command line, to be loaded at start-up as "g" loads it; "" for none. Asked
// after PlatformStart.
std::string PlatformStartFile();
// Key PlatformNextKey() is declared in screen/keyboard.h beside the inline poll that calls it.
// Called while waiting for a key between empty polls: lets the platform sleep until something happens.
void PlatformIdle();
// A short warning sound for a refused key.
void PlatformBeep();
// True when keys do not come from a person at a console (the fatal report then skips its key wait).
bool PlatformKeyboardRedirected();
// Called after the editor has written a file: the web page keeps its folder in the browser's storage.
void PlatformFileWritten();
// The fatal report's brief pause before it waits for a key: keys pressed meanwhile are then discarded.
void PlatformPause();
// Runs "PROGRAM ARGUMENT" without a shell and waits; false when it could not be started.
bool PlatformRunCommand(const std::string& line);
// Draws the attractor of a drawing (the text of its parameter file) as boxshape-render draws a file with
// its defaults, width x height pixels, into png; "" or the message why not. For F8; the renderer's own
// parts supply it, so only the programs link the PNG library.
std::string PlatformDrawPicture(const std::string& drawing, int width, int height, std::string& png);
// Shows the picture, returns the display to what it was and ends the program with the status.
[[noreturn]] void PlatformFinish(int status);
