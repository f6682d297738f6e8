// The editor's form of a map set, read and written with the map library, and the choice of form.
#include "render/map_system.h"

#include <algorithm>
#include <cmath>

#include "maps/maps.h"
#include "maps/param_text.h"
#include "render/interchange.h"

namespace {

// The share of one box between cumulative probabilities: what its P7 adds to the highest before it.
double ShareOf(float reached, float& before) {
  // The share is how far this box's P7 rises above the highest P7 before it, and `before` is
  // carried from one call to the next. For example, P7 values 0.3, 0.7 and 1 give 0.3, 0.4 and
  // 0.3. A P7 below an earlier one gives 0 and leaves `before` as it was, so 0.5, 0.4 and 1 give
  // 0.5, 0 and 0.5.
  float share = std::max(0.0f, reached - before);
  before = std::max(before, reached);
  return share;
}

// Turns the refusal from ReadEditorSystem into an InputError that names the origin.
MapSystem ReadEditorForm(const std::string& text, const std::string& origin) {
  MapSystem system;
  std::string refusal = ReadEditorSystem(text, system);
  if (!refusal.empty()) throw InputError{origin + ": " + refusal};
  return system;
}

// A "{" anywhere means the interchange form.
bool IsInterchange(const std::string& text) { return text.find('{') != std::string::npos; }

// A set without probabilities gets the shares the editor derives from the areas of its boxes.
void DeriveProbabilities(MapSystem& system, const std::string& origin) {
  // The start shared by both messages below.
  const std::string set = origin + ": set \"" + system.Name + "\" gives no probabilities";
  // Checked before anything builds a table, so this message can give the map count.
  // EditorProbabilities would only return nothing.
  if (system.Maps.size() > static_cast<std::size_t>(MaxBoxes)) {
    throw InputError{set + " and has " + std::to_string(system.Maps.size()) + " maps; the editor derives them for at most " +
                     std::to_string(MaxBoxes)};
  }
  BoxSet boxes;
  std::vector<double> shares = EditorProbabilities(system);
  // The || stops at the first failure. Only when shares exist are the boxes built into `boxes` and
  // then their corners tested with MapsInRange.
  if (shares.empty() || !BuildBoxes(TableOf(system), boxes) || !MapsInRange(boxes.Corners())) {
    throw InputError{set + ", and its boxes or their areas lie beyond the floats, so the editor derives none"};
  }
  // Each share replaces the weight P of the map at the same index.
  for (std::size_t i = 0; i < shares.size(); ++i) system.Maps[i].P = shares[i];
}

}  // namespace

// Boxes are numbered from 1. Entries 1 to 6 of each row take A to F, and entry 7, the cumulative
// probability, is left as MapTable starts it.
MapTable TableOf(const MapSystem& system) {
  MapTable maps;
  maps.Count = static_cast<int>(system.Maps.size());
  for (int box = 1; box <= maps.Count; ++box) {
    const AffineMap& m = system.Maps[box - 1];
    float* p = maps.P[box];
    p[1] = static_cast<float>(m.A), p[2] = static_cast<float>(m.B), p[3] = static_cast<float>(m.C);
    p[4] = static_cast<float>(m.D), p[5] = static_cast<float>(m.E), p[6] = static_cast<float>(m.F);
  }
  return maps;
}

std::string ReadEditorSystem(const std::string& text, MapSystem& system) {
  // Kept between calls, so each parse overwrites the last. Only the first BoxCount boxes are read
  // back.
  static ParamFileContents contents;
  std::string refusal = ReadParamText(text, contents);
  if (!refusal.empty()) return refusal;
  // The system is replaced only after the text parses, so a refusal leaves the caller's system as
  // it was.
  system = MapSystem{"", InputForm::Editor, {}};
  float before = 0;
  for (int box = 1; box <= contents.BoxCount; ++box) {
    const float* p = contents.Params[box];
    // The file's P7 is cumulative. ShareOf turns it into this box's own weight.
    system.Maps.push_back({p[1], p[2], p[3], p[4], p[5], p[6], ShareOf(p[7], before)});
  }
  return "";
}

