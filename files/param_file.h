// The parameter file ("p" and "g") and the help viewer ("?").
#pragma once
#include <string>

struct ParamFileContents;

// The file's text for boxes 1..BoxCount of ParamTable, as "p" writes it; also boxshape-render --convert.
std::string ParamFileText();
// Reads the drawing of the named file into contents as "g" reads it, a FIFO or a device never waited on;
// false after the message that says why not.
bool ReadNamedDrawing(const std::string& name, ParamFileContents& contents);
// The message a user sees for a failed file operation (an error number or a save refusal).
const char* FileErrorMessage(int error);
// F8: asks for a name and writes the attractor there as a PNG; the message says where it went.
void SavePicture();
// The page's "Save picture" button: the picture at the default size, handed to the user to keep.
void OfferPicture();
void SaveParams();
void LoadParams();
// Called once after StartUp with the drawing named on the command line ("" for none): loads it as "g"
// would, and it then counts as the saved drawing; a failure is the message on row 2 over the unit square.
void OpenStartFile(const std::string& name);
// Makes the file's maps the drawing: each box the image of the unit square, the last box current, no
// corner selected. Called by LoadParams once the whole file has been read and checked.
void SetBoxesFromMaps(const ParamFileContents& contents);
// "?": runs the help viewer on the help file, then rebuilds the graphics screen.
void ShowHelp();
// The folder of the running program with its final "/", or "" when it cannot be found. The help command
// finds a relative help directory from it; the window platform finds the viewer beside the editor.
std::string ProgramFolder();
