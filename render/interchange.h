// The widely shared text form of IFS sets: "name { a b c d e f p ... }" blocks, ";" comments.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "render/map_system.h"

// The set of that name (as written, or without its "(3D)" marker), or the first flat one that can be read
// when name is empty; every set of the file is read and checked, the sets in space skipped. A set that
// cannot be read is passed over, named in the result's Skipped; asked for by name, or when no flat set
// can be read, its fault is thrown. A set whose maps give no probabilities comes with every P 0 and
// ProbabilitiesDerived set, for the caller to derive. Throws InputError naming origin, line and column;
// a fault outside any set's braces spoils the whole file.
MapSystem ReadInterchange(const std::string& text, const std::string& origin, const std::string& name);
// Every set of the file, in its order, each that cannot be read with its fault. Throws InputError for a
// fault outside any set's braces.
std::vector<SetEntry> ListInterchange(const std::string& text, const std::string& origin);
// One block, one map a line, each number as short as reads back the same.
std::string InterchangeText(const MapSystem& system);
// A blank between numbers: space, tab, line end, form feed or vertical tab.
bool IsSpace(char c);
// "line:column" of a byte offset, for messages.
std::string TextPosition(const std::string& text, std::size_t offset);
