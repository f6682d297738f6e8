// The parameter file's text: written from maps, and read into maps and boxes, checked whole before the
// caller changes anything.
#pragma once
#include <string>
#include <string_view>

#include "maps/maps.h"

struct ParamFileContents {
  int BoxCount;
  float Params[MaxBoxes + 1][8];   // box 1..BoxCount, parameter 1..7, as read
  float CornerX[MaxBoxes + 1][5];  // box 1..BoxCount, corner 1..4: the image of the unit square's corner
  float CornerY[MaxBoxes + 1][5];
};


// The first character of a number in the file: a digit, a sign or a point.
bool StartsNumber(char c);

// The parameter file's text of maps 1..Count: the count, a 0, and one line of seven numbers a map.
std::string ParamText(const MapTable& maps);

inline constexpr char PastEndOfFileMessage[] = "Input past end of file";

// Called by LoadParams on what it has read of a file. Reads the count, the unused second number and seven
// numbers a box, and builds each box's corners. Returns "" when the text holds a drawing, else the message
// to show: PastEndOfFileMessage, or a refusal of the count, of a number or of a corner beyond the floats.
// With whole false the text is only the start of the file: a number that runs to its end is left unread,
// and PastEndOfFileMessage means that more of the file is needed.
std::string ReadParamText(std::string_view text, ParamFileContents& contents, bool whole = true);
