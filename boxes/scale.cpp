// Scaling the current box about its turning point, or stretching it along two selected corners.
#include <cmath>

#include "boxes/box_table.h"
#include "screen/screen.h"

namespace {

// Two different selected corners give the axis of a stretch; one corner, or one twice, is a pivot only.
bool StretchSelected() {
  int first = EditorState.SelectedCorner1, second = EditorState.SelectedCorner2;
  return first != 0 && second != 0 && first != second;
}

void ScaleBy(float factor) {
  int box = BoxTable.CurrentBox;
  float* x = BoxTable.CornerX[box];
  float* y = BoxTable.CornerY[box];
  bool stretch = StretchSelected();
  int first = EditorState.SelectedCorner1, second = EditorState.SelectedCorner2;
  float axisX = stretch ? x[second] - x[first] : 0;
  float axisY = stretch ? y[second] - y[first] : 0;
  float axisLength = std::hypot(axisX, axisY);
  if (stretch && axisLength == 0) {
    ShowMessage("Can't stretch: the two corners lie on one point.");
    return;
  }
  EditorState.Modified = true;
  float centreX, centreY;
  TurningPoint(box, centreX, centreY);
  EraseBox(box);
  for (int corner = UL; corner <= LL; ++corner) {
    float dx = x[corner] - centreX;
    float dy = y[corner] - centreY;
    if (stretch) {
      // Only the part along the axis changes: the corners keep their distance across it.
      float unitX = axisX / axisLength, unitY = axisY / axisLength;
      float along = dx * unitX + dy * unitY;
      float change = (factor - 1) * along;
      x[corner] += change * unitX;
      y[corner] += change * unitY;
    } else {
      x[corner] = centreX + dx * factor;
      y[corner] = centreY + dy * factor;
    }
  }
  ComputeHomeMark(box);
  DrawBox(box, SolidStyle);
}

}  // namespace

void ShrinkBox() { ScaleBy(EditorState.ScaleFactor); }

void GrowBox() { ScaleBy(1 / EditorState.ScaleFactor); }

void SetScaleFactor() {
  ShowPrompt("Scale factor: ");
  float factor = 0;
  ReadNumbers(1, true, &factor);
  if (!(factor > 0 && factor < 1)) {
    ShowMessage("The scale factor must lie above 0 and below 1.");
    return;
  }
  EditorState.ScaleFactor = factor;
}
