// The parameter file's text read into box maps, checked whole before anything in the drawing changes.
#pragma once
#include <string>
#include <string_view>

#include "shell/editor_state.h"

struct ParamFileContents {
  int BoxCount;
  float Params[MaxBoxes + 1][8];  // box 1..BoxCount, parameter 1..7, as read
};

// Reads the count, the unused second number and seven numbers a box. Returns "" when the text holds a
// drawing, else the message to show: "Input past end of file", or a refusal of the count or a number.
std::string ReadParamText(std::string_view text, ParamFileContents& contents);
