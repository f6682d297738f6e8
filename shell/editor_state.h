// The editor's shared state and fixed values, start-up, the command loop and the two text rows.
#pragma once
#include <string>

#include "screen/keyboard.h"

constexpr int MaxBoxes = 20;
constexpr float HomeMarkLength = 0.02f;
constexpr float MarkHalfSize1 = 0.01f;
constexpr float MarkHalfSize2 = 0.005f;
constexpr float PI = 3.1415927f;
constexpr int ScreenWidth = 80;
constexpr int UL = 1, UR = 2, LR = 3, LL = 4;
constexpr float NormalWindow[4] = {0.0f, 0.0f, 1.333333f, 1.0f};
constexpr float WideWindow[4] = {-1.0f, -1.0f, 1.5f, 1.0f};
constexpr const char* HelpFileName = "BOXSHAPE.DOC";
extern const char* const HelpDirectory;  // where the build puts the help file

struct EditorStateRecord {
  int SelectedCorner1;   // first selected corner of the current box, 0 for none
  int SelectedCorner2;   // second selected corner, 0 for none
  float DragStep;        // world units one arrow key moves
  float RotateStep;      // degrees one "l" or "r" turns, rounded down where used
  bool Modified;         // changed since start-up, the last save or the last load
  bool MessageShown;     // row 2 holds a message the status line must not overwrite
  bool ZoomedOut;        // the wide world window is in force
  float WorldWindow[4];  // x1, y1, x2, y2 of the window in force
};

extern EditorStateRecord EditorState;

void StartUp();
void CommandLoop();
// Ends the program after the fatal error report: writes it, waits for a key at a console, exits with 1.
[[noreturn]] void FatalError(const char* message);
// Ends the program on Ctrl-C or Ctrl-Break while a line is typed: "*Break*", then as FatalError.
[[noreturn]] void FatalBreak();

void ShowPrompt(const std::string& text);
void ShowMessage(const std::string& text);
void ClearMessage();
void ShowStatus();
bool AskYesNo();
Key WaitKey();
