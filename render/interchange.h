// The widely shared text form of IFS sets: "name { a b c d e f p ... }" blocks, ";" comments.
#pragma once
#include <cstddef>
#include <string>

#include "render/map_system.h"

// The set of that name, or the first when name is empty; every map's seven numbers checked. Throws
// InputError naming origin, line and column.
MapSystem ReadInterchange(const std::string& text, const std::string& origin, const std::string& name);
// One block, one map a line, each number as short as reads back the same.
std::string InterchangeText(const MapSystem& system);
// A blank between numbers: space, tab, line end, form feed or vertical tab.
bool IsSpace(char c);
// "line:column" of a byte offset, for messages.
std::string TextPosition(const std::string& text, std::size_t offset);