MapSystem ReadMapSystem(const std::string& text, const std::string& origin, const std::string& name) {
  // Tested first, so a "{" anywhere wins even when the text starts with a number.
  if (IsInterchange(text)) {
    MapSystem system = ReadInterchange(text, origin, name);
    if (system.ProbabilitiesDerived) DeriveProbabilities(system, origin);
    return system;
  }
  // The first non-blank character decides between the editor's form, an empty file and neither.
  std::size_t first = 0;
  while (first < text.size() && IsSpace(text[first])) ++first;
  // This is checked before the form, so a --name with an empty file reports the name and not the
  // emptiness.
  if (!name.empty()) throw InputError{origin + ": --name applies only to a file of named sets"};
  if (first < text.size() && StartsNumber(text[first])) {
    return ReadEditorForm(text, origin);
  }
  if (first >= text.size()) throw InputError{origin + ": the file is empty"};
  // The position given is that of the first non-blank character.
  throw InputError{origin + ":" + TextPosition(text, first) +
                   ": neither a boxshape parameter file nor IFS sets of the form \"name { a b c d e f p ... }\""};
}

std::vector<SetEntry> ListSets(const std::string& text, const std::string& origin) {
  if (!IsInterchange(text)) throw InputError{origin + ": --list applies only to a file of named sets"};
  return ListInterchange(text, origin);
}

std::string EditorText(const MapSystem& system) {
  // An oversized set or a box that cannot be built gives "", which callers must check.
  if (system.Maps.size() > static_cast<std::size_t>(MaxBoxes)) return "";
  MapTable maps = TableOf(system);
  BoxSet boxes;
  if (!BuildBoxes(maps, boxes)) return "";
  // The P7 of each box is the running sum over the total. Weights 1, 1 and 2 give 0.25, 0.5 and 1.
  // With no positive total, the steps are even: 3 boxes give 1/3, 2/3 and 1. The last is set to
  // exactly 1 so that float rounding cannot leave it short.
  double total = 0, sum = 0;
  for (const AffineMap& m : system.Maps) total += m.P;
  for (int box = 1; box <= maps.Count; ++box) {
    sum += system.Maps[box - 1].P;
    double reached = total > 0 ? sum / total : static_cast<double>(box) / maps.Count;
    maps.P[box][7] = box == maps.Count ? 1.0f : static_cast<float>(reached);
  }
  return ParamText(maps);
}

std::vector<double> EditorProbabilities(const MapSystem& system) {
  if (system.Maps.size() > static_cast<std::size_t>(MaxBoxes)) return {};
  BoxSet boxes;
  if (!BuildBoxes(TableOf(system), boxes)) return {};
  // DeriveMaps gives the areas' cumulative probabilities in P7, which ShareOf turns back into
  // shares.
  const MapTable maps = DeriveMaps(boxes.Corners());
  std::vector<double> shares;
  float before = 0;
  for (int box = 1; box <= maps.Count; ++box) {
    // The search never passes the 1 of the last box.
    shares.push_back(ShareOf(std::min(maps.P[box][7], 1.0f), before));
  }
  return shares;
}

std::vector<double> RenderProbabilities(const MapSystem& system) {
  std::vector<double> shares;
  if (system.Form == InputForm::Editor) {
    shares = EditorProbabilities(system);
  } else {
    for (const AffineMap& m : system.Maps) shares.push_back(m.P);
  }
  // Weights 1, 1 and 2 become 0.25, 0.25 and 0.5.
  double total = 0;
  for (double share : shares) total += share;
  for (double& share : shares) share /= total;
  return shares;
}

double LargestStretch(const AffineMap& m) {
  // The singular values of [A B; C D] from its Frobenius norm and determinant.
  double frobenius = m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D;
  // `frobenius` holds the squared norm. The largest singular value squared is half of it plus the
  // root. For A=2, D=1 and B=C=0, frobenius is 5 and det is 2. The root is then sqrt(6.25-4)=1.5,
  // giving sqrt(2.5+1.5)=2.
  double det = m.A * m.D - m.B * m.C;
  // The max keeps rounding from going below 0 when both singular values are equal. For the
  // identity, 1-1=0.
  double root = std::sqrt(std::max(0.0, frobenius * frobenius / 4 - det * det));
  return std::sqrt(frobenius / 2 + root);
}
