// The parameter file's text read into box maps, checked whole before anything in the drawing changes.
#pragma once
#include <string>
#include <string_view>

#include "shell/editor_state.h"

struct ParamFileContents {
  int BoxCount;
  float Params[MaxBoxes + 1][8];   // box 1..BoxCount, parameter 1..7, as read
  float CornerX[MaxBoxes + 1][5];  // box 1..BoxCount, corner 1..4: the image of the unit square's corner
  float CornerY[MaxBoxes + 1][5];
};

// The corners of a box, x[1..4] and y[1..4], as the images of the unit square's corners under the map of
// p[1..6], each coordinate rounded once from the exact sum; false when one lies beyond the floats. Called
// by ReadParamText for every box, and by boxshape-render for maps it puts into the editor.
bool BuildCorners(const float* p, float* x, float* y);

// The first character of a number in the file: a digit, a sign or a point.
bool StartsNumber(char c);

inline constexpr char PastEndOfFileMessage[] = "Input past end of file";

// Called by LoadParams on what it has read of a file. Reads the count, the unused second number and seven
// numbers a box, and builds each box's corners. Returns "" when the text holds a drawing, else the message
// to show: PastEndOfFileMessage, or a refusal of the count, of a number or of a corner beyond the floats.
// With whole false the text is only the start of the file: a number that runs to its end is left unread,
// and PastEndOfFileMessage means that more of the file is needed.
std::string ReadParamText(std::string_view text, ParamFileContents& contents, bool whole = true);
