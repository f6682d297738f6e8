// What the editor needs of the machine it runs on; each executable links one implementation.
#pragma once
#include <cstdint>
#include <string>

#include "screen/keyboard.h"
#include "shell/editor_state.h"

// Opens the display and the keyboard; false, after one line on standard error that says how to get a
// display, when none can be had.
bool PlatformStart(int argc, char** argv);
// The drawing named on the command line, to be loaded at start-up as "g" loads it; "" for none. Asked
// after PlatformStart.
std::string PlatformStartFile();
// InputEvent PlatformNextEvent() is declared in screen/keyboard.h beside the inline poll that calls it.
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
// What the editor hands the platform to draw beneath the emulated screen: where, and in live mode the
// attractor of these maps.
struct LiveLayerRequest {
  int MapCount;             // 0: no live layer
  float Maps[MaxBoxes][7];  // x' = m0 x + m1 y + m4, y' = m2 x + m3 y + m5, chosen with probability m6
  float World[4];           // the world window in force: x1, y1, x2, y2
  int View[4];              // the drawing area on the emulated screen, in its pixels: x1, y1, x2, y2
  bool Live;                // live mode is on, whether or not its maps draw anything
  float Zoom;               // the world window's zoom from the normal or wide view, 1 at that view
};
// Called by the editor after each command and each move of a drag; maps only in live mode.
void PlatformShowLiveLayer(const LiveLayerRequest& layer);
// Called for F3: the PNG picture shown faintly behind the drawing area, "" for none. Why it cannot be shown
// ("cannot be opened"; the backdrop is then left as it was), else "".
std::string PlatformSetBackdrop(const std::string& fileName);
// Draws the attractor of a drawing (the text of its parameter file) into the PNG file as boxshape-render
// draws a file with its defaults, width x height pixels, saved as "p" saves; "" or the message why not.
// For F8: the renderer itself draws it, so that the picture is the renderer's to the byte.
// watch is asked about every tenth of a second while the picture is drawn, with the share done in per cent
// (-1 while not known); when it answers false the drawing stops and no file is left.
using DrawingWatch = bool (*)(int percent);
std::string PlatformDrawPicture(const std::string& drawing, int width, int height, const std::string& fileName,
                                DrawingWatch watch);
// False where pictures are not written by F8 but offered by the page's button.
bool PlatformWritesPictures();
// For the page's "Save picture" button: the same picture as PlatformDrawPicture draws, handed to the user
// as a download named fileName; "" or the message why not.
std::string PlatformOfferPicture(const std::string& drawing, int width, int height, const std::string& fileName);
// Shows the picture, returns the display to what it was and ends the program with the status.
[[noreturn]] void PlatformFinish(int status);
// The backdrop shown, for F4: 4 bytes a pixel (red, green, blue, alpha), rows from the top; Rgba is nullptr
// when there is none. The pixels stay as they are until the next PlatformSetBackdrop.
struct BackdropPixels {
  const std::uint8_t* Rgba;
  int Width, Height;
};
BackdropPixels PlatformBackdropPixels();
