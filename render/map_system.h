// The maps boxshape-render works on, read from either file form; the editor's form written.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "maps/maps.h"

// x' = A x + B y + E, y' = C x + D y + F, chosen with weight P.
struct AffineMap {
  double A, B, C, D, E, F, P;
};

enum class InputForm { Editor, Interchange };

struct MapSystem {
  std::string Name;
  InputForm Form;
  std::vector<AffineMap> Maps;  // for the editor's form, P is the file's P7 less the one before
  bool ProbabilitiesDerived = false;  // the file gave none: P is the share the editor derives from the areas
  std::vector<std::string> Skipped = {};  // of a file of named sets: why each set that cannot be read was passed over
};

// The largest singular value of the linear part: the most the map stretches any distance.
double LargestStretch(const AffineMap& map);

// One set of a file, as --list shows it.
struct SetEntry {
  std::string Name;
  std::size_t Maps;
  bool InSpace;  // maps of twelve coefficients: read, never drawn
  int Line;      // where its name starts
  std::string Error;  // why it cannot be drawn, "" when it can
};

// Why an input cannot be used, as one line naming the file (and line and column where there is one).
struct InputError {
  std::string Message;
};

// The form is recognised from the text: a "{" anywhere means the interchange form, a number first the
// editor's; anything else is neither. A set of the interchange form is chosen by name, the first flat
// one when name is empty; one given without probabilities gets those the editor derives from the areas.
// `origin` names the file in messages. Throws InputError.
MapSystem ReadMapSystem(const std::string& text, const std::string& origin, const std::string& name);
// The editor's form alone, without exceptions, which the web page does without: "" or why not.
std::string ReadEditorSystem(const std::string& text, MapSystem& system);
// Every set of a file of named sets, for --list; throws InputError for the editor's form.
std::vector<SetEntry> ListSets(const std::string& text, const std::string& origin);

// The editor's parameter file: the weights as cumulative probabilities, the last exactly 1; "" when a box
// cannot be built. A number too wide for its field is written as the editor writes it, marked with "%".
// At most MaxBoxes maps; the caller checks.
std::string EditorText(const MapSystem& system);

// The coefficients as the editor stores them, rounded to floats; the probabilities are left out. At most
// MaxBoxes maps; the caller checks.
MapTable TableOf(const MapSystem& system);
// The probability of each map as the editor derives it from the areas when it plots, none when a box
// cannot be built; at most MaxBoxes maps.
std::vector<double> EditorProbabilities(const MapSystem& system);
// The set as the editor would plot it: the editor's form gets the editor's probabilities, the
// interchange form keeps its own, both scaled to sum to 1.
std::vector<double> RenderProbabilities(const MapSystem& system);
