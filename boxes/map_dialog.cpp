// The current box's map typed in its usual form (F6): scales r and s, rotations theta and phi, shift e and f.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boxes/box_table.h"
#include "maps/number_format.h"
#include "screen/screen.h"

namespace {

// x' = r cos(theta) x - s sin(phi) y + e, y' = r sin(theta) x + s cos(phi) y + f; angles in degrees.
struct UsualForm {
  float R, S, Theta, Phi, E, F;
};

float RadiansToDegrees(float radians) {
  float product = radians * 180;
  // Adding zero turns -0 into 0, which the prompt would otherwise show as a signed zero.
  return product / PI + 0.0f;
}

// The map of the box as the editor derives it: corner 4 is (e, f), corners 3 and 1 give the two columns.
UsualForm FormOfBox(int box) {
  float p[7];
  MapOfBox(BoxTable.CornerX[box], BoxTable.CornerY[box], p);
  return {std::hypot(p[1], p[3]), std::hypot(p[2], p[4]), RadiansToDegrees(std::atan2(p[3], p[1])),
          RadiansToDegrees(std::atan2(-p[2], p[4])), p[5], p[6]};
}

// The value to six significant digits, and below half a millionth as 0: beyond that a value worked out
// from the corners holds noise (0.8500001 for 0.85, 1.8E-07 for 0 after a quarter turn). Enter keeps the
// value itself.
std::string Shown(float value) {
  constexpr float NoiseBelow = 5e-7f;
  char rounded[32];
  std::snprintf(rounded, sizeof rounded, "%.6g", std::fabs(value) < NoiseBelow ? 0.0f : value);
  std::string text = FormatFree(std::strtof(rounded, nullptr));
  std::size_t first = text.find_first_not_of(' ');
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// Asks for one value on row 1, the present one shown; false when Esc gives the dialog up.
bool AskValue(const char* name, float& value) {
  ShowPrompt(std::string(name) + " (now " + Shown(value) + "): ");
  return ReadNumberOrKeep(value);
}

// Makes the box the image of the unit square. A column whose scale and angle were both kept is taken from
// the corners as it was, not from its rounded scale and angle, so Enter throughout moves nothing but a
// fourth corner off the parallelogram.
void SetBoxFromForm(int box, const UsualForm& was, const UsualForm& form) {
  float* x = BoxTable.CornerX[box];
  float* y = BoxTable.CornerY[box];
  float p[7];
  MapOfBox(x, y, p);
  float a = p[1], b = p[2], c = p[3], d = p[4];
  if (form.R != was.R || form.Theta != was.Theta) {
    float theta = DegreesToRadians(form.Theta);
    a = form.R * std::cos(theta);
    c = form.R * std::sin(theta);
  }
  if (form.S != was.S || form.Phi != was.Phi) {
    float phi = DegreesToRadians(form.Phi);
    b = -form.S * std::sin(phi);
    d = form.S * std::cos(phi);
  }
  x[LL] = form.E, y[LL] = form.F;
  x[LR] = form.E + a, y[LR] = form.F + c;
  x[UL] = form.E + b, y[UL] = form.F + d;
  x[UR] = x[LR] + b, y[UR] = y[LR] + d;
}

}  // namespace

void MapDialog() {
  int box = BoxTable.CurrentBox;
  const UsualForm was = FormOfBox(box);
  UsualForm form = was;
  bool given = AskValue("Scale r", form.R) && AskValue("Scale s", form.S) &&
               AskValue("Rotation theta, degrees", form.Theta) && AskValue("Rotation phi, degrees", form.Phi) &&
               AskValue("Shift e", form.E) && AskValue("Shift f", form.F);
  if (!given) return;
  EditorState.Modified = true;
  EraseBox(box);
  SetBoxFromForm(box, was, form);
  ComputeHomeMark(box);
  DrawBox(box, SolidStyle);
}
