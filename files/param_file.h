// The parameter file ("p" and "g") and the help viewer ("?").
#pragma once
#include <string>

struct ParamFileContents;

// The file's text for boxes 1..BoxCount of ParamTable, as "p" writes it; also boxshape-render --convert.
std::string ParamFileText();
void SaveParams();
void LoadParams();
// Makes the file's maps the drawing: each box the image of the unit square, the last box current, no
// corner selected. Called by LoadParams once the whole file has been read and checked.
void SetBoxesFromMaps(const ParamFileContents& contents);
void ShowHelp();
