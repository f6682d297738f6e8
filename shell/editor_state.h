// The editor's shared state and fixed values, start-up, the command loop and the two text rows.
#pragma once
#include <string>

#include "maps/maps.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

constexpr float HomeMarkLength = 0.02f;
constexpr float MarkHalfSize1 = 0.01f;
constexpr float MarkHalfSize2 = 0.005f;
constexpr float PI = 3.1415927f;
constexpr int ScreenWidth = ScreenColumns;  // the text rows' width
constexpr float NormalWindow[4] = {0.0f, 0.0f, 1.333333f, 1.0f};
// The drawing area on the emulated screen, in its pixels x1, y1, x2, y2: below the two text rows.
constexpr int DrawingViewport[4] = {0, 16, ScreenPixelWidth - 1, ScreenPixelHeight - 1};
constexpr float WideWindow[4] = {-1.0f, -1.0f, 1.5f, 1.0f};
// Ctrl and the wheel zoom by this factor a notch (four notches double), within these bounds of the
// normal or wide view: beyond the largest a pixel nears a float's resolution.
constexpr float ZoomPerNotch = 1.18920712f;
constexpr float SmallestZoom = 1.0f / 16, LargestZoom = 4096;
constexpr const char* HelpFileName = "BOXSHAPE.DOC";
extern const char* const HelpDirectory;  // where the build puts the help file

struct EditorStateRecord {
  int SelectedCorner1;   // first selected corner of the current box, 0 for none
  int SelectedCorner2;   // second selected corner, 0 for none
  float DragStep;        // world units one arrow key moves
  float RotateStep;      // degrees one "l" or "r" turns, rounded down where used
  float ScaleFactor;     // what "[" scales by, above 0 and below 1; "]" scales by its inverse
  bool Modified;         // changed since start-up, the last save or the last load
  bool MessageShown;     // row 2 holds a message the status line must not overwrite
  bool ZoomedOut;        // the wide world window is in force
  float WorldWindow[4];  // x1, y1, x2, y2 of the window in force: the normal or wide one, or zoomed from it
  bool LiveMode;         // F2: the attractor shown live beneath the boxes
};

extern EditorStateRecord EditorState;

// Called once by the program entry: the screen, the tables, the first box and the status line.
void StartUp();
// The editor's screen: graphics mode, text rows 1 and 2, the drawing area below them and the world window
// in force. Called by StartUp and by "?" when the help viewer gives the screen back.
void SetEditorScreen();
// Called once after StartUp: one key, one command, until "q" is confirmed.
void CommandLoop();
// Ends the program after the fatal error report: writes it, waits for a key at a console, exits with 1.
[[noreturn]] void FatalError(const char* message);
// Ends the program on Ctrl-C or Ctrl-Break while a line is typed: "*Break*", then as FatalError.
[[noreturn]] void FatalBreak();

// Row 1 holds the prompt, padded to 80 columns, with the cursor after it for what the user types next.
void ShowPrompt(const std::string& text);
// Row 2 holds the message until the status line or another message replaces it.
void ShowMessage(const std::string& text);
// before + name + after as one row: a name too long for it gives up its start to "...".
std::string MessageWithName(const std::string& before, const std::string& name, const std::string& after);
// Lets the next command's status line replace the message; writes nothing.
void ClearMessage();
// Row 2 holds the status line: box, drag step, rotate step, corner 1 of the current box.
void ShowStatus();
// Asks "Are you sure? "; true when the reply is a piece of "yYyesYesYESYEs".
bool AskYesNo();
// True when the drawing may be given up: it is unchanged, or the user says so to "Are you sure?". Asked
// by "q", "x" and "g".
bool ConfirmDiscard();
// Called after each command, and by a drag after each move: the status line, and in live mode the
// drawing area as "b" leaves it with the attractor handed to the platform.
void ShowDrawingChange();
// The drawing area and the world window in force, without maps: what every live layer starts from.
struct LiveLayerRequest;
LiveLayerRequest LayerGeometry();
// F2 and F3.
void ToggleLiveMode();
void ChooseBackdrop();
// F4: refines the boxes as they stand toward a cover of the backdrop's shape, their number kept, showing
// progress on row 2 until the refinement ends or a key stops it; the best so far is kept.
void FitToBackdrop();
// F9: asks "Morph to:" a drawing's file name and plays the morph from the drawing to it and back in the
// live layer until a key; the drawing and the undo history stay as they were.
void MorphToFile();
// A pointer press or wheel turn in the command loop: picks, drags or turns a box.
void PointerCommand(const PointerEvent& event);

// The next key, lower-cased, waiting as long as it takes; the pointer does nothing meanwhile, and the
// page's "Save picture" button comes as NoKey, a key that no dialog takes.
Key WaitKey();
// The next key as WaitKey takes it, or NoKey for a close request of the window; for the fatal report,
// where a close request may end the editor.
Key WaitKeyOrClose();
// The next command: a key, lower-cased, a pointer press or wheel turn, or the page's button. A close
// request of the window waits for this moment, so that it never types into a line or answers a dialog,
// and then comes as the key "q".
InputEvent WaitCommand();
